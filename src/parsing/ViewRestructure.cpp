#include "parsing/ViewRestructure.h"

#include "foundation/LeafInfo.h"
#include "foundation/MergedViewRecords.h"
#include "common/Tasks.h"
#include "common/WindowServing.h"
#include "parsing/CurrentView.h"
#include "parsing/SequenceMerge.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

namespace {

const QString kLeafElement = QStringLiteral("leaf");
const QString kStudyLeafElement = QStringLiteral("study-leaf");
const QString kTitle = QStringLiteral("title");
const QString kNodeExtension = QStringLiteral("node-extension");
const QString kDocContentElement = QStringLiteral("doc-content");
const xml::Name kContainerFileAttribute(QStringLiteral("container_file"));
const xml::Name kID(QStringLiteral("ID"));

// Whether `node` is `inner` or one of its ancestors below `stop`.
bool isSelfOrAncestor(const xml::Node& node, const xml::Node& inner, const xml::Node& stop)
{
    for (xml::Node p = inner; p && p != stop; p = p.parent())
        if (p == node) return true;
    return false;
}

// Removes every "../" of `s`, then every "./" of what is left: each pass takes its step where it
// is found from left to right, without looking again where one was taken out, as
// QString::remove does.
void removeStepOf(QString& s, bool twoDots)
{
    const qsizetype size = s.size();
    const qsizetype stepSize = twoDots ? 3 : 2;
    const QChar* in = s.constData();
    auto stepAt = [&](qsizetype i) {
        if (i + stepSize > size || in[i] != u'.') return false;
        return twoDots ? in[i + 1] == u'.' && in[i + 2] == u'/' : in[i + 1] == u'/';
    };
    qsizetype i = 0;
    while (i < size && !stepAt(i)) ++i;
    if (i == size) return; // nothing to take out: the text is not copied
    QChar* out = s.data();
    in = out;
    qsizetype kept = i;
    while (i < size) {
        if (stepAt(i)) {
            i += stepSize;
            continue;
        }
        out[kept++] = in[i++];
    }
    s.truncate(kept);
}

QString removeRelativeSteps(QString s)
{
    removeStepOf(s, true);
    removeStepOf(s, false);
    return s;
}

// ------------------------------------------------------------------ lifecycle chains

// A leaf's reference to the leaf it modifies, split into file path and ID. The path keeps "/"
// (the separator of the "container_file" values it is looked for in).
struct TLeafReference {
    QString path;
    QString id;
    bool hasId = false; // a reference without "#" names no leaf
};

TLeafReference splitReference(const QString& reference)
{
    TLeafReference r;
    QString s = reference;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s = removeRelativeSteps(s);
    const int hash = int(s.indexOf(QLatin1Char('#')));
    if (hash < 0) {
        r.path = s;
        return r;
    }
    r.path = s.left(hash);
    r.id = s.mid(hash + 1);
    r.hasId = true;
    return r;
}

// One element child of the element being restructured.
struct TChainItem {
    xml::Node node;
    QString id;
    bool hasId = false;
    QString container;
    bool hasContainer = false;
    QString reference; // the modified file; "" when none
    TLeafReference ref;
    QString operation; // trimmed, lower case; only for items with a reference
    xml::AttributeView idAttribute; // its "ID" and "container_file", read into the texts above
    xml::AttributeView containerAttribute; // only when the element has references
    const TLeafInfo* thinned = nullptr; // the record of a thinned leaf: what its element gave up
    std::vector<int> chains; // the chains holding it
    bool taken = false; // out of the element's children (in a chain)
};

// Whether `t` is the leaf `r` names: its "container_file" contains the path (an empty path is
// contained in nothing) and its "ID" is the reference's ID.
bool isTargetOf(const TChainItem& t, const TLeafReference& r)
{
    // The path usually ends the file's name, which is found sooner than anywhere in it.
    return r.hasId && t.hasId && t.id == r.id && t.hasContainer && !r.path.isEmpty()
        && (t.container.endsWith(r.path) || t.container.contains(r.path));
}

bool sameLeaf(const TChainItem& a, const TChainItem& b)
{
    return a.hasId == b.hasId && a.id == b.id && a.hasContainer == b.hasContainer && a.container == b.container;
}

struct TChain {
    TXMLModifiedNodeList entries;
    std::vector<int> items; // item index of each entry
};

// The chains of one element: collected from its children, given levels, then nested.
class TChainRestructure {
public:
    TChainRestructure(const xml::Node& element, bool isJapanese, TWindowServing* serving,
                      const std::atomic<bool>* stop = nullptr)
        : m_element(element), m_isJapanese(isJapanese), m_serving(serving), m_stop(stop)
    { }

