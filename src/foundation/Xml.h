#pragma once
// Thin RAII layer over libxml2 used for every XML file the program reads or writes.
//
// - Element and attribute names are compared as written, prefix included ("eu:eu-backbone",
//   "xlink:href"), never by namespace address.
// - Whitespace-only text nodes are removed after loading, so "first child" means an element
//   wherever the document is element-only.
// - Namespace declarations are reported as attributes "xmlns" / "xmlns:p", listed first.
// - XPath registers every prefix declared in the document; elements of a default namespace are
//   reachable by their plain names.
// - Documents are parsed without network access and without entity expansion. An entity
//   reference reads as written ("&name;"); a document whose entity references would expand to
//   more than kMaxEntityExpansion bytes is refused as broken; so is one with more than
//   kMaxNamespaceDeclarationsInScope namespace declarations in scope at once, an element with
//   more than kMaxAttributesPerElement attributes, or a document type that gives more than
//   kMaxAttributeDefaults attributes a default value.
// - Files are read only when they are regular files of bounded size (never a FIFO or a device).

#include <QByteArray>
#include <QList>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlParserCtxt;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

namespace xml {

class Document;

// The largest XML file load() reads, and the largest DTD or external entity file the DTD check
// reads.
inline constexpr qint64 kMaxXmlFileBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kMaxDtdFileBytes = qint64(8) * 1024 * 1024;
// What the entity references of one document may add up to, had they been expanded.
inline constexpr qint64 kMaxEntityExpansion = qint64(1024) * 1024;
// How many namespace declarations may be in scope at once (on one element and its ancestors).
// The parser compares each declaration of an element with every other one, so a root declaring a
// million prefixes would take minutes: such a document is refused as broken before it is parsed
// through.
inline constexpr int kMaxNamespaceDeclarationsInScope = 1000;
// How many attributes one element may have, namespace declarations apart. The parser compares
// each attribute with every one before it: 150,000 on one element would take minutes, and a
// document made of elements at this bound reads at most about three times slower than an
// ordinary one. No element of a submission, a SOAP message or a hand-off message has more than a
// few dozen.
inline constexpr int kMaxAttributesPerElement = 256;
// How many attributes the internal subset of a document may give a default value (namespace
// declarations apart, which count with those in scope). The parser gives every element of the
// kind named all of them and compares them pairwise, so that a short document of many empty
// elements would cost as much as one many times its size. Submissions declare none there.
inline constexpr int kMaxAttributeDefaults = 32;

// A name as written ("leaf", "xlink:href"), prepared once for many look-ups: the QString
// overloads of Node prepare theirs on every call.
class Name {
public:
    explicit Name(const QString& name);
    const QString& text() const { return m_text; }
    // Whether a node or attribute written as prefix:local (no prefix when null or empty) has it.
    bool isWrittenAs(const unsigned char* prefix, const unsigned char* local) const;
    bool isNamespaceDeclaration() const { return m_xmlns; }
    bool hasPrefix() const { return m_colon >= 0; }
    // UTF-8, NUL-terminated.
    const char* utf8() const { return m_bytes.constData(); }

private:
    QString m_text;
    QVarLengthArray<char, 48> m_bytes; // UTF-8, NUL-terminated
    qsizetype m_colon = -1; // index of the first ":"; -1 when there is none
    bool m_xmlns = false; // "xmlns" or "xmlns:..."
};

// One attribute or namespace declaration of an element, read in place: its value becomes a text
// only when asked for. Valid while the element keeps the attribute.
class AttributeView {
public:
    // Its name as written, as Node::attributes() gives it.
    QString name() const;
    // Its value as written.
    QString value() const;
    // The same for a value that likely repeats from element to element ("new", "md5"): handed
    // out shared with the last ones made on this thread.
    QString repeatedValue() const;
    // Whether it is written with exactly `value`, without making a text of it.
    bool holds(QStringView value) const;
    // The UTF-8 of its value as written, read in place, when that is one plain text (no entity
    // reference); else a view without data.
    QByteArrayView plainUtf8() const;
    // Whether it stands for an attribute or declaration: Node::findAttributes leaves the view of
    // a name it does not find empty.
    explicit operator bool() const { return m_attribute || m_declaration; }

private:
    friend class Node;
    _xmlAttr* m_attribute = nullptr; // null for a namespace declaration
    _xmlNs* m_declaration = nullptr;
};

// Non-owning handle to a node of a Document. Cheap to copy; valid while its document lives.
class Node {
public:
    Node() = default;
    explicit Node(_xmlNode* n) : m_node(n) { }

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const Node& o) const { return m_node == o.m_node; }
    bool operator!=(const Node& o) const { return m_node != o.m_node; }

