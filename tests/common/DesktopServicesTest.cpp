// The desktop layer: which web addresses and launch targets may be opened, the lp arguments,
// the programs it runs (replaced here by small recording scripts on PATH) and the fake that
// tests install.

#include "support/RecordingDesktopServices.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

// Drives DesktopServices while keeping the real desktop out of reach. Addresses given to
// QDesktopServices land in this catcher, which UrlHandlers registers for chosen schemes. Commands
// are looked up on a PATH that points at a temporary folder, where scripts from WriteFakeProgram
// write their arguments to a record that RecordedArguments reads back. Handlers, environment and
// the current DesktopServices instance belong to the whole process, so a test sets them before its
// first call and scopes decide what that call sees. Where a program may still be running when the
// call returns, the test polls the record.
class DesktopUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt calls this by its name through the meta-object, so it has to remain a slot with one QUrl
    // parameter.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Catches every address QDesktopServices would hand to the desktop, for the schemes given.
class UrlHandlers {
public:
    explicit UrlHandlers(const QStringList& schemes) : m_schemes(schemes)
    {
        // The slot is named by a string: renaming it would still compile, but addresses would no
        // longer arrive.
        for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    // Unsetting clears the scheme altogether and brings back no earlier handler, so two of these
    // objects for the same scheme must not overlap.
    ~UrlHandlers()
    {
        for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
    }
    DesktopUrlCatcher catcher;

private:
    QStringList m_schemes;
};

// A stand-in for a desktop command: writes its arguments, one per line, to $FAKE_RECORD, prints
// `output` and exits with $FAKE_EXIT (0 when unset).
bool WriteFakeProgram(const QString& dir, const QString& name, const QByteArray& output = QByteArray())
{
    // The script calls mv by its full path because the tests put only the folder with the fakes on
    // PATH, where a bare mv would not be found.
    const QString path = dir + "/" + name;
    // The record appears whole (written aside, then renamed), so a test never reads half of it.
    QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_RECORD.part\"\n"
                        "/bin/mv \"$FAKE_RECORD.part\" \"$FAKE_RECORD\"\n";
    // The text is placed between single quotes of the shell, so `output` must not contain one.
    if (!output.isEmpty()) script += "printf '%s\\n' '" + output + "'\n";
    // The output is printed before the exit status is given, so a failing run still leaves an
    // answer that the caller has to ignore.
    script += "exit ${FAKE_EXIT:-0}\n";
    // The script is found on PATH and can be run only with the execute permission; a failure to
    // write or to set it makes the whole call false.
    return WriteFile(path, script)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Gives one entry for each line. Empty lines are skipped, so an empty argument would vanish and
// one with a line break would count as two; the tests pass neither.
QStringList RecordedArguments(const QString& record)
{
    return QString::fromUtf8(ReadFile(record)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(DesktopServicesWeb, OnlyHttpHttpsAndMailtoAddressesAreAllowed)
{
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"http://www.ich.org/", true},
        {"https://esubmission.example.org/path?q=1#top", true},
        {"HTTPS://WWW.EXAMPLE.ORG/", true},
        {"  https://www.example.org/  ", true},
        {"mailto:regulatory@example.org", true},
        {"http://", false},
        {"https:///no-host", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"vbscript:msgbox(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"ftp://ftp.example.org/file.pdf", false},
        {"smb://server/share/file.pdf", false},
        {"corvane://open?file=x", false},
        {"/home/user/file.pdf", false},
        {"www.example.org", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopServices::isAllowedWebAddress(c.address), c.allowed) << c.address;
}

TEST(DesktopServicesWeb, RealServicesOpenAllowedAddressesAndLogTheRefusedOnes)
{
    LogCapture log;
    // The forbidden schemes are caught as well, so an address let through by mistake is counted
    // here and does not start a program.
    UrlHandlers handlers({"http", "https", "mailto", "file", "ftp", "javascript", "corvane"});
    DesktopServices* services = DesktopServices::instance();
    EXPECT_TRUE(services->openWebAddress("https://www.ich.org/page"));
    EXPECT_TRUE(services->openWebAddress("mailto:someone@example.org"));
    EXPECT_FALSE(services->openWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(services->openWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(services->openWebAddress("ftp://ftp.example.org/x"));
    EXPECT_FALSE(services->openWebAddress("corvane://x"));

    // Six calls, two addresses: the four refused ones got no further than the log.
    ASSERT_EQ(handlers.catcher.urls.size(), 2);
    EXPECT_EQ(handlers.catcher.urls[0], QUrl("https://www.ich.org/page"));
    EXPECT_EQ(handlers.catcher.urls[1], QUrl("mailto:someone@example.org"));
    // Joined to one text so that the search does not depend on which log line holds which address.
    const QString lines = log.lines().join('\n');
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "ftp://ftp.example.org/x", "corvane://x"})
        EXPECT_TRUE(lines.contains(QString("Refused to open the address \"%1\"").arg(refused))) << refused;
}

// Name, content and permission are weighed together. "script.txt" fails by its first bytes,
// "run.bat" by its suffix, and "helper" because it has no suffix but may be executed, whereas
// "readme", without that permission, passes.
TEST(DesktopServicesLaunch, DocumentsMayBeOpenedProgramsNever)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions executable = plain | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const struct {
        const char* name;
        // A QByteArray made from a literal ends at the first zero byte, so "MZ\x90\x00" stores
        // three bytes. The ELF literals are split because E is a hex digit and would otherwise be
        // read as part of the \x7f escape.
        QByteArray content;
        bool execute;
        bool allowed;
    } cases[] = {
        {"report.pdf", "%PDF-1.4\n%%EOF\n", false, true},
        {"letter.docx", "PK\x03\x04 word", false, true},
        {"dm.xpt", "HEADER RECORD*******LIBRARY", false, true},
        {"image.PNG", "\x89PNG\r\n\x1a\n", false, true},
        {"readme", "plain notes", false, true},
        // Every file of a FAT or NTFS volume carries execute permission: documents still open.
        {"mounted.pdf", "%PDF-1.4\n%%EOF\n", true, true},
        {"notes.txt", "plain notes", true, true},
        {"install.sh", "#!/bin/sh\necho hi\n", false, false},
        {"script.txt", "#!/bin/sh\necho hi\n", false, false},
        {"viewer.desktop", "[Desktop Entry]\nExec=sh\n", false, false},
        {"setup.exe", "MZ\x90\x00", false, false},
        {"Setup.EXE", "anything", false, false},
        {"run.bat", "echo off", false, false},
        {"run.cmd", "echo off", false, false},
        {"command.com", "x", false, false},
        {"tool.AppImage",
         "\x7f"
         "ELF\x02\x01",
         true, false},
        {"installer.msi", "x", false, false},
        {"macro.vbs", "x", false, false},
        {"page.js", "alert(1)", false, false},
        {"app.jar", "PK\x03\x04", false, false},
        {"renamed.pdf",
         "\x7f"
         "ELF\x02\x01\x01",
         false, false},
        {"program",
         "\x7f"
         "ELF\x02\x01\x01",
         true, false},
        {"helper", "echo hi", true, false},
        {"data.bin", "x", false, false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteFile(path, c.content));
        // Set for each row, so the result does not hang on the permissions with which the file was
        // created.
        ASSERT_TRUE(QFile::setPermissions(path, c.execute ? executable : plain));
        EXPECT_EQ(DesktopServices::isOpenableLaunchTarget(path), c.allowed) << c.name;
    }

    // Neither missing files nor folders; a link is judged by what it points at too.
    EXPECT_FALSE(DesktopServices::isOpenableLaunchTarget(dir.filePath("missing.pdf")));
    EXPECT_FALSE(DesktopServices::isOpenableLaunchTarget(dir.path()));
    EXPECT_FALSE(DesktopServices::isOpenableLaunchTarget(""));
    // The name promises a document while the target is the shell. The canonical path is taken
    // because /bin/sh is often a link itself.
    ASSERT_TRUE(QFile::link(QFileInfo("/bin/sh").canonicalFilePath(), dir.filePath("manual.pdf")));
    EXPECT_FALSE(DesktopServices::isOpenableLaunchTarget(dir.filePath("manual.pdf")));
    ASSERT_TRUE(QFile::link(dir.filePath("report.pdf"), dir.filePath("shortcut.pdf")));
    // A link as such is no reason to refuse: with a document at its end it opens.
    EXPECT_TRUE(DesktopServices::isOpenableLaunchTarget(dir.filePath("shortcut.pdf")));
}

TEST(DesktopServicesLaunch, OpenFileHandsOverDocumentsAndRefusesPrograms)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a.pdf"), "%PDF-1.4\n"));
    ASSERT_TRUE(WriteFile(dir.filePath("b.sh"), "#!/bin/sh\n"));
    LogCapture log;
    UrlHandlers handlers({"file"});
    DesktopServices* services = DesktopServices::instance();
    EXPECT_TRUE(services->openFile(dir.filePath("a.pdf")));
    EXPECT_FALSE(services->openFile(dir.filePath("b.sh")));
    EXPECT_FALSE(services->openFile(dir.filePath("missing.pdf")));
    // Three calls, one address: the script and the missing file both gave false and reached no
    // handler.
    ASSERT_EQ(handlers.catcher.urls.size(), 1);
    EXPECT_EQ(handlers.catcher.urls[0], QUrl::fromLocalFile(dir.filePath("a.pdf")));
    EXPECT_TRUE(log.lines().join('\n').contains("Refused to open \"" + dir.filePath("b.sh") + "\""));
}

// Checks the argument list alone, without running lp. The printer name is trimmed, and when
// nothing is left the -d pair is dropped so that lp uses its default. A path with blanks stays one
// argument and needs no quotes.
TEST(DesktopServicesPrint, LpArgumentsNameThePrinterAndTheAbsoluteFile)
{
    const QString cwd = QDir::currentPath();
    const struct {
        QString path;
        QString printer;
        QStringList expected;
    } cases[] = {
        {"/data/app/0001/m1/cover.pdf", "", {"/data/app/0001/m1/cover.pdf"}},
        {"/data/app/a b.pdf", "Office_2", {"-d", "Office_2", "/data/app/a b.pdf"}},
        {"/data/app/a.pdf", "  lab  ", {"-d", "lab", "/data/app/a.pdf"}},
        {"/data/app/a.pdf", "   ", {"/data/app/a.pdf"}},
        // A name that looks like an option is passed as an absolute path.
        {"-o.pdf", "", {cwd + "/-o.pdf"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopServices::printArguments(c.path, c.printer), c.expected) << c.path.toStdString();
}

TEST(DesktopServicesPrint, PrintFileRunsLpAndReportsItsAnswer)
{
    QTemporaryDir bin, data;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "lp"));
    const QString file = data.filePath("cover letter.pdf");
    ASSERT_TRUE(WriteFile(file, "%PDF-1.4\n"));
    const QString record = data.filePath("record.txt");
    // Only the folder with the fake is on PATH, so no real lp can be started.
    ScopedEnv path("PATH", bin.path());
    ScopedEnv rec("FAKE_RECORD", record);
    LogCapture log;
    DesktopServices* services = DesktopServices::instance();

    EXPECT_TRUE(services->printFile(file, "Office_2"));
    // Read without polling: printFile answers with the result of lp, so the program has ended by
    // the time it returns.
    EXPECT_EQ(RecordedArguments(record), QStringList({"-d", "Office_2", file}));
    EXPECT_TRUE(services->printFile(file));
    EXPECT_EQ(RecordedArguments(record), QStringList({file}));
    {
        // The fake records its arguments and then exits with 1; the call has to pass that on as
        // false.
        ScopedEnv fail("FAKE_EXIT", "1");
        EXPECT_FALSE(services->printFile(file));
    }
    // Clears the earlier record, so its absence afterwards proves that lp was not started for a
    // missing file.
    QFile::remove(record);
    EXPECT_FALSE(services->printFile(data.filePath("missing.pdf")));
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_TRUE(log.lines().join('\n').contains("Cannot print"));
}

TEST(DesktopServicesPrograms, AssociatedProgramAsksXdgMimeForTheFilesType)
{
    QTemporaryDir bin, data;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "xdg-mime", "reader.desktop"));
    const QString record = data.filePath("record.txt");
    ASSERT_TRUE(WriteFile(data.filePath("doc.pdf"), "%PDF-1.4\n%%EOF\n"));
    ScopedEnv rec("FAKE_RECORD", record);
    {
        ScopedEnv path("PATH", bin.path());
        EXPECT_EQ(DesktopServices::instance()->associatedProgram(data.filePath("doc.pdf")), "reader.desktop");
        // The type, not the path, goes into the question, so the file's type has been worked out
        // before xdg-mime is run.
        EXPECT_EQ(RecordedArguments(record), QStringList({"query", "default", "application/pdf"}));
        // A file that is not there is judged by its name.
        EXPECT_EQ(DesktopServices::instance()->associatedProgram(data.filePath("sheet.xlsx")), "reader.desktop");
        // value(2) gives an empty string when the record is shorter, so a wrong call fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(RecordedArguments(record).value(2),
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        // Without this the record of the previous question would remain and hide that none was
        // asked this time.
        QFile::remove(record);
        // A name of no known kind is not asked about.
        EXPECT_EQ(DesktopServices::instance()->associatedProgram(data.filePath("x.unknownkind")), "");
        EXPECT_FALSE(QFile::exists(record));
        // The fake still prints reader.desktop, but with exit status 1 the answer must be thrown
        // away.
        ScopedEnv fail("FAKE_EXIT", "1");
        EXPECT_EQ(DesktopServices::instance()->associatedProgram(data.filePath("doc.pdf")), "");
    }
    QTemporaryDir empty;
    // With no xdg-mime to be found, the result is the same empty string as for an unknown type.
    ScopedEnv path("PATH", empty.path());
    EXPECT_EQ(DesktopServices::instance()->associatedProgram(data.filePath("doc.pdf")), "");
}

