/*
 * Asks for a PDF password through one replaceable function shared by the whole program, or through
 * a dialog when none is set.
 */
#include "viewercommon/PdfPassword.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace {

PdfPasswordPrompt& Prompt()
{
    static PdfPasswordPrompt prompt;
    return prompt;
}

} // namespace

bool AskPdfPassword(QWidget* parent, const QString& fileName, bool wrongBefore, QString* password)
{
    if (Prompt()) return Prompt()(parent, fileName, wrongBefore, password);
    const QString name = QFileInfo(fileName).fileName();
    const QString label = wrongBefore
        ? QObject::tr("The password is not correct. Enter the password of \"%1\":").arg(name)
        : QObject::tr("The document \"%1\" is protected. Enter its password:").arg(name);
    bool ok = false;
    const QString given =
        QInputDialog::getText(parent, QObject::tr("Password"), label, QLineEdit::Password, QString(), &ok);
    // Cancelling leaves the caller's password untouched; an empty entry confirmed with OK still
    // counts as an answer.
    if (!ok) return false;
    *password = given;
    return true;
}

PdfPasswordPrompt SetPdfPasswordPrompt(PdfPasswordPrompt prompt)
{
    // Handed back so that a caller can restore it later.
    PdfPasswordPrompt before = std::move(Prompt());
    Prompt() = std::move(prompt);
    return before;
}
