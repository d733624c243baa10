/*
 * Shows file names in a read-only box under a fixed explanation, with an OK button that accepts
 * the dialog; the caller fills the box through SetFileNames, and the captions are translated on
 * each show.
 */
#include "reports/uSTFFileNameList.h"

#include "common/Paths.h"
#include "foundation/LangModule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSTFFileNameList::TFrmSTFFileNameList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSTFFileNameList"));
    setWindowTitle(QStringLiteral("Parsing STF Error"));
    resize(560, 320);
    auto* layout = new QVBoxLayout(this);
    lbInfo =
        new QLabel(QStringLiteral("The following files do not exist. The Study View can not be constructed."), this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    layout->addWidget(lbInfo);
    mmSTFError = new QPlainTextEdit(this);
    mmSTFError->setObjectName(QStringLiteral("mmSTFError"));
    mmSTFError->setReadOnly(true);
    mmSTFError->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mmSTFError, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Replaces the whole text, so a second call does not add to the first and an empty list empties
// the box.
void TFrmSTFFileNameList::SetFileNames(const QStringList& Names)
{
    QStringList shown;
    for (const QString& name : Names) shown << paths::AsShown(name);
    mmSTFError->setPlainText(shown.join(QLatin1Char('\n')));
}

void TFrmSTFFileNameList::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the translated captions are set by the time it runs;
    // without a language module the constructor's English texts stay.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    QDialog::showEvent(event);
}
