#include "foundation/Xml.h"
#include "foundation/XmlAttached.h"

#include "foundation/FileHelpers.h"
#include "common/Paths.h"
#include "foundation/TextAddressMemo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QUrl>
#include <QSaveFile>
#include <QVarLengthArray>

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlIO.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xml {

namespace {

const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }
QString Q(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// Element and attribute names, and many short attribute values ("new", "md5"), repeat all
// through the documents: the texts made last are kept per thread and handed out again (shared),
// which saves making each one and keeps one copy in memory instead of thousands.
class RecentTexts {
public:
    static constexpr qsizetype kLongest = 40;

    // The text of `size` UTF-8 bytes (at most kLongest), as QString::fromUtf8 gives it.
    QString text(const char* utf8, qsizetype size) { return entry(utf8, size).text; }

    // The same for a NUL-terminated text. Names are held once in the parser's dictionary, so the
    // same name comes at the same address again and again: that is tried before any hashing.
    QString text(const char* utf8)
    {
        const Entry*& byAddress = m_byAddress[(reinterpret_cast<quintptr>(utf8) >> 3) % m_byAddress.size()];
        if (byAddress && byAddress->address == utf8
            && std::strncmp(byAddress->bytes, utf8, std::size_t(byAddress->size)) == 0 && utf8[byAddress->size] == '\0')
            return byAddress->text;
        const std::size_t size = std::strlen(utf8);
        if (size > std::size_t(kLongest)) return QString::fromUtf8(QByteArrayView(utf8, qsizetype(size)));
        Entry& e = entry(utf8, qsizetype(size));
        e.address = utf8;
        byAddress = &e;
        return e.text;
    }

private:
    struct Entry {
        qsizetype size = -1;
        const char* address = nullptr; // where the text was last found
        char bytes[kLongest];
        QString text;
    };
    Entry& entry(const char* utf8, qsizetype size)
    {
        Entry& e = m_entries[quickHash(utf8, size) % m_entries.size()];
        if (e.size != size || std::memcmp(e.bytes, utf8, std::size_t(size)) != 0) {
            e.size = size;
            e.address = nullptr;
            std::memcpy(e.bytes, utf8, std::size_t(size));
            e.text = QString::fromUtf8(QByteArrayView(utf8, size));
        }
        return e;
    }
    // A few words of the text, mixed: an entry is compared in full before it is used, so a
    // collision costs only a conversion, and most texts looked up are met once.
    static std::size_t quickHash(const char* s, qsizetype size)
    {
        std::uint64_t head = 0, middle = 0, tail = 0;
        if (size >= 8) {
            std::memcpy(&head, s, 8);
            std::memcpy(&tail, s + size - 8, 8);
            if (size > 16) std::memcpy(&middle, s + size / 2 - 4, 8);
        } else {
            std::memcpy(&head, s, std::size_t(size));
        }
        std::uint64_t h = head * 0x9E3779B97F4A7C15ull;
        h ^= (middle + std::uint64_t(size)) * 0xC2B2AE3D27D4EB4Full;
        h ^= tail * 0xFF51AFD7ED558CCDull;
        return std::size_t(h ^ (h >> 29) ^ (h >> 47));
    }
    std::array<Entry, 256> m_entries;
    std::array<const Entry*, 128> m_byAddress{};
};

thread_local RecentTexts t_recentTexts;

// Q() for texts that are likely to repeat.
QString RepeatedQ(const xmlChar* s)
{
    if (!s || !*s) return Q(s);
    return t_recentTexts.text(reinterpret_cast<const char*>(s));
}

QString writtenName(const xmlChar* prefix, const xmlChar* name)
{
    if (!(prefix && *prefix)) return RepeatedQ(name);
    const std::size_t p = std::strlen(reinterpret_cast<const char*>(prefix));
    const std::size_t n = name ? std::strlen(reinterpret_cast<const char*>(name)) : 0;
    if (p + 1 + n > std::size_t(RecentTexts::kLongest)) return Q(prefix) + QLatin1Char(':') + Q(name);
    char written[RecentTexts::kLongest];
    std::memcpy(written, prefix, p);
    written[p] = ':';
    if (n) std::memcpy(written + p + 1, name, n);
    return t_recentTexts.text(written, qsizetype(p + 1 + n));
}

// The node after `n` in document order within the subtree of `top`: `n`'s first child when
// `enter`, else the next sibling of `n` or of the nearest node above it below `top`; null after
// the last. Walks the nodes' own links, without recursion: elements nest as deep as a chain of
// versions.
xmlNodePtr nextWithin(xmlNodePtr n, xmlNodePtr top, bool enter)
{
    if (enter && n->children) return n->children;
    for (; n && n != top; n = n->parent)
        if (n->next) return n->next;
    return nullptr;
}

// Text and CDATA of `node` and its descendants appended to `out`; an entity reference is
// written as it stands ("&name;") and never expanded.
void appendTextOf(xmlNodePtr node, QByteArray& out)
{
    for (xmlNodePtr n = node; n; n = nextWithin(n, node, n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE)) {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content) out.append(reinterpret_cast<const char*>(n->content));
            break;
        case XML_ENTITY_REF_NODE:
            out.append('&').append(reinterpret_cast<const char*>(n->name)).append(';');
            break;
        default:
            break;
        }
    }
}

// The text of an attribute, as written; the usual single text node is read without the copy.
QString attributeText(xmlAttrPtr a)
{
    const xmlNodePtr c = a->children;
    if (c && !c->next && c->type == XML_TEXT_NODE) return RepeatedQ(c->content);
    QByteArray v;
    for (xmlNodePtr n = c; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && n->content)
            v.append(reinterpret_cast<const char*>(n->content));
        else if (n->type == XML_ENTITY_REF_NODE)
            v.append('&').append(reinterpret_cast<const char*>(n->name)).append(';');
    }
    return QString::fromUtf8(v);
}

// A blank of XML: space, tab or line break.
bool isBlankChar(xmlChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlank(const xmlChar* s)
{
    if (!s) return true;
    for (; *s; ++s)
        if (!isBlankChar(*s)) return false;
    return true;
}

// Visits every node below `top` in document order, entering elements only. `visit` may unlink and
// free the node it is given unless it is an element.
template <class Visit> void forEachBelow(xmlNodePtr top, Visit&& visit)
{
    for (xmlNodePtr n = nextWithin(top, top, true); n;) {
        const bool element = n->type == XML_ELEMENT_NODE;
        // Taken before the visit, which may free a node that is not an element (and has no
        // children to enter).
        const xmlNodePtr next = element ? nullptr : nextWithin(n, top, false);
        visit(n);
        n = element ? nextWithin(n, top, true) : next;
    }
}

// After loading: drop whitespace-only text nodes and move elements of a default namespace to
// "no namespace" so that XPath reaches them by plain names. The xmlns declaration stays on its
// element, so the serialised text is unchanged.
void normalise(xmlNodePtr node)
{
    forEachBelow(node, [](xmlNodePtr n) {
        if (n->type == XML_TEXT_NODE && isBlank(n->content)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix == nullptr) {
            n->ns = nullptr;
        }
    });
}

// External entities and DTDs are only loaded from files the caller explicitly allows
// (the DTD check); everything else, network or local, is refused.
thread_local ScopedEntityAccess* t_entityAccess = nullptr;
std::atomic<qint64> g_entityFilesLoaded{0};
// What the files loaded under one ScopedEntityAccess may add up to: a DTD that includes itself
// (or a ring of files that include each other) is read again at every level, and would be read
// until the parser's depth limit, gigabytes for a DTD of a few megabytes. Twice the largest DTD
// file leaves room for the real DTDs, which include a few small files at most.
constexpr qint64 kMaxEntityBytesPerAccess = 2 * kMaxDtdFileBytes;
thread_local qint64 t_entityBytesLeft = 0;

// Where a path really lies: symbolic links of the file and its folders followed.
QString realPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : paths::CleanPath(canonical);
}

std::optional<QByteArray> readAllowed(const QString& clean, const QStringList& folders)
{
    // Both the path as written and where its links lead must stay inside an allowed folder.
    paths::ReadBounds allowed;
    for (const QString& folder : folders) allowed.AddFolder(folder);
    if (!allowed.Admits(clean)) return std::nullopt;
    const QString real = realPath(clean);
    if (real.isEmpty()) return std::nullopt;
    return ReadBoundedRegularFile(real, kMaxDtdFileBytes);
}

xmlParserInputPtr restrictedEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
    Q_UNUSED(id);
    ScopedEntityAccess* access = t_entityAccess;
    if (!url || !access) return nullptr;
    if (access->Stopped()) {
        if (ctxt) xmlStopParser(ctxt);
        return nullptr;
    }
    QString path = QString::fromUtf8(url);
    // A file URI carries its name percent-encoded (a space as "%20").
    if (path.startsWith(QLatin1String("file://"))) path = QUrl(path).toLocalFile();
    if (path.isEmpty() || path.contains(QLatin1String("://"))) return nullptr;
    const QString clean = paths::CleanPath(path);
    const std::optional<QByteArray> bytes = readAllowed(clean, access->Folders());
    access->Record(clean,
                   bytes ? std::optional<QByteArray>(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256))
                         : std::nullopt);
    if (!bytes || bytes->size() > t_entityBytesLeft) return nullptr;
    t_entityBytesLeft -= bytes->size();
    g_entityFilesLoaded.fetch_add(1, std::memory_order_relaxed);
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes->constData(), int(bytes->size()), XML_CHAR_ENCODING_NONE);
    if (!buffer) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // Relative references inside it resolve against its own place; as a URI, so that a folder
    // name with spaces still resolves.
    input->filename = reinterpret_cast<const char*>(
        xmlStrdup(reinterpret_cast<const xmlChar*>(QUrl::fromLocalFile(clean).toEncoded().constData())));
    return input;
}