    void Run()
    {
        // Every attribute a child is asked for, found in one pass over its attributes.
        const auto& modifiedFileNames = TSequenceMerger::ModifiedFileNames();
        const std::array<const xml::Name*, 5> names{modifiedFileNames[0], modifiedFileNames[1], modifiedFileNames[2],
                                                    &kID, &kContainerFileAttribute};
        std::array<xml::AttributeView, 5> found;
        int references = 0;
        // Sized once: grown item by item, the list moved every item made so far to fresh memory
        // again and again, most of the restructure's page faults.
        std::size_t elements = 0;
        for (xml::Node c = m_element.firstChild(); c; c = c.nextSibling()) elements += c.isElement() ? 1 : 0;
        m_items.reserve(elements);
        for (xml::Node c = m_element.firstChild(); c; c = c.nextSibling()) {
            if (!c.isElement()) continue; // other nodes carry no reference and are never a target
            TChainItem item;
            item.node = c;
            c.findAttributes(names, found);
            item.thinned = ThinnedLeafRecord(c);
            item.reference =
                TSequenceMerger::ModifiedFileOf(found[0], found[1], found[2], &item.operation, item.thinned);
            item.idAttribute = found[3];
            item.containerAttribute = found[4];
            if (!item.reference.isEmpty()) {
                ++references;
                item.ref = splitReference(item.reference);
            }
            m_items.push_back(std::move(item));
            if (m_items.size() % 1024 == 0) {
                if (Stopped()) return;
                ServeWindow(m_serving);
            }
        }
        if (references == 0 || Stopped()) return;
        m_entriesById.reserve(2 * references); // a chain holds its references and their targets
        // The leaves' IDs and files only matter to an element whose children make chains.
        // Taken from the last child back, so that each ID's list comes out in document order.
        const int n = int(m_items.size());
        m_firstById.reserve(n);
        m_nextSameId.assign(std::size_t(n), 0);
        for (int i = n - 1; i >= 0; --i) {
            TChainItem& item = m_items[i];
            item.hasId = bool(item.idAttribute);
            if (item.hasId) item.id = item.idAttribute.value();
            item.hasContainer = bool(item.containerAttribute);
            // The leaves of one sequence share their file.
            if (item.hasContainer) item.container = item.containerAttribute.repeatedValue();
            if (item.thinned) {
                // What a thinned leaf gave up, its record holds.
                if (!item.hasId && !item.thinned->ID.isEmpty()) {
                    item.hasId = true;
                    item.id = item.thinned->ID;
                }
                if (!item.hasContainer && !item.thinned->containerFile.isEmpty()) {
                    item.hasContainer = true;
                    item.container = item.thinned->containerFile;
                }
            }
            if (item.hasId) {
                int& first = m_firstById[item.id];
                m_nextSameId[std::size_t(i)] = first;
                first = i + 1;
            }
            if (i % 1024 == 0) {
                if (Stopped()) return;
                ServeWindow(m_serving);
            }
        }

        // The scan restarts from the first child after each chain. The children before the one
        // that started it were passed over for having no reference, and references never change,
        // so the restarted scan passes over them again and stops at the first child after it
        // still in the element: one pass over the children, skipping those taken, is the same.
        for (int i = 0; i < int(m_items.size()); ++i) {
            if (!m_items[i].taken && !m_items[i].reference.isEmpty()) Collect(i);
            if (i % 1024 == 1023) {
                if (Stopped()) return;
                ServeWindow(m_serving);
            }
        }

        if (Stopped()) return;
        for (TChain& chain : m_chains) SetLevels(chain);
        ServeWindow(m_serving);
        if (Stopped()) return;
        for (TChain& chain : m_chains) Nest(chain);
    }

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    QString SeqNumOf(int item) const
    {
        return m_items[item].hasContainer ? m_items[item].container : QStringLiteral("9999");
    }

    void Add(int chain, int item, const QString& seqNum)
    {
        auto entry = std::make_unique<TXMLModifiedNode>();
        entry->seqNum = seqNum;
        entry->aXmlNode = m_items[item].node;
        TChain& c = m_chains[chain];
        const int position = int(c.entries.size());
        c.entries.push_back(std::move(entry));
        c.items.push_back(item);
        m_items[item].taken = true;
        m_items[item].chains.push_back(chain);
        m_entriesById[m_items[item].id].push_back({chain, position});
    }

