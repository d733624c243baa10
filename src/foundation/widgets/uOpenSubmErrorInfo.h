#pragma once
// The "Warning Information" window: the problems found while a folder was opened, a switch that
// decides whether the window shows after later opens, and saving the list to a text file. The
// caller fills the memo, sets ShowWarningInfo, listens to showWarningInfoChosen, shows it modally
// and frees it.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFrmOpenSubmErrorInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOpenSubmErrorInfo(QWidget* owner = nullptr);

    QLabel* lbInfo = nullptr;
    QPlainTextEdit* mmWarningInfo = nullptr;
    QCheckBox* chkShowWarnInfo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnSave = nullptr;

    // The configured switch, shown in the check box when the window shows.
    bool ShowWarningInfo = true;
    // Asks for the file to save to ("" when cancelled). Replaceable for tests.
    std::function<QString()> AskSaveFileName;

    void btnOKClick();
    void btnSaveClick();
    // Writes the memo's lines to `fileName` as UTF-16 LE text with a byte-order mark, lines
    // ended by CR LF, replacing the file. False when the file cannot be written.
    bool SaveWarningsTo(const QString& fileName) const;

signals:
    // OK was clicked: the check box, to be stored in the configuration and written.
    void showWarningInfoChosen(bool showWarningInfo);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    QString askSaveFileName();
};
