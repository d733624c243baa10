#include "documents/uPrintList.h"

#include "foundation/DefineUnit.h"
#include "foundation/DocumentHub.h"
#include "foundation/OpenedApplication.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Zip.h"
#include "foundation/widgets/ControlPositions.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "trees/TreeImages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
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
#include <QTreeWidget>
#include <QVBoxLayout>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

TFrmPrintList* FrmPrintList = nullptr;

namespace {

bool g_pending = false;
std::function<void(TFrmPrintList&)> g_presenter;
TFrmPrintList::TPrinterChooser g_chooser;

const QString kCaption = QStringLiteral("Talvera Corvane");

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
        bar->setRange(0, std::max(1, count));
        bar->setValue(0);
        layout->addWidget(bar);
        if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    }
    QProgressBar* bar = nullptr;
};

// The printer choice of the desktop: a list of the printers set up, the default one chosen.
std::optional<QString> ChoosePrinter(QWidget* parent, const QStringList& printers, const QString& current)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgPntSet"));
    dialog.setWindowTitle(LangText("str.print.setup", "Print Setup"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(LangText("str.printer", "Printer:"), &dialog));
    auto* combo = new QComboBox(&dialog);
    combo->addItems(printers);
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
    QTemporaryDir dir;
    if (!dir.isValid() || !ExtractZipArchive(fileName, dir.path())) return 0;
    QFile app(dir.filePath(QStringLiteral("docProps/app.xml")));
    if (!app.open(QIODevice::ReadOnly)) return 0;
    static const QRegularExpression pages(QStringLiteral("<(?:\\w+:)?Pages>\\s*(\\d+)\\s*</(?:\\w+:)?Pages>"));
    const QRegularExpressionMatch m = pages.match(QString::fromUtf8(app.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString Files(const char* key, const char* fallback) { return LangText(key, fallback); }

} // namespace

void SetPrintPagesPending(bool pending) { g_pending = pending; }

TFrmPrintList::TFrmPrintList(TDocumentHub& Hub, std::function<bool()> HandShakeProtocol, QWidget* parent)
    : QDialog(parent), m_hub(Hub), m_handShakeProtocol(std::move(HandShakeProtocol))
{
    // The rows stand for leaves of the application shown: they go before it does.
    connect(&m_hub, &TDocumentHub::aboutToReplace, this, [this] { btnDelAllClick(); });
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
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnSelectAll = button("btnSelectAll", QStringLiteral("Select All"));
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

TLeafInfo* TFrmPrintList::LeafOfRow(const QTreeWidgetItem* row)
{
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
    lvPrintList->setColumnHidden(colPages, handoff);
    for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lvPrintList->topLevelItem(row);
        const int image = item->data(colImage, Qt::UserRole + 1).toInt();
        if (item->icon(colImage).isNull() && image >= 0) item->setIcon(colImage, TreeImage(image));
    }
    lvPrintList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComputePageInfo();
}

void TFrmPrintList::ShowModal()
{
    if (g_presenter) {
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
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName);
    if (doc && !doc->isLocked() && doc->numPages() > 0) return doc->numPages();
    // A file poppler cannot read: its page objects are counted.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(file.readAll());
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++count;
    return std::max(1, count);
}

QString TFrmPrintList::GetWordPageCount(const QString& FileName)
{
    const int pages = FileName.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) ? DocxPageCount(FileName) : 0;
    return QString::number(pages > 0 ? pages : 1);
}

void TFrmPrintList::ComputePageInfo()
{
    if (g_pending) {
        const int count = lvPrintList->topLevelItemCount();
        LblWaiting->show();
        ProgressBar1->setRange(0, std::max(1, count));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        for (int row = 0; row < count; ++row) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            ProgressBar1->setValue(row + 1);
            QTreeWidgetItem* item = lvPrintList->topLevelItem(row);
            const TLeafInfo* leaf = item ? LeafOfRow(item) : nullptr;
            if (!leaf || !QFileInfo(leaf->url).isFile()) continue;
            const QString ext = QFileInfo(leaf->url).suffix().toLower();
            QString pages;
            if (ext == QLatin1String("pdf"))
                pages = QString::number(GetPDFPageCount(leaf->url));
            else if (ext == QLatin1String("doc") || ext == QLatin1String("docx"))
                pages = GetWordPageCount(leaf->url);
            item->setText(colPages, pages);
        }
        LblWaiting->hide();
        ProgressBar1->hide();
        g_pending = false;
    }
    lblTotalInfo->setText(UpdatePrintTotals());
}

