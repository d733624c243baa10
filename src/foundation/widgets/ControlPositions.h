#pragma once
// Saved control positions: per language, the program ships files that move and resize the
// controls of each form or frame, because texts differ in length from language to language.
// Forms and frames apply them when shown, after their language texts. The files are only read.
//
// File: GetAppDir() + "positions/" + language + "/" + form or frame name + ".xml". The root
// element's first child is the container; each child element of the container is one control,
// named by its element name (its object name, exact case), with the integer attributes
// "height", "left", "top" and "width".

#include <QList>
#include <QString>

#include <functional>

class QWidget;

struct TPositionItem {
    QString CtrlName;
    int height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
};

// A form is a window; a frame is an embedded widget marked with this property set to true.
inline constexpr char kFramePropertyName[] = "corvaneFrame";
void MarkAsFrame(QWidget* Widget);

// The configured language of the user interface, asked each time a position file is looked up
// (the main window installs it; without one, or when it gives a blank text, "en").
void SetPositionLanguageProvider(std::function<QString()> provider);

// The position file of a form or frame; the name part is empty for any other widget.
QString GetFormPositionFileName(const QWidget* Control);

// Empties `List` and fills it with one item per control element, in file order. False when the
// file does not exist or an element lacks an attribute or holds a value that is no integer (then
// logged "GetPositionItems() raised an error: " + the reason); true otherwise, also for a file
// that is not well-formed or has no elements. Comments between the elements are skipped; other
// text there is an error.
bool GetPositionItems(const QString& FileName, QList<TPositionItem>& List);

// The first item named `Name`; null when none.
const TPositionItem* GetPositionItem(const QString& Name, const QList<TPositionItem>& List);

// Applies the position file of a form or frame to the widgets below it whose class is one of
// the text and input controls (labels, line and text edits, check boxes, radio and push buttons,
// tool buttons, list and table widgets, group boxes, combo boxes, date/time edits). Other
// widgets, and every widget when the file is missing or unreadable, keep their places.
void RestoreControlPositions(QWidget* Control);

// Moves a companion window beside the navigation pane of its main window `Main`: 10 pixels right
// of the pane's pages `Pages` (at x 400 when the main window leaves less room than the window's
// width), 150 pixels below the top of the pane `Pane`. Either widget may be missing.
void PlaceBesidePane(QWidget* Window, const QWidget* Main, const QWidget* Pages, const QWidget* Pane);
