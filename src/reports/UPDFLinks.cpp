/*
 * Reads the hyperlinks out of a PDF page by page and lists them in a window that can sort, check
 * and follow them. The caller fills LinksList and the other public fields before the window is
 * shown, because showing it runs FormShow, which sets the headings and builds the rows. A row
 * carries a pointer to its record in LinksList, and a double click uses that pointer to decide
 * between a page signal, a web address signal and the link handler. A short timer started after
 * the rows are built sets the final title and gives the notice for a document without links.
 */
#include "reports/UPDFLinks.h"

#include "common/Paths.h"
#include "parsing/DocumentLocation.h"
#include "exports/ReportList.h"
#include "viewercommon/PdfViewDocument.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Zero-based position of the "Status" column, counting the caption as column 0, so its text is
// SubItems[3]. The column exists only when HandShakeProtocol is off.
const int kStatusColumn = 4;

// The two kinds that lead to another file. The status check and the double click both rely on this
// test, so a kind added here is checked on disk and also sent to the link handler.
bool isFileLinkType(const QString& type)
{
    return type.compare(QLatin1String("gotor"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("launch"), Qt::CaseInsensitive) == 0;
}

// Draws a faulty status in red italic.
class TStatusDelegate : public QStyledItemDelegate {
public:
    TStatusDelegate(TFrmPDFLinks* window) : QStyledItemDelegate(window), m_window(window) { }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The window is asked by row number each time a cell is styled, so the marking stays with
        // the right link after the rows have been re-sorted.
        if (index.column() == kStatusColumn && m_window->IsFaultyStatus(index.row())) {
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, Qt::red);
            // A selected row is drawn with the highlighted text colour, so it has to be set as
            // well for the status to stay red under the selection.
            option->palette.setColor(QPalette::HighlightedText, Qt::red);
        }
    }

private:
    TFrmPDFLinks* m_window;
};

} // namespace

// Appends to Links without clearing it. Only a failed load gives false; a stop request ends the
// loop before the next page and still returns true, with the links gathered so far.
bool ReadPDFLinks(const QString& FileName, QList<TPDFLinkInfo>& Links, QString* error, const std::atomic<bool>* stop,
                  const TReportProgress& progress)
{
    const std::shared_ptr<PdfViewDocument> doc = PdfViewDocument::load(FileName, error);
    if (!doc) return false;
    const int pages = doc->pageCount();
    for (int p = 0; p < pages; ++p) {
        if (stop && stop->load()) break;
        for (const PdfLink& link : doc->links(p)) {
            TPDFLinkInfo l;
            l.SourceFile = FileName;
            // Page indexes stay zero-based in the record; the list adds 1 when it shows them.
            l.PDFPageIndex = p;
            l.LinkType = link.type;
            l.LinkData = link.data;
            l.DestPageIndex = link.destPageIndex;
            l.DestName = link.destName;
            l.Link = link;
            Links << l;
        }
        // Reported after a page is done: a document of 3 pages gives (1, 3), (2, 3) and (3, 3).
        if (progress) progress(p + 1, pages);
    }
    return true;
}

QString ShownLinkPath(const QString& Path, TBackboneType BackboneType, const QString& PhysicalFolderName,
                      const QString& EctdNum)
{
    // Only an application or a submission has a folder to compare with, so for the other backbone
    // types the relative path alone is shown.
    const QString relative = GetRelativePathFromURL(Path, EctdNum);
    if (BackboneType != btApplication && BackboneType != btSubmission) return paths::AsShown(relative);
    QString path = Path;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString folder = PhysicalFolderName;
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Both sides have been brought to backslashes first, so the test does not depend on which
    // separator the caller used. A path that contains the folder name needs no leading folder.
    if (!folder.isEmpty() && path.contains(folder, Qt::CaseInsensitive)) return paths::AsShown(relative);
    // Cuts the relative part off the end, so that the last name left is the holding folder. If
    // Path is "D:\data\other\0001\a.pdf" and the relative path is "0001\a.pdf", "D:\data\other"
    // remains, the holder is "other", and "other\0001\a.pdf" goes to AsShown. When the relative
    // path is the whole path, nothing remains and it is shown without a holder.
    QString rest = path;
    const QString tail = QLatin1Char('\\') + relative;
    if (rest.endsWith(tail, Qt::CaseInsensitive))
        rest.chop(tail.size());
    else if (rest.endsWith(relative, Qt::CaseInsensitive))
        rest.chop(relative.size());
    const QString holder = rest.section(QLatin1Char('\\'), -1);
    return paths::AsShown(holder.isEmpty() ? relative : holder + QLatin1Char('\\') + relative);
}