QString TFrmPrintList::UpdatePrintTotals()
{
    int files = 0;
    qint64 pages = 0;
    for (int row = 0; row < lvPrintList->topLevelItemCount(); ++row) {
        const QString text = lvPrintList->topLevelItem(row)->text(colPages).trimmed();
        if (text.isEmpty()) continue;
        ++files;
        pages += text.toLongLong();
    }
    return Files("str.files", "Files:") + QLatin1Char(' ') + QString::number(files) + QString(12, QLatin1Char(' '))
        + Files("str.pages", "Pages:") + QLatin1Char(' ') + QString::number(pages);
}

void TFrmPrintList::PrintSelected()
{
    // The leaves of the selected rows, and their application, kept while they are printed: the
    // rows may go meanwhile (another application opened while documents are fetched).
    const std::shared_ptr<const TOpenedApplication> document = m_hub.Current();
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
    if (chosen && !chosen->isEmpty() && *chosen != current) printer = *chosen;
    if (printer.isEmpty() && current.isEmpty()) {
        if (!chosen) return;
        TalveraMessageDlg(
            LangText("msg.print.no.default.printer", "No default printer is set. Choose a printer to print on."),
            kCaption, mtWarning, {mbOK});
        return;
    }

    const bool handoff = m_handShakeProtocol();
    QStringList failed;
    {
        TFrmPrintWaiting waiting(this, int(selected.size()));
        waiting.show();
        for (const TLeafInfo* leaf : std::as_const(selected)) {
            waiting.bar->setValue(waiting.bar->value() + 1);
            waiting.repaint();
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (!leaf) continue;
            QString file = leaf->url;
            if (handoff) {
                const QString name =
                    QFileInfo(QString(leaf->OriginalURL).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
                const std::optional<QString> copy =
                    CachedDocumentFilePath(document ? document->CachedDocsPath : QString(), name);
                if (!copy || !DownloadURLToFile(GetLeafURL(leaf, TLocationContext::Of(document.get())), *copy))
                    continue;
                file = *copy;
            } else if (!QFileInfo(file).isFile()) {
                continue;
            }
            if (!desktop->printFile(file, printer)) failed << (leaf->title.isEmpty() ? file : leaf->title);
        }
    }
    if (!failed.isEmpty())
        TalveraMessageDlg(LangText("msg.print.failed", "These documents could not be sent to the printer:")
                              + QStringLiteral("\n") + failed.join(QLatin1Char('\n')),
                          kCaption, mtWarning, {mbOK});
    if (isVisible()) reject();
}

void TFrmPrintList::btnSelectAllClick() { lvPrintList->selectAll(); }

void TFrmPrintList::btnDelClick()
{
    for (int row = lvPrintList->topLevelItemCount() - 1; row >= 0; --row)
        if (lvPrintList->topLevelItem(row)->isSelected()) delete lvPrintList->takeTopLevelItem(row);
    lvPrintList->viewport()->update();
    lblTotalInfo->setText(UpdatePrintTotals());
}

void TFrmPrintList::btnDelAllClick()
{
    lvPrintList->clear();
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
    if (column <= colImage) return;
    QList<QTreeWidgetItem*> rows;
    while (lvPrintList->topLevelItemCount() > 0) rows << lvPrintList->takeTopLevelItem(0);
    const bool ascending = m_sortAscending;
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int order = CompareListTexts(a->text(column), b->text(column), column);
        return ascending ? order < 0 : order > 0;
    });
    lvPrintList->addTopLevelItems(rows);
    m_sortAscending = !m_sortAscending;
}
