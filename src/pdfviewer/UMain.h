#pragma once
// The PDF viewer program's one window: one PDF shown in a PdfView, opened from the program's
// argument (a PDF, or a ".onw" hand-off file written by the main program or by another viewer),
// in local mode (a file on disk) or hand-off mode (a document of the hand-off server, fetched
// into the package's cache folder). Links to other PDFs open further viewers; the window closes
// on the main program's close message when its caption is the one the main program expects.

#include "pdfviewer/ViewerPaths.h"
#include "viewercommon/PdfViewLink.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

class PdfView;
class QAction;
class TPdfToolBar;
class TViewerMessageServer;

enum TDesktopOrGlimmer { dorDesktop, dorGlimmer };

class TPPDFViewer : public QMainWindow {
    Q_OBJECT
public:
    // `argument`: the program's first argument (empty when there is none).
    explicit TPPDFViewer(const QString& argument, QWidget* parent = nullptr);
    ~TPPDFViewer() override;

    PdfView* FoxitPDFSDK1 = nullptr;
    TPdfToolBar* PdfToolBar = nullptr;
    QTimer* Timer1 = nullptr;

    bool isHandshakeMsg = false;
    QString CallbackFnURL;
    QString CachedDocPath; // with a trailing "/"
    QStringList CallbackParamList;
    QString RelativePath;
    QString RelativePathVariable;
    QString ApplicationNumOrSeqNum;
    QString eCTDNum;
    int jumpToPageIndex = 0;
    QString OriginalCap;
    QString RelativeSequence;
    // Local mode: the folders the document's links may open files in: the application's folders
    // the hand-off file names when the document lies in them, else the document's sequence folder.
    QStringList LinkBounds;

    // The path and URL rules over the fields above.
    TViewerPaths Paths() const;

    // Reads the argument (FormShow) and arms Timer1; called when the window is first shown.
    void FormShow();
    // Opens the document (the first tick of Timer1).
    void Timer1Timer();
    // Writes a hand-off file for a new viewer of `target` and returns its path (empty on
    // failure, reported in the log).
    QString WriteOpenInNewWindowInfo(const QString& target, TDesktopOrGlimmer where);
    void OpenPDFInNewWindow(const QString& PDFFileName);
    // The link handler (also reached by clicks): true when the viewer dealt with the link.
    bool FoxitPDFSDK1HyperLink(const PdfLink& link);

    // The document is still being read (its first opening, or a password retried).
    bool IsOpening() const { return !m_opening.File.isEmpty(); }
    // The local file shown (the cache copy in hand-off mode); empty before opening.
    QString LocalFileName() const { return m_localFile; }
    TViewerMessageServer* MessageServer() const { return m_messages; }

    static QString ViewerCaption() { return QStringLiteral("Talvera Corvane PDF Viewer"); }

    // Back and forward (Alt+Left, Alt+Right): through the pages shown, and across the files a
    // link opened in this window.
    QAction* actBack = nullptr;
    QAction* actForward = nullptr;
    QAction* actClose = nullptr; // Ctrl+W
    QAction* actQuit = nullptr; // Ctrl+Q
    void GoBack();
    void GoForward();
    // The captions of the viewers this one started: they are closed with it when the close
    // message comes.
    QStringList StartedViewerCaptions() const { return m_startedCaptions; }
    // The download limit of the program's settings (DOWNLOAD_MAX_MB of system/UserSettings.xml),
    // made the process's; the built-in one when the file does not give a positive number.
    static void ApplyDownloadLimitSetting();
    // The viewer program's path: CorvanePDFViewer in the program folder.
    static QString ViewerProgram();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool followGoToR(const QString& target, const QString& fileName, int destPage, const QString& destName);
    bool followLaunch(const QString& target);
    // Re-bases an address the callback did not make (the rule for go-to and launch links).
    void rebase(QString* rel, QString* url) const;
    // The address made ready for the shell: its relative part encoded, blanks as "%20".
    QString shellURL(const QString& url) const;
    // Where a download of `url` (the document at `rel`) is kept: a name this viewer makes in its
    // own cache folder, never one the hand-off file or the address chooses; empty when the
    // folder cannot be had.
    QString cacheFileFor(const QString& url, const QString& rel) const;
    bool DownloadFileByUrl(const QString& StrUrl, const QString& LocalFileName);
    // Starts reading `fileName` on a worker; ViewOpenFinished shows it, asks for its password, or
    // reports `shownName` as a file that cannot be opened.
    void openLocal(const QString& fileName, const QString& shellTarget, const QString& shownName);
    void ViewOpenFinished(bool opened);
    struct Opening {
        QString File;
        QString ShellTarget;
        QString Shown;
    } m_opening;
    void warn(const QString& text, bool error = false);

    QString m_argument;
    QStringList m_givenBounds; // "applicationfolders" of the hand-off file
    bool m_shown = false;
    QString m_localFile;
    TViewerMessageServer* m_messages = nullptr;
    QStringList m_startedCaptions;
    // The files shown before (and after, once the user went back) in this window.
    struct ShownFile {
        QString File;
        int Page = 0;
    };
    QList<ShownFile> m_fileBack, m_fileForward;
    ShownFile m_shownFile;
    bool m_steppingFiles = false;
    // A step back or forward to another file, read on a worker: where it goes and where it came
    // from (File empty: none under way).
    struct FileStep {
        bool Back = false;
        ShownFile Target;
        ShownFile Here;
    } m_fileStep;
    void FileStepFinished(bool opened);
    void DocumentShown();
    void UpdateHistoryActions();
    void StepFiles(bool Back);
};
