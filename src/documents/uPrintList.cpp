/*
 * Collects documents as rows of a list, counts their pages and sends the selected ones to a
 * printer. PrintCandidateOf turns a leaf into plain texts, AddDocuments appends those not yet
 * listed, FormShow starts the page count, and PrintSelected prints, downloading server documents
 * first. Slow work runs on the window's one worker through RunWaited, which reads only copies;
 * results return as posted batches that alone touch the rows. m_listed must follow every change of
 * the rows, and m_generation tells late batches that their application is gone. AddDocuments sets
 * g_pending for local documents, and ComputePageInfo clears it once a count has finished.
 */
#include "documents/uPrintList.h"
#include "documents/DocumentDownload.h"

#include "foundation/LeafInfo.h"
#include "foundation/DocumentHub.h"
#include "foundation/OpenedApplication.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Zip.h"
#include "foundation/widgets/ControlPositions.h"
#include "foundation/widgets/WorkerWait.h"
#include "common/Folders.h"
#include "common/Worker.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "common/Http.h"
#include "common/DesktopServices.h"
#include "trees/TreeImages.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <memory>

TFrmPrintList* FrmPrintList = nullptr;

namespace {

// True while local documents have joined since the last completed page count. It belongs to the
// program and not to one window, and it stays set when a count is stopped, so the next FormShow
// counts again.
bool g_pending = false;
// An empty function here, as in g_chooser below, means the real behaviour: ShowModal runs the
// dialog's own loop and PrintSelected asks through ChoosePrinter.
std::function<void(TFrmPrintList&)> g_presenter;
TFrmPrintList::TPrinterChooser g_chooser;

const QString kCaption = QStringLiteral("Talvera Corvane");

// The order must match the header labels set in the constructor. colImage has no text: it carries
// the icon and the two user-role values, which is why sorting leaves it out.
enum Column { colImage = 0, colSequence, colTitle, colLocation, colSize, colPages };

// The small window shown while documents are handed to the printer.
class TFrmPrintWaiting : public QDialog {
public:
    TFrmPrintWaiting(QWidget* owner, int count) : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("FrmPrintWaiting"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("Sending print information, please wait......"), this);
        label->setObjectName(QStringLiteral("Label1"));
        layout->addWidget(label);
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("ProgressBar1"));
        // The upper end is at least 1 because a QProgressBar with the range 0 to 0 shows a busy
        // animation instead of progress.
        bar->setRange(0, std::max(1, count));
        bar->setValue(0);
        layout->addWidget(bar);
        if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    }
    // Public because PrintSelected moves it on by one for each selected row, including rows it
    // then skips.
    QProgressBar* bar = nullptr;
};

