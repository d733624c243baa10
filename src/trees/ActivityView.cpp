// The "Regulatory Activity View" page: which sequences form an activity, the activity's caption,
// and the groups with their trees, popups and view switch.

#include "trees/ActivityView.h"
#include "foundation/widgets/NamedControls.h"

#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "foundation/MemoryRelease.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "trees/ExpandCollapse.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/FilterCommands.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeImages.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QToolBar>
#include <QLabel>
#include <QMenu>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

// ---- Membership ----------------------------------------------------------------------------

namespace {

// Two envelope classes each keep their own list of related numbers, so the real type has to be
// asked for. Another kind of envelope, or null, gives an empty list.
QStringList euRelated(const TEuEnvelope* e)
{
    if (const auto* v2 = dynamic_cast<const TEu20Envelope*>(e)) return v2->RelatedSeqNumbers;
    if (const auto* v3 = dynamic_cast<const TEU30Envelope*>(e)) return v3->RelatedSeqNumbers;
    return {};
}

// One envelope naming the number is enough; null entries are passed over.
bool euListsSequence(const TSubmissionInfo* X, const QString& number)
{
    return std::any_of(X->EuEnvelopeList.begin(), X->EuEnvelopeList.end(),
                       [&](const TEuEnvelope* e) { return e && euRelated(e).contains(number); });
}

bool chListsSequence(const TSubmissionInfo* X, const QString& number)
{
    return std::any_of(X->CHEnvelopeList.begin(), X->CHEnvelopeList.end(),
                       [&](const TCHEnvelope* e) { return e && e->RelatedECTDSequences.contains(number); });
}

// Points into the administrative data of S, so it is valid only as long as that data. Null when
// any level on the way is absent.
const std::vector<std::unique_ptr<TUS33Application>>* applicationSet(const TSubmissionInfo* S)
{
    if (!S || !S->USAdmin || !S->USAdmin->US33Admin) return nullptr;
    return &S->USAdmin->US33Admin->ApplicationSet;
}

// Some entry of S's US 3.3 application set names application `appNumber` and submission `id`.
bool us33Names(const TSubmissionInfo* S, const QString& appNumber, const QString& id)
{
    const auto* set = applicationSet(S);
    if (!set) return false;
    // Both texts must match within one entry: with entries A/1 and B/2, asking for application A
    // and submission 2 gives false.
    return std::any_of(set->begin(), set->end(), [&](const std::unique_ptr<TUS33Application>& e) {
        return e && e->ApplicationInfo && e->SubmissionInfo && e->ApplicationInfo->AppNumber == appNumber
            && e->SubmissionInfo->SubmissionID == id;
    });
}

// The numeric value also picks the slot in m_indexes, so a new rule needs a slot there and a case
// in namedNumbers and namesItself.
enum class Rule { EU, CH, US33, Related };

// The region of the sequence is asked first; only outside "eu" and "ch" does the application
// decide. One US 3.3 sequence in the application therefore puts its other such sequences under the
// US33 rule too, whatever their own version.
Rule ruleFor(const TApplicationInfo& App, const TSubmissionInfo* S)
{
    if (S->Region == QLatin1String("eu")) return Rule::EU;
    if (S->Region == QLatin1String("ch")) return Rule::CH;
    if (App.ContainsUS33Sequence) return Rule::US33;
    return Rule::Related;
}

// Leading zeros do not matter: "0012" gives 12. Null or a text that is not a number, such as
// "12a", gives 0 and so sorts before the numbered ones.
int sequenceValue(const TSubmissionInfo* S)
{
    bool ok = false;
    const int v = S ? S->SequenceNumber.toInt(&ok) : 0;
    return ok ? v : 0;
}

} // namespace

// Names an activity by application numbers and sequence number. EU and Swiss sequences take both
// from their first envelope, and without one the key stays empty, so callers need a fallback such
// as the plain sequence number.
TActivityKey ActivityKeyOf(const TOpenedApplication& Parse, const TSubmissionInfo* S)
{
    TActivityKey k;
    if (!S) return k;
    const QString& region = S->Region;
    if (region == QLatin1String("eu") || region == QLatin1String("ch")) {
        if (region == QLatin1String("eu")) {
            const TEuEnvelope* e = S->EuEnvelopeList.empty() ? nullptr : S->EuEnvelopeList.front();
            if (!e) return k;
            k.Numbers = GetEUEnvelopECTDNumbers(Parse, e);
            k.Sequence = GetEUEnvelopSeqNumber(e);
        } else {
            const TCHEnvelope* e = S->CHEnvelopeList.empty() ? nullptr : S->CHEnvelopeList.front();
            if (!e) return k;
            // Each number brings its own trailing blank, which is why the text below is joined
            // with "- ": numbers A1 and A2 with sequence 0003 give "A1 A2 - 0003".
            for (const QString& n : e->ApplicationNumbers) k.Numbers += n + QLatin1Char(' ');
            k.Sequence = e->ECTDSequence;
        }
        k.Text = k.Numbers + QStringLiteral("- ") + k.Sequence;
        return k;
    }
    // Canadian sequences are grouped under their submission identifier, others under the
    // application number.
    k.Numbers = region == QLatin1String("ca") ? S->SubmissionIdentifier : S->ApplicationNumber;
    k.Sequence = S->SequenceNumber;
    k.Text = k.Numbers + QStringLiteral(" - ") + k.Sequence;
    return k;
}

// ---- The index of links ----

struct TActivityLinks::Index {
    // Each sequence number of the application or named by one of its sequences -> a small id.
    QHash<QString, int> numberIds;
    // The id of each sequence's own number.
    QHash<const TSubmissionInfo*, int> sequenceIds;
    // Number id -> the sequences pointing at that number under the rule, in the application's order.
    std::vector<std::vector<TSubmissionInfo*>> pointing;

    // Ids are positions in `pointing`, so the map and the vector must grow together. The first
    // number gets id 0, the second 1, and a number met again keeps its id.
    int IdOfNumber(const QString& number)
    {
        if (const auto it = numberIds.constFind(number); it != numberIds.constEnd()) return *it;
        const int id = int(pointing.size());
        numberIds.insert(number, id);
        pointing.emplace_back();
        return id;
    }
    // The id of X's number, -1 when no sequence of the application has or names it.
    int IdOf(const TSubmissionInfo* X) const
    {
        // A sequence of the application is found by its address. One from outside can still match
        // by its number, and unlike IdOfNumber this never adds an entry.
        if (const auto it = sequenceIds.constFind(X); it != sequenceIds.constEnd()) return *it;
        return numberIds.value(X->SequenceNumber, -1);
    }
};

// Nothing is indexed yet: IndexFor builds the index of a rule when Members first needs it.
TActivityLinks::TActivityLinks(const TApplicationInfo& App) : m_app(App) { }

// Defined here because the unique_ptr slots need the complete type of Index to delete it.
TActivityLinks::~TActivityLinks() = default;