// How many bytes the entity references of a document would add up to, had they been expanded
// (saturating just above the limit). Nested references count with their own expansion.
class EntityExpansion {
public:
    qint64 ofDocument(xmlDocPtr doc)
    {
        if (!doc->intSubset && !doc->extSubset) return 0; // no entity can be declared
        add(xmlDocGetRootElement(doc));
        return m_total;
    }

private:
    static constexpr qint64 kCap = kMaxEntityExpansion + 1;

    void addAmount(qint64& to, qint64 amount) { to = std::min(kCap, to + amount); }

    qint64 ofEntity(xmlEntityPtr ent, int depth)
    {
        if (!ent) return 0;
        if (auto it = m_known.find(ent); it != m_known.end()) return it->second;
        if (depth > 40) return kCap;
        m_known[ent] = kCap; // a loop counts as too much
        qint64 size = ent->length > 0 ? ent->length : 0;
        for (xmlNodePtr c = ent->children; c && size < kCap; c = c->next) addAmount(size, ofNode(c, depth + 1));
        m_known[ent] = size;
        return size;
    }

    qint64 ofNode(xmlNodePtr n, int depth)
    {
        if (n->type == XML_ENTITY_REF_NODE) return ofEntity(xmlGetDocEntity(n->doc, n->name), depth);
        qint64 size = 0;
        if (n->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr a = n->properties; a && size < kCap; a = a->next)
                for (xmlNodePtr c = a->children; c && size < kCap; c = c->next)
                    if (c->type == XML_ENTITY_REF_NODE) addAmount(size, ofNode(c, depth));
            for (xmlNodePtr c = n->children; c && size < kCap; c = c->next)
                if (c->type == XML_ENTITY_REF_NODE || c->type == XML_ELEMENT_NODE) addAmount(size, ofNode(c, depth));
        }
        return size;
    }

    void add(xmlNodePtr root)
    {
        if (root) addAmount(m_total, ofNode(root, 0));
    }

    std::unordered_map<xmlEntityPtr, qint64> m_known;
    qint64 m_total = 0;
};

qint64 entityExpansion(xmlDocPtr doc) { return EntityExpansion().ofDocument(doc); }

void silentErrorHandler(void*, const char*, ...) { }

// A copied subtree carries its own namespace declarations; once it hangs in its new place, the
// ones its new ancestors already declare are dropped, so merged documents do not repeat
// xmlns:xlink on every copied leaf.
void reconcileCopiedNamespaces(xmlNodePtr added)
{
    xmlReconciliateNs(added->doc, added);
    const int removeRedundant = 1; // libxml2's XML_DOM_RECONNS_REMOVEREDUND, not in its public header
    xmlDOMWrapReconcileNamespaces(nullptr, added, removeRedundant);
}

struct DocPrivate {
    QList<std::pair<QByteArray, QByteArray>> prefixes; // every prefixed declaration of the document
    bool scanned = false;
    // Told apart from any other document, even one later made at the same address.
    const quint64 serial = nextSerial();
    static quint64 nextSerial()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }
    QString fileName; // the file the document was loaded from
    bool attachedPointers = false; // an element of it was given a pointer (Node::attachPointer)
};

// Gives each element of `copy`, a deep copy of `original`, the pointer its original carries:
// libxml2 does not copy them. Only when the original's document ever had one attached.
void carryAttachedPointers(xmlNodePtr original, xmlNodePtr copy)
{
    if (!original || !copy || !original->doc || !copy->doc) return;
    const auto* from = static_cast<const DocPrivate*>(original->doc->_private);
    if (!from || !from->attachedPointers) return;
    bool any = false;
    std::vector<std::pair<xmlNodePtr, xmlNodePtr>> pending{{original, copy}};
    while (!pending.empty()) {
        const auto [o, c] = pending.back();
        pending.pop_back();
        if (o->type == XML_ELEMENT_NODE && c->type == XML_ELEMENT_NODE && o->_private) {
            c->_private = o->_private;
            any = true;
        }
        for (xmlNodePtr oc = o->children, cc = c->children; oc && cc; oc = oc->next, cc = cc->next)
            if (oc->type == XML_ELEMENT_NODE) pending.emplace_back(oc, cc);
    }
    if (auto* to = static_cast<DocPrivate*>(copy->doc->_private); to && any) to->attachedPointers = true;
}

// Every prefixed declaration of the document, the first one of each prefix in document order:
// `node` and its siblings with the elements below them.
void scanPrefixes(xmlNodePtr node, QList<std::pair<QByteArray, QByteArray>>& out, QSet<QByteArray>& seen)
{
    const xmlNodePtr top = node ? node->parent : nullptr;
    for (xmlNodePtr n = node; n; n = nextWithin(n, top, n->type == XML_ELEMENT_NODE)) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
            if (!ns->prefix) continue;
            QByteArray p(reinterpret_cast<const char*>(ns->prefix));
            if (seen.contains(p)) continue;
            seen.insert(p);
            out.append({p, QByteArray(reinterpret_cast<const char*>(ns->href))});
        }
    }
}

// The namespaces in scope of `node`, the nearest declaration of each prefix, nearest first, as
// xmlGetNsList gives them (null-terminated, freed with xmlFree; null when there is none), found
// with one look-up per declaration instead of a comparison with every one found before.
xmlNsPtr* namespacesInScope(xmlNodePtr node)
{
    std::vector<xmlNsPtr> found;
    std::unordered_map<std::string_view, bool> prefixes; // the default namespace as ""
    bool defaultSeen = false;
    for (xmlNodePtr n = node; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
            if (!ns->prefix) {
                if (defaultSeen) continue;
                defaultSeen = true;
            } else if (!prefixes.emplace(reinterpret_cast<const char*>(ns->prefix), true).second) {
                continue;
            }
            found.push_back(ns);
        }
    }
    if (found.empty()) return nullptr;
    auto* list = static_cast<xmlNsPtr*>(xmlMalloc((found.size() + 1) * sizeof(xmlNsPtr)));
    if (!list) return nullptr;
    std::copy(found.begin(), found.end(), list);
    list[found.size()] = nullptr;
    return list;
}

// The first of `p`..`end` that is a quote, ">" or "x"; `end` when there is none. Sixteen bytes at
// a time where the processor allows.
const char* skipToTagStop(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i doubleQuote = _mm_set1_epi8('"');
    const __m128i singleQuote = _mm_set1_epi8('\'');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i x = _mm_set1_epi8('x');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, doubleQuote), _mm_cmpeq_epi8(v, singleQuote)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, greater), _mm_cmpeq_epi8(v, x)));
        if (const int bits = _mm_movemask_epi8(hits)) return p + std::countr_zero(unsigned(bits));
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\'' && *p != '>' && *p != 'x') ++p;
    return p;
}

// Counts, while a document's text streams by and before the parser sees it, what the parser would
// compare pairwise: the namespace declarations in scope (an element's "xmlns" attributes count
// until its end tag or "/>") and the other attributes of each start tag (one per quoted value).
// Comments, character data sections, processing instructions, declarations and quoted values are
// passed over. Linear in the text, whatever it holds, and in the same pass for both counts.
class MarkupFloodGuard {
public:
    enum class Flood { None, Namespaces, Attributes };

    // False once more than kMaxNamespaceDeclarationsInScope are in scope, or a start tag has more
    // than kMaxAttributesPerElement other attributes.
    bool feed(const char* data, std::size_t size)
    {
        const char* p = data;
        const char* const end = data + size;
        while (p < end && m_flood == Flood::None) {
            if (m_state == State::Text) {
                // Text, nearly all of a document but its tags, matters only where it ends.
                const void* next = std::memchr(p, '<', std::size_t(end - p));
                if (!next) break;
                p = static_cast<const char*>(next) + 1;
                m_state = State::Open;
            } else if (m_state == State::StartTag) {
                if (m_quote) {
                    // A quoted value matters only where it ends.
                    const void* next = std::memchr(p, m_quote, std::size_t(end - p));
                    if (!next) {
                        m_last = end[-1];
                        break;
                    }
                    m_last = m_quote;
                    m_quote = 0;
                    p = static_cast<const char*>(next) + 1;
                    continue;
                }
                if (m_matched == 0) {
                    // Names and blanks between a tag's values: only a quote, the tag's end or an
                    // "x" (that may start "xmlns") change anything; what comes before is passed
                    // over.
                    const char* q = skipToTagStop(p, end);
                    if (q != p) {
                        m_last = q[-1];
                        p = q;
                        if (p == end) break;
                    }
                }
                startTag(*p++);
            } else if (m_state == State::EndTag) {
                const void* next = std::memchr(p, '>', std::size_t(end - p));
                if (!next) break;
                p = static_cast<const char*>(next) + 1;
                closeElement();
                m_state = State::Text;
            } else if (m_state == State::Declaration && m_quote) {
                const void* next = std::memchr(p, m_quote, std::size_t(end - p));
                if (!next) {
                    m_last = end[-1];
                    break;
                }
                p = static_cast<const char*>(next);
                step(*p++);
            } else {
                step(*p++);
            }
        }
        return m_flood == Flood::None;
    }
    bool exceeded() const { return m_flood != Flood::None; }
    Flood flood() const { return m_flood; }

private:
    enum class State { Text, Open, Bang, StartTag, EndTag, Comment, CData, Instruction, Declaration };

