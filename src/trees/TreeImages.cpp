/*
 * Finds the picture for a list and an index among the compiled-in SVG files and keeps the icon for
 * the next call. Each public function owns a static cache and passes it to LoadCached with its
 * folder name, so index 3 of one list is not mixed up with index 3 of another.
 */
#include "trees/TreeImages.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QString>

namespace {

// ":/images/<list>/NN.svg"; the files are compiled into the trees library.
QIcon LoadCached(QHash<int, QIcon>& cache, const char* list, int index)
{
    auto it = cache.constFind(index);
    if (it != cache.constEnd()) return it.value();
    QIcon icon;
    if (index >= 0 && index <= 99) {
        const QString path =
            QStringLiteral(":/images/%1/%2.svg").arg(QLatin1String(list)).arg(index, 2, 10, QLatin1Char('0'));
        // Index 7 of the menu list looks for :/images/menu/07.svg.
        if (QFile::exists(path)) icon = QIcon(path);
    }
    // A null icon is cached as well.
    cache.insert(index, icon);
    return icon;
}

// The document kinds of the review lists, shared by NotesImage and NotesPaneImage.
bool IsNotesDocumentKind(int index) { return index >= 10 && index <= 21; }

} // namespace

QIcon TreeImage(int index)
{
    static QHash<int, QIcon> cache;
    return LoadCached(cache, "tree", index);
}

QIcon NotesImage(int index)
{
    static QHash<int, QIcon> cache;
    return LoadCached(cache, "notes", index);
}

QIcon NotesPaneImage(int index)
{
    if (IsNotesDocumentKind(index)) return NotesImage(index);
    static QHash<int, QIcon> cache;
    return LoadCached(cache, "notespane", index);
}

QIcon MenuImage(int index)
{
    static QHash<int, QIcon> cache;
    return LoadCached(cache, "menu", index);
}

QIcon ModuleImage(int index)
{
    static QHash<int, QIcon> cache;
    return LoadCached(cache, "module", index);
}
