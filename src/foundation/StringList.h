#pragma once
// An ordered list of texts with the name=value rules the program's data files rely on:
// a "name=value" entry's name is the text before the first "=", names compare ignoring case
// unless the list is case-sensitive, storing a name again replaces its value in place, and
// storing an empty value removes the entry.

#include <QString>
#include <QStringList>

class StringList {
public:
    explicit StringList(Qt::CaseSensitivity cs = Qt::CaseInsensitive) : m_cs(cs) {}

    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }
    void setCaseSensitivity(Qt::CaseSensitivity cs) { m_cs = cs; }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    void clear() { m_items.clear(); }
    const QString& operator[](int i) const { return m_items[i]; }
    const QStringList& items() const { return m_items; }
    void add(const QString& s) { m_items.append(s); }
    void insert(int index, const QString& s) { m_items.insert(index, s); }
    void removeAt(int index) { m_items.removeAt(index); }

    // Index of the first item equal to `s` under the list's case rule; -1 when none.
    int indexOf(const QString& s) const;

    QString nameAt(int i) const;
    QString valueFromIndex(int i) const;
    int indexOfName(const QString& name) const;
    // Value of the first entry named `name`; "" when none.
    QString value(const QString& name) const;
    // Replaces the value in place, appends a new entry, or removes it when `value` is empty.
    void setValue(const QString& name, const QString& value);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    QStringList m_items;
    Qt::CaseSensitivity m_cs;
};
