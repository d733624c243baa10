#pragma once
// The "Edit Task" dialog: a task's category, description, assignee, due date, status,
// visibility and level. The caller fills the controls before showing it and reads them when
// `IsOK` is set; the dialog itself only checks what was entered. Its public/private and level
// choices are those of the note editor (TReviewChoices).

#include "foundation/ItemNodeInfo.h"
#include "review/widgets/ReviewControls.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmEditTask : public QDialog, public TReviewChoices {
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