namespace {

// The sequence numbers X points at under the rule (for US 3.3, the submissions of its own
// application), each once.
QStringList namedNumbers(Rule rule, const TSubmissionInfo* X)
{
    // Collects the forward links of X, from which IndexFor builds the reverse ones.
    QStringList numbers;
    switch (rule) {
    case Rule::EU:
        for (const TEuEnvelope* e : X->EuEnvelopeList)
            if (e) numbers += euRelated(e);
        break;
    case Rule::CH:
        for (const TCHEnvelope* e : X->CHEnvelopeList)
            if (e) numbers += e->RelatedECTDSequences;
        break;
    case Rule::US33:
        if (const auto* set = applicationSet(X))
            for (const auto& e : *set)
                if (e && e->ApplicationInfo && e->SubmissionInfo
                    && e->ApplicationInfo->AppNumber == X->ApplicationNumber)
                    numbers << e->SubmissionInfo->SubmissionID;
        break;
    case Rule::Related:
        numbers = X->RelatedSeqNumberList;
        break;
    }
    // Without this a sequence naming one number in two envelopes would be filed twice under that
    // number.
    numbers.removeDuplicates();
    return numbers;
}

// Whether S names M itself (the start set of S's activity).
bool namesItself(Rule rule, const TSubmissionInfo* S, const TSubmissionInfo* M)
{
    // An exact test of one pair, where namedNumbers only collects numbers. It matters for US 3.3,
    // where one submission number may occur in several applications.
    switch (rule) {
    case Rule::EU:
        return euListsSequence(S, M->SequenceNumber);
    case Rule::CH:
        return chListsSequence(S, M->SequenceNumber);
    case Rule::US33:
        // Compared with the application number of M, not of S, so S can also reach a submission it
        // names in another application.
        return us33Names(S, M->ApplicationNumber, M->SequenceNumber);
    case Rule::Related:
        return S->RelatedSeqNumberList.contains(M->SequenceNumber);
    }
    return false;
}

} // namespace

const TActivityLinks::Index& TActivityLinks::IndexFor(int rule) const
{
    // Built once per rule and then kept. Sequences added to the application after that are not
    // seen by this object, so it should not outlive a change of the submission list.
    std::unique_ptr<Index>& slot = m_indexes[size_t(rule)];
    if (!slot) {
        slot = std::make_unique<Index>();
        // Two sequences with the same number share one id but each get their own entry in
        // sequenceIds.
        for (TSubmissionInfo* X : m_app.GetSubmissionList())
            if (X) slot->sequenceIds.insert(X, slot->IdOfNumber(X->SequenceNumber));
        // Turns the links round: if 0002 names 0001, then 0002 is filed under 0001. A number that
        // no sequence carries gets an entry as well, and walking the submission list keeps each
        // entry in the application's order.
        for (TSubmissionInfo* X : m_app.GetSubmissionList())
            if (X)
                for (const QString& n : namedNumbers(Rule(rule), X))
                    slot->pointing[size_t(slot->IdOfNumber(n))].push_back(X);
    }
    return *slot;
}

// Starts from the sequences S names, then follows links backwards until nothing new joins. Say
// 0002 and 0003 name 0001, 0004 names 0002, and S is 0003: the start set is 0001, looking at 0001
// brings in 0002 and 0003, and looking at 0002 brings in 0004. Forward links are followed for S
// alone, so a number named only by 0002 does not join through that link.
std::vector<TSubmissionInfo*> TActivityLinks::Members(TSubmissionInfo* S) const
{
    std::vector<TSubmissionInfo*> members;
    if (!S) return members;
    const Rule rule = ruleFor(m_app, S);
    const Index& index = IndexFor(int(rule));
    // One member per sequence number: the numbers the index knows are marked by id, others (a
    // sequence from outside the application) by text.
    std::vector<char> taken(index.pointing.size(), 0);
    QSet<QString> otherNumbers;
    // Tells whether M was new. The search relies on this to end when sequences name each other in
    // a circle.
    auto add = [&](TSubmissionInfo* M) {
        const int id = index.IdOf(M);
        if (id >= 0) {
            // A second sequence with a number already taken is left out, even if it is another
            // record.
            if (taken[size_t(id)]) return false;
            taken[size_t(id)] = 1;
        } else {
            if (otherNumbers.contains(M->SequenceNumber)) return false;
            otherNumbers.insert(M->SequenceNumber);
        }
        members.push_back(M);
        return true;
    };
    // The start set. S names few sequences: only those with a number S names are tested.
    QStringList named = namedNumbers(rule, S);
    // For US 3.3, namedNumbers gives only submissions of S's own application. The other entries
    // are added here so that namesItself can test them against the application number of each
    // candidate.
    if (const auto* set = rule == Rule::US33 ? applicationSet(S) : nullptr)
        for (const auto& e : *set)
            if (e && e->SubmissionInfo) named << e->SubmissionInfo->SubmissionID;
    if (!named.isEmpty()) {
        // A cheap first pass by number; namesItself then makes the exact decision.
        const QSet<QString> wanted(named.begin(), named.end());
        for (TSubmissionInfo* M : m_app.GetSubmissionList())
            if (M && wanted.contains(M->SequenceNumber) && namesItself(rule, S, M)) add(M);
    }
    // Everything pointing at a member or at S joins, in the order the members joined.
    std::vector<const TSubmissionInfo*> queue(members.begin(), members.end());
    // S is searched from although it may not be a member yet, so that what points at it joins as
    // well.
    queue.push_back(S);
    // Walked by index because the loop appends to the queue, which would invalidate iterators.
    for (size_t i = 0; i < queue.size(); ++i) {
        const int id = index.IdOf(queue[i]);
        // No sequence of the application has or names this number, so nothing can point at it.
        if (id < 0) continue;
        for (TSubmissionInfo* X : index.pointing[size_t(id)])
            if (add(X)) queue.push_back(X);
    }
    // Has an effect only if no link brought S in: a sequence without links forms an activity of
    // its own.
    add(S);
    return members;
}

// Builds the application record an activity tree shows: the header data of the whole application
// with just the member sequences. Gives null only for a null S. A caller making several activities
// can pass Links, so that the index of links is built once and not per activity.
std::unique_ptr<TApplicationInfo> MakeActivity(const TOpenedApplication& Parse, const TApplicationInfo& App,
                                               TSubmissionInfo* S, const TActivityLinks* Links)
{
    if (!S) return nullptr;
    auto A = std::make_unique<TApplicationInfo>();
    const Rule rule = ruleFor(App, S);
    const TActivityKey key = ActivityKeyOf(Parse, S);
    A->Region = S->Region;
    // The merge of the activity's sequences reads the application's folder name (US forms),
    // regional version (newest section names) and mixed versions (Canadian renames), as the
    // current view's merge does: an activity is a part of that application.
    A->AppFolderName = App.AppFolderName;
    A->RegionDtdVersion = App.RegionDtdVersion;
    A->IsMixedDtd = App.IsMixedDtd;
    A->AUECTDNumber = rule == Rule::US33 ? S->ApplicationNumber : key.Numbers;
    A->AUSubmissionNumber = rule == Rule::US33 ? S->SequenceNumber : key.Sequence;
    // Holds the index made for this call when the caller passes none. It is declared outside the
    // condition because Links points into it until the members are added.
    std::optional<TActivityLinks> own;
    if (!Links) Links = &own.emplace(App);
    for (TSubmissionInfo* M : Links->Members(S)) A->AddToSubmissionList(M);
    return A;
}