    void step(char c)
    {
        switch (m_state) {
        case State::Text:
            if (c == '<') m_state = State::Open;
            break;
        case State::Open:
            if (c == '/') {
                m_state = State::EndTag;
            } else if (c == '!') {
                m_state = State::Bang;
                m_bang.clear();
            } else if (c == '?') {
                m_state = State::Instruction;
                m_after = State::Text;
                m_last = 0;
            } else {
                m_state = State::StartTag;
                ++m_depth;
                m_quote = 0;
                m_matched = 0;
                m_attributes = 0;
                m_declaring = false;
                m_last = c;
            }
            break;
        case State::Bang:
            m_bang += c;
            if (m_bang == "--") {
                m_state = State::Comment;
                m_after = State::Text;
                m_tail = 0;
            } else if (m_bang == "[CDATA[") {
                m_state = State::CData;
                m_tail = 0;
            } else if (!QByteArrayLiteral("--").startsWith(m_bang)
                       && !QByteArrayLiteral("[CDATA[").startsWith(m_bang)) {
                m_state = State::Declaration;
                m_quote = 0;
                m_brackets = 0;
                m_markup = 0;
                m_matched = 0;
                declaration(c);
            }
            break;
        case State::StartTag:
            startTag(c);
            break;
        case State::EndTag:
            if (c == '>') {
                closeElement();
                m_state = State::Text;
            }
            break;
        case State::Comment: // until "-->"
            m_tail = c == '-' ? std::min(m_tail + 1, 2) : (c == '>' && m_tail == 2 ? 3 : 0);
            if (m_tail == 3) m_state = m_after;
            break;
        case State::CData: // until "]]>"
            m_tail = c == ']' ? std::min(m_tail + 1, 2) : (c == '>' && m_tail == 2 ? 3 : 0);
            if (m_tail == 3) m_state = State::Text;
            break;
        case State::Instruction:
            if (c == '>' && m_last == '?') m_state = m_after;
            m_last = c;
            break;
        case State::Declaration:
            declaration(c);
            break;
        }
    }

    void declaration(char c)
    {
        if (m_quote) {
            if (c == m_quote) m_quote = 0;
            m_last = c;
            return;
        }
        // A comment or processing instruction of the internal subset is passed over whole: its
        // quotes and brackets are text.
        if (m_brackets > 0) {
            if (m_markup == 1 && c == '?') {
                m_state = State::Instruction;
                m_after = State::Declaration;
                m_last = 0;
                m_markup = 0;
                return;
            }
            if ((m_markup == 1 && c == '!') || (m_markup == 2 && c == '-')) {
                ++m_markup;
                return;
            }
            if (m_markup == 3 && c == '-') {
                m_state = State::Comment;
                m_after = State::Declaration;
                m_tail = 0;
                m_markup = 0;
                return;
            }
            m_markup = c == '<' ? 1 : 0;
        }
        if (c == '"' || c == '\'') {
            m_quote = c;
        } else if (c == '[') {
            ++m_brackets;
        } else if (c == ']') {
            if (m_brackets > 0) --m_brackets;
        } else if (c == '>' && m_brackets == 0) {
            m_state = State::Text;
        } else if (m_brackets > 0) {
            // A default of the internal subset ("<!ATTLIST e xmlns:p CDATA 'urn:p'>") declares its
            // namespace on every element it names: counted as declared from the start.
            matchDeclaration(c);
        }
        m_last = c;
    }

    void startTag(char c)
    {
        if (m_quote) {
            if (c == m_quote) m_quote = 0;
            m_last = c;
            return;
        }
        if (c == '"' || c == '\'') {
            m_quote = c;
            // Each attribute has one quoted value; a declaration's counts as a declaration.
            if (m_declaring)
                m_declaring = false;
            else if (++m_attributes > kMaxAttributesPerElement)
                m_flood = Flood::Attributes;
        } else if (c == '>') {
            m_state = State::Text;
            if (m_last == '/') closeElement();
        } else {
            matchDeclaration(c);
        }
        m_last = c;
    }

    // One character of a run of attribute names: "xmlns" that starts a name (after blank space)
    // and ends it or its prefix declares a namespace.
    void matchDeclaration(char c)
    {
        static constexpr char kXmlns[] = "xmlns";
        const auto blank = [](char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; };
        if (m_matched == 5 && (c == ':' || c == '=' || blank(c))) {
            declare();
            m_matched = 0;
        } else if (m_matched < 5 && c == kXmlns[m_matched] && (m_matched > 0 || blank(m_last))) {
            ++m_matched;
        } else {
            m_matched = 0;
        }
    }

    void declare()
    {
        if (m_open.empty() || m_open.back().first != m_depth) m_open.emplace_back(m_depth, 0);
        ++m_open.back().second;
        if (++m_inScope > kMaxNamespaceDeclarationsInScope) m_flood = Flood::Namespaces;
        m_declaring = m_state == State::StartTag;
    }

    void closeElement()
    {
        if (!m_open.empty() && m_open.back().first == m_depth) {
            m_inScope -= m_open.back().second;
            m_open.pop_back();
        }
        if (m_depth > 0) --m_depth;
    }

    State m_state = State::Text;
    qint64 m_depth = 0; // open elements
    std::vector<std::pair<qint64, int>> m_open; // (depth, declarations) of the open elements that declare some
    qint64 m_inScope = 0;
    int m_attributes = 0; // attributes of the start tag, declarations apart
    bool m_declaring = false; // the next quoted value of the start tag is a declaration's
    Flood m_flood = Flood::None;
    char m_quote = 0;
    char m_last = 0;
    int m_matched = 0; // characters of "xmlns" matched
    int m_tail = 0; // characters of the end of a comment or character data section matched
    int m_brackets = 0;
    int m_markup = 0; // characters of "<!--" (or the "<" of "<?") matched in the internal subset
    State m_after = State::Text; // where a comment or processing instruction returns to
    QByteArray m_bang;
};

QString tooManyNamespacesMessage()
{
    return QStringLiteral("The document declares more than %1 namespaces in scope at once, not read")
        .arg(kMaxNamespaceDeclarationsInScope);
}

QString tooManyAttributesMessage()
{
    return QStringLiteral("An element of the document has more than %1 attributes, not read")
        .arg(kMaxAttributesPerElement);
}

QString tooManyDefaultsMessage()
{
    return QStringLiteral("The document's type declaration gives more than %1 attributes a default value, not read")
        .arg(kMaxAttributeDefaults);
}

QString floodMessage(MarkupFloodGuard::Flood flood)
{
    return flood == MarkupFloodGuard::Flood::Namespaces ? tooManyNamespacesMessage() : tooManyAttributesMessage();
}

// One XPath context per thread, reused for every query, and every expression compiled once per
// thread: a fresh context registers all of XPath's functions each time, which cost more than the
// queries themselves when a record is mapped field by field.
struct XPathThreadCache {
    xmlXPathContextPtr context = nullptr;
    std::unordered_map<QString, xmlXPathCompExprPtr> compiled;
    quint64 registeredFor = 0; // the document whose prefixes the context holds; 0 for none

    XPathThreadCache() = default;
    XPathThreadCache(const XPathThreadCache&) = delete;
    XPathThreadCache& operator=(const XPathThreadCache&) = delete;
    ~XPathThreadCache()
    {
        clearCompiled();
        if (context) xmlXPathFreeContext(context);
    }
    void clearCompiled()
    {
        for (auto& entry : compiled)
            if (entry.second) xmlXPathFreeCompExpr(entry.second);
        compiled.clear();
    }
    // Null when the expression does not compile; that answer is kept too.
    xmlXPathCompExprPtr compile(const QString& expr)
    {
        if (auto it = compiled.find(expr); it != compiled.end()) return it->second;
        if (compiled.size() >= 1024) clearCompiled(); // expressions built from data must not pile up
        const QByteArray utf8 = expr.toUtf8();
        xmlXPathCompExprPtr comp = xmlXPathCompile(X(utf8));
        compiled.emplace(expr, comp);
        return comp;
    }
};

thread_local XPathThreadCache t_xpath;

xmlXPathObjectPtr evaluate(xmlNodePtr node, const QString& expr)
{
    if (!node || !node->doc) return nullptr;
    xmlDocPtr doc = node->doc;
    XPathThreadCache& cache = t_xpath;
    if (!cache.context) {
        cache.context = xmlXPathNewContext(nullptr);
        if (!cache.context) return nullptr;
    }
    xmlXPathCompExprPtr comp = cache.compile(expr);
    if (!comp) return nullptr;
    xmlXPathContextPtr ctx = cache.context;
    ctx->doc = doc;
    ctx->node = node;
    ctx->contextSize = -1;
    ctx->proximityPosition = -1;
    // The document-wide prefixes are registered once for a run of queries on one document.
    auto* priv = static_cast<DocPrivate*>(doc->_private);
    if (priv && !priv->scanned) {
        QSet<QByteArray> seen;
        scanPrefixes(xmlDocGetRootElement(doc), priv->prefixes, seen);
        priv->scanned = true;
    }
    const quint64 serial = priv ? priv->serial : 0;
    if (serial != cache.registeredFor) {
        xmlXPathRegisteredNsCleanup(ctx);
        if (priv)
            for (const auto& e : priv->prefixes) xmlXPathRegisterNs(ctx, X(e.first), X(e.second));
        cache.registeredFor = serial;
    }
    // The prefixes in scope of the node, nearest first, win over the document-wide ones: the
    // context looks in this list before its registered prefixes.
    xmlNsPtr* inScope = namespacesInScope(node);
    int inScopeCount = 0;
    if (inScope)
        while (inScope[inScopeCount]) ++inScopeCount;
    ctx->namespaces = inScope;
    ctx->nsNr = inScopeCount;
    xmlXPathObjectPtr result = xmlXPathCompiledEval(comp, ctx);
    // The context must not keep pointing into a document that may be freed before the next query.
    ctx->namespaces = nullptr;
    ctx->nsNr = 0;
    if (inScope) xmlFree(inScope);
    ctx->doc = nullptr;
    ctx->node = nullptr;
    return result;
}

} // namespace

void InitXmlLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(restrictedEntityLoader);
        xmlSetGenericErrorFunc(nullptr, silentErrorHandler);
        // The error handler is kept per thread: threads started later get the same one.
        xmlThrDefSetGenericErrorFunc(nullptr, silentErrorHandler);
    });
}

