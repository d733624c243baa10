/*
 * Answers a kept row's node while its tree holds it.
 */
#include "trees/TreeRow.h"

// Null for staging nodes too.
TVirtualNode* TTreeRow::LiveNode() const { return Tree && Node && Tree->Model()->IsAttached(Node) ? Node : nullptr; }
