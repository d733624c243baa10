/*
 * Runs the searches of the open application and keeps their results pane. The dialog's request
 * goes through StartSearch to the search thread; onHit turns its hits into rows of the section and
 * leaf list or of the study list, and onEnded closes the run or starts the search waiting in
 * m_pending. A row's Data is the address of a tree node's record, and m_places maps that address
 * to the tree and node for later clicks. Rows must therefore go before their nodes do, which is
 * the work of forgetNodes and of the reset on a change of application.
 */
#include "search/SearchController.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/FlyPanel.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ParseModule.h"
#include "exports/ExportFile.h"
#include "exports/ListExport.h"
#include "exports/ReportList.h"
#include "search/SearchUnit.h"
#include "trees/FillLazyNode.h"
#include "trees/MatchItemInfo.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kPaneHeight = 160;
constexpr int kThinBarHeight = 24;
constexpr int kMaxLowerAreaHeight = 500;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

void TSearchController::CreateCommands()
{
    TCommandRegistry& commands = m_services.Commands();
    // Registers an action and ties it to its handler; the action is returned so that a shortcut
    // can be set on it. The tags 1001 and 1002 passed on below choose the dialog page in
    // btnSearchClick.
    const auto command = [this, &commands](const char* id, const char* name, const QString& caption,
                                           std::function<void()> run) {
        QAction* a = commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    command("Search.TableOfContents", "SearchTOC1", QStringLiteral("&Table of Contents..."), [this] {
        btnSearchClick(1001);
    })->setShortcut(QKeySequence::Find);
    command("Search.Studies", "SearchStudies1", QStringLiteral("&Studies..."), [this] { btnSearchClick(1002); });
    command("View.SearchResults", "SearchResults1", QStringLiteral("Search &Results"),
            [this] { SearchResult1Click(); });
}

TSearchController::TSearchController(TMainWindowServices& Services, TSearchHost& Host, QWidget* Parent)
    : QObject(Parent), m_services(Services), m_host(Host)
{
    const TSearchResultsPane places = m_host.ResultsPane();
    m_paneHost = places.PaneHost;
    m_pane = places.Pane;
    m_pages = places.BottomPages;
    QWidget* const resultsPage = places.ResultsPage;
    CreateCommands();
    m_ownedDialog =
        std::make_unique<TfrmSearch>([this](const QString& text) { return m_host.FullTextUrl(text); }, Parent);
    m_dialog = m_ownedDialog.get();
    m_dialog->myVSTeCTD = tocTree();
    m_dialog->myVSTSequence = sequenceTree();
    connect(m_dialog, &TfrmSearch::searchRequested, this, [this](const TSearchOptions& o) { StartSearch(o); });
    connect(m_dialog, &TfrmSearch::pageChanged, this, [this](int page) {
        if (page == 0) {
            m_host.ShowTreePage(tocTree());
            return;
        }
        // Showing the study tree can mean building it, so the wait label and the status text frame
        // the call and are taken back as soon as it returns.
        m_dialog->lblWait->show();
        m_services.ShowStatusText(LangText("msg.searchunit.building.study.view", "Building the study view..."));
        m_host.ShowTreePage(studyTree());
        m_dialog->lblWait->hide();
        m_services.ShowStatusText(QString());
    });

    m_thread = new TSearchThread(this);
    // Lets the search have lazily loaded nodes filled as it walks the tree. They are filled from
    // m_document, the application the search was started for, not from whichever one is shown at
    // the time.
    m_thread->Materialise = [this](TVirtualStringTree* tree, TVirtualNode* node) {
        if (m_document) FillLazyNode(*m_document, tree, node);
    };
    connect(m_thread, &TSearchThread::hit, this, &TSearchController::onHit);
    connect(m_thread, &TSearchThread::ended, this, &TSearchController::onEnded);

    // The lists.
    auto* layout = resultsPage->layout();
    if (!layout) layout = new QVBoxLayout(resultsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    lvSearchResult = new TReportListView(resultsPage);
    lvSearchResult->setObjectName(QStringLiteral("lvSearchResult"));
    // Six columns: the row's Caption is the first and its five SubItems are the rest. The two
    // narrow untitled ones are there for the pictures set in onHit.
    lvSearchResult->SetColumns({{QString(), 21},
                                {QString(), 21},
                                {QStringLiteral("Sequence"), 68},
                                {QStringLiteral("Title"), 140},
                                {QStringLiteral("File Path"), 400},
                                {QStringLiteral("Lifecycle Status"), 140}});
    lvSearchResultSTF = new TReportListView(resultsPage);
    lvSearchResultSTF->setObjectName(QStringLiteral("lvSearchResultSTF"));
    lvSearchResultSTF->SetColumns({{QStringLiteral("Study Number"), 180}, {QStringLiteral("Title"), 480}});
    lvSearchResultSTF->hide();
    // The lists share their wiring but not their reactions: a double click on the first locates
    // the row and opens the focused item, while one on the study list opens the row's record
    // directly.
    for (TReportListView* list : {lvSearchResult, lvSearchResultSTF}) {
        list->ReportModel()->ImageProvider = [](int image) { return QVariant(TreeImage(image)); };
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(list);
        connect(list, &QAbstractItemView::clicked, this, [this, list] {
            if (list == lvSearchResult)
                lvSearchResultClick();
            else
                lvSearchResultSTFClick();
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list] {
            if (list == lvSearchResult)
                lvSearchResultDblClick();
            else
                mniOpenSRClick();
        });
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            PMSearchResultPopup();
            PMSearchResult->popup(list->viewport()->mapToGlobal(at));
        });
    }
    connect(lvSearchResultSTF->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const TVirtualStringTree* study = studyTree();
        if (!study || study->TopLevelCount() == 0) return;
        lvSearchResultSTF->ReportModel()->SortByColumn(column, m_studySort.Click(column));
    });
    connect(lvSearchResult->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvSearchResultColumnClick(column); });

    PMSearchResult = new QMenu(resultsPage);
    PMSearchResult->setObjectName(QStringLiteral("PMSearchResult"));
    mniOpenSR = PMSearchResult->addAction(QStringLiteral("Open"));
    mniOpenSR->setObjectName(QStringLiteral("mniOpenSR"));
    PMSearchResult->addSeparator();
    mniRemoveSR = PMSearchResult->addAction(QStringLiteral("Remove"));
    mniRemoveSR->setObjectName(QStringLiteral("mniRemoveSR"));
    mniRemoveAllSR = PMSearchResult->addAction(QStringLiteral("Remove All"));
    mniRemoveAllSR->setObjectName(QStringLiteral("mniRemoveAllSR"));
    connect(mniOpenSR, &QAction::triggered, this, [this] { mniOpenSRClick(); });
    connect(mniRemoveSR, &QAction::triggered, this, [this] { mniRemoveSRClick(); });
    connect(mniRemoveAllSR, &QAction::triggered, this, [this] { mniRemoveAllSRClick(); });

    // The strip at the pane's top right.
    auto* strip = new QWidget(m_pages);
    strip->setObjectName(QStringLiteral("pnlSRTools"));
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    lbSearching = new QLabel(QStringLiteral("Searching..."), strip);
    lbSearching->setObjectName(QStringLiteral("lbSearching"));
    btnStopSearchEx = toolButton(strip, "btnStopSearchEx", QStringLiteral("&Stop"), QString());
    sbtnExportSR = toolButton(strip, "sbtnExportSR", QStringLiteral("Export"), QString());
    sbtnCloseSR = toolButton(strip, "sbtnCloseSR", QStringLiteral("_"),
                             QStringLiteral("Minimize Search Results and Bookmarks Pane"));
    // The minimise picture of the window's other panes.
    sbtnCloseSR->setIcon(sbtnCloseSR->style()->standardIcon(QStyle::SP_TitleBarMinButton));
    for (QWidget* w : std::initializer_list<QWidget*>{lbSearching, btnStopSearchEx, sbtnExportSR, sbtnCloseSR})
        sl->addWidget(w);
    m_pages->setCornerWidget(strip, Qt::TopRightCorner);
    setSearchingLabelVisible(false);
    connect(btnStopSearchEx, &QToolButton::clicked, this, [this] { btnStopSearchExClick(); });
    connect(sbtnExportSR, &QToolButton::clicked, this, [this] { sbtnExportSRClick(); });
    connect(sbtnCloseSR, &QToolButton::clicked, this, [this] { btnCloseSRClick(); });
    // Export belongs to the results page, not to the bookmarks.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this, resultsPage](int page) { sbtnExportSR->setVisible(m_pages->widget(page) == resultsPage); });

    // The thin bar the pane minimises to.
    pnlThinBottom = NewFlyPanel(Parent, "pnlThinBottom", QFrame::StyledPanel);
    pnlThinBottom->setFixedHeight(kThinBarHeight);
    auto* tl = new QHBoxLayout(pnlThinBottom);
    tl->setContentsMargins(6, 0, 6, 0);
    auto* bar = new QLabel(QStringLiteral("Search Results and Bookmarks Pane"), pnlThinBottom);
    bar->setObjectName(QStringLiteral("fpShowSearchPane"));
    bar->setToolTip(QStringLiteral("Show Search Results and Bookmarks Pane"));
    bar->setCursor(Qt::PointingHandCursor);
    auto* show = toolButton(pnlThinBottom, "sbtnShowSearchPane", QStringLiteral("^"),
                            QStringLiteral("Show Search Results and Bookmarks Pane"));
    tl->addWidget(bar, 1);
    tl->addWidget(show);
    ColourOnHover(pnlThinBottom, QApplication::palette().color(QPalette::Button), QColor(255, 231, 162));
    // A QLabel has no clicked signal, so eventFilter watches the bar for the release of the mouse
    // button.
    bar->installEventFilter(this);
    pnlThinBottom->hide();
    connect(show, &QToolButton::clicked, this, [this] { SearchResult1Click(); });

    // Nodes can be deleted in any of the three trees while rows still point to them, so the
    // controller listens to the model of each tree that exists.
    for (TVirtualStringTree* tree : {tocTree(), sequenceTree(), studyTree()})
        if (tree)
            connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                    [this](TVirtualNode* node) { forgetNodes(node); });
    // The rows stand for records of the application shown: the search that finds them ends and
    // they go before it does; the dialog is filled again for the next one.
    connect(&m_services.Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        // The order matters: the search must have ended before the lists and m_document, which its
        // handlers use, are cleared.
        Shutdown();
        ApplicationOpened();
    });
}

