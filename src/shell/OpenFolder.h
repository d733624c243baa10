#pragma once
// Opening a folder: the Open command with its folder dialog, the reopen list and its menu items,
// the folder named on the command line, and the open itself as named steps. The controller keeps
// the model and configuration steps; what a step does to the window's areas goes through
// TOpenFolderHost, which the window implements.

#include "foundation/ModelEnums.h"
#include "foundation/OpenedApplication.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class TFrmLoading;
class TMainWindowServices;
class TTimer;
class TWorker;
template <typename T> class TFreeingThread;

class TOpenFolderHost {
public:
    virtual ~TOpenFolderHost() = default;

    // The open documents are closed (the user may keep them: false ends the open).
    virtual bool CloseDocumentsBeforeOpen() = 0;
    // The filters, panes and commands are reset for a new folder (what holds records of the
    // previous folder drops them when the new document replaces it, see SetShownDocument).
    virtual void ResetWindowForOpen() = 0;
    // Hand-off mode hides the local-only commands; locally the list pane gives way.
    virtual void ShowOpenModeLook(bool Handoff) = 0;
    // The tabs of a NeeS folder go when another folder opens.
    virtual void CloseDocumentsOfPreviousFolder() = 0;
    virtual void ResetToCurrentView() = 0;
    // The navigation pages for the kind of folder (a NeeS folder gets its own view).
    virtual void ShowFolderKind(TBackboneType Kind) = 0;
    // What the read of a folder follows: the switches of the user's configuration, and in
    // hand-off mode where the package lies (null locally). Asked before the read starts.
    virtual TReadOptions ReadOptionsForOpen() = 0;
    virtual std::optional<THandoffLocations> HandoffLocationsForOpen() { return std::nullopt; }
    // The document just read is the one shown (the controller has made it current): the
    // problems it found join those told to the user.
    virtual void TakeReadDocument(TOpenedApplication& Document) = 0;
    // Before and after reading: the filters, status and commands that depend on the content.
    virtual void PrepareForReading() = 0;
    virtual void ShowReadingResult() = 0;
    // Builds and shows the table-of-contents tree; the loading window closes.
    virtual void BuildTableOfContents(const QString& Region, qint64 ReadStart) = 0;
    virtual void ApplyFiltersAfterOpen() = 0;
    // The "Warning Information" window for the problems found while reading.
    virtual void ReportOpenWarnings() = 0;
    // The views, menus and lists that depend on the region of the opened folder.
    virtual void FinishOpen(const QString& Region) = 0;
    // A close the user asked for while the open ran happens now.
    virtual void ServeCloseRequestedWhileBusy() = 0;
    // From now on the window shows `Document` (after an open; null: an empty application, when a
    // NeeS folder is listed or a stopped open leaves none): the window's hub replaces the
    // document shown, whose holders drop what they hold of it, and ShownDocument() answers it.
    virtual void SetShownDocument(std::shared_ptr<TOpenedApplication> Document) = 0;
    // The loading window the open shows (none: the open cannot be cancelled from it).
    virtual TFrmLoading* LoadingWindow() { return nullptr; }
};

class TOpenFolder : public QObject {
    Q_OBJECT
public:
    // Makes the File menu's "&Open Application/Sequence..." and the separators around the reopen
    // entries, registered in the services' commands ("File.Open", "File.ReopenStart",
    // "File.ReopenEnd").
    TOpenFolder(TMainWindowServices& services, TOpenFolderHost& host, QObject* parent);
    ~TOpenFolder() override; // frees what a stopped open left, waiting for its thread

    // The reopen entries go into `menu` between `first` and `last` (separators), from now on.
    void AttachReopenMenu(QMenu* menu, QAction* first, QAction* last);
    void RebuildReopenMenu();
    // The Open command: a chosen reopen entry, else the folder dialog.
    void OpenCommand();
    // The folder named on the command line opens once the window shows.
    void OpenCommandLineFolderLater(const QString& Argument);

    // The open of a folder, in its steps. The folder is read on a worker while the window stays
    // as it is and the loading window shows the progress; only a complete read replaces the
    // application shown. The loading window's Cancel (or Esc) stops the open: during the read,
    // the half-read document is dropped and the application shown before stays; while the table
    // of contents is built, the window shows no folder. An open asked for while another one
    // runs stops it (its read, or its table of contents) and follows it. Returns once the open
    // has ended.
    void OpenApplicationOrSequence(const QString& Folder);
    // Asks the running open to stop (the loading window's Cancel, the main window closing);
    // nothing when no open runs.
    void StopOpen();
    bool IsOpening() const { return m_opening; }
    // How long the last open that read its folder through took to read it, from the loading
    // window's showing to the document read, in seconds (0 before the first); the table of
    // contents is built after it.
    double LastReadSeconds() const { return m_lastReadSeconds; }
    // Whether the folder is being read (the worker runs).
    bool IsReading() const { return m_reading; }
    // From an open's start until it and every open asked for while it ran have ended.
    bool IsRunning() const { return m_running; }

signals:
    // The opens asked for have ended, each shown or not; the application shown is the one that
    // stays.
    void opensEnded();
    // An application or NeeS application folder was opened in local mode (the application list
    // records it); `Folder` has its trailing "/".
    void applicationOpened(const QString& Folder);

private:
    void ReopenItemClick(QAction* Sender);
    void Timer2Timer();
    void ApplyOpenMode(const QString& Folder);
    void ClassifyFolder(const QString& Folder);
    void OpenOnce(const QString& Folder);
    // Reads the folder on the worker, serving the window meanwhile; null when the read was
    // stopped.
    std::shared_ptr<TOpenedApplication> ReadOnWorker(const QString& Folder, TBackboneType Kind);
    void ShowDocument(const QString& Folder, std::shared_ptr<TOpenedApplication> Document);
    void EndStoppedRead(const QString& Folder);
    void EndStoppedOpen(const QString& Folder);
    // Lets go of a stopped open's document on the freeing thread (freed there unless another
    // holder still keeps it).
    void FreeLater(std::shared_ptr<TOpenedApplication> Document);

    TMainWindowServices& m_services;
    TOpenFolderHost& m_host;
    TTimer* Timer2 = nullptr;
    QMenu* m_reopenMenu = nullptr;
    QAction* m_reopenFirst = nullptr;
    QAction* m_reopenLast = nullptr;
    bool IsReopen = false;
    QString ReopenPath;
    QString m_commandLineArgument;
    // When reading the folder began (for the log and LastReadSeconds).
    qint64 m_readStart = 0;
    double m_lastReadSeconds = 0;
    bool m_opening = false;
    bool m_reading = false;
    bool m_running = false;
    TWorker* m_worker = nullptr;
    // The document of the open that runs (read on the worker, then shown): its stop flag is the
    // one the loading window's Cancel sets. Not kept: the worker, then the hub, hold it.
    std::weak_ptr<TOpenedApplication> m_opened;
    // The running open was asked to stop.
    bool m_stopAsked = false;
    // A folder whose open was asked for while another one was read: opened next.
    QString m_nextFolder;
    // Frees the documents of stopped opens; started with the first of them.
    std::unique_ptr<TFreeingThread<std::shared_ptr<TOpenedApplication>>> m_freeing;
};
