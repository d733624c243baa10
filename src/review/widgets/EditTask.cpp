#include "review/widgets/EditTask.h"

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

int ReviewAnsiByteLength(const QString& text) { return int(text.toUtf8().size()); }

namespace {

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

    gbPP = named(new QGroupBox(this), "gbPP");
    rbPublic = named(new QRadioButton(QStringLiteral("Public"), gbPP), "rbPublic");
    rbPrivate = named(new QRadioButton(QStringLiteral("Private"), gbPP), "rbPrivate");
    rbPublic->setChecked(true);
    auto* pp = new QHBoxLayout(gbPP);
    pp->addWidget(rbPublic);
    pp->addWidget(rbPrivate);

    gbLevel = named(new QGroupBox(this), "gbLevel");
    rbDocLV = named(new QRadioButton(QStringLiteral("Entire Document"), gbLevel), "rbDocLV");
    rbPageLV = named(new QRadioButton(QStringLiteral("Page"), gbLevel), "rbPageLV");
    edtPageNum = named(new QLineEdit(gbLevel), "edtPageNum");
    edtPageNum->setValidator(new QIntValidator(0, 999999, edtPageNum));
    rbDocLV->setChecked(true);
    rbPageLV->setEnabled(false);
    edtPageNum->setEnabled(false);
    auto* lv = new QHBoxLayout(gbLevel);
    lv->addWidget(rbDocLV);
    lv->addWidget(rbPageLV);
    lv->addWidget(edtPageNum);

    BtnOK = named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK");
    BtnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "BtnCancel");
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
    connect(rbDocLV, &QRadioButton::toggled, this, [this](bool on) {
        if (on) edtPageNum->setEnabled(false);
    });
    connect(rbPageLV, &QRadioButton::toggled, this, [this](bool on) {
        if (on) edtPageNum->setEnabled(true);
    });
    connect(edtPageNum, &QLineEdit::editingFinished, this, [this] { edtPageNumChange(); });
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

void TFrmEditTask::SetReadOnly()
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBTaskCategory, MMJobDesc, EdtRequester, CBAssignTo, DTPDueDate,
                                                      CBStatus, gbPP, gbLevel, BtnOK, BtnCancel})
        w->setEnabled(false);
}

void TFrmEditTask::edtPageNumChange()
{
    bool ok = false;
    const int page = edtPageNum->text().trimmed().toInt(&ok);
    if (!edtPageNum->text().trimmed().isEmpty() && (!ok || page < 1)) edtPageNum->setText(QStringLiteral("1"));
}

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
    if (!BtnOK->isEnabled()) return;
    BtnOK->setEnabled(false);
    BtnCancel->setEnabled(false);
    const QString pageText = edtPageNum->text().trimmed();
    if (rbPageLV->isChecked()) {
        if (pageText.isEmpty())
            return void(refuse("str.page.number.is.required", "Please enter the page number.", edtPageNum));
        bool ok = false;
        const int page = pageText.toInt(&ok);
        const int count = ItemNodeInfo ? ItemNodeInfo->PDFPageCount : 0;
        if (count > 0 && (!ok || page < 1 || page > count))
            return void(refuse("str.input.valid.page.number", "Please enter a valid page number.", edtPageNum));
    }
    if (CBTaskCategory->currentText().trimmed().isEmpty())
        return void(refuse("str.task.category.required", "Please choose the task category.", CBTaskCategory));
    QString description = MMJobDesc->toPlainText();
    if (description.trimmed().isEmpty())
        return void(refuse("str.job.desc.required", "Please enter the job description.", MMJobDesc));
    // Line breaks do not count against the limit.
    description.remove(QLatin1Char('\r'));
    description.remove(QLatin1Char('\n'));
    if (ReviewAnsiByteLength(description) > kReviewMaxTextBytes)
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
    IsOK = false;
    reject();
}
