#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// Appends to `list` the pieces of `text` between occurrences of `separator`, left to right.
// Leading, trailing and repeated separators give no empty pieces; an empty text appends nothing.
void SplitToList(const QString& text, QChar separator, QStringList& list);

// Splits `text` as a delimited list (the non-strict rules of the program's comma lists): items
// are separated by `delimiter` and also by blanks and control characters; an item in double
// quotes keeps its delimiters and blanks (a doubled quote inside stands for one quote); two
// delimiters in a row give an empty item, and so does a delimiter at the very end. An empty or
// blank text gives no items.
QStringList SplitDelimitedText(const QString& text, QChar delimiter = QLatin1Char(','));
