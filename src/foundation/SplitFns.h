#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// Appends to `list` the pieces of `text` between occurrences of `separator`, left to right.
// Leading, trailing and repeated separators give no empty pieces; an empty text appends nothing.
void SplitToList(const QString& text, QChar separator, QStringList& list);