    bool InChain(int item, int chain) const
    {
        const std::vector<int>& c = m_items[item].chains;
        return std::find(c.begin(), c.end(), chain) != c.end();
    }

    // The first child still in the element that `r` names; -1 when none.
    int FindTarget(const TLeafReference& r)
    {
        if (!r.hasId || r.path.isEmpty()) return -1;
        const auto it = m_firstById.find(r.id);
        if (it == m_firstById.end()) return -1;
        // The children of the ID in document order; taken ones are unlinked here.
        int found = -1;
        for (int* link = &it.value(); *link;) {
            const int i = *link - 1;
            if (m_items[i].taken) {
                *link = m_nextSameId[std::size_t(i)];
                continue;
            }
            if (found < 0 && isTargetOf(m_items[i], r)) found = i;
            link = &m_nextSameId[std::size_t(i)];
        }
        return found;
    }

    // Collects the chain of item `x`, then of each target found that has a reference of its own.
    void Collect(int x)
    {
        while (x >= 0) {
            const TChainItem& item = m_items[x];
            const TLeafReference& r = item.ref;

            // The first entry, chain by chain and entry by entry, that is X's target or is the same
            // leaf (file and ID) as X; at one entry the first test wins.
            int bestChain = INT_MAX, bestEntry = INT_MAX;
            bool bestIsTarget = false;
            auto consider = [&](int chain, int entry, bool isTarget) {
                if (chain < bestChain || (chain == bestChain && entry < bestEntry)
                    || (chain == bestChain && entry == bestEntry && isTarget)) {
                    bestChain = chain;
                    bestEntry = entry;
                    bestIsTarget = isTarget;
                }
            };
            if (r.hasId) {
                const auto it = m_entriesById.constFind(r.id);
                if (it != m_entriesById.cend())
                    for (const auto& [chain, entry] : *it)
                        if (isTargetOf(m_items[m_chains[chain].items[entry]], r)) consider(chain, entry, true);
            }
            const auto same = m_entriesById.constFind(item.id);
            if (same != m_entriesById.cend())
                for (const auto& [chain, entry] : *same)
                    if (sameLeaf(m_items[m_chains[chain].items[entry]], item)) consider(chain, entry, false);

            int next = -1;
            if (bestChain != INT_MAX && bestIsTarget) {
                // X joins the chain of its target; not a second time when it already stands in it
                // (references that loop).
                if (!InChain(x, bestChain)) Add(bestChain, x, SeqNumOf(x));
            } else {
                int chain = bestChain;
                if (chain == INT_MAX) {
                    chain = int(m_chains.size());
                    m_chains.emplace_back();
                }
                // A new chain starts with X. X is normally in a chain already when it is the same
                // leaf as an entry (it is being followed back); a second leaf of the same file and
                // ID still in the element joins that chain, so that the scan moves on.
                if (!m_items[x].taken) Add(chain, x, SeqNumOf(x));
                const int t = FindTarget(r);
                if (t >= 0) {
                    Add(chain, t, m_items[t].container);
                    if (!m_items[t].reference.isEmpty()) next = t;
                }
            }
            x = next;
        }
    }

