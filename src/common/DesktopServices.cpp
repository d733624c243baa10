/*
 * Hands files, addresses and print jobs to the Linux desktop through Qt and small command-line
 * tools. The methods that open a file first ask isOpenableLaunchTarget, which judges names,
 * content and permissions, and they log a refusal. Opening at a page or in the browser then looks
 * up the program, builds its argument list and starts it detached, while queries and printing
 * block until the tool ends or times out. Callers reach the object through instance(), which a
 * replacement can take over.
 */
#include "common/DesktopServices.h"

#include "common/ProgramLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

namespace {

// Null means the built-in services are in use. Being atomic, the pointer can be swapped and read
// from different threads, but that does not protect the lifetime of the object it points at.
std::atomic<DesktopServices*> g_installed{nullptr};

// Endings of programs, scripts, shortcuts, installers and packages: never handed to the desktop.
const QSet<QString>& BlockedSuffixes()
{
    // Compared with the output of LowerSuffix, so entries must be lower case and without the dot.
    static const QSet<QString> suffixes = {
        QStringLiteral("desktop"),     QStringLiteral("sh"),          QStringLiteral("bash"),
        QStringLiteral("zsh"),         QStringLiteral("csh"),         QStringLiteral("ksh"),
        QStringLiteral("fish"),        QStringLiteral("command"),     QStringLiteral("run"),
        QStringLiteral("bin"),         QStringLiteral("elf"),         QStringLiteral("so"),
        QStringLiteral("appimage"),    QStringLiteral("flatpak"),     QStringLiteral("flatpakref"),
        QStringLiteral("flatpakrepo"), QStringLiteral("snap"),        QStringLiteral("deb"),
        QStringLiteral("rpm"),         QStringLiteral("apk"),         QStringLiteral("exe"),
        QStringLiteral("bat"),         QStringLiteral("cmd"),         QStringLiteral("com"),
        QStringLiteral("scr"),         QStringLiteral("pif"),         QStringLiteral("msi"),
        QStringLiteral("msp"),         QStringLiteral("cpl"),         QStringLiteral("msc"),
        QStringLiteral("ps1"),         QStringLiteral("psm1"),        QStringLiteral("vbs"),
        QStringLiteral("vbe"),         QStringLiteral("js"),          QStringLiteral("jse"),
        QStringLiteral("wsf"),         QStringLiteral("wsh"),         QStringLiteral("hta"),
        QStringLiteral("lnk"),         QStringLiteral("reg"),         QStringLiteral("url"),
        QStringLiteral("jar"),         QStringLiteral("jnlp"),        QStringLiteral("py"),
        QStringLiteral("pyc"),         QStringLiteral("pl"),          QStringLiteral("rb"),
        QStringLiteral("php"),         QStringLiteral("application"), QStringLiteral("app"),
    };
    return suffixes;
}

// Kinds of content that run rather than show.
const QStringList& BlockedMimeTypes()
{
    // Matched through inheritance, so an entry here also covers the types that the MIME database
    // derives from it.
    static const QStringList types = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-elf"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/x-deb"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.android.package-archive"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-flatpak"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.snap"),
    };
    return types;
}