ScopedEntityAccess::ScopedEntityAccess(const QStringList& folders, const std::atomic<bool>* stop)
    : m_folders(folders), m_stop(stop), m_previous(t_entityAccess)
{
    for (QString& f : m_folders) f = paths::CleanPath(f);
    t_entityAccess = this;
    t_entityBytesLeft = kMaxEntityBytesPerAccess;
}

ScopedEntityAccess::~ScopedEntityAccess() { t_entityAccess = m_previous; }

void ScopedEntityAccess::Record(const QString& path, std::optional<QByteArray> digest)
{
    // A file that includes itself is asked for again at every level.
    for (const EntityFile& f : m_files)
        if (f.path == path) return;
    m_files.push_back({path, std::move(digest)});
}

std::optional<QByteArray> ReadAllowedEntityFile(const QString& path, const QStringList& folders)
{
    QStringList clean = folders;
    for (QString& f : clean) f = paths::CleanPath(f);
    return readAllowed(paths::CleanPath(path), clean);
}

qint64 EntityFilesLoaded() { return g_entityFilesLoaded.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- Node

bool Node::isElement() const { return m_node && m_node->type == XML_ELEMENT_NODE; }
bool Node::isElementWithoutAttributes() const { return isElement() && !m_node->properties && !m_node->nsDef; }
bool Node::isText() const
{
    return m_node && (m_node->type == XML_TEXT_NODE || m_node->type == XML_CDATA_SECTION_NODE);
}
bool Node::isComment() const { return m_node && m_node->type == XML_COMMENT_NODE; }

QString Node::name() const
{
    if (!m_node) return {};
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return writtenName(m_node->ns ? m_node->ns->prefix : nullptr, m_node->name);
    case XML_TEXT_NODE:
        return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE:
        return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE:
        return QStringLiteral("#comment");
    default:
        return Q(m_node->name);
    }
}

QString Node::localName() const { return m_node ? Q(m_node->name) : QString(); }

QString Node::documentFileName() const
{
    if (!m_node || !m_node->doc) return {};
    const auto* priv = static_cast<const DocPrivate*>(m_node->doc->_private);
    return priv ? priv->fileName : QString();
}

bool Node::belongsTo(const Document& document) const { return m_node && m_node->doc == document.raw(); }

QString Node::text() const
{
    if (!m_node) return {};
    if (m_node->type == XML_TEXT_NODE || m_node->type == XML_CDATA_SECTION_NODE || m_node->type == XML_COMMENT_NODE)
        return Q(m_node->content);
    if (m_node->type == XML_ATTRIBUTE_NODE) return attributeText(reinterpret_cast<xmlAttrPtr>(m_node));
    if (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_DOCUMENT_NODE && m_node->type != XML_ENTITY_REF_NODE) {
        xmlChar* c = xmlNodeGetContent(m_node);
        QString s = Q(c);
        xmlFree(c);
        return s;
    }
    // The usual element holding one text is read without gathering it first.
    if (const xmlNodePtr c = m_node->children; m_node->type == XML_ELEMENT_NODE && c && !c->next
        && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
        return Q(c->content);
    QByteArray out;
    appendTextOf(m_node, out);
    return QString::fromUtf8(out);
}

void Node::setText(const QString& text)
{
    if (!m_node) return;
    const QByteArray b = text.toUtf8();
    xmlChar* escaped = xmlEncodeSpecialChars(m_node->doc, X(b));
    xmlNodeSetContent(m_node, escaped);
    xmlFree(escaped);
}

Name::Name(const QString& name) : m_text(name)
{
    bool ascii = true;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        m_bytes.resize(name.size());
        for (qsizetype i = 0; i < name.size(); ++i) m_bytes[i] = char(name[i].unicode());
    } else {
        const QByteArray utf8 = name.toUtf8();
        m_bytes.append(utf8.constData(), utf8.size());
    }
    const char* colon = static_cast<const char*>(std::memchr(m_bytes.constData(), ':', std::size_t(m_bytes.size())));
    m_colon = colon ? colon - m_bytes.constData() : -1;
    m_bytes.append('\0');
    m_xmlns = name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"));
}

bool Name::isWrittenAs(const unsigned char* prefix, const unsigned char* local) const
{
    const auto* bytes = reinterpret_cast<const xmlChar*>(m_bytes.constData());
    if (!local) return false;
    if (prefix && *prefix) {
        if (m_colon <= 0 || *prefix != bytes[0]) return false;
        const std::size_t p = std::strlen(reinterpret_cast<const char*>(prefix));
        return qsizetype(p) == m_colon && std::memcmp(prefix, m_bytes.constData(), p) == 0
            && std::strcmp(reinterpret_cast<const char*>(local), m_bytes.constData() + m_colon + 1) == 0;
    }
    // Most names asked about differ from the first letter on.
    return *local == bytes[0] && std::strcmp(reinterpret_cast<const char*>(local), m_bytes.constData()) == 0;
}

static xmlAttrPtr findAttr(xmlNodePtr node, const Name& written)
{
    if (!node || node->type != XML_ELEMENT_NODE || !node->properties) return nullptr;
    for (xmlAttrPtr a = node->properties; a; a = a->next)
        if (written.isWrittenAs(a->ns ? a->ns->prefix : nullptr, a->name)) return a;
    return nullptr;
}

static xmlAttrPtr findAttr(xmlNodePtr node, const QString& name)
{
    // Compared as UTF-8, prefix and local part apart, without building a text per attribute.
    // An unbound "p:name" attribute is kept by the parser under its full name and matches too.
    if (!node || node->type != XML_ELEMENT_NODE || !node->properties) return nullptr;
    return findAttr(node, Name(name));
}

static xmlNsPtr findNsDecl(xmlNodePtr node, const QString& name)
{
    if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
    if (name != QLatin1String("xmlns") && !name.startsWith(QLatin1String("xmlns:"))) return nullptr;
    const QString prefix = name == QLatin1String("xmlns") ? QString() : name.mid(6);
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
        if (Q(ns->prefix) == prefix) return ns;
    }
    return nullptr;
}

bool Node::hasAttribute(const QString& name) const { return findAttr(m_node, name) || findNsDecl(m_node, name); }

QString Node::attribute(const QString& name) const
{
    if (xmlAttrPtr a = findAttr(m_node, name)) return attributeText(a);
    if (xmlNsPtr ns = findNsDecl(m_node, name)) return Q(ns->href);
    return {};
}

// Gives an attribute that is there the value `utf8`.
static void replaceAttributeValue(xmlAttrPtr a, const QByteArray& utf8)
{
    xmlChar* escaped = xmlEncodeSpecialChars(a->doc, X(utf8));
    xmlNodeSetContent(reinterpret_cast<xmlNodePtr>(a), escaped);
    xmlFree(escaped);
}

void Node::setAttribute(const QString& name, const QString& value)
{
    if (!isElement()) return;
    const QByteArray v = value.toUtf8();
    if (xmlAttrPtr a = findAttr(m_node, name)) {
        replaceAttributeValue(a, v);
        return;
    }
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QByteArray prefix = name.left(colon).toUtf8();
        if (xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, X(prefix))) {
            xmlSetNsProp(m_node, ns, X(name.mid(colon + 1).toUtf8()), X(v));
            return;
        }
    }
    xmlSetProp(m_node, X(name.toUtf8()), X(v));
}

void Node::setAttribute(const Name& name, const QString& value)
{
    if (!isElement()) return;
    if (name.hasPrefix() || name.isNamespaceDeclaration()) {
        setAttribute(name.text(), value);
        return;
    }
    // The same value is often given to many elements in a row (the file of every leaf of a
    // document): the text last converted on this thread is kept with its UTF-8.
    thread_local LastTextMemo<QByteArray> lastUtf8;
    const QByteArray& v = lastUtf8.get(value, [](const QString& text) { return text.toUtf8(); });
    if (xmlAttrPtr a = findAttr(m_node, name)) {
        replaceAttributeValue(a, v);
        return;
    }
    // Not there yet: added without a second search.
    xmlNewProp(m_node, reinterpret_cast<const xmlChar*>(name.utf8()), X(v));
}

void Node::removeAttribute(const QString& name)
{
    if (xmlAttrPtr a = findAttr(m_node, name)) xmlRemoveProp(a);
}

bool Node::hasAttribute(const Name& name) const
{
    return findAttr(m_node, name) || (name.isNamespaceDeclaration() && findNsDecl(m_node, name.text()));
}

QString Node::attribute(const Name& name) const
{
    if (xmlAttrPtr a = findAttr(m_node, name)) return attributeText(a);
    if (name.isNamespaceDeclaration())
        if (xmlNsPtr ns = findNsDecl(m_node, name.text())) return Q(ns->href);
    return {};
}

void Node::removeAttribute(const Name& name)
{
    if (xmlAttrPtr a = findAttr(m_node, name)) xmlRemoveProp(a);
}

// Whether the attribute is written with exactly `value`.
static bool holdsValue(xmlAttrPtr a, QStringView value)
{
    const xmlNodePtr c = a->children;
    bool equal = false;
    if (!c) {
        equal = value.isEmpty();
    } else if (!c->next && c->type == XML_TEXT_NODE && c->content) {
        // ASCII is compared in place (as Latin-1, which reads ASCII alike); a text that is not
        // ASCII through its UTF-8 reading. A text of another length in bytes is ASCII only when it
        // differs.
        const char* bytes = reinterpret_cast<const char*>(c->content);
        const std::size_t size = std::strlen(bytes);
        const auto isAscii = [bytes, size] {
            std::size_t i = 0;
            for (; i + 8 <= size; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if (word & 0x8080808080808080ull) return false;
            }
            for (; i < size; ++i)
                if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
            return true;
        };
        if (qsizetype(size) == value.size() && QLatin1StringView(bytes, qsizetype(size)) == value)
            equal = isAscii() || attributeText(a) == value;
        else
            equal = !isAscii() && attributeText(a) == value;
    } else {
        equal = attributeText(a) == value;
    }
    return equal;
}

