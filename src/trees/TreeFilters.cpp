#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"

#include "foundation/DisplayLookups.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "parsing/ReadingHelpers.h"
#include "parsing/DisplayFormatting.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

const QString kFilterWork = QStringLiteral("filter");

bool is(const QString& text, const char* value) { return text == QLatin1String(value); }

// ---- Running passes ----

QSet<const TVirtualStringTree*>& runningTrees()
{
    static QSet<const TVirtualStringTree*> trees;
    return trees;
}

// Marks a pass over a tree as running, holds the busy guard, keeps the tree's painting back, and
// notices when the tree loses nodes while the pass lets events through. The rows the pass hides
// or shows reach the view in one batch at the end: row by row, each change would cost the view
// work over every row it holds.
class PassScope {
public:
    explicit PassScope(TVirtualStringTree* tree) : m_tree(tree), m_busy(kFilterWork)
    {
        runningTrees().insert(tree);
        tree->BeginUpdate();
        tree->Model()->BeginVisibilityBatch();
    }
    ~PassScope()
    {
        QObject::disconnect(m_watch);
        m_tree->Model()->EndVisibilityBatch();
        m_tree->EndUpdate();
        m_tree->viewport()->update();
        runningTrees().remove(m_tree);
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

    // From here on a deleted node ends the pass.
    void WatchDeletions()
    {
        m_watch = QObject::connect(m_tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted,
                                   [this](TVirtualNode*) { m_aborted = true; });
    }
    // Lets the window repaint (asked at the first node and every 32nd after it: the clock is read
    // less often than a node is judged); false when the tree lost nodes meanwhile.
    bool Pump()
    {
        if (m_sincePump++ % 32 == 0) PumpEvents();
        return !m_aborted;
    }
    bool Aborted() const { return m_aborted; }

private:
    TVirtualStringTree* m_tree;
    BusyGuard m_busy;
    QMetaObject::Connection m_watch;
    bool m_aborted = false;
    unsigned m_sincePump = 0;
};

TFilteredNodeList& filteredListOf(TTreeHost& host, int kind) { return host.HiddenByFilters(kind); }

// ---- Node helpers ----

bool isTopLevel(const TVirtualNode* node) { return !node->Parent || !node->Parent->Parent; }

// A section whose parent is a sequence or the current-view node.
bool isModuleSection(const TVirtualNode* node)
{
    if (!node || node->Data.NodeType != ntSection || isTopLevel(node)) return false;
    const TNodeType parent = node->Parent->Data.NodeType;
    return parent == ntSubmission || parent == ntCurrent;
}

QString applicationRegion(const TTreeHost& host)
{
    return host.Document() ? host.Document()->ApplicationInfo->Region : QString();
}

// Whether the module flags hide a module section: digits 1-5 by their own flag; any other digit
// by module 1 in a Japanese application. False for a node that is not a module section.
bool moduleHidesSection(const TGlobalFilter& f, const TVirtualNode* node, const QString& appRegion)
{
    if (!isModuleSection(node) || !node->Data.SectionInfo) return false;
    const QString digit = node->Data.SectionInfo->TagName.mid(1, 1).trimmed();
    bool ok = false;
    const int module = digit.toInt(&ok);
    if (ok && module >= 1 && module <= 5) return IsModuleHidden(f, module);
    if (is(appRegion, "jp")) return f.Module1Filter;
    return false;
}

QString notReviewedValue(const TTreeHost& host)
{
    return host.Document() && host.Document()->Catalog().TesselConst
        ? host.Document()->Catalog().TesselConst->ReviewRtatusNotReviewed
        : QStringLiteral("Not Reviewed");
}

bool reviewStatusSet(const TItemNodeInfo& r, const QString& notReviewed)
{
    return !r.Texts().ReviewStatus.isEmpty() && r.Texts().ReviewStatus != notReviewed;
}

bool hasReviewFlags(const TItemNodeInfo& r, const QString& notReviewed)
{
    return r.HasNotes || r.HasTasks || reviewStatusSet(r, notReviewed);
}

double versionNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok); // QString::toDouble reads "." whatever the locale
    return ok ? v : 0.0;
}

bool isUS33(const TSubmissionInfo* s) { return s && is(s->Region, "us") && versionNumber(s->M1DTDVersion) >= 3.3; }

// Every submission-type code a sequence states, by its region: the envelopes' types for "ch",
// "za" (its first envelope), "gc", "eu" and US 3.3 (the application set); Taiwan's
// administrative type; the sequence's own type elsewhere.
QStringList submissionTypesOf(const TSubmissionInfo* s)
{
    QStringList types;
    const QString& region = s->Region;
    if (is(region, "ch")) {
        for (const TCHEnvelope* e : s->CHEnvelopeList)
            if (e) types += e->SubmissionType;
    } else if (is(region, "za")) {
        const TZAEnvelope* first = s->ZAEnvelopeList.empty() ? nullptr : s->ZAEnvelopeList.front();
        if (auto* e10 = dynamic_cast<const TZA10Envelope*>(first)) {
            if (e10->ZASubmission) types << e10->ZASubmission->SubmissionType;
        } else if (auto* e21 = dynamic_cast<const TZA21Envelope*>(first)) {
            for (const auto& sub : e21->ZASubmissions)
                if (sub) types << sub->SubmissionType;
        }
    } else if (is(region, "gc")) {
        for (const TGCEnvelope* e : s->GCEnvelopeList) {
            if (auto* e10 = dynamic_cast<const TGC10Envelope*>(e))
                types << e10->SubmissionType;
            else if (auto* e15 = dynamic_cast<const TGC15Envelope*>(e))
                types << e15->SubmissionType;
        }
    } else if (is(region, "eu")) {
        for (const TEuEnvelope* e : s->EuEnvelopeList) {
            if (auto* e20 = dynamic_cast<const TEu20Envelope*>(e))
                types << e20->SubmissionType;
            else if (auto* e30 = dynamic_cast<const TEU30Envelope*>(e))
                if (e30->Submission) types << e30->Submission->SubType;
        }
    } else if (isUS33(s)) {
        if (s->USAdmin && s->USAdmin->US33Admin)
            for (const auto& app : s->USAdmin->US33Admin->ApplicationSet)
                if (app && app->SubmissionInfo) types << app->SubmissionInfo->SubmissionType;
    } else if (is(region, "tw")) {
        if (s->TWSubmInfo) types << s->TWSubmInfo->SubmType;
    } else {
        types << s->SubmissionType;
    }
    types.removeAll(QString());
    return types;
}

