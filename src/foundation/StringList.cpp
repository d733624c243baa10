#include "foundation/StringList.h"

int StringList::indexOf(const QString& s) const
{
    // Case is folded one UTF-16 unit at a time, so texts of different lengths never match.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].size() == s.size() && m_items[i].compare(s, m_cs) == 0) return i;
    return -1;
}

QString StringList::nameAt(int i) const
{
    const QString& s = m_items[i];
    const int eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.left(eq);
}

QString StringList::valueFromIndex(int i) const
{
    const QString& s = m_items[i];
    const int eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.mid(eq + 1);
}

namespace {
// Shorter lists are scanned: building an index would cost more than it saves.
constexpr int kIndexFrom = 24;
} // namespace

QString StringList::indexKey(QStringView name) const
{
    return m_cs == Qt::CaseSensitive ? name.toString() : name.toString().toCaseFolded();
}

bool StringList::ensureIndex() const
{
    if (m_indexed.load(std::memory_order_acquire)) return true;
    if (m_items.size() < kIndexFrom) return false;
    QMutexLocker lock(&m_indexLock);
    if (m_indexed.load(std::memory_order_relaxed)) return true;
    m_index.clear();
    m_index.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        const QString& s = m_items[i];
        const int eq = s.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = indexKey(QStringView(s).left(eq));
        if (!m_index.contains(key)) m_index.insert(key, i);
    }
    m_indexed.store(true, std::memory_order_release);
    return true;
}

void StringList::add(const QString& s)
{
    m_items.append(s);
    m_generation = newGeneration();
    if (!m_indexed.load(std::memory_order_relaxed)) return;
    const int eq = s.indexOf(QLatin1Char('='));
    if (eq < 0) return;
    const QString key = indexKey(QStringView(s).left(eq));
    if (!m_index.contains(key)) m_index.insert(key, int(m_items.size()) - 1);
}

int StringList::indexOfName(const QString& name) const
{
    if (ensureIndex()) return m_index.value(indexKey(name), -1);
    for (int i = 0; i < m_items.size(); ++i) {
        const QString& s = m_items[i];
        const int eq = s.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (QStringView(s).left(eq).compare(name, m_cs) == 0) return i;
    }
    return -1;
}

QString StringList::value(const QString& name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : valueFromIndex(i);
}

void StringList::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) removeAt(i);
        return;
    }
    const QString entry = name + QLatin1Char('=') + value;
    if (i >= 0) {
        m_items[i] = entry; // same name: the index stays right
        m_generation = newGeneration();
    } else
        add(entry);
}
