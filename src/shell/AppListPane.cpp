#include "shell/AppListPane.h"

#include "foundation/ConfigItem.h"
#include "foundation/widgets/CommandRegistry.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "common/Worker.h"
#include "shell/UMain.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const char* const kPlaceholder = "Search an eCTD application by ID or Description";

// A row of the three views: sorts by the shared list-view rule.
class TAppRow : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareListTexts(text(column), other.text(column), column) < 0;
    }
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void Notice(const QString& text) { TalveraMessageDlg(text, TalveraCaption(), mtWarning, {mbOK}); }

bool Ask(const QString& text)
{
    return TalveraMessageDlg(text, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes;
}

} // namespace

TAppListPane::TAppListPane(TMainWindowServices& services, QWidget* parentWidget, QObject* parent)
    : QObject(parent), m_services(services)
{
    CreateWidgets(parentWidget);
    m_discovery = new TWorker(this);
    m_recorder = new TWorker(this);
    connect(m_recorder, &TWorker::finished, this, [this] { RecordNextOpening(); });
    connect(m_discovery, &TWorker::finished, this, [this](bool stopped) {
        if (tbtnStopDiscovery) tbtnStopDiscovery->hide();
        if (tbtnRefresh) tbtnRefresh->setEnabled(true);
        if (m_findNew) m_findNew->setEnabled(true);
        ShowDiscoveryStatus(QString());
        if (stopped) WriteLog(QStringLiteral("Discovery stopped; the application list is unchanged"));
    });

    pmAppList = new QMenu(m_pages);
    pmAppList->setObjectName(QStringLiteral("pmAppList"));
    mniOpenAppList = pmAppList->addAction(QStringLiteral("Open"));
    mniOpenAppList->setObjectName(QStringLiteral("mniOpenAppList"));
    mniAddAppToFavorites = pmAppList->addAction(QStringLiteral("Add To Favorites"));
    mniAddAppToFavorites->setObjectName(QStringLiteral("mniAddAppToFavorites"));
    Removefromlist1 = pmAppList->addAction(QStringLiteral("Remove from this list"));
    Removefromlist1->setObjectName(QStringLiteral("Removefromlist1"));
    connect(mniOpenAppList, &QAction::triggered, this, [this] { mniOpenAppListClick(); });
    connect(mniAddAppToFavorites, &QAction::triggered, this, [this] { mniAddAppToFavoritesClick(); });
    connect(Removefromlist1, &QAction::triggered, this, [this] { Removefromlist1Click(); });
    connect(pmAppList, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : pmAppList->actions()) a->setVisible(true);
        mniAddAppToFavorites->setVisible(m_pages->currentWidget() != m_favoritesPage);
    });

    QStyle* st = m_pages->style();
    auto button = [&](QWidget* row, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(row);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setIcon(st->standardIcon(icon));
        b->setAutoRaise(true);
        row->layout()->addWidget(b);
        return b;
    };
    QWidget* appRow = NewToolRow(m_appPage, edtApplistSearch, "edtApplistSearch");
    tbtnRefresh = button(appRow, "tbtnRefresh",
                         QStringLiteral("Refresh eCTD application list from the last discovering location"),
                         QStyle::SP_BrowserReload);
    tbtnStopDiscovery =
        button(appRow, "tbtnStopDiscovery", QStringLiteral("Stop discovering submissions"), QStyle::SP_BrowserStop);
    tbtnStopDiscovery->hide();
    tbtnRemoveAll =
        button(appRow, "tbtnRemoveAll", QStringLiteral("Remove all from list"), QStyle::SP_DialogDiscardButton);
    QWidget* vhRow = NewToolRow(m_historyPage, Edit1, "Edit1");
    tbtnRemoveAllVH =
        button(vhRow, "tbtnRemoveAllVH", QStringLiteral("Remove all from list"), QStyle::SP_DialogDiscardButton);
    QWidget* favRow = NewToolRow(m_favoritesPage, Edit2, "Edit2");
    tbtnRemoveAllFav =
        button(favRow, "tbtnRemoveAllFav", QStringLiteral("Remove all from list"), QStyle::SP_DialogDiscardButton);
    connect(tbtnRefresh, &QToolButton::clicked, this, [this] { mniRefreshAppListClick(); });
    connect(tbtnStopDiscovery, &QToolButton::clicked, this, [this] { StopDiscovery(); });
    connect(tbtnRemoveAll, &QToolButton::clicked, this, [this] { tbtnRemoveAllClick(); });
    connect(tbtnRemoveAllVH, &QToolButton::clicked, this, [this] { tbtnRemoveAllVHClick(); });
    connect(tbtnRemoveAllFav, &QToolButton::clicked, this, [this] { tbtnRemoveAllFavClick(); });

    for (QTreeWidget* v : {m_appView, m_historyView, m_favoritesView}) SetupView(v);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { pcApplistChange(); });
    CreateCommands();
}