QList<TSubmissionInfo*> sequencesOfOpenFolder(const TOpenedApplication& parse)
{
    QList<TSubmissionInfo*> list;
    const TBackboneType type = parse.BackboneInfoManager ? parse.BackboneInfoManager->BackboneType : btNone;
    if (type == btSubmission) {
        if (parse.SubmissionInfo) list << parse.SubmissionInfo;
    } else if (parse.ApplicationInfo) {
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            if (s) list << s;
    }
    return list;
}

void addDistinct(QStringList& list, const QString& value)
{
    if (!value.trimmed().isEmpty() && !list.contains(value)) list << value;
}

// ---- The judgement of one node ----

class Judge {
public:
    // `lifecycleRules` false: the current view's lifecycle hiding is left out (the other filters
    // alone decide).
    Judge(TTreeHost& host, int kind, bool lifecycleRules = true)
        : m_host(host), m_kind(kind), m_filter(host.GlobalFilter), m_appRegion(applicationRegion(host)),
          m_notReviewed(notReviewedValue(host)), m_toggles(host.ReviewToggles())
    {
        m_sections = QSet<QString>(host.FilteredSectionsNameList.begin(), host.FilteredSectionsNameList.end());
        m_review = QSet<QString>(host.FilteredReviewNames().begin(), host.FilteredReviewNames().end());
        if (host.Document()) m_maxSeq = host.Document()->ApplicationInfo->MaxSeqNum;
        for (const QString& c : m_filter.CountryFilterStr.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_countries << c.trimmed().toUpper();
        m_currentViewRules = lifecycleRules
            && ((kind == ftTableOfContents && host.TOCViewType == vtCurrentView)
                || (kind == ftActivity && host.AVViewType == vtCurrentView));
        if (m_currentViewRules) m_document = host.Document();
    }

    // Whether the node stays visible; updates the node's review flags on the way. With
    // `statusStored`, a leaf's lifecycle status is the one its record holds, where it holds one.
    bool Visible(TVirtualNode* n, bool statusStored = false)
    {
        TItemNodeInfo& r = n->Data;
        bool visible = true;
        bool reviewCheck = n->CanBeFiltered;
        // The review key is looked up only when the review list can hide the node.
        const TLeafInfo* leaf = nullptr;
        switch (r.NodeType) {
        case ntSubmission:
            if (!r.SubmInfo) break;
            visible = sequenceShown(r.SubmInfo);
            if (!is(r.SubmInfo->Region, "tw")) rule1(n, visible, reviewCheck);
            break;
        case ntLeaf:
        case ntSTFLeaf: {
            TLeafInfo* shown = GetLeafInfoOfNode(&r);
            if (!shown) break;
            leaf = shown;
            visible = leafShown(n, shown, statusStored);
            rule2(n, visible);
            break;
        }
        case ntSection:
            if (!r.SectionInfo) break;
            visible = sectionShown(n, reviewCheck);
            break;
        case ntMetaData:
            visible = !envelopeOfHiddenCountry(r);
            break;
        default:
            break;
        }
        if (visible && reviewCheck && !m_review.isEmpty()) {
            QString key;
            if (r.NodeType == ntSubmission && r.SubmInfo)
                key = SequenceNumberOf(r.SubmInfo);
            else if (leaf)
                key = leaf->ID;
            else if (r.NodeType == ntSection && r.SectionInfo)
                key = r.SectionInfo->TagName;
            if (!key.isEmpty() && m_review.contains(key)) visible = false;
        }
        return visible;
    }

private:
    // isUnderCurrentView of a leaf: each node above it keeps the answer for what is below it, so
    // that the leaves nested in each other (a chain of versions) and the sections nested in each
    // other share an answer worked out once for the chain.
    bool underCurrentView(const TVirtualNode* n)
    {
        std::vector<const TVirtualNode*> holders;
        bool under = false;
        for (const TVirtualNode* p = n->Parent; p && p->Parent; p = p->Parent) {
            if (const auto known = m_underCurrentView.constFind(p); known != m_underCurrentView.constEnd()) {
                under = *known;
                break;
            }
            if (p->Data.NodeType == ntCurrent) {
                under = true;
                break;
            }
            holders.push_back(p);
        }
        for (const TVirtualNode* h : holders) m_underCurrentView.insert(h, under);
        return under;
    }

    // The sequence test of every leaf of a sequence gives the same answer: asked once per sequence.
    bool sequenceShown(const TSubmissionInfo* s)
    {
        const auto known = m_sequenceShown.constFind(s);
        if (known != m_sequenceShown.constEnd()) return *known;
        const bool shown = IsSequenceShown(m_filter, s);
        m_sequenceShown.insert(s, shown);
        return shown;
    }

    bool toggleMatch(const TItemNodeInfo& r) const
    {
        return (r.HasNotes && m_toggles.HasNote) || (r.HasTasks && m_toggles.HasTask)
            || (reviewStatusSet(r, m_notReviewed) && m_toggles.NotReviewed);
    }
    bool threeTogglesDown() const { return m_toggles.HasTask || m_toggles.HasNote || m_toggles.NotReviewed; }

    // Sequences.
    void rule1(TVirtualNode* n, bool& visible, bool& check) const
    {
        const TItemNodeInfo& r = n->Data;
        if (toggleMatch(r)) {
            n->ShouldBeVisible = true;
            check = false;
            visible = true;
        } else if (threeTogglesDown()) {
            n->ShouldBeVisible = false;
        } else if (hasReviewFlags(r, m_notReviewed)) {
            n->ShouldBeVisible = true;
            check = false;
            visible = true;
        } else {
            n->ShouldBeVisible = false;
        }
    }
    // Leaves: never changes the visibility.
    void rule2(TVirtualNode* n, bool visible) const
    {
        const TItemNodeInfo& r = n->Data;
        if (!visible)
            n->ShouldBeVisible = false;
        else if (toggleMatch(r))
            n->ShouldBeVisible = true;
        else if (threeTogglesDown() || m_toggles.Approved)
            n->ShouldBeVisible = false;
        else
            n->ShouldBeVisible = hasReviewFlags(r, m_notReviewed);
    }
    // Sections listed in FilteredSectionsNameList.
    void rule3(TVirtualNode* n, bool& visible, bool& check) const
    {
        const TItemNodeInfo& r = n->Data;
        if (toggleMatch(r)) {
            n->ShouldBeVisible = true;
            check = false;
            visible = true;
        } else if (threeTogglesDown()) {
            visible = false;
            n->ShouldBeVisible = false;
        } else if (hasReviewFlags(r, m_notReviewed)) {
            n->ShouldBeVisible = true;
            check = false;
            visible = true;
        } else {
            visible = false;
        }
    }

    bool leafShown(TVirtualNode* n, TLeafInfo* leaf, bool statusStored)
    {
        const TGlobalFilter& f = m_filter;
        if (m_currentViewRules) {
            // A Japanese application keeps a newer sequence's documents: an older "new" leaf
            // placed directly under a section is not in force.
            if (is(m_appRegion, "jp") && leaf->SubmInfo && SequenceNumberOf(leaf->SubmInfo).compare(m_maxSeq) < 0
                && is(leaf->operation, "new") && !isTopLevel(n) && n->Parent->Data.NodeType != ntLeaf)
                return false;
            const std::uint8_t status =
                statusStored && leaf->Status != TLeafInfo::StatusNotWorkedOut ? leaf->Status : lifecycleStatus(leaf);
            leaf->Status = status;
            leaf->ImageIndex = status;
            if (status == lsDeleted || status == lsReplaced || is(leaf->operation, "delete")) return false;
        }
        if (!f.SequenceFilters.isEmpty() && leaf->SubmInfo
            && f.SequenceFilters.contains(SequenceNumberOf(leaf->SubmInfo)))
            return false;
        // The country test is a substring test of the joined display names.
        if (!f.CountryFilterStr.isEmpty() && !leaf->Extras().SectionSpecificCountry.isEmpty()
            && f.CountryFilterStr.toUpper().contains(leaf->Extras().SectionSpecificCountry.toUpper()))
            return false;
        if (leaf->SubmInfo && !sequenceShown(leaf->SubmInfo)) return false;
        if ((f.OperationNewFilter || f.OperationAppendFilter || f.OperationReplaceFilter || f.OperationDeleteFilter)
            && !underCurrentView(n)) {
            const QString& op = leaf->operation;
            if ((is(op, "new") && f.OperationNewFilter) || (is(op, "append") && f.OperationAppendFilter)
                || (is(op, "replace") && f.OperationReplaceFilter) || (is(op, "delete") && f.OperationDeleteFilter))
                return false;
        }
        if (m_host.IsBuildingSM() && isModuleSection(n->Parent) && !HasUnfilteredSubsection(m_host, n->Parent))
            return false;
        return true;
    }

    // The leaf's lifecycle status in the document the pass began with (the pass ends once the
    // tree loses nodes, as it does when another document is shown). Its lifecycle index is held
    // for the pass rather than looked up for each leaf, and taken again if the application's
    // sequences change meanwhile.
    std::uint8_t lifecycleStatus(const TLeafInfo* leaf)
    {
        if (!m_document) return lsCurrent;
        if (!m_lifecycle || !m_lifecycle->IsCurrentFor(m_document->ApplicationInfo))
            m_lifecycle = LifecycleIndexOf(*m_document);
        return m_lifecycle->GetLeafLifecycleStatus(leaf);
    }

    bool sectionShown(TVirtualNode* n, bool& check) const
    {
        TItemNodeInfo& r = n->Data;
        const TSectionInfo* s = r.SectionInfo;
        bool visible = true;
        if (m_host.IsSectionOnly(true) || m_host.IsSectionOnly(false)) {
            QString name = s->TagName;
            for (const TPropertyValueObject* p : s->PropertyValueObjectList)
                if (p) name += QLatin1Char('_') + p->Value;
            if (m_sections.contains(name)) visible = false;
        }
        if (m_kind == ftSequences && !m_filter.SequenceFilters.isEmpty() && s->SubmInfo
            && m_filter.SequenceFilters.contains(SequenceNumberOf(s->SubmInfo)))
            visible = false;
        if (!m_sections.isEmpty() && m_sections.contains(s->TagName)) {
            rule3(n, visible, check);
            return visible;
        }
        if (hasReviewFlags(r, m_notReviewed)) {
            n->ShouldBeVisible = true;
            check = false;
            visible = true;
        } else {
            n->ShouldBeVisible = false;
        }
        if (!isTopLevel(n)) {
            if (isModuleSection(n)) {
                const QString digit = s->TagName.mid(1, 1).trimmed();
                bool ok = false;
                const int module = digit.toInt(&ok);
                if (ok && module >= 1 && module <= 5)
                    visible = !IsModuleHidden(m_filter, module);
                else if (is(m_appRegion, "jp"))
                    visible = !m_filter.Module1Filter;
            }
            check = n->CanBeFiltered;
        }
        return visible;
    }

    // An envelope metadata node of a country that is filtered out (whole display names).
    bool envelopeOfHiddenCountry(const TItemNodeInfo& r) const
    {
        const TMetaDataInfo* m = r.MetaDataInfo;
        if (!m || m->Value.isEmpty() || m_countries.isEmpty()) return false;
        if (!is(m->Element, "Envelope") && (m_envelopeCaption.isEmpty() || m->Element != m_envelopeCaption))
            return false;
        const TSettings* settings = m_host.Document() ? m_host.Document()->Catalog().UserSettings : nullptr;
        const QString display = settings ? GetDestinationCodeDisp(*settings, m->Value) : m->Value;
        return m_countries.contains(display.trimmed().toUpper());
    }

    TTreeHost& m_host;
    int m_kind;
    const TGlobalFilter& m_filter;
    QString m_appRegion;
    QString m_notReviewed;
    QString m_maxSeq;
    TReviewToggles m_toggles;
    QSet<QString> m_sections, m_review, m_countries;
    QHash<const TSubmissionInfo*, bool> m_sequenceShown;
    QHash<const TVirtualNode*, bool> m_underCurrentView; // by nodes holding leaves
    bool m_currentViewRules = false;
    std::shared_ptr<TOpenedApplication> m_document; // with the current view's rules
    std::shared_ptr<const TLifecycleIndex> m_lifecycle;
    // The caption the tree builder gives envelope nodes: the language text of "str.envelope".
    QString m_envelopeCaption = LangTextOrKey("str.envelope");
};

// ---- Post-pass ----

struct EmptyPass {
    TTreeHost& host;
    TVirtualStringTree* tree;
    bool showEmpty;
    QSet<const TVirtualNode*> filterHidden; // hidden by this pass's filters
    QSet<QString> sections;
    TReviewIndications review;
    QString appRegion;
    PassScope* scope = nullptr;

