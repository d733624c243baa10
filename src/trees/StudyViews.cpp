// The "Study View" page: its display rules, the outline and category builders and the page's
// controller.

#include "trees/StudyViews.h"

#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferences.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QSet>
#include <QTabWidget>

#include <exception>
#include <vector>

namespace {

// The document a study leaf or study section record points at. Answers null for a record without a
// study, for a negative index and for one past the end; the list entry itself is passed on
// unchecked, so callers test the result.
const TSTFDocContent* docOf(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo || r.STFDocContentIndex < 0) return nullptr;
    const auto& docs = r.STFLeafInfo->STFDocContentList;
    return std::size_t(r.STFDocContentIndex) < docs.size() ? docs[std::size_t(r.STFDocContentIndex)] : nullptr;
}

// The tag a study section stands for: the one at its index in its document's own tag list.
const TSTFFileTag* ownTagOf(const TItemNodeInfo& r)
{
    // Several links can be missing: the document, its tag list, or a valid index into that list.
    // Each gives null, which the section order in CompareNodes treats as "no preference".
    const TSTFDocContent* d = docOf(r);
    if (!d || d->STFFileTagList.empty() || r.STFFileTagIndex < 0
        || std::size_t(r.STFFileTagIndex) >= d->STFFileTagList.size())
        return nullptr;
    return d->STFFileTagList[std::size_t(r.STFFileTagIndex)];
}

// Case-insensitive order, ties broken by the case-sensitive order the other way round.
int compareStudyTexts(const QString& a, const QString& b)
{
    // Zero only for identical texts, so studies that differ in case alone still get a fixed order.
    // Example: "abc" and "ABC" tie without case; with case "abc" is the greater, and the negation
    // puts it first.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    if (c != 0) return c;
    return -QString::compare(a, b, Qt::CaseSensitive);
}

bool sameCategory(const TSTFCategory* c, const TCategoryNode& d)
{
    // All three parts have to match exactly, case included; a null category matches nothing.
    return c && c->Name == d.cgName && c->InfoType == d.cgInfoType && c->Value == d.cgValue;
}

QString studyLeafSequenceOf(const TLeafInfo* leaf)
{
    // Without a leaf or a sequence the answer is empty, so two leaves that both lack one count as
    // having the same sequence.
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
}

// A copy of `source` with its whole subtree below `parent`, node by node in the order of the
// rows, with a stack of the nodes still to copy (not by recursion: leaves nest in each other as
// deep as a chain of versions).
TVirtualNode* copySubtree(TVirtualStringTree* tree, TVirtualNode* parent, const TVirtualNode* source)
{
    TVirtualNode* copied = nullptr;
    // Each with the copy it goes below; the next one last.
    std::vector<std::pair<TVirtualNode*, const TVirtualNode*>> pending{{parent, source}};
    while (!pending.empty()) {
        // Taken by value on purpose: pop_back destroys the stack entry, and a reference to it
        // would dangle.
        const auto [into, from] = pending.back();
        pending.pop_back();
        TVirtualNode* node = AddKindNode(tree, into, from->Data.NodeType);
        CopyItemNodeInfo(&from->Data, &node->Data);
        // The node made above is replaced by a real placeholder, with a text of its own instead of
        // the copied one. The children of a placeholder are not followed.
        if (from->Data.NodeType == ntTempLoading) {
            // The placeholder's text belongs to its node.
            tree->DeleteNode(node);
            node = AddLoadingNode(tree, into, QStringLiteral("..."));
        } else {
            // Pushed from last to first because the stack hands out its last entry first. With
            // children A and B, B is pushed before A, so A is copied with everything below it
            // before B is begun.
            for (auto it = from->Children.rbegin(); it != from->Children.rend(); ++it)
                pending.push_back({node, it->get()});
        }
        // The first node made is the copy of `source` itself, which is what the caller gets.
        if (!copied) copied = node;
    }
    return copied;
}

} // namespace

// ---- Display ---------------------------------------------------------------------------------

TStudyViewDisplay::TStudyViewDisplay(TTreeHost* host, std::shared_ptr<TOpenedApplication> document,
                                     const bool* building)
    : TTocDisplay(host, std::move(document)), m_studyHost(host), m_building(building)
{ }