// Describes the activity by its lowest-numbered sequence. A key text "123456 - 0001" with date
// 2020-01-05 and type Original gives "123456 - 0001 <2020-01-05 Original>". Without a sequence the
// caption is empty and Hint is left untouched.
QString ActivityCaption(const TOpenedApplication& Parse, const TApplicationInfo& Activity, QString* Hint)
{
    const auto& members = Activity.GetSubmissionList();
    const TSubmissionInfo* Q = nullptr;
    // The strict comparison keeps the first of two equal numbers.
    for (const TSubmissionInfo* s : members)
        if (s && (!Q || sequenceValue(s) < sequenceValue(Q))) Q = s;
    if (!Q) return {};
    const TActivityKey key = ActivityKeyOf(Parse, Q);
    // A sequence without a key (an EU or Swiss sequence without an envelope) is named by its
    // number, so that neither the caption nor the tree's root is left without a name.
    if (Hint) *Hint = key.Sequence.trimmed().isEmpty() ? Q->SequenceNumber : key.Sequence;
    QString type;
    const QString& region = Q->Region;
    bool ok = false;
    const double m1 = Q->M1DTDVersion.toDouble(&ok); // "." whatever the locale
    // The margin absorbs rounding, so that "3.3" passes and "3.2" does not. A version that is not
    // a number clears ok and takes the general branch at the end.
    if (region == QLatin1String("us") && ok && m1 >= 3.3 - 1e-9) {
        // Such a sequence can belong to several applications, each entry with its own type; all
        // are listed, separated by commas.
        QStringList types;
        if (const auto* set = applicationSet(Q))
            for (const auto& e : *set)
                if (e && e->SubmissionInfo)
                    types << getFormatedSubmissionType(Parse, e->SubmissionInfo->SubmissionType, QStringLiteral("us"));
        type = types.join(QStringLiteral(", "));
    } else if (region == QLatin1String("eu")) {
        type = GetFormatEUSubmissionType(Parse, Q);
    } else if (region == QLatin1String("tw")) {
        type =
            Q->TWSubmInfo ? getFormatedSubmissionType(Parse, Q->TWSubmInfo->SubmType, QStringLiteral("tw")) : QString();
    } else {
        type = getFormatedSubmissionType(Parse, Q->SubmissionType, region);
    }
    // The date and the type in brackets, each only when known: no empty brackets, no stray blank.
    QStringList known;
    for (const QString& part : {Q->SubmissionDate, type})
        if (!part.trimmed().isEmpty()) known << part.trimmed();
    QString caption = key.Text.trimmed().isEmpty() ? Q->SequenceNumber : key.Text;
    if (!known.isEmpty()) caption += QStringLiteral(" <") + known.join(QLatin1Char(' ')) + QLatin1Char('>');
    return caption;
}

// ---- The page ------------------------------------------------------------------------------

namespace {

// The activity trees show what the table of contents shows, by the activity view type; their
// root names the activity.
class TActivityDisplay : public TTocDisplay {
public:
    using TTocDisplay::TTocDisplay;

    QString GetText(TVirtualStringTree* tree, TVirtualNode* node) override
    {
        // Only the root differs from the table of contents. MakeGroup stored the hint in its
        // display text, so a language text "Current View %s" with hint 0001 reads "Current View
        // 0001"; a text without the placeholder gets the hint appended after a blank.
        if (node && node->Data.NodeType == ntCurrent) {
            QString text = LangTextOrKey(IsCumulative() ? "ectd.av.cumulative.view" : "ectd.av.current.view");
            if (!text.contains(QLatin1String("%s"))) return text + QLatin1Char(' ') + node->Data.Texts().displayText;
            return text.replace(QLatin1String("%s"), node->Data.Texts().displayText);
        }
        return TTocDisplay::GetText(tree, node);
    }
    QString GetHint(TVirtualStringTree* tree, TVirtualNode* node) override
    {
        // The root explains which view the tree shows; other nodes keep the hint of the table of
        // contents.
        if (node && node->Data.NodeType == ntCurrent)
            return LangTextOrKey(IsCumulative() ? "ectd.cumulative.view" : "ectd.current.view");
        return TTocDisplay::GetHint(tree, node);
    }
};

} // namespace

// One activity on the page: a header button, the tree below it and the record the tree shows.
// Groups are held by unique_ptr, so the plain pointers kept by signal handlers stay valid when
// m_groups grows.
struct TActivityView::Group {
    explicit Group(std::shared_ptr<TOpenedApplication> document) : Document(std::move(document)) { }
    // The application the activity is part of: its records are what the group shows.
    const std::shared_ptr<TOpenedApplication> Document;
    // Must outlive the tree, whose root record points at it.
    std::unique_ptr<TApplicationInfo> Activity;
    // Guarded: the page may have taken its children with it at the window's end.
    QPointer<QWidget> Box;
    // Header and tree are children of Box and go with it, so they may be used only while Box is
    // there.
    QToolButton* Header = nullptr;
    TVirtualStringTree* Tree = nullptr;
    QString Caption;
    // The tooltip of the header and also the display text of the tree's root.
    QString Hint;
    // At most one group is open; AVGroupOpen sees to that.
    bool Open = false;
    // Kept per group, since the host has one view type for the whole page; AVGroupOpen copies it
    // there.
    bool Cumulative = false; // the tree shows the cumulative view
    bool SectionOnly = false; // "View this section only" is on for the tree
    bool FilterStale = false; // filters changed while another group was open
};

TActivityView::TActivityView(TTreeHost& Host, QWidget* Page, QLabel* Instruction, QToolButton* Switch, QObject* Parent)
    : QObject(Parent), m_host(Host), m_page(Page), m_instruction(Instruction), m_switch(Switch)
{
    // One display serves the trees of all groups and follows the host's activity view type, so
    // that type has to match the open group.
    m_display = std::make_shared<TActivityDisplay>(&m_host);
    m_display->SetFollowsActivityView(true);

    RzGroupBarAV = new QWidget(Page);
    RzGroupBarAV->setObjectName(QStringLiteral("RzGroupBarAV"));
    m_barLayout = new QVBoxLayout(RzGroupBarAV);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(1);
    // This stretch stays the last item of the bar: MakeGroup inserts before it, and
    // StretchOpenGroup finds it by that position.
    m_barLayout->addStretch(1);
    if (auto* layout = qobject_cast<QBoxLayout*>(Page->layout())) layout->addWidget(RzGroupBarAV, 1);

    m_removeMenu = new QMenu(Page);
    m_removeMenu->setObjectName(QStringLiteral("PMRemoveAVItem"));
    m_removeAction = m_removeMenu->addAction(QStringLiteral("&Remove from Regulatory Activity View"));
    m_removeAction->setObjectName(QStringLiteral("RemovefromActivityView1"));
    connect(m_removeAction, &QAction::triggered, this, [this] { RemovefromActivityView1Click(); });

    MakePopup();
    MakeFilterButtons();

    if (m_switch) {
        m_switch->setCheckable(true);
        // A click has already toggled the checkable button when this runs; ShowSwitch sets it
        // again from the actual view type.
        connect(m_switch, &QToolButton::clicked, this, [this] { miAVSwitchToClick(); });
    }
    // The activities are made of the application shown: they go before it does.
    if (TDocumentHub* hub = m_host.Hub()) connect(hub, &TDocumentHub::aboutToReplace, this, [this] { Clear(); });
    ShowEmptyState();
}

