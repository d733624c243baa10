#pragma once
// Filling a lazily built node on its first expansion: the placeholder child is replaced by the
// node's real children, which are then sorted and given their lifecycle states. Used by every
// tree whose sequence or current-view nodes fill on demand.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class TOpenedApplication;
class TTocDisplay;
class TVirtualStringTree;
struct TVirtualNode;

// Fills a sequence node (from the parsed model for a Japanese application, from its files
// otherwise), a current-view node or a study-file composite node whose first child is the
// placeholder; answers whether it did. The placeholder is removed also when filling fails; the error is then thrown on.
bool FillNodeOnFirstExpansion(TOpenedApplication& Parse, TVirtualStringTree* Tree, TVirtualNode* Node,
                              TTocDisplay* Display);

// Expands every collapsed sequence or current-view node directly under the first top-level
// node (which is expanded first). A call made while one runs (from an expansion handler) does
// nothing.
void ExpandFirstLevelNodes(TVirtualStringTree* Tree);

// Whether a fill of `Tree` is still building rows (never when null).
bool IsTreeFilling(const TVirtualStringTree* Tree);
// Whether a fill of any tree is under way (it serves the window while it works).
bool IsAnyTreeFilling();

// The nodes of a tree's expansion handler that must wait for another fill. A fill serves the
// window while it works, and other threads read the sequences' records meanwhile; a second fill
// inside it would add records under them and take the document's index of read leaves from it.
// A node expanded then shows that it is loading, and is handed to `fill` once no fill is under
// way (unless its tree was cleared or the node collapsed meanwhile).
class TDeferredFills : public QObject {
public:
    TDeferredFills(std::function<void(TVirtualStringTree*, TVirtualNode*)> fill, QObject* parent);
    // True when `node` is a lazily filled node expanded while a fill is under way: it is kept
    // for later, and the handler does nothing now.
    bool Defer(TVirtualStringTree* tree, TVirtualNode* node);

private:
    void run();
    std::function<void(TVirtualStringTree*, TVirtualNode*)> m_fill;
    std::vector<std::pair<QPointer<TVirtualStringTree>, QPersistentModelIndex>> m_nodes;
};
