#pragma once
// The simple "Review Status" choice: one list of the review statuses; the caller reads the
// chosen text when the dialog closed with OK.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class TTesselInterface;

// Fills a status list with the server's review statuses (GetAllReviewStatus), nothing chosen;
// empty without a service. Both review-status dialogs fill their list with it.
void FillReviewStatusList(QComboBox* Box, TTesselInterface* Service);

class TFrmEditReviewStatusSimple : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEditReviewStatusSimple(TTesselInterface* Service, QWidget* parent = nullptr);

    // Fills the list (what showing the dialog does).
    void FormShow();
    QString ChosenStatus() const;

    QComboBox* CBReviewStatus = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTesselInterface* m_service = nullptr;
    bool m_shown = false;
};