void TAppListPane::CreateCommands()
{
    TCommandRegistry& commands = m_services.Commands();
    const auto command = [this, &commands](const char* id, const char* name, const QString& caption) {
        return commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption);
    };
    m_findNew = command("Tools.DiscoverSubmissions", "FindNew1", QStringLiteral("&Discover Submissions..."));
    connect(m_findNew, &QAction::triggered, this, [this] { FindNew1Click(); });
    // Each page brings the list's area back when it was minimised or closed.
    const struct {
        const char* id;
        const char* name;
        QString caption;
        QWidget* page;
    } pages[] = {{"View.ApplicationList", "ApplicationList1", QStringLiteral("Application &List"), m_appPage},
                 {"View.ViewingHistory", "ViewingHistory1", QStringLiteral("Viewing H&istory"), m_historyPage},
                 {"View.Favorites", "Favorites1", QStringLiteral("F&avorites"), m_favoritesPage}};
    for (const auto& p : pages)
        connect(command(p.id, p.name, p.caption), &QAction::triggered, this, [this, page = p.page] {
            emit listAreaRequested();
            ShowPage(page);
        });
}

TAppListPane::~TAppListPane() { ShutdownDiscovery(); }

void TAppListPane::CreateWidgets(QWidget* parentWidget)
{
    m_root = NewNamedPanel(parentWidget, "pnlApplist");
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_hint = NewNamedPanel(m_root, "pnlApplistHint");
    auto* hint = new QVBoxLayout(m_hint);
    hint->setContentsMargins(0, 0, 0, 0);
    m_instructions = new QTextBrowser(m_hint);
    m_instructions->setObjectName(QStringLiteral("WebBrowserApplist"));
    m_instructions->setFrameShape(QFrame::NoFrame);
    m_instructions->setMaximumHeight(70);
    hint->addWidget(m_instructions);
    layout->addWidget(m_hint);
    m_pages = new QTabWidget(m_root);
    m_pages->setObjectName(QStringLiteral("pcApplist"));
    m_pages->setDocumentMode(true);
    // Every tab stays in sight beside the corner buttons; beside the search results on a small
    // screen the captions give way to theirs.
    m_pages->setUsesScrollButtons(false);
    m_pages->setElideMode(Qt::ElideRight);
    const QStringList appColumns = {QString(),
                                    QStringLiteral("Region"),
                                    QStringLiteral("ID"),
                                    QStringLiteral("Format"),
                                    QStringLiteral("Description"),
                                    QStringLiteral("File Location")};
    QStringList historyColumns = appColumns;
    historyColumns.last() = QStringLiteral("eCTD Application Path");
    const auto page = [this](const char* name, const QString& caption, const char* listName, const QStringList& columns,
                             QTreeWidget*& view) {
        QWidget* w = NewNamedTabPage(m_pages, name, caption);
        view = NewNamedListView(w, listName, columns);
        const int widths[] = {32, 60, 120, 60, 150, 600};
        for (int i = 0; i < 6; ++i) view->setColumnWidth(i, widths[i]);
        w->layout()->addWidget(view);
        return w;
    };
    m_appPage = page("tsApplist", QStringLiteral("Application List"), "lvAppList", appColumns, m_appView);
    m_historyPage =
        page("tsViewinghistory", QStringLiteral("Viewing History"), "lvViewinghistory", historyColumns, m_historyView);
    m_favoritesPage = page("tsFavorites", QStringLiteral("Favorites"), "lvFavorites", historyColumns, m_favoritesView);
    layout->addWidget(m_pages, 1);
}

