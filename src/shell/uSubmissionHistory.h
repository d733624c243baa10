#pragma once
// "Revisions and Lifecycle Status": every version of one document across the sequences of the
// open application, each locatable in its tree and openable in a tab; and the "Please wait..."
// window of the study view.

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TDocumentHub;
class TLoadingAnimation;
class TOpenedApplication;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TVirtualStringTree;
struct TVirtualNode;

class TFrmSubmissionHistory : public QDialog {
    Q_OBJECT
public:
    // The window lists versions in the application `Hub` shows (none without one); it closes,
    // emptied, when that application is about to be replaced.
    explicit TFrmSubmissionHistory(TDocumentHub* Hub = nullptr, QWidget* parent = nullptr);

    // The tree whose leaves the rows stand for.
    QPointer<QTreeView> myVSTTree;
    QTreeWidget* lvHistory = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnOpen = nullptr;

    // Fills the list with the versions of `Leaf` (oldest first) and selects the row of the
    // sequence of `Leaf`. `StudyFile`: `Leaf` is the linked leaf of a study document (always
    // "sequence/ID"; no modified file without a known predecessor).
    void FillVersions(TLeafInfo* Leaf, QTreeView* Tree, bool StudyFile = false);
    // The leaf a row stands for.
    static TLeafInfo* RowLeaf(const QTreeWidgetItem* row);

    void lvHistoryClick();
    void lvHistoryDblClick();
    void btnOpenClick();
    void lvHistoryColumnClick(int column);

    // The navigation pane's pages and the pane itself, which the window is shown beside.
    void SetBesidePane(QWidget* Pages, QWidget* Pane)
    {
        m_besidePages = Pages;
        m_besidePane = Pane;
    }

signals:
    // The left pane is to show (a row is located in its tree next).
    void leftPaneRequested();
    // A record is to open in a new tab; `Tree` is the tree it belongs to.
    void openInNewTabRequested(PItemNodeInfo Record, QTreeView* Tree);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool TreeUsable() const;
    // The node of the row's leaf in the tree, focused and selected; null when it has none.
    TVirtualNode* LocateRow(QTreeWidgetItem* row);
    // The record a row's document opens from: its node's in the tree, or, for a version the
    // tree does not show (a replaced one in the current view), a record of this window.
    PItemNodeInfo RecordToOpen(QTreeWidgetItem* row);
    // Records of versions without a node; kept as long as the window, as the tabs may show them.
    std::vector<std::unique_ptr<TItemNodeInfo>> m_records;
    // The identifier column's own header while a Japanese regional leaf's list replaces it.
    QString m_savedHeader;
    // Closes the window and forgets its rows, its records and its tree.
    void Forget();
    TDocumentHub* m_hub = nullptr;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
    QPointer<QWidget> m_besidePages;
    QPointer<QWidget> m_besidePane;
};

// "Please wait..." while the study view is built: its picture turns while the window shows.
class TLoadingAnimation;

class TFrmWait : public QDialog {
    Q_OBJECT
public:
    explicit TFrmWait(QWidget* parent = nullptr);
    TLoadingAnimation* Image1 = nullptr;
    QLabel* lbWait = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