TFrmPDFLinks::TFrmPDFLinks(std::function<bool(const TPDFLinkInfo& Link)> FollowLink, QWidget* parent)
    : TReportWindow(parent, "FrmPDFLinks", QStringLiteral("PDF Links")), m_followLink(std::move(FollowLink))
{
    resize(980, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbApplicationNum = NewLabel("lbApplicationNum", QString());
    lbSequenceNum = NewLabel("lbSequenceNum", QString());
    lbLeafTitle = NewLabel("lbLeafTitle", QString());
    top->setSpacing(16);
    for (QLabel* l : {lbApplicationNum, lbSequenceNum, lbLeafTitle}) top->addWidget(l);
    top->addStretch(1);
    layout->addLayout(top);
    lbLeafURL = NewLabel("lbLeafURL", QString());
    layout->addWidget(lbLeafURL);
    lvPDFLinks = new TReportListView(this);
    lvPDFLinks->setObjectName(QStringLiteral("lvPDFLinks"));
    lvPDFLinks->SetColumns({{QStringLiteral("Source Page Number"), 120},
                            {QStringLiteral("Hyperlink Index"), 100},
                            {QStringLiteral("Hyperlink Type"), 100},
                            {QStringLiteral("Target File"), 620}});
    lvPDFLinks->setItemDelegate(new TStatusDelegate(this));
    layout->addWidget(lvPDFLinks, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnClose = NewButton("btnClose", QStringLiteral("Close"));
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot per start: ShowPDFLinks starts the timer again each time it rebuilds the rows.
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);

    // A replaceable default; the message box blocks until it is answered, so a caller that must
    // not wait can assign another function.
    ShowNoLinks = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Information"), text); };
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvPDFLinks, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { lvPDFLinksDblClick(i.row()); });
    connect(lvPDFLinks->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvPDFLinksColumnClick(c); });
}

void TFrmPDFLinks::showEvent(QShowEvent* event)
{
    // The rows and headings are filled before the base class handles the event. FormShow runs on
    // each show, so a window shown again is rebuilt from the current fields.
    FormShow();
    TReportWindow::showEvent(event);
}

void TFrmPDFLinks::closeEvent(QCloseEvent* event)
{
    // A shot still pending would otherwise bring up the no-links notice after the window was
    // closed.
    Timer1->stop();
    TReportWindow::closeEvent(event);
}

void TFrmPDFLinks::FormShow()
{
    CanClose = true;
    // Back to the order of a fresh list: column 0, ascending. The rows are built in page order, so
    // a first click on column 0 already turns the direction round.
    nOriginalIndex = 0;
    nSortDescOrAsc = 1;
    lbApplicationNum->setText(ApplicationInfo);
    lbSequenceNum->setText(SubmissionDate);
    lbLeafTitle->setText(LeafTitle);
    lbLeafURL->setText(ShownLinkPath(LeafUrl, BackboneType, PhysicalFolderName, EctdNum));
    QList<TReportColumn> columns = lvPDFLinks->List().Columns;
    // The size test keeps a second show from appending another "Status" column.
    if (!HandShakeProtocol && columns.size() < 5) {
        columns.append({QStringLiteral("Status"), 115});
        lvPDFLinks->SetColumns(columns);
    }
    ShowPDFLinks();
}

QString TFrmPDFLinks::targetFileOf(const TPDFLinkInfo& Link) const
{
    // Cuts at the last colon, not the first, so that a drive letter's colon survives:
    // "C:\docs\a.pdf:3" gives "C:\docs\a.pdf". Data without a colon is returned whole.
    const int colon = Link.LinkData.lastIndexOf(QLatin1Char(':'));
    return colon >= 0 ? Link.LinkData.left(colon) : Link.LinkData;
}