// Words only the kinds whose text differs from the table of contents; other kinds, and an
// application node without a record, fall through to the inherited text.
QString TStudyViewDisplay::GetText(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!node) return {};
    const TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntApplication: {
        const TApplicationInfo* a = r.AppInfo;
        if (!a) return TTocDisplay::GetText(tree, node);
        // The region decides between folder name and caption, and how the drug names are attached.
        // Example: folder "F1" and drugs "D" give "F1 <D>" for "eu" and "F1 D" for "ca"; blank
        // drug names add nothing. The view label follows in every region.
        const QString& region = a->Region;
        QString text;
        const bool drugs = !a->DrugNames.trimmed().isEmpty();
        if (region == QLatin1String("eu") || region == QLatin1String("gc") || region == QLatin1String("ch"))
            text = a->AppFolderName + (drugs ? QStringLiteral(" <") + a->DrugNames + QLatin1Char('>') : QString());
        else if (region == QLatin1String("ca"))
            text = a->AppFolderName + (drugs ? QLatin1Char(' ') + a->DrugNames : QString());
        else
            text = a->Caption + (drugs ? QLatin1Char(' ') + a->DrugNames : QString());
        // Read from the host at each call, so the label follows a switch of the view without a
        // change to the record. Without a host the current view is named.
        const bool cumulative = m_studyHost && m_studyHost->TOCViewType == vtCumulativeView;
        return text + QStringLiteral(" - ") + LangTextOrKey(cumulative ? "ectd.cumulative.view" : "ectd.current.view");
    }
    case ntSubmission:
        return r.SubmInfo ? r.SubmInfo->SequenceNumber : QString();
    case ntLeaf: {
        const TLeafInfo* leaf = r.LeafInfo;
        if (!leaf) return {};
        // Built from left to right: title, sequence number in angle brackets, section properties,
        // then the cross-reference suffix. The suffix is the text BuildStudyViewCRList stores in
        // the record, and it shows only while the leaf is marked as sharing its file.
        QString text = leaf->title.trimmed();
        if (leaf->SubmInfo) text += QStringLiteral(" <") + leaf->SubmInfo->SequenceNumber + QLatin1Char('>');
        if (!leaf->parentSecProperties().isEmpty()) text += leaf->parentSecProperties();
        if (leaf->referSameFile) text += r.Texts().displayText;
        return text;
    }
    case ntStudySection:
        return r.StudySection
            ? QLatin1Char('<') + r.StudySection->StudyID + QStringLiteral("> ") + r.StudySection->StudyTitle
            : QString();
    case ntCategory:
        return r.CategoryNodeInfo().cgName;
    case ntCategoryDetail: {
        const TCategoryNode& category = r.CategoryNodeInfo();
        if (category.cgInfoType == QLatin1String(TSTFLeafInfo::StandInCategoryText)) return category.cgValue;
        return QLatin1Char('[') + category.cgInfoType + QStringLiteral("] ") + category.cgValue;
    }
    default:
        return TTocDisplay::GetText(tree, node);
    }
}

QString TStudyViewDisplay::GetHint(TVirtualStringTree* tree, TVirtualNode* node)
{
    // For these kinds the hint repeats the row's text, worked out by the same method, so the two
    // cannot drift apart.
    if (node
        && (node->Data.NodeType == ntCategory || node->Data.NodeType == ntCategoryDetail
            || node->Data.NodeType == ntApplication))
        return GetText(tree, node);
    return TTocDisplay::GetHint(tree, node);
}

int TStudyViewDisplay::GetStateImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded)
{
    // Category rows have only two pictures, open and closed, and no dependence on the module.
    if (node && (node->Data.NodeType == ntCategory || node->Data.NodeType == ntCategoryDetail)) return expanded ? 1 : 0;
    if (node && node->Data.NodeType == ntSTFCompositeSection) {
        // A study below a category has no module section above it: the section its record came
        // from tells the module.
        const TItemNodeInfo* from = node->Data.ParentItemNodeInfo;
        // Either way of finding module 4 is enough; when neither finds it, the study gets the
        // other picture, even if its module is unknown.
        const bool m4 = GetParentModuleName(node) == QLatin1String("m4-")
            || (from && from->SectionInfo && from->SectionInfo->TagName.startsWith(QLatin1String("m4")));
        return m4 ? 51 : 30;
    }
    return TTocDisplay::GetStateImageIndex(tree, node, expanded);
}

TNodePaint TStudyViewDisplay::GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected)
{
    if (!node || !m_studyHost) return TTocDisplay::GetPaint(tree, node, focused, selected);
    TItemNodeInfo& r = node->Data;
    const QColor yellow(255, 255, 0);
    // A sequence row takes no colours from the table of contents and no review marks; it is
    // painted plain unless a flash was requested for it.
    if (r.NodeType == ntSubmission) {
        TNodePaint paint;
        if (tree->TakeFlashRequest(node)) {
            paint.Background = yellow;
            tree->StartFlashTimer();
        }
        return paint;
    }
    // The colours of the table of contents without its review marks, which differ here.
    const bool privilege = m_studyHost->UserHasPrivilege();
    // The inherited painting reads the privilege from the host, so it is switched off there for
    // one call. It has to be put back before anything else asks for it; the saved value decides
    // about the marks below.
    m_studyHost->SetUserHasPrivilege(false);
    TNodePaint paint = TTocDisplay::GetPaint(tree, node, focused, selected);
    m_studyHost->SetUserHasPrivilege(privilege);

    const TSTFDocContent* doc = r.NodeType == ntSTFLeaf ? docOf(r) : nullptr;
    // A study leaf counts as a document only when its entry is linked to a leaf. Without that link
    // the row keeps the plain colours and gets no review marks.
    const bool document = r.NodeType == ntLeaf || (doc && doc->LinkLeafInfo);
    if (!document || !privilege) return paint;
    const TReviewIndications review = m_studyHost->ReviewIndications();
    if (!review.LoggedIn) return paint;
    const QString none = QStringLiteral("0");
    const bool highlighted = focused || selected;
    // Underline and text colour are set on text parts. When the inherited paint has none, the
    // whole text becomes a single part that can carry them.
    if (paint.Parts.empty()) paint.Parts.push_back({GetText(tree, node), {}, {}, false});
    if (review.createTask != none && r.HasTasks)
        for (TTextPart& p : paint.Parts) p.Underline = true;
    if (review.reviewStatus != none && !r.Texts().ReviewStatus.isEmpty()) {
        if (r.Texts().ReviewStatus == review.NeedAttention)
            paint.ReviewImage = 4;
        else if (r.Texts().ReviewStatus == review.QCPass)
            paint.ReviewImage = 5;
        // Room is made only when there is a picture to draw; a status that is neither of the two
        // leaves the text where it is.
        if (paint.ReviewImage >= 0) paint.TextIndent = 16;
    }
    // Runs last, so the note colours replace those set before. A highlighted row gets yellow text
    // and keeps its background; any other row gets blue text on yellow.
    if (review.reviewNote != none && r.HasNotes) {
        for (TTextPart& p : paint.Parts) p.Color = highlighted ? yellow : QColor(0, 0, 255);
        if (!highlighted) paint.Background = yellow;
    }
    return paint;
}

