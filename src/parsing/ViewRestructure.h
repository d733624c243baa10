#pragma once
// In-place transformations of the merged backbone and regional documents of the current view,
// applied before tree nodes are made from them:
//
// - lifecycle nesting: every version of a document (the "new" leaf and the leaves that replace,
//   append to or delete it) is gathered into one nested group of leaf elements at the end of its
//   section, the newest version outermost (RestructureMergedXML; for the Japanese regional
//   index, whose documents are "doc-content" elements, RestructureMergedJPRegionXML);
// - newest section names: module-1 section elements written against older regional versions
//   take the names of the newest version (UpdateLatestSpecSectionName);
// - logical order: repeated sections of one element name are merged into one, the attributes in
//   which they differ moved down to their leaves, and the sub-sections of every merged section
//   sorted by element name (RestructureSectionLogical, then ReorderLogicalSection with the same
//   list on the same root).
//
// None of them reads or writes files, and none catches errors. Elements are moved, never
// copied, so handles to them stay valid. A null node does nothing. The thread that works on the
// documents; with `serving`, the window is served between their items (a view built on the main
// thread).

#include "common/WindowServing.h"
#include "foundation/Xml.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TSequenceMerger;

// Nests the lifecycle chains of leaves below `rootNode` (every element level, children first).
// A leaf's chain follows its "modified-file" / "modified-leaf" reference back through the
// earlier versions standing in the same element; chains move to the end of their element.
// `isJapaneseApplication`: a replacing leaf takes over a version that already has a newer
// parent only when its own "container_file" is greater (ignoring case).
void RestructureMergedXML(xml::Node rootNode, bool isJapaneseApplication, TWindowServing* serving = nullptr);

// RestructureMergedXML in steps, for a view built section by section: the children of
// `rootNode` (RestructureMergedXMLRoot), and each child element of it, at any time before or
// after (RestructureMergedXMLChild). Once every child has had its step the result is that of
// RestructureMergedXML on the root. A child's step ends early, its element left part-done, once
// `stop` is set (for a view that is then dropped).
void RestructureMergedXMLRoot(xml::Node rootNode, bool isJapaneseApplication, TWindowServing* serving = nullptr);
void RestructureMergedXMLChild(xml::Node child, bool isJapaneseApplication, TWindowServing* serving = nullptr,
                               const std::atomic<bool>* stop = nullptr);
// The same on threads of their own: each element after the elements below it, elements apart
// from one another at once (each moves only nodes inside it); the window is not served.
void RestructureMergedXMLChildInParts(xml::Node child, bool isJapaneseApplication,
                                      const std::atomic<bool>* stop = nullptr);
// RestructureMergedXMLChildInParts of every child element of `rootNode` at once (the root itself
// is left as it is).
void RestructureMergedXMLChildrenInParts(xml::Node rootNode, bool isJapaneseApplication,
                                         const std::atomic<bool>* stop = nullptr);

// Groups the "doc-content" elements of the Japanese regional index that modify one another
// into the last-positioned one of each group, in every "content-block" / "document" below.
void RestructureMergedJPRegionXML(xml::Node rootNode);

// Renames the module-1 section elements below `rootNode` (names starting with "m1", any case;
// other elements are not entered; leaves and empty elements are passed over) to
// `latestName(name)`.
void UpdateLatestSpecSectionName(xml::Node rootNode, const std::function<QString(const QString&)>& latestName,
                                 TWindowServing* serving = nullptr);
// The same with the section-change history the merger applies (its GetLatestSpecSectionName).
void UpdateLatestSpecSectionName(xml::Node rootNode, const TSequenceMerger& merger, TWindowServing* serving = nullptr);

// Merges repeated sections (same element name, nearest earlier sibling) below `rootNode` and
// adds the name of every section that received another's children to `needReorderList` (each
// name once, ignoring case). "leaf", "title" and "node-extension" elements are never merged.
void RestructureSectionLogical(xml::Node rootNode, QStringList& needReorderList, TWindowServing* serving = nullptr);

// Sorts, below `rootNode`, the children of every element whose name is in `needReorderList`
// (ignoring case) by element name (ignoring case, stable), after its "node-extension"
// children, which keep their order. An element whose first child is a "leaf" is left alone.
void ReorderLogicalSection(xml::Node rootNode, const QStringList& needReorderList, TWindowServing* serving = nullptr);
