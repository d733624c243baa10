/*
 * Holds what the report windows share: the dialog frame, named buttons and labels, the choosing
 * and opening of an export file, and the mapping from a file name to an export kind. The two file
 * steps are callable members set in the constructor, so they can be replaced without touching the
 * code that calls them.
 */
#include "search/ReportWindow.h"

#include "foundation/LangModule.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "platform/DesktopServices.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

TReportWindow::TReportWindow(QWidget* parent, const char* objectName, const QString& caption) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    ChooseExportFile = [this](const QString& proposed, const QString& title, const QString& filters,
                              const QString& suffix) {
        QFileDialog dialog(this, title, proposed, filters);
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        // An empty result stands for a cancelled dialog.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    OfferExportedFile = [](const QString& fileName) {
        const QString text =
            ReportText("msg.open.exported.file", QStringLiteral("Do you want to open the exported file?"));
        if (TalveraMessageDlg(text, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes)
            DesktopServices::instance()->openFile(fileName);
    };
}

QPushButton* TReportWindow::NewButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them.
    b->setAutoDefault(false);
    return b;
}

QLabel* TReportWindow::NewLabel(const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString ReportExportKind(const QString& fileName, bool trackingKinds)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx"))) return QStringLiteral("xls");
    if (trackingKinds) {
        if (lower.endsWith(QLatin1String(".txt"))) return QStringLiteral("txt");
        if (lower.endsWith(QLatin1String(".htm"))) return QStringLiteral("html");
        return QString();
    }
    if (lower.endsWith(QLatin1String(".html"))) return QStringLiteral("html");
    return QString();
}

QString ReportText(const char* key, const QString& fallback)
{
    // The fallback serves both when there is no language module and when the module gives an empty
    // text for the key.
    const QString text = DmLang ? DmLang->GetCommonStr(QString::fromLatin1(key)) : QString();
    return text.isEmpty() ? fallback : text;
}
