#pragma once
// Small helpers of the main window's review controls that the notes and tasks window and the
// review dialogs use: which notes the current user may see and which belong to a page, the node
// of the notes tree that holds a note, the width of a combo box's drop-down list, and the page
// note and task buttons of the review tool strip.

#include "review/Note.h"

#include <QList>
#include <QString>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The data roles of a notes-tree node: its kind (a note, a reply, the root, a page, the document
// level) and the id of the note it holds.
inline constexpr int NotesTreeKindRole = 0x0100 + 1; // Qt::UserRole + 1
inline constexpr int NotesTreeIdRole = 0x0100 + 2; // Qt::UserRole + 2
enum TNotesTreeNodeKind { nkNote = 0, nkReply = 1, nkRoot = 2, nkPage = 3, nkDocument = 4 };

// A note is hidden from the user `UserName` when it is not public ("isPublic" other than "1") and
// somebody else wrote it. A note without author is hidden unless public.
bool IsNoteHiddenFrom(const TNote& Note, const QString& UserName);

// Each note's `hasAddedToTree` := whether it is hidden from the user, so that building the notes
// tree skips it.
void InitAllNotesList(QList<TNote>& AllList, const QString& UserName);

// Appends to `CurrentList`, in order, every note of `AllList` on page `CurrentPageNum` (its key's
// page number written in decimal) that the user may see, clearing its `hasAddedToTree` first.
// Answers the positions in `AllList` of the notes appended.
QList<int> GetCurrentNotesList(QList<TNote>& AllList, QList<TNote>& CurrentList, int CurrentPageNum,
                               const QString& UserName);

// The first node of the notes tree, in tree order, holding the note whose id is `PID` exactly;
// null when none does.
QTreeWidgetItem* GetParentNode(const QTreeWidget* vstNotes, const QString& PID);

// The width of the combo box's drop-down list: with a `Width` smaller than the box's own, the
// larger of `Width` and the widest item text, plus 10 pixels; otherwise exactly `Width`.
void SetComboDropDownWidth(QComboBox* ComboBox, int Width);
// The drop-down width set last (0 when never set).
int ComboDropDownWidth(const QComboBox* ComboBox);

// Shows or hides the buttons "Add Note to the page" (`tbtnAddNotePLV`) and "Add Task to the page"
// (`tbtnAddTaskPLV`) below `Window`, tool buttons or tool-bar actions alike.
void SetPageNoteTaskButtonsVisible(QWidget* Window, bool Value);