bool Node::removeAttributeWithValue(const Name& name, QStringView value)
{
    xmlAttrPtr a = findAttr(m_node, name);
    if (!a || !holdsValue(a, value)) return false;
    xmlRemoveProp(a);
    return true;
}

int Node::removeAttributesWithValues(std::span<const Name* const> names, std::span<const QStringView> values)
{
    if (!isElement() || names.size() != values.size()) return 0;
    if (names.size() > 32) {
        int removed = 0;
        for (std::size_t i = 0; i < names.size(); ++i) removed += removeAttributeWithValue(*names[i], values[i]);
        return removed;
    }
    // Only the first attribute written with a name counts, as for removeAttributeWithValue.
    std::uint32_t met = 0;
    int removed = 0;
    for (xmlAttrPtr a = m_node->properties; a;) {
        const xmlAttrPtr next = a->next;
        const xmlChar* prefix = a->ns ? a->ns->prefix : nullptr;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::uint32_t bit = std::uint32_t(1) << i;
            if ((met & bit) || !names[i]->isWrittenAs(prefix, a->name)) continue;
            met |= bit;
            if (holdsValue(a, values[i])) {
                xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
                xmlFreeProp(a);
                ++removed;
            }
            break;
        }
        a = next;
    }
    return removed;
}

bool Node::attributeEquals(const Name& name, QStringView value) const
{
    if (xmlAttrPtr a = findAttr(m_node, name)) return holdsValue(a, value);
    return attribute(name) == value; // a namespace declaration, or nothing
}

bool Node::is(const Name& name) const
{
    return m_node && m_node->type == XML_ELEMENT_NODE
        && name.isWrittenAs(m_node->ns ? m_node->ns->prefix : nullptr, m_node->name);
}

bool Node::isBlankText() const { return isText() && isBlank(m_node->content); }

QList<std::pair<QString, QString>> Node::attributes() const
{
    const AttributeViews views = attributeViews();
    QList<std::pair<QString, QString>> out;
    out.reserve(views.size());
    for (const AttributeView& v : views) out.append({v.name(), v.repeatedValue()});
    return out;
}

QString AttributeView::name() const
{
    if (m_attribute) return writtenName(m_attribute->ns ? m_attribute->ns->prefix : nullptr, m_attribute->name);
    return m_declaration->prefix ? QStringLiteral("xmlns:") + Q(m_declaration->prefix) : QStringLiteral("xmlns");
}

QString AttributeView::value() const
{
    if (!m_attribute) return Q(m_declaration->href);
    const xmlNodePtr c = m_attribute->children;
    if (c && !c->next && c->type == XML_TEXT_NODE) return Q(c->content);
    return attributeText(m_attribute);
}

QString AttributeView::repeatedValue() const
{
    return m_attribute ? attributeText(m_attribute) : Q(m_declaration->href);
}

QByteArrayView AttributeView::plainUtf8() const
{
    if (!m_attribute)
        return QByteArrayView(m_declaration->href ? reinterpret_cast<const char*>(m_declaration->href) : "");
    const xmlNodePtr c = m_attribute->children;
    if (!c) return QByteArrayView("", 0);
    if (c->next || c->type != XML_TEXT_NODE || !c->content) return {};
    return QByteArrayView(reinterpret_cast<const char*>(c->content));
}

bool AttributeView::holds(QStringView value) const
{
    return m_attribute ? holdsValue(m_attribute, value) : Q(m_declaration->href) == value;
}

Node::AttributeViews Node::attributeViews() const
{
    AttributeViews out;
    if (!isElement()) return out;
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next) {
        AttributeView& v = out.emplace_back();
        v.m_declaration = ns;
    }
    for (xmlAttrPtr a = m_node->properties; a; a = a->next) {
        AttributeView& v = out.emplace_back();
        v.m_attribute = a;
    }
    return out;
}

void Node::findAttributes(std::span<const Name* const> names, std::span<AttributeView> found) const
{
    const std::size_t count = std::min(names.size(), found.size());
    for (std::size_t i = 0; i < count; ++i) found[i] = AttributeView();
    if (!isElement()) return;
    // As findAttr: the first attribute written with a name is the one. The first 32 names are
    // looked for together, any further ones alone.
    const std::size_t together = std::min(count, std::size_t(32));
    const std::uint32_t all = together == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << together) - 1;
    // A name is written as an attribute only when its first byte is the first of the attribute's
    // prefix, or of its name when it has none: the names are sorted by that byte first (those of
    // a byte as bits of namesByLead[byte], only for the bytes set in `leads`).
    std::uint64_t leads[4] = {0, 0, 0, 0};
    std::uint32_t namesByLead[256];
    for (std::size_t i = 0; i < together; ++i) {
        const auto lead = static_cast<unsigned char>(names[i]->utf8()[0]);
        std::uint64_t& word = leads[lead >> 6];
        const std::uint64_t leadBit = std::uint64_t(1) << (lead & 63);
        if (!(word & leadBit)) namesByLead[lead] = 0;
        word |= leadBit;
        namesByLead[lead] |= std::uint32_t(1) << i;
    }
    std::uint32_t met = 0;
    for (xmlAttrPtr a = m_node->properties; a && met != all; a = a->next) {
        const xmlChar* prefix = a->ns ? a->ns->prefix : nullptr;
        const xmlChar* written = prefix && *prefix ? prefix : a->name;
        if (!written) continue;
        const unsigned char lead = *written;
        if (!(leads[lead >> 6] & (std::uint64_t(1) << (lead & 63)))) continue;
        for (std::uint32_t candidates = namesByLead[lead] & ~met; candidates; candidates &= candidates - 1) {
            const int i = std::countr_zero(candidates);
            if (!names[std::size_t(i)]->isWrittenAs(prefix, a->name)) continue;
            met |= std::uint32_t(1) << i;
            found[std::size_t(i)].m_attribute = a;
        }
    }
    for (std::size_t i = together; i < count; ++i) found[i].m_attribute = findAttr(m_node, *names[i]);
    // A namespace declaration is asked for after the attributes, as hasAttribute does.
    for (std::size_t i = 0; i < count; ++i) {
        if (found[i].m_attribute || !names[i]->isNamespaceDeclaration()) continue;
        found[i].m_declaration = findNsDecl(m_node, names[i]->text());
    }
}

Node Node::parent() const
{
    if (!m_node || !m_node->parent || m_node->parent->type == XML_DOCUMENT_NODE) return Node();
    return Node(m_node->parent);
}
Node Node::firstChild() const { return Node(m_node ? m_node->children : nullptr); }
Node Node::lastChild() const { return Node(m_node ? m_node->last : nullptr); }
Node Node::nextSibling() const { return Node(m_node ? m_node->next : nullptr); }
Node Node::previousSibling() const { return Node(m_node ? m_node->prev : nullptr); }

// Whether `n` is an element written with `name` (any element for an empty name); the name is
// compared as UTF-8 without building a text per node.
static bool matches(xmlNodePtr n, const std::optional<Name>& name)
{
    if (n->type != XML_ELEMENT_NODE) return false;
    return !name || name->isWrittenAs(n->ns ? n->ns->prefix : nullptr, n->name);
}

static std::optional<Name> nameToMatch(const QString& name)
{
    if (name.isEmpty()) return std::nullopt;
    return Name(name);
}

Node Node::firstChildElement(const QString& name) const
{
    if (!m_node) return Node();
    const auto wanted = nameToMatch(name);
    for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (matches(c, wanted)) return Node(c);
    return Node();
}

Node Node::firstChildElement(const Name& name) const
{
    if (!m_node) return Node();
    for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name.isWrittenAs(c->ns ? c->ns->prefix : nullptr, c->name)) return Node(c);
    return Node();
}

Node Node::nextSiblingElement(const QString& name) const
{
    if (!m_node) return Node();
    const auto wanted = nameToMatch(name);
    for (xmlNodePtr c = m_node->next; c; c = c->next)
        if (matches(c, wanted)) return Node(c);
    return Node();
}

QList<Node> Node::children() const
{
    QList<Node> out;
    if (m_node)
        for (xmlNodePtr c = m_node->children; c; c = c->next) out.append(Node(c));
    return out;
}

QList<Node> Node::childElements(const QString& name) const
{
    QList<Node> out;
    if (m_node) {
        const auto wanted = nameToMatch(name);
        for (xmlNodePtr c = m_node->children; c; c = c->next)
            if (matches(c, wanted)) out.append(Node(c));
    }
    return out;
}

int Node::childElementCount() const
{
    int n = 0;
    if (m_node)
        for (xmlNodePtr c = m_node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) ++n;
    return n;
}

void Node::setName(const QString& name)
{
    if (!isElement() || name.isEmpty()) return;
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        if (xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, X(name.left(colon).toUtf8()))) {
            xmlSetNs(m_node, ns);
            xmlNodeSetName(m_node, X(name.mid(colon + 1).toUtf8()));
            return;
        }
    }
    xmlSetNs(m_node, nullptr);
    xmlNodeSetName(m_node, X(name.toUtf8()));
}

Node Node::appendElement(const QString& name)
{
    if (!m_node) return Node();
    const int colon = name.indexOf(QLatin1Char(':'));
    xmlNsPtr ns = nullptr;
    QByteArray local = name.toUtf8();
    if (colon > 0) {
        ns = xmlSearchNs(m_node->doc, m_node, X(name.left(colon).toUtf8()));
        if (ns) local = name.mid(colon + 1).toUtf8();
    }
    xmlNodePtr child = xmlNewDocNode(m_node->doc, ns, X(local), nullptr);
    return Node(xmlAddChild(m_node, child));
}

