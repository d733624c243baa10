#include "foundation/SplitFns.h"

void SplitToList(const QString& text, QChar separator, QStringList& list)
{
    list.append(text.split(separator, Qt::SkipEmptyParts));
}
