/*
 * Turns the notes, tasks and status items of a review into report rows, after dropping what the
 * user may not see or has filtered out, and writes a finished list to a file. The three row
 * builders work alike: each walks its input once in the given order, skips an entry at the first
 * test it fails, and adds a row whose Data points back to the source entry. Those pointers refer
 * to the caller's list, so it must outlive the rows and stay unchanged meanwhile. The title
 * lookups walk an application's submissions and can supply titles that status items lack. Nothing
 * here keeps state between calls.
 */
#include "review/reports/ReviewReports.h"

#include "common/DateFormat.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "parsing/DocumentLocation.h"
#include "exports/ListExport.h"

namespace {

QString SpaceIfEmpty(const QString& v) { return v.isEmpty() ? QStringLiteral(" ") : v; }

// Both an empty choice and the translated "All" text mean no restriction, so a control has to
// offer exactly the text ReviewAllText returns.
bool Filters(const QString& text) { return !text.isEmpty() && text != ReviewAllText(); }

// Both ends are inclusive and an unset end is open. A date that could not be parsed passes only
// while neither end is set.
bool InRange(const QDateTime& t, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    if (from && (!t.isValid() || t < *from)) return false;
    if (to && (!t.isValid() || t > *to)) return false;
    return true;
}

// Only the exact value "0" makes a note private, and its author still sees it; an empty flag
// counts as public.
bool NoteShown(const TNote& n, const TReviewReportContext& ctx)
{
    return !(n.isPublic == QLatin1String("0") && n.author != ctx.UserName);
}

} // namespace

QString ReviewAllText() { return LangText("str.all", "All"); }

// PassesObjectsFilter matches these entries by how they begin, so each has to start with the
// object type it selects; rewording or translating them would break the filter.
QStringList ReviewObjectsList(bool NeeS, bool ContainsSTF)
{
    QStringList l{ReviewAllText()};
    if (NeeS) return l << QStringLiteral("NeeSLeafs Only") << QStringLiteral("NeeSSections Only");
    l << QStringLiteral("Leafs Only") << QStringLiteral("Sections Only") << QStringLiteral("Moduless Only")
      << QStringLiteral("Submissions Only");
    if (ContainsSTF)
        l << QStringLiteral("STFLeafs Only") << QStringLiteral("STFSections Only")
          << QStringLiteral("STFComposites Only");
    return l;
}

// The object type must be a prefix of the chosen entry: "Leafs Only" accepts "Leaf" but not
// "STFLeaf". The empty check is needed because every string starts with the empty one, which would
// let untyped objects through every filter.
bool PassesObjectsFilter(const QString& Chosen, const QString& ObjectType)
{
    if (!Filters(Chosen)) return true;
    return !ObjectType.isEmpty() && Chosen.startsWith(ObjectType);
}

// Names are compared trimmed but case-sensitively, and the first match wins. An unknown user is
// shown by the name passed in, untrimmed.
QString ReviewUserDisplayName(const QList<TUserNameItem>& Users, const QString& UserName)
{
    const QString name = UserName.trimmed();
    for (const TUserNameItem& u : Users)
        if (u.userName.trimmed() == name) return u.displayname;
    return UserName;
}

QList<TReportRow> ReviewNoteRows(const QList<TNote>& Notes, const TReviewReportContext& Ctx, const TNoteFilter& Filter,
                                 bool ShownTime)
{
    QList<TReportRow> rows;
    const QString search = Filter.Search.trimmed();
    for (const TNote& n : Notes) {
        if (!NoteShown(n, Ctx)) continue;
        // Only an empty author switches this test off; the "All" text would be compared as a user
        // name.
        if (!Filter.Author.isEmpty() && n.author != Filter.Author) continue;
        if (!InRange(ParseMDYDateTime(n.createTime), Filter.From, Filter.To)) continue;
        // The search is case-sensitive and looks at the stored author name, not the display name
        // the row shows.
        if (!search.isEmpty() && !n.comment.contains(search) && !n.author.contains(search)
            && !n.annotatedObject.ectdSeqNum.contains(search))
            continue;
        TReportRow row;
        row.Caption = n.comment;
        row.SubItems << n.annotatedObject.objectType << ReviewUserDisplayName(Ctx.Users, n.author)
                     << (ShownTime ? FormatMDYDateTimeText(n.createTime) : n.createTime);
        row.Data = &n;
        rows << row;
    }
    return rows;
}