// The printer choice of the desktop: a list of the printers set up, the default one chosen.
std::optional<QString> ChoosePrinter(QWidget* parent, const QStringList& printers, const QString& current)
{
    // Gives nullopt on Cancel, which the caller must keep apart from a chosen name: Cancel still
    // prints when there is a default printer.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgPntSet"));
    dialog.setWindowTitle(LangText("str.print.setup", "Print Setup"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(LangText("str.printer", "Printer:"), &dialog));
    auto* combo = new QComboBox(&dialog);
    combo->addItems(printers);
    // Without a default printer the box keeps its first entry, so OK then returns that printer.
    if (!current.isEmpty()) combo->setCurrentText(current);
    layout->addWidget(combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return combo->currentText();
}

// The page count a word-processor document records about itself (Office Open XML: the
// "Pages" of docProps/app.xml); 0 when it records none.
int DocxPageCount(const QString& fileName)
{
    // The whole archive is unpacked into a temporary folder that is deleted when the function
    // returns. The QFile is declared after the folder, so it is closed before the folder goes.
    QTemporaryDir dir;
    if (!dir.isValid() || !ExtractZipArchive(fileName, dir.path())) return 0;
    QFile app(dir.filePath(QStringLiteral("docProps/app.xml")));
    if (!app.open(QIODevice::ReadOnly)) return 0;
    // The namespace prefix is optional: both <Pages>12</Pages> and <ep:Pages> 12 </ep:Pages> give
    // 12. A number too large for an int becomes 0, the same as no entry.
    static const QRegularExpression pages(QStringLiteral("<(?:\\w+:)?Pages>\\s*(\\d+)\\s*</(?:\\w+:)?Pages>"));
    const QRegularExpressionMatch m = pages.match(QString::fromUtf8(app.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString Files(const char* key, const char* fallback) { return LangText(key, fallback); }

// Hands what a job finds to the window a batch at a time (every 500 items or 50 ms): at most two
// batches wait for the window, so that the queue stays short and a Cancel meets the job early.
template <class Item> class BatchPoster {
public:
    // The poster lives on the worker's side of a job, while `take` runs where the worker delivers
    // its posts and may therefore touch the window.
    BatchPoster(TWorker& worker, std::function<void(const std::vector<Item>&)> take)
        : m_worker(worker), m_take(std::move(take))
    {
        m_clock.start();
    }
    // Sends the last, partly filled batch. A job that posts a closing result must let the poster
    // go out of scope first, as AddDocuments does, or that result would be queued ahead of the
    // last rows.
    ~BatchPoster() { Flush(); }
    void Add(Item item)
    {
        m_batch.push_back(std::move(item));
        // The time is looked at only when an item arrives. If one file takes 80 ms to read, its
        // item goes out at once as a batch of one; quick items gather until 500 are there or 50 ms
        // have passed since the last flush.
        if (m_batch.size() >= 500 || m_clock.elapsed() >= 50) Flush();
    }
    void Flush()
    {
        // Empty batches are never posted, so a receiver may call back() on its batch, as the page
        // count does. The wait that follows also ends on a stop request; otherwise a job could
        // hang on a window that takes no more batches.
        if (m_batch.empty()) return;
        while (m_waiting->load() >= 2 && !m_worker.StopRequested()) QThread::msleep(1);
        ++*m_waiting;
        // The closure owns the batch and shares the counter, since it may run after the poster is
        // gone. The counter drops only after `take` has finished, so a batch still being shown
        // counts as waiting.
        m_worker.Post([take = m_take, waiting = m_waiting, batch = std::move(m_batch)] {
            take(batch);
            --*waiting;
        });
        // A moved-from vector has no promised content, so it is set to empty before the next item
        // is added.
        m_batch = {};
        m_clock.restart();
    }

private:
    TWorker& m_worker;
    std::function<void(const std::vector<Item>&)> m_take;
    // Atomic because the worker raises it and the delivered batch lowers it; shared because that
    // batch can outlive this object.
    std::shared_ptr<std::atomic<int>> m_waiting = std::make_shared<std::atomic<int>>(0);
    std::vector<Item> m_batch;
    QElapsedTimer m_clock;
};

} // namespace

TPrintCandidate PrintCandidateOf(TLeafInfo* Leaf, bool HandShakeProtocol, const TLocationContext& Ctx)
{
    TPrintCandidate c;
    // A null leaf gives a candidate with a null Leaf, which AddDocuments passes over without
    // counting it as listed or missing.
    if (!Leaf) return c;
    c.Leaf = Leaf;
    c.Sequence = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    c.Title = Leaf->title;
    // The location as the user reads it on this system ("/" between folders).
    c.Key = HandShakeProtocol ? Leaf->OriginalURL() : Leaf->url;
    // In hand-off mode Location is the full address made by GetLeafURL while Key is the leaf's own
    // OriginalURL. In local mode both are the file, which AddDocuments looks up on disk.
    c.Location = HandShakeProtocol ? GetLeafURL(Leaf, Ctx) : Leaf->url;
    c.OriginalURL = Leaf->OriginalURL();
    // The picture is chosen from the local url in both modes, so a document looks the same
    // wherever it comes from.
    c.ImageIndex = GetImageIndex(Leaf->url);
    return c;
}

TFrmPrintList::TFrmPrintList(TDocumentHub& Hub, std::function<bool()> HandShakeProtocol, QWidget* parent,
                             std::function<TFrmLoading*()> LoadingWindow)
    : QDialog(parent), m_hub(Hub), m_loadingWindow(std::move(LoadingWindow)),
      m_handShakeProtocol(std::move(HandShakeProtocol))
{
    m_worker = new TWorker(this);
    // The rows stand for leaves of the application shown: they go before it does, and a step
    // still adding or counting them stops.
    connect(&m_hub, &TDocumentHub::aboutToReplace, this, [this] {
        // The generation rises before the rows go, so a batch already queued for the old
        // application finds a different number when it is delivered and is dropped. Without that,
        // it could write counts into the rows of the next application.
        ++m_generation;
        m_worker->RequestStop();
        btnDelAllClick();
    });
    setObjectName(QStringLiteral("FrmPrintList"));
    setWindowTitle(QStringLiteral("Print Job"));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    lvPrintList = new QTreeWidget(this);
    lvPrintList->setObjectName(QStringLiteral("lvPrintList"));
    lvPrintList->setHeaderLabels({QString(), QStringLiteral("Sequence"), QStringLiteral("Document Title"),
                                  QStringLiteral("File Location"), QStringLiteral("File Size"),
                                  QStringLiteral("Pages")});
    lvPrintList->setRootIsDecorated(false);
    lvPrintList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPrintList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPrintList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPrintList->setContextMenuPolicy(Qt::CustomContextMenu);
    lvPrintList->header()->setSectionsClickable(true);
    lvPrintList->setColumnWidth(colImage, 24);
    layout->addWidget(lvPrintList);

    auto* status = new QHBoxLayout;
    lblTotalInfo = new QLabel(this);
    lblTotalInfo->setObjectName(QStringLiteral("lblTotalInfo"));
    LblWaiting = new QLabel(QStringLiteral("Computing page count information, please wait..."), this);
    LblWaiting->setObjectName(QStringLiteral("LblWaiting"));
    LblWaiting->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    status->addWidget(lblTotalInfo);
    status->addStretch();
    status->addWidget(LblWaiting);
    status->addWidget(ProgressBar1);
    layout->addLayout(status);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // set off one of them, such as Remove All.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnSelectAll = button("btnSelectAll", QStringLiteral("Select All"));
    // The button is not shown, but its handler is still needed: btnPrintClick calls it to select
    // every row before printing.
    btnSelectAll->hide();
    btnDelAll = button("btnDelAll", QStringLiteral("&Remove All"));
    btnDel = button("btnDel", QStringLiteral("Remove &Selected"));
    buttons->addStretch();
    btnPrint = button("btnPrint", QStringLiteral("&Print All"));
    btnClose = button("btnClose", QStringLiteral("&Close"));
    layout->addLayout(buttons);

    pmPrintJob = new QMenu(this);
    pmPrintJob->setObjectName(QStringLiteral("pmPrintJob"));
    Print1 = pmPrintJob->addAction(QStringLiteral("&Print"));
    Print1->setObjectName(QStringLiteral("Print1"));
    Remove1 = pmPrintJob->addAction(QStringLiteral("&Remove"));
    Remove1->setObjectName(QStringLiteral("Remove1"));

    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnDelAll, &QPushButton::clicked, this, [this] { btnDelAllClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Print1, &QAction::triggered, this, [this] { PrintSelected(); });
    connect(Remove1, &QAction::triggered, this, [this] { btnDelClick(); });
    // Checked each time the menu opens, as both actions work on the selection and would do nothing
    // without one.
    connect(pmPrintJob, &QMenu::aboutToShow, this, [this] {
        const bool selected = !lvPrintList->selectedItems().isEmpty();
        Print1->setVisible(selected);
        Remove1->setVisible(selected);
    });
    connect(lvPrintList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPrintJob->popup(lvPrintList->viewport()->mapToGlobal(at)); });
    connect(lvPrintList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvPrintListColumnClick(column); });
}

TFrmPrintList::~TFrmPrintList()
{
    // A step under way ends with the window; nothing it posted is delivered any more.
    m_worker->Abandon();
}

TLeafInfo* TFrmPrintList::LeafOfRow(const QTreeWidgetItem* row)
{
    // The leaf is kept as a number in the row's data. A row without that data yields 0 and so a
    // null pointer. The row does not own the leaf, so the pointer is good only while the leaf's
    // application is alive.
    return row ? reinterpret_cast<TLeafInfo*>(row->data(colImage, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TFrmPrintList::SetPresenter(std::function<void(TFrmPrintList&)> presenter) { g_presenter = std::move(presenter); }

void TFrmPrintList::SetPrinterChooser(TPrinterChooser chooser) { g_chooser = std::move(chooser); }

void TFrmPrintList::FormShow()
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    const bool handoff = m_handShakeProtocol();
    // A server's documents are not on disk: no size, no page count.
    lvPrintList->setColumnHidden(colSize, handoff);
    // With the column hidden there is also nothing to fill: AddDocuments does not ask for a count
    // in hand-off mode.
    lvPrintList->setColumnHidden(colPages, handoff);
    for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lvPrintList->topLevelItem(row);
        const int image = item->data(colImage, Qt::UserRole + 1).toInt();
        // Rows added while the window was hidden have only the picture's index, so their icons are
        // made here; rows that have one keep it.
        if (item->icon(colImage).isNull() && image >= 0) item->setIcon(colImage, TreeImage(image));
    }
    lvPrintList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComputePageInfo();
}

void TFrmPrintList::ShowModal()
{
    if (g_presenter) {
        // The window is shown before FormShow runs, so code that asks isVisible() behaves as in
        // the modal run. PrintSelected, for one, closes the window only when it is visible.
        show();
        FormShow();
        g_presenter(*this);
        hide();
        return;
    }
    // The counting runs once the window shows, so its progress can be seen.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
    exec();
}

int TFrmPrintList::GetPDFPageCount(const QString& FileName)
{
    // Static and free of widgets, as ComputePageInfo calls it on the worker. A locked document, or
    // one where poppler finds no pages, goes on to the search below.
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName);
    if (doc && !doc->isLocked() && doc->numPages() > 0) return doc->numPages();
    // A file poppler cannot read: its page objects are counted.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    // The character after "/Page" must not be an "s", so "/Type /Page>>" counts as a page and the
    // tree node "/Type /Pages" does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::MultilineOption);
    // Latin-1 turns each byte into one character, so binary data between the objects cannot upset
    // the decoding.
    const QString text = QString::fromLatin1(file.readAll());
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++count;
    return std::max(1, count);
}

QString TFrmPrintList::GetWordPageCount(const QString& FileName)
{
    // Only .docx files are opened. A .doc file, or a .docx without a usable count, is given as
    // "1".
    const int pages = FileName.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) ? DocxPageCount(FileName) : 0;
    return QString::number(pages > 0 ? pages : 1);
}

bool TFrmPrintList::RunWaited(TWorker& worker,
                              const std::function<void(TWorker&, const std::function<void(qint64, qint64)>&)>& job,
                              const QString& what)
{
    TWorkerWait wait(m_loadingWindow ? m_loadingWindow() : nullptr, what);
    // The job is passed on by reference and may itself use the caller's locals, which holds
    // because the wait returns only after the job has ended.
    return wait.Run(worker, [&job](TWorker& w, const TWorkerWait::Progress& progress) { job(w, progress); });
}

void TFrmPrintList::ComputePageInfo()
{
    // A count is skipped while the worker is busy; g_pending then stays set and only the totals
    // are refreshed.
    if (g_pending && !m_worker->IsRunning()) {
        // The files are read on a worker; the counts join the rows as they come.
        struct Counted {
            int Row;
            QString Pages;
        };
        // Row positions and file names are copied here so that the worker reads neither the tree
        // nor the leaves.
        std::vector<std::pair<int, QString>> files;
        // Rows counted before keep their count.
        for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = lvPrintList->topLevelItem(row);
            const TLeafInfo* leaf = LeafOfRow(item);
            if (leaf && item->text(colPages).isEmpty()) files.emplace_back(row, leaf->url);
        }
        const int count = lvPrintList->topLevelItemCount();
        LblWaiting->show();
        // The range covers all rows, not only those to be counted, as the bar is set from row
        // positions. With 10 rows of which the first 8 have counts, a batch ending at row 9 sets
        // it to 10.
        ProgressBar1->setRange(0, std::max(1, count));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        const quint64 generation = m_generation;
        const bool ended = RunWaited(
            *m_worker,
            [this, &files, generation](TWorker& w, const std::function<void(qint64, qint64)>& progress) {
                BatchPoster<Counted> poster(w, [this, generation](const std::vector<Counted>& batch) {
                    if (generation != m_generation) return;
                    for (const Counted& c : batch)
                        if (QTreeWidgetItem* item = lvPrintList->topLevelItem(c.Row)) item->setText(colPages, c.Pages);
                    ProgressBar1->setValue(batch.back().Row + 1);
                    lblTotalInfo->setText(UpdatePrintTotals());
                });
                for (std::size_t i = 0; i < files.size() && !w.StopRequested(); ++i) {
                    const auto& [row, url] = files[i];
                    QString pages;
                    // A missing file or another file type leaves the text empty. Such a row adds 0
                    // to the pages and is looked at again in the next count.
                    if (QFileInfo(url).isFile()) {
                        const QString ext = QFileInfo(url).suffix().toLower();
                        if (ext == QLatin1String("pdf"))
                            pages = QString::number(GetPDFPageCount(url));
                        else if (ext == QLatin1String("doc") || ext == QLatin1String("docx"))
                            pages = GetWordPageCount(url);
                    }
                    // Posted even when empty, so that the bar moves on past files without a count.
                    poster.Add({row, pages});
                    progress(qint64(i + 1), qint64(files.size()));
                }
            },
            QStringLiteral("page count"));
        LblWaiting->hide();
        ProgressBar1->hide();
        // Counted to the end, or to be counted again when the window shows next.
        if (ended) g_pending = false;
    }
    lblTotalInfo->setText(UpdatePrintTotals());
}

