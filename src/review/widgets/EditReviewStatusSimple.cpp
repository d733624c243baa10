#include "review/widgets/EditReviewStatusSimple.h"

#include "foundation/LangModule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEditReviewStatusSimple::TFrmEditReviewStatusSimple(const QStringList& statuses, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEditReviewStatusSimple"));
    setWindowTitle(QStringLiteral("Review Status"));
    setModal(true);
    resize(405, 98);
    auto* label = new QLabel(QStringLiteral("Review Status:"), this);
    label->setObjectName(QStringLiteral("lblReviewStatus"));
    CBReviewStatus = new QComboBox(this);
    CBReviewStatus->setObjectName(QStringLiteral("CBReviewStatus"));
    CBReviewStatus->addItems(statuses);
    BtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(CBReviewStatus, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

QString TFrmEditReviewStatusSimple::ChosenStatus() const { return CBReviewStatus->currentText(); }