    void SetLevels(TChain& chain)
    {
        const int m = int(chain.entries.size());
        // The last entry that is the target of an entry's reference. Most chains are a few
        // versions long: only a long one has its entries indexed by ID (in chain order).
        constexpr int kLongChain = 16;
        QHash<QString, std::vector<int>> byId;
        if (m > kLongChain) {
            for (int e = 0; e < m; ++e) {
                const TChainItem& item = m_items[chain.items[e]];
                if (item.hasId) byId[item.id].push_back(e);
            }
        }
        auto target = [&](int q) {
            const TLeafReference& r = m_items[chain.items[q]].ref;
            if (!r.hasId) return -1;
            if (m <= kLongChain) {
                for (int e = m - 1; e >= 0; --e)
                    if (isTargetOf(m_items[chain.items[e]], r)) return e;
                return -1;
            }
            const auto it = byId.constFind(r.id);
            if (it == byId.cend()) return -1;
            for (auto k = it->crbegin(); k != it->crend(); ++k)
                if (isTargetOf(m_items[chain.items[*k]], r)) return *k;
            return -1;
        };
        // Outside Japanese applications every entry ends one level below its parent, when no
        // version came to be nested below itself: worked out once from the nesting at the end.
        if (!m_isJapanese && NestWithoutLoops(chain, target)) return;

        std::vector<int> parent(m, -1);
        std::vector<std::vector<int>> children(m);
        auto level = [&](int e) -> int& { return chain.entries[e]->nodeLevel; };
        auto setParent = [&](int e, int p) {
            if (parent[e] >= 0) {
                std::vector<int>& old = children[parent[e]];
                old.erase(std::find(old.begin(), old.end(), e));
            }
            parent[e] = p;
            children[p].push_back(e);
            chain.entries[e]->Parent = chain.entries[p].get();
        };
        // The entries whose parent is `e` take its level (the same value) in a Japanese
        // application. Elsewhere every entry below `e` is put one level below its parent, so
        // that a version re-parented after its own predecessor was nested under it keeps that
        // predecessor below it: C replacing B replacing A nests as C(B(A)) in whatever order the
        // merge left the leaves (taking the same value flattened it to C(B, A)).
        std::vector<int> seen(std::size_t(m), 0); // the spread that reached each entry
        int spreads = 0;
        auto spread = [&](int e) {
            if (m_isJapanese) {
                for (int c : children[e]) level(c) = level(e);
                return;
            }
            ++spreads;
            std::vector<int> pending{e};
            seen[std::size_t(e)] = spreads;
            while (!pending.empty()) {
                const int p = pending.back();
                pending.pop_back();
                for (int c : children[p]) {
                    if (seen[std::size_t(c)] == spreads) continue; // references that loop
                    seen[std::size_t(c)] = spreads;
                    level(c) = level(p) + 1;
                    pending.push_back(c);
                }
            }
        };

        for (int q = m - 1; q >= 0; --q) {
            const QString& op = m_items[chain.items[q]].operation;
            const bool replace = op == QLatin1String("replace");
            if (!replace && op != QLatin1String("append") && op != QLatin1String("delete")) continue;
            const int b = target(q);
            if (b < 0) continue;
            if (!replace) {
                setParent(q, b);
                level(q) = level(b) + 1;
                spread(q);
            } else if (m_isJapanese && parent[b] >= 0) {
                const int t = parent[b];
                const QString& qFile = m_items[chain.items[q]].container;
                const QString& tFile = m_items[chain.items[t]].container;
                if (QString::compare(qFile, tFile, Qt::CaseInsensitive) > 0) {
                    level(t) = level(b);
                    setParent(b, q);
                    spread(b);
                }
            } else {
                setParent(b, q);
                level(b) = level(q) + 1;
                spread(b);
            }
        }
    }

    // The nesting SetLevels makes outside Japanese applications, each entry's level its depth in
    // it: true when done so. False (nothing changed) when a version would come to stand below
    // itself, or finding that out takes longer than the chain is long: the levels are then
    // spread as the nesting grows.
    template <class Target> bool NestWithoutLoops(TChain& chain, const Target& target)
    {
        const int m = int(chain.entries.size());
        std::vector<int> parent(std::size_t(m), -1);
        std::vector<int> childCount(std::size_t(m), 0);
        // Steps the walks up from a new parent may take in all.
        std::size_t budget = 4 * std::size_t(m) + 64;
        for (int q = m - 1; q >= 0; --q) {
            const QString& op = m_items[chain.items[q]].operation;
            const bool replace = op == QLatin1String("replace");
            if (!replace && op != QLatin1String("append") && op != QLatin1String("delete")) continue;
            const int b = target(q);
            if (b < 0) continue;
            // An append or deletion goes below its target, the target of a replacement below it.
            const int x = replace ? b : q;
            const int p = replace ? q : b;
            if (x == p) return false;
            // Only an entry with entries below it can come to stand below itself.
            if (childCount[std::size_t(x)] > 0)
                for (int a = p; a >= 0; a = parent[std::size_t(a)]) {
                    if (a == x || budget == 0) return false;
                    --budget;
                }
            if (parent[std::size_t(x)] >= 0) --childCount[std::size_t(parent[std::size_t(x)])];
            parent[std::size_t(x)] = p;
            ++childCount[std::size_t(p)];
        }
        std::vector<int> depth(std::size_t(m), -1);
        std::vector<int> path;
        for (int e = 0; e < m; ++e) {
            int a = e;
            while (depth[std::size_t(a)] < 0 && parent[std::size_t(a)] >= 0) {
                path.push_back(a);
                a = parent[std::size_t(a)];
            }
            if (depth[std::size_t(a)] < 0) depth[std::size_t(a)] = 0; // a root
            for (int d = depth[std::size_t(a)]; !path.empty(); path.pop_back()) depth[std::size_t(path.back())] = ++d;
        }
        for (int e = 0; e < m; ++e) {
            chain.entries[std::size_t(e)]->nodeLevel = depth[std::size_t(e)];
            if (parent[std::size_t(e)] >= 0)
                chain.entries[std::size_t(e)]->Parent = chain.entries[std::size_t(parent[std::size_t(e)])].get();
        }
        return true;
    }

