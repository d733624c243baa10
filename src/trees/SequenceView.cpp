// The "Sequences" page: its builder, its Go to list and the page's first showing.

#include "trees/SequenceView.h"

#include "foundation/DocumentHub.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// `name` becomes the list when it is empty; else it is appended after ", " unless `tested`
// already holds it.
void appendUnlessIn(QString& list, const QString& name, const QString& tested)
{
    // The first name goes in whatever `tested` holds, so a list is never left empty by a name
    // known elsewhere. The two lists differ only when a caller passes a wider one as `tested`.
    if (list.isEmpty())
        list = name;
    else if (!tested.contains(name))
        list += QStringLiteral(", ") + name;
}

// The shown product name of a proprietary and a non-proprietary name.
QString combinedName(const QString& proprietary, const QString& other)
{
    // The names are compared trimmed but shown as given: "Abc" and "Xyz" give "Abc (Xyz)", while
    // "Abc" and "Abc " give just "Abc".
    if (!proprietary.isEmpty() && !other.isEmpty())
        return proprietary.trimmed() != other.trimmed() ? proprietary + QStringLiteral(" (") + other + QLatin1Char(')')
                                                        : proprietary;
    return proprietary.isEmpty() ? other : proprietary;
}

} // namespace

// The members carry over from call to call while the four locals hold this sequence's names alone,
// so one accumulator has to serve the whole walk. Null entries and names of other types are passed
// over.
void TProductNameAccumulator::Add(TApplicationInfo* App, TSubmissionInfo* Sequence,
                                  const std::vector<TProductName*>& Names)
{
    QString ps, e, c, h;
    for (const TProductName* n : Names) {
        if (!n) continue;
        const QString& type = n->ProdType;
        if (type == QLatin1String("established"))
            appendUnlessIn(e, n->ProdName, e);
        else if (type == QLatin1String("code"))
            appendUnlessIn(c, n->ProdName, c);
        else if (type == QLatin1String("chemical"))
            appendUnlessIn(h, n->ProdName, h);
        else if (type == QLatin1String("proprietary")) {
            // This has to run before ProprietaryNames takes the name. With A and B both new, `ps`
            // becomes "A, B"; in the reverse order B would already be found in ProprietaryNames
            // and `ps` would stay "A".
            appendUnlessIn(ps, n->ProdName, ProprietaryNames);
            appendUnlessIn(ProprietaryNames, n->ProdName, ProprietaryNames);
        }
    }
    // One type supplies the whole text: established names win over codes, and codes over chemical
    // names; they are not mixed.
    const QString ns = !e.isEmpty() ? e : (!c.isEmpty() ? c : h);
    // A blank result leaves the value from an older sequence standing, so a newest sequence
    // without such a name does not erase it.
    if (!ns.trimmed().isEmpty()) NonProprietaryName = ns;
    if (Sequence) Sequence->ProductNameString = combinedName(ps, ns);
    if (App) {
        if (ProprietaryNames.isEmpty() && NonProprietaryName.isEmpty())
            App->DrugNames.clear();
        else
            App->DrugNames = combinedName(ProprietaryNames, NonProprietaryName);
    }
}

void AddSubmissionsToSequenceView(TOpenedApplication& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode)
{
    if (!TreeView) return;
    // Cleared before the application is checked, so a document without one leaves an empty tree
    // rather than the previous rows.
    TreeView->Clear();
    TApplicationInfo* app = Parse.ApplicationInfo;
    if (!app) return;
    app->Caption = LangTextOrKey("str.loading.please");
    TVirtualNode* appNode = AddKindNode(TreeView, ParentNode, ntApplication);
    appNode->Data.AppInfo = app;
    // Lets the application node appear with its loading caption before the loop over the sequences
    // starts.
    PumpEventsNow();
    // The list runs newest first: the oldest sequence comes first in the tree.
    const auto& list = app->GetSubmissionList();
    bool first = true;
    TProductNameAccumulator names;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TSubmissionInfo* s = *it;
        if (!s) continue;
        // The list is walked from its end, so the first record that is not null is the oldest
        // sequence, and the caption comes from it.
        if (first) {
            FillApplicationCaption(app, s);
            first = false;
        }
        // Overwritten on each pass: the newest sequence's region is the one that remains.
        app->Region = s->Region;
        // Product names over all sequences: the newest decides the non-proprietary name.
        if (s->Region == QLatin1String("us")) {
            names.Add(app, s, s->ProductNameList);
        } else if (s->Region == QLatin1String("tw") && s->TWSubmInfo) {
            // The Taiwanese list owns its items, so Add gets plain pointers to them, used only
            // during the call.
            std::vector<TProductName*> twNames;
            for (const auto& item : s->TWSubmInfo->ProductNameList) twNames.push_back(item.get());
            names.Add(app, s, twNames);
        } else if (s->Region == QLatin1String("ca")) {
            // Canadian sequences bypass the accumulator: the folder name replaces the caption set
            // above, and the last such sequence decides the drug names.
            app->Caption = app->AppFolderName;
            app->DrugNames = s->ProductNameString;
        }
        TVirtualNode* seq = AddKindNode(TreeView, appNode, ntSubmission);
        seq->Data.SubmInfo = s;
        AddLoadingNode(TreeView, seq);
    }
    // The caption and drug names changed after the node was added, so its row is drawn again.
    TreeView->RepaintNode(appNode);
}

