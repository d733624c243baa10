#pragma once
// Filling a lazily built node on its first expansion: the placeholder child is replaced by the
// node's real children, which are then sorted and given their lifecycle states. Used by every
// tree whose sequence or current-view nodes fill on demand.

#include <functional>

class TOpenedApplication;
class TTocDisplay;
class TVirtualStringTree;
struct TVirtualNode;

// Fills a sequence node (from the parsed model for a Japanese application, from its files
// otherwise), a current-view node or a study-file composite node whose first child is the
// placeholder; answers whether it did. The placeholder is removed also when filling fails; the error is then thrown on.
// `JudgeRows`, when given, is called with the staging node that holds a sequence's rows, sorted
// and with their states, just before they join the tree (see JudgeRowsBeforeJoining).
// `StatusesStored`, when given, is set to whether every leaf row the fill made holds in its Status
// what the application's lifecycle says as the application now stands.
bool FillNodeOnFirstExpansion(TOpenedApplication& Parse, TVirtualStringTree* Tree, TVirtualNode* Node,
                              TTocDisplay* Display, const std::function<void(TVirtualNode*)>& JudgeRows = {},
                              bool* StatusesStored = nullptr);

// Expands every collapsed sequence or current-view node directly under the first top-level
// node (which is expanded first). A call made while one runs (from an expansion handler) does
// nothing.
void ExpandFirstLevelNodes(TVirtualStringTree* Tree);

// Whether a fill of `Tree` is still building rows (never when null).
bool IsTreeFilling(const TVirtualStringTree* Tree);
// Whether a fill of any tree is under way (it serves the window while it works).
bool IsAnyTreeFilling();