// Documents of a submission: opened even when the file system marks every file executable.
const QSet<QString>& DocumentSuffixes()
{
    // Consulted just for files with an execute bit. An ending added here does not lift a refusal
    // by name, first bytes or content type, as those checks run earlier.
    static const QSet<QString> suffixes = {
        QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("rtf"),
        QStringLiteral("txt"),  QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("csv"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odt"),  QStringLiteral("ods"),
        QStringLiteral("odp"),  QStringLiteral("xml"),  QStringLiteral("xsl"),  QStringLiteral("xsd"),
        QStringLiteral("dtd"),  QStringLiteral("mod"),  QStringLiteral("ent"),  QStringLiteral("htm"),
        QStringLiteral("html"), QStringLiteral("css"),  QStringLiteral("xpt"),  QStringLiteral("sas"),
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("bmp"),  QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("svg"),
        QStringLiteral("zip"),
    };
    return suffixes;
}

// Takes what follows the last dot: "Report.final.PDF" gives "pdf", ".profile" gives "profile", and
// a name without a dot gives an empty string.
QString LowerSuffix(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// Programs announce themselves in their first bytes: ELF, "#!" scripts, DOS/Windows "MZ".
bool StartsLikeAProgram(const QString& path)
{
    QFile f(path);
    // A file that cannot be read counts as not a program here, which leaves the decision to the
    // other checks.
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4);
    // The literal is split because "E" is a hex digit: written in one piece, the \x escape would
    // swallow it. Shorter files are no problem, since startsWith fails when fewer bytes were read.
    return head.startsWith("\x7f"
                           "ELF")
        || head.startsWith("#!") || head.startsWith("MZ");
}

// inherits() is true for the type itself, its aliases and its ancestors, so a subtype of a blocked
// kind is caught without its own entry.
bool IsBlockedMimeType(const QMimeType& type)
{
    for (const QString& blocked : BlockedMimeTypes())
        if (type.inherits(blocked)) return true;
    return false;
}

// Searches PATH and answers the absolute path, or an empty string when there is no such
// executable. Callers use the empty answer as "tool not installed".
QString FindProgram(const QString& name) { return QStandardPaths::findExecutable(name); }

// Runs a short command and answers its standard output; empty when it fails or takes too long.
QString RunAndRead(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) return QString();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Gives the killed process a moment to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return QString();
    }
    // Output of a crashed or failed command is dropped, so callers never take a partial answer or
    // an error text for a result.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

DesktopServices::~DesktopServices() = default;

DesktopServices* DesktopServices::instance()
{
    // Built on the first call and kept until the program ends, so the fallback pointer needs no
    // owner.
    static DesktopServices desktop;
    DesktopServices* installed = g_installed.load();
    return installed ? installed : &desktop;
}

// The returned pointer lets a caller put the earlier services back. The installed object must
// outlive its installation, because instance() hands out the bare pointer.
DesktopServices* DesktopServices::setInstance(DesktopServices* services) { return g_installed.exchange(services); }

bool DesktopServices::isAllowedWebAddress(const QString& address)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare host name without a
    // scheme parses as a relative address and falls through to the final refusal.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    // In a mailto address the recipient is the path, so one that carries just a query, such as a
    // subject, is refused.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return false;
}

// Checks run from cheap to costly: existence, names, first bytes, MIME type, then permissions. The
// first one that fails refuses the file, and nothing is logged here; the callers do that.
bool DesktopServices::isOpenableLaunchTarget(const QString& path)
{
    if (path.trimmed().isEmpty()) return false;
    const QFileInfo info(path);
    // exists() follows links, so a dangling link is refused here, as are folders and devices.
    if (!info.exists() || !info.isFile()) return false;

    // A link is judged by its own name and by the name of what it points at.
    QStringList names{info.fileName()};
    // canonicalFilePath() resolves a chain of links to its end, so the name checked is that of the
    // real file, not of a link in between.
    if (info.isSymLink()) names << QFileInfo(info.canonicalFilePath()).fileName();
    for (const QString& name : names)
        if (BlockedSuffixes().contains(LowerSuffix(name))) return false;

    if (StartsLikeAProgram(info.absoluteFilePath())) return false;
    // For an existing file the type comes from name and content together, so a program with a
    // harmless or missing ending can still be recognised.
    if (IsBlockedMimeType(QMimeDatabase().mimeTypeForFile(info))) return false;

    const QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    // With an execute bit the rule turns round, from "not blocked" to "known document".
    // "report.pdf" with mode 755 passes, while "notes" with mode 755 is refused although it would
    // pass with mode 644. For a link both names must have a document ending.
    if (info.permissions() & execute) {
        for (const QString& name : names)
            if (!DocumentSuffixes().contains(LowerSuffix(name))) return false;
    }
    return true;
}

QStringList DesktopServices::printArguments(const QString& path, const QString& printer)
{
    // The printer name is an argument of its own, so blanks or quotes inside it need no escaping.
    // A blank name adds no "-d" and leaves the choice to lp.
    QStringList arguments;
    if (!printer.trimmed().isEmpty()) arguments << QStringLiteral("-d") << printer.trimmed();
    // An absolute path starts with "/", so lp never reads the file name as an option.
    arguments << QFileInfo(path).absoluteFilePath();
    return arguments;
}