// Carries the rows and the activity of a removed group to the freeing thread. Counter tells how
// many such groups are not fully freed yet.
struct TActivityView::FreedGroup {
    std::vector<std::unique_ptr<TVirtualNode>> Rows;
    std::unique_ptr<TApplicationInfo> Activity;
    std::atomic<int>* Counter = nullptr;

    FreedGroup(std::vector<std::unique_ptr<TVirtualNode>> rows, std::unique_ptr<TApplicationInfo> activity,
               std::atomic<int>& counter)
        : Rows(std::move(rows)), Activity(std::move(activity)), Counter(&counter)
    {
        // Counted when the object is made, so a group still waiting for the thread is included.
        ++counter;
    }
    // The source loses its counter, and its destructor then does nothing; otherwise each move
    // would lower the count once more.
    FreedGroup(FreedGroup&& other) noexcept
        : Rows(std::move(other.Rows)), Activity(std::move(other.Activity)),
          Counter(std::exchange(other.Counter, nullptr))
    { }
    FreedGroup& operator=(FreedGroup&&) = delete;
    ~FreedGroup()
    {
        if (!Counter) return;
        // The rows point at the activity's records: they go first. The activity waits for its
        // merged documents to be freed on its compressing thread.
        Rows.clear();
        Activity.reset();
        ReleaseFreedMemory();
        // Lowered last, so that a count of zero means the memory has been given back too.
        --*Counter;
    }
};

TActivityView::~TActivityView()
{
    // The trees go before the activities their records point at; nothing else of the page is
    // touched (it may be gone already).
    for (auto& g : m_groups) delete g->Box.data();
    m_groups.clear();
    m_freeing.reset(); // frees what it still holds, and waits
}

// Gives null for null and for a tree of another page. PopupTree also uses this to tell whether a
// remembered tree still has a group.
TActivityView::Group* TActivityView::GroupOf(const TVirtualStringTree* Tree) const
{
    for (const auto& g : m_groups)
        if (g->Tree == Tree) return g.get();
    return nullptr;
}

// Shows the activity S belongs to, building its group only when no group holds the sequence. The
// shared pointer taken here keeps the application alive for the whole call.
void TActivityView::BuildActivityView(TSubmissionInfo* S)
{
    const std::shared_ptr<TOpenedApplication> document = m_host.Document();
    if (!S || !document) return;
    // A sequence already shown opens the group that holds it.
    if (m_sequenceInAVList.contains(S->SequenceNumber)) {
        // The list can still hold numbers of a group that was removed, because RemoveGroup does
        // not touch it. Then no group matches here and a new one is built below.
        for (const auto& g : m_groups)
            if (g->Activity && g->Activity->GetSubmissionBySequenceNum(S->SequenceNumber)) {
                AVGroupOpen(g.get());
                return;
            }
    }
    // A new activity: the sequences that belong with this one, and the caption and hint of its group.
    std::unique_ptr<TApplicationInfo> activity = MakeActivity(*document, *document->ApplicationInfo, S);
    QString hint;
    // Taken now, because the activity moves into the group in the next step.
    const QString caption = ActivityCaption(*document, *activity, &hint);
    // Its group, and its sequences remembered as shown.
    Group* g = MakeGroup(document, std::move(activity), caption, hint);
    m_host.AVViewType = vtCurrentView;
    // The whole activity is noted, not just S, so that asking later for another of its sequences
    // opens this group.
    for (const TSubmissionInfo* m : g->Activity->GetSubmissionList())
        if (m && !m_sequenceInAVList.contains(m->SequenceNumber)) m_sequenceInAVList << m->SequenceNumber;
    // Opening the group fills its tree through the expansion of the root.
    AVGroupOpen(g);
}

// Makes the header, the hidden tree and a root with a placeholder below it, and adds the group
// closed. The records are merged only when AVGroupOpen first expands the root, so making a group
// stays cheap.
TActivityView::Group* TActivityView::MakeGroup(std::shared_ptr<TOpenedApplication> Document,
                                               std::unique_ptr<TApplicationInfo> Activity, const QString& Caption,
                                               const QString& Hint)
{
    auto g = std::make_unique<Group>(std::move(Document));
    // The handlers below keep this pointer, and it is returned at the end, when g has been moved
    // from.
    Group* raw = g.get();
    g->Activity = std::move(Activity);
    g->Caption = Caption;
    g->Hint = Hint;
    g->Box = new QWidget(RzGroupBarAV);
    g->Box->setObjectName(QStringLiteral("AVGroup"));
    auto* layout = new QVBoxLayout(g->Box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    g->Header = new QToolButton(g->Box);
    g->Header->setObjectName(QStringLiteral("AVGroupHeader"));
    g->Header->setText(Caption);
    g->Header->setToolTip(Hint);
    g->Header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g->Header->setArrowType(Qt::RightArrow);
    g->Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g->Header->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(g->Header);
    connect(g->Header, &QToolButton::clicked, this, [this, raw] { AVGroupOpen(raw); });
    connect(g->Header, &QWidget::customContextMenuRequested, this, [this, raw](const QPoint& p) {
        // Remembered for the menu's remove command, which gets no argument.
        m_rightClicked = raw;
        m_removeMenu->popup(raw->Header->mapToGlobal(p));
    });

    auto* tree = new TVirtualStringTree(g->Box);
    tree->setObjectName(QStringLiteral("AVTree"));
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->SetDisplay(m_display);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->hide();
    layout->addWidget(tree, 1);
    g->Tree = tree;
    // The tree is still empty, and the handlers below are not connected yet, so a listener that
    // connects to the same signals now is called before them.
    emit treeMade(tree);
    connect(tree, &TVirtualStringTree::nodeExpanded, this,
            [this, tree](TVirtualNode* node) { AVTreeExpanded(tree, node); });
    // A press with any button moves the focus, so that the popup, which acts on the focused node,
    // works on the row under the mouse.
    connect(tree, &TVirtualStringTree::mousePressedAt, this, [this, tree](TVirtualNode* node, Qt::MouseButton) {
        tree->SetFocusedNode(node);
        m_popupTree = tree;
    });
    auto open = [this, tree](TVirtualNode* node) {
        if (node) emit nodeOpenRequested(tree, node);
    };
    connect(tree, &TVirtualStringTree::nodeDoubleClicked, this, open);
    connect(tree, &TVirtualStringTree::enterPressed, this, open);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& p) {
        m_popupTree = tree;
        m_treeMenu->popup(tree->viewport()->mapToGlobal(p));
    });

    // The root: a current view over the activity's sequences, filled on first opening.
    TVirtualNode* root = AddKindNode(tree, nullptr, ntCurrent);
    root->Data.AppInfo = raw->Activity.get();
    root->Data.EditTexts().displayText = Hint;
    // The placeholder makes the root expandable and marks it as not filled: AVTreeExpanded looks
    // for it.
    AddLoadingNode(tree, root, QStringLiteral("..."));

    // Inserts before the closing stretch: with two groups the bar has three items, and the new box
    // goes to position 2.
    m_barLayout->insertWidget(m_barLayout->count() - 1, g->Box);
    m_groups.push_back(std::move(g));
    ShowEmptyState();
    return raw;
}

