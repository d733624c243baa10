#pragma once
// The routines through which the trees, tabs and lists put a document into one of the
// program's working lists: the bookmarks (the bookmarks pane and the offline workspace file of
// the open application or sequence) and the print list.

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ListRecords.h"
#include "foundation/SubmissionInfo.h"

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TMainWindowServices;
class TOpenedApplication;
class TEuEnvelope;
class TCHEnvelope;

class TDocumentInfo : public QObject {
    Q_OBJECT
public:
    // Makes the bookmarks' list and the top information bar, held by `parentWidget` until the
    // window lays them out.
    TDocumentInfo(TMainWindowServices& services, QWidget* parentWidget, QObject* parent);

    // The bookmarks' list ("lvOfflineList"); its rows own their TOfflineNodeInfo (Qt::UserRole of
    // column 0).
    QTreeWidget* BookmarksList() const { return m_offline; }
    // The top information bar above the document tabs ("PnlTopBar"), and the place at its right
    // end for the window's tools button (shown with the bar's document lines).
    QWidget* TopBar() const { return m_bar.PnlTopBar; }
    QWidget* TopBarToolsPlace() const { return m_bar.rzmbTools; }
    // Hides the bar's lines and tools (a page that is not a document is shown).
    void ClearTopLine();
    // Empties and hides the bar's lines, the country list and the tools (another application).
    void ResetTopLine();

    // The bookmarks file of an application, or of the sequence for a single sequence; "" for
    // none (null) and for other folders.
    static QString OfflineInfoFileName(const TOpenedApplication* Document);
    // That of the application shown.
    QString OfflineInfoFileName() const;

    // Bookmarks the document of a leaf or study leaf item (not a "delete" leaf); others are
    // ignored. A bookmark already listed gives the "msg.bookmark.exists" notice instead.
    // `Tree`: the tree the item is shown in, which a plain-file tab opened from the entry steps through.
    void AddToOfflineList(PItemNodeInfo Item, QTreeView* Tree = nullptr);
    // Bookmarks the documents of the items (one command, e.g. "Add To Bookmarks" of a section):
    // duplicates are found through an index and told in one notice; the sizes are read and the
    // file is written on a worker while the window waits (TWorkerWait), and a Cancel before the
    // file is written adds nothing.
    void AddToOfflineList(const QList<PItemNodeInfo>& Items, QTreeView* Tree);
    // One row for a record; the row takes it over. `Tree`: the tree the bookmarked item was shown
    // in, kept with the row (null: none known, as for bookmarks read from the file).
    void AddOfflineListItem(TOfflineNodeInfo* Node, QTreeView* Tree = nullptr);
    // The tree kept with a bookmark row; null when none is, or when it has gone.
    static QTreeView* BookmarkTree(const QTreeWidgetItem* Row);
    // Removes every bookmark of the open application or sequence (file and rows); nothing when
    // its file does not exist.
    void ClearOfflineList();
    // Replaces the rows by the bookmarks file of the open application or sequence.
    void LoadOfflineList();
    // Whether a bookmark names a document of the open application's folders (in hand-off mode
    // every bookmark of its file does).
    bool BelongsToOpenApplication(const TOfflineNodeInfo& Bookmark) const;
    // Frees the rows' records and removes the rows.
    void ClearRows();

    // Adds the documents of the leaf and study leaf items to the program's print list window, each
    // once; a local document missing on disk is not added. Their files are looked at on a worker
    // while the window waits, with the loading window's progress and Cancel (TFrmPrintList::AddDocuments).
    void AddToPrintList(const QList<PItemNodeInfo>& Items);

    // ---- The top information bar above the document tabs ----
    // Fills the bar for the item shown in the active tab (null: nothing changes): a leaf's
    // sequence, type, date, title and lifecycle picture; a file's path; other items hide it.
    void ShowDocumentTopLine(PItemNodeInfo Item);
    // A file shown without leaf data: its path, or the orphaned-file notice in red.
    void ShowTopLineFilePath(const QString& Path, bool Orphaned);
    // The upper line of an EU envelope record (country, sequence, application numbers, types;
    // the ATC codes of records before version 3.0) and of a Swiss envelope record.
    void SetTopLineInfoEu(const TEuEnvelope* EuEnvelope);
    void SetupToplineInfoCH(const TCHEnvelope* CHEnvelope);
    // The country list's choice: the upper line of the chosen country's record (nothing while
    // the list is being filled).
    void CbCountryListChange();

private:
    struct TTopBarWidgets {
        QWidget* PnlTopBar = nullptr;
        QLabel* LblTop01 = nullptr; // upper line, left
        QLabel* LblTop02 = nullptr; // upper line, right
        QLabel* LblTop03 = nullptr; // lower line
        QLabel* LblTop04 = nullptr;
        QLabel* imgStatus = nullptr;
        QComboBox* CbCountryList = nullptr;
        QWidget* rzmbTools = nullptr;
    };
    void CreateBookmarksList(QWidget* parentWidget);
    void CreateTopBar(QWidget* parentWidget);
    // The study, the document's file tag and title of a study tagging file's document, with the
    // lifecycle picture of the leaf it links.
    void ShowStudyTopLine(PItemNodeInfo Item);
    // The EU upper line of a leaf: one record, the record of the leaf's country, or the country list.
    void ShowEuTopLine(const TSubmissionInfo* Subm, const TLeafInfo* Leaf);
    bool m_fillingCountries = false;
    TMainWindowServices& m_services;
    QTreeWidget* m_offline = nullptr;
    TTopBarWidgets m_bar;
    int m_otherBookmarks = 0; // entries of the bookmarks file that belong to another folder
};
