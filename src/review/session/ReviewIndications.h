#pragma once
// Review indications in the trees: the key of a tree item on the review server, the list of a
// tree's items that can carry review information, and the notes, tasks and review statuses the
// server reports, written into the items' node records (HasNotes, HasTasks, ReviewStatus,
// UserName and the counts) from which the trees draw.
//
// The key builders and the list functions take what they need of the open application in a
// TReviewKeyContext, so that they can be used (and tested) apart from the window.

#include "foundation/ItemNodeInfo.h"
#include "review/AnnotatedObject.h"
#include "review/widgets/ReviewItemKey.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TOpenedApplication;
class QTreeView;
class TNoteIndication;
class TReviewStatusIndication;
class TTaskIndication;
class TVirtualStringTree;
struct TVirtualNode;

// A text equal for two keys exactly when EqualTo holds between them; empty for a key of a kind
// that never equals anything.
QString ReviewKeyMatchText(const TAnnotatedObject& Key);

// One tree item that can carry review information.
struct TReviewStatusItem {
    TAnnotatedObject AnnotatedObject;
    QString SectionTitle;
    QString LeafTitle;
    TItemNodeInfo* ItemNodeInfo = nullptr;
    const QTreeView* Tree = nullptr; // the tree of the item's node
    QString userName; // user of the last review status applied
    bool UnderCurrentView = false;
};

// The items of one tree. Items point at node records of the tree: a tree owner removes the items
// of nodes before they are freed (RemoveNodes).
class TReviewStatusItemList {
public:
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TReviewStatusItem* Item(int Index) const { return m_items[std::size_t(Index)].get(); }
    void Clear();
    void Append(std::unique_ptr<TReviewStatusItem> Item);
    // Whether an item with an equal key belongs to the same record.
    bool IsReviewStatusItemExist(const TAnnotatedObject& AnnoObj, const TItemNodeInfo* ItemNodeInfo) const;
    // Drops the items of `Node` and of every node below it.
    void RemoveNodes(const TVirtualNode* Node);
    // Whether some item belongs to a node of `Tree` (a list may serve several trees).
    bool HoldsTree(const QTreeView* Tree) const;
    // The items whose key equals `Key` (EqualTo), in list order.
    QList<TReviewStatusItem*> Matching(const TAnnotatedObject& Key) const;

private:
    std::vector<std::unique_ptr<TReviewStatusItem>> m_items;
    QMultiHash<const TItemNodeInfo*, TReviewStatusItem*> m_byRecord;
    mutable QMultiHash<QString, TReviewStatusItem*> m_byKey;
    mutable bool m_byKeyValid = false;
};

// The whole tree: every node in tree order gets an empty UserName
// and the not-reviewed status; the nodes that can carry review information get an item unless
// the list holds one for them already, and a new item resets its record's review fields.
void FillInReviewStatusItemList(const TReviewKeyContext& Ctx, TVirtualStringTree* TreeView,
                                TReviewStatusItemList& AReviewStatusItems, const QString& NotReviewed);
// The nodes below ANode (ANode itself not), each child's own descendants before the child.
void FillInReviewStatusItemList(const TReviewKeyContext& Ctx, TVirtualStringTree* TreeView, TVirtualNode* ANode,
                                TReviewStatusItemList& ReviewStatusItems, const QString& NotReviewed);

// The server's indications written into the records of the matching items. With
// ShowClosedIndication "0" an item whose notes (tasks) are all closed shows none.
void UpdateNoteIndication(const QList<TNoteIndication>& Indications, const TReviewStatusItemList& Items,
                          const QString& ShowClosedIndication);
void UpdateTaskIndication(const QList<TTaskIndication>& Indications, const TReviewStatusItemList& Items,
                          const QString& ShowClosedIndication);
void UpdateReviewStatusIndication(const QList<TReviewStatusIndication>& Indications,
                                  const TReviewStatusItemList& Items);
