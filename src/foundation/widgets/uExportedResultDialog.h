#pragma once
// The dialog shown after an export: what was written, and a button that opens the file with its
// default program. The caller creates it, sets DisplayingInfo and FileName, shows it modally and
// frees it.

#include <QDialog>

class QLabel;
class QPushButton;

class TFrmExportedResultDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExportedResultDialog(QWidget* parent = nullptr);

    QString DisplayingInfo;
    QString FileName;

    QLabel* LblInfo = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnClose = nullptr;

    void btnOpenClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};
