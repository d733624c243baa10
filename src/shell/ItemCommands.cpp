/*
 * Builds the menu commands that send tree items to the print job, the chronology report or the
 * document tabs, and runs them. The constructor registers the actions, creates a print job window
 * if the program has none, and ties the visibility of the tree menu's items to the menu's
 * aboutToShow signal. A click starts from the host's current tree and its focused node, and the
 * region of the shown application selects the section tag names to look for. Matching leaves go
 * through OpenOrActivate, so a document that already has a tab is not opened twice. The destructor
 * takes back the global pointer and the report handler set here.
 */
#include "shell/ItemCommands.h"

#include "documents/DocumentTabs.h"
#include "documents/uPrintList.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/EventPump.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "reports/uSubmissionInfoList.h"
#include "shell/uDetail.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QSet>

#include <functional>

TItemCommands::TItemCommands(TMainWindowServices& Services, TItemCommandsHost& Host, TDocumentTabs& Tabs,
                             QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_tabs(Tabs)
{
    setObjectName(QStringLiteral("ItemCommands"));
    // The print job window lists leaves of the application the window shows.
    if (!FrmPrintList) {
        // Both lambdas hold `this` and ask the services at the time of the call, so a print window
        // made here must not outlive this object; the destructor deletes it.
        m_ownPrintList = new TFrmPrintList(
            m_services.Hub(), [this] { return m_services.IsHandShakeProtocol(); }, nullptr,
            [this] { return m_services.LoadingWindow(); });
        FrmPrintList = m_ownPrintList;
    }

    TCommandRegistry& commands = m_services.Commands();
    // The tree menu's items: made and owned here, registered for the window to place.
    miAddToPrint = commands.Add(this, QStringLiteral("TreeMenu.AddToPrintJob"), QStringLiteral("miAddToPrint"),
                                QStringLiteral("Add To Print &Job"));
    connect(miAddToPrint, &QAction::triggered, this, [this] { miAddToPrintClick(); });
    OpenCoverLetter1 = commands.Add(this, QStringLiteral("TreeMenu.OpenCoverLetter"),
                                    QStringLiteral("OpenCoverLetter1"), QStringLiteral("Open Cover Letter"));
    OpenApplicationForm1 =
        commands.Add(this, QStringLiteral("TreeMenu.OpenApplicationForm"), QStringLiteral("OpenApplicationForm1"),
                     QStringLiteral("Open Application Form"));
    connect(OpenCoverLetter1, &QAction::triggered, this, [this] { OpenCoverLetter1Click(); });
    connect(OpenApplicationForm1, &QAction::triggered, this, [this] { OpenApplicationForm1Click(); });
    if (QMenu* menu = m_host.TreeMenu()) {
        // Visibility is worked out each time the menu opens, because the tree in front and its
        // focused node change between two showings.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            TVirtualStringTree* tree = m_host.MenuTree();
            miAddToPrint->setVisible(tree && TVirtualStringTree::GetNodeData(tree->FocusedNode()));
        });
        connect(menu, &QMenu::aboutToShow, this, [this] {
            TVirtualStringTree* tree = m_host.MenuTree();
            const TItemNodeInfo* r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
            const QString region = Region();
            // Only nodes that can have sections below them offer the two open commands. A leaf
            // never does, nor does any node while the region has no entry in the section tables.
            const bool container = r
                && (r->NodeType == ntApplication || r->NodeType == ntCurrent || r->NodeType == ntSubmission
                    || r->NodeType == ntSection);
            OpenCoverLetter1->setVisible(container && !CoverLetterSection(region).isEmpty());
            OpenApplicationForm1->setVisible(container && !ApplicationFormSection(region).isEmpty());
        });
    }
    connect(&m_tabs, &TDocumentTabs::addToPrintJobRequested, this,
            [this](PItemNodeInfo record) { m_host.AddToPrintList({record}); });
    // Tools > "Print Job..." (the print job's tool button too) and Report > "Chronology...": made
    // and owned here, registered for the window to place.
    connect(commands.Add(this, QStringLiteral("Tools.PrintJob"), QStringLiteral("PrintJob1"),
                         QStringLiteral("&Print Job...")),
            &QAction::triggered, this, [this] { miPrintClick(); });
    connect(commands.Add(this, QStringLiteral("Report.Chronology"), QStringLiteral("Chronology1"),
                         QStringLiteral("C&hronology...")),
            &QAction::triggered, this, [this] { Chronology1Click(); });
    // Callers elsewhere reach the chronology report through this handler. It looks up the shown
    // document when it is called, not when it is installed, and it captures `this`, so it has to
    // be removed before this object goes.
    SetChronologyReportHandler([this](TApplicationInfo* app, const QString& text) {
        ShowChronologyReport(m_services.ShownDocument(), app, text, m_services.MessageOwner());
    });
}