    bool isElement() const;
    // An element without attributes or namespace declarations.
    bool isElementWithoutAttributes() const;
    bool isText() const; // text or CDATA
    bool isComment() const;

    // Name as written, with its prefix ("eu:envelope"); "#text", "#comment" for other kinds.
    QString name() const;
    // Local part of the name, without prefix.
    QString localName() const;
    // The file the node's document was loaded from ("" for a document made in memory).
    QString documentFileName() const;
    // Whether the node is of `document`.
    bool belongsTo(const Document& document) const;
    // Concatenated text of the node and all its descendants.
    QString text() const;
    // Replaces the content of an element by one text node.
    void setText(const QString& text);

    bool hasAttribute(const QString& name) const;
    // Value of the attribute written with this name ("xlink:href", "xmlns:xlink"); "" when absent.
    QString attribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const QString& name);
    // The same with a prepared name.
    bool hasAttribute(const Name& name) const;
    QString attribute(const Name& name) const;
    void removeAttribute(const Name& name);
    void setAttribute(const Name& name, const QString& value);
    // Removes the attribute when it is written with exactly `value`; whether it was.
    bool removeAttributeWithValue(const Name& name, QStringView value);
    // removeAttributeWithValue for several names in one pass over the attributes: names[i] is
    // removed when written with exactly values[i]. How many were removed.
    int removeAttributesWithValues(std::span<const Name* const> names, std::span<const QStringView> values);
    // Whether attribute(name) == value, without making the text of the attribute.
    bool attributeEquals(const Name& name, QStringView value) const;
    // Whether an element is written with this name.
    bool is(const Name& name) const;
    // Whether a text node (text or CDATA) holds nothing but blanks (space, tab, line breaks).
    bool isBlankText() const;
    // All attributes as written, namespace declarations first.
    QList<std::pair<QString, QString>> attributes() const;
    // The same, read in place (in the same order).
    using AttributeViews = QVarLengthArray<AttributeView, 16>;
    AttributeViews attributeViews() const;
    // The attribute hasAttribute(names[i]) and attribute(names[i]) read, for several names in one
    // pass over the attributes: found[i], an empty view when there is none. Names beyond the
    // length of `found` are not looked for.
    void findAttributes(std::span<const Name* const> names, std::span<AttributeView> found) const;

    Node parent() const;
    Node firstChild() const; // any kind
    Node lastChild() const;
    Node nextSibling() const; // any kind
    Node previousSibling() const;
    Node firstChildElement(const QString& name = QString()) const;
    Node nextSiblingElement(const QString& name = QString()) const;
    Node firstChildElement(const Name& name) const;
    QList<Node> children() const; // any kind
    QList<Node> childElements(const QString& name = QString()) const;
    int childElementCount() const;

    // Renames an element. A prefix declared in scope puts it in that namespace; any other name
    // is written as given.
    void setName(const QString& name);

    // Appends a new element child written with this (possibly prefixed) name.
    Node appendElement(const QString& name);
    // Inserts a new element child before `before` (appends when `before` is null).
    Node insertElementBefore(const QString& name, const Node& before);
    Node appendText(const QString& text);
    // Moves or copies: appends a deep copy of `other` (which may belong to another document).
    Node appendCopyOf(const Node& other);
    Node insertCopyBefore(const Node& other, const Node& before);
    // Moves `other` (of this or another document) before `before` (appends when `before` is
    // null): the result, names and namespace declarations included, is that of insertCopyBefore
    // followed by removing `other`, without copying. `other` is invalid afterwards; use the
    // returned node. Null (nothing moved) when `other` is `before` or holds this node.
    Node insertMovedBefore(const Node& other, const Node& before);
    // Moves `node`, a node of this document that is neither this node nor holds it, to the end or
    // the front of this node's children. Unlike insertMovedBefore the node itself moves, so every
    // handle to it or inside it stays valid, and a text node is never merged into a neighbour.
    // Namespaces are not touched: the declarations the node relies on must also be in scope at
    // its new place (call reconcileNamespaces when they may not be). False when nothing moved.
    bool moveChildToEnd(const Node& node);
    bool moveChildToFront(const Node& node);
    // moveChildToEnd for a node the caller knows to be neither this node nor to hold it: nothing
    // walks up from this node to check (a walk as long as this node lies deep).
    bool moveChildToEndKnownApart(const Node& node);
    // Declares on this element the namespaces its subtree uses that are not in scope here.
    void reconcileNamespaces();
    // Whether this node declares namespaces itself.
    bool declaresNamespaces() const;
    // Whether this node is `node` or lies inside it.
    bool isAtOrBelow(const Node& node) const;
    // Unlinks and frees this node. The handle becomes invalid.
    void remove();

    // XPath relative to this node.
    QList<Node> selectNodes(const QString& xpath) const;
    Node selectSingleNode(const QString& xpath) const;
    QString selectText(const QString& xpath) const;

    // Serialised form of this node (element with its subtree). An inner element also declares
    // the prefixed namespaces in scope from its ancestors, so the text loads back on its own.
    QString toString(bool indent = false) const;
    QByteArray toUtf8(bool indent = false) const; // the same, as UTF-8

    _xmlNode* raw() const { return m_node; }