    void Nest(TChain& chain)
    {
        const int m = int(chain.entries.size());
        if (m == 0) return;
        std::vector<int> order(m);
        for (int e = 0; e < m; ++e) order[e] = e;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const TXMLModifiedNode& x = *chain.entries[a];
            const TXMLModifiedNode& y = *chain.entries[b];
            if (x.nodeLevel != y.nodeLevel) return x.nodeLevel < y.nodeLevel;
            return QString::compare(x.seqNum, y.seqNum, Qt::CaseInsensitive) < 0;
        });
        // While every entry is still a child of the element, none moved yet holds one still to
        // move: the moves need no walk up to check that.
        const bool apart = std::all_of(chain.entries.begin(), chain.entries.end(),
                                       [this](const auto& e) { return e->aXmlNode.parent() == m_element; });
        m_element.moveChildToEnd(chain.entries[order[0]]->aXmlNode);
        int current = order[0];
        for (int k = 1; k < m; ++k) {
            const TXMLModifiedNode& entry = *chain.entries[order[k]];
            if (entry.nodeLevel > chain.entries[current]->nodeLevel + 1) current = order[k - 1];
            xml::Node into = chain.entries[current]->aXmlNode;
            if (apart) {
                into.moveChildToEndKnownApart(entry.aXmlNode);
                continue;
            }
            // A leaf standing in two chains may already hold the one it would go into; it then
            // goes to the end of the element instead of into itself.
            if (isSelfOrAncestor(entry.aXmlNode, into, m_element))
                m_element.moveChildToEnd(entry.aXmlNode);
            else
                into.moveChildToEnd(entry.aXmlNode);
        }
    }

    xml::Node m_element;
    bool m_isJapanese;
    TWindowServing* m_serving;
    const std::atomic<bool>* m_stop;
    std::vector<TChainItem> m_items;
    // The children of each ID, in document order, as a list through the items: its first item
    // and each item's next one, as item index + 1 (0 at the end).
    QHash<QString, int> m_firstById;
    std::vector<int> m_nextSameId;
    std::vector<TChain> m_chains;
    QHash<QString, std::vector<std::pair<int, int>>> m_entriesById; // ID -> (chain, entry)
};

bool hasLevelsBelow(const xml::Node& c) { return c.isElement() && c.firstChild() && c.name() != kLeafElement; }

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

void restructureElement(const xml::Node& element, bool isJapanese, TWindowServing* serving,
                        const std::atomic<bool>* stop = nullptr)
{
    for (xml::Node c = element.firstChild(); c; c = c.nextSibling()) {
        if (stopped(stop)) return;
        if (hasLevelsBelow(c)) restructureElement(c, isJapanese, serving, stop);
    }
    TChainRestructure(element, isJapanese, serving, stop).Run();
    ServeWindow(serving); // a large view takes a while: the window is served between sections
}

// ------------------------------------------------------------------ Japanese documents

struct TJPDocument {
    bool isDocContent = false;
    QString href; // "xlink:href", relative steps removed, lower case
    QString modified; // the "modified" property, the same way; "" when none
};

QString modifiedProperty(const xml::Node& docContent)
{
    for (xml::Node p = docContent.firstChildElement(QStringLiteral("property")); p;
         p = p.nextSiblingElement(QStringLiteral("property")))
        if (p.attribute(QStringLiteral("name")).toLower() == QLatin1String("modified")) return p.text();
    return {};
}