TSearchController::~TSearchController()
{
    // The search is ended while the dialog, the lists and m_fullText still exist for it to use.
    Shutdown();
    // The global is cleared only if it points to this controller's dialog; a pointer to another
    // one is left as it is.
    if (frmSearch == m_ownedDialog.get()) frmSearch = nullptr;
}

bool TSearchController::isSearching() const { return m_thread->IsRunning(); }

void TSearchController::Shutdown()
{
    // A click waiting for the search is dropped with it: its rows are about to go.
    m_clickWaiting = m_openWaiting = false;
    // The waiting search is dropped before the thread is shut down, so that an end reported
    // meanwhile finds nothing to start in onEnded.
    m_pending.reset();
    m_thread->Shutdown();
}

void TSearchController::btnStopSearchExClick()
{
    // Without this, onEnded would start the waiting search as soon as the stopped one had ended,
    // and the user would see the searching go on.
    m_pending.reset();
    m_thread->Stop();
}

void TSearchController::ApplicationOpened()
{
    m_clickWaiting = m_openWaiting = false;
    // The rows hold bare addresses of records, so the lists, m_listed and m_places are emptied
    // together, before the document that may own those records is released.
    lvSearchResult->clear();
    lvSearchResultSTF->clear();
    m_listed.clear();
    m_places.clear();
    // The rows of the earlier application are gone: its document is let go (a search of it that
    // still runs reports nothing more: it was stopped first).
    m_document.reset();
    lvSearchResult->show();
    lvSearchResultSTF->hide();
    m_pages->setTabText(0, ResultsCaption(false));
    // Despite its name, the flag says that the dialog has been prepared for the current
    // application; clearing it makes btnSearchClick fill the sequences again.
    IsPreviousSearched = false;
}