void TAppListPane::SetInstructions(const QUrl& Page) { m_instructions->setSource(Page); }

void TAppListPane::ShowApplicationListPage()
{
    m_pages->setCurrentWidget(m_appPage);
    if (m_appView->topLevelItemCount() > 0) m_hint->hide();
}

QWidget* TAppListPane::NewToolRow(QWidget* page, QLineEdit*& search, const char* searchName)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    search = new QLineEdit(row);
    search->setObjectName(QString::fromLatin1(searchName));
    search->setPlaceholderText(QString::fromLatin1(kPlaceholder));
    search->setClearButtonEnabled(true);
    layout->addWidget(search, 1);
    auto* menuButton = new QToolButton(row);
    menuButton->setObjectName(QString::fromLatin1(searchName) + QStringLiteral("Menu"));
    menuButton->setText(QStringLiteral("..."));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(pmAppList);
    menuButton->setToolTip(page == m_favoritesPage ? QStringLiteral("Open or Remove from this list")
                                                   : QStringLiteral("Open, Add to Favorites or Remove from this list"));
    layout->addWidget(menuButton);
    if (auto* pageLayout = qobject_cast<QVBoxLayout*>(page->layout())) pageLayout->insertWidget(0, row);
    QTreeWidget* view = page == m_appPage ? m_appView : page == m_historyPage ? m_historyView : m_favoritesView;
    // The boxes filter the rows of their page by ID or description.
    connect(search, &QLineEdit::textChanged, this, [this, view](const QString& text) { FilterRows(view, text); });
    return row;
}

void TAppListPane::FilterRows(QTreeWidget* view, const QString& text)
{
    const QString t = text.trimmed();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        const bool match = t.isEmpty() || row->text(2).contains(t, Qt::CaseInsensitive)
            || row->text(4).contains(t, Qt::CaseInsensitive);
        row->setHidden(!match);
    }
}

void TAppListPane::SetupView(QTreeWidget* view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setMouseTracking(true);
    view->header()->setSectionsClickable(true);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { pmAppList->popup(view->viewport()->mapToGlobal(pos)); });
    connect(view, &QTreeWidget::itemDoubleClicked, this,
            [this, view](QTreeWidgetItem* row, int) { OpenRow(view, row); });
    connect(view, &QTreeWidget::itemPressed, this, [this, view](QTreeWidgetItem* row, int column) {
        if (column == 0 && QApplication::mouseButtons() == Qt::LeftButton) OpenRow(view, row);
    });
    // Each view keeps its own direction; a click sorts in it, then turns it round.
    connect(view->header(), &QHeaderView::sectionClicked, this, [view, ascending = true](int column) mutable {
        if (column == 0) return;
        view->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    });
}

// ---- Rows and entries ----

TProviderApp* TAppListPane::EntryOf(QTreeWidgetItem* row) const
{
    return row ? reinterpret_cast<TProviderApp*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TAppListPane::NewRow(TProviderApp* app) const
{
    auto* row = new TAppRow;
    row->setText(1, app->Region);
    row->setText(2, app->ID);
    row->setText(3, app->Format);
    row->setText(4, app->Description);
    row->setText(5, app->PathOrURL);
    row->setIcon(0, m_pages->style()->standardIcon(QStyle::SP_DirIcon));
    row->setToolTip(0, QStringLiteral("Open this application"));
    row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(app)));
    return row;
}

QTreeWidget* TAppListPane::ShownView() const
{
    QWidget* page = m_pages->currentWidget();
    if (page == m_historyPage) return m_historyView;
    if (page == m_favoritesPage) return m_favoritesView;
    return m_appView;
}

TProviderApp* TAppListPane::FirstEntryWithPath(const QString& path) const
{
    for (const auto& app : m_list)
        if (app->PathOrURL == path) return app.get();
    return nullptr;
}

bool TAppListPane::IsAppInListView(const TProviderApp* App, QTreeWidget* View) const
{
    if (!App || !View) return false;
    for (int i = 0; i < View->topLevelItemCount(); ++i) {
        const TProviderApp* shown = EntryOf(View->topLevelItem(i));
        if (shown && shown->PathOrURL == App->PathOrURL) return true;
    }
    return false;
}