    // Settles the node's subtree, children first. Walked with a stack of the nodes entered, not
    // by recursion: leaves nest in each other as deep as a chain of versions.
    bool Run(TVirtualNode* node)
    {
        struct Entered {
            TVirtualNode* node;
            TVirtualNode* child; // the child last entered; null before the first
        };
        std::vector<Entered> entered{{node, nullptr}};
        while (!entered.empty()) {
            Entered& top = entered.back();
            TVirtualNode* next = top.child ? top.child->NextSibling() : top.node->FirstChild();
            if (next) {
                if (scope && !scope->Pump()) return false;
                top.child = next;
                entered.push_back({next, nullptr});
                continue;
            }
            Settle(top.node);
            entered.pop_back();
        }
        return true;
    }

    // The node alone, from its children's visibility as it stands.
    void Settle(TVirtualNode* node)
    {
        bool anyChildVisible = false;
        for (const auto& child : node->Children)
            if (child->Visible) {
                anyChildVisible = true;
                break;
            }
        TItemNodeInfo& r = node->Data;
        bool container = false;
        if (r.NodeType == ntSection && r.SectionInfo) {
            container = true;
            if (r.SectionInfo->EmptySection || !anyChildVisible) setShown(node, showEmpty);
            if (!sections.isEmpty() && sections.contains(r.SectionInfo->TagName)) tree->SetIsVisible(node, false);
        } else if (r.NodeType == ntSubmission || r.NodeType == ntSTFCompositeSection || r.NodeType == ntSTFSection) {
            container = true;
            if (!anyChildVisible) setShown(node, showEmpty);
        }
        if (container && review.LoggedIn && node->ShouldBeVisible
            && (!showEmpty || IsNameInNameList(r.Texts().UserName, review.userName)))
            ShowWithAncestors(host, node, tree);
    }

