#pragma once
// A pointer of the program's own that an element carries: it stays with the element when the
// element moves and goes with it into its copies (Node::appendCopyOf, insertCopyBefore,
// Document::createRootCopyOf). It lives only in memory, within this process, and is never
// written out; what it points to must outlive the document.

#include "foundation/Xml.h"

namespace xml {

// Null for a node that carries none or is no element.
void* AttachedPointer(const Node& element);
void AttachPointer(const Node& element, void* pointer);

} // namespace xml