void TAppListPane::DropRowsOf(const TProviderApp* app)
{
    for (QTreeWidget* v : {m_appView, m_historyView, m_favoritesView})
        for (int i = v->topLevelItemCount() - 1; i >= 0; --i)
            if (EntryOf(v->topLevelItem(i)) == app) delete v->takeTopLevelItem(i);
}

void TAppListPane::SyncKnownApplications()
{
    QList<TKnownApplication>& known = m_services.Catalog().ReadOptions.KnownApplications;
    known.clear();
    for (const auto& app : m_list) {
        if (!app) continue;
        TKnownApplication entry;
        entry.ID = app->ID;
        entry.Region = app->Region;
        for (const auto& other : app->MyOtherSequencesList)
            if (other) entry.OtherSequences.append({other->ApplicationNum, other->SequenceNum, other->SequencePath});
        known.append(entry);
    }
}

void TAppListPane::ClearAppListView(QTreeWidget* AListView)
{
    if (AListView) AListView->clear();
}

void TAppListPane::ClearECTDAppList()
{
    for (QTreeWidget* v : {m_appView, m_historyView, m_favoritesView}) v->clear();
    m_list.clear();
    SyncKnownApplications();
}

// ---- Loading and filling ----

void TAppListPane::LoadAppListToTab(const QString& AXmlFile)
{
    if (!QFileInfo::exists(AXmlFile)) return;
    bool damaged = false;
    TAppList entries = ReadAppListFile(AXmlFile, &damaged);
    if (damaged) return;
    for (QTreeWidget* v : {m_appView, m_historyView, m_favoritesView}) ClearAppListView(v);
    m_list.clear();
    for (auto& app : entries) {
        m_appView->addTopLevelItem(NewRow(app.get()));
        m_list.push_back(std::move(app));
    }
    SortAppListByOpenedTime(m_list);
    SyncKnownApplications();
}

void TAppListPane::FillApplicationList(QTreeWidget* View)
{
    for (const auto& app : m_list)
        if (!IsAppInListView(app.get(), View)) View->addTopLevelItem(NewRow(app.get()));
}

void TAppListPane::FillFavoritesList(QTreeWidget* View)
{
    for (const auto& app : m_list)
        if (app->IsInFavorites && !IsAppInListView(app.get(), View)) View->insertTopLevelItem(0, NewRow(app.get()));
}

void TAppListPane::FillViewingHistoryList(QTreeWidget* View)
{
    for (const auto& app : m_list)
        if (app->OpenedDatetime != QLatin1String("0") && !IsAppInListView(app.get(), View))
            View->insertTopLevelItem(0, NewRow(app.get()));
}

void TAppListPane::HideBrowserInApplist()
{
    if (m_appView->topLevelItemCount() > 0 && m_hint) m_hint->hide();
}

void TAppListPane::pcApplistChange()
{
    QWidget* page = m_pages->currentWidget();
    if (page == m_historyPage)
        FillViewingHistoryList(m_historyView);
    else if (page == m_favoritesPage)
        FillFavoritesList(m_favoritesView);
    else
        FillApplicationList(m_appView);
}

void TAppListPane::ShowPage(QWidget* Page)
{
    if (m_pages->currentWidget() != Page)
        m_pages->setCurrentWidget(Page); // runs pcApplistChange
    else
        pcApplistChange();
}

// ---- Changes ----

void TAppListPane::RecordApplicationOpened(const QString& PathIn)
{
    const QString Path = paths::WithTrailingSlash(paths::ToDiskPath(PathIn));
    const QString now = FormatOpenedTime(QDateTime::currentDateTime());
    if (!FirstEntryWithPath(Path) || IsRecordingOpenings()) {
        // Identifying a folder reads its sequences' regional files (all of them for a US 3.3
        // application): on a worker, so that the end of the open does not hold the window. The
        // openings are recorded in their order.
        m_openingsToRecord.append({Path, now});
        RecordNextOpening();
        return;
    }
    WaitCursor cursor;
    bool ok = true;
    std::unique_ptr<TProviderApp> added = RecordOpenedInAppListFile(GetAppListFileName(), Path, now, &ok);
    if (!ok) WriteLog(QStringLiteral("The opening of %1 is not recorded in the application list").arg(Path));
    ShowOpened(Path, now, std::move(added));
}

