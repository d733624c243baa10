#pragma once
// The "Print Job" window: the documents collected with "Add To Print Job", their size and page
// count, sent to a printer with CUPS "lp" (through the desktop layer).

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDocumentHub;
class TLeafInfo;
class TOpenedApplication;

class TFrmPrintList : public QDialog {
    Q_OBJECT
public:
    // The rows are leaves of the application `Hub` shows, emptied when it is about to be
    // replaced. `HandShakeProtocol` answers whether the program runs in hand-off mode (documents
    // are downloaded before printing), asked each time the window shows or prints.
    TFrmPrintList(TDocumentHub& Hub, std::function<bool()> HandShakeProtocol, QWidget* parent = nullptr);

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
    TDocumentHub& m_hub;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
    std::function<bool()> m_handShakeProtocol;
};

extern TFrmPrintList* FrmPrintList;

// Page counting runs on the next showing only after a document was added in local mode.
void SetPrintPagesPending(bool pending);