// Notes hidden from the user or without a readable date do not count. Notes of 3 May and 1 May
// give 1 May to 3 May; with no usable note both ends are today.
std::pair<QDate, QDate> ReviewNoteDateRange(const QList<TNote>& Notes, const TReviewReportContext& Ctx)
{
    QDate first, last;
    for (const TNote& n : Notes) {
        if (!NoteShown(n, Ctx)) continue;
        const QDate d = ParseMDYDateTime(n.createTime).date();
        if (!d.isValid()) continue;
        if (!first.isValid() || d < first) first = d;
        if (!last.isValid() || d > last) last = d;
    }
    if (!first.isValid()) first = last = QDate::currentDate();
    return {first, last};
}

void TTaskFilter::Reset()
{
    StrObjects.clear();
    StrTaskCategory.clear();
    StrStatus.clear();
    StrRequester.clear();
    StrAssignTo.clear();
    CreateTimeFrom.reset();
    CreateTimeTo.reset();
    DueDateFrom.reset();
    DueDateTo.reset();
}

QList<TReportRow> ReviewTaskRows(const QList<TTask>& Tasks, const TReviewReportContext& Ctx, const TTaskFilter& Filter)
{
    QList<TReportRow> rows;
    for (const TTask& t : Tasks) {
        // A private task is shown to both its creator and the user it is assigned to.
        if (t.isPublic == QLatin1String("0") && t.createdBy != Ctx.UserName && t.assignedTo != Ctx.UserName) continue;
        if (!PassesObjectsFilter(Filter.StrObjects, t.AnnotatedObject.objectType)) continue;
        if (Filters(Filter.StrTaskCategory) && t.taskCategory != Filter.StrTaskCategory) continue;
        if (Filters(Filter.StrStatus) && t.status != Filter.StrStatus) continue;
        if (Filters(Filter.StrRequester) && t.createdBy != Filter.StrRequester) continue;
        if (Filters(Filter.StrAssignTo) && t.assignedTo != Filter.StrAssignTo) continue;
        if (!InRange(ParseMDYDateTime(t.createTime), Filter.CreateTimeFrom, Filter.CreateTimeTo)) continue;
        // Setting either due date end also drops the tasks that have no readable due date.
        if (!InRange(ParseMDYDateTime(t.dueDate), Filter.DueDateFrom, Filter.DueDateTo)) continue;
        TReportRow row;
        row.Caption = t.taskCategory;
        row.SubItems << t.jobDescription << ReviewUserDisplayName(Ctx.Users, t.createdBy)
                     << ReviewUserDisplayName(Ctx.Users, t.assignedTo) << FormatMDYDateTimeText(t.dueDate)
                     << FormatMDYDateTimeText(t.createTime) << t.status << t.AnnotatedObject.pageNum;
        row.Data = &t;
        rows << row;
    }
    return rows;
}