// Opens G and closes the other groups. Clicking the header of the open group leaves it open, as
// this does not toggle.
void TActivityView::AVGroupOpen(Group* G)
{
    if (!G) return;
    for (const auto& g : m_groups) {
        g->Open = g.get() == G;
        g->Tree->setVisible(g->Open);
        g->Header->setArrowType(g->Open ? Qt::DownArrow : Qt::RightArrow);
    }
    StretchOpenGroup();
    // Set before the root is expanded, because the shared display follows this type while the tree
    // is filled.
    m_host.AVViewType = G->Cumulative ? vtCumulativeView : vtCurrentView;
    ShowSwitch();
    TVirtualNode* root = G->Tree->GetFirst();
    if (root && !G->Tree->IsExpanded(root)) {
        // The expansion signal leads to AVTreeExpanded, which fills the root and runs the filters,
        // so the stale filters need handling only in the other branch.
        G->Tree->SetExpanded(root, true);
        // A failing first fill is tried once more.
        if (!G->Tree->IsExpanded(root)) G->Tree->SetExpanded(root, true);
    } else if (G->FilterStale) {
        // The filters changed while the group was closed.
        G->FilterStale = false;
        m_host.isForFilter = true;
        DoAllFilters(m_host, G->Tree, ftActivity, false);
    }
    G->Tree->viewport()->update();
}

// Fills a node when it is first opened. Only the root and the study sections are filled this way;
// other kinds return at once.
void TActivityView::AVTreeExpanded(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    Group* group = GroupOf(Tree);
    if (!Node || !group || !group->Document) return;
    const TNodeType kind = Node->Data.NodeType;
    if (kind != ntCurrent && kind != ntSTFCompositeSection) return;
    bool filled = false;
    // The placeholder is there until the node has been filled, so opening it again skips the
    // costly part.
    if (HasLoadingChild(Node)) {
        // The guard lasts for this block only: it has ended before nodeFilled is emitted and the
        // filters run.
        BusyGuard busy(QStringLiteral("activity"));
        // Filling a group's root merges its sequences: that takes long enough for the loading window.
        const bool root = kind == ntCurrent;
        if (root) m_host.ShowLoadingWindow(true);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_host.ShowStatusText(LangText("msg.mainunit.processing.data"));
        // Lets the loading window paint before the merge occupies this thread.
        if (root) PumpEventsNow();
        try {
            filled = FillNodeOnFirstExpansion(*group->Document, Tree, Node, m_display.get());
        } catch (const std::exception& e) {
            // After a failure `filled` stays false, and the status text, cursor and loading window
            // are still put back below. AVGroupOpen sees whether the root ended up open and tries
            // again.
            WriteLog(QStringLiteral("The activity view cannot be filled: ") + QString::fromUtf8(e.what()));
        }
        m_host.ShowStatusText(QString());
        QApplication::restoreOverrideCursor();
        if (root) {
            m_host.ShowLoadingWindow(false);
            // The documents the group's sequences were merged in are freed on another thread: once
            // they are gone, their pages go back to the system rather than stay with the allocator.
            ReleaseWhenFreed();
        }
    }
    if (filled) emit nodeFilled(Tree, Node);
    // A first fill passes through the filters too, so that sections left empty are hidden as
    // in the table of contents.
    if (kind == ntCurrent && (filled || m_host.GlobalFilter.Filtered)) {
        m_host.isForFilter = true;
        DoAllFilters(m_host, Tree, ftActivity, false);
        // The pass just made covers what changed while the group was closed.
        if (Group* g = GroupOf(Tree)) g->FilterStale = false;
    } else if (filled && m_host.GlobalFilter.Filtered) {
        DoAllFilters(m_host, Tree, Node, ftActivity);
    }
}

void TActivityView::RemoveGroup(Group* G)
{
    // A null or already removed group ends here, which also covers the remove command when no
    // header was right-clicked.
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [G](const auto& g) { return g.get() == G; });
    if (it == m_groups.end()) return;
    // The remove menu must not keep a pointer to a group that is gone.
    if (m_rightClicked == G) m_rightClicked = nullptr;
    // Out of the list before anything is deleted, so that lookups during the deletion no longer
    // find the group.
    std::unique_ptr<Group> gone = std::move(*it);
    m_groups.erase(it);
    // The tree (whose records point at the activity) goes before the activity record; its nodes
    // are let go through the tree first, so that tabs opened from them keep copies.
    std::vector<std::unique_ptr<TVirtualNode>> rows;
    // The tree belongs to the box, so it may be touched only while the box exists.
    if (gone->Box && gone->Tree) rows = gone->Tree->TakeAll();
    delete gone->Box.data();
    try {
        // The thread is started at the first removal. If starting it fails, the rows and the
        // activity have not been moved yet, and the handler below still owns them.
        if (!m_freeing) m_freeing = std::make_unique<TFreeingThread<FreedGroup>>(1);
        m_freeing->Add(FreedGroup(std::move(rows), std::move(gone->Activity), m_groupsBeingFreed));
    } catch (const std::system_error&) {
        // No thread to spare: freed here, as they always were.
        rows.clear();
        // Deleting an activity whose streams are not ready would make this thread wait, so it is
        // set aside until they are. The null check covers an activity that has already been handed
        // over.
        if (gone->Activity && !gone->Activity->StoredStreamsReady()) Retire(std::move(gone->Activity));
        // With a release pending, the timer does this later, when more has been freed.
        if (!m_releasePending) ReleaseFreedMemory();
    }
    gone.reset();
    StretchOpenGroup();
    ShowEmptyState();
}

// Takes ownership; ReleaseIfFreed destroys the activity once its streams are ready.
void TActivityView::Retire(std::unique_ptr<TApplicationInfo> Activity)
{
    m_retiring.push_back(std::move(Activity));
    ReleaseWhenFreed();
}

// Asks for freed memory to go back to the system once the background work is over. The timer is
// made at first use and shared by later requests.
void TActivityView::ReleaseWhenFreed()
{
    m_releasePending = true;
    if (!m_releaseTimer) {
        m_releaseTimer = new QTimer(this);
        m_releaseTimer->setInterval(20);
        connect(m_releaseTimer, &QTimer::timeout, this, &TActivityView::ReleaseIfFreed);
    }
    // Started before the first check, because that check stops it when there is nothing to wait
    // for.
    m_releaseTimer->start();
    ReleaseIfFreed();
}

void TActivityView::ReleaseIfFreed()
{
    // Erasing destroys the activities that can go without waiting.
    std::erase_if(m_retiring, [](const auto& a) { return a->StoredStreamsReady(); });
    if (!m_retiring.empty()) return;
    // The activities still on the page count as well: one that is not ready puts the release off
    // to the next tick.
    for (const auto& g : m_groups)
        if (g->Activity && !g->Activity->StoredStreamsReady()) return;
    m_releaseTimer->stop();
    // The flag is reset in the same step, so several requests made while waiting end in one
    // release.
    if (std::exchange(m_releasePending, false)) ReleaseFreedMemory();
}

