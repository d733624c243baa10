#pragma once
// What both "Review Status" dialogs are made of: a line with a caption and the list of the review
// statuses, the dialog's own rows below it, and a row of buttons, OK (or Apply) and Cancel, that
// may start with the dialog's state labels. The list is filled when the dialog is first shown.

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class TReviewStatusDialog : public QDialog {
    Q_OBJECT
public:
    QComboBox* CBReviewStatus = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Fills the list (what showing the dialog first does).
    virtual void FormShow() = 0;

protected:
    // The dialog's object name and size, the status line's caption and OK's caption.
    struct TLook {
        const char* objectName;
        QSize size;
        const char* labelName;
        const char* labelText;
        const char* okText;
    };
    // Makes the status line; the dialog's own rows follow, then LayOut.
    TReviewStatusDialog(const TLook& look, QWidget* parent);
    // Makes the buttons (Cancel rejects) and lays the dialog out: the status line, `rows`, and the
    // button row starting with `stateLabels`; then the language file's texts are applied.
    void LayOut(const QList<QWidget*>& rows, const QList<QLabel*>& stateLabels = {});
    // The list holds `statuses`, none chosen.
    void ShowStatuses(const QStringList& statuses);
    void showEvent(QShowEvent* event) override;

    bool m_shown = false;

private:
    const char* m_okText;
};
