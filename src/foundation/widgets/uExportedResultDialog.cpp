#include "foundation/widgets/uExportedResultDialog.h"

#include "foundation/LangModule.h"
#include "common/Paths.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFrmExportedResultDialog::TFrmExportedResultDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmExportedResultDialog"));
    setWindowTitle(QStringLiteral("Export Result"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    LblInfo = new QLabel(QStringLiteral("Export sucessfully!"), this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    LblInfo->setWordWrap(true);
    LblInfo->setMinimumWidth(360);
    LblInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LblInfo);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOpen, &QPushButton::clicked, this, &TFrmExportedResultDialog::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmExportedResultDialog::btnCloseClick);
}

void TFrmExportedResultDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmExportedResultDialog::FormShow()
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    LblInfo->setText(DisplayingInfo);
}

void TFrmExportedResultDialog::btnOpenClick()
{
    if (!FileName.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(paths::ToDiskPath(FileName)));
    close();
}

void TFrmExportedResultDialog::btnCloseClick() { close(); }
