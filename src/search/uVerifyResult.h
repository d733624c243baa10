#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// The checksum verification report; created hidden at start-up.
class TFrmVerifyResult : public QWidget {
    Q_OBJECT
public:
    explicit TFrmVerifyResult(QWidget* parent = nullptr);
    void ClearAllEditValues();

    QLabel* LblInfo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTreeWidget* lvHistory = nullptr;
};

extern TFrmVerifyResult* FrmVerifyResult;
