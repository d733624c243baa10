#pragma once
// The "Parsing STF Error" window: the study tagging files that were not found when the study view
// was built.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmSTFFileNameList : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSTFFileNameList(QWidget* parent = nullptr);

    QLabel* lbInfo = nullptr;
    QPlainTextEdit* mmSTFError = nullptr;
    QPushButton* btnOK = nullptr;

    // The missing files, one a line.
    void SetFileNames(const QStringList& Names);

protected:
    void showEvent(QShowEvent* event) override;
};