QString TFrmPrintList::UpdatePrintTotals()
{
    // Every listed document counts as a file (a server's documents have no page count); the
    // pages are those counted so far.
    const int files = lvPrintList->topLevelItemCount();
    // Empty cells read as 0. Rows with "12", "" and "3" give 3 files and 15 pages.
    qint64 pages = 0;
    for (int row = 0; row < files; ++row)
        pages += lvPrintList->topLevelItem(row)->text(colPages).trimmed().toLongLong();
    return Files("str.files", "Files:") + QLatin1Char(' ') + QString::number(files) + QString(12, QLatin1Char(' '))
        + Files("str.pages", "Pages:") + QLatin1Char(' ') + QString::number(pages);
}

void TFrmPrintList::ShowTotals() { lblTotalInfo->setText(UpdatePrintTotals()); }

// ---- Adding documents ----

QStringList TFrmPrintList::KeysOfRow(const QTreeWidgetItem* row)
{
    QStringList keys;
    if (!row) return keys;
    // Both keys are needed: in hand-off mode the leaf's address and the location shown can differ,
    // and a candidate is compared by only one of them.
    if (const TLeafInfo* leaf = LeafOfRow(row)) keys << leaf->OriginalURL().trimmed();
    keys << row->text(colLocation).trimmed();
    return keys;
}

