#pragma once
// The question for the password of a protected PDF, shared by the document tabs and the viewer
// program. Tests put their own answers in place of the dialog.

#include <QString>

#include <functional>

class QWidget;

// Asks for the password of `fileName`; `wrongBefore` says the last one given was not correct.
// False when the user cancels.
using PdfPasswordPrompt =
    std::function<bool(QWidget* parent, const QString& fileName, bool wrongBefore, QString* password)>;

bool AskPdfPassword(QWidget* parent, const QString& fileName, bool wrongBefore, QString* password);
// Replaces the dialog (an empty function puts the dialog back); returns the one before.
PdfPasswordPrompt SetPdfPasswordPrompt(PdfPasswordPrompt prompt);