// ---- Commands ---------------------------------------------------------------------------------

void TSearchController::btnSearchClick(int Tag)
{
    TVirtualStringTree* toc = tocTree();
    if (!toc || toc->TopLevelCount() == 0) return;
    m_services.ShowStatusText(QString());
    // Tag 1001 asks for the table of contents page and 1002 for the studies. With another tag the
    // page follows the tree on view, and the dialog's current page stays when that is neither of
    // the two, as with the sequence tree.
    int page = m_dialog->PageControl1->currentIndex();
    if (Tag == 1001)
        page = 0;
    else if (Tag == 1002)
        page = 1;
    else {
        TVirtualStringTree* shown = m_host.ShownTree();
        if (shown == toc)
            page = 0;
        else if (shown == studyTree())
            page = 1;
    }
    // When the study page is hidden the table of contents is used instead, even if tag 1002 asked
    // for the studies.
    if (page == 1 && !m_dialog->PageControl1->isTabVisible(1)) page = 0;
    // The region of a single sequence, else of the application's first sequence.
    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    QString region = QStringLiteral("us");
    if (document && document->ApplicationInfo) {
        if (TSubmissionInfo* first = document->ApplicationInfo->GetSubmissionByIndex(0)) region = first->Region;
    }
    m_dialog->Region = region;
    m_dialog->ApplicationRegion = document && document->ApplicationInfo ? document->ApplicationInfo->Region : QString();
    if (!IsPreviousSearched && document) {
        QStringList sequences;
        FillSequenceNumberList(*document, sequences);
        m_dialog->InitSubmissionList(sequences);
        m_dialog->PrepareForApplication(*document);
        IsPreviousSearched = true;
    }
    m_dialog->FullTextAvailable = m_services.Catalog().SupportsFullTextSearch;
    m_dialog->SelectPage(page);
    m_dialog->show();
    m_dialog->raise();
}