TItemCommands::~TItemCommands()
{
    SetChronologyReportHandler({});
    // m_ownPrintList is a QPointer, so it reads null if the window was already freed elsewhere,
    // and nothing is deleted twice. The global is cleared only while it still names this window;
    // one set by other code is left alone.
    if (m_ownPrintList) {
        if (FrmPrintList == m_ownPrintList) FrmPrintList = nullptr;
        delete m_ownPrintList.data();
    }
}

QString TItemCommands::Region() const
{
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
}

void TItemCommands::miAddToPrintClick() { AddSubtreeToPrintJob(m_host.MenuTree()); }

void TItemCommands::AddSubtreeToPrintJob(TVirtualStringTree* Tree)
{
    // A command that waits for its worker lets no second one start.
    if (!Tree || !Tree->FocusedNode() || BusyGuard::IsBusy()) return;
    // The records are collected first and handed over in a single call, so that the whole subtree
    // counts as one step for the host, however many documents it holds.
    QList<PItemNodeInfo> records;
    AddSubtreeToPrintList(Tree, Tree->FocusedNode(), [&records](PItemNodeInfo r) { records << r; });
    m_host.AddToPrintList(records);
}

void TItemCommands::miPrintClick()
{
    if (FrmPrintList) FrmPrintList->ShowModal();
}

void TItemCommands::Chronology1Click()
{
    // The shared pointer is taken once, so the tests and the report work on the same document.
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (!m_host.HasTableOfContents() || !shown || !shown->ApplicationInfo) return;
    ShowChronologyReport(shown, shown->ApplicationInfo, m_host.ApplicationDisplayText(), m_services.MessageOwner());
}

// ---- Cover letter and application form ----

QString TItemCommands::CoverLetterSection(const QString& Region)
{
    // The keys are compared case-sensitively, so only the lower-case region codes match. Any other
    // region yields an empty string, which hides the menu item and makes the click return without
    // opening anything.
    static const QHash<QString, QString> names{{QStringLiteral("us"), QStringLiteral("m1-2-cover-letters")},
                                               {QStringLiteral("ch"), QStringLiteral("m1-0-cover")},
                                               {QStringLiteral("gc"), QStringLiteral("m1-0-cover")},
                                               {QStringLiteral("au"), QStringLiteral("m1-0-1-cover")},
                                               {QStringLiteral("eu"), QStringLiteral("m1-0-cover")},
                                               {QStringLiteral("th"), QStringLiteral("m1-0-2-cover-letter")},
                                               {QStringLiteral("za"), QStringLiteral("m1-0-application-letter")},
                                               {QStringLiteral("jp"), QStringLiteral("m1-02")},
                                               {QStringLiteral("tw"), QStringLiteral("m1-1-Application-Fee")},
                                               {QStringLiteral("ca"), QStringLiteral("m1-0-1-cover-letter")}};
    return names.value(Region);
}

QString TItemCommands::ApplicationFormSection(const QString& Region)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("us"), QStringLiteral("m1-1-forms")},
        {QStringLiteral("ch"), QStringLiteral("m1-2-1-foapplvar")},
        {QStringLiteral("gc"), QStringLiteral("m1-2-form")},
        {QStringLiteral("au"), QStringLiteral("m1-2-1-app-form")},
        {QStringLiteral("eu"), QStringLiteral("m1-2-form")},
        {QStringLiteral("th"), QStringLiteral("m1-2-1-form")},
        {QStringLiteral("za"), QStringLiteral("m1-2-1-application-form")},
        {QStringLiteral("jp"), QStringLiteral("m1-01")},
        // One text naming both tag names of the Taiwanese form section.
        {QStringLiteral("tw"), QStringLiteral("m1-2-1-The-Original-Of-Application-Form or m1-2-1-\u6b63\u672c")},
        {QStringLiteral("ca"), QStringLiteral("m1-2-application-information")}};
    return names.value(Region);
}

// Tries an existing tab first. After activating one it calls pcContentChange itself, and
// OpenDocFile is reached only when no tab shows the item.
void TItemCommands::OpenOrActivate(TItemNodeInfo* Item)
{
    if (m_tabs.ActivateTabOf(Item)) {
        m_tabs.pcContentChange();
        return;
    }
    m_tabs.OpenDocFile(Item, true);
}