Node Node::insertElementBefore(const QString& name, const Node& before)
{
    Node added = appendElement(name);
    if (added && before && before.m_node != added.m_node && before.m_node->parent == m_node) {
        xmlUnlinkNode(added.m_node);
        xmlAddPrevSibling(before.m_node, added.m_node);
    }
    return added;
}

Node Node::appendText(const QString& text)
{
    if (!m_node) return Node();
    const QByteArray b = text.toUtf8();
    return Node(xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(b))));
}

void* AttachedPointer(const Node& element)
{
    const xmlNodePtr node = element.raw();
    return node && node->type == XML_ELEMENT_NODE ? node->_private : nullptr;
}

void AttachPointer(const Node& element, void* pointer)
{
    const xmlNodePtr node = element.raw();
    if (!node || node->type != XML_ELEMENT_NODE) return;
    node->_private = pointer;
    if (auto* priv = node->doc ? static_cast<DocPrivate*>(node->doc->_private) : nullptr; priv && pointer)
        priv->attachedPointers = true;
}

Node Node::appendCopyOf(const Node& other)
{
    if (!m_node || !other.m_node) return Node();
    xmlNodePtr copy = xmlDocCopyNode(other.m_node, m_node->doc, 1);
    if (!copy) return Node();
    carryAttachedPointers(other.m_node, copy);
    xmlNodePtr added = xmlAddChild(m_node, copy);
    if (added && added->type == XML_ELEMENT_NODE) reconcileCopiedNamespaces(added);
    return Node(added);
}

Node Node::insertCopyBefore(const Node& other, const Node& before)
{
    if (!m_node || !other.m_node) return Node();
    if (!before.m_node) return appendCopyOf(other);
    xmlNodePtr copy = xmlDocCopyNode(other.m_node, m_node->doc, 1);
    if (!copy) return Node();
    carryAttachedPointers(other.m_node, copy);
    xmlNodePtr added = xmlAddPrevSibling(before.m_node, copy);
    if (added && added->type == XML_ELEMENT_NODE) reconcileCopiedNamespaces(added);
    return Node(added);
}

namespace {

// Where a move gives `top` the namespace declarations a deep copy of it would carry: a copy
// declares on its top element, in order of first use (an element before its attributes, parents
// before children), every prefixed namespace its nodes take from outside it. Returns false for
// the cases a copy resolves otherwise (the "xml" prefix, a default or unbound namespace, a prefix
// used with two addresses); the caller copies then.
struct OuterNamespaces {
    std::vector<std::pair<const xmlChar*, const xmlChar*>> declared; // prefix, address, in order
    std::vector<std::pair<xmlNsPtr*, std::size_t>> uses; // reference, index in declared
};

enum class Declared { Here, Otherwise, Outside };

// Where the prefix of `ns` is declared, looking from `node` up to `top`: as `ns` itself, as
// another declaration, or not below `top`.
Declared declaredWithin(xmlNodePtr node, xmlNodePtr top, xmlNsPtr ns)
{
    for (xmlNodePtr n = node;; n = n->parent) {
        for (xmlNsPtr d = n->nsDef; d; d = d->next)
            if (xmlStrEqual(d->prefix, ns->prefix)) return d == ns ? Declared::Here : Declared::Otherwise;
        if (n == top) return Declared::Outside;
    }
}

bool planOuterNamespace(xmlNodePtr element, xmlNodePtr top, xmlNsPtr* use, OuterNamespaces& plan)
{
    const xmlNsPtr ns = *use;
    if (!ns) return true;
    if (!ns->prefix || !ns->href || xmlStrEqual(ns->prefix, reinterpret_cast<const xmlChar*>("xml"))) return false;
    switch (declaredWithin(element, top, ns)) {
    case Declared::Here:
        return true;
    case Declared::Otherwise:
        return false;
    case Declared::Outside:
        break;
    }
    for (std::size_t i = 0; i < plan.declared.size(); ++i) {
        if (!xmlStrEqual(plan.declared[i].first, ns->prefix)) continue;
        if (!xmlStrEqual(plan.declared[i].second, ns->href)) return false;
        plan.uses.push_back({use, i});
        return true;
    }
    plan.declared.push_back({ns->prefix, ns->href});
    plan.uses.push_back({use, plan.declared.size() - 1});
    return true;
}

// The namespaces of `element` and of every element below it, in document order (a moved leaf may
// carry a chain of versions nested in it).
bool planOuterNamespaces(xmlNodePtr element, xmlNodePtr top, OuterNamespaces& plan)
{
    for (xmlNodePtr n = element; n; n = nextWithin(n, element, n->type == XML_ELEMENT_NODE)) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (!planOuterNamespace(n, top, &n->ns, plan)) return false;
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            if (!planOuterNamespace(n, top, &a->ns, plan)) return false;
    }
    return true;
}

} // namespace

Node Node::insertMovedBefore(const Node& other, const Node& before)
{
    if (!m_node || !other.m_node) return Node();
    xmlNodePtr moved = other.m_node;
    for (xmlNodePtr p = m_node; p; p = p->parent)
        if (p == moved) return Node(); // into itself
    if (moved == before.m_node) return Node();
    OuterNamespaces plan;
    if (moved->type != XML_ELEMENT_NODE || !planOuterNamespaces(moved, moved, plan)) {
        Node copy = insertCopyBefore(other, before);
        Node(other).remove();
        return copy;
    }
    std::vector<xmlNsPtr> added;
    for (const auto& [prefix, href] : plan.declared) {
        xmlNsPtr ns = xmlNewNs(moved, href, prefix);
        if (!ns) return Node(); // out of memory
        added.push_back(ns);
    }
    for (const auto& [use, index] : plan.uses) *use = added[index];

    xmlUnlinkNode(moved);
    if (moved->doc != m_node->doc) {
        // Takes the names into this document's dictionary; every namespace the nodes use is now
        // declared inside them, so no reference changes.
        if (xmlDOMWrapAdoptNode(nullptr, moved->doc, moved, m_node->doc, nullptr, 0) != 0) {
            xmlFreeNode(moved);
            return Node();
        }
    }
    xmlNodePtr result = before.m_node ? xmlAddPrevSibling(before.m_node, moved) : xmlAddChild(m_node, moved);
    if (result && result->type == XML_ELEMENT_NODE) reconcileCopiedNamespaces(result);
    return Node(result);
}

bool Node::moveChildToEnd(const Node& node)
{
    if (isAtOrBelow(node)) return false;
    return moveChildToEndKnownApart(node);
}

bool Node::moveChildToEndKnownApart(const Node& node)
{
    xmlNodePtr p = m_node;
    xmlNodePtr n = node.m_node;
    if (!p || !n || p->doc != n->doc || p == n) return false;
    if (n->parent == p && p->last == n) return true;
    // Linked by hand: libxml2's insertion functions merge a moved text node into a neighbour.
    xmlUnlinkNode(n);
    n->parent = p;
    n->prev = p->last;
    n->next = nullptr;
    if (p->last)
        p->last->next = n;
    else
        p->children = n;
    p->last = n;
    return true;
}

bool Node::moveChildToFront(const Node& node)
{
    xmlNodePtr p = m_node;
    xmlNodePtr n = node.m_node;
    if (!p || !n || p->doc != n->doc || isAtOrBelow(node)) return false;
    if (n->parent == p && p->children == n) return true;
    xmlUnlinkNode(n);
    n->parent = p;
    n->prev = nullptr;
    n->next = p->children;
    if (p->children)
        p->children->prev = n;
    else
        p->last = n;
    p->children = n;
    return true;
}

void Node::reconcileNamespaces()
{
    if (m_node && m_node->type == XML_ELEMENT_NODE) xmlDOMWrapReconcileNamespaces(nullptr, m_node, 0);
}

bool Node::declaresNamespaces() const { return m_node && m_node->type == XML_ELEMENT_NODE && m_node->nsDef != nullptr; }

bool Node::isAtOrBelow(const Node& node) const
{
    if (!node.m_node) return false;
    for (xmlNodePtr p = m_node; p; p = p->parent)
        if (p == node.m_node) return true;
    return false;
}