bool TAppListPane::IsRecordingOpenings() const { return m_recorder->IsRunning() || !m_openingsToRecord.isEmpty(); }

void TAppListPane::RecordNextOpening()
{
    if (m_recorder->IsRunning() || m_openingsToRecord.isEmpty()) return;
    const std::pair<QString, QString> next = m_openingsToRecord.takeFirst();
    const QString path = next.first;
    const QString now = next.second;
    m_recorder->Start([this, path, now, file = GetAppListFileName()](TWorker& w) {
        bool ok = true;
        // The file has a lock of its own; the list in memory changes on the main thread only.
        auto added = std::make_shared<std::unique_ptr<TProviderApp>>(RecordOpenedInAppListFile(file, path, now, &ok));
        w.Post([this, path, now, ok, added] {
            if (!ok) WriteLog(QStringLiteral("The opening of %1 is not recorded in the application list").arg(path));
            ShowOpened(path, now, std::move(*added));
        });
    });
}

void TAppListPane::ShowOpened(const QString& Path, const QString& Now, std::unique_ptr<TProviderApp> Added)
{
    // The list may have learnt of the folder meanwhile (a discovery read the file again).
    if (Added && !FirstEntryWithPath(Path)) {
        Added->OpenedDatetime = Now;
        m_list.insert(m_list.begin(), std::move(Added));
        SyncKnownApplications();
    } else if (TProviderApp* app = FirstEntryWithPath(Path)) {
        app->OpenedDatetime = Now;
    }
    FillViewingHistoryList(m_historyView);
    // The history shows the most recent opening first, also for an entry it showed already.
    if (QTreeWidget* history = m_historyView) {
        const TProviderApp* opened = FirstEntryWithPath(Path);
        for (int i = 1; opened && i < history->topLevelItemCount(); ++i) {
            if (EntryOf(history->topLevelItem(i)) != opened) continue;
            const bool wasCurrent = history->currentItem() == history->topLevelItem(i);
            QTreeWidgetItem* row = history->takeTopLevelItem(i);
            history->insertTopLevelItem(0, row);
            if (wasCurrent) history->setCurrentItem(row);
            break;
        }
    }
    pcApplistChange();
}

void TAppListPane::AddAppToFavorites(QTreeWidget* View)
{
    TProviderApp* app = EntryOf(View ? View->currentItem() : nullptr);
    if (!app) return;
    if (app->IsInFavorites) {
        Notice(LangText("msg.favorites.exists", "The application is already in the Favorites."));
        return;
    }
    const QString file = GetAppListFileName();
    if (!QFileInfo::exists(file)) return;
    WaitCursor cursor;
    SetAppListFileFavorite(file, app->PathOrURL);
    app->IsInFavorites = true;
    if (TProviderApp* first = FirstEntryWithPath(app->PathOrURL)) first->IsInFavorites = true;
}

void TAppListPane::RemoveApplicationFromList(QTreeWidget* aListView, TProviderApp* aProviderApp,
                                             TOperationType aOperationType)
{
    Q_UNUSED(aListView);
    if (!aProviderApp) return;
    WaitCursor cursor;
    const QString path = aProviderApp->PathOrURL;
    // A file gone since the pane was filled has nothing to change; the pane still follows.
    ChangeAppListFileEntry(GetAppListFileName(), path, aOperationType);
    switch (aOperationType) {
    case optRemove: {
        // The last entry with the path goes; rows showing it go with it.
        for (auto it = m_list.rbegin(); it != m_list.rend(); ++it) {
            if ((*it)->PathOrURL != path) continue;
            DropRowsOf(it->get());
            m_list.erase(std::next(it).base());
            break;
        }
        SyncKnownApplications();
        break;
    }
    case optUpdateTime:
        aProviderApp->OpenedDatetime = QStringLiteral("0");
        if (TProviderApp* first = FirstEntryWithPath(path)) first->OpenedDatetime = QStringLiteral("0");
        break;
    case optUpdateFavorites:
        aProviderApp->IsInFavorites = false;
        if (TProviderApp* first = FirstEntryWithPath(path)) first->IsInFavorites = false;
        break;
    }
}