TEST(DesktopServicesPrograms, StartProgramPassesArgumentsLiterally)
{
    QTemporaryDir bin, data;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "viewer"));
    const QString record = data.filePath("record.txt");
    ScopedEnv rec("FAKE_RECORD", record);
    // Each of these would change if a shell read the line: the blank would split, the $(...) would
    // run and create a file, the semicolon would end the command and the quotes would be
    // unbalanced.
    const QStringList arguments{data.filePath("a b.onw"), "$(touch " + data.filePath("pwned") + ")", "x; touch y",
                                "'\""};
    ASSERT_TRUE(DesktopServices::instance()->startProgram(bin.filePath("viewer"), arguments));
    // The program runs on its own after startProgram returns, so the record is polled until all
    // four arguments are there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RecordedArguments(record).size() == arguments.size(); }, 20000));
    EXPECT_EQ(RecordedArguments(record), arguments);
    EXPECT_FALSE(QFile::exists(data.filePath("pwned")));
    // A program that is not there is reported at once by false.
    EXPECT_FALSE(DesktopServices::instance()->startProgram(bin.filePath("missing"), {}));
}

TEST(DesktopServicesPrograms, KnownReadersTakeThePageArgument)
{
    struct Case {
        const char* program;
        QStringList arguments; // "F" stands for the file
    };
    const Case cases[] = {
        {"evince", {"--page-index=4", "F"}},
        {"okular", {"-p", "4", "F"}},
        {"zathura", {"--page=4", "F"}},
        {"qpdfview", {"F#4"}},
        {"mupdf", {"F", "4"}},
        {"atril", {"--page-index=4", "F"}},
        {"libreoffice", {}},
        {"", {}},
    };
    // Only the text of the path is used, so no such file has to exist.
    const QString file = QDir::temp().filePath("doc.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QStringList expected;
        // Puts the path in for the markers: "F#4" becomes the path followed by "#4" as a single
        // argument.
        for (const QString& a : c.arguments) expected << (a == "F" ? file : a == "F#4" ? file + "#4" : a);
        // An empty list means that no way to pass a page is known for the program, as for
        // libreoffice and the empty name.
        EXPECT_EQ(DesktopServices::pageArguments(c.program, file, 4), expected);
    }
    EXPECT_TRUE(DesktopServices::pageArguments("okular", file, 0).isEmpty()) << "no page: no page argument";
}