    // Hidden by a filter: by this pass or by the last full passes over any kind of tree. Such a
    // node is never shown for being non-empty.
    bool isFilterHidden(const TVirtualNode* node) const
    {
        if (filterHidden.contains(node)) return true;
        for (int kind : {ftTableOfContents, ftSequences, ftActivity})
            if (host.HiddenByFilters(kind).Contains(tree, node)) return true;
        return false;
    }

    void setShown(TVirtualNode* node, bool shown)
    {
        if (shown && (isFilterHidden(node) || moduleHidesSection(host.GlobalFilter, node, appRegion))) return;
        tree->SetIsVisible(node, shown);
    }
};

EmptyPass makeEmptyPass(TTreeHost& host, TVirtualStringTree* tree, bool showEmpty,
                        const QSet<const TVirtualNode*>& filterHidden, PassScope* scope)
{
    EmptyPass pass{host, tree, showEmpty, filterHidden, {}, host.ReviewIndications(), applicationRegion(host), scope};
    pass.sections = QSet<QString>(host.FilteredSectionsNameList.begin(), host.FilteredSectionsNameList.end());
    return pass;
}

bool runEmptyPass(TTreeHost& host, TVirtualStringTree* tree, TVirtualNode* node, bool showEmpty,
                  const QSet<const TVirtualNode*>& filterHidden, PassScope* scope)
{
    EmptyPass pass = makeEmptyPass(host, tree, showEmpty, filterHidden, scope);
    tree->BeginUpdate();
    TVisibilityBatch batch(tree);
    bool done = true;
    if (node) {
        done = pass.Run(node);
    } else {
        for (TVirtualNode* top = tree->GetFirst(); top && done; top = top->NextSibling()) done = pass.Run(top);
    }
    tree->EndUpdate();
    return done;
}

// The post-pass after `node`'s subtree changed: the subtree, then each ancestor from its
// children as they now stand. The rest of the tree was settled by earlier passes and is left
// as it is.
bool runEmptyPassBelowAndAbove(TTreeHost& host, TVirtualStringTree* tree, TVirtualNode* node, bool showEmpty,
                               const QSet<const TVirtualNode*>& filterHidden, PassScope* scope)
{
    EmptyPass pass = makeEmptyPass(host, tree, showEmpty, filterHidden, scope);
    tree->BeginUpdate();
    TVisibilityBatch batch(tree);
    const bool done = pass.Run(node);
    if (done)
        for (TVirtualNode* a = node->Parent; a && a->Parent; a = a->Parent) pass.Settle(a);
    tree->EndUpdate();
    return done;
}

// When every node ended hidden, the root is shown again (and, where asked, its first child).
void showSomething(const TTreeHost& host, TVirtualStringTree* tree, bool firstChildToo)
{
    TVirtualNode* first = tree->GetFirst();
    if (!first) return;
    for (TVirtualNode* n = first; n; n = TVirtualStringTree::GetNext(n))
        if (n->Visible) return;
    const TBackboneType type = host.Document() ? host.Document()->BackboneInfoManager->BackboneType : btNone;
    if (type == btApplication) {
        tree->SetIsVisible(first, true);
        if (firstChildToo && first->FirstChild()) tree->SetIsVisible(first->FirstChild(), true);
    } else if (type == btSubmission) {
        tree->SetIsVisible(first, true);
    }
}

void exemptAncestorsFromReviewList(TVirtualNode* node)
{
    for (TVirtualNode* n = node; n && n->Parent; n = n->Parent) n->CanBeFiltered = false;
}

// A leaf row's record lies apart from the row: what the judge reads of it (its operation and its
// status) is asked of the memory ahead of time, for the rows a few steps ahead of the walk.
class TLeavesAhead {
public:
    explicit TLeavesAhead(TVirtualNode* first) : m_ahead(first)
    {
        for (int k = 0; k < kSteps && m_ahead; ++k) Step();
    }
    // The walk moved one row on (the tree unchanged since).
    void Step()
    {
        if (!m_ahead) return;
        const TItemNodeInfo& r = m_ahead->Data;
        if (r.NodeType == ntLeaf && r.LeafInfo) {
            __builtin_prefetch(&r.LeafInfo->operation);
            __builtin_prefetch(&r.LeafInfo->Status);
        }
        m_ahead = TVirtualStringTree::GetNext(m_ahead);
    }

private:
    static constexpr int kSteps = 8;
    TVirtualNode* m_ahead;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Passes

bool IsFilterPassRunning(const TVirtualStringTree* Tree)
{
    return Tree ? runningTrees().contains(Tree) : !runningTrees().isEmpty();
}

bool DoAllFilters(TTreeHost& Host, TVirtualStringTree* Tree, int TreeType, bool /*IsNeedFullExpand*/,
                  const TVirtualNode* StatusesStoredBelow)
{
    if (!Tree || !Tree->GetFirst()) return true;
    if (IsFilterPassRunning(Tree)) return false;
    PassScope scope(Tree);
    scope.WatchDeletions();
    TFilteredNodeList& kindList = filteredListOf(Host, TreeType);
    kindList.Clear(Tree);
    Judge judge(Host, TreeType);

    std::vector<TVirtualNode*> hide;
    QSet<const TVirtualNode*> hidden;
    // The walk is inside StatusesStoredBelow's subtree from that node up to `storedEnd`, the
    // first node after it.
    bool inStored = false;
    const TVirtualNode* storedEnd = nullptr;
    // A node is shown or hidden once: a node that stays hidden is never shown meanwhile (the
    // view would lay its row out at the next repaint only to drop it again).
    TLeavesAhead ahead(Tree->GetFirst());
    for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
        if (!scope.Pump()) return false;
        ahead.Step();
        if (n == StatusesStoredBelow) {
            inStored = true;
            storedEnd = TVirtualStringTree::GetNextSkippingChildren(n);
        } else if (inStored && n == storedEnd) {
            inStored = false;
        }
        if (judge.Visible(n, inStored))
            Tree->SetIsVisible(n, true);
        else
            hide.push_back(n);
    }
    for (TVirtualNode* n : Host.HiddenBySectionOnly().Nodes(Tree)) hide.push_back(n);
    // At once: grown node by node, the tables were rehashed over and over.
    kindList.Reserve(hide.size());
    hidden.reserve(qsizetype(hide.size()));
    for (TVirtualNode* n : hide) {
        if (!scope.Pump()) return false;
        kindList.Add(Tree, n);
        hidden.insert(n);
        Tree->SetIsVisible(n, false);
    }
    // Versions hidden only as superseded stay visible above a shown version nested in them.
    Judge otherFilters(Host, TreeType, false);
    const std::vector<TVirtualNode*> lifted =
        ShowHoldersOfShownLeaves(Tree, nullptr, [&](TVirtualNode* p) { return otherFilters.Visible(p); });
    kindList.Remove(Tree, lifted);
    for (TVirtualNode* n : lifted) hidden.remove(n);
    if (!runEmptyPass(Host, Tree, nullptr, Host.ConfigItem.ShowEmptySections, hidden, &scope)) return false;
    Host.SetFilterSettingsBtnStatus(Host.GlobalFilter.Filtered);
    showSomething(Host, Tree, TreeType == ftTableOfContents);
    return true;
}

namespace {

// Judges each of `roots` and every node below it: shown when the filters show it and the last full
// pass's list does not hold it; the others hidden after the walk, and put in `hidden`. False when
// the tree lost nodes meanwhile.
bool judgeSubtrees(TTreeHost& Host, TVirtualStringTree* Tree, int TreeType, PassScope& scope,
                   const std::vector<TVirtualNode*>& roots, QSet<const TVirtualNode*>& hidden)
{
    Judge judge(Host, TreeType);
    TFilteredNodeList& kindList = filteredListOf(Host, TreeType);
    std::vector<TVirtualNode*> hide;
    for (TVirtualNode* root : roots)
        for (TVirtualNode* n = root; n; n = TVirtualStringTree::GetNext(n, root)) {
            if (!scope.Pump()) return false;
            if (judge.Visible(n) && !kindList.Contains(Tree, n))
                Tree->SetIsVisible(n, true);
            else
                hide.push_back(n);
        }
    for (TVirtualNode* n : hide) {
        if (!scope.Pump()) return false;
        hidden.insert(n);
        Tree->SetIsVisible(n, false);
    }
    return true;
}

} // namespace

bool DoAllFilters(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* ExNode, int TreeType)
{
    if (!Tree || !ExNode || !Tree->GetFirst()) return true;
    if (IsFilterPassRunning(Tree)) return false;
    PassScope scope(Tree);
    if (Host.GlobalFilter.Filtered) {
        Host.ShowStatusText(LangText("msg.mainunit.preparing.for.filter", "Preparing for filter, please wait..."));
        // Filling the node happens in the tree's expansion handler; its own subtree pass is
        // refused while this one runs, and this one covers the new nodes.
        if (ExNode->Data.NodeType == ntSubmission && !Tree->IsExpanded(ExNode)) Tree->SetExpanded(ExNode, true);
        Host.ShowStatusText(QString());
    }
    scope.WatchDeletions();
    // Only the subtree is judged: the nodes outside it keep what the earlier passes gave them,
    // and those of its nodes the last full pass hid stay hidden.
    QSet<const TVirtualNode*> hidden;
    if (!judgeSubtrees(Host, Tree, TreeType, scope, {ExNode}, hidden)) return false;
    TFilteredNodeList& kindList = filteredListOf(Host, TreeType);
    Host.SetFilterSettingsBtnStatus(Host.GlobalFilter.Filtered);
    Judge otherFilters(Host, TreeType, false);
    const std::vector<TVirtualNode*> lifted =
        ShowHoldersOfShownLeaves(Tree, ExNode, [&](TVirtualNode* p) { return otherFilters.Visible(p); });
    kindList.Remove(Tree, lifted);
    for (TVirtualNode* n : lifted) hidden.remove(n);
    if (!runEmptyPassBelowAndAbove(Host, Tree, ExNode, Host.ConfigItem.ShowEmptySections, hidden, &scope)) return false;
    showSomething(Host, Tree, Tree->objectName() != QLatin1String("VSTeCTDSV"));
    return true;
}

bool JudgeRowsBeforeJoining(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Rows, int TreeType)
{
    if (!Tree || !Rows || !Rows->Staging || Rows->Children.empty()) return true;
    // With a filter on, the rows join as built and the subtree pass hides what the filter hides,
    // in its one batch.
    if (Host.GlobalFilter.Filtered) return true;
    if (IsFilterPassRunning(Tree)) return false;
    PassScope scope(Tree);
    scope.WatchDeletions();
    std::vector<TVirtualNode*> tops;
    tops.reserve(Rows->Children.size());
    for (const auto& c : Rows->Children) tops.push_back(c.get());
    // The steps of the subtree pass over the node the rows are meant for, below that node: each
    // row judged, the holders of shown nested leaves lifted, the empty-section post-pass. The
    // node itself and the rows above it are the subtree pass's to settle.
    QSet<const TVirtualNode*> hidden;
    if (!judgeSubtrees(Host, Tree, TreeType, scope, tops, hidden)) return false;
    Judge otherFilters(Host, TreeType, false);
    for (TVirtualNode* top : tops) {
        const std::vector<TVirtualNode*> lifted =
            ShowHoldersOfShownLeaves(Tree, top, [&](TVirtualNode* p) { return otherFilters.Visible(p); });
        for (TVirtualNode* n : lifted) hidden.remove(n);
    }
    EmptyPass pass = makeEmptyPass(Host, Tree, Host.ConfigItem.ShowEmptySections, hidden, &scope);
    for (TVirtualNode* top : tops)
        if (!pass.Run(top)) return false;
    return true;
}

void ShowWithAncestors(TTreeHost& Host, TVirtualNode* Node, TVirtualStringTree* Tree)
{
    if (!Node || !Tree) return;
    const QString appRegion = applicationRegion(Host);
    if (moduleHidesSection(Host.GlobalFilter, Node, appRegion)) return;
    Tree->SetIsVisible(Node, true);
    bool throughAll = Node->Data.NodeType == ntSTFSection || Node->Data.NodeType == ntSTFCompositeSection;
    for (TVirtualNode* a = Node->Parent; a && a->Parent; a = a->Parent) {
        const TNodeType t = a->Data.NodeType;
        const bool showable = t == ntApplication || t == ntCurrent || t == ntSubmission || t == ntSection;
        if (!showable && !throughAll) break;
        if (moduleHidesSection(Host.GlobalFilter, a, appRegion)) break;
        a->ShouldBeVisible = true;
        Tree->SetIsVisible(a, true);
        if (t == ntSTFSection || t == ntSTFCompositeSection) throughAll = true;
    }
}

bool HasUnfilteredSubsection(const TTreeHost& Host, const TVirtualNode* Node)
{
    if (!Node) return false;
    for (const auto& child : Node->Children)
        if (child->Data.NodeType == ntSection && child->Data.SectionInfo
            && !Host.FilteredSectionsNameList.contains(child->Data.SectionInfo->TagName))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Review list

bool IsNameInNameList(const QString& names, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return false;
    for (const QString& part : names.split(QLatin1Char(',')))
        if (part.trimmed() == wanted) return true;
    return false;
}

void FillReviewList(TTreeHost& Host, const TReviewToggles& Toggles, TVirtualStringTree* Tree)
{
    Host.ClearFilteredReviewNames();
    if (!Toggles.Any() || !Tree || !Tree->GetFirst()) return;
    const QString notReviewed = notReviewedValue(Host);
    const QString user = Host.ReviewIndications().userName;
    const bool closedShown = Host.ConfigItem.ShowClosedIndication != QLatin1String("0");

    for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) n->CanBeFiltered = true;

    std::vector<TVirtualNode*> passingLeaves;
    for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
        TItemNodeInfo& r = n->Data;
        QString key;
        bool leafNode = false;
        if (r.NodeType == ntSubmission && r.SubmInfo) {
            key = SequenceNumberOf(r.SubmInfo);
        } else if (r.NodeType == ntSection && r.SectionInfo) {
            key = r.SectionInfo->TagName;
        } else if (r.NodeType == ntLeaf || r.NodeType == ntSTFLeaf) {
            const TLeafInfo* leaf = GetLeafInfoOfNode(&r);
            if (!leaf) continue;
            key = leaf->ID;
            leafNode = true;
        } else {
            continue;
        }
        const bool statusSet = reviewStatusSet(r, notReviewed);
        const bool mine = IsNameInNameList(r.Texts().UserName, user);
        bool fail;
        if (Toggles.NotReviewed && !statusSet)
            fail = true;
        else
            fail = (Toggles.HasNote && !r.HasNotes) || (Toggles.HasTask && !r.HasTasks) || (Toggles.MyAll && !mine);
        if (Toggles.Approved && !r.HasRegulatoryApproved) fail = true;
        bool add = fail;
        if (!fail && Toggles.MyAll && mine) {
            const bool nothing = !r.HasNotes && !r.HasTasks && !statusSet;
            const bool onlyClosed = r.Texts().MyOpenNoteCount == QLatin1String("0")
                && r.Texts().MyOpenTaskCount == QLatin1String("0") && !closedShown && !statusSet;
            add = nothing || onlyClosed;
        }
        if (add) {
            Host.AddFilteredReviewName(key);
        } else if (leafNode) {
            passingLeaves.push_back(n);
        }
    }
    for (TVirtualNode* n : passingLeaves) exemptAncestorsFromReviewList(n);
}