QStringList FillSequenceGotoList(TOpenedApplication& Parse, TVirtualStringTree* Tree, QList<TSubmissionInfo*>& Opened)
{
    Opened.clear();
    QStringList entries;
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first || first->Data.NodeType != ntApplication) return entries;
    const QString appText = Tree->Display() ? Tree->Display()->GetText(Tree, first) : QString();
    first->Data.EditTexts().nodeDisplayStr = appText;
    entries << appText;
    for (const auto& child : first->Children) {
        TVirtualNode* n = child.get();
        // A skipped node goes into neither list, which keeps them in step: entry k belongs to
        // Opened[k - 1], entry 0 being the application.
        if (n->Data.NodeType != ntSubmission || !n->Data.SubmInfo) continue;
        const QString caption = GetFormatSubmissionCaption(Parse, n->Data.SubmInfo);
        n->Data.EditTexts().nodeDisplayStr = caption;
        entries << caption;
        Opened << n->Data.SubmInfo;
    }
    return entries;
}

TSequenceView::TSequenceView(TDocumentHub& Hub, QWidget* Page, TVirtualStringTree* Tree, QObject* Parent)
    : QObject(Parent), VSTeCTDSV(Tree)
{
    connect(&Hub, &TDocumentHub::aboutToReplace, this, [this] { Clear(); });
    auto* bar = new QWidget(Page);
    bar->setObjectName(QStringLiteral("pnlSequencesGoto"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("Go to:"), bar);
    label->setObjectName(QStringLiteral("lblGoto"));
    cbSequencesList = new QComboBox(bar);
    cbSequencesList->setObjectName(QStringLiteral("cbSequencesList"));
    // Long captions do not widen the box; its width comes from the stretch factor in the row.
    cbSequencesList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row->addWidget(label);
    row->addWidget(cbSequencesList, 1);
    if (auto* layout = qobject_cast<QBoxLayout*>(Page->layout())) layout->insertWidget(0, bar);
    // `activated` is emitted for the user's choice only, so setting the index from code does not
    // move the tree.
    connect(cbSequencesList, &QComboBox::activated, this, [this](int i) { cbSequencesListChange(i); });
}

void TSequenceView::Clear()
{
    const QSignalBlocker quiet(cbSequencesList);
    cbSequencesList->clear();
    m_opened.clear();
}

bool TSequenceView::PageShown(TOpenedApplication* Document, bool TocHasNodes)
{
    bool built = false;
    // A tree that has any node is kept as it is, along with the box and m_opened, so coming back
    // to the page does not rebuild it.
    if (!VSTeCTDSV->GetFirst()) {
        if (!TocHasNodes || !Document) return false;
        AddSubmissionsToSequenceView(*Document, VSTeCTDSV, nullptr);
        const QStringList entries = FillSequenceGotoList(*Document, VSTeCTDSV, m_opened);
        const QSignalBlocker quiet(cbSequencesList);
        cbSequencesList->clear();
        cbSequencesList->addItems(entries);
        cbSequencesList->setCurrentIndex(entries.isEmpty() ? -1 : 0);
        built = true;
    }
    // Runs on every showing, not just after a build: focus and scroll position return to the
    // application node each time.
    TVirtualNode* first = VSTeCTDSV->GetFirst();
    if (first) {
        VSTeCTDSV->SetFocusedNode(first);
        if (!VSTeCTDSV->IsExpanded(first)) VSTeCTDSV->SetExpanded(first, true);
        VSTeCTDSV->scrollTo(VSTeCTDSV->ViewIndexOf(first));
    }
    return built;
}

void TSequenceView::cbSequencesListChange(int Index)
{
    TVirtualNode* target = GoToSequenceListEntry(VSTeCTDSV, Index);
    if (!target) return;
    // The index can be invalid even though the node was found; the view is then not scrolled.
    const QModelIndex i = VSTeCTDSV->ViewIndexOf(target);
    if (i.isValid()) VSTeCTDSV->scrollTo(i);
}
