/*
 * Settles which file an export writes and in which format. AskExportTarget() gets a name from the
 * dialog or an installed presenter, ResolveExportTarget() turns it into a name and a format, and
 * the overwrite question follows once the final path is known. ConfirmExportTarget() joins the
 * same path after the dialog step. Two things outlast a call: the presenter, and the ini file with
 * the last folder of each kind of export.
 */
#include "exports/ExportFile.h"

#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "common/DesktopServices.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Handed out by reference so that SetExportDialogPresenter() can assign to it; while it is empty,
// runDialog() is used.
TExportDialogPresenter& presenter()
{
    static TExportDialogPresenter p;
    return p;
}

// Compares case exactly, so both sides must be lower case, as ExportFileTypes() and
// ResolveExportTarget() make them.
bool offers(const QList<TExportFileType>& types, const QString& suffix)
{
    for (const TExportFileType& t : types)
        if (t.Suffix == suffix) return true;
    return false;
}

TExportDialogAnswer runDialog(const TExportDialogRequest& request)
{
    QStringList filters;
    for (const TExportFileType& t : request.Types) filters << t.Filter;
    QFileDialog dialog(request.Parent, request.Title);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The overwrite question is ours: it names the file written, which may differ from the name
    // typed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.StartFolder.isEmpty()) dialog.setDirectory(request.StartFolder);
    dialog.setNameFilters(filters);
    if (request.SelectedType >= 0 && request.SelectedType < filters.size())
        dialog.selectNameFilter(filters.at(request.SelectedType));
    dialog.selectFile(request.ProposedName);
    TExportDialogAnswer answer;
    // A cancel returns the default answer, whose empty FileName tells AskExportTarget() to stop.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.FileName = dialog.selectedFiles().first();
    // indexOf() gives -1 for a filter that is not in the list; max() turns that into the first
    // type.
    answer.ChosenType = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return answer;
}

bool mayReplace(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) return true;
    const QString text = LangText("msg.export.file.exists", "%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(fileName));
    return TalveraMessageDlg(text, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes;
}

QString exportFoldersFile() { return GetConfigFileDir() + QStringLiteral("exportfolders.ini"); }

// A settings key of a kind: letters and digits kept, anything else "_".
QString kindKey(const QString& kind)
{
    // "/" separates groups in a QSettings key, so it must not get through from a title. "Save List
    // (All)" becomes "Save_List__All_". Kinds that differ only in punctuation share one folder,
    // and an empty kind gets the key "_".
    QString key = kind.trimmed();
    for (QChar& c : key)
        if (!c.isLetterOrNumber()) c = QLatin1Char('_');
    return QStringLiteral("ExportFolders/") + (key.isEmpty() ? QStringLiteral("_") : key);
}

void rememberExportFolder(const QString& kind, const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (folder.isEmpty()) return;
    QSettings ini(exportFoldersFile(), QSettings::IniFormat);
    ini.setValue(kindKey(kind), folder);
    ini.sync();
}

} // namespace

QString LastExportFolder(const QString& kind)
{
    QSettings ini(exportFoldersFile(), QSettings::IniFormat);
    const QString folder = ini.value(kindKey(kind)).toString();
    // A remembered folder that no longer exists counts as none, and the dialog then picks its own
    // start.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QList<TExportFileType> ExportFileTypes(const QString& filters)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QList<TExportFileType> types;
    for (const QString& f : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = pattern.match(f);
        // Only the first pattern counts: "(*.htm *.html)" gives "htm". A filter such as "*.*" has
        // no match and gets an empty suffix.
        types << TExportFileType{f.trimmed(), m.hasMatch() ? m.captured(1).toLower() : QString()};
    }
    return types;
}

void SetExportDialogPresenter(TExportDialogPresenter p) { presenter() = std::move(p); }