// ---------------------------------------------------------------------------------------------
// Single tests

QString SequenceNumberOf(const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return {};
    if (is(SubmInfo->Region, "tw")) return SubmInfo->TWSubmInfo ? SubmInfo->TWSubmInfo->SequenceNum : QString();
    return SubmInfo->SequenceNumber;
}

QString SubmissionDateOf(const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return {};
    if (is(SubmInfo->Region, "tw")) return SubmInfo->TWSubmInfo ? SubmInfo->TWSubmInfo->SubmDate : QString();
    return SubmInfo->SubmissionDate;
}

bool IsModuleHidden(const TGlobalFilter& Filter, int Module)
{
    switch (Module) {
    case 1:
        return Filter.Module1Filter;
    case 2:
        return Filter.Module2Filter;
    case 3:
        return Filter.Module3Filter;
    case 4:
        return Filter.Module4Filter;
    case 5:
        return Filter.Module5Filter;
    default:
        return false;
    }
}

bool IsInSubmissionDateRange(const TGlobalFilter& Filter, const QString& ASubmDate)
{
    if (!Filter.SubmissionDateFilter) return true;
    const QDate date = GetSubmissionDate(getFormattedSubmissionDate(ASubmDate));
    if (!date.isValid()) return true;
    const bool afterFrom = Filter.SubmDateFrom.isNull() || date >= Filter.SubmDateFrom.date();
    const bool beforeTo = Filter.SubmDateTo.isNull() || date <= Filter.SubmDateTo.date();
    return afterFrom && beforeTo;
}

