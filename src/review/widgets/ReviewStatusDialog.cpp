/*
 * Builds the common body of the review status dialogs in two stages, so that a derived dialog can
 * make its own rows in between. The constructor makes the caption and the status list, LayOut adds
 * the given rows and the buttons, and the first show calls the derived FormShow, which can fill
 * the list through ShowStatuses.
 */
#include "review/widgets/ReviewStatusDialog.h"

#include "foundation/LangModule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// okText is kept as a bare pointer, so the string must live until LayOut reads it, as a literal
// does.
TReviewStatusDialog::TReviewStatusDialog(const TLook& look, QWidget* parent) : QDialog(parent), m_okText(look.okText)
{
    setObjectName(QString::fromLatin1(look.objectName));
    setWindowTitle(QStringLiteral("Review Status"));
    setModal(true);
    resize(look.size);
    auto* label = new QLabel(QString::fromLatin1(look.labelText), this);
    label->setObjectName(QString::fromLatin1(look.labelName));
    CBReviewStatus = new QComboBox(this);
    CBReviewStatus->setObjectName(QStringLiteral("CBReviewStatus"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(CBReviewStatus, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(row);
}

void TReviewStatusDialog::LayOut(const QList<QWidget*>& rows, const QList<QLabel*>& stateLabels)
{
    BtnOK = new QPushButton(QString::fromLatin1(m_okText), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // The cast relies on the QVBoxLayout installed by the constructor, so a derived dialog must
    // not replace that layout.
    auto* main = static_cast<QVBoxLayout*>(layout());
    for (QWidget* w : rows) main->addWidget(w);
    auto* buttons = new QHBoxLayout;
    for (QLabel* l : stateLabels) buttons->addWidget(l);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    main->addLayout(buttons);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

void TReviewStatusDialog::ShowStatuses(const QStringList& statuses)
{
    CBReviewStatus->clear();
    CBReviewStatus->addItems(statuses);
    // Filling an empty combo box selects its first entry, so the choice is taken back afterwards.
    CBReviewStatus->setCurrentIndex(-1);
}

void TReviewStatusDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}