void TAppListPane::RemoveAllFromList(QTreeWidget* aListView, TOperationType aOperationType)
{
    if (!aListView || aListView->topLevelItemCount() == 0) return;
    WaitCursor cursor;
    QStringList paths;
    for (int i = 0; i < aListView->topLevelItemCount(); ++i) {
        TProviderApp* app = EntryOf(aListView->topLevelItem(i));
        if (!app) continue;
        paths << app->PathOrURL;
        TProviderApp* first = FirstEntryWithPath(app->PathOrURL);
        for (TProviderApp* a : {app, first}) {
            if (!a) continue;
            if (aOperationType == optUpdateTime)
                a->OpenedDatetime = QStringLiteral("0");
            else
                a->IsInFavorites = false;
        }
    }
    ChangeAppListFileEntries(GetAppListFileName(), paths, aOperationType);
}

// ---- Commands ----

void TAppListPane::OpenRow(QTreeWidget* view, QTreeWidgetItem* row)
{
    TProviderApp* app = EntryOf(row);
    if (!app) return;
    const QString folder = row->text(5);
    if (QFileInfo(paths::ToDiskPath(folder)).isDir()) {
        emit openFolderRequested(folder);
        return;
    }
    Notice(LangText("str.application.path.not.exist", "The application folder does not exist any more."));
    RemoveApplicationFromList(view, app, optRemove);
    // RemoveApplicationFromList dropped the rows of the entry it freed; this row may show
    // another entry with the same path.
    for (QTreeWidget* v : {m_appView, m_historyView, m_favoritesView})
        for (int i = v->topLevelItemCount() - 1; i >= 0; --i)
            if (v->topLevelItem(i) == row) delete v->takeTopLevelItem(i);
}

void TAppListPane::mniOpenAppListClick()
{
    QTreeWidget* view = ShownView();
    if (!view->currentItem()) {
        Notice(LangText("str.nothing.selected", "Nothing is selected."));
        return;
    }
    OpenRow(view, view->currentItem());
}

void TAppListPane::mniAddAppToFavoritesClick()
{
    QTreeWidget* view = ShownView();
    if (view == m_favoritesView) return;
    if (!view->currentItem()) {
        Notice(LangText("str.nothing.selected", "Nothing is selected."));
        return;
    }
    AddAppToFavorites(view);
}

void TAppListPane::Removefromlist1Click()
{
    QTreeWidget* view = ShownView();
    QTreeWidgetItem* row = view->currentItem();
    if (!row) {
        Notice(LangText("str.nothing.selected", "Nothing is selected."));
        return;
    }
    const TOperationType op = view == m_appView ? optRemove
        : view == m_historyView                 ? optUpdateTime
                                                : optUpdateFavorites;
    TProviderApp* app = EntryOf(row);
    RemoveApplicationFromList(view, app, op);
    const int index = view->indexOfTopLevelItem(row);
    if (index >= 0) delete view->takeTopLevelItem(index);
}

void TAppListPane::tbtnRemoveAllClick()
{
    if (!Ask(QStringLiteral("Are you sure you want to remove all eCTD applications from the list? If yes, the Viewing "
                            "History and Favorites will be clear too.")))
        return;
    ClearECTDAppList();
    DeleteAppListFile(GetAppListFileName());
}

void TAppListPane::tbtnRemoveAllVHClick()
{
    if (m_historyView->topLevelItemCount() == 0) return;
    if (!Ask(QStringLiteral("Are you sure you want to remove all eCTD applications from the list?"))) return;
    RemoveAllFromList(m_historyView, optUpdateTime);
    m_historyView->clear();
}

void TAppListPane::tbtnRemoveAllFavClick()
{
    if (m_favoritesView->topLevelItemCount() == 0) return;
    if (!Ask(QStringLiteral("Are you sure you want to remove all eCTD applications from the list?"))) return;
    RemoveAllFromList(m_favoritesView, optUpdateFavorites);
    m_favoritesView->clear();
}

