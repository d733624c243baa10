#pragma once
// An ordered list of texts with the name=value rules the program's data files rely on:
// a "name=value" entry's name is the text before the first "=", names compare ignoring case
// unless the list is case-sensitive, storing a name again replaces its value in place, and
// storing an empty value removes the entry.
//
// Name lookups on longer lists go through an index built on first use, so the node-title lists
// (about a thousand entries, asked for every section of every sequence) answer in constant time.
// Reading from several threads at once is safe; changing the list while others read is not.

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class StringList {
public:
    explicit StringList(Qt::CaseSensitivity cs = Qt::CaseInsensitive) : m_cs(cs) { }
    StringList(const StringList& other) : m_items(other.m_items), m_cs(other.m_cs) { }
    StringList& operator=(const StringList& other)
    {
        if (this != &other) {
            m_items = other.m_items;
            m_cs = other.m_cs;
            dropIndex();
        }
        return *this;
    }

    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    void clear()
    {
        m_items.clear();
        dropIndex();
    }
    const QString& operator[](int i) const { return m_items[i]; }
    const QStringList& items() const { return m_items; }
    void add(const QString& s);
    void insert(int index, const QString& s)
    {
        m_items.insert(index, s);
        dropIndex();
    }
    void removeAt(int index)
    {
        m_items.removeAt(index);
        dropIndex();
    }

    // Index of the first item equal to `s` under the list's case rule; -1 when none.
    int indexOf(const QString& s) const;

    QString nameAt(int i) const;
    QString valueFromIndex(int i) const;
    int indexOfName(const QString& name) const;
    // Value of the first entry named `name`; "" when none.
    QString value(const QString& name) const;
    // Replaces the value in place, appends a new entry, or removes it when `value` is empty.
    void setValue(const QString& name, const QString& value);

    // Changes whenever the list does; no two lists, living or gone, are ever at the same one.
    std::uint64_t generation() const { return m_generation; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    QString indexKey(QStringView name) const;
    // Builds the index when the list is long enough to need one; false when lookups scan.
    bool ensureIndex() const;
    void dropIndex()
    {
        m_indexed.store(false, std::memory_order_relaxed);
        m_index.clear();
        m_generation = newGeneration();
    }
    static std::uint64_t newGeneration()
    {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    QStringList m_items;
    Qt::CaseSensitivity m_cs;
    // Name (case-folded unless case-sensitive) -> index of the first entry of that name.
    mutable QHash<QString, int> m_index;
    mutable std::atomic<bool> m_indexed{false};
    mutable QMutex m_indexLock;
    std::uint64_t m_generation = newGeneration();
};