// Orders two rows of the same kind by the user's settings: studies, file tag sections, then study
// leaves. Zero means no preference, and is also the answer for rows of different kinds and for
// records that lack what the comparison needs.
int TStudyViewDisplay::CompareNodes(TVirtualStringTree* tree, TVirtualNode* a, TVirtualNode* b)
{
    // While the flag is set every pair counts as equal and sorting has no order to apply. Both
    // page methods therefore clear the flag before they call Sort.
    if ((m_building && *m_building) || !a || !b || !m_studyHost) return 0;
    const TItemNodeInfo& x = a->Data;
    const TItemNodeInfo& y = b->Data;
    const TConfigItem& config = m_studyHost->ConfigItem;
    if (x.NodeType == ntSTFCompositeSection && y.NodeType == ntSTFCompositeSection) {
        if (!x.STFLeafInfo || !y.STFLeafInfo) return 0;
        // A setting other than 0 (study ID) or 1 (title) leaves this at zero, so such studies have
        // no order of their own.
        int c = 0;
        if (config.OrderItemOfStudies == 0)
            c = compareStudyTexts(x.STFLeafInfo->STFStudyID, y.STFLeafInfo->STFStudyID);
        else if (config.OrderItemOfStudies == 1)
            c = compareStudyTexts(x.STFLeafInfo->STFTitle, y.STFLeafInfo->STFTitle);
        // Descending order negates the whole result, including the tie-break between texts that
        // differ only in case.
        return config.OrderForStudies == 0 ? c : -c;
    }
    if (x.NodeType == ntSTFSection && y.NodeType == ntSTFSection) {
        if (config.OrderOfSTFFileTag == olsTagName)
            return QString::compare(x.Texts().stfSectionFileTagName, y.Texts().stfSectionFileTagName,
                                    Qt::CaseInsensitive);
        // Reached for any tag order other than by name. The index comes from the tag in the
        // document's own list, not from the section's position in the tree.
        const TSTFFileTag* tx = ownTagOf(x);
        const TSTFFileTag* ty = ownTagOf(y);
        if (!tx || !ty) return 0;
        // Compared as texts: index 10 comes before index 9.
        return QString::compare(QString::number(tx->STFFileTagIndex), QString::number(ty->STFFileTagIndex),
                                Qt::CaseInsensitive);
    }
    if (x.NodeType == ntSTFLeaf && y.NodeType == ntSTFLeaf && x.STFLeafInfo && y.STFLeafInfo) {
        const TSTFDocContent* dx = docOf(x);
        const TSTFDocContent* dy = docOf(y);
        switch (config.OrderOfLeafType) {
        case oltDefault:
            // Keeps the order of the documents in the study's list: indexes 2 and 5 give -3, so
            // the first goes ahead.
            return x.STFDocContentIndex - y.STFDocContentIndex;
        case oltFileName:
            // Both documents need a linked leaf, because the file name is taken from that leaf's
            // address; otherwise the pair has no order.
            if (!dx || !dy || !dx->LinkLeafInfo || !dy->LinkLeafInfo) return 0;
            return QString::compare(GetLastPathSegment(dx->LinkLeafInfo->url),
                                    GetLastPathSegment(dy->LinkLeafInfo->url), Qt::CaseInsensitive);
        case oltLeafTitle:
            if (!dx || !dy) return 0;
            // The two titles always come from the same source. If one document has a blank title
            // of its own, both are compared by the titles of their linked leaves, not a title
            // against a linked title.
            if (!dx->title.trimmed().isEmpty() && !dy->title.trimmed().isEmpty())
                return QString::compare(dx->title, dy->title, Qt::CaseInsensitive);
            if (dx->LinkLeafInfo && dy->LinkLeafInfo)
                return QString::compare(dx->LinkLeafInfo->title, dy->LinkLeafInfo->title, Qt::CaseInsensitive);
            return 0;
        }
    }
    return 0;
}