TEST(DesktopServicesPrograms, OpenFileAtPageStartsTheReaderOfTheDesktopEntryAtThePage)
{
    QTemporaryDir bin, data, share;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "okular"));
    // Prints whatever FAKE_ENTRY holds and ignores its arguments, so each block below can choose
    // the default reader without writing a new script.
    ASSERT_TRUE(WriteFile(bin.filePath("xdg-mime"), "#!/bin/sh\nprintf '%s\\n' \"$FAKE_ENTRY\"\n"));
    ASSERT_TRUE(
        QFile::setPermissions(bin.filePath("xdg-mime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // XDG_DATA_HOME is pointed at `share` below, and desktop entries are looked for in its
    // "applications" folder.
    ASSERT_TRUE(WriteFile(share.filePath("applications/test-okular.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Okular\nExec=okular %U\n"));
    ASSERT_TRUE(WriteFile(share.filePath("applications/test-other.desktop"),
                          "[Desktop Entry]\nType=Application\nExec=\"other-reader\" %f\n"));
    const QString file = data.filePath("doc.pdf");
    ASSERT_TRUE(WriteFile(file, "%PDF-1.4\n%%EOF\n"));
    const QString record = data.filePath("record.txt");
    ScopedEnv path("PATH", bin.path());
    ScopedEnv dataHome("XDG_DATA_HOME", share.path());
    ScopedEnv rec("FAKE_RECORD", record);
    UrlHandlers handlers({"file"});
    {
        ScopedEnv entry("FAKE_ENTRY", "test-okular.desktop");
        // The program is the first word of the Exec line, without its %U, resolved to a full path
        // on PATH.
        EXPECT_EQ(DesktopServices::desktopEntryProgram("test-okular.desktop"), bin.filePath("okular"));
        ASSERT_TRUE(DesktopServices::instance()->openFileAtPage(file, 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return RecordedArguments(record).size() == 3; }, 20000));
        EXPECT_EQ(RecordedArguments(record), (QStringList{"-p", "3", file}));
        // The reader was started with the page, so the file must not be opened a second time
        // through the desktop.
        EXPECT_TRUE(handlers.catcher.urls.isEmpty());
    }
    {
        // A reader of no known page argument gets the file as any document is opened.
        ScopedEnv entry("FAKE_ENTRY", "test-other.desktop");
        // The quotes around the name are legal in an Exec line, but no such program lies on PATH,
        // so there is nothing to start.
        EXPECT_EQ(DesktopServices::desktopEntryProgram("test-other.desktop"), "") << "not on the path";
        ASSERT_TRUE(DesktopServices::instance()->openFileAtPage(file, 3));
        // With no reader for the page, the call still succeeds: the file goes to QDesktopServices
        // and the page is lost.
        ASSERT_EQ(handlers.catcher.urls.size(), 1);
        EXPECT_EQ(handlers.catcher.urls[0], QUrl::fromLocalFile(file));
    }
    // A script is never handed over, with or without a page.
    const QString script = data.filePath("run.sh");
    ASSERT_TRUE(WriteFile(script, "#!/bin/sh\n"));
    QFile::remove(record);
    // Names the reader that worked above, so the refusal comes from the script itself and not from
    // a lack of programs.
    ScopedEnv entry("FAKE_ENTRY", "test-okular.desktop");
    EXPECT_FALSE(DesktopServices::instance()->openFileAtPage(script, 2));
    // Leaves time for a program started by mistake to write its record before its absence is
    // checked.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(record));
    // Still the one address from the block before; the script added none.
    EXPECT_EQ(handlers.catcher.urls.size(), 1);
}

TEST(DesktopServicesPrograms, ShowInFileManagerSelectsTheFileOrFallsBackToItsFolder)
{
    QTemporaryDir bin, data;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "dbus-send"));
    // The comma matters: dbus-send separates the elements of an array with commas, so a bare one
    // would cut the address in two. It is expected as %2C and the blank as %20, giving
    // "a%2Cb%20c.pdf".
    const QString file = data.filePath("a,b c.pdf");
    ASSERT_TRUE(WriteFile(file, "%PDF-1.4\n"));
    const QString record = data.filePath("record.txt");
    ScopedEnv path("PATH", bin.path());
    ScopedEnv rec("FAKE_RECORD", record);
    UrlHandlers handlers({"file"});

    ASSERT_TRUE(DesktopServices::instance()->showInFileManager(file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !RecordedArguments(record).isEmpty(); }, 20000));
    const QStringList arguments = RecordedArguments(record);
    EXPECT_TRUE(arguments.contains("--dest=org.freedesktop.FileManager1"));
    EXPECT_TRUE(arguments.contains("org.freedesktop.FileManager1.ShowItems"));
    EXPECT_TRUE(arguments.contains("array:string:"
                                   + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).replace(",", "%2C")));
    // Gives a wrong fallback time to show: after a good answer the folder must not open as well.
    QTest::qWait(100);
    EXPECT_TRUE(handlers.catcher.urls.isEmpty());

    // Without a file manager answering, the folder opens instead.
    ScopedEnv fail("FAKE_EXIT", "1");
    ASSERT_TRUE(DesktopServices::instance()->showInFileManager(file));
    // Polled, because the fallback can come after showInFileManager has returned true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handlers.catcher.urls.isEmpty(); }, 20000));
    EXPECT_EQ(handlers.catcher.urls[0], QUrl::fromLocalFile(data.path()));
    EXPECT_FALSE(DesktopServices::instance()->showInFileManager(data.filePath("missing.pdf")));
}

