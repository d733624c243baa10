#pragma once
// The program's own modal message box: standard icon, any set of the twelve standard buttons,
// the caller's caption, optional close box, long web addresses broken into lines, and Ctrl+C
// copying its whole content.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In on-screen order, left to right.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = QList<TMsgDlgBtn>;

// Modal results.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14
};

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner = nullptr);

    // Caption, then message, then button captions, each between dividers of 27 "-".
    QString GetFormText() const;
    QLabel* MessageLabel() const { return Message; }
    QPushButton* DefaultButton() const { return m_defaultButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QList<QPushButton*> Buttons() const { return m_buttons; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend TMessageForm* CreateTalveraMessageDialog(const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&);
    bool CustomKeyDown(QKeyEvent* event);
    void WriteToClipBoard(const QString& text);
    void HelpButtonClick();

    QLabel* Message = nullptr;
    QString m_messageText;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QList<QPushButton*> m_buttons;
};

TMessageForm* CreateTalveraMessageDialog(const QString& Msg, const QString& MsgTitle, TMsgDlgType kind,
                                         const TMsgDlgButtons& buttons);
int TalveraMessageDlg(const QString& Msg, const QString& MsgTitle, TMsgDlgType kind, const TMsgDlgButtons& buttons,
                      bool ShowClose = false);

// Replaces the modal box (tests answer it without a window). Pass {} to restore.
using TMessageDlgPresenter =
    std::function<int(const QString& msg, const QString& title, TMsgDlgType kind, const TMsgDlgButtons& buttons)>;
void SetMessageDlgPresenter(TMessageDlgPresenter presenter);

// Breaks a message holding a web address into lines of `screenWidth * 115 / 1280` characters
// (text after the first "}" plus one character stays as it is). Lines end with CR LF.
QString BreakWebAddressLines(const QString& message, int screenWidth);
// Re-wraps `text` at `maxCol` columns, breaking after "=", "?" or "\" (not inside quotes).
QString WrapAtBreakChars(const QString& text, int maxCol);

// The program's caption for message boxes.
inline QString TalveraCaption() { return QStringLiteral("Talvera Corvane"); }