// ---- Builders --------------------------------------------------------------------------------

bool HoldsUS33Sequence(const TApplicationInfo* App)
{
    // One matching sequence is enough, wherever it stands in the list. The version is tested by
    // its beginning, so "3.3" and any longer text starting with it count. PageShown uses the
    // answer to choose how the outline is built.
    if (!App) return false;
    for (const TSubmissionInfo* s : App->GetSubmissionList())
        if (s && s->Region == QLatin1String("us") && s->M1DTDVersion.startsWith(QLatin1String("3.3"))) return true;
    return false;
}

void BuildSTFViewTree(TTreeHost& Host, TOpenedApplication& Parse, TVirtualStringTree* Toc, TVirtualStringTree* Outline,
                      bool Is33)
{
    if (!Toc || !Outline) return;
    // Cleared before the source is looked for, so a build that finds none leaves an empty outline
    // and not an outdated one.
    Outline->Clear();
    // The source: the current view of an application, else the one sequence.
    TVirtualNode* first = Toc->GetFirst();
    const bool application = Parse.BackboneInfoManager->BackboneType == btApplication;
    TVirtualNode* source = application ? FindCurrentViewNode(Toc) : (first ? first->FirstChild() : nullptr);
    if (!source || !Parse.ApplicationInfo) return;
    // The source filled, its children read if they are not yet.
    if (!Toc->IsExpanded(source)) Toc->SetExpanded(source, true);
    // Checked after expanding, so a source that still holds its placeholder is filled here before
    // its rows are read. The cast gives null when the tree has another kind of display.
    if (HasLoadingChild(source))
        FillNodeOnFirstExpansion(Parse, Toc, source, dynamic_cast<TTocDisplay*>(Toc->Display()));
    // Set after the last early return; from here on the guard below takes it off again.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Host.ShowStatusText(LangTextOrKey("msg.mainunit.building.study.view"));
    // The application node, captioned "loading" until the view is built.
    TApplicationInfo* app = Parse.ApplicationInfo;
    TVirtualNode* root = AddKindNode(Outline, nullptr, ntApplication);
    root->Data.AppInfo = app;
    const QString caption = app->Caption;
    // The record is borrowed for the message: the new root points at the application's own record,
    // so its real caption is saved first and has to be put back.
    app->Caption = LangTextOrKey("str.loading.please");
    // Undoes the borrowed caption and the cursor however the function is left, an exception
    // included.
    struct Restore {
        TApplicationInfo* app;
        QString caption;
        ~Restore()
        {
            // An application that had no caption gets the general one here, so the caption is not
            // left blank.
            app->Caption = caption.isEmpty() ? LangTextOrKey("ectd.ectd") : caption;
            QApplication::restoreOverrideCursor();
        }
    } restore{app, caption};
    // The studies: the backbone study sections copied, or built from the study tagging files.
    if (Is33) CopyStudySections(Host, Toc, Outline, source, root);
    // An application whose studies come in study tagging files has no backbone study sections:
    // its studies are shown as in any other application.
    if (!Is33 || root->ChildCount() == 0) BuildStudyTree(Host, Parse, Toc, Outline, source, nullptr, root);
    // An application without studies shows an empty view.
    if (root->ChildCount() == 0) Outline->DeleteNode(root);
    Outline->viewport()->update();
}