// The first two strings and `found` describe a desktop; `command` is the program and arguments
// expected for it, empty when no browser can be named.
struct BrowserCase {
    const char* name;
    const char* variable;
    const char* entry;
    // Bare names; the lookup in the test answers "/bin/" plus the name for these and an empty
    // string for others.
    QStringList found; // programs on the path
    const char* entryProgram;
    QStringList command;
};

// BROWSER is a list divided by colons: in "nosuch:firefox" the first name is not found, so firefox
// is taken. The address replaces %s or, without one, is added at the end. After that comes the
// default entry through gtk-launch, then the entry's own program. An entry has to be a plain file
// name ending in .desktop.
TEST(DesktopServicesBrowser, TheBrowserVariableComesFirstThenTheDefaultBrowserEntry)
{
    const QString url = "file:///d/a%20b.html";
    const BrowserCase cases[] = {
        {"first entry of BROWSER found",
         "nosuch:firefox",
         "chromium.desktop",
         {"firefox", "gtk-launch"},
         "",
         {"/bin/firefox", url}},
        {"%s stands for the address", "firefox --new-tab %s", "", {"firefox"}, "", {"/bin/firefox", "--new-tab", url}},
        {"BROWSER names nothing found: the default entry by gtk-launch",
         "nosuch",
         "chromium.desktop",
         {"gtk-launch"},
         "",
         {"/bin/gtk-launch", "chromium.desktop", url}},
        {"no gtk-launch: the entry's own program",
         "",
         "chromium.desktop",
         {},
         "/usr/bin/chromium",
         {"/usr/bin/chromium", url}},
        {"an answer that is no entry", "", "not a browser", {"gtk-launch"}, "", {}},
        {"a path is no entry", "", "../x.desktop", {"gtk-launch"}, "", {}},
        {"nothing at all", "", "", {"gtk-launch"}, "", {}},
    };
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList found = c.found;
        const QString entryProgram = QString::fromUtf8(c.entryProgram);
        // Both lookups are handed in as functions, so the choice is tested without touching PATH
        // or the installed desktop entries.
        const QStringList command = DesktopServices::webBrowserCommand(
            QString::fromUtf8(c.variable), QString::fromUtf8(c.entry), url,
            [&](const QString& name) { return found.contains(name) ? "/bin/" + name : QString(); },
            [&](const QString&) { return entryProgram; });
        EXPECT_EQ(command, c.command);
    }
}