void TFrmPrintList::IndexRow(const QTreeWidgetItem* row)
{
    for (const QString& key : KeysOfRow(row)) m_listed.insert(key);
}

void TFrmPrintList::RebuildIndex()
{
    // Built anew instead of taking out single keys, because the set does not record how many rows
    // share a key.
    m_listed.clear();
    for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row) IndexRow(lvPrintList->topLevelItem(row));
}

TPrintAddResult TFrmPrintList::AddDocuments(std::vector<TPrintCandidate> Candidates,
                                            std::shared_ptr<const TOpenedApplication> Document)
{
    TPrintAddResult result;
    if (m_worker->IsRunning()) {
        // The window has one worker, so an add during another step is refused and reported as
        // cancelled, with nothing added.
        result.Cancelled = true;
        return result;
    }
    if (Candidates.empty()) return result;
    // Shared and constant: the worker and the queued batches read the same list, and it lives
    // until the last of them is done. Batches then need to carry only an index and a size.
    const auto fresh = std::make_shared<const std::vector<TPrintCandidate>>(std::move(Candidates));
    // The worker finds the duplicates in its own copy of the index (shared until the window's
    // changes), so that nothing here walks the documents.
    const QSet<QString> listed = m_listed;

    const bool handoff = m_handShakeProtocol();
    const quint64 generation = m_generation;
    // The rows of one batch: the candidate and the size of its file.
    using Batch = std::vector<std::pair<int, QString>>;
    auto append = [this, fresh, generation, Document, handoff, &result](const Batch& batch) {
        // Another application is shown: its leaves no longer belong in the job.
        if (generation != m_generation || m_hub.Current() != Document) return;
        // Cancelled: what the worker handed over before it saw the stop joins no more.
        if (m_worker->StopRequested()) return;
        QList<QTreeWidgetItem*> rows;
        rows.reserve(qsizetype(batch.size()));
        for (const auto& [index, size] : batch) {
            const TPrintCandidate& c = (*fresh)[std::size_t(index)];
            auto* row = new QTreeWidgetItem;
            row->setText(colSequence, c.Sequence);
            row->setText(colTitle, c.Title);
            row->setText(colLocation, c.Location);
            if (!handoff) row->setText(colSize, size);
            row->setData(colImage, Qt::UserRole, QVariant::fromValue(quintptr(c.Leaf)));
            row->setData(colImage, Qt::UserRole + 1, c.ImageIndex);
            if (isVisible() && c.ImageIndex >= 0) row->setIcon(colImage, TreeImage(c.ImageIndex));
            rows << row;
        }
        lvPrintList->addTopLevelItems(rows);
        // Indexed together with the insertion, so the next add finds these rows as duplicates.
        for (const QTreeWidgetItem* row : std::as_const(rows)) IndexRow(row);
        result.Added += int(rows.size());
        ShowTotals();
    };
    int missing = 0;
    int already = 0;
    const bool ended = RunWaited(
        *m_worker,
        [fresh, listed, handoff, append, &missing, &already](TWorker& w,
                                                             const std::function<void(qint64, qint64)>& progress) {
            // Counted in the job's own variables and handed over by one last post, so the two
            // threads never write the same counter.
            int notThere = 0;
            int twice = 0;
            {
                // The same document twice, listed or among these, joins once.
                QSet<QString> adding;
                BatchPoster<std::pair<int, QString>> poster(w, append);
                const std::size_t total = fresh->size();
                for (std::size_t i = 0; i < total && !w.StopRequested(); ++i) {
                    const TPrintCandidate& c = (*fresh)[i];
                    progress(qint64(i + 1), qint64(total));
                    if (!c.Leaf) continue;
                    const QString key = c.Key.trimmed();
                    // Duplicates are tested before the file is looked up. The same absent file
                    // given twice therefore counts once as missing and once as already listed.
                    if (listed.contains(key) || adding.contains(key)) {
                        ++twice;
                        continue;
                    }
                    adding.insert(c.OriginalURL.trimmed());
                    adding.insert(c.Location.trimmed());
                    if (handoff) {
                        // A server's document is not on disk.
                        poster.Add({int(i), QString()});
                    } else if (const QFileInfo info(c.Location); info.isFile()) {
                        poster.Add({int(i), FormatFileSize(info.size())});
                    } else {
                        ++notThere;
                    }
                }
            }
            // The poster's scope has closed by now, so this post is queued behind the last batch
            // of rows.
            w.Post([&missing, &already, notThere, twice] {
                missing = notThere;
                already = twice;
            });
        },
        QStringLiteral("print job"));
    result.AlreadyListed = already;
    result.Missing = missing;
    // A change of application counts as cancelled even if the job reached its end, since its later
    // rows were dropped.
    result.Cancelled = !ended || generation != m_generation;
    // Local documents are counted when the window shows next.
    if (result.Added > 0 && !handoff) g_pending = true;
    return result;
}

