/*
 * Runs the list of bookmarks: its popup menu, opening, removal, sorting and clearing. Each row
 * carries the address of its TOfflineNodeInfo record, and the commands on one bookmark start from
 * the first selected row and reach the record through it. Opening looks for the bookmark's item in
 * the document shown and hands it to the tabs, or falls back to the local file. Removal and
 * clearing go through the document info, so that the stored bookmarks and the rows change
 * together.
 */
#include "shell/BookmarksPane.h"

#include "documents/DocumentTabs.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ListRecords.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "shell/DocumentInfo.h"
#include "trees/MatchItemInfo.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The record's address is kept as a quintptr in column 0 under Qt::UserRole. A row whose data was
// emptied converts to 0, so it gives null just as a null row does, and callers need a single test.
TOfflineNodeInfo* RecordOf(QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<TOfflineNodeInfo*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

} // namespace

TBookmarksPane::TBookmarksPane(TMainWindowServices& Services, TBookmarksPaneHost& Host, TDocumentInfo& Info,
                               TDocumentTabs& Tabs, QTreeWidget* List, QTabWidget* Pages, QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_info(Info), m_tabs(Tabs), m_list(List), m_pages(Pages)
{
    PMOffline = new QMenu(m_list);
    PMOffline->setObjectName(QStringLiteral("PMOffline"));
    miOpen = PMOffline->addAction(QStringLiteral("&Open"));
    miOpen->setObjectName(QStringLiteral("MenuItem4"));
    miRemove = PMOffline->addAction(QStringLiteral("&Remove"));
    miRemove->setObjectName(QStringLiteral("MenuItem5"));
    miRemoveAll = PMOffline->addAction(QStringLiteral("Remove &All"));
    miRemoveAll->setObjectName(QStringLiteral("MenuItem7"));
    // The actions are set up again before each popup, since the selection and the document shown
    // may have changed since the last one.
    connect(PMOffline, &QMenu::aboutToShow, this, [this] { PMOfflinePopup(); });
    connect(miOpen, &QAction::triggered, this, [this] { lvOfflineListDblClick(); });
    connect(miRemove, &QAction::triggered, this, [this] { MenuItem5Click(); });
    connect(miRemoveAll, &QAction::triggered, this, [this] { MenuItem7Click(); });

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this list, Qt gives the position in viewport coordinates, so the
    // viewport and not the list maps it to the screen; otherwise the menu would be off by the
    // header's height.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMOffline->popup(m_list->viewport()->mapToGlobal(at)); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { lvOfflineListDblClick(); });
    // QHeaderView emits sectionClicked only while its sections are clickable, so sorting by a
    // header click depends on this.
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortListViewByColumn(c); });
}

TOfflineNodeInfo* TBookmarksPane::SelectedBookmark() const
{
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    return rows.isEmpty() ? nullptr : RecordOf(rows.first());
}

void TBookmarksPane::PMOfflinePopup()
{
    TOfflineNodeInfo* b = SelectedBookmark();
    // Without a bookmark the whole menu is hidden. Enabling everything first undoes a miOpen left
    // disabled by an earlier popup.
    for (QAction* a : PMOffline->actions()) {
        a->setVisible(b != nullptr);
        a->setEnabled(true);
    }
    if (!b) return;
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    PItemNodeInfo item = shown ? FindItemNodeInfoByFileName(*shown, b->OriginalURL) : nullptr;
    // Open needs an item of the document shown whose file name matches OriginalURL, and that
    // item's leaf must not have the operation "delete". An item that has no leaf leaves Open
    // enabled.
    if (!item) {
        miOpen->setEnabled(false);
    } else if (const TLeafInfo* leaf = GetLeafInfoOfNode(item)) {
        if (leaf->operation == QLatin1String("delete")) miOpen->setEnabled(false);
    }
}