// Rebuilds the study outline ordered by category. It first collects the distinct category entries,
// then makes the frame of category and detail nodes, and last walks the source once per detail to
// fill it. It works from the records already in `Source`, so that tree has to be built first. A
// study with several categories appears below several details.
void BuildSTFTreeCategoryView(TOpenedApplication& Doc, TVirtualStringTree* Source, TVirtualStringTree* Dest)
{
    if (!Source || !Dest) return;
    Dest->Clear();
    TVirtualNode* srcRoot = Source->GetFirst();
    if (!srcRoot) return;
    // The module 4 and 5 sections below the application node.
    TVirtualNode* modules[2] = {nullptr, nullptr};
    if (srcRoot->Data.NodeType == ntApplication)
        for (const auto& c : srcRoot->Children) {
            if (c->Data.NodeType != ntSection) continue;
            // The module is asked of the first child where there is one, else of the section
            // itself. When that gives nothing, the first two letters of the tag name decide: a tag
            // starting "m5-" gives "m5".
            const QString m = GetNodeModule(Source, c->FirstChild() ? c->FirstChild() : c.get());
            const QString tag = c->Data.SectionInfo ? c->Data.SectionInfo->TagName.left(2) : QString();
            const QString module = m.isEmpty() ? tag : m;
            if (module == QLatin1String("m4")) modules[0] = c.get();
            if (module == QLatin1String("m5")) modules[1] = c.get();
        }
    // The category entries of their study files, without repeats.
    std::vector<TCategoryNode> list;
    // Adds an entry only when no earlier one agrees in all three parts; the same name with another
    // type or value is kept as a separate entry.
    auto addEntry = [&list](const TSTFCategory* c) {
        if (!c) return;
        for (const TCategoryNode& e : list)
            if (e.cgName == c->Name && e.cgInfoType == c->InfoType && e.cgValue == c->Value) return;
        list.push_back({c->Name, c->InfoType, c->Value});
    };
    // Module 4 is read before module 5, whatever their order in the tree. The order of this list
    // matters, because names and details are later taken from its end.
    for (TVirtualNode* m : modules) {
        if (!m) continue;
        Source->Walk(m, [&](TVirtualNode* n) {
            // A study comes in two shapes: a composite made from a study tagging file, or a study
            // section of the backbone. Both carry a category list and feed the same entries.
            if (n->Data.NodeType == ntSTFCompositeSection && n->Data.STFLeafInfo)
                for (const TSTFCategory* c : n->Data.STFLeafInfo->STFCategoryList) addEntry(c);
            else if (n->Data.NodeType == ntStudySection && n->Data.StudySection)
                for (const TSTFCategory* c : n->Data.StudySection->STFCategoryList) addEntry(c);
        });
    }
    const QString standIn = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);
    if (list.empty()) list.push_back({standIn, standIn, standIn});
    // The category names, from the last entry to the first.
    QStringList names;
    // Example: the entries A/1, B/2, A/3 give the names A, B, and below A the details come as 3,
    // then 1.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!names.contains(it->cgName)) names << it->cgName;
    // A copy of the application node, a node per category name, a detail node per entry below it.
    TVirtualNode* root = AddKindNode(Dest, nullptr, srcRoot->Data.NodeType);
    CopyItemNodeInfo(&srcRoot->Data, &root->Data);
    // Remembered so that filling starts only when the whole frame stands.
    std::vector<TVirtualNode*> details;
    for (const QString& name : names) {
        TVirtualNode* category = AddKindNode(Dest, root, ntCategory);
        TCategoryNode named;
        named.cgName = name;
        category->Data.SetCategoryNodeInfo(std::move(named));
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->cgName != name) continue;
            TVirtualNode* detail = AddKindNode(Dest, category, ntCategoryDetail);
            detail->Data.SetCategoryNodeInfo(*it);
            details.push_back(detail);
        }
    }
    // What each detail holds.
    for (TVirtualNode* detail : details) {
        const TCategoryNode& cat = detail->Data.CategoryNodeInfo();
        // The whole source is walked again for each detail, so the work grows with the number of
        // details times the number of rows.
        Source->Walk(nullptr, [&](TVirtualNode* n) {
            const TItemNodeInfo& r = n->Data;
            if (r.NodeType == ntSTFCompositeSection && r.STFLeafInfo) {
                const auto& cats = r.STFLeafInfo->STFCategoryList;
                if (!std::any_of(cats.begin(), cats.end(), [&](const TSTFCategory* c) { return sameCategory(c, cat); }))
                    return;
                // Looks for the same study already below this detail. IDs are compared without
                // case, so composites of one study from different places end up as a single node.
                TSTFLeafInfo* existing = nullptr;
                for (const auto& c : detail->Children)
                    if (c->Data.NodeType == ntSTFCompositeSection && c->Data.STFLeafInfo
                        && QString::compare(c->Data.STFLeafInfo->STFStudyID, r.STFLeafInfo->STFStudyID,
                                            Qt::CaseInsensitive)
                            == 0) {
                        existing = c->Data.STFLeafInfo;
                        break;
                    }
                if (existing) {
                    // The detail's study is a copy of its own: its version list grows, the
                    // outline's stays.
                    for (TLeafInfo* v : r.STFLeafInfo->STFLeafInfoList) {
                        // Two versions are the same only when ID and sequence both agree; the same
                        // ID in another sequence is a further version and is added.
                        const bool listed = std::any_of(existing->STFLeafInfoList.begin(),
                                                        existing->STFLeafInfoList.end(), [v](const TLeafInfo* l) {
                                                            return v && l && l->ID == v->ID
                                                                && studyLeafSequenceOf(l) == studyLeafSequenceOf(v);
                                                        });
                        if (v && !listed) existing->STFLeafInfoList.push_back(v);
                    }
                } else {
                    TVirtualNode* copy = AddKindNode(Dest, detail, ntSTFCompositeSection);
                    CopyItemNodeInfo(&r, &copy->Data);
                    // Gives the node a record of its own, kept in the document's store. It has to
                    // happen before another composite of this study is merged in, because that
                    // appends to the record this pointer leads to.
                    copy->Data.STFLeafInfo = Doc.Store().New<TSTFLeafInfo>(*r.STFLeafInfo);
                }
            } else if (r.NodeType == ntStudySection && r.StudySection) {
                // A backbone study section is copied with everything below it; it is not merged
                // with others of the same study as composites are.
                for (const TSTFCategory* c : r.StudySection->STFCategoryList)
                    if (sameCategory(c, cat)) copySubtree(Dest, detail, n);
            } else if (r.NodeType == ntSection && cat.cgName == standIn && IsSTFCandidateLeaf(&Doc, Source, n)) {
                copySubtree(Dest, detail, n);
            }
        });
    }
    Dest->viewport()->update();
}

