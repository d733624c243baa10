#pragma once
// The save question of every export. The chosen file type decides the format and the suffix when
// the typed name has no known suffix; a typed known suffix decides otherwise (".xls" is written
// as ".xlsx"). The overwrite question is asked after that, so it names the file that will really
// be written. Tests answer the dialog through SetExportDialogPresenter and the message boxes
// through SetMessageDlgPresenter.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// One entry of the dialog's type list: the filter text shown ("Excel File (*.xlsx)") and the
// suffix it writes ("xlsx"), lower case, without the dot.
struct TExportFileType {
    QString Filter;
    QString Suffix;
};

// The types of a Qt filter string "Html File (*.html);;Excel File (*.xlsx)": the suffix of each is
// the first "*.x" pattern of its brackets.
QList<TExportFileType> ExportFileTypes(const QString& filters);

struct TExportDialogRequest {
    QWidget* Parent = nullptr;
    QString Title;
    QString ProposedName;
    QList<TExportFileType> Types;
    int SelectedType = 0; // the type shown first
    // The kind of export (one remembered folder per kind; "" takes the title). The dialog starts
    // in the folder the last export of the kind was written to.
    QString Kind;
    // Set by AskExportTarget from the remembered folder ("" for none yet).
    QString StartFolder;
    // Where the export really writes a resolved name, when elsewhere (the table-of-contents
    // export with its documents writes into a folder beside the name); the overwrite question
    // and the answer name that file.
    std::function<QString(const QString& resolved)> WrittenName;
};

// What the user answered: the name as typed (empty: cancelled) and the type chosen in the list.
struct TExportDialogAnswer {
    QString FileName;
    int ChosenType = 0;
};

using TExportDialogPresenter = std::function<TExportDialogAnswer(const TExportDialogRequest&)>;
// Replaces the save dialog of every export (tests). {} restores the dialog.
void SetExportDialogPresenter(TExportDialogPresenter presenter);

// The file an export writes and its format.
struct TExportTarget {
    QString FileName; // empty: nothing to write
    QString Suffix; // "html", "htm", "txt" or "xlsx": the format
    bool IsEmpty() const { return FileName.isEmpty(); }
};

// The name that is written for a typed name and a chosen type. A suffix of the type list (any
// case) is kept, ".xls" becoming ".xlsx" when the list offers ".xlsx" or ".xls", and ".htm" or
// ".html" when the list offers either (the format is then the list's); another suffix of letters
// only (".csv") gives an empty target: nothing is written; any other name (no suffix,
// "Report v1.2") gets the chosen type's suffix appended.
TExportTarget ResolveExportTarget(const QString& typedName, const QList<TExportFileType>& types, int chosenType);

// The whole question: the save dialog (or the presenter), the resolved name and, when that file
// exists, the question whether to replace it, naming it. Empty when cancelled or not replaced,
// and when the typed name's ending is not one the export writes: then the user is told so
// (TellNotWritten).
TExportTarget AskExportTarget(const TExportDialogRequest& request);
// The folder the last export of a kind was written to ("" for none), kept in the per-user
// "exportfolders.ini".
QString LastExportFolder(const QString& kind);
// The same after a name was already given (by a caller's own chooser): resolve (telling the user
// when the ending is not written), then the overwrite question when the resolved name differs
// from the one given and exists.
TExportTarget ConfirmExportTarget(const QString& typedName, const QList<TExportFileType>& types, int chosenType = 0,
                                  const std::function<QString(const QString& resolved)>& writtenName = {});

// Tells the user that a typed name was not written because its ending is none of `types`.
void TellNotWritten(const QString& typedName, const QList<TExportFileType>& types);

// Asks whether to open the written file, naming it; on Yes opens it with its default program.
void AskOpenExportedFile(const QString& fileName);

// A success text followed by the name of the file written.
QString ExportWrittenText(const QString& text, const QString& fileName);