TExportTarget ResolveExportTarget(const QString& typedName, const QList<TExportFileType>& types, int chosenType)
{
    TExportTarget target;
    if (typedName.trimmed().isEmpty() || types.isEmpty()) return target;
    const QFileInfo info(typedName);
    const QString suffix = info.fileName().contains(QLatin1Char('.')) ? info.suffix().toLower() : QString();
    const bool offersSheet = offers(types, QStringLiteral("xlsx")) || offers(types, QStringLiteral("xls"));
    // Tested before the general case: a list offering "xls" would otherwise keep that suffix.
    // "Report.XLS" becomes "Report.XLSx", with the typed letters kept and the format "xlsx".
    if (!suffix.isEmpty() && (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx")) && offersSheet) {
        target.Suffix = QStringLiteral("xlsx");
        target.FileName = suffix == QLatin1String("xls") ? typedName + QLatin1Char('x') : typedName;
        return target;
    }
    if (!suffix.isEmpty() && offers(types, suffix)) {
        target.Suffix = suffix;
        target.FileName = typedName;
        return target;
    }
    // ".htm" and ".html" name the same format: the name is kept, the format is the list's.
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        for (const char* html : {"html", "htm"})
            if (offers(types, QLatin1String(html))) {
                target.Suffix = QLatin1String(html);
                target.FileName = typedName;
                return target;
            }
    }
    // A typed suffix of another kind (".csv") writes nothing; a name whose last dot starts no
    // suffix ("Report v1.2") gets the chosen type's.
    static const QRegularExpression letters(QStringLiteral("^[a-z]+$"));
    // The suffix is already lower case, so a-z is enough. "csv" matches and gives an empty target,
    // as does "Report.final"; an empty suffix, "2" or "mp3" does not match and goes on, so "a.mp3"
    // can become "a.mp3.xlsx".
    if (letters.match(suffix).hasMatch()) return target;
    // An index outside the list falls back to the first type; the list is known not to be empty
    // here.
    const TExportFileType& chosen = types.at(chosenType >= 0 && chosenType < types.size() ? chosenType : 0);
    target.Suffix = chosen.Suffix == QLatin1String("xls") ? QStringLiteral("xlsx") : chosen.Suffix;
    QString base = typedName;
    // Keeps "Report." from becoming "Report..xlsx".
    if (base.endsWith(QLatin1Char('.'))) base.chop(1);
    target.FileName = base + QLatin1Char('.') + target.Suffix;
    return target;
}

TExportTarget AskExportTarget(const TExportDialogRequest& request)
{
    // Works on a copy because the request is const; a start folder set by the caller wins over the
    // remembered one.
    TExportDialogRequest asked = request;
    const QString kind = request.Kind.isEmpty() ? request.Title : request.Kind;
    if (asked.StartFolder.isEmpty()) asked.StartFolder = LastExportFolder(kind);
    const TExportDialogAnswer answer = presenter() ? presenter()(asked) : runDialog(asked);
    if (answer.FileName.isEmpty()) return {};
    TExportTarget target = ResolveExportTarget(answer.FileName, request.Types, answer.ChosenType);
    if (target.IsEmpty()) {
        TellNotWritten(answer.FileName, request.Types);
        return {};
    }
    // Has to come before mayReplace(), or the question would be about a file the export does not
    // touch.
    if (request.WrittenName) target.FileName = request.WrittenName(target.FileName);
    if (!mayReplace(target.FileName)) return {};
    // Remembers the folder of the name the user chose, not the one WrittenName made. After
    // "C:/out/A_12/Toc.html" the next dialog opens in "C:/out" instead of one level deeper. A
    // refused or cancelled export leaves the old entry alone.
    rememberExportFolder(kind, answer.FileName);
    return target;
}

TExportTarget ConfirmExportTarget(const QString& typedName, const QList<TExportFileType>& types, int chosenType,
                                  const std::function<QString(const QString&)>& writtenName)
{
    TExportTarget target = ResolveExportTarget(typedName, types, chosenType);
    if (target.IsEmpty()) {
        // A blank name means the chooser was cancelled, so nothing is said.
        if (!typedName.trimmed().isEmpty()) TellNotWritten(typedName, types);
        return {};
    }
    if (writtenName) target.FileName = writtenName(target.FileName);
    // An unchanged name is not asked about again, which leaves that question to the caller's
    // chooser. "Toc" resolved to "Toc.xlsx" is a different file, so it is asked about if it
    // exists.
    if (target.FileName != typedName && !mayReplace(target.FileName)) return {};
    return target;
}

void TellNotWritten(const QString& typedName, const QList<TExportFileType>& types)
{
    QStringList endings;
    for (const TExportFileType& t : types)
        if (!t.Suffix.isEmpty()) endings << QLatin1Char('.') + t.Suffix;
    // Passing both values in one arg() call keeps a "%2" inside the file name from being replaced
    // by the endings.
    const QString text =
        LangText("msg.export.type.not.offered",
                 "%1 was not written: this export writes files ending in %2 only.\nChoose one of these endings.")
            .arg(QDir::toNativeSeparators(typedName), endings.join(QStringLiteral(", ")));
    TalveraMessageDlg(text, TalveraCaption(), mtWarning, {mbOK});
}

void AskOpenExportedFile(const QString& fileName)
{
    // The path is appended rather than filled into a marker, so a percent sign in it stays as it
    // is.
    const QString text = LangText("msg.open.exported.file", "Do you want to open the exported file?")
        + QStringLiteral("\n") + QDir::toNativeSeparators(fileName);
    if (TalveraMessageDlg(text, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes)
        DesktopServices::instance()->openFile(fileName);
}

QString ExportWrittenText(const QString& text, const QString& fileName)
{
    return text + QStringLiteral("\n") + QDir::toNativeSeparators(fileName);
}