bool TSearchController::StartSearch(const TSearchOptions& Options)
{
    if (!(Options.IsStudy ? studyTree() : tocTree())) return false;
    if (isSearching()) {
        // One search at a time: the running one stops, and the new one starts once it has
        // ended; none of the stopped search's hits reach the list after this.
        m_pending = Options;
        // Only the latest request waits: with A running, asking for B and then C before A has
        // ended leaves C in m_pending, and B is never run. The start itself is left to onEnded.
        m_thread->Stop();
        preparePane(Options.IsStudy);
        return true;
    }
    return startNow(Options);
}

bool TSearchController::startNow(const TSearchOptions& Options)
{
    TVirtualStringTree* tree = Options.IsStudy ? studyTree() : tocTree();
    if (!tree) return false;
    if (Options.IsStudy) m_host.ShowTreePage(tree);
    // Decides in onHit and onEnded which list the run fills and shows. It is set here and not in
    // StartSearch, because until this point an earlier search may still be the one reporting.
    m_studyRun = Options.IsStudy;
    m_services.ShowStatusText(LangText("msg.searchunit.preparing.search", "Preparing search..."));
    preparePane(Options.IsStudy);
    m_services.ShowStatusText(LangText("msg.searchthread.search.running", "Searching..."));
    // Holding the shared pointer keeps the application alive for as long as the search and its
    // rows need it. It is set before Start because Materialise and onHit do nothing without it.
    m_document = m_services.ShownDocument();
    if (!m_thread->Start(Options, tree, m_document, &m_fullText)) {
        // A search that does not start leaves the pane open and empty, with only the searching
        // label and the stop button taken back.
        setSearchingLabelVisible(false);
        return false;
    }
    emit searchingChanged(true);
    return true;
}

void TSearchController::preparePane(bool Study)
{
    m_pages->setCurrentIndex(0);
    m_pages->setTabText(0, ResultsCaption(false));
    sbtnExportSR->show();
    lvSearchResult->clear();
    // m_listed and m_places go with the rows they describe; otherwise the new search would take
    // its leaves for ones already listed.
    m_listed.clear();
    if (Study) lvSearchResultSTF->clear();
    m_places.clear();
    lvSearchResult->setVisible(!Study);
    lvSearchResultSTF->setVisible(Study);
    if (!m_pane->isVisible()) SearchResult1Click();
    setSearchingLabelVisible(true);
}

void TSearchController::setSearchingLabelVisible(bool Value)
{
    lbSearching->setVisible(Value);
    btnStopSearchEx->setVisible(Value);
}