bool MatchSubmissionTypes(const TGlobalFilter& Filter, const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return true;
    const QStringList types = submissionTypesOf(SubmInfo);
    // A sequence that states no type passes: no choice of types can be meant to hide it.
    if (types.isEmpty()) return true;
    return std::any_of(types.begin(), types.end(),
                       [&](const QString& t) { return Filter.SubmissionTypeFilters.contains(t); });
}

bool IsSequenceShown(const TGlobalFilter& Filter, const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return true;
    return IsInSubmissionDateRange(Filter, SubmissionDateOf(SubmInfo)) && MatchSubmissionTypes(Filter, SubmInfo)
        && !Filter.SequenceFilters.contains(SequenceNumberOf(SubmInfo));
}

// ---------------------------------------------------------------------------------------------
// State helpers

bool IsAnyFilterOn(const TTreeHost& Host)
{
    const TGlobalFilter& f = Host.GlobalFilter;
    return f.Module1Filter || f.Module2Filter || f.Module3Filter || f.Module4Filter || f.Module5Filter
        || f.OperationNewFilter || f.OperationAppendFilter || f.OperationReplaceFilter || f.OperationDeleteFilter
        || Host.ReviewToggles().Any() || !f.SequenceFilters.isEmpty() || f.SubmissionDateFilter
        || !Host.FilteredSectionsNameList.isEmpty() || !f.CountryFilterStr.isEmpty();
}