bool DesktopServices::openFile(const QString& path)
{
    if (!isOpenableLaunchTarget(path)) {
        WriteLog(QStringLiteral("Refused to open \"%1\": not an existing document.").arg(path));
        return false;
    }
    // True means the desktop took the request, not that a program has shown the file. The path is
    // made absolute because a file URL cannot depend on the working directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopServices::openWebAddress(const QString& address)
{
    if (!isAllowedWebAddress(address)) {
        WriteLog(QStringLiteral("Refused to open the address \"%1\": only http, https and mailto addresses are opened.")
                     .arg(address));
        return false;
    }
    // Parsed in the same way as in isAllowedWebAddress, so the address opened is the one that was
    // judged.
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

// Returns before the outcome is known: the D-Bus call runs in the background, and a failure later
// opens the containing folder instead. A true result therefore does not promise that the file was
// selected.
bool DesktopServices::showInFileManager(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    const QString dbusSend = FindProgram(QStringLiteral("dbus-send"));
    QCoreApplication* app = QCoreApplication::instance();
    // The background process needs an application object as its parent and for its signals, so
    // without one the folder is opened directly.
    if (dbusSend.isEmpty() || !app) return QDesktopServices::openUrl(folder);

    // The file manager's ShowItems call selects the file; dbus-send separates array items by
    // commas, so a comma in the address is written encoded.
    QString item = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    item.replace(QLatin1Char(','), QStringLiteral("%2C"));
    // Asking for a reply makes dbus-send wait and exit with an error when the call fails or stays
    // unanswered for 5 seconds. The exit code tested below depends on that.
    const QStringList arguments{QStringLiteral("--session"),
                                QStringLiteral("--print-reply"),
                                QStringLiteral("--reply-timeout=5000"),
                                QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                QStringLiteral("--type=method_call"),
                                QStringLiteral("/org/freedesktop/FileManager1"),
                                QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                QStringLiteral("array:string:") + item,
                                QStringLiteral("string:")};
    // Owned by the application until a handler releases it with deleteLater(). Both handlers are
    // connected before start(), as a failure to start may be reported during that call.
    auto* process = new QProcess(app);
    QObject::connect(process, &QProcess::finished, app, [process, folder](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || exitCode != 0) QDesktopServices::openUrl(folder);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, app, [process, folder](QProcess::ProcessError error) {
        // finished is not emitted when the start fails, so that case is handled here. A crash
        // emits both signals and is left to the other handler; without this return the folder
        // would open twice.
        if (error != QProcess::FailedToStart) return;
        QDesktopServices::openUrl(folder);
        process->deleteLater();
    });
    process->start(dbusSend, arguments);
    return true;
}

QString DesktopServices::associatedProgram(const QString& path)
{
    const QFileInfo info(path);
    const QMimeDatabase mimes;
    // A missing file can still be asked about: its type is then guessed from the ending alone.
    const QMimeType type = info.exists() ? mimes.mimeTypeForFile(info)
                                         : mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // The default type is what Qt answers for unknown content, and asking for its program would
    // say nothing about this file.
    if (!type.isValid() || type.isDefault()) return QString();
    const QString xdgMime = FindProgram(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return QString();
    const QString answer = RunAndRead(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type.name()}, 5000);
    // Just the first line is kept, as the answer is used as the name of one desktop entry.
    return answer.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Blocks for up to 10 seconds while lp starts and 2 minutes while it runs. Success means the job
// was queued, not that paper came out. The launch check is not applied here; being a regular file
// is enough.
bool DesktopServices::printFile(const QString& path, const QString& printer)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        WriteLog(QStringLiteral("Cannot print \"%1\": the file does not exist.").arg(path));
        return false;
    }
    const QString lp = FindProgram(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        WriteLog(QStringLiteral("Cannot print \"%1\": the lp command is not installed.").arg(path));
        return false;
    }
    QProcess process;
    process.start(lp, printArguments(path, printer));
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(120000);
    if (!finished) process.kill();
    // The order matters: exit status and code mean something only once the process has finished,
    // so an unfinished run is tested first.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        WriteLog(QStringLiteral("Printing \"%1\" failed: %2")
                     .arg(path, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
        return false;
    }
    return true;
}

namespace {

// The standard output of a short lpstat run; "" when it cannot run.
QString RunLpstat(const QStringList& arguments)
{
    const QString lpstat = FindProgram(QStringLiteral("lpstat"));
    if (lpstat.isEmpty()) return QString();
    QProcess process;
    process.start(lpstat, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

QStringList DesktopServices::printerNames(QString* defaultPrinter)
{
    QStringList names;
    for (const QString& line : RunLpstat({QStringLiteral("-e")}).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        // Lines with a blank inside are taken for messages rather than names. Repeated names are
        // dropped and the order of lpstat is kept.
        if (!name.isEmpty() && !name.contains(QLatin1Char(' ')) && !names.contains(name)) names << name;
    }
    if (defaultPrinter) {
        defaultPrinter->clear();
        // "system default destination: office"; "no system default destination" names none.
        const QString answer = RunLpstat({QStringLiteral("-d")}).trimmed();
        const int colon = answer.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            const QString name = answer.mid(colon + 1).trimmed();
            // The default is accepted only when it is also in the list, so a caller can look it up
            // there. For "system default destination: office" the colon is at index 26 and the
            // rest trims to "office"; without a colon the default stays empty.
            if (names.contains(name)) *defaultPrinter = name;
        }
    }
    return names;
}

// The started program outlives this one, and its later failure is not seen here. The program and
// arguments are not checked, so callers that pass a file judge it beforehand.
bool DesktopServices::startProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty()) return false;
    if (!QProcess::startDetached(program, arguments)) {
        WriteLog(QStringLiteral("Cannot start \"%1\".").arg(program));
        return false;
    }
    return true;
}

// An empty list means "cannot open at a page", for an unknown reader as for a page below 1, and
// openFileAtPage then opens the file normally. For page 12, okular gets "-p", "12" and the path,
// while qpdfview gets one argument ending in "#12".
QStringList DesktopServices::pageArguments(const QString& programName, const QString& path, int pageNumber)
{
    if (pageNumber < 1) return {};
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString page = QString::number(pageNumber);
    const QString name = programName.toLower();
    if (name == QLatin1String("evince") || name == QLatin1String("atril") || name == QLatin1String("xreader"))
        return {QStringLiteral("--page-index=") + page, file};
    if (name == QLatin1String("okular")) return {QStringLiteral("-p"), page, file};
    if (name == QLatin1String("zathura")) return {QStringLiteral("--page=") + page, file};
    if (name == QLatin1String("qpdfview")) return {file + QLatin1Char('#') + page};
    if (name == QLatin1String("mupdf") || name == QLatin1String("xpdf")) return {file, page};
    return {};
}

QString DesktopServices::desktopEntryProgram(const QString& entry)
{
    // A slash would make the entry a path; refusing it keeps the lookup to names inside the
    // applications folders.
    if (entry.trimmed().isEmpty() || entry.contains(QLatin1Char('/'))) return QString();
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry.trimmed());
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // An entry file can hold further groups, such as actions, with Exec lines of their
            // own. Tracking the group makes sure the main one is used.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec="))) continue;
        QString exec = line.mid(5).trimmed();
        QString first;
        if (exec.startsWith(QLatin1Char('"'))) {
            const qsizetype end = exec.indexOf(QLatin1Char('"'), 1);
            // A quoted program may contain blanks: for "/opt/My Reader/reader" %f, the part
            // between the quotes is taken whole. The length is end - 1 because the opening quote
            // at index 0 is not copied.
            first = end < 0 ? exec.mid(1) : exec.mid(1, end - 1);
        } else {
            first = exec.section(QLatin1Char(' '), 0, 0);
        }
        if (first.isEmpty()) return QString();
        // The remaining words of the Exec line, including field codes such as %U, are dropped, so
        // callers supply their own arguments. An absolute path is returned without testing that it
        // exists.
        return QFileInfo(first).isAbsolute() ? first : FindProgram(first);
    }
    return QString();
}

