#include "foundation/StringList.h"

int StringList::indexOf(const QString& s) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].compare(s, m_cs) == 0) return i;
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

int StringList::indexOfName(const QString& name) const
{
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
        if (i >= 0) m_items.removeAt(i);
        return;
    }
    const QString entry = name + QLatin1Char('=') + value;
    if (i >= 0)
        m_items[i] = entry;
    else
        m_items.append(entry);
}