void TActivityView::RemovefromActivityView1Click() { RemoveGroup(m_rightClicked); }

void TActivityView::Clear()
{
    while (!m_groups.empty()) RemoveGroup(m_groups.back().get());
    // RemoveGroup leaves the numbers in the list, so they are cleared here.
    m_sequenceInAVList.clear();
}

// Rebuilds the page in the same order of groups. Groups holding (0001, 0002) and (0003) are
// collected from the back as 0003, 0001, 0002; read in reverse, 0002 builds the first activity,
// 0001 opens that group again if it is part of it, and 0003 builds the second. New groups start in
// the current view.
void TActivityView::ReBuildActivityView()
{
    std::vector<TSubmissionInfo*> sequences;
    while (!m_groups.empty()) {
        Group* g = m_groups.back().get();
        // Read before the group goes. The pointers lead to records of the application, not of the
        // activity, so they can still be used below.
        for (TSubmissionInfo* s : g->Activity->GetSubmissionList()) sequences.push_back(s);
        RemoveGroup(g);
    }
    // Needed before building: with the old numbers still in the list, each sequence would count as
    // shown.
    m_sequenceInAVList.clear();
    for (auto it = sequences.rbegin(); it != sequences.rend(); ++it) {
        // Each activity can take long to build, so waiting events are handled in between.
        PumpEventsNow();
        BuildActivityView(*it);
    }
}

void TActivityView::SortAVTreeAscending()
{
    // A tree without nodes is passed over.
    for (const auto& g : m_groups)
        if (g->Tree && g->Tree->GetFirst()) g->Tree->Sort(g->Tree->RootNode(), true);
}

void TActivityView::StretchOpenGroup()
{
    // The open group's tree takes the height the headers leave; with none open the headers stay
    // at the top (the bar's last item, a stretch, takes the rest).
    bool anyOpen = false;
    for (const auto& g : m_groups) {
        // Run again after each opening and removal, as the factor of a box depends on which group
        // is open.
        m_barLayout->setStretchFactor(g->Box, g->Open ? 1 : 0);
        anyOpen = anyOpen || g->Open;
    }
    m_barLayout->setStretch(m_barLayout->count() - 1, anyOpen ? 0 : 1);
}

// Shows either the instruction or the groups, never both. Runs after a group is added or removed.
void TActivityView::ShowEmptyState()
{
    const bool empty = m_groups.empty();
    if (m_instruction) m_instruction->setVisible(empty);
    RzGroupBarAV->setVisible(!empty);
    // With no group left there is no tree the cumulative view could apply to, so the page falls
    // back to the current view.
    if (empty) m_host.AVViewType = vtCurrentView;
    ShowSwitch();
}

// The text names the view a click would lead to, while the checked state tells the view shown now.
void TActivityView::ShowSwitch()
{
    const bool cumulative = m_host.AVViewType == vtCumulativeView;
    QString text = LangTextOrKey(cumulative ? "msg.mainunit.mi.to.current.view" : "msg.mainunit.mi.to.cumulative.view");
    miAVSwitchTo->setText(text);
    if (!m_switch) return;
    // The switch acts on the open group, so it is disabled without one.
    m_switch->setEnabled(GetAVTreeInOpened() != nullptr);
    m_switch->setChecked(cumulative);
    // Removing the "&" changes the text itself, so this comes after the menu item has received it
    // with its shortcut mark.
    m_switch->setToolTip(text.remove(QLatin1Char('&')));
}

void TActivityView::miAVSwitchToClick()
{
    Group* open = nullptr;
    for (const auto& g : m_groups)
        if (g->Open) open = g.get();
    if (!open) {
        // Nothing to switch, but the click has toggled the button, and this puts it back.
        ShowSwitch();
        return;
    }
    // Decided by the view type, not by the button, because the command also comes from the popup.
    const bool toCumulative = m_host.AVViewType != vtCumulativeView;
    m_host.AVViewType = toCumulative ? vtCumulativeView : vtCurrentView;
    open->Cumulative = toCumulative;
    TVirtualStringTree* tree = open->Tree;
    {
        // The scope covers both changes to the tree and ends before the filters run.
        TTreeUpdateScope update(tree);
        // The studies open again in the new view; the leaves show or hide by their states.
        ResetCompositeSections(tree);
        m_display->RefreshLifecycleStates(tree, nullptr);
    }
    if (toCumulative) {
        // The cumulative view shows every section again.
        open->SectionOnly = false;
        m_host.HiddenBySectionOnly().Clear(tree);
        // The sections hidden before have to be worked out again. Going back to the current view
        // needs no such pass here, as "section only" is not changed then.
        DoAllFilters(m_host, tree, ftActivity, false);
    }
    tree->viewport()->update();
    // Rows above the focused one may have appeared or gone, so it is brought back into sight.
    if (TVirtualNode* f = tree->FocusedNode()) tree->scrollTo(tree->ViewIndexOf(f));
    ShowSwitch();
    m_host.ShowViewTypeInStatusBar();
}

void TActivityView::miAVExpandAllClick()
{
    TVirtualStringTree* tree = PopupTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const TNodeType kind = node->Data.NodeType;
    // Inside a study the whole branch is opened. From other nodes the studies below are passed
    // over, and a study leaf has nothing to open.
    if (kind == ntSTFCompositeSection || kind == ntSTFSection) {
        tree->expandRecursively(tree->ViewIndexOf(node));
    } else if (kind != ntSTFLeaf) {
        ExpandSubtreeSkippingStudies(tree, node);
    }
    QApplication::restoreOverrideCursor();
}

void TActivityView::miAVCollapseAllClick()
{
    TVirtualStringTree* tree = PopupTree();
    if (TVirtualNode* node = tree ? tree->FocusedNode() : nullptr) FullCollapse(tree, node);
}