bool DesktopServices::openFileAtPage(const QString& path, int pageNumber)
{
    if (!isOpenableLaunchTarget(path)) {
        WriteLog(QStringLiteral("Refused to open \"%1\": not an existing document.").arg(path));
        return false;
    }
    const QString program = desktopEntryProgram(associatedProgram(path));
    // With no associated program the file name is empty, which matches no reader, so the arguments
    // are empty too.
    const QStringList arguments = pageArguments(QFileInfo(program).fileName(), path, pageNumber);
    // Falls back through openFile, which judges the path again. Once a reader and its arguments
    // are known there is no such fallback: a failed start answers false.
    if (program.isEmpty() || arguments.isEmpty()) return openFile(path);
    return startProgram(program, arguments);
}

// Decides without starting anything, and the two lookups are passed in, so the choice can be made
// without touching the real system. BROWSER entries come first, then the desktop entry.
QStringList DesktopServices::webBrowserCommand(const QString& browserVariable, const QString& defaultEntry,
                                               const QString& url,
                                               const std::function<QString(const QString&)>& findProgram,
                                               const std::function<QString(const QString&)>& entryProgram)
{
    for (const QString& entry : browserVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QStringList words = entry.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        const QString program = findProgram(words.takeFirst());
        // An entry whose program is not installed is skipped, so "foo:firefox --new-window %s"
        // goes on to firefox when foo is missing and gives firefox, "--new-window" and the
        // address.
        if (program.isEmpty()) continue;
        bool placed = false;
        for (QString& w : words) {
            if (!w.contains(QLatin1String("%s"))) continue;
            // The words were split before this step, so the address stays within one argument,
            // also when "%s" is part of a longer word.
            w.replace(QLatin1String("%s"), url);
            placed = true;
        }
        if (!placed) words << url;
        return QStringList{program} + words;
    }
    const QString desktopEntry = defaultEntry.trimmed();
    if (desktopEntry.isEmpty() || !desktopEntry.endsWith(QLatin1String(".desktop"))
        || desktopEntry.contains(QLatin1Char('/')))
        return {};
    // Preferred because it launches the entry itself, with the options of its Exec line, whereas
    // entryProgram yields the bare program.
    const QString gtkLaunch = findProgram(QStringLiteral("gtk-launch"));
    if (!gtkLaunch.isEmpty()) return {gtkLaunch, desktopEntry, url};
    const QString program = entryProgram(desktopEntry);
    if (!program.isEmpty()) return {program, url};
    return {};
}