bool IsFilterOnAfterOpen(const TTreeHost& Host)
{
    const TGlobalFilter& f = Host.GlobalFilter;
    return f.Module1Filter || f.Module2Filter || f.Module3Filter || f.Module4Filter || f.Module5Filter
        || f.OperationNewFilter || f.OperationAppendFilter || f.OperationReplaceFilter || f.OperationDeleteFilter
        || !Host.FilteredSectionsNameList.isEmpty() || f.SubmissionDateFilter || !f.SequenceFilters.isEmpty();
}

bool IsFilterSectionListContainsMoudle(const TTreeHost& Host, const QString& MoudleNameStr)
{
    return std::any_of(Host.FilteredSectionsNameList.begin(), Host.FilteredSectionsNameList.end(),
                       [&](const QString& s) { return s.startsWith(MoudleNameStr, Qt::CaseSensitive); });
}

void RemoveSectionFilterPrefix(TTreeHost& Host, const QString& Prefix)
{
    Host.FilteredSectionsNameList.removeIf([&](const QString& s) { return s.startsWith(Prefix, Qt::CaseSensitive); });
}

void PruneSectionFilterByModules(TTreeHost& Host)
{
    const TGlobalFilter& f = Host.GlobalFilter;
    if (!f.Module1Filter)
        for (const char* prefix : {"m1-", "form", "pi-doc"})
            RemoveSectionFilterPrefix(Host, QString::fromLatin1(prefix));
    for (int m = 2; m <= 5; ++m)
        if (!IsModuleHidden(f, m)) RemoveSectionFilterPrefix(Host, QStringLiteral("m%1-").arg(m));
}

