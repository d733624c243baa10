/*
 * Shows a task's fields for editing and, on OK, checks page, category, description, length and
 * status in that order. The first check that fails goes through refuse, which warns, unlocks the
 * buttons and leaves the dialog open at the field concerned. Nothing is stored or sent from here;
 * IsOK is set only after the last check has passed.
 */
#include "review/widgets/EditTask.h"

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/XmlModule.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Hands the same pointer back with its own type, so that a control can be created, named and
// assigned in one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFrmEditTask::TFrmEditTask(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEditTask"));
    setWindowTitle(QStringLiteral("Edit Task"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(501, 261);

    CBTaskCategory = named(new QComboBox(this), "CBTaskCategory");
    MMJobDesc = named(new QPlainTextEdit(this), "MMJobDesc");
    EdtRequester = named(new QLineEdit(this), "EdtRequester");
    EdtRequester->setReadOnly(true);
    CBAssignTo = named(new QComboBox(this), "CBAssignTo");
    DTPDueDate = named(new QDateEdit(this), "DTPDueDate");
    DTPDueDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPDueDate->setCalendarPopup(true);
    CBStatus = named(new QComboBox(this), "CBStatus");

    // Assigns only the TReviewChoices part of this object, which fills the group boxes, the page
    // choice and the page field. It has to come before the lines and layouts below that use those
    // pointers.
    static_cast<TReviewChoices&>(*this) = TReviewChoices::Create(this, Qt::Horizontal);
    rbPageLV->setEnabled(false);
    edtPageNum->setEnabled(false);

    BtnOK = named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "BtnCancel");
    // Push buttons in a QDialog are auto-default otherwise, and Enter in a line edit would press
    // one of them.
    BtnOK->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Task Category:"), CBTaskCategory);
    form->addRow(QStringLiteral("Job Description:"), MMJobDesc);
    form->addRow(QStringLiteral("Requester:"), EdtRequester);
    form->addRow(QStringLiteral("Assign To:"), CBAssignTo);
    form->addRow(QStringLiteral("Due Date:"), DTPDueDate);
    form->addRow(QStringLiteral("Status:"), CBStatus);
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbPP);
    groups->addWidget(gbLevel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(groups);
    main->addLayout(buttons);

    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    connect(edtPageNum, &QLineEdit::editingFinished, this, [this] { edtPageNumChange(); });
    // Called last, when the controls and their labels exist, so that their texts can be replaced.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

// Disabling the two group boxes also disables the widgets inside them. With BtnOK disabled
// BtnOKClick returns at once, and the window is left by Escape or its close button.
void TFrmEditTask::SetReadOnly()
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBTaskCategory, MMJobDesc, EdtRequester, CBAssignTo, DTPDueDate,
                                                      CBStatus, gbPP, gbLevel, BtnOK, BtnCancel})
        w->setEnabled(false);
}

// Puts right an entry that is not a whole number from 1 upwards: "0", "-3" and "abc" become "1",
// while " 7 " and an empty field stay as they are. The document's page count is considered only on
// OK, through PageRefusal.
void TFrmEditTask::edtPageNumChange()
{
    bool ok = false;
    const int page = edtPageNum->text().trimmed().toInt(&ok);
    if (!edtPageNum->text().trimmed().isEmpty() && (!ok || page < 1)) edtPageNum->setText(QStringLiteral("1"));
}

// The buttons are enabled again because BtnOKClick disables them before it checks. The focus is
// set after the message has closed, so that the user lands in the field to correct.
bool TFrmEditTask::refuse(const char* key, const char* fallback, QWidget* focus)
{
    TalveraMessageDlg(LangText(key, fallback), TalveraCaption(), mtWarning, {mbOK}, true);
    BtnOK->setEnabled(true);
    BtnCancel->setEnabled(true);
    if (focus) focus->setFocus();
    return false;
}

void TFrmEditTask::BtnOKClick()
{
    // Stops a second call while a check or its message is under way, and a call after SetReadOnly.
    if (!BtnOK->isEnabled()) return;
    BtnOK->setEnabled(false);
    BtnCancel->setEnabled(false);
    // Without an item the page count is passed as 0.
    if (const auto refusal = PageRefusal(ItemNodeInfo ? ItemNodeInfo->PDFPageCount : 0))
        return void(refuse(refusal.key, refusal.text, edtPageNum));
    if (CBTaskCategory->currentText().trimmed().isEmpty())
        return void(refuse("str.task.category.required", "Please choose the task category.", CBTaskCategory));
    QString description = MMJobDesc->toPlainText();
    if (description.trimmed().isEmpty())
        return void(refuse("str.job.desc.required", "Please enter the job description.", MMJobDesc));
    // Line breaks do not count against the limit.
    description.remove(QLatin1Char('\r'));
    description.remove(QLatin1Char('\n'));
    // Only the local copy lost its line breaks; the editor keeps them. A text of 1990 characters
    // with 20 line breaks counts as 1990.
    if (ReviewTextExceedsLimit(description))
        return void(refuse("str.exceed.max.length", "The text is longer than 2000 characters.", MMJobDesc));
    if (CBStatus->currentText().trimmed().isEmpty())
        return void(refuse("str.status.required", "Please choose the status.", CBStatus));
    IsOK = true;
    BtnOK->setEnabled(true);
    BtnCancel->setEnabled(true);
    accept();
}

void TFrmEditTask::BtnCancelClick()
{
    // Clears what an earlier OK left behind if the same dialog object is shown again.
    IsOK = false;
    reject();
}