namespace {

// Asks the desktop through a blocking call; empty when the tool is missing, fails or names no
// browser.
QString defaultBrowserEntry()
{
    const QString xdgSettings = FindProgram(QStringLiteral("xdg-settings"));
    if (xdgSettings.isEmpty()) return QString();
    return RunAndRead(xdgSettings, {QStringLiteral("get"), QStringLiteral("default-web-browser")}, 5000)
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

} // namespace

bool DesktopServices::openFileInWebBrowser(const QString& path)
{
    if (!isOpenableLaunchTarget(path)) {
        WriteLog(QStringLiteral("Refused to open \"%1\": not an existing document.").arg(path));
        return false;
    }
    // Full encoding turns a blank in the path into "%20", so the address holds none.
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString variable = qEnvironmentVariable("BROWSER");
    // The first pass tries BROWSER alone: with no desktop entry given, the command comes back
    // empty if nothing there is found. That way the slow xdg-settings query runs only when it is
    // needed.
    QStringList command =
        webBrowserCommand(variable, QString(), url, FindProgram, [](const QString&) { return QString(); });
    if (command.isEmpty())
        command = webBrowserCommand(QString(), defaultBrowserEntry(), url, FindProgram, desktopEntryProgram);
    if (command.isEmpty()) {
        WriteLog(QStringLiteral("No web browser is set up to open \"%1\".").arg(path));
        return false;
    }
    // takeFirst() removes the program, so what is left in the list is exactly its arguments.
    const QString program = command.takeFirst();
    return startProgram(program, command);
}