void ClearGlobalFilteredNodes(TTreeHost& Host) { Host.ClearHiddenByFilters(); }

void ResetAllFilters(TTreeHost& Host)
{
    TGlobalFilter& f = Host.GlobalFilter;
    f.Filtered = false;
    f.Module1Filter = f.Module2Filter = f.Module3Filter = f.Module4Filter = f.Module5Filter = false;
    f.OperationNewFilter = f.OperationAppendFilter = f.OperationReplaceFilter = f.OperationDeleteFilter = false;
    f.CountryFilterStr.clear();
    Host.FilteredSectionsNameList.clear();
    f.SubmissionDateFilter = false;
    f.SequenceFilters.clear();
}

void ResetToCurrentView(TTreeHost& Host)
{
    Host.TOCViewType = vtCurrentView;
    Host.FilteredSectionsNameList.clear();
    Host.SetSectionOnly(true, false);
    Host.SetSectionOnly(false, false);
    Host.HiddenBySectionOnly().Clear();
}

// ---------------------------------------------------------------------------------------------
// Lists for the dialog

QStringList GetAllSubmissionTypes(const TOpenedApplication& Parse)
{
    QStringList types;
    for (const TSubmissionInfo* s : sequencesOfOpenFolder(Parse)) {
        for (const QString& t : submissionTypesOf(s)) addDistinct(types, t);
    }
    types.sort();
    return types;
}

QStringList GetAllEUCountries(const TOpenedApplication& Parse)
{
    const QString version = Parse.ApplicationInfo ? Parse.ApplicationInfo->RegionDtdVersion : QString();
    if (!(version.compare(QLatin1String("3.0")) < 0 || !EU30MapVersion(version).isEmpty())) return {};
    QStringList countries;
    for (const TSubmissionInfo* s : sequencesOfOpenFolder(Parse)) {
        if (!is(s->Region, "eu")) continue;
        for (const TEuEnvelope* e : s->EuEnvelopeList) {
            if (auto* e20 = dynamic_cast<const TEu20Envelope*>(e))
                addDistinct(countries, e20->Country);
            else if (auto* e30 = dynamic_cast<const TEU30Envelope*>(e))
                addDistinct(countries, e30->Country);
        }
    }
    return countries;
}

QStringList GetAllGCCountries(const TOpenedApplication& Parse)
{
    QStringList countries;
    for (const TSubmissionInfo* s : sequencesOfOpenFolder(Parse)) {
        if (!is(s->Region, "gc")) continue;
        for (const TGCEnvelope* e : s->GCEnvelopeList) {
            if (auto* e10 = dynamic_cast<const TGC10Envelope*>(e))
                addDistinct(countries, e10->Country);
            else if (auto* e15 = dynamic_cast<const TGC15Envelope*>(e))
                addDistinct(countries, e15->Country);
        }
    }
    return countries;
}

QStringList GetAllCountries(const TOpenedApplication& Parse)
{
    const TBackboneType type = Parse.BackboneInfoManager ? Parse.BackboneInfoManager->BackboneType : btNone;
    QString region;
    if (type == btSubmission) {
        if (Parse.SubmissionInfo) region = Parse.SubmissionInfo->Region;
    } else if (type == btApplication) {
        for (const TSubmissionInfo* s : sequencesOfOpenFolder(Parse))
            if (is(s->Region, "eu") || is(s->Region, "gc")) region = s->Region;
    }
    if (is(region, "eu")) return GetAllEUCountries(Parse);
    if (is(region, "gc")) return GetAllGCCountries(Parse);
    return {};
}