void TBookmarksPane::lvOfflineListDblClick()
{
    TOfflineNodeInfo* b = SelectedBookmark();
    if (!b) return;
    const bool handoff = m_services.IsHandShakeProtocol();
    // Under the handshake protocol neither test is made. Otherwise the local file must exist and
    // the bookmark must belong to the open application, or a warning naming the file ends the
    // call.
    if (!handoff && (!QFileInfo::exists(b->LocalFileName) || !m_info.BelongsToOpenApplication(*b))) {
        QString text = LangText("msg.mainunit.file.cannot.open");
        // The translated text may or may not have a place for the name: "Cannot open %s" takes the
        // file in place of %s, while "Cannot open" gets a space and the file at its end.
        text = text.contains(QLatin1String("%s")) ? text.replace(QLatin1String("%s"), b->LocalFileName)
                                                  : text + QLatin1Char(' ') + b->LocalFileName;
        TalveraMessageDlg(text, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    PItemNodeInfo item = shown ? FindItemNodeInfoByFileName(*shown, b->OriginalURL) : nullptr;
    if (item) {
        // A document that already has a tab is only brought forward, so opening a bookmark twice
        // does not make a second tab.
        if (m_tabs.ActivateTabOf(item)) {
            m_tabs.pcContentChange();
            return;
        }
        item->NeedFreeManually = false;
        emit tocPageRequested();
        // The bookmarked item is shown in the table of contents before it opens; its tab keeps
        // the row it was shown at.
        TVirtualStringTree* toc = m_host.BookmarksTocTree();
        // Without a tree the node stays null and the document still opens, just with no row to go
        // back to.
        TVirtualNode* node = toc ? MatchItemInfoToATreeV(item, toc) : nullptr;
        m_tabs.OpenDocFile(item, true, TTreeRow{toc, node});
        return;
    }
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    // Reached when no document is shown or none of its items matches OriginalURL: the local copy
    // is opened by its path, tied to the bookmark's row instead of a tree item.
    m_tabs.OpenPlainFile(b->LocalFileName, rows.isEmpty() ? nullptr : TDocumentInfo::BookmarkTree(rows.first()));
}

// The stored bookmark goes first, and only when that succeeds do the row and its record follow.
// With no file name or a failed removal the list stays as it was, so it keeps matching the file.
void TBookmarksPane::MenuItem5Click()
{
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    if (rows.isEmpty()) return;
    QTreeWidgetItem* row = rows.first();
    TOfflineNodeInfo* b = RecordOf(row);
    if (!b) return;
    const QString file = m_info.OfflineInfoFileName();
    // The row goes with the bookmark it was made from, wherever sorting put either.
    if (file.isEmpty() || !RemoveOfflineNodeInfo(file, *b)) return;
    // The address is cleared before the record is deleted, so that anything reading the row while
    // it is being taken down finds null and not a dangling pointer.
    row->setData(0, Qt::UserRole, QVariant());
    delete b;
    delete row;
}

// Clears without asking here; ToolButton10Click puts its question before the same call.
void TBookmarksPane::MenuItem7Click() { m_info.ClearOfflineList(); }

void TBookmarksPane::SortListViewByColumn(int Column)
{
    // From the initial -1 and 1, clicking column 2 sorts it ascending (1), clicking it again
    // descending (-1), and then clicking column 0 starts ascending again.
    m_sortDirection = Column == m_sortColumn ? -m_sortDirection : 1;
    m_sortColumn = Column;
    // takeTopLevelItem hands each row over to this method, so the rows belong to nobody else until
    // addTopLevelItems gives them back; leaving in between would lose them.
    QList<QTreeWidgetItem*> rows;
    while (m_list->topLevelItemCount() > 0) rows << m_list->takeTopLevelItem(0);
    const int column = Column;
    // The order rule of the program's lists: sizes by size, numbers by value, other texts
    // ignoring case.
    const bool ascending = m_sortDirection > 0;
    // Both directions use a strict comparison, as std::stable_sort requires: equal rows must
    // compare false either way. They keep their present order, so sorting by one column and then
    // another leaves ties in the earlier order.
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = CompareListTexts(a->text(column), b->text(column), column);
        return ascending ? order < 0 : order > 0;
    });
    m_list->addTopLevelItems(rows);
}

bool TBookmarksPane::ToolButton10Click()
{
    // Page 0 holds the search results, and any other index counts as the bookmarks. An empty page
    // returns false before the question is put, and so does any answer but OK.
    if (m_pages->currentIndex() != 0) {
        if (m_list->topLevelItemCount() == 0) return false;
        if (TalveraMessageDlg(LangText("msg.mainunit.confirm.clear.mybriefcase"), TalveraCaption(), mtConfirmation,
                              {mbOK, mbCancel})
            != mrOk)
            return false;
        m_info.ClearOfflineList();
        return true;
    }
    if (!m_host.BookmarksSearchResultsShown()) return false;
    if (TalveraMessageDlg(LangText("msg.mainunit.confirm.clear.searchresult"), TalveraCaption(), mtConfirmation,
                          {mbOK, mbCancel})
        != mrOk)
        return false;
    m_host.ClearBookmarksSearchResults();
    return true;
}

void TBookmarksPane::ShowBookmarksPage()
{
    emit paneRequested();
    // Index 1 must stay the bookmarks page and 0 the search results, as ToolButton10Click tells
    // them apart by the same numbers.
    m_pages->setCurrentIndex(1);
}