void Node::remove()
{
    if (!m_node) return;
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

namespace {

// A query of plain child steps: "a/b[2]/c", "./a", "a/@b", "@b" or ".". Walked over the tree
// directly it selects what the XPath engine selects, in the same order, at a fraction of the
// cost; most queries (every field of a regional envelope) are of this kind.
class PlainPath {
public:
    // False for any other expression, which the engine answers.
    bool parse(QStringView path)
    {
        m_count = 0;
        if (path == u".") return true;
        if (path.startsWith(u"./")) path = path.mid(2);
        const qsizetype n = path.size();
        qsizetype i = 0;
        for (;;) {
            if (i >= n || m_count == kMostSteps) return false;
            Step& step = m_steps[m_count++];
            step = Step();
            if (path[i] == u'@') {
                step.attribute = true;
                ++i;
            }
            const qsizetype start = i;
            if (i >= n || !isNameStart(path[i].unicode())) return false;
            while (i < n && isNameChar(path[i].unicode())) ++i;
            step.name = path.mid(start, i - start);
            if (i < n && path[i] == u'[' && !step.attribute) {
                const qsizetype digits = ++i;
                while (i < n && i - digits < 6 && path[i] >= u'0' && path[i] <= u'9')
                    step.position = step.position * 10 + (path[i++].unicode() - u'0');
                // "[0]", an expression or a function in the brackets: the engine's.
                if (i == digits || step.position == 0 || i >= n || path[i] != u']') return false;
                ++i;
            }
            if (i == n) return true;
            if (step.attribute || path[i] != u'/') return false;
            ++i;
        }
    }

    // The nodes selected from the element `context`, in document order: the children of one
    // parent follow those of the parent before it, and a plain name is one in no namespace (the
    // elements of a default namespace are read into none).
    void select(xmlNodePtr context, QList<Node>& out) const
    {
        std::vector<xmlNodePtr> current{context};
        std::vector<xmlNodePtr> next;
        for (int s = 0; s < m_count && !current.empty(); ++s) {
            const Step& step = m_steps[s];
            next.clear();
            for (xmlNodePtr parent : current) {
                if (step.attribute) {
                    for (xmlAttrPtr a = parent->properties; a; a = a->next)
                        if (!a->ns && written(a->name, step.name)) {
                            next.push_back(reinterpret_cast<xmlNodePtr>(a));
                            break;
                        }
                    continue;
                }
                int seen = 0;
                for (xmlNodePtr c = parent->children; c; c = c->next) {
                    if (c->type != XML_ELEMENT_NODE || c->ns || !written(c->name, step.name)) continue;
                    if (step.position == 0) {
                        next.push_back(c);
                    } else if (++seen == step.position) {
                        next.push_back(c);
                        break;
                    }
                }
            }
            current.swap(next);
        }
        out.reserve(qsizetype(current.size()));
        for (xmlNodePtr n : current) out.append(Node(n));
    }

private:
    struct Step {
        QStringView name;
        int position = 0; // among the parent's children of that name; 0 for all
        bool attribute = false;
    };
    static bool isNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
    static bool isNameChar(char16_t c) { return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }
    // Whether the name in the tree is `name`, which is ASCII.
    static bool written(const xmlChar* inTree, QStringView name)
    {
        qsizetype i = 0;
        for (; i < name.size(); ++i)
            if (inTree[i] != name[i].unicode()) return false;
        return inTree[i] == 0;
    }
    static constexpr int kMostSteps = 16;
    std::array<Step, kMostSteps> m_steps;
    int m_count = 0;
};

// The nodes of a plain path from an element; false when the engine must answer.
bool selectPlain(xmlNodePtr node, const QString& xpath, QList<Node>& out)
{
    if (!node || !node->doc || node->type != XML_ELEMENT_NODE) return false;
    PlainPath path;
    if (!path.parse(xpath)) return false;
    path.select(node, out);
    return true;
}

} // namespace

QList<Node> Node::selectNodes(const QString& xpath) const
{
    QList<Node> out;
    if (selectPlain(m_node, xpath, out)) return out;
    xmlXPathObjectPtr r = evaluate(m_node, xpath);
    if (!r) return out;
    if (r->type == XPATH_NODESET && r->nodesetval) {
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.append(Node(r->nodesetval->nodeTab[i]));
    }
    xmlXPathFreeObject(r);
    return out;
}

Node Node::selectSingleNode(const QString& xpath) const
{
    if (QList<Node> plain; selectPlain(m_node, xpath, plain)) return plain.value(0);
    xmlXPathObjectPtr r = evaluate(m_node, xpath);
    Node n;
    if (r && r->type == XPATH_NODESET && r->nodesetval && r->nodesetval->nodeNr > 0)
        n = Node(r->nodesetval->nodeTab[0]);
    if (r) xmlXPathFreeObject(r);
    return n;
}

QString Node::selectText(const QString& xpath) const
{
    if (QList<Node> plain; selectPlain(m_node, xpath, plain)) return plain.isEmpty() ? QString() : plain.first().text();
    xmlXPathObjectPtr r = evaluate(m_node, xpath);
    if (!r) return {};
    QString s;
    if (r->type == XPATH_NODESET) {
        if (r->nodesetval && r->nodesetval->nodeNr > 0) s = Node(r->nodesetval->nodeTab[0]).text();
    } else {
        xmlChar* str = xmlXPathCastToString(r);
        s = Q(str);
        xmlFree(str);
    }
    xmlXPathFreeObject(r);
    return s;
}

QString Node::toString(bool indent) const { return QString::fromUtf8(toUtf8(indent)); }

QByteArray Node::toUtf8(bool indent) const
{
    if (!m_node) return {};
    xmlDocPtr doc = m_node->doc;
    xmlNodePtr target = m_node;
    xmlDocPtr copyDoc = nullptr;
    if (m_node->type == XML_ELEMENT_NODE && m_node->parent && m_node->parent->type == XML_ELEMENT_NODE) {
        // An inner element is written with the prefixed namespaces declared on its ancestors,
        // so that its text reads back with the same names.
        copyDoc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        xmlNodePtr copy = copyDoc ? xmlDocCopyNode(m_node, copyDoc, 1) : nullptr;
        if (copy) {
            xmlDocSetRootElement(copyDoc, copy);
            if (xmlNsPtr* list = namespacesInScope(m_node)) {
                for (xmlNsPtr* p = list; *p; ++p)
                    if ((*p)->prefix && !xmlSearchNs(copyDoc, copy, (*p)->prefix))
                        xmlNewNs(copy, (*p)->href, (*p)->prefix);
                xmlFree(list);
            }
            doc = copyDoc;
            target = copy;
        }
    }
    xmlBufferPtr buf = xmlBufferCreate();
    // Grown by doubling: a large document is not copied again at every step.
    xmlBufferSetAllocationScheme(buf, XML_BUFFER_ALLOC_DOUBLEIT);
    xmlNodeDump(buf, doc, target, 0, indent ? 1 : 0);
    QByteArray s(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    if (copyDoc) xmlFreeDoc(copyDoc);
    return s;
}

// ---------------------------------------------------------------- Document

static void attachPrivate(xmlDocPtr doc)
{
    if (!doc) return;
    if (!doc->_private) doc->_private = new DocPrivate;
    // Without a declared encoding libxml2 writes non-ASCII attribute values as character
    // references; everything here is saved as UTF-8.
    if (!doc->encoding) doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
}

static void freeDoc(xmlDocPtr doc)
{
    if (!doc) return;
    delete static_cast<DocPrivate*>(doc->_private);
    doc->_private = nullptr;
    xmlFreeDoc(doc);
}

Document::Document() { InitXmlLibrary(); }
Document::~Document() { freeDoc(m_doc); }
Document::Document(Document&& o) noexcept : m_doc(std::exchange(o.m_doc, nullptr)) { }
Document& Document::operator=(Document&& o) noexcept
{
    if (this != &o) {
        freeDoc(m_doc);
        m_doc = std::exchange(o.m_doc, nullptr);
    }
    return *this;
}

namespace {

// Feeds libxml2 a file through one 64 KiB block, so that a document is parsed as it is read: the
// file is never held whole, nor copied into the parser's own buffer.
struct BoundedFileInput {
    int fd = -1;
    qint64 left = 0; // bytes still allowed
    bool tooLarge = false;
    int readError = 0;
    char* block = nullptr;
    int blockSize = 0;
    int blockUsed = 0;
    int blockEnd = 0;
    MarkupFloodGuard markup;
    // A read of the beginning only: asked between the blocks whether what was read is enough.
    xmlParserCtxtPtr ctxt = nullptr;
    const std::function<bool(const Node& root)>* enough = nullptr;
    bool endedEarly = false;

    static int read(void* context, char* buffer, int len)
    {
        auto* in = static_cast<BoundedFileInput*>(context);
        if (in->blockUsed == in->blockEnd) {
            if (in->enough && in->ctxt && in->ctxt->wellFormed && in->ctxt->myDoc
                && (*in->enough)(Node(xmlDocGetRootElement(in->ctxt->myDoc)))) {
                in->endedEarly = true;
                return 0;
            }
            ssize_t n;
            do n = ::read(in->fd, in->block, std::size_t(in->blockSize));
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                in->readError = errno;
                return -1;
            }
            if (n > in->left) {
                in->tooLarge = true;
                return -1;
            }
            in->left -= n;
            in->blockUsed = 0;
            in->blockEnd = int(n);
            if (n == 0) return 0;
            if (!in->markup.feed(in->block, std::size_t(n))) return -1;
        }
        const int count = std::min(len, in->blockEnd - in->blockUsed);
        std::memcpy(buffer, in->block + in->blockUsed, std::size_t(count));
        in->blockUsed += count;
        return count;
    }
    static int close(void*) { return 0; }
};

constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;

// The parser keeps no table of the attributes that are IDs: nothing looks them up (documents are
// parsed without their DTD, and no query calls id()). The flag is set when the document starts,
// as reading applies its options (which clear it) first.
void startDocumentWithoutIds(void* context)
{
    xmlSAX2StartDocument(context);
    static_cast<xmlParserCtxtPtr>(context)->loadsubset |= XML_SKIP_IDS;
}

// Blanks between tags are never made into nodes: loading drops every whitespace-only text node
// (normalise), so the blanks that would make one are dropped as they are read. Only a run that
// would start a text node of its own and that a tag, comment or section follows is dropped;
// blanks that join other text go on as they are.
void charactersWithoutBlankRuns(void* context, const xmlChar* text, int length)
{
    const auto ctxt = static_cast<xmlParserCtxtPtr>(context);
    const xmlParserInputPtr input = ctxt->input;
    if (ctxt->node && input && input->cur && text + length == input->cur && *input->cur == '<'
        && (!ctxt->node->last || ctxt->node->last->type != XML_TEXT_NODE)
        && std::all_of(text, text + length, isBlankChar))
        return;
    xmlSAX2Characters(context, text, length);
}

// What the declarations of a document's type may add, checked as the parser meets them (also those
// a parameter entity brings, which no scan of the text sees): attributes given a default value,
// which every element of the kind named gets and the parser compares pairwise, and entities whose
// text holds a start tag with too many attributes (that text is parsed where it is referred to).
struct DeclarationGuard {
    int defaults = 0;
    int namespaceDefaults = 0;
    QString refused; // why the document is refused; empty while it is not
};

// The guard of the parse running on this thread.
thread_local DeclarationGuard* t_declarations = nullptr;

class ScopedDeclarationGuard {
public:
    ScopedDeclarationGuard() : m_previous(std::exchange(t_declarations, &guard)) { }
    ~ScopedDeclarationGuard() { t_declarations = m_previous; }
    DeclarationGuard guard;

private:
    DeclarationGuard* m_previous;
};

void refuseDeclaration(void* context, const QString& why)
{
    if (t_declarations && t_declarations->refused.isEmpty()) t_declarations->refused = why;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void attributeDeclBounded(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumerationPtr tree)
{
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, tree);
    if (!t_declarations || !defaultValue || def == XML_ATTRIBUTE_IMPLIED || def == XML_ATTRIBUTE_REQUIRED) return;
    const auto* n = reinterpret_cast<const char*>(name);
    if (n && (std::strcmp(n, "xmlns") == 0 || std::strncmp(n, "xmlns:", 6) == 0)) {
        if (++t_declarations->namespaceDefaults > kMaxNamespaceDeclarationsInScope)
            refuseDeclaration(context, tooManyNamespacesMessage());
    } else if (++t_declarations->defaults > kMaxAttributeDefaults) {
        refuseDeclaration(context, tooManyDefaultsMessage());
    }
}

void entityDeclBounded(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                       xmlChar* content)
{
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    if (!t_declarations || !content || type != XML_INTERNAL_GENERAL_ENTITY) return;
    MarkupFloodGuard markup;
    if (!markup.feed(reinterpret_cast<const char*>(content), std::strlen(reinterpret_cast<const char*>(content))))
        refuseDeclaration(context, floodMessage(markup.flood()));
}

xmlParserCtxtPtr newParserContext()
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt && ctxt->sax) {
        ctxt->sax->startDocument = startDocumentWithoutIds;
        ctxt->sax->characters = charactersWithoutBlankRuns;
        ctxt->sax->ignorableWhitespace = charactersWithoutBlankRuns;
        ctxt->sax->attributeDecl = attributeDeclBounded;
        ctxt->sax->entityDecl = entityDeclBounded;
    }
    return ctxt;
}

} // namespace

