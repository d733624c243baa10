#pragma once
// The review server's key of a tree item (a sequence, a section, a document, a NeeS folder or
// file, a study document), built from the item's record and the open application. The review
// windows ask for keys through a function they are given; this builder is the one they use
// until the session offers its own.

#include "review/AnnotatedObject.h"

#include <memory>

struct TItemNodeInfo;
class TSectionInfo;

// Null when the item has no key. The key's eCTDPath is the hand-off value, its page empty.
std::unique_ptr<TAnnotatedObject> GetReviewItemKey(const TItemNodeInfo* item);

// Whether the item is a document (a leaf, a NeeS file, a study document).
bool IsReviewDocumentItem(const TItemNodeInfo* item);