void TAppListPane::mniRefreshAppListClick()
{
    const QString dir = m_services.Config().DiscoverSubmissionsDir.trimmed();
    if (!dir.isEmpty()) {
        RunDiscoverSubmissionsThd(dir);
        return;
    }
    for (int i = m_appView->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_appView->topLevelItem(i);
        if (QFileInfo(paths::ToDiskPath(row->text(5))).isDir()) continue;
        TProviderApp* app = EntryOf(row);
        RemoveApplicationFromList(m_appView, app, optRemove);
        const int index = m_appView->indexOfTopLevelItem(row);
        if (index >= 0) delete m_appView->takeTopLevelItem(index);
    }
}

void TAppListPane::FindNew1Click()
{
    if (IsDiscovering()) {
        m_services.ShowStatusText(QStringLiteral("Discovering Submissions..."));
        return;
    }
    QString folder;
    if (!BrowseForFolder(LangText("msg.mainunit.select.app.or.subm.folder"), QString(), folder, true,
                         m_services.MessageOwner()))
        return;
    WaitCursor cursor;
    folder = paths::WithTrailingSlash(paths::ToDiskPath(folder.trimmed()));
    if (!QFileInfo(folder).isDir()) return;
    m_services.Config().DiscoverSubmissionsDir = folder;
    m_services.SaveConfig();
    RunDiscoverSubmissionsThd(folder);
}

// ---- Discovery ----

bool TAppListPane::IsDiscovering() const { return m_discovery->IsRunning(); }

void TAppListPane::StopDiscovery() { m_discovery->RequestStop(); }

void TAppListPane::ShutdownDiscovery()
{
    if (m_discovery) m_discovery->Shutdown();
    m_openingsToRecord.clear();
    if (m_recorder) m_recorder->Shutdown();
}

void TAppListPane::ShowDiscoveryStatus(const QString& Status)
{
    m_services.ShowStatusText(Status);
    if (OnDiscoveryStatus) OnDiscoveryStatus(Status);
}

void TAppListPane::ReloadAppListAfterDiscovery()
{
    const QString file = GetAppListFileName();
    if (!QFileInfo::exists(file)) return;
    m_pages->blockSignals(true);
    m_pages->setCurrentWidget(m_appPage);
    m_pages->blockSignals(false);
    LoadAppListToTab(file);
    HideBrowserInApplist();
}

bool TAppListPane::RunDiscoverSubmissionsThd(const QString& SubmissionsDir)
{
    const QString dir = paths::WithTrailingSlash(paths::ToDiskPath(SubmissionsDir.trimmed()));
    const QString file = GetAppListFileName();
    const bool started = m_discovery->Start([this, dir, file](TWorker& w) {
        if (!QFileInfo(dir).isDir()) return;
        // The walk never waits for the window: what it hands over is queued, in order. The new
        // list is written beside the old one and takes its place on the main thread, so a Stop
        // clicked before that moment leaves the old list as it was.
        const QString pending = file + QStringLiteral(".discovered");
        bool written = false;
        try {
            bool stopped = false;
            bool statusShown = false;
            const QStringList folders = FindApplicationFolders(
                dir, &w.StopFlag(),
                [&](const QString&) {
                    if (statusShown) return;
                    statusShown = true;
                    w.Post([this] { ShowDiscoveryStatus(QStringLiteral("Discovering Submissions...")); });
                },
                &stopped);
            written = !stopped && WriteAppListFile(pending, folders, &w.StopFlag());
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Discovery failed: ") + QString::fromUtf8(e.what()));
        }
        w.Post([this, &w, written, pending, file] {
            const bool completed = written && !w.StopRequested()
                && std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(file).constData()) == 0;
            if (completed)
                ReloadAppListAfterDiscovery();
            else
                QFile::remove(pending);
            emit discoveryFinished(completed);
        });
    });
    if (!started) return false;
    if (tbtnStopDiscovery) tbtnStopDiscovery->show();
    if (tbtnRefresh) tbtnRefresh->setEnabled(false);
    if (m_findNew) m_findNew->setEnabled(false);
    return true;
}