private:
    _xmlNode* m_node = nullptr;
};

struct ParseError {
    QString message;
    int line = 0;
};

class Document {
public:
    Document(); // empty document
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Loading never touches the network and expands no entities. Returns false and fills
    // `error` when the file is missing, not a regular file of at most kMaxXmlFileBytes, not
    // well-formed, or its entities would expand beyond kMaxEntityExpansion.
    bool load(const QString& path, ParseError* error = nullptr);
    // The beginning of the file, for a reader that needs only what stands first in it: read as
    // load reads it, a few kilobytes at a time, and ended as soon as `enough` (asked with the
    // document element read so far, between the blocks) answers true while what was read is
    // well-formed. The document then holds what was read (elements still open are cut where the
    // read ended); without that, the whole file is loaded as load loads it.
    bool loadHead(const QString& path, const std::function<bool(const Node& root)>& enough,
                  ParseError* error = nullptr);
    bool loadFromBytes(const QByteArray& bytes, ParseError* error = nullptr, const QString& baseUrl = QString());

    bool isNull() const { return m_doc == nullptr; }
    Node documentElement() const;
    // Creates the root element (replacing any existing one).
    Node createRoot(const QString& name);
    // Makes a deep copy of `element` (of any document) the root element, replacing any existing
    // one; an empty document is created first when needed.
    Node createRootCopyOf(const Node& element);
    // A deep copy of the whole document (what stands before and after the root included), with
    // its file name: the same text as this one. A null document for a null one.
    Document clone() const;

    // The file the document was loaded from (the base address given to loadFromBytes); "" for
    // a document made in memory. setFileName does nothing on a null document.
    QString fileName() const;
    void setFileName(const QString& fileName);

    // UTF-8 with XML declaration.
    QByteArray toBytes(bool indent) const;
    bool save(const QString& path, bool indent) const;

    // Puts `name` in the document's dictionary of names when it has one. The dictionary is not
    // safe to add to while another thread looks names up in it (or frees nodes of the document):
    // a name one thread may give nodes while another works on the document goes in first.
    void holdName(const Name& name);

    _xmlDoc* raw() const { return m_doc; }

private:
    // Takes the parsed document (freeing the context), or fills `error` and frees both.
    bool adopt(_xmlParserCtxt* ctxt, _xmlDoc* doc, ParseError* error, const QString& baseUrl);
    bool loadFile(const QString& path, ParseError* error, const std::function<bool(const Node& root)>* enough);

    _xmlDoc* m_doc = nullptr;
};

// A file asked for under a ScopedEntityAccess: where it lies (clean, absolute) and the SHA-256 of
// its bytes, none when it was refused or could not be read.
struct EntityFile {
    QString path;
    std::optional<QByteArray> digest;
};

// While alive on this thread, external DTDs and entities may be read from files inside these
// folders (the DTD check uses it for its local DTD copies). Outside such a scope nothing
// external is ever loaded. Once `stop` is set, no further file is read and the parse asking for
// it is stopped.
class ScopedEntityAccess {
public:
    explicit ScopedEntityAccess(const QStringList& folders, const std::atomic<bool>* stop = nullptr);
    ~ScopedEntityAccess();
    ScopedEntityAccess(const ScopedEntityAccess&) = delete;
    ScopedEntityAccess& operator=(const ScopedEntityAccess&) = delete;

    const QStringList& Folders() const { return m_folders; }
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // The files asked for under this scope, each once, in the order first asked for.
    const std::vector<EntityFile>& Files() const { return m_files; }
    void Record(const QString& path, std::optional<QByteArray> digest);

private:
    QStringList m_folders;
    const std::atomic<bool>* m_stop;
    std::vector<EntityFile> m_files;
    ScopedEntityAccess* m_previous;
};

// The bytes of `path` as the entity loader reads them in a scope of `folders`; none where it
// would refuse the file.
std::optional<QByteArray> ReadAllowedEntityFile(const QString& path, const QStringList& folders);

// How many files the entity loader has read so far, on every thread.
qint64 EntityFilesLoaded();

// Removes every comment node below `node`.
void RemoveXMLComments(const Node& node);

// Called once at program start (and by tests) before threads use the library.
void InitXmlLibrary();

} // namespace xml