TEST(DesktopServicesBrowser, ALocalDocumentGoesToTheBrowserNotToItsOwnProgram)
{
    QTemporaryDir bin, data;
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "webview"));
    ASSERT_TRUE(WriteFakeProgram(bin.path(), "gtk-launch"));
    // Stands for the desktop's answer about its default browser, which is used once BROWSER is
    // empty.
    ASSERT_TRUE(WriteFile(bin.filePath("xdg-settings"), "#!/bin/sh\nprintf 'test-browser.desktop\\n'\n"));
    ASSERT_TRUE(
        QFile::setPermissions(bin.filePath("xdg-settings"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString file = data.filePath("page one.xml");
    ASSERT_TRUE(WriteFile(file, "<a/>"));
    const QString record = data.filePath("record.txt");
    // The fully encoded form turns the blank of "page one.xml" into %20, so the address stays one
    // word for the browser.
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    ScopedEnv path("PATH", bin.path());
    ScopedEnv rec("FAKE_RECORD", record);
    // Lives to the end of the test, so the last check covers all three calls.
    UrlHandlers handlers({"file"});
    {
        ScopedEnv browser("BROWSER", "webview --private %s");
        ASSERT_TRUE(DesktopServices::instance()->openFileInWebBrowser(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return RecordedArguments(record).size() == 2; }, 20000));
        EXPECT_EQ(RecordedArguments(record), (QStringList{"--private", url}));
    }
    // Both runs record two arguments, so a record left over would satisfy the next wait before the
    // new program had written anything.
    QFile::remove(record);
    {
        ScopedEnv browser("BROWSER", "");
        ASSERT_TRUE(DesktopServices::instance()->openFileInWebBrowser(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return RecordedArguments(record).size() == 2; }, 20000));
        // gtk-launch gets the entry first and the address second.
        EXPECT_EQ(RecordedArguments(record), (QStringList{"test-browser.desktop", url}));
    }
    // A script is never handed to the browser; the desktop's own program is never asked.
    const QString script = data.filePath("run.sh");
    ASSERT_TRUE(WriteFile(script, "#!/bin/sh\n"));
    EXPECT_FALSE(DesktopServices::instance()->openFileInWebBrowser(script));
    QTest::qWait(100);
    EXPECT_TRUE(handlers.catcher.urls.isEmpty());
}