void TFrmPDFLinks::ShowPDFLinks()
{
    lvPDFLinks->clear();
    for (int i = 0; i < LinksList.size(); ++i) {
        const TPDFLinkInfo& link = LinksList.at(i);
        TReportRow row;
        row.Caption = QString::number(link.PDFPageIndex + 1);
        // The hyperlink index runs through the whole document and does not restart on a page: with
        // two links on page 1, the first link of page 2 is number 3.
        row.SubItems << QString::number(i + 1) << link.LinkType;
        const bool uri = link.LinkType.compare(QLatin1String("uri"), Qt::CaseInsensitive) == 0;
        // A web address contains colons of its own, so it is taken uncut and is not passed through
        // the path display.
        const QString target = uri ? link.LinkData : targetFileOf(link);
        row.SubItems << (uri ? target : ShownLinkPath(target, BackboneType, PhysicalFolderName, EctdNum));
        if (!HandShakeProtocol) {
            QString status;
            if (isFileLinkType(link.LinkType)) {
                // Submissions made on Windows name files in another letter case.
                const bool exists =
                    !target.isEmpty() && QFileInfo(paths::ResolveCaseInsensitive(paths::ToDiskPath(target))).isFile();
                status = exists ? QStringLiteral("valid") : QStringLiteral("file not exist");
            }
            // Added for the other link kinds too, as an empty text, so that the rows have the same
            // number of columns.
            row.SubItems << status;
        }
        // Points into LinksList, so the list must not be changed while rows made from it are
        // shown.
        row.Data = &LinksList.at(i);
        lvPDFLinks->ReportModel()->AddRow(row);
    }
    // The notice waits for the timer because this runs inside the show event, where a modal
    // message box would hold up the window itself.
    Timer1->start();
}

void TFrmPDFLinks::Timer1Timer()
{
    Timer1->stop();
    setWindowTitle(QStringLiteral("PDF Links - ") + ShownLinkPath(LeafUrl, BackboneType, PhysicalFolderName, EctdNum));
    if (LinksList.isEmpty()) {
        setWindowTitle(QStringLiteral("PDF Links - ") + paths::AsShown(GetRelativePathFromURL(LeafUrl, EctdNum)));
        if (ShowNoLinks) ShowNoLinks(QStringLiteral("There is no hyperlink in this PDF document."));
    }
}

QString TFrmPDFLinks::StatusOf(int Row) const
{
    const TReportRow* row = lvPDFLinks->ReportModel()->Row(Row);
    return row ? row->Value(kStatusColumn) : QString();
}

// The type is tested before the text, so the empty status of a "goto" or "uri" link does not count
// as a fault. For a file link, anything but "valid" does.
bool TFrmPDFLinks::IsFaultyStatus(int Row) const
{
    if (HandShakeProtocol) return false;
    const TReportRow* row = lvPDFLinks->ReportModel()->Row(Row);
    return row && isFileLinkType(row->Value(2)) && row->Value(kStatusColumn) != QLatin1String("valid");
}

void TFrmPDFLinks::lvPDFLinksColumnClick(int Column)
{
    nSortColIndex = Column;
    // A click on the column sorted last reverses the direction, and another column starts
    // ascending. Clicking column 2 twice after opening gives 1, then -1.
    nSortDescOrAsc = Column == nOriginalIndex ? -nSortDescOrAsc : 1;
    nOriginalIndex = Column;
    // A copy, since the model is cleared before the sorted rows are put back. The rows keep their
    // Data pointers, as LinksList itself is not reordered.
    QList<TReportRow> rows = lvPDFLinks->List().Rows;
    const int direction = nSortDescOrAsc;
    // Page number and link index are compared as numbers; as text, "10" would come before "9".
    const bool numeric = Column == 0 || Column == 1;
    std::stable_sort(rows.begin(), rows.end(), [&](const TReportRow& a, const TReportRow& b) {
        int c = 0;
        if (numeric) {
            const int x = a.Value(Column).toInt();
            const int y = b.Value(Column).toInt();
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            c = a.Value(Column).compare(b.Value(Column), Qt::CaseInsensitive);
        }
        // Must be false for equal rows in both directions, as the sort needs a strict order. Equal
        // rows then keep their present order, so sorting by index and then by type leaves the
        // links of one type in index order.
        return c * direction < 0;
    });
    lvPDFLinks->clear();
    for (const TReportRow& r : rows) lvPDFLinks->ReportModel()->AddRow(r);
}

void TFrmPDFLinks::lvPDFLinksDblClick(int Row)
{
    const TReportRow* row = lvPDFLinks->ReportModel()->Row(Row);
    if (!row || !row->Data) return;
    const auto* link = static_cast<const TPDFLinkInfo*>(row->Data);
    const QString type = link->LinkType.toLower();
    if (type == QLatin1String("goto")) {
        // The signal goes out before the dialog is accepted, while the record behind the row is
        // still there.
        emit pageRequested(link->DestPageIndex);
        CanClose = true;
        accept();
    } else if (type == QLatin1String("uri")) {
        emit webAddressRequested(link->LinkData);
        CanClose = true;
        accept();
    } else if (isFileLinkType(type)) {
        // The handler's answer decides: the window closes only when the target opened, otherwise
        // the user keeps the list and can choose another link.
        CanClose = m_followLink(*link);
        if (CanClose) accept();
    } else if (CanClose) {
        // Other kinds are not followed from the list.
    }
}