bool Document::load(const QString& path, ParseError* error) { return loadFile(path, error, nullptr); }

bool Document::loadHead(const QString& path, const std::function<bool(const Node& root)>& enough, ParseError* error)
{
    return loadFile(path, error, &enough);
}

bool Document::loadFile(const QString& path, ParseError* error, const std::function<bool(const Node& root)>* enough)
{
    InitXmlLibrary();
    freeDoc(m_doc);
    m_doc = nullptr;
    const QString resolved = paths::ResolveCaseInsensitive(path);
    QString why;
    const int fd = OpenBoundedRegularFile(resolved, kMaxXmlFileBytes, &why);
    if (fd < 0) {
        if (error) *error = {why, 0};
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A read of the beginning asks after every few kilobytes whether it has enough.
    const int kBlock = enough ? 4 * 1024 : 64 * 1024;
    const std::unique_ptr<char[]> block(new char[std::size_t(kBlock)]);
    BoundedFileInput in;
    in.fd = fd;
    in.left = kMaxXmlFileBytes;
    in.block = block.get();
    in.blockSize = kBlock;

    const QByteArray url = resolved.toUtf8();
    xmlParserCtxtPtr ctxt = newParserContext();
    if (!ctxt) {
        if (error) *error = {QStringLiteral("Out of memory"), 0};
        return false;
    }
    in.ctxt = ctxt;
    in.enough = enough;
    ScopedDeclarationGuard declarations;
    // Ended early, the document is cut short: the parser keeps what it read (recovering), and
    // only a read that was well-formed up to its end is taken (below).
    xmlDocPtr doc = xmlCtxtReadIO(ctxt, &BoundedFileInput::read, &BoundedFileInput::close, &in,
                                  url.isEmpty() ? nullptr : url.constData(), nullptr,
                                  enough ? kParseOptions | XML_PARSE_RECOVER : kParseOptions);
    if (in.endedEarly && doc) ctxt->wellFormed = 1; // it was when the read ended
    if (in.markup.exceeded() || !declarations.guard.refused.isEmpty()) {
        if (error) *error = {in.markup.exceeded() ? floodMessage(in.markup.flood()) : declarations.guard.refused, 0};
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    if (in.tooLarge || in.readError) {
        if (error)
            *error = {in.tooLarge
                          ? QStringLiteral("%1 is larger than %2 bytes, not read").arg(resolved).arg(kMaxXmlFileBytes)
                          : QStringLiteral("Cannot read file %1: %2")
                                .arg(resolved, QString::fromLocal8Bit(std::strerror(in.readError))),
                      0};
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    return adopt(ctxt, doc, error, resolved);
}

bool Document::loadFromBytes(const QByteArray& bytes, ParseError* error, const QString& baseUrl)
{
    InitXmlLibrary();
    freeDoc(m_doc);
    m_doc = nullptr;
    if (bytes.size() > kMaxXmlFileBytes) {
        if (error) *error = {QStringLiteral("The document is larger than %1 bytes").arg(kMaxXmlFileBytes), 0};
        return false;
    }
    MarkupFloodGuard markup;
    if (!markup.feed(bytes.constData(), std::size_t(bytes.size()))) {
        if (error) *error = {floodMessage(markup.flood()), 0};
        return false;
    }
    const QByteArray url = baseUrl.toUtf8();
    xmlParserCtxtPtr ctxt = newParserContext();
    if (!ctxt) {
        if (error) *error = {QStringLiteral("Out of memory"), 0};
        return false;
    }
    ScopedDeclarationGuard declarations;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()),
                                      url.isEmpty() ? nullptr : url.constData(), nullptr, kParseOptions);
    if (!declarations.guard.refused.isEmpty()) {
        if (error) *error = {declarations.guard.refused, 0};
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    return adopt(ctxt, doc, error, baseUrl);
}

bool Document::adopt(_xmlParserCtxt* ctxt, _xmlDoc* doc, ParseError* error, const QString& baseUrl)
{
    if (!doc || !ctxt->wellFormed) {
        if (error) {
            const xmlError* e = xmlCtxtGetLastError(ctxt);
            error->message = e && e->message ? QString::fromUtf8(e->message).trimmed()
                                             : QStringLiteral("The document is not well-formed");
            error->line = e ? e->line : 0;
        }
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    xmlFreeParserCtxt(ctxt);
    if (entityExpansion(doc) > kMaxEntityExpansion) {
        if (error)
            *error = {QStringLiteral("The document's entity references would expand to more than %1 bytes")
                          .arg(kMaxEntityExpansion),
                      0};
        xmlFreeDoc(doc);
        return false;
    }
    m_doc = doc;
    attachPrivate(m_doc);
    static_cast<DocPrivate*>(m_doc->_private)->fileName = baseUrl;
    if (xmlNodePtr root = xmlDocGetRootElement(m_doc)) {
        if (root->ns && root->ns->prefix == nullptr) root->ns = nullptr;
        normalise(root);
    }
    return true;
}

Node Document::documentElement() const { return Node(m_doc ? xmlDocGetRootElement(m_doc) : nullptr); }

void Document::holdName(const Name& name)
{
    if (m_doc && m_doc->dict) xmlDictLookup(m_doc->dict, reinterpret_cast<const xmlChar*>(name.utf8()), -1);
}

Node Document::createRoot(const QString& name)
{
    if (!m_doc) {
        m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        attachPrivate(m_doc);
    }
    xmlNodePtr root = xmlNewDocNode(m_doc, nullptr, X(name.toUtf8()), nullptr);
    if (xmlNodePtr old = xmlDocSetRootElement(m_doc, root)) xmlFreeNode(old);
    return Node(root);
}

Node Document::createRootCopyOf(const Node& element)
{
    if (!element.isElement()) return Node();
    if (!m_doc) {
        m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        attachPrivate(m_doc);
    }
    xmlNodePtr copy = xmlDocCopyNode(element.raw(), m_doc, 1);
    if (!copy) return Node();
    carryAttachedPointers(element.raw(), copy);
    if (xmlNodePtr old = xmlDocSetRootElement(m_doc, copy)) xmlFreeNode(old);
    xmlReconciliateNs(m_doc, copy);
    if (auto* priv = static_cast<DocPrivate*>(m_doc->_private)) {
        priv->prefixes.clear();
        priv->scanned = false;
    }
    return Node(copy);
}

Document Document::clone() const
{
    Document copy;
    if (!m_doc) return copy;
    copy.m_doc = xmlCopyDoc(m_doc, 1);
    if (!copy.m_doc) throw std::bad_alloc();
    attachPrivate(copy.m_doc);
    carryAttachedPointers(xmlDocGetRootElement(m_doc), xmlDocGetRootElement(copy.m_doc));
    copy.setFileName(fileName());
    return copy;
}

QString Document::fileName() const
{
    const auto* priv = m_doc ? static_cast<const DocPrivate*>(m_doc->_private) : nullptr;
    return priv ? priv->fileName : QString();
}

void Document::setFileName(const QString& fileName)
{
    if (auto* priv = m_doc ? static_cast<DocPrivate*>(m_doc->_private) : nullptr) priv->fileName = fileName;
}

QByteArray Document::toBytes(bool indent) const
{
    if (!m_doc) return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(m_doc, &mem, &size, "UTF-8", indent ? 1 : 0);
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

bool Document::save(const QString& path, bool indent) const
{
    if (!m_doc) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(toBytes(indent));
    return f.commit();
}

void RemoveXMLComments(const Node& node)
{
    xmlNodePtr n = node.raw();
    if (!n) return;
    forEachBelow(n, [](xmlNodePtr c) {
        if (c->type != XML_COMMENT_NODE) return;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    });
}

} // namespace xml
