#pragma once
// The "Edit Task" dialog: a task's category, description, assignee, due date, status,
// visibility and level. The caller fills the controls before showing it and reads them when
// `IsOK` is set; the dialog itself only checks what was entered.

#include "foundation/DefineUnit.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The length in bytes of a text in the system's code page, the unit the 2000-byte limit of notes
// and task descriptions counts; here the system's code page is UTF-8, so a character outside
// ASCII takes two to four bytes.
int ReviewAnsiByteLength(const QString& text);
constexpr int kReviewMaxTextBytes = 2000;

class TFrmEditTask : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEditTask(QWidget* parent = nullptr);

    bool IsOK = false;
    PItemNodeInfo ItemNodeInfo = nullptr;

    QComboBox* CBTaskCategory = nullptr;
    QPlainTextEdit* MMJobDesc = nullptr;
    QLineEdit* EdtRequester = nullptr;
    QComboBox* CBAssignTo = nullptr; // item data: the user name
    QDateEdit* DTPDueDate = nullptr;
    QComboBox* CBStatus = nullptr;
    QGroupBox* gbPP = nullptr;
    QRadioButton* rbPublic = nullptr;
    QRadioButton* rbPrivate = nullptr;
    QGroupBox* gbLevel = nullptr;
    QRadioButton* rbDocLV = nullptr;
    QRadioButton* rbPageLV = nullptr;
    QLineEdit* edtPageNum = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Locks every input and both buttons (the task right "1"): the task can only be looked at.
    void SetReadOnly();
    void BtnOKClick();
    void BtnCancelClick();

private:
    void edtPageNumChange();
    bool refuse(const char* key, const char* fallback, QWidget* focus);
};