void TItemCommands::OpenCoverLetter1Click()
{
    TVirtualStringTree* tree = m_host.MenuTree();
    TVirtualNode* focused = tree ? tree->FocusedNode() : nullptr;
    if (!focused || !tree->GetFirst() || Region().isEmpty()) return;
    // The walk below follows FirstChild and NextSibling, so the subtree has to be loaded before it
    // starts.
    LoadSubtree(tree, focused);
    const QString name = CoverLetterSection(Region());
    if (name.isEmpty()) return;
    QSet<const TLeafInfo*> opened;
    // Depth first; a matching document that is no PDF ends the handling of its siblings.
    std::function<void(TVirtualNode*, const QString&)> walk = [&](TVirtualNode* parent, const QString& section) {
        for (TVirtualNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
            TItemNodeInfo& r = child->Data;
            if (r.NodeType == ntSection && r.SectionInfo) {
                const TSectionInfo* up = r.SectionInfo->parentSectionInfo;
                // Once inside the wanted section, the name follows the tree downwards. For "eu", a
                // section whose parent has the tag "m1-0-cover" is walked with its own tag name,
                // so its leaves match too, and so on at each deeper level. Elsewhere the name is
                // passed on unchanged.
                walk(child, up && up->TagName == section ? r.SectionInfo->TagName : section);
            } else if (r.NodeType == ntLeaf && r.LeafInfo && r.LeafInfo->SectionNodeName == section) {
                // The break leaves only the loop over this parent's children; the levels above
                // carry on with their next node.
                if (!r.LeafInfo->IsPdf()) break;
                // Leaves with the operation "delete" are passed over. The set holds leaf pointers,
                // so a leaf that appears under several nodes is opened once.
                if (r.LeafInfo->operation == QLatin1String("delete") || opened.contains(r.LeafInfo)) continue;
                opened.insert(r.LeafInfo);
                OpenOrActivate(&r);
            } else if (child->ChildCount() > 0) {
                walk(child, section);
            }
        }
    };
    walk(focused, name);
    m_tabs.UpdateDocumentItems();
}

void TItemCommands::OpenApplicationForm1Click()
{
    TVirtualStringTree* tree = m_host.MenuTree();
    TVirtualNode* focused = tree ? tree->FocusedNode() : nullptr;
    const QString region = Region();
    if (!focused || !tree->GetFirst() || region.isEmpty()) return;
    LoadSubtree(tree, focused);
    QString name = ApplicationFormSection(region);
    auto matches = [&](const TSectionInfo* s) {
        // An empty tag name has to be refused first, because contains() is true for an empty
        // string and the section would match in each region.
        if (s->TagName.isEmpty()) return false;
        // Japan needs equality: with contains(), the tag "m1" would already match, being part of
        // "m1-01". The other regions test whether the tag is part of `name`, which lets the
        // Taiwanese text match either of its two tags.
        if (region == QLatin1String("jp")) return s->TagName.compare(name, Qt::CaseInsensitive) == 0;
        return name.contains(s->TagName);
    };
    // Counts the tree's nodes to limit the search: with 50 nodes the loop makes at most 50 steps,
    // so it ends even if GetNext kept returning nodes.
    int budget = 0;
    tree->Walk(nullptr, [&budget](TVirtualNode*) { ++budget; });
    for (TVirtualNode* n = TVirtualStringTree::GetNext(focused); n && budget-- > 0;
         n = TVirtualStringTree::GetNext(n)) {
        const TItemNodeInfo& r = n->Data;
        // A submission node ends the search, so the sections of a sequence that follows are not
        // taken.
        if (r.NodeType == ntSubmission) break;
        if (r.NodeType != ntSection || !r.SectionInfo) continue;
        bool hit = matches(r.SectionInfo);
        if (!hit && region == QLatin1String("ca")) {
            // `matches` captures `name` by reference, so the new value counts for the repeated
            // test at once and stays in force for later sections.
            name = QStringLiteral("m1-2-1-application-forms");
            hit = matches(r.SectionInfo);
        }
        if (!hit) continue;
        // Every document below it, children before their parent.
        std::function<void(TVirtualNode*)> openBelow = [&](TVirtualNode* parent) {
            for (TVirtualNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
                openBelow(child);
                TItemNodeInfo& c = child->Data;
                // Unlike the cover-letter walk, this one takes leaves of any file type and does
                // not compare their section names: being below the matched section is enough.
                if (c.NodeType == ntLeaf && c.LeafInfo && c.LeafInfo->operation != QLatin1String("delete")) {
                    // A document that cannot open does not keep the others from opening.
                    try {
                        OpenOrActivate(&c);
                    } catch (const std::exception&) { }
                }
            }
        };
        openBelow(n);
        // The document items are refreshed once, after the last open, and the first matching
        // section ends the search.
        m_tabs.UpdateDocumentItems();
        break;
    }
}