// Turns one hit into a row according to the type of its record. Study records go to
// lvSearchResultSTF, leaves and ordinary sections to lvSearchResult, and a record whose info
// pointer is null is passed over.
void TSearchController::onHit(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!m_document) return; // a hit of a search of the application shown before
    // The address of the record inside the node identifies the hit: it becomes the row's Data and
    // the key in m_places and m_listed.
    TItemNodeInfo* r = &Node->Data;
    auto studyRow = [&](const QString& caption, const QString& title) {
        m_places.insert(r, TPlace{Tree, Node});
        TReportRow row;
        row.Caption = caption;
        row.SubItems = {title};
        row.Data = r;
        lvSearchResultSTF->ReportModel()->AddRow(row);
    };
    switch (r->NodeType) {
    case ntSTFCompositeSection:
        if (r->STFLeafInfo) studyRow(r->STFLeafInfo->STFStudyID, r->STFLeafInfo->STFTitle);
        return;
    case ntStudySection:
        if (r->StudySection) studyRow(r->StudySection->StudyID, r->StudySection->StudyTitle);
        return;
    default:
        break;
    }
    if (r->NodeType == ntSection) {
        if (!r->SectionInfo) return;
        const QString sequence = r->SectionInfo->SubmInfo ? r->SectionInfo->SubmInfo->SequenceNumber : QString();
        // In a study search, a node-extension section in one of these regions goes to the study
        // list under its tag name; otherwise it is listed as a plain section. The region is the
        // one btnSearchClick last gave the dialog.
        if (m_studyRun && r->SectionInfo->TagName == QLatin1String("node-extension")
            && QStringList{"eu", "us", "ca", "au", "za", "gc", "ch", "th"}.contains(m_dialog->Region)) {
            studyRow(QStringLiteral("node-extension"), r->SectionInfo->CompositeName);
            return;
        }
        m_places.insert(r, TPlace{Tree, Node});
        TReportRow row;
        row.SubItems = {QString(), sequence, r->SectionInfo->CompositeName, QString(), QString()};
        row.SubItemImages = {m_studyRun ? -1 : 1};
        row.Data = r;
        lvSearchResult->ReportModel()->AddRow(row);
        return;
    }
    if (r->NodeType != ntLeaf || !r->LeafInfo) return;
    TLeafInfo* leaf = r->LeafInfo;
    // A record already listed (found by the full text and by its title) gives one row.
    if (m_listed.contains(r)) return;
    m_listed.insert(r);
    m_places.insert(r, TPlace{Tree, Node});
    const std::uint8_t status = GetLeafLifecycleStatus(*m_document, leaf);
    TReportRow row;
    row.SubItems = {QString(), leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString(), leaf->title,
                    GetLeafURL(leaf, TLocationContext::Of(m_document.get())), GetLifecycleStatusText(status)};
    // The picture index is the lifecycle status itself, except that status 21 on a leaf whose
    // operation is new gives -1; status 21 with the operation replace stays 21.
    row.ImageIndex = status == 21 && leaf->operation == QLatin1String("new") ? -1 : int(status);
    row.SubItemImages = {GetImageIndex(leaf->url)};
    row.Data = r;
    lvSearchResult->ReportModel()->AddRow(row);
    // A hit in a module hidden by the module filter switches that filter off.
    const QString module = GetNodeBelongingModule(Node);
    // A name such as m3 has two characters and the digit 3, so module 3 is shown again if it was
    // filtered out. digitValue gives -1 for a character that is no digit, which the range check
    // rejects.
    if (module.size() == 2) {
        const int m = module.at(1).digitValue();
        if (m >= 1 && m <= 5 && m_host.IsModuleFiltered(m)) m_host.ShowFilteredModule(m);
    }
}

// Closes a run, unless a waiting search can take over; then the method returns early, and the
// label, the caption and searchingChanged(false) are left to the end of that one.
void TSearchController::onEnded(bool Stopped)
{
    if (m_pending) {
        // The search asked for while this one ran takes its place.
        const TSearchOptions next = *m_pending;
        // The request is copied and m_pending emptied before the start, so that a search that
        // fails to start is not tried again at a later end.
        m_pending.reset();
        if (startNow(next)) return;
    }
    setSearchingLabelVisible(false);
    TReportListView* list = m_studyRun ? lvSearchResultSTF : lvSearchResult;
    lvSearchResult->setVisible(!m_studyRun);
    lvSearchResultSTF->setVisible(m_studyRun);
    setCaption(list);
    list->horizontalScrollBar()->show();
    m_services.ShowStatusText(Stopped ? LangText("msg.searchthread.search.stopped", "The search was stopped.")
                                      : LangText("msg.searchthread.search.completed", "The search is completed."));
    // The closing message stays for a second; if another search is running by then, its own
    // message is left alone.
    QTimer::singleShot(1000, this, [this] {
        if (!isSearching()) m_services.ShowStatusText(QString());
    });
    for (TVirtualStringTree* t : {tocTree(), sequenceTree(), studyTree()})
        if (t) t->viewport()->update();
    emit searchingChanged(false);
    emit searchEnded(Stopped);
    // The click that waited for the end locates its row now, in a tree the search has left.
    const bool click = std::exchange(m_clickWaiting, false);
    // Both flags are cleared before either is acted on: a receiver of the signals above may have
    // started another search, and then lvSearchResultClick sets m_clickWaiting afresh.
    const bool open = std::exchange(m_openWaiting, false);
    if (click) lvSearchResultClick();
    if (open) {
        const TVirtualStringTree* toc = tocTree();
        if (toc && toc->TopLevelCount() > 0) m_host.OpenFocusedItem();
    }
}

