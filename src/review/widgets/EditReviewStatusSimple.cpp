/*
 * Offers the review statuses in one list, read directly in FormShow, so the window waits until the
 * service has answered.
 */
#include "review/widgets/EditReviewStatusSimple.h"

#include "review/TesselInterface.h"

#include <QComboBox>
#include <QPushButton>

TFrmEditReviewStatusSimple::TFrmEditReviewStatusSimple(TTesselInterface* Service, QWidget* parent)
    : TReviewStatusDialog({"FrmEditReviewStatusSimple", QSize(405, 98), "lblReviewStatus", "Review Status:", "&OK"},
                          parent),
      m_service(Service)
{
    LayOut({});
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmEditReviewStatusSimple::FormShow()
{
    m_shown = true;
    ShowStatuses(m_service ? m_service->GetAllReviewStatus() : QStringList());
}

// OK closes without a check, so this text can be empty, for instance when there was no service.
QString TFrmEditReviewStatusSimple::ChosenStatus() const { return CBReviewStatus->currentText(); }
