#pragma once
// "Cross-references": the leaves that share a file, grouped by file, sequence and section; a leaf
// is located in its tree by a click and opens by a double click or "Open selected document".

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TOpenedApplication;
class TVirtualStringTree;
struct TVirtualNode;

class TFrmReferrencedSF : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReferrencedSF(QWidget* parent = nullptr);
    ~TFrmReferrencedSF() override;

    // Relative path of the file to open the list at; empty for none.
    QString fromTag;
    // Text of the heading and of the root node.
    QString DisplayInfo;
    // The records to show (the model's; the window shows copies), of the application the tree
    // below shows.
    QList<PItemNodeInfo> ALeafList;
    // The tree the records belong to.
    QPointer<QTreeView> vstTree;
    // The view of the table of contents (a deleting leaf names what it deletes in the cumulative
    // view).
    TTOCViewType TOCViewType = vtCurrentView;

    QLabel* lbAppInfo = nullptr;
    QTreeWidget* vstReferedSame = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnOK = nullptr;
    QMenu* pmReferedSame = nullptr;
    QAction* miExpandAll = nullptr;
    QAction* miCollapseAll = nullptr;
    QAction* miOpenSelected = nullptr;
    QAction* miProperties = nullptr;

    // Rebuilds the tree from ALeafList.
    void AddLeafInfoToLV();
    // Closes the window and forgets its records and tree (the application they belong to is
    // about to be replaced).
    void Forget();
    // The record copy a node of the list stands for (leaf nodes only), and the node's kind.
    PItemNodeInfo ItemRecord(const QTreeWidgetItem* item) const;
    static TNodeType ItemKind(const QTreeWidgetItem* item);

    void vstReferedSameClick(QTreeWidgetItem* item);
    void OpenSelectedDocument();
    void PropertiesClick();

    // The navigation pane's pages and the pane itself, which the window is shown beside.
    void SetBesidePane(QWidget* Pages, QWidget* Pane)
    {
        m_besidePages = Pages;
        m_besidePane = Pane;
    }

signals:
    // What the window asks of the main window: showing the left pane and the page holding a tree,
    // opening a record in a tab (an existing tab comes to the front), and the properties of a leaf.
    void leftPaneRequested();
    void treePageRequested(QTreeView* Tree);
    void openRecordRequested(PItemNodeInfo Record);
    void propertiesRequested(PItemNodeInfo Record);
    // The main window's status text (shown while a leaf is looked for, then cleared).
    void statusTextRequested(const QString& Text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The application the records belong to: the one their tree shows.
    std::shared_ptr<TOpenedApplication> RecordsDocument() const;
    // Locates the record's leaf in the window's tree with the status text shown meanwhile.
    TVirtualNode* LocateInTree(PItemNodeInfo Record);
    void UpdateCommands(QTreeWidgetItem* item);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TNodeType kind, const QString& text);
    std::vector<std::unique_ptr<TItemNodeInfo>> m_records;
    QPointer<QWidget> m_besidePages;
    QPointer<QWidget> m_besidePane;
};

// Expands the sequence nodes of the leaf's sequence and focuses, selects and flashes every node
// of `Tree` that shows the leaf (same sequence number, ID and reference; for a regional leaf of a
// Japanese application, same sequence number and reference). The last node focused; null when
// none. `ShowStatusText`, when set, shows "msg.mainunit.processing.data" meanwhile and is cleared
// after.
TVirtualNode* LocateLeafNode(TVirtualStringTree* Tree, const TLeafInfo* Leaf,
                             const std::function<void(const QString&)>& ShowStatusText = {});