QList<TReportRow> ReviewStatusRows(const QList<TReviewStatusReportItem>& Items, const TReviewReportContext& Ctx,
                                   const TReviewStatusFilter& Filter,
                                   const std::function<QString(const QString&, const QString&)>& TitleOf)
{
    QList<TReportRow> rows;
    QList<const TAnnotatedObject*> listed;
    for (const TReviewStatusReportItem& item : Items) {
        const TAnnotatedObject& key = item.Key;
        if (!Ctx.NeeS && item.UnderCurrentView) continue;
        if (Filter.MyItemsOnly && item.UserName != Ctx.UserName) continue;
        if (!PassesObjectsFilter(Filter.Objects, key.objectType)) continue;
        if (Filters(Filter.Status) && item.Status != Filter.Status) continue;
        if (key.eCTDPath != Ctx.EctdPath) continue;
        // Duplicates are checked after the filters, so an item filtered out earlier does not block
        // a later one with an equal key. Of several that pass, the first is kept.
        bool twice = false;
        for (const TAnnotatedObject* k : listed) twice = twice || k->EqualTo(&key);
        if (twice) continue;
        listed << &key;
        TReportRow row;
        row.Caption = SpaceIfEmpty(key.objectType);
        QString title = item.LeafTitle;
        // The callback is asked only when the item has no title of its own but does have a leaf
        // ID; it may be empty.
        if (title.isEmpty() && !key.leafId.isEmpty() && TitleOf) title = TitleOf(key.ectdSeqNum, key.leafId);
        row.SubItems << SpaceIfEmpty(key.ectdNum) << SpaceIfEmpty(key.ectdSeqNum)
                     << SpaceIfEmpty(item.SectionTitle.isEmpty() ? key.sectionName : item.SectionTitle)
                     << SpaceIfEmpty(key.leafId) << SpaceIfEmpty(title) << SpaceIfEmpty(item.Status);
        row.Data = &item;
        rows << row;
    }
    return rows;
}

QString LookUpDocumentTitle(const TApplicationInfo* App, const QString& SequenceNumber, const QString& LeafId)
{
    if (!App || LeafId.isEmpty()) return {};
    for (const TSubmissionInfo* s : App->GetSubmissionList()) {
        if (s->SequenceNumber != SequenceNumber) continue;
        for (const TItemNodeInfo* rec : s->ItemNodeInfoList) {
            if (rec->NodeType == ntLeaf && rec->LeafInfo && rec->LeafInfo->ID == LeafId) return rec->LeafInfo->title;
            // An STF leaf is matched by the ID of the leaf its document content links to. The
            // content's own title is preferred, and a blank one falls back to the linked leaf's
            // title.
            if (rec->NodeType == ntSTFLeaf && rec->STFLeafInfo) {
                const auto& docs = rec->STFLeafInfo->STFDocContentList;
                const int i = rec->STFDocContentIndex;
                if (i < 0 || i >= int(docs.size()) || !docs[i] || !docs[i]->LinkLeafInfo) continue;
                if (docs[i]->LinkLeafInfo->ID != LeafId) continue;
                return docs[i]->title.trimmed().isEmpty() ? docs[i]->LinkLeafInfo->title : docs[i]->title;
            }
        }
    }
    return {};
}

// Paths must match exactly, including case, and only plain leaf nodes are searched, not STF
// leaves.
QString LookUpDocumentTitleByPath(const TApplicationInfo* App, const QString& SequenceNumber,
                                  const QString& RelativePath)
{
    if (!App || RelativePath.isEmpty()) return {};
    for (const TSubmissionInfo* s : App->GetSubmissionList()) {
        if (s->SequenceNumber != SequenceNumber) continue;
        for (const TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo && GetLeafRelativePath(rec->LeafInfo) == RelativePath)
                return rec->LeafInfo->title;
    }
    return {};
}

// The ending alone picks the format, in any case, so "Report.XLSX" goes to the Excel export. With
// any other ending nothing is written, Error stays untouched and the result is 0.
int ExportReviewReport(const QString& FileName, const TReportList& List, const QString& Title, QString* Error)
{
    const QString lower = FileName.toLower();
    if (lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx")))
        return ExportListViewToExcel(FileName, List, Title, Error);
    if (lower.endsWith(QLatin1String(".txt"))) return ExportListViewToText(FileName, List, Title, Error);
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm")))
        return ExportListViewToHtml(FileName, List, Title, Error);
    return 0;
}