void restructureJPElement(const xml::Node& element)
{
    const QList<xml::Node> children = element.children();
    const int n = int(children.size());
    std::vector<TJPDocument> docs(n);
    QHash<QString, std::vector<int>> byHref, byModified; // positions, ascending
    for (int i = 0; i < n; ++i) {
        const xml::Node& c = children[i];
        if (!c.isElement() || c.name() != kDocContentElement) continue;
        TJPDocument& d = docs[i];
        d.isDocContent = true;
        d.href = removeRelativeSteps(c.attribute(QStringLiteral("xlink:href"))).toLower();
        d.modified = removeRelativeSteps(modifiedProperty(c)).toLower();
        if (!d.href.isEmpty()) byHref[d.href].push_back(i);
        if (!d.modified.isEmpty()) byModified[d.modified].push_back(i);
    }

    // Groups. A group takes the other documents in one pass by position; whether one joins
    // depends only on the members taken before it (and the starting one). The candidates are
    // visited in ascending position from the indexes instead of visiting every child per group.
    std::vector<bool> grouped(n, false);
    std::vector<int> visitedBy(n, -1);
    std::vector<std::vector<TDocContentRec>> groups;
    for (int s = 0; s < n; ++s) {
        if (!docs[s].isDocContent || grouped[s] || docs[s].modified.isEmpty()) continue;
        const int groupNo = int(groups.size());
        const QString key = docs[s].modified;
        std::vector<TDocContentRec> members{TDocContentRec{s, children[s]}};
        grouped[s] = true;
        QSet<QString> memberHrefs;
        std::priority_queue<int, std::vector<int>, std::greater<int>> candidates;
        auto push = [&](const QHash<QString, std::vector<int>>& index, const QString& value, int after) {
            const auto it = index.constFind(value);
            if (it == index.cend()) return;
            for (int j : *it)
                if (j > after) candidates.push(j);
        };
        push(byHref, key, -1);
        push(byModified, key, -1);
        if (!docs[s].href.isEmpty()) {
            memberHrefs.insert(docs[s].href);
            push(byModified, docs[s].href, -1);
        }
        while (!candidates.empty()) {
            const int j = candidates.top();
            candidates.pop();
            if (grouped[j] || visitedBy[j] == groupNo) continue;
            visitedBy[j] = groupNo;
            const TJPDocument& d = docs[j];
            const bool joins =
                d.href == key || (!d.modified.isEmpty() && (d.modified == key || memberHrefs.contains(d.modified)));
            if (!joins) continue;
            grouped[j] = true;
            members.push_back(TDocContentRec{j, children[j]});
            // Later documents that modify this one now join too.
            if (!d.href.isEmpty() && !memberHrefs.contains(d.href)) {
                memberHrefs.insert(d.href);
                push(byModified, d.href, j);
            }
        }
        groups.push_back(std::move(members));
    }

    for (std::vector<TDocContentRec>& members : groups) {
        std::sort(members.begin(), members.end(),
                  [](const TDocContentRec& a, const TDocContentRec& b) { return a.docIndex > b.docIndex; });
        const xml::Node head = members.front().docContNode;
        for (size_t k = 1; k < members.size(); ++k) xml::Node(head).moveChildToFront(members[k].docContNode);
    }

    for (xml::Node c = element.firstChild(); c; c = c.nextSibling()) {
        if (!c.isElement()) continue;
        const QString name = c.name();
        if (name == QLatin1String("content-block") || name == QLatin1String("document")) restructureJPElement(c);
    }
}

// ------------------------------------------------------------------ newest section names

void updateNames(const xml::Node& element, const std::function<QString(const QString&)>& latestName,
                 TWindowServing* serving)
{
    for (xml::Node c = element.firstChild(); c; c = c.nextSibling()) {
        if (!c.isElement() || !c.firstChild()) continue;
        const QString name = c.name();
        if (name == kLeafElement || !name.startsWith(QLatin1String("m1"), Qt::CaseInsensitive)) continue;
        const QString latest = latestName(name);
        if (!latest.isEmpty() && latest != name) c.setName(latest);
        ServeWindow(serving);
        updateNames(c, latestName, serving);
    }
}

// ------------------------------------------------------------------ logical order

bool isXmlnsAttribute(const QString& name)
{
    return name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"));
}

// The attributes of `element` (namespace declarations left out) that `other` does not have with
// the same value.
QList<std::pair<QString, QString>> attributesNotIn(const xml::Node& element, const xml::Node& other)
{
    QList<std::pair<QString, QString>> out;
    for (const auto& [name, value] : element.attributes()) {
        if (isXmlnsAttribute(name)) continue;
        if (other.hasAttribute(name) && other.attribute(name) == value) continue;
        out.append({name, value});
    }
    return out;
}

// Every "leaf" and "study-leaf" below `element`, the ones nested in leaves included: depth first
// through the elements' own links (leaves nest as deep as their chain of versions).
void addToLeavesBelow(const xml::Node& element, const QList<std::pair<QString, QString>>& attributes)
{
    for (xml::Node c = element.firstChildElement(); c;) {
        const QString name = c.name();
        if (name == kLeafElement || name == kStudyLeafElement)
            for (const auto& [attr, value] : attributes) c.setAttribute(attr, value);
        if (xml::Node below = c.firstChildElement()) {
            c = below;
            continue;
        }
        for (;;) {
            if (xml::Node next = c.nextSiblingElement()) {
                c = next;
                break;
            }
            c = c.parent();
            if (!c || c == element) return;
        }
    }
}