// With five rows and the default text the caption reads Search Results [5]. The count is that of
// the visible list, whereas setCaption is told which list to count.
QString TSearchController::ResultsCaption(bool WithCount) const
{
    const QString caption = LangText("msg.searchthread.searchresult.caption", "Search Results");
    if (!WithCount) return caption;
    return caption + QStringLiteral(" [") + QString::number(visibleList()->List().RowCount()) + QStringLiteral("]");
}

void TSearchController::setCaption(TReportListView* List)
{
    m_pages->setTabText(0,
                        LangText("msg.searchthread.searchresult.caption", "Search Results") + QStringLiteral(" [")
                            + QString::number(List->List().RowCount()) + QStringLiteral("]"));
}

// Runs on nodesAboutToBeDeleted. Rows whose nodes lie in the subtree of Node are removed now,
// while the Parent links can still be followed.
void TSearchController::forgetNodes(TVirtualNode* Node)
{
    if (!Node || Node->Data.NodeType == ntTempLoading) return;
    auto inSubtree = [this, Node](const TItemNodeInfo* r) {
        // Climbs from the row's node towards the root: a hit three levels below Node is recognised
        // after three steps.
        for (const TVirtualNode* n = m_places.value(r).Node; n; n = n->Parent)
            if (n == Node) return true;
        return false;
    };
    for (TReportListView* list : {lvSearchResult, lvSearchResultSTF}) {
        TReportListModel* model = list->ReportModel();
        // From the last row up, so that removing row 5 does not shift rows 4 to 0, which are still
        // to be checked.
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            const auto* r = static_cast<const TItemNodeInfo*>(model->Row(row)->Data);
            if (!inSubtree(r)) continue;
            m_listed.remove(r);
            m_places.remove(r);
            model->RemoveRow(row);
        }
    }
}

bool TSearchController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("fpShowSearchPane"))
        SearchResult1Click();
    return QObject::eventFilter(watched, event);
}

// ---- The pane ---------------------------------------------------------------------------------

void TSearchController::SearchResult1Click()
{
    if (!m_paneHost) return;
    // Height of the visible application list, 0 without one. A list of 200 pixels gives a lower
    // area of 360, and one of 400 gives 500 instead of 560.
    int appList = 0;
    // isVisibleTo asks whether the list would show if the lower area did, so its height counts
    // even while the area is hidden.
    for (QWidget* w : m_paneHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != m_pane && w->objectName() == QLatin1String("pnlApplist") && w->isVisibleTo(m_paneHost))
            appList = w->height();
    // The lower area takes the pane's height, at most 500 pixels.
    const int height = std::min(appList + kPaneHeight, kMaxLowerAreaHeight);
    m_paneHost->setMaximumHeight(kMaxLowerAreaHeight);
    m_paneHost->setMinimumHeight(0);
    m_paneHost->setFixedHeight(height);
    m_paneHost->show();
    m_pane->show();
    pnlThinBottom->hide();
    m_pages->setCurrentIndex(0);
    sbtnExportSR->show();
    lvSearchResult->horizontalScrollBar()->show();
    lvSearchResultSTF->horizontalScrollBar()->show();
}

