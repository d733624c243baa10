#pragma once
// The desktop's keys for a standard command, with the key Linux desktops use first (so menus and
// hints show it) when the platform's key scheme has none or another. Plain keys without a
// modifier other than function keys (Backspace for Back) are left out: they belong to the
// focused control.

#include <QKeySequence>
#include <QList>

inline QList<QKeySequence> StandardKeys(QKeySequence::StandardKey Key, const QKeySequence& Linux)
{
    QList<QKeySequence> keys{Linux};
    for (const QKeySequence& k : QKeySequence::keyBindings(Key)) {
        if (k.isEmpty() || keys.contains(k)) continue;
        const QKeyCombination first = k[0];
        const bool functionKey = first.key() >= Qt::Key_F1 && first.key() <= Qt::Key_F35;
        if (first.keyboardModifiers() == Qt::NoModifier && !functionKey) continue;
        keys << k;
    }
    return keys;
}