void mergeSection(xml::Node earlier, xml::Node later, QStringList& needReorderList)
{
    const auto onlyLater = attributesNotIn(later, earlier);
    const auto onlyEarlier = attributesNotIn(earlier, later);
    if (!onlyLater.isEmpty()) addToLeavesBelow(later, onlyLater);
    if (!onlyEarlier.isEmpty()) addToLeavesBelow(earlier, onlyEarlier);
    for (const auto& attribute : onlyEarlier) earlier.removeAttribute(attribute.first);

    // Namespaces the later section declares itself are declared again where its children need
    // them before it goes.
    const bool declaresNamespaces = later.declaresNamespaces();
    for (xml::Node c = later.firstChild(); c;) {
        xml::Node next = c.nextSibling();
        earlier.moveChildToEnd(c);
        if (declaresNamespaces && c.isElement()) c.reconcileNamespaces();
        c = next;
    }
    later.remove();

    const QString name = earlier.name();
    if (!needReorderList.contains(name, Qt::CaseInsensitive)) needReorderList.append(name);
}

void restructureLogical(const xml::Node& element, QStringList& needReorderList, TWindowServing* serving)
{
    if (!element.isElement()) return;
    const QString elementName = element.name();
    if (elementName == kLeafElement || elementName == kTitle) return;

    const QList<xml::Node> children = element.children();
    const int n = int(children.size());
    // The nearest earlier sibling of the same element name. Only the child being looked at is
    // ever removed at this level, so the earlier siblings stay those of the start.
    std::vector<int> earlierSame(n, -1);
    {
        QHash<QString, int> last;
        for (int i = 0; i < n; ++i) {
            if (!children[i].isElement()) continue;
            const QString name = children[i].name();
            const auto it = last.find(name);
            if (it != last.end()) {
                earlierSame[i] = *it;
                *it = i;
            } else {
                last.insert(name, i);
            }
        }
    }
    for (int i = n - 1; i >= 1; --i) {
        const xml::Node c = children[i];
        ServeWindow(serving);
        restructureLogical(c, needReorderList, serving);
        if (!c.isElement() || earlierSame[i] < 0) continue;
        const QString name = c.name();
        if (name == kLeafElement || name == kTitle || name == kNodeExtension) continue;
        mergeSection(children[earlierSame[i]], c, needReorderList);
    }
    if (n > 0) restructureLogical(children[0], needReorderList, serving);
}

void sortChildren(const xml::Node& element)
{
    const xml::Node first = element.firstChild();
    if (!first || first.name() == kLeafElement) return;
    std::vector<std::pair<QString, xml::Node>> others;
    for (xml::Node c = first; c; c = c.nextSibling()) {
        const QString name = c.name();
        if (name != kNodeExtension) others.emplace_back(name, c);
    }
    std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& other : others) xml::Node(element).moveChildToEnd(other.second);
}

// Every element below `element`, depth first, has its children sorted after the elements below it
// were; walked with a stack of the elements entered (leaves nest as deep as their chain).
void reorderLogical(const xml::Node& element, const QSet<QString>& names, TWindowServing* serving)
{
    struct Entered {
        xml::Node element;
        xml::Node child; // the child element entered last; null before the first
    };
    std::vector<Entered> entered{{element, xml::Node()}};
    while (!entered.empty()) {
        Entered& top = entered.back();
        xml::Node c = top.child ? top.child.nextSibling() : top.element.firstChild();
        while (c && !c.isElement()) c = c.nextSibling();
        if (c) {
            ServeWindow(serving);
            top.child = c;
            entered.push_back({c, xml::Node()});
            continue;
        }
        const xml::Node done = top.element;
        entered.pop_back();
        if (!entered.empty() && names.contains(done.name().toCaseFolded())) sortChildren(done);
    }
}

} // namespace

void RestructureMergedXML(xml::Node rootNode, bool isJapaneseApplication, TWindowServing* serving)
{
    if (!rootNode.isElement()) return;
    restructureElement(rootNode, isJapaneseApplication, serving);
}

void RestructureMergedXMLRoot(xml::Node rootNode, bool isJapaneseApplication, TWindowServing* serving)
{
    // A level's chains only move its own children, and what lies below a child moves with it:
    // the levels can be taken in any order.
    if (!rootNode.isElement()) return;
    TChainRestructure(rootNode, isJapaneseApplication, serving).Run();
}