// ---- Cross-references among the nodes of a study tree ----------------------------------------

void BuildStudyViewCRList(const TOpenedApplication& Doc, TVirtualStringTree* Tree, QList<PItemNodeInfo>& ALeafList,
                          PItemNodeInfo Asked)
{
    // Finds the leaves that share a file with the asked one, or with any leaf of the tree when
    // none is asked. It first groups the tree's leaves by location key, then goes through the
    // groups of the asked ones. The list is emptied first, so a missing tree gives an empty
    // answer.
    ALeafList.clear();
    if (!Tree) return;
    const auto isLeaf = [](const TItemNodeInfo* r) { return r && (r->NodeType == ntLeaf || r->NodeType == ntSTFLeaf); };
    std::vector<TCrossRefCandidate> candidates;
    QHash<QString, std::vector<int>> byLocation;
    Tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!isLeaf(&n->Data)) return;
        TCrossRefCandidate c = CrossReferenceCandidate(Doc, &n->Data);
        if (!c.Leaf) return;
        // The index is taken before the candidate is appended, so it is the place the candidate is
        // about to get. Indexes are stored because pointers into the vector would break when it
        // grows. A candidate without a key joins no group.
        if (!c.Key.isEmpty()) byLocation[c.Key].push_back(int(candidates.size()));
        candidates.push_back(std::move(c));
    });
    std::vector<PItemNodeInfo> asked;
    // Without an asked record every candidate is looked up. An asked record that is not a leaf
    // adds nothing, and the answer stays empty.
    if (!Asked) {
        for (const TCrossRefCandidate& c : candidates) asked.push_back(c.Record);
    } else if (isLeaf(Asked)) {
        asked.push_back(Asked);
    }
    QSet<QString> added;
    // A control character that ordinary IDs and sequence numbers do not contain. It keeps the
    // joined parts apart, so "a" with "bc" does not read the same as "ab" with "c".
    const QChar sep(0x1f);
    for (PItemNodeInfo r : asked) {
        const TCrossRefCandidate self = CrossReferenceCandidate(Doc, r);
        if (!self.Leaf || self.Key.isEmpty()) continue;
        const auto group = byLocation.constFind(self.Key);
        if (group == byLocation.constEnd()) continue;
        for (int i : *group) {
            const TCrossRefCandidate& x = candidates[size_t(i)];
            // A leaf is no cross-reference to itself. Sequence and ID tell that, not the record,
            // so a second row of the same document is passed over as well.
            if (!x.HasHref || (x.Sequence == self.Sequence && x.ID == self.ID)) continue;
            const QString identity = x.ID + sep + x.Sequence + sep + x.Key;
            // A leaf can be reached from several asked ones. Example: A, B and C share a file and
            // none is asked: A brings B and C, B brings A, and C brings nothing new.
            if (added.contains(identity)) continue;
            added.insert(identity);
            TLeafInfo* leaf = GetLeafInfoOfNode(x.Record);
            if (!leaf) continue;
            // The mark belongs to the leaf, the suffix to this record; GetText needs both to show
            // the suffix.
            leaf->referSameFile = true;
            x.Record->EditTexts().displayText = CrossReferenceSuffix(leaf);
            ALeafList.append(x.Record);
        }
    }
}

// Hides rows, and does not delete them, in the whole outline or below `Within`. It collects the
// container rows while it walks, because whether one is empty can be told only after its documents
// have been judged.
void HideOutdatedOutlineDocuments(TTreeHost& Host, TVirtualStringTree* Outline, TVirtualNode* Within)
{
    const TOpenedApplication* document = Host.Document().get();
    if (!Outline || !document) return;
    // Applies only to an application in the current view; a single sequence or the cumulative view
    // keeps its outdated documents in sight.
    if (document->BackboneInfoManager->BackboneType != btApplication || Host.TOCViewType != vtCurrentView) return;
    std::vector<TVirtualNode*> containers;
    Outline->Walk(Within, [&](TVirtualNode* n) {
        TItemNodeInfo& r = n->Data;
        // Stays null for a study leaf without a linked leaf. Such a row is neither hidden nor
        // treated as a container.
        TLeafInfo* leaf = nullptr;
        if (r.NodeType == ntLeaf)
            leaf = r.LeafInfo;
        else if (r.NodeType == ntSTFLeaf && docOf(r))
            leaf = docOf(r)->LinkLeafInfo;
        else if (r.NodeType != ntLeaf && r.NodeType != ntSTFLeaf)
            containers.push_back(n);
        if (!leaf) return;
        // Worked out anew and stored in the leaf, so the test below does not depend on an earlier
        // status. A delete operation hides the row whatever that status is.
        leaf->Status = GetLeafLifecycleStatus(*document, leaf);
        if (leaf->Status == lsDeleted || leaf->Status == lsReplaced || leaf->operation == QLatin1String("delete"))
            Outline->SetIsVisible(n, false);
    });
    // Deepest first: a section whose last shown child went is judged after that child.
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) ApplyEmptyNodeVisibility(Host, Outline, *it);
}

