#pragma once
// The simple "Review Status" choice: one list of the review statuses; the caller reads the
// chosen text when the dialog closed with OK.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TFrmEditReviewStatusSimple : public QDialog {
    Q_OBJECT
public:
    // `statuses`: GetAllReviewStatus of the facade.
    explicit TFrmEditReviewStatusSimple(const QStringList& statuses, QWidget* parent = nullptr);

    QString ChosenStatus() const;

    QComboBox* CBReviewStatus = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};