void TSearchController::btnCloseSRClick()
{
    m_pane->hide();
    pnlThinBottom->show();
    // Only the application list's part stays; the thin bar is outside the lower area.
    bool otherVisible = false;
    for (QWidget* w : m_paneHost->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        otherVisible = otherVisible || (w != m_pane && w->isVisibleTo(m_paneHost));
    if (!otherVisible) m_paneHost->hide();
}

TReportListView* TSearchController::visibleList() const
{
    // Asked relative to the parent, the answer holds even when the bookmarks page is in front or
    // the pane is minimised; isVisible would then be false for both lists.
    return lvSearchResultSTF->isVisibleTo(lvSearchResultSTF->parentWidget()) ? lvSearchResultSTF : lvSearchResult;
}

// Shows the node at which the record was found, in the tree that was searched. A record with no
// entry in m_places yields an empty place, and nothing happens.
void TSearchController::locate(PItemNodeInfo Record)
{
    const TPlace place = m_places.value(Record);
    TVirtualStringTree* tree = place.Tree;
    TVirtualNode* node = place.Node;
    if (!tree || !node) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_host.ShowTreePage(tree);
    tree->FlashNode(node);
    // The node's branch is opened in the view, top down, so that it can be shown.
    QList<TVirtualNode*> above;
    // The root, which has no Parent, is left out. Prepending puts the highest ancestor first, so
    // for A, B under A and the hit under B, A is expanded before B.
    for (TVirtualNode* p = node->Parent; p && p->Parent; p = p->Parent) above.prepend(p);
    for (TVirtualNode* p : above)
        if (!tree->IsExpanded(p)) tree->SetExpanded(p, true);
    tree->SetFocusedNode(node);
    const QModelIndex index = tree->ViewIndexOf(node);
    if (index.isValid()) {
        tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->scrollTo(index);
    }
    tree->StartFlashTimer();
    QApplication::restoreOverrideCursor();
}

void TSearchController::lvSearchResultClick()
{
    TVirtualStringTree* toc = tocTree();
    if (!toc || toc->TopLevelCount() == 0) return;
    // The search walks (and fills) the trees: the row is located once it has ended.
    if (isSearching()) {
        m_clickWaiting = true;
        return;
    }
    const TReportRow* row = lvSearchResult->ReportModel()->Row(lvSearchResult->CurrentRow());
    if (!row || !row->Data) return;
    // The row keeps Data as a pointer to const, but onHit took it from a record that is not const,
    // so casting that away is allowed.
    auto* record = static_cast<PItemNodeInfo>(const_cast<void*>(row->Data));
    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    const bool jp = document && document->ApplicationInfo && document->ApplicationInfo->Region == QLatin1String("jp");
    TVirtualStringTree* shown = m_host.ShownTree();
    TVirtualStringTree* target = nullptr;
    // In region jp the table of contents is brought up and used whatever tree is shown. Otherwise
    // the click stays in the tree on view if that is the table of contents or the sequence tree;
    // with any other, target stays null and the row is located in the tree it was found in.
    if (jp) {
        m_host.ShowTreePage(toc);
        target = toc;
    } else if (shown == toc) {
        target = toc;
    } else if (shown && shown == sequenceTree()) {
        ExpandFirstLevelNodes(shown);
        target = shown;
    }
    if (!target || m_places.value(record).Tree == target) {
        locate(record);
        return;
    }
    // The hit is shown where the user looks; the row keeps standing for the node it was found at.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    MatchItemInfoToATreeV(record, target);
    QApplication::restoreOverrideCursor();
}

void TSearchController::lvSearchResultColumnClick(int Column)
{
    lvSearchResult->ReportModel()->SortByColumn(Column, m_tocSort.Click(Column));
}

void TSearchController::lvSearchResultDblClick()
{
    const TVirtualStringTree* toc = tocTree();
    if (!toc || toc->TopLevelCount() == 0) return;
    lvSearchResultClick();
    // A set flag means that the click was put off because a search is running, so the opening
    // waits as well and onEnded does both in turn.
    if (m_clickWaiting) {
        m_openWaiting = true;
        return;
    }
    m_host.OpenFocusedItem();
}

void TSearchController::lvSearchResultSTFClick()
{
    const TVirtualStringTree* study = studyTree();
    if (!study || study->TopLevelCount() == 0) return;
    const TReportRow* row = lvSearchResultSTF->ReportModel()->Row(lvSearchResultSTF->CurrentRow());
    if (!row) return;
    locate(static_cast<PItemNodeInfo>(const_cast<void*>(row->Data)));
}

void TSearchController::mniOpenSRClick()
{
    TReportListView* list = visibleList();
    if (list == lvSearchResultSTF) {
        const TVirtualStringTree* study = studyTree();
        if (!study || study->TopLevelCount() == 0) return;
    }
    const TReportRow* row = list->ReportModel()->Row(list->CurrentRow());
    if (!row || !row->Data) return;
    auto* record = static_cast<PItemNodeInfo>(const_cast<void*>(row->Data));
    // A leaf whose operation is delete is not opened. The menu greys its entry for such a leaf,
    // but a double click on the study list comes here without the menu.
    if (const TLeafInfo* leaf = GetLeafInfoOfNode(record); leaf && leaf->operation == QLatin1String("delete")) return;
    m_host.OpenRecord(record);
}

void TSearchController::mniRemoveSRClick()
{
    TReportListView* list = visibleList();
    const int row = list->CurrentRow();
    const TReportRow* r = list->ReportModel()->Row(row);
    if (!r) return;
    // The record is forgotten before the row goes, because r points to the row held by the model.
    // With its entry in m_listed gone, a later hit on the same leaf can be listed again.
    m_listed.remove(static_cast<const TItemNodeInfo*>(r->Data));
    m_places.remove(static_cast<const TItemNodeInfo*>(r->Data));
    list->ReportModel()->RemoveRow(row);
    setCaption(list);
}

void TSearchController::mniRemoveAllSRClick()
{
    TReportListView* list = visibleList();
    // The keys to remove are read from the rows, so this has to come before the list is cleared.
    // Places that belong to the other list stay in m_places.
    for (int row = 0; row < list->ReportModel()->rowCount(); ++row)
        m_places.remove(static_cast<const TItemNodeInfo*>(list->ReportModel()->Row(row)->Data));
    list->clear();
    if (list == lvSearchResult) m_listed.clear();
    m_pages->setTabText(0, ResultsCaption(false));
}

void TSearchController::PMSearchResultPopup()
{
    TReportListView* list = visibleList();
    const TReportRow* row = list->ReportModel()->Row(list->CurrentRow());
    for (QAction* a : {mniOpenSR, mniRemoveSR, mniRemoveAllSR}) {
        a->setVisible(row != nullptr);
        a->setEnabled(row != nullptr);
    }
    if (!row) return;
    const auto* record = static_cast<const TItemNodeInfo*>(row->Data);
    if (!record) return;
    if (const TLeafInfo* leaf = GetLeafInfoOfNode(record); leaf && leaf->operation == QLatin1String("delete"))
        mniOpenSR->setEnabled(false);
    // Sections, and composite study records in the study list, get no Open entry at all, whereas a
    // leaf being deleted shows it greyed.
    if (record->NodeType == ntSection || (list == lvSearchResultSTF && record->NodeType == ntSTFCompositeSection))
        mniOpenSR->setVisible(false);
}

void TSearchController::sbtnExportSRClick()
{
    if (lvSearchResult->List().RowCount() == 0 && lvSearchResultSTF->List().RowCount() == 0) {
        TalveraMessageDlg(LangText("str.no.search.result", "There is no search result."), TalveraCaption(),
                          mtInformation, {mbOK});
        return;
    }
    TReportListView* list = visibleList();
    const QString proposed = QStringLiteral("Corvane Search Results ")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm"));
    const QList<TExportFileType> types =
        ExportFileTypes(QStringLiteral("Html Files (*.html);;Text File (*.txt);;Excel File (*.xlsx)"));
    TExportTarget target;
    // A name given by AskExportFileName takes the place of the dialog and still goes through
    // ConfirmExportTarget; an empty name counts as cancelling.
    if (AskExportFileName) {
        const QString typed = AskExportFileName(proposed);
        if (typed.isEmpty()) return;
        target = ConfirmExportTarget(typed, types, 0);
    } else {
        TExportDialogRequest request;
        request.Parent = m_pages;
        request.ProposedName = proposed;
        request.Types = types;
        target = AskExportTarget(request);
    }
    if (target.IsEmpty()) return;
    const QString& fileName = target.FileName;
    const QString title = m_host.AppDisplayInfo();
    QString error;
    // -1 stands as long as no exporter has run. A result of 1 leads to the offer to open the file
    // and 0 to the log entry and the warning; any other value ends without a message here.
    int written = -1;
    if (target.Suffix == QLatin1String("html"))
        written = ExportListViewToHtml(fileName, list->List(), title, &error);
    else if (target.Suffix == QLatin1String("txt"))
        written = ExportListViewToText(fileName, list->List(), title, &error);
    else if (target.Suffix == QLatin1String("xlsx"))
        written = ExportListViewToExcel(fileName, list->List(), title, &error);
    if (written == 1) AskOpenExportedFile(fileName);
    if (written == 0) {
        WriteLog(QStringLiteral("Export of the search results failed: ") + error);
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
    }
}