// ---- The page --------------------------------------------------------------------------------

TStudyViews::TStudyViews(TTreeHost& Host, TVirtualStringTree* Toc, TVirtualStringTree* Outline,
                         TVirtualStringTree* Category, QTabWidget* Pages, QObject* Parent)
    : QObject(Parent), m_host(Host), VSTeCTDTOC(Toc), VSTSTF(Outline), VSTSTFCategoryView(Category), pcStudyView(Pages)
{
    // One display serves both trees. It gets the address of the flag, not its value, so it sees
    // the flag change during a build; it must not compare rows once this object is gone.
    m_display = std::make_shared<TStudyViewDisplay>(&m_host, nullptr, &BuildingStudyView);
    for (TVirtualStringTree* tree : {VSTSTF, VSTSTFCategoryView}) {
        tree->SetDisplay(m_display);
        connect(tree, &TVirtualStringTree::nodeExpanded, this,
                [this, tree](TVirtualNode* node) { Expanded(tree, node); });
        // The button is ignored, so a right click also moves the focus, and what works on the
        // focused node then concerns the clicked row.
        connect(tree, &TVirtualStringTree::mousePressedAt, this,
                [tree](TVirtualNode* node, Qt::MouseButton) { tree->SetFocusedNode(node); });
        // Double click and Enter share this. Only documents and studies ask to be opened; on other
        // rows nothing is emitted.
        auto open = [this, tree](TVirtualNode* node) {
            if (!node) return;
            const TNodeType kind = node->Data.NodeType;
            if (kind == ntLeaf || kind == ntSTFLeaf || kind == ntSTFCompositeSection)
                emit nodeOpenRequested(tree, node);
        };
        connect(tree, &TVirtualStringTree::nodeDoubleClicked, this, open);
        connect(tree, &TVirtualStringTree::enterPressed, this, open);
        // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there
        // and not on the tree.
        tree->viewport()->installEventFilter(this);
    }
    if (pcStudyView) connect(pcStudyView, &QTabWidget::currentChanged, this, [this] { pcStudyViewChange(); });
}

// Takes over the left double click on a study row, so that it opens the study without changing
// whether the row is expanded. Any other event goes on to the tree as usual.
bool TStudyViews::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        for (TVirtualStringTree* tree : {VSTSTF, VSTSTFCategoryView}) {
            if (Watched != tree->viewport() || mouse->button() != Qt::LeftButton) continue;
            TVirtualNode* node = tree->NodeAt(mouse->position().toPoint());
            if (!node || node->Data.NodeType != ntSTFCompositeSection) continue;
            tree->SetFocusedNode(node);
            emit nodeOpenRequested(tree, node);
            // The tree would expand or collapse the node on this double click.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

// Fills a study on its first expansion. The placeholder child is the sign that this has not
// happened yet, so later expansions do nothing.
void TStudyViews::Expanded(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    // Holding the shared pointer keeps the document alive while the study is filled.
    const std::shared_ptr<TOpenedApplication> document = m_host.Document();
    if (!Node || !document || Node->Data.NodeType != ntSTFCompositeSection || !HasLoadingChild(Node)) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A study that fails is logged and the tree stays usable; catching here also lets the cursor
    // be restored below.
    try {
        FillNodeOnFirstExpansion(*document, Tree, Node, m_display.get());
        // Filling brings in new rows, so the outline's hiding rule is applied again, to this study
        // alone. The category tree does not use that rule.
        if (Tree == VSTSTF) HideOutdatedOutlineDocuments(m_host, VSTSTF, Node);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("A study cannot be opened: ") + QString::fromUtf8(e.what()));
    }
    QApplication::restoreOverrideCursor();
}

