#pragma once
// What the desktop does for the program: opening files in their programs, web addresses in the
// browser, showing a file in the file manager, the program that opens a kind of file, printing
// a file, starting a program. Programs are always started with argument lists, never through a
// shell. Tests install a fake with setInstance().

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DesktopServices {
public:
    virtual ~DesktopServices();

    // The services in use: the installed fake, or the desktop's own.
    static DesktopServices* instance();
    // Installs `services` (not owned) in place of the desktop's own; nullptr restores those.
    // Returns what was installed before.
    static DesktopServices* setInstance(DesktopServices* services);

    // Opens an existing local file in the program the desktop associates with it. Refuses (and
    // logs) files that isOpenableLaunchTarget rejects. False when it cannot be handed over.
    virtual bool openFile(const QString& path);
    // Opens an address in the web browser; only http, https and mailto addresses are opened,
    // others are refused and logged.
    virtual bool openWebAddress(const QString& address);
    // Shows the file selected in the file manager (or its folder when the file manager cannot
    // select it). False for a missing file.
    virtual bool showInFileManager(const QString& path);
    // The desktop entry of the program that opens files of this kind ("org.gnome.Evince.desktop");
    // empty when the desktop names none.
    virtual QString associatedProgram(const QString& path);
    // Prints the file with the CUPS "lp" command, on `printer` or, when empty, the default
    // printer. True when lp accepted the job.
    virtual bool printFile(const QString& path, const QString& printer = QString());
    // The printers CUPS knows ("lpstat -e"), and in `defaultPrinter` the default one ("lpstat -d";
    // "" when none is set). Empty when no printer is set up or lpstat is missing.
    virtual QStringList printerNames(QString* defaultPrinter = nullptr);
    // Starts a program detached with an argument list.
    virtual bool startProgram(const QString& program, const QStringList& arguments);
    // Opens an existing document (as openFile judges it) in the program the desktop associates
    // with it, at the one-based page when that program takes a page argument (see
    // pageArguments); otherwise as openFile does.
    virtual bool openFileAtPage(const QString& path, int pageNumber);

    // Opens an existing local document in the desktop's web browser (not in the program the
    // desktop has for its kind): the browser named by the BROWSER variable, else the desktop's
    // default browser ("xdg-settings get default-web-browser") started through gtk-launch or its
    // entry's own program. False (and logged) when no browser is found or it cannot be started.
    virtual bool openFileInWebBrowser(const QString& path);

    // The command that opens `url` in a web browser: the first entry of `browserVariable` (entries
    // separated by ":", words by blanks, "%s" standing for the address, else the address appended)
    // whose program `findProgram` finds; else, for the desktop entry `defaultEntry`, gtk-launch
    // with the entry and the address when found, else the entry's program (`entryProgram`) with
    // the address. Program first, then its arguments; empty when there is none.
    static QStringList webBrowserCommand(const QString& browserVariable, const QString& defaultEntry,
                                         const QString& url, const std::function<QString(const QString&)>& findProgram,
                                         const std::function<QString(const QString&)>& entryProgram);

    // True for well-formed http and https addresses with a host and for mailto addresses.
    static bool isAllowedWebAddress(const QString& address);
    // Whether the target of a launch link (or any file handed to the desktop) may be opened: an
    // existing regular file that is not a program, a script, a desktop entry or an installer,
    // judged by its name, its content and, for files with execute permission, its being a
    // known kind of document.
    static bool isOpenableLaunchTarget(const QString& path);
    // The arguments of "lp" for a file: "-d <printer>" when a printer is named, then the
    // absolute path of the file.
    static QStringList printArguments(const QString& path, const QString& printer);
    // The arguments with which a known reader (by its program's file name: "evince", "okular",
    // "zathura"...) opens the file at a one-based page; empty for a program that takes none.
    static QStringList pageArguments(const QString& programName, const QString& path, int pageNumber);
    // The program a desktop entry ("org.gnome.Evince.desktop") starts: the first word of its
    // Exec line, found on the search path; empty when the entry cannot be read.
    static QString desktopEntryProgram(const QString& entry);

protected:
    DesktopServices() = default;
};
