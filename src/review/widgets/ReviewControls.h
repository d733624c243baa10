#pragma once
// Small helpers of the main window's review controls that the notes and tasks window and the
// review dialogs use: which notes the current user may see and which belong to a page, the node
// of the notes tree that holds a note, the width of a combo box's drop-down list, and the page
// note and task buttons of the review tool strip.

#include "review/Note.h"

#include <QList>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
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

// The choices of a note and of a task, in the note editor and the task dialog alike: public or
// private ("gbPP": "rbPublic", "rbPrivate"), and the level, the entire document or a page
// ("gbLevel": "rbDocLV", "rbPageLV", "edtPageNum"). The page number can be typed only while
// "Page" is chosen.
struct TReviewChoices {
    QGroupBox* gbPP = nullptr;
    QRadioButton* rbPublic = nullptr;
    QRadioButton* rbPrivate = nullptr;
    QGroupBox* gbLevel = nullptr;
    QRadioButton* rbDocLV = nullptr;
    QRadioButton* rbPageLV = nullptr;
    QLineEdit* edtPageNum = nullptr;

    // Builds them below `Parent`, each group's buttons laid out in `Orientation`; public and the
    // entire document are chosen.
    static TReviewChoices Create(QWidget* Parent, Qt::Orientation Orientation);
    // Chooses public when `IsPublic` is "1", else private.
    void ShowPublic(const QString& IsPublic) const;
    // "0" when private is chosen, else "1".
    QString IsPublic() const;
    // Chooses the entire document for an empty `PageNum`, else that page.
    void ShowLevel(const QString& PageNum) const;
    // The page number typed when "Page" is chosen; empty for the entire document.
    QString PageNum() const;
    // Why the page number typed while "Page" is chosen cannot be taken, for a document of
    // `PageCount` pages (0: not known, any number is taken): none, or the message's key and text.
    struct TRefusal {
        const char* key = nullptr;
        const char* text = nullptr;
        explicit operator bool() const { return key != nullptr; }
    };
    TRefusal PageRefusal(int PageCount) const;
};

// Line breaks as the review server keeps them (CR LF) and as a text control shows them (LF).
QString WithCRLF(QString Text);
QString WithLF(QString Text);

// Shows or hides the buttons "Add Note to the page" (`tbtnAddNotePLV`) and "Add Task to the page"
// (`tbtnAddTaskPLV`) below `Window`, tool buttons or tool-bar actions alike.
void SetPageNoteTaskButtonsVisible(QWidget* Window, bool Value);