void TFrmPrintList::PrintSelected()
{
    // The leaves of the selected rows, and their application, kept while they are printed: the
    // rows may go meanwhile (another application opened while documents are fetched).
    const std::shared_ptr<const TOpenedApplication> document = m_hub.Current();
    // Taken in row order; the files below must stay in step with this list, as both are read by
    // the same index.
    QList<const TLeafInfo*> selected;
    for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row)
        if (lvPrintList->topLevelItem(row)->isSelected()) selected << LeafOfRow(lvPrintList->topLevelItem(row));
    if (selected.isEmpty()) return;

    DesktopServices* desktop = DesktopServices::instance();
    QString current;
    const QStringList printers = desktop->printerNames(&current);
    if (printers.isEmpty()) {
        TalveraMessageDlg(LangText("msg.print.no.printer",
                                   "No printer is set up. Add a printer in the system's printer settings, then print "
                                   "again."),
                          kCaption, mtWarning, {mbOK});
        return;
    }
    const std::optional<QString> chosen =
        g_chooser ? g_chooser(printers, current) : ChoosePrinter(this, printers, current);
    // Another printer than the default is named to lp; cancelling prints on the default one.
    QString printer;
    // With A as the default, choosing B gives "B", while choosing A or cancelling leaves this
    // empty, which means the default. With no default, a cancelled choice ends the printing
    // silently just below.
    if (chosen && !chosen->isEmpty() && *chosen != current) printer = *chosen;
    if (printer.isEmpty() && current.isEmpty()) {
        if (!chosen) return;
        TalveraMessageDlg(
            LangText("msg.print.no.default.printer", "No default printer is set. Choose a printer to print on."),
            kCaption, mtWarning, {mbOK});
        return;
    }

    const bool handoff = m_handShakeProtocol();
    // A server's documents are fetched first, all in one step the user can cancel.
    QStringList files;
    if (handoff) {
        bool cancelled = false;
        files = DownloadForPrinting(selected, document, &cancelled);
        if (cancelled) return;
    } else {
        for (const TLeafInfo* leaf : std::as_const(selected)) files << (leaf ? leaf->url : QString());
    }
    QStringList failed;
    {
        TFrmPrintWaiting waiting(this, int(selected.size()));
        waiting.show();
        for (int i = 0; i < selected.size(); ++i) {
            const TLeafInfo* leaf = selected[i];
            waiting.bar->setValue(waiting.bar->value() + 1);
            waiting.repaint();
            // Lets the small window paint but holds back clicks and keys, so the user cannot start
            // another action in the middle of the loop.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const QString file = files.value(i);
            // A row without a leaf, a failed download (an empty name) or a file that is gone is
            // passed over; only files the desktop layer refuses enter the failed list.
            if (!leaf || file.isEmpty() || !QFileInfo(file).isFile()) continue;
            if (!desktop->printFile(file, printer)) failed << (leaf->title.isEmpty() ? file : leaf->title);
        }
    }
    if (!failed.isEmpty())
        TalveraMessageDlg(LangText("msg.print.failed", "These documents could not be sent to the printer:")
                              + QStringLiteral("\n") + failed.join(QLatin1Char('\n')),
                          kCaption, mtWarning, {mbOK});
    if (isVisible()) reject();
}