TEST(DesktopServicesFake, InstallsItselfForItsLifetimeAndRecordsCalls)
{
    // Remembered so that the end of the test can show that this very object is back.
    DesktopServices* real = DesktopServices::instance();
    {
        RecordingDesktopServices outer;
        EXPECT_EQ(DesktopServices::instance(), &outer);
        {
            RecordingDesktopServices inner;
            // What the recorded calls return; it belongs to this fake alone and leaves the outer
            // one answering true.
            inner.result = false;
            EXPECT_EQ(DesktopServices::instance(), &inner);
            EXPECT_FALSE(DesktopServices::instance()->printFile("/x.pdf", "p1"));
            ASSERT_EQ(inner.calls.size(), 1);
            EXPECT_EQ(inner.calls[0].name, "printFile");
            EXPECT_EQ(inner.calls[0].arguments, QStringList({"/x.pdf", "p1"}));
        }
        // The end of the inner fake puts back the one before it, not the real services, so fakes
        // have to end in the reverse order of their making.
        EXPECT_EQ(DesktopServices::instance(), &outer);
        outer.program = "reader.desktop";
        EXPECT_EQ(DesktopServices::instance()->associatedProgram("/y.pdf"), "reader.desktop");
        EXPECT_TRUE(DesktopServices::instance()->startProgram("/opt/viewer", {"a", "b"}));
        // associatedProgram is recorded too, as the first call, so startProgram is at index 1,
        // with the program in front of its arguments in one flat list.
        ASSERT_EQ(outer.calls.size(), 2);
        EXPECT_EQ(outer.calls[1].arguments, QStringList({"/opt/viewer", "a", "b"}));
    }
    EXPECT_EQ(DesktopServices::instance(), real);
}

#include "DesktopServicesTest.moc"