void RestructureMergedXMLChild(xml::Node child, bool isJapaneseApplication, TWindowServing* serving,
                               const std::atomic<bool>* stop)
{
    if (hasLevelsBelow(child)) restructureElement(child, isJapaneseApplication, serving, stop);
}

namespace {

// Restructures each of `tops` and everything below it, on threads of their own.
void restructureInParts(const std::vector<xml::Node>& tops, bool isJapaneseApplication, const std::atomic<bool>* stop)
{
    // An element's restructure reads and moves only its own children, which the restructures of
    // the elements below it leave where they are: an element can be restructured once those below
    // it are. The elements go in rounds by their height, the longest way down to an element
    // without levels below (every section holding only leaves, at whatever depth, in the first),
    // those of one round at once. Each round's children are what its restructures walk.
    struct Round {
        std::vector<xml::Node> elements;
        std::size_t children = 0;
    };
    std::vector<Round> rounds;
    struct Entered {
        xml::Node element;
        xml::Node next; // the child to look at next
        std::size_t children = 0;
        int height = 0; // so far, from the children done
    };
    std::vector<Entered> entered;
    for (const xml::Node& top : tops) {
        entered.push_back({top, top.firstChild()});
        while (!entered.empty()) {
            Entered& e = entered.back();
            if (const xml::Node c = e.next) {
                e.next = c.nextSibling();
                ++e.children;
                if (hasLevelsBelow(c)) entered.push_back({c, c.firstChild()});
                continue;
            }
            const Entered done = e;
            entered.pop_back();
            if (rounds.size() <= std::size_t(done.height)) rounds.resize(std::size_t(done.height) + 1);
            Round& round = rounds[std::size_t(done.height)];
            round.elements.push_back(done.element);
            round.children += done.children;
            if (!entered.empty()) entered.back().height = std::max(entered.back().height, done.height + 1);
        }
    }
    // A round with fewer children than this is done here: threads would cost more than they save.
    constexpr std::size_t kChildrenWorthThreads = 8192;
    const auto restructure = [isJapaneseApplication, stop](const xml::Node& element) {
        TChainRestructure(element, isJapaneseApplication, nullptr, stop).Run();
    };
    for (const Round& round : rounds) {
        if (stopped(stop)) return;
        if (round.children < kChildrenWorthThreads || round.elements.size() == 1) {
            for (const xml::Node& element : round.elements) restructure(element);
            continue;
        }
        std::vector<std::function<void()>> parts;
        parts.reserve(round.elements.size());
        for (const xml::Node& element : round.elements)
            parts.push_back([element, &restructure] { restructure(element); });
        RunTasks(TParallelStep::ViewRestructures, std::move(parts));
    }
}

} // namespace

void RestructureMergedXMLChildInParts(xml::Node child, bool isJapaneseApplication, const std::atomic<bool>* stop)
{
    if (hasLevelsBelow(child)) restructureInParts({child}, isJapaneseApplication, stop);
}

void RestructureMergedXMLChildrenInParts(xml::Node rootNode, bool isJapaneseApplication, const std::atomic<bool>* stop)
{
    std::vector<xml::Node> children;
    for (xml::Node c = rootNode.firstChild(); c; c = c.nextSibling())
        if (hasLevelsBelow(c)) children.push_back(c);
    restructureInParts(children, isJapaneseApplication, stop);
}

void RestructureMergedJPRegionXML(xml::Node rootNode)
{
    if (!rootNode.isElement()) return;
    restructureJPElement(rootNode);
}

void UpdateLatestSpecSectionName(xml::Node rootNode, const std::function<QString(const QString&)>& latestName,
                                 TWindowServing* serving)
{
    if (!rootNode.isElement() || !latestName) return;
    updateNames(rootNode, latestName, serving);
}

void UpdateLatestSpecSectionName(xml::Node rootNode, const TSequenceMerger& merger, TWindowServing* serving)
{
    UpdateLatestSpecSectionName(
        rootNode, [&merger](const QString& name) { return merger.GetLatestSpecSectionName(name); }, serving);
}

void RestructureSectionLogical(xml::Node rootNode, QStringList& needReorderList, TWindowServing* serving)
{
    if (!rootNode.isElement()) return;
    restructureLogical(rootNode, needReorderList, serving);
}

void ReorderLogicalSection(xml::Node rootNode, const QStringList& needReorderList, TWindowServing* serving)
{
    if (!rootNode.isElement() || needReorderList.isEmpty()) return;
    QSet<QString> names;
    for (const QString& name : needReorderList) names.insert(name.toCaseFolded());
    reorderLogical(rootNode, names, serving);
}
