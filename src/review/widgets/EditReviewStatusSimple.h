#pragma once
// The simple "Review Status" choice: one list of the review statuses; the caller reads the
// chosen text when the dialog closed with OK.

#include "review/widgets/ReviewStatusDialog.h"

class TTesselInterface;

class TFrmEditReviewStatusSimple : public TReviewStatusDialog {
    Q_OBJECT
public:
    explicit TFrmEditReviewStatusSimple(TTesselInterface* Service, QWidget* parent = nullptr);

    // Fills the list with the server's review statuses (GetAllReviewStatus); empty without a
    // service.
    void FormShow() override;
    QString ChosenStatus() const;

private:
    TTesselInterface* m_service = nullptr;
};