// Makes an action for each TActivityPopupItem, stored at the position of its enumerator. No
// position may stay empty, since the loop below and PMActivityViewPopup go through all of them.
// The captions given here last until a caption key replaces them.
void TActivityView::MakePopup()
{
    m_treeMenu = new QMenu(m_page);
    m_treeMenu->setObjectName(QStringLiteral("PMActivityView"));
    auto add = [this](TActivityPopupItem i, const char* name, const char* caption) {
        m_items[std::size_t(i)] = AddNamedAction(m_treeMenu, name, QString::fromUtf8(caption));
    };
    auto submenu = [this](TActivityPopupItem i, const char* name, const char* caption) {
        QMenu* m = m_treeMenu->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        // Storing the submenu's action lets it be shown and enabled like a plain item.
        m_items[std::size_t(i)] = m->menuAction();
    };
    add(apOpen, "miAVOpen", "&Open");
    add(apOpenInNewWindow, "miAVOpenInNewWindow", "Open in &New Window");
    add(apOpenInDefaultPDFReader, "mniOpeninDefaultPDFReader2", "Open in &Default PDF Reader");
    add(apOpenInBrowser, "mniOpeninIEBrowser2", "Open in Web &Browser");
    add(apLifecycle, "miAVLifecycle", "&Lifecycle");
    add(apSwitchTo, "miAVSwitchTo", "Switch to Cu&mulative View");
    m_treeMenu->addSeparator();
    add(apExpandAll, "miAVExpandAll", "&Expand All");
    add(apCollapseAll, "miAVCollapseAll", "Co&llapse All");
    // The one separator the popup rules can switch, so it is kept with the items; the others are
    // left to the menu.
    m_items[apSeparatorBeforeCopyLink] = m_treeMenu->addSeparator();
    m_items[apSeparatorBeforeCopyLink]->setObjectName(QStringLiteral("N45"));
    add(apCopyLink, "miAVCopyLink", "&Copy Link");
    add(apProperties, "miAVProperties", "&Properties...");
    add(apAddToPrintJob, "miAVAddToPrintJob", "Add to Print Job");
    add(apAddToBookmarks, "miAVAddToBookmarks", "Add to Bookmarks");
    add(apVerifyChecksum, "VerifyCheckSum1", "Verify Checksum");
    add(apViewThisSectionOnly, "Viewthissectiononly2", "&View this section only");
    add(apLocate, "mniAVLocateInWindowsExplore", "&Locate in File Manager");
    m_treeMenu->addSeparator();
    add(apNotes, "Notes2", "Notes...");
    add(apTasks, "Tasks2", "Tasks...");
    add(apSetReviewStatusDialog, "SetReviewStatus2", "Set Review Status...");
    submenu(apSetReviewStatusMenu, "SetReviewStatus3", "Set Review Status");
    submenu(apSetRegulatoryStatus, "SetRegulatoryStatus2", "Set Regulatory Status");
    add(apAddToDocumentList, "AddtoMyDocumentList1", "Add to My &Document List");
    // The review-status submenu is filled by its owner each time the popup opens; the regulatory
    // one holds the approval.
    QAction* approved = m_items[apSetRegulatoryStatus]->menu()->addAction(QStringLiteral("Approved"));
    approved->setObjectName(QStringLiteral("mniRegulatoryApproved2"));
    for (QAction* a : m_items) a->setVisible(false);

    // Worked out anew at each opening, since focus, view and login may have changed since the last
    // one.
    connect(m_treeMenu, &QMenu::aboutToShow, this, [this] { PMActivityViewPopup(PopupTree()); });
    connect(m_items[apOpen], &QAction::triggered, this, [this] {
        TVirtualStringTree* tree = PopupTree();
        if (tree && tree->FocusedNode()) emit nodeOpenRequested(tree, tree->FocusedNode());
    });
    connect(m_items[apSwitchTo], &QAction::triggered, this, [this] { miAVSwitchToClick(); });
    connect(m_items[apExpandAll], &QAction::triggered, this, [this] { miAVExpandAllClick(); });
    connect(m_items[apCollapseAll], &QAction::triggered, this, [this] { miAVCollapseAllClick(); });
    connect(m_items[apCopyLink], &QAction::triggered, this, [this] { miAVCopyLinkClick(); });
    connect(m_items[apViewThisSectionOnly], &QAction::triggered, this, [this] { Viewthissectiononly2Click(); });
}

void TActivityView::MakeFilterButtons()
{
    // The buttons go on the page's tool bar (the one holding the view switch).
    auto* bar = m_switch ? qobject_cast<QToolBar*>(m_switch->parentWidget()) : nullptr;
    // Without a switch, or with one that is not on a tool bar, the buttons get a bar of their own
    // at the top of the page.
    if (!bar) {
        bar = new QToolBar(m_page);
        bar->setObjectName(QStringLiteral("ToolBarAVFilters"));
        if (auto* layout = qobject_cast<QBoxLayout*>(m_page->layout())) layout->insertWidget(0, bar);
    }
    auto button = [bar](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    bar->addSeparator();
    static const char* const names[5] = {"tbAVM1", "tbAVM2", "tbAVM3", "tbAVM4", "tbAVM5"};
    for (int i = 0; i < 5; ++i) {
        tbAVM[i] = button(names[i], QStringLiteral("M%1").arg(i + 1), QStringLiteral("Hide Module %1").arg(i + 1));
        // The pictures of the other tree tool bars' module buttons.
        tbAVM[i]->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tbAVM[i]->setIconSize(QSize(16, 16));
        // There are three pictures per module, so module 2 starts at picture 3. ShowModulePictures
        // adds the state.
        tbAVM[i]->setIcon(ModuleImage(3 * i));
        tbAVM[i]->setCheckable(true);
        connect(tbAVM[i], &QToolButton::clicked, this, [this, i] {
            // The state comes back from the filter state (ShowModuleFilters).
            tbAVM[i]->setChecked(!tbAVM[i]->isChecked());
            // Modules are numbered from 1, and 6 stands for the reverse button, the same tags
            // ModuleButton takes.
            emit moduleButtonClicked(i + 1);
        });
    }
    tbAVReverse = button("tbAVReverse", QStringLiteral("R"), QStringLiteral("Reverse the module filters"));
    connect(tbAVReverse, &QToolButton::clicked, this, [this] { emit moduleButtonClicked(6); });
    tbAVFilterSettings = button("tbAVFilterSettings", QStringLiteral("Filter"), QString());
    tbAVFilterSettings->setCheckable(true);
    connect(tbAVFilterSettings, &QToolButton::clicked, this, [this] {
        // Undoes the toggle the click has made; ShowFilterState sets the button once the filter
        // state is known.
        tbAVFilterSettings->setChecked(!tbAVFilterSettings->isChecked());
        emit filterSettingsRequested();
    });
    RzPnlRAVSubMat = new QLabel(m_page);
    RzPnlRAVSubMat->setObjectName(QStringLiteral("RzPnlRAVSubMat"));
    RzPnlRAVSubMat->setMargin(2);
    RzPnlRAVSubMat->hide();
    if (auto* layout = qobject_cast<QBoxLayout*>(m_page->layout())) {
        // The position is -1 when the bar is not directly in the page's layout; the label then
        // goes to the top.
        const int at = layout->indexOf(bar);
        layout->insertWidget(at >= 0 ? at + 1 : 0, RzPnlRAVSubMat);
    }
}

// Tags outside 1 to 6 give null.
QToolButton* TActivityView::ModuleButton(int Tag) const
{
    if (Tag >= 1 && Tag <= 5) return tbAVM[Tag - 1];
    return Tag == 6 ? tbAVReverse : nullptr;
}

void TActivityView::ShowModuleFilters(const bool Hidden[5], const QStringList& Hints)
{
    // A pressed button means a hidden module. With fewer than five hints the remaining buttons
    // keep the tooltip they have.
    for (int i = 0; i < 5; ++i) {
        tbAVM[i]->setChecked(Hidden[i]);
        if (i < Hints.size()) tbAVM[i]->setToolTip(Hints[i]);
    }
}

void TActivityView::ShowModulePictures(const int States[5])
{
    for (int i = 0; i < 5; ++i) {
        m_modulePictures[i] = States[i];
        // A state is an offset from 0 to 2: module 2 in state 2 takes picture 3 + 2 = 5. A state
        // of 3 would already show the first picture of the next module.
        tbAVM[i]->setIcon(ModuleImage(3 * i + States[i]));
    }
}

void TActivityView::ShowFilterState(bool On, const QString& Hint)
{
    tbAVFilterSettings->setChecked(On);
    tbAVFilterSettings->setToolTip(Hint);
}

void TActivityView::ShowViewMode(const QString& Category)
{
    // An empty category hides the label, so it takes no room on the page.
    RzPnlRAVSubMat->setText(Category);
    RzPnlRAVSubMat->setVisible(!Category.isEmpty());
}

// Filters only the open group. Closed ones are marked, and AVGroupOpen makes up for it, so a
// filter change costs one pass however many groups there are.
void TActivityView::DoAllAVFilters(bool IsNeedFullExpand)
{
    for (const auto& g : m_groups) {
        if (!g->Open) {
            g->FilterStale = true;
            continue;
        }
        g->FilterStale = false;
        if (g->Tree && g->Tree->GetFirst()) {
            m_host.isForFilter = true;
            DoAllFilters(m_host, g->Tree, ftActivity, IsNeedFullExpand);
        }
    }
}

bool TActivityView::IsSectionOnly(const TVirtualStringTree* Tree) const
{
    const Group* g = GroupOf(Tree);
    return g && g->SectionOnly;
}

// Turns "View this section only" on or off for the tree of the popup. Turning it off works from
// any focused node, while turning it on needs a section or a submission.
void TActivityView::Viewthissectiononly2Click()
{
    TVirtualStringTree* tree = PopupTree();
    Group* g = GroupOf(tree);
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    // The marks changed below belong to the filter pass, so they are left alone while one is
    // running on this tree.
    if (!g || !node || IsFilterPassRunning(tree)) return;
    // Drops the marks of the last pass on all nodes, so that the pass at the end starts afresh.
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) n->tempNotFiltered = false;
    if (g->SectionOnly) {
        g->SectionOnly = false;
        m_host.FilteredSectionsNameList.clear();
        m_host.HiddenBySectionOnly().Clear(tree);
    } else {
        if (node->Data.NodeType != ntSection && node->Data.NodeType != ntSubmission) return;
        g->SectionOnly = true;
        CollectSectionOnlyNodes(m_host, node, tree);
    }
    m_host.isForFilter = true;
    DoAllFilters(m_host, tree, ftActivity, false);
}