QStringList TFrmPrintList::DownloadForPrinting(const QList<const TLeafInfo*>& leaves,
                                               const std::shared_ptr<const TOpenedApplication>& document,
                                               bool* cancelled)
{
    // The addresses and cache files are worked out here; the worker only downloads.
    QList<std::pair<QString, QString>> downloads;
    for (const TLeafInfo* leaf : leaves) {
        if (!leaf) {
            // An empty pair keeps the place of a leaf that cannot be fetched, so that file i still
            // belongs to leaf i.
            downloads.append({QString(), QString()});
            continue;
        }
        const QString name =
            QFileInfo(QString(leaf->OriginalURL()).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const std::optional<QString> copy =
            CachedDocumentFilePath(document ? document->CachedDocsPath : QString(), name);
        if (copy)
            downloads.append({GetLeafURL(leaf, TLocationContext::Of(document.get())), *copy});
        else
            downloads.append({QString(), QString()});
    }
    QStringList files;
    // Filled with empty names beforehand: the worker writes by position, and a download that fails
    // simply leaves its entry empty.
    for (qsizetype i = 0; i < downloads.size(); ++i) files << QString();
    const bool ended = RunWaited(
        *m_worker,
        [&downloads, &files](TWorker& w, const std::function<void(qint64, qint64)>& progress) {
            // The job ends before the wait returns: the lists are its own meanwhile.
            for (qsizetype i = 0; i < downloads.size() && !w.StopRequested(); ++i) {
                const auto& [url, file] = downloads[i];
                THttpTransfer transfer;
                // The transfer watches the worker's own stop flag, so Cancel can reach a download
                // under way and not only the gap between two files.
                transfer.Stop = &w.StopFlag();
                if (!url.isEmpty() && DownloadURLToFileHere(url, file, transfer)) files[i] = file;
                progress(i + 1, downloads.size());
            }
        },
        QStringLiteral("print downloads"));
    *cancelled = !ended;
    // After a cancel even the finished downloads are not returned, so nothing is printed from half
    // a set.
    return ended ? files : QStringList();
}

void TFrmPrintList::btnSelectAllClick() { lvPrintList->selectAll(); }

void TFrmPrintList::btnDelClick()
{
    // Runs from the bottom up, since taking a row out moves those below it up by one. A row taken
    // out belongs to the caller and must be deleted here.
    for (int row = lvPrintList->topLevelItemCount() - 1; row >= 0; --row)
        if (lvPrintList->topLevelItem(row)->isSelected()) delete lvPrintList->takeTopLevelItem(row);
    RebuildIndex();
    lvPrintList->viewport()->update();
    lblTotalInfo->setText(UpdatePrintTotals());
}

void TFrmPrintList::btnDelAllClick()
{
    // Clearing the tree deletes its rows but not the leaves. This also runs when the hub replaces
    // its application, so it must not look into the leaves.
    lvPrintList->clear();
    m_listed.clear();
    lvPrintList->viewport()->update();
    lblTotalInfo->setText(UpdatePrintTotals());
}

void TFrmPrintList::btnPrintClick()
{
    btnSelectAllClick();
    PrintSelected();
}

void TFrmPrintList::lvPrintListColumnClick(int column)
{
    // The picture column has no text to sort by.
    if (column <= colImage) return;
    QList<QTreeWidgetItem*> rows;
    while (lvPrintList->topLevelItemCount() > 0) rows << lvPrintList->takeTopLevelItem(0);
    const bool ascending = m_sortAscending;
    // The rows are out of the tree while they are sorted; they are the same objects, so the index
    // stays valid. Descending order tests for "greater" instead of reversing the result, so rows
    // with equal texts keep their order both ways.
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int order = CompareListTexts(a->text(column), b->text(column), column);
        return ascending ? order < 0 : order > 0;
    });
    lvPrintList->addTopLevelItems(rows);
    // One direction serves all columns: the first click sorts ascending and the next descending,
    // even when it is on another column.
    m_sortAscending = !m_sortAscending;
}
