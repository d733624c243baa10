/*
 * Finds the position file of a form or frame by language and object name, reads it into a list of
 * items, and moves the matching child controls. RestoreControlPositions runs the whole chain and
 * changes nothing when a step yields no items. Reading errors are thrown inside the parser, then
 * caught and logged in GetPositionItems, so they do not reach the caller. PlaceBesidePane is
 * separate and works from live widget sizes alone.
 */
#include "foundation/widgets/ControlPositions.h"

#include "common/Folders.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <stdexcept>

namespace {

// Guards g_languageProvider, which may be replaced while another thread asks for the language.
QMutex g_providerMutex;
std::function<QString()> g_languageProvider;

QString configuredLanguage()
{
    std::function<QString()> provider;
    {
        // The provider is copied under the lock and called after it is released. Calling it inside
        // would deadlock if it set a new provider, because the mutex is not recursive.
        QMutexLocker lock(&g_providerMutex);
        provider = g_languageProvider;
    }
    return provider ? provider().trimmed() : QString();
}

// A widget without the property gives an invalid variant, which reads as false; a null widget is
// neither form nor frame.
bool isFormOrFrame(const QWidget* w) { return w && (w->isWindow() || w->property(kFramePropertyName).toBool()); }

// The control classes whose places the files hold: labels, edits, memos and rich edits, check
// boxes, radio buttons, buttons and speed buttons, list boxes, value lists and list views, group
// boxes, combo boxes and date pickers. Panels, trees and the like keep their places.
bool isPositionedClass(QWidget* w)
{
    // The casts accept subclasses too: QPushButton and QCheckBox pass as QAbstractButton,
    // QDateEdit as QDateTimeEdit.
    return qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w)
        || qobject_cast<QTableWidget*>(w) || qobject_cast<QTreeWidget*>(w) || qobject_cast<QGroupBox*>(w)
        || qobject_cast<QComboBox*>(w) || qobject_cast<QDateTimeEdit*>(w);
}

// Throws for a missing attribute as well as for text that is no integer, such as "12px";
// GetPositionItems catches both.
int readAttribute(const xml::Node& element, const char* name)
{
    const QString attr = QString::fromLatin1(name);
    if (!element.hasAttribute(attr))
        throw std::runtime_error(
            QStringLiteral("The attribute \"%1\" of \"%2\" is missing.").arg(attr, element.name()).toStdString());
    bool ok = false;
    const QString text = element.attribute(attr);
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("\"%1\" is not a valid integer value (\"%2\" of \"%3\").")
                                     .arg(text, attr, element.name())
                                     .toStdString());
    return value;
}

} // namespace

void MarkAsFrame(QWidget* Widget)
{
    if (Widget) Widget->setProperty(kFramePropertyName, true);
}

void SetPositionLanguageProvider(std::function<QString()> provider)
{
    QMutexLocker lock(&g_providerMutex);
    g_languageProvider = std::move(provider);
}

// Language "de" and a form named "MainForm" give "positions/de/MainForm.xml" below the program
// folder. A null `Control` is allowed and leaves the name part empty.
QString GetFormPositionFileName(const QWidget* Control)
{
    const QString language = configuredLanguage();
    const QString folder = language.isEmpty() ? QStringLiteral("en") : language;
    const QString name = isFormOrFrame(Control) ? Control->objectName() : QString();
    return GetAppDir() + QStringLiteral("positions/") + folder + QLatin1Char('/') + name + QStringLiteral(".xml");
}

bool GetPositionItems(const QString& FileName, QList<TPositionItem>& List)
{
    List.clear();
    if (!QFileInfo::exists(FileName)) return false;
    xml::Document doc;
    if (!doc.load(FileName)) return true; // not well-formed: no root, nothing to apply
    const xml::Node root = doc.documentElement();
    if (root.isNull()) return true;
    const xml::Node container = root.firstChild();
    if (container.isNull()) return true;
    try {
        for (xml::Node child = container.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isComment()) continue;
            if (!child.isElement())
                throw std::runtime_error(QStringLiteral("Unexpected content between the controls: \"%1\".")
                                             .arg(child.text().trimmed())
                                             .toStdString());
            TPositionItem item;
            item.CtrlName = child.name();
            item.height = readAttribute(child, "height");
            item.left = readAttribute(child, "left");
            item.top = readAttribute(child, "top");
            item.width = readAttribute(child, "width");
            List.append(item);
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("GetPositionItems() raised an error: ") + QString::fromUtf8(e.what()));
        // Positions apply completely or not at all: if the third of five elements is bad, the two
        // already read are dropped as well.
        List.clear();
        return false;
    }
    return true;
}

const TPositionItem* GetPositionItem(const QString& Name, const QList<TPositionItem>& List)
{
    // The result points into `List` and is valid only while that list lives unchanged.
    for (const TPositionItem& item : List)
        if (item.CtrlName == Name) return &item;
    return nullptr;
}

void RestoreControlPositions(QWidget* Control)
{
    if (!isFormOrFrame(Control)) return;
    const QString fileName = GetFormPositionFileName(Control);
    if (!QFileInfo::exists(fileName)) return;
    QList<TPositionItem> items;
    if (!GetPositionItems(fileName, items)) return;
    // The search is recursive, so controls nested in group boxes or embedded frames are matched by
    // name too. The geometry set is relative to each control's own parent.
    for (QWidget* w : Control->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !isPositionedClass(w)) continue;
        if (const TPositionItem* item = GetPositionItem(w->objectName(), items))
            w->setGeometry(item->left, item->top, item->width, item->height);
    }
}

void PlaceBesidePane(QWidget* Window, const QWidget* Main, const QWidget* Pages, const QWidget* Pane)
{
    if (!Window || !Main) return;
    const int pagesWidth = Pages ? Pages->width() : 0;
    // With pages 200 wide at x 0, left is 210. In a main window 1000 wide, 1000 - 200 - 50 leaves
    // 750: a window 700 wide stays at 210, one 800 wide goes to 400.
    int left = pagesWidth + (Pages ? Pages->x() : 0) + 10;
    if (Main->width() - pagesWidth - 50 < Window->width()) left = 400;
    const int top = (Pane ? Pane->y() : 0) + 150;
    // The offsets are in the coordinates of `Main`; mapToGlobal turns them into the screen
    // position that a top-level window needs.
    Window->move(Main->mapToGlobal(QPoint(left, top)));
}
