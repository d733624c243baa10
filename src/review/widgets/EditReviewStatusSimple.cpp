#include "review/widgets/EditReviewStatusSimple.h"

#include "foundation/LangModule.h"
#include "review/TesselInterface.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void FillReviewStatusList(QComboBox* Box, TTesselInterface* Service)
{
    Box->clear();
    if (!Service) return;
    Box->addItems(Service->GetAllReviewStatus());
    Box->setCurrentIndex(-1);
}

TFrmEditReviewStatusSimple::TFrmEditReviewStatusSimple(TTesselInterface* Service, QWidget* parent)
    : QDialog(parent), m_service(Service)
{
    setObjectName(QStringLiteral("FrmEditReviewStatusSimple"));
    setWindowTitle(QStringLiteral("Review Status"));
    setModal(true);
    resize(405, 98);
    auto* label = new QLabel(QStringLiteral("Review Status:"), this);
    label->setObjectName(QStringLiteral("lblReviewStatus"));
    CBReviewStatus = new QComboBox(this);
    CBReviewStatus->setObjectName(QStringLiteral("CBReviewStatus"));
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

void TFrmEditReviewStatusSimple::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) FormShow();
}

void TFrmEditReviewStatusSimple::FormShow()
{
    m_shown = true;
    FillReviewStatusList(CBReviewStatus, m_service);
}

QString TFrmEditReviewStatusSimple::ChosenStatus() const { return CBReviewStatus->currentText(); }