TVirtualStringTree* TActivityView::PopupTree() const
{
    // The remembered tree counts only while it still has a group on this page; otherwise the
    // commands act on the open group.
    if (m_popupTree && GroupOf(m_popupTree.data())) return m_popupTree.data();
    return GetAVTreeInOpened();
}

// Gathers the state of the focused node and the session, lets ActivityPopupItems decide, and
// copies the answer to the actions. A null Tree has no group, so it is not touched, and the input
// keeps its defaults.
void TActivityView::PMActivityViewPopup(TVirtualStringTree* Tree)
{
    m_popupTree = Tree;
    TActivityPopupInput in;
    Group* g = GroupOf(Tree);
    TVirtualNode* node = g ? Tree->FocusedNode() : nullptr;
    in.HasTree = g != nullptr;
    in.HasFocusedNode = node != nullptr;
    if (node) {
        in.Kind = node->Data.NodeType;
        in.Backbone = g->Document ? g->Document->BackboneInfoManager->BackboneType : btNone;
        if (in.Kind == ntLeaf || in.Kind == ntSTFLeaf) {
            TLeafInfo* leaf = GetLeafInfoOfNode(&node->Data);
            in.HasLinkedLeaf = leaf != nullptr;
            if (leaf) {
                in.Operation = leaf->operation;
                // The status is worked out anew for operation "new" only and stored in the leaf
                // itself; other leaves show the status they already have.
                if (leaf->operation == QLatin1String("new") && g->Document)
                    leaf->Status = GetLeafLifecycleStatus(*g->Document, leaf);
                in.LifecycleStatus = leaf->Status;
                in.ImageIndex = GetImageIndex(leaf->url);
                // Blanks around the address and the case of the ending do not matter: "A.PDF "
                // counts as a PDF.
                in.OriginalUrlIsPdf =
                    leaf->OriginalURL().trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
            }
        }
        in.Cumulative = g->Cumulative;
        in.SectionOnly = g->SectionOnly;
        in.Handoff = m_host.IsHandoff();
        in.Review = m_host.ReviewIndications();
        // Being logged in is taken as knowing the review address, so both tests in the rules give
        // the same answer here.
        in.ReviewAddressKnown = in.Review.LoggedIn;
    }
    const TActivityPopupState state = ActivityPopupItems(in);
    for (int i = 0; i < apItemCount; ++i) {
        QAction* a = m_items[std::size_t(i)];
        const TPopupItemState& st = state[std::size_t(i)];
        a->setVisible(st.Visible);
        a->setEnabled(st.Enabled);
        // Only items with a caption key get a new text. The converted key is a temporary that
        // lives until the call has returned.
        if (!st.CaptionKey.isEmpty()) a->setText(LangTextOrKey(st.CaptionKey.toLatin1().constData()));
    }
    m_items[apViewThisSectionOnly]->setProperty("Tag", state[apViewThisSectionOnly].Tag);
}

void TActivityView::miAVCopyLinkClick()
{
    TVirtualStringTree* tree = PopupTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    const TLeafInfo* leaf = node ? GetLeafInfoOfNode(&node->Data) : nullptr;
    const Group* g = GroupOf(tree);
    if (!leaf || !g) return;
    // The address depends on where the application is located, so it is formed with the document
    // of the group.
    const QString text = GetLeafURL(leaf, TLocationContext::Of(g->Document.get()));
    // Without an address the clipboard keeps its content.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

QString TActivityView::GroupCaption(int Index) const
{
    // The lookups by index take any number: one outside the list gives an empty caption or null.
    return Index >= 0 && Index < GroupCount() ? m_groups[std::size_t(Index)]->Caption : QString();
}

TVirtualStringTree* TActivityView::GroupTree(int Index) const
{
    return Index >= 0 && Index < GroupCount() ? m_groups[std::size_t(Index)]->Tree : nullptr;
}

const TApplicationInfo* TActivityView::GroupActivity(int Index) const
{
    return Index >= 0 && Index < GroupCount() ? m_groups[std::size_t(Index)]->Activity.get() : nullptr;
}

QToolButton* TActivityView::GroupHeader(int Index) const
{
    return Index >= 0 && Index < GroupCount() ? m_groups[std::size_t(Index)]->Header : nullptr;
}

// An index outside the list is ignored, and the open group stays as it is.
void TActivityView::OpenGroup(int Index)
{
    if (Index >= 0 && Index < GroupCount()) AVGroupOpen(m_groups[std::size_t(Index)].get());
}

// Gives -1 while the page is empty or its groups are all closed, for example after the open one
// was removed.
int TActivityView::OpenGroupIndex() const
{
    for (int i = 0; i < GroupCount(); ++i)
        if (m_groups[std::size_t(i)]->Open) return i;
    return -1;
}

// Null when no group is open, which ShowSwitch uses to disable the switch.
TVirtualStringTree* TActivityView::GetAVTreeInOpened() const
{
    for (const auto& g : m_groups)
        if (g->Open) return g->Tree;
    return nullptr;
}
