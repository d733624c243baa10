#include "foundation/widgets/uOpenSubmErrorInfo.h"

#include "foundation/LangModule.h"
#include "common/Paths.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmOpenSubmErrorInfo::TFrmOpenSubmErrorInfo(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmOpenSubmErrorInfo"));
    setWindowTitle(QStringLiteral("Warning Information"));
    setModal(true);
    resize(620, 420);

    auto* layout = new QVBoxLayout(this);
    lbInfo =
        new QLabel(QStringLiteral("There were errors when opening submissions. These submissions will be ignored. \n"
                                  "Following are the detailed messages:"),
                   this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    QFont bold = lbInfo->font();
    bold.setBold(true);
    lbInfo->setFont(bold);
    lbInfo->setWordWrap(true);
    layout->addWidget(lbInfo);

    mmWarningInfo = new QPlainTextEdit(this);
    mmWarningInfo->setObjectName(QStringLiteral("mmWarningInfo"));
    mmWarningInfo->setReadOnly(true);
    mmWarningInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmWarningInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(mmWarningInfo, 1);

    chkShowWarnInfo =
        new QCheckBox(QStringLiteral("Show warning information when opening Application or Submission"), this);
    chkShowWarnInfo->setObjectName(QStringLiteral("chkShowWarnInfo"));
    layout->addWidget(chkShowWarnInfo);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Save &As..."), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFrmOpenSubmErrorInfo::btnOKClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmOpenSubmErrorInfo::btnSaveClick);
}

void TFrmOpenSubmErrorInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmOpenSubmErrorInfo::FormShow()
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    chkShowWarnInfo->setChecked(ShowWarningInfo);
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->window()->frameGeometry();
        move(o.center() - rect().center());
    }
}

void TFrmOpenSubmErrorInfo::btnOKClick()
{
    ShowWarningInfo = chkShowWarnInfo->isChecked();
    emit showWarningInfoChosen(ShowWarningInfo);
    accept();
}

QString TFrmOpenSubmErrorInfo::askSaveFileName()
{
    if (AskSaveFileName) return AskSaveFileName();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QStringList filters = {QStringLiteral("All Files (*)"), QStringLiteral("Text File (*.txt)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[1]);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

void TFrmOpenSubmErrorInfo::btnSaveClick()
{
    const QString fileName = askSaveFileName();
    if (fileName.isEmpty()) return;
    SaveWarningsTo(fileName);
}

bool TFrmOpenSubmErrorInfo::SaveWarningsTo(const QString& fileName) const
{
    QFile f(paths::ToDiskPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QString text = mmWarningInfo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return f.write(bytes) == bytes.size();
}
