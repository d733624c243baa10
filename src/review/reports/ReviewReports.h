#pragma once
// The review reports' lists, without windows: which notes, tasks and review statuses of the open
// application a report lists under its filters, and the rows it shows for them. The report
// windows (ReviewReportWindows.h) fill their list from these and export it with the shared list
// writers.

#include "review/Note.h"
#include "review/Task.h"
#include "review/TesselInterface.h"
#include "exports/ReportList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TApplicationInfo;

// What every report knows of the session and the open application.
struct TReviewReportContext {
    QString UserName; // the logged-in user
    QList<TUserNameItem> Users; // the server's users, for display names
    QString EctdNum, EctdPath, EctdSeqNum; // the application's review keys
    bool NeeS = false;
    bool ContainsSTF = false;
    QString StatusPrivilege; // the user's review-status right: "0", "1" or "2"
};

// The "str.all" text (first entry of every filter list).
QString ReviewAllText();

// The entries of an "Objects:" list: the all-text first; for NeeS "NeeSLeafs Only",
// "NeeSSections Only"; otherwise "Leafs Only", "Sections Only", "Moduless Only",
// "Submissions Only" and, with study tagging files, "STFLeafs Only", "STFSections Only",
// "STFComposites Only".
QStringList ReviewObjectsList(bool NeeS, bool ContainsSTF);
// Whether an item of `ObjectType` passes the chosen entry: the all-text or empty passes every
// item; another entry passes the items whose type it starts with (exact case). An item without a
// type (a whole application or sequence) passes only the all-text.
bool PassesObjectsFilter(const QString& Chosen, const QString& ObjectType);

// The display name of a user name (the name itself when the server lists no such user).
QString ReviewUserDisplayName(const QList<TUserNameItem>& Users, const QString& UserName);

// ---- Notes report and comment search ----

struct TNoteFilter {
    QString Author; // a user name; empty: every author
    std::optional<QDateTime> From, To; // create time bounds (checked pickers)
    QString Search; // comment search: trimmed text that comment, author or sequence must contain
};
// The notes the report lists: private notes ("isPublic" "0") of other users are left out, then
// the filter. Row: comment; the key's object type; the author's display name; the create time,
// as "yyyy-MM-dd hh:nn:ss" when `ShownTime`, else as the server wrote it. Each row's Data is its
// note.
QList<TReportRow> ReviewNoteRows(const QList<TNote>& Notes, const TReviewReportContext& Ctx, const TNoteFilter& Filter,
                                 bool ShownTime);
// The earliest and latest create time of the listed notes (today for both without notes).
std::pair<QDate, QDate> ReviewNoteDateRange(const QList<TNote>& Notes, const TReviewReportContext& Ctx);

// ---- Tasks report ----

class TTaskFilter {
public:
    QString StrObjects, StrTaskCategory, StrStatus, StrRequester, StrAssignTo;
    std::optional<QDateTime> CreateTimeFrom, CreateTimeTo, DueDateFrom, DueDateTo;
    void Reset();
};
// The tasks the report lists: a private task only for its creator and its assignee; then the
// filter (texts that are empty or the all-text do not filter). Row as in the tasks tab:
// category, description, requester and assignee display names, due date and create time as
// "yyyy-MM-dd hh:nn:ss", status, page. Each row's Data is its task.
QList<TReportRow> ReviewTaskRows(const QList<TTask>& Tasks, const TReviewReportContext& Ctx, const TTaskFilter& Filter);

// ---- Review status report ----

// One tree item that can carry a review status, as the session keeps it for a tree.
struct TReviewStatusReportItem {
    TAnnotatedObject Key;
    QString SectionTitle; // the section title its record shows; empty: the key's section name
    QString LeafTitle; // the document title its record shows; empty: looked up by leaf ID
    QString UserName; // user of the last review status applied
    QString Status; // the review status its tree record shows
    bool UnderCurrentView = false;
};

// A document's title by its sequence and a key within it (its leaf ID or its relative path).
using TDocumentTitleLookup = std::function<QString(const QString& Sequence, const QString& Key)>;

struct TReviewStatusFilter {
    QString Objects; // empty or the all-text: every item
    QString Status; // empty or the all-text: every status
    bool MyItemsOnly = false;
};
// The items the report lists: outside NeeS the items under the current view are left out; then
// the filter; items of another server path are left out, and an item whose key equals one listed
// already is listed once. Row: object type; application number; sequence number; section name
// (the item's section title, else the key's); leaf ID; document title (the item's, else by
// `TitleOf(sequence, leaf ID)` when there is a leaf ID); status. An empty value shows as " ".
QList<TReportRow> ReviewStatusRows(const QList<TReviewStatusReportItem>& Items, const TReviewReportContext& Ctx,
                                   const TReviewStatusFilter& Filter,
                                   const std::function<QString(const QString&, const QString&)>& TitleOf);

// The title of the document with `LeafId` in sequence `SequenceNumber` of the open application:
// the first leaf record of that sequence with the ID, or a study document whose leaf has it (the
// document's title, else the leaf's). Empty when none.
QString LookUpDocumentTitle(const TApplicationInfo* App, const QString& SequenceNumber, const QString& LeafId);
// The same lookup by the document's relative path: the first leaf of that sequence whose relative
// path equals `RelativePath`.
QString LookUpDocumentTitleByPath(const TApplicationInfo* App, const QString& SequenceNumber,
                                  const QString& RelativePath);

// Writes the list by the lower-cased ending of `FileName` (".xls", ".txt", ".html"); 0 for
// any other ending (nothing written) or a failure.
int ExportReviewReport(const QString& FileName, const TReportList& List, const QString& Title,
                       QString* Error = nullptr);
