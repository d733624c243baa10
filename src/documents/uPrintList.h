#pragma once
// The "Print Job" window: the documents collected with "Add To Print Job", their size and page
// count, sent to a printer with CUPS "lp" (through the desktop layer).

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class TFrmLoading;
class TWorker;
struct TLocationContext;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDocumentHub;
class TLeafInfo;
class TOpenedApplication;

// A document about to join the print job: what its row shows and the leaf it prints. Read from
// the leaf on the main thread; the job's worker sees only the texts.
struct TPrintCandidate {
    TLeafInfo* Leaf = nullptr;
    QString Sequence;
    QString Title;
    // The row's "File Location": the server address in hand-off mode, else the file (which
    // must exist for the document to join).
    QString Location;
    // How the job tells documents apart: the server address in hand-off mode, else the file.
    QString Key;
    QString OriginalURL;
    int ImageIndex = -1;
};
// The candidate for a leaf of the application `Ctx` names.
TPrintCandidate PrintCandidateOf(TLeafInfo* Leaf, bool HandShakeProtocol, const TLocationContext& Ctx);

// What one "Add To Print Job" did.
struct TPrintAddResult {
    int Added = 0;
    int AlreadyListed = 0; // listed before, or twice among the documents added
    int Missing = 0; // local documents whose file is not there
    bool Cancelled = false; // stopped before its end; the rows added so far stay
};

class TFrmPrintList : public QDialog {
    Q_OBJECT
public:
    // The rows are leaves of the application `Hub` shows, emptied when it is about to be
    // replaced. `HandShakeProtocol` answers whether the program runs in hand-off mode (documents
    // are downloaded before printing), asked each time the window shows or prints.
    // `LoadingWindow` gives the window long steps show their progress and Cancel in (none: no
    // window shows).
    TFrmPrintList(TDocumentHub& Hub, std::function<bool()> HandShakeProtocol, QWidget* parent = nullptr,
                  std::function<TFrmLoading*()> LoadingWindow = {});
    ~TFrmPrintList() override;

    // Column 0 holds the document's picture (Qt::UserRole + 1) and its leaf (Qt::UserRole, not
    // owned); columns 1 to 5: sequence, title, location, size, pages.
    QTreeWidget* lvPrintList = nullptr;
    QLabel* lblTotalInfo = nullptr;
    QLabel* LblWaiting = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnDelAll = nullptr; // "&Remove All"
    QPushButton* btnDel = nullptr; // "Remove &Selected"
    QPushButton* btnPrint = nullptr; // "&Print All"
    QPushButton* btnClose = nullptr;
    QPushButton* btnSelectAll = nullptr; // hidden
    QMenu* pmPrintJob = nullptr;
    QAction* Print1 = nullptr;
    QAction* Remove1 = nullptr;

    // Adds the documents not listed yet, in their order. Their files are looked at on a worker
    // while the window is served (user input reaches only the loading window, which shows after
    // half a second with the progress and Cancel); the rows join in batches and the totals follow
    // them. Duplicates are found through an index of what is listed, on the worker. `Document`, the application
    // the leaves belong to, is kept meanwhile; once the hub replaces it no row joins any more.
    TPrintAddResult AddDocuments(std::vector<TPrintCandidate> Candidates,
                                 std::shared_ptr<const TOpenedApplication> Document);

    // What happens when the window is shown: texts, the columns of the mode, page counts.
    void FormShow();
    // Shows the window modally (or through the presenter of the tests).
    void ShowModal();

    void ComputePageInfo();
    // The page count of a PDF; 1 when it has no pages or cannot be read.
    static int GetPDFPageCount(const QString& FileName);
    // The page count of a word-processor document from its own metadata, as text; "1" when it
    // names none.
    static QString GetWordPageCount(const QString& FileName);
    void PrintSelected();
    QString UpdatePrintTotals();

    void btnSelectAllClick();
    void btnDelClick();
    void btnDelAllClick();
    void btnPrintClick();
    void lvPrintListColumnClick(int column);

    // The leaf a row stands for; null for a row without one.
    static TLeafInfo* LeafOfRow(const QTreeWidgetItem* row);

    // Tests run the window without blocking; {} restores the modal run.
    static void SetPresenter(std::function<void(TFrmPrintList&)> presenter);
    // The printer choice: the printers set up and the default one; the chosen printer, or
    // nullopt when the choice is cancelled. Tests answer it; {} restores the dialog.
    using TPrinterChooser = std::function<std::optional<QString>(const QStringList& printers, const QString& current)>;
    static void SetPrinterChooser(TPrinterChooser chooser);

private:
    // The keys a row answers to: its leaf's server address and the location it shows.
    static QStringList KeysOfRow(const QTreeWidgetItem* row);
    void IndexRow(const QTreeWidgetItem* row);
    void RebuildIndex();
    void ShowTotals();
    // Runs `job` on `worker` through the loading window's wait; false when it was stopped.
    bool RunWaited(TWorker& worker,
                   const std::function<void(TWorker&, const std::function<void(qint64, qint64)>&)>& job,
                   const QString& what);
    // Downloads the server copies of `leaves` (hand-off mode) on a worker; the local file of each
    // (empty when its download failed); empty list when cancelled.
    QStringList DownloadForPrinting(const QList<const TLeafInfo*>& leaves,
                                    const std::shared_ptr<const TOpenedApplication>& document, bool* cancelled);

    TDocumentHub& m_hub;
    std::function<TFrmLoading*()> m_loadingWindow;
    // Every key of every row (KeysOfRow), for the duplicates of an add.
    QSet<QString> m_listed;
    TWorker* m_worker = nullptr;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
    // Counts the replacements of the application shown: what a step read of an earlier one is dropped.
    quint64 m_generation = 0;
    std::function<bool()> m_handShakeProtocol;
};

extern TFrmPrintList* FrmPrintList;