// Builds the outline when it is empty, out of date, or asked for by the caller through
// `LoadSTFView`, which is set back to false after the build. Answers whether a build took place.
bool TStudyViews::PageShown(bool& LoadSTFView)
{
    const std::shared_ptr<TOpenedApplication> document = m_host.Document();
    // The flag also turns away a second call that arrives while a build is still running.
    if (!VSTeCTDTOC->GetFirst() || !document || BuildingStudyView) return false;
    if (!VSTSTF->GetFirst()) {
        LoadSTFView = true;
    } else if (needToRefreshSTF) {
        VSTSTF->Clear();
        VSTSTFCategoryView->Clear();
        LoadSTFView = true;
        needToRefreshSTF = false;
    }
    if (!LoadSTFView) return false;
    m_host.SetStudyTreeInFront(wiOutline);
    BuildingStudyView = true;
    emit buildProgress(true);
    // Ends the building state on every way out, an exception included, so that a failed build does
    // not block later ones.
    struct Done {
        TStudyViews* v;
        ~Done()
        {
            v->BuildingStudyView = false;
            v->m_host.ShowStatusText(QString());
            emit v->buildProgress(false);
        }
    } done{this};
    VSTSTF->Clear();
    VSTSTFCategoryView->Clear();
    // Emptied before the build, so that names listed for an earlier one do not carry over.
    document->STFFileNameList.clear();
    // May call pcStudyViewChange through its signal. With the first page in front, that only tells
    // the host which tree is shown.
    if (pcStudyView) pcStudyView->setCurrentIndex(0);
    BuildSTFViewTree(m_host, *document, VSTeCTDTOC, VSTSTF, HoldsUS33Sequence(document->ApplicationInfo));
    LoadSTFView = false;
    // An application without studies has left the outline empty, so there may be nothing to focus.
    if (TVirtualNode* first = VSTSTF->GetFirst()) {
        VSTSTF->SetFocusedNode(first);
        if (!VSTSTF->IsExpanded(first)) VSTSTF->SetExpanded(first, true);
    }
    // Has to go before Sort, because CompareNodes finds no differences while it is set. The guard
    // clears it once more at the end, which changes nothing.
    BuildingStudyView = false;
    VSTSTF->Sort(nullptr, true);
    RefreshStudyViewNodes(VSTSTF);
    // Comes last, on the sorted and refreshed rows. Studies not yet opened are handled in Expanded
    // when their documents appear.
    HideOutdatedOutlineDocuments(m_host, VSTSTF);
    return true;
}

// Tells the host which study tree is in front and builds the category tree when its page is first
// shown. A filled tree is kept; PageShown empties it with each new outline, so the next visit
// builds it again.
void TStudyViews::pcStudyViewChange()
{
    const bool category = pcStudyView && pcStudyView->currentIndex() == 1;
    m_host.SetStudyTreeInFront(category ? wiCategory : wiOutline);
    // The category tree is made from the outline's rows, so without an outline there is nothing to
    // build.
    if (!category || !VSTSTF->GetFirst() || VSTSTFCategoryView->GetFirst() || !m_host.Document()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PumpEventsNow();
    BuildingStudyView = true;
    BuildSTFTreeCategoryView(*m_host.Document(), VSTSTF, VSTSTFCategoryView);
    ResetCompositeSections(VSTSTFCategoryView);
    if (TVirtualNode* first = VSTSTFCategoryView->GetFirst()) {
        VSTSTFCategoryView->SetFocusedNode(first);
        if (!VSTSTFCategoryView->IsExpanded(first)) VSTSTFCategoryView->SetExpanded(first, true);
    }
    // Cleared before sorting for the same reason as in PageShown: the comparison answers zero
    // while it is set.
    BuildingStudyView = false;
    VSTSTFCategoryView->Sort(nullptr, true);
    RefreshStudyViewNodes(VSTSTFCategoryView);
    QApplication::restoreOverrideCursor();
}

// Expands the category tree from the focused row. From the application or a category it opens the
// levels down to the studies below each detail but leaves the studies themselves closed; from a
// row below a detail it opens everything beneath.
void TStudyViews::ExpandCurClick()
{
    TVirtualNode* node = VSTSTFCategoryView->FocusedNode();
    if (!node) return;
    // A std::function, because the lambda has to call itself.
    std::function<void(TVirtualNode*)> expand = [&](TVirtualNode* n) {
        const TNodeType kind = n->Data.NodeType;
        if (kind != ntApplication && kind != ntSubmission && kind != ntCategory && kind != ntCategoryDetail) {
            VSTSTFCategoryView->expandRecursively(VSTSTFCategoryView->ViewIndexOf(n));
            return;
        }
        if (!VSTSTFCategoryView->IsExpanded(n)) VSTSTFCategoryView->SetExpanded(n, true);
        // The point where opening stops. Expanding a study for the first time makes Expanded fill
        // it, so going further would load every study below the detail.
        if (kind == ntCategoryDetail) return;
        // Goes by index and asks for the count each time, because expanding a row can add children
        // and would invalidate iterators.
        for (int i = 0; i < n->ChildCount(); ++i) expand(n->Children[std::size_t(i)].get());
    };
    // Stays in force to the end of the method, so it covers both branches below.
    TTreeUpdateScope update(VSTSTFCategoryView);
    const TNodeType kind = node->Data.NodeType;
    if (kind == ntApplication || kind == ntSubmission || kind == ntCategory || kind == ntCategoryDetail)
        expand(node);
    else
        VSTSTFCategoryView->expandRecursively(VSTSTFCategoryView->ViewIndexOf(node));
}

void TStudyViews::CollapseCurClick()
{
    TVirtualNode* node = VSTSTFCategoryView->FocusedNode();
    if (!node) return;
    // Closes the nested rows too, not just the focused one, so expanding it again shows a single
    // level and not the earlier state.
    VSTSTFCategoryView->Walk(node, [this](TVirtualNode* n) {
        if (VSTSTFCategoryView->IsExpanded(n)) VSTSTFCategoryView->SetExpanded(n, false);
    });
}
