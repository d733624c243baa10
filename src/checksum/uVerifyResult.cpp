/*
 * Shows the outcomes of a checksum run as a list of rows with a detail panel, a progress line and
 * an export. AddVerifyResultRow places each checked leaf by its sequence number and keeps only a
 * pointer to it. The detail panel and the status texts of the exports read the leaf again through
 * leafOfRow, so the leaves must outlive the rows, and ClearRows has to run before they go.
 * ShowVerifyProgress drives the progress line and the caption, while Cancel only emits
 * cancelRequested and leaves the stop to whoever listens.
 */
#include "checksum/uVerifyResult.h"

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ParseModule.h"
#include "exports/ExportFile.h"
#include "exports/ListExport.h"
#include "trees/TreeImages.h"
#include "parsing/DisplayFormatting.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmVerifyResult* FrmVerifyResult = nullptr;

namespace {

constexpr int kVerifiedPicture = 19;
constexpr int kNotVerifiedPicture = 20;

QLineEdit* detailEdit(QWidget* parent, const char* name)
{
    // Read-only but enabled: the text can be selected and copied.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

QString sequenceOf(const TLeafInfo* leaf)
{
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
}

// Sequence numbers compare by their value when both are numbers, else as texts.
bool sequenceAfter(const QString& a, const QString& b)
{
    // By value "10" comes after "9", while as texts it would come before it. "1" and "0001" are
    // equal by value, so neither is after the other. An empty number does not parse and falls to
    // the text comparison, which puts it first.
    bool okA = false, okB = false;
    const qlonglong na = a.trimmed().toLongLong(&okA);
    const qlonglong nb = b.trimmed().toLongLong(&okB);
    if (okA && okB) return na > nb;
    return a.compare(b) > 0;
}

} // namespace

// HandShakeProtocol must hold a function, as ShowRowDetails calls it without testing it. The texts
// of DmLang are not applied here but at the first show.
TFrmVerifyResult::TFrmVerifyResult(std::function<bool()> HandShakeProtocol, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_handShakeProtocol(std::move(HandShakeProtocol))
{
    setObjectName(QStringLiteral("FrmVerifyResult"));
    setWindowTitle(QStringLiteral("Checksum Verification Report"));
    resize(800, 560);
    OfferExportedFile = [](const QString& file) { AskOpenExportedFile(file); };
    ChooseExportFile = [this](const QString& proposed) {
        TExportDialogRequest request;
        request.Parent = this;
        request.Title = QStringLiteral("Export");
        request.Kind = QStringLiteral("ChecksumReport");
        request.ProposedName = proposed;
        request.Types = ExportFileTypes(QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"));
        return AskExportTarget(request).FileName;
    };

    auto* layout = new QVBoxLayout(this);
    LblStatus = new QLabel(
        QStringLiteral("You can minimize this window and continue your work while the verification is in progress."),
        this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setWordWrap(true);
    layout->addWidget(LblStatus);

    lvHistory = new TReportListView(this);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->ReportModel()->ImageProvider = [](int image) { return QVariant(TreeImage(image)); };
    // The two columns without a heading hold the pass or fail picture and the picture for the
    // leaf's url. lvHistoryColumnClick keeps them out of sorting by their position, so a column
    // added in front would shift that test.
    lvHistory->SetColumns({{QString(), 20},
                           {QString(), 20},
                           {QStringLiteral("Sequence"), 80},
                           {QStringLiteral("Leaf ID"), 111},
                           {QStringLiteral("Operation"), 93},
                           {QStringLiteral("Title"), 418}});
    layout->addWidget(lvHistory, 1);
    connect(lvHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowRowDetails(current.isValid() ? current.row() : -1); });
    // A click on the row that is already current does not change the current row, so this second
    // connection refreshes the details, for instance after the leaf was checked again.
    connect(lvHistory, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { ShowRowDetails(i.row()); });
    connect(lvHistory->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvHistoryColumnClick(c); });

    gbDetail = new QGroupBox(QStringLiteral("Detail"), this);
    gbDetail->setObjectName(QStringLiteral("gbDetail"));
    auto* grid = new QGridLayout(gbDetail);
    // The label is handed back because lbVResult is needed later: ExportReport takes its text as a
    // caption.
    auto addRow = [&](int row, const char* labelName, const QString& caption, QLineEdit* edit) {
        auto* label = new QLabel(caption, gbDetail);
        label->setObjectName(QString::fromLatin1(labelName));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return label;
    };
    EdtSequence = detailEdit(gbDetail, "EdtSequence");
    EdtId = detailEdit(gbDetail, "EdtId");
    EdtVS = detailEdit(gbDetail, "EdtVS");
    EdtTitle = detailEdit(gbDetail, "EdtTitle");
    EdtFile = detailEdit(gbDetail, "EdtFile");
    EdtStatedChecksum = detailEdit(gbDetail, "EdtStatedChecksum");
    EdtActualChecksum = detailEdit(gbDetail, "EdtActualChecksum");
    addRow(0, "lbSequence", QStringLiteral("Sequence:"), EdtSequence);
    addRow(1, "lbId", QStringLiteral("ID:"), EdtId);
    lbVResult = addRow(2, "lbVResult", QStringLiteral("Verification Result:"), EdtVS);
    addRow(3, "lbTitle", QStringLiteral("Title:"), EdtTitle);
    addRow(4, "lbFile", QStringLiteral("File Location:"), EdtFile);
    addRow(5, "lbStatedChecksum", QStringLiteral("Stated Checksum:"), EdtStatedChecksum);
    addRow(6, "lbActualChecksum", QStringLiteral("Calculated Checksum:"), EdtActualChecksum);
    layout->addWidget(gbDetail);

    auto* bottom = new QHBoxLayout;
    LblInfo = new QLabel(this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    // The file being checked can have a long path: it never widens the window.
    LblInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    bottom->addWidget(LblInfo, 1);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(BtnCancel);
    bottom->addStretch();
    bottom->addWidget(btnExport);
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    for (QWidget* w :
         {static_cast<QWidget*>(LblInfo), static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(BtnCancel)})
        w->hide();

    connect(BtnCancel, &QPushButton::clicked, this, [this] { emit cancelRequested(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { hide(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

void TFrmVerifyResult::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_textsApplied) {
        m_textsApplied = true;
        // A run may have set the caption already; the form's texts must not undo that.
        const QString caption = windowTitle();
        if (DmLang) DmLang->ChangeFormDisplayStrings(this);
        if (m_captionSet) setWindowTitle(caption);
    }
    // The details are read afresh at each show. With no current row the first one is selected, so
    // that the panel is not empty beside a filled list.
    if (lvHistory->List().RowCount() > 0) {
        if (lvHistory->CurrentRow() < 0) lvHistory->SetCurrentRow(0);
        ShowRowDetails(lvHistory->CurrentRow());
    }
}

void TFrmVerifyResult::ClearAllEditValues()
{
    for (QLineEdit* e : {EdtSequence, EdtId, EdtVS, EdtTitle, EdtFile, EdtStatedChecksum, EdtActualChecksum})
        e->clear();
}

void TFrmVerifyResult::ClearRows()
{
    lvHistory->clear();
    // The edits are emptied too because ShowRowDetails returns without touching them when it finds
    // no leaf, which would leave the last leaf's values on view.
    ClearAllEditValues();
}

void TFrmVerifyResult::AddVerifyResultRow(TLeafInfo* Leaf)
{
    // Leaves with the operation "delete" get no row, so there can be fewer rows than entries
    // checked.
    if (!Leaf || Leaf->operation == QLatin1String("delete")) return;
    TReportRow row;
    row.Caption = QStringLiteral(" ");
    const bool backbone = Leaf->ChecksumVerifyItem == cviBackboneFile;
    // A backbone item shows its url in the Title column, which tells the items of different
    // sequences apart; its own title is a fixed text.
    row.SubItems = {QStringLiteral(" "), Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString(), Leaf->ID,
                    Leaf->operation, backbone ? Leaf->url : Leaf->title};
    // The picture is fixed when the row is added, so the leaf's status has to be written before
    // this call. The status text, by contrast, is read from the leaf whenever it is needed.
    row.ImageIndex = Leaf->ChecksumVerifyStatus == cvsVerifiedSucc ? kVerifiedPicture : kNotVerifiedPicture;
    row.SubItemImages = {GetImageIndex(Leaf->url)};
    row.Data = Leaf;
    // After the last row of the same or an earlier sequence.
    const QString sequence = sequenceOf(Leaf);
    // The search goes from the end, which is short while leaves arrive in sequence order. With
    // rows of 0000, 0001 and 0003, a leaf of 0001 starts at 3, steps back over 0003 and goes in at
    // 2, behind the 0001 row already there.
    int at = lvHistory->List().RowCount();
    while (at > 0 && sequenceAfter(sequenceOf(leafOfRow(at - 1)), sequence)) --at;
    lvHistory->ReportModel()->InsertRow(at, row);
}

void TFrmVerifyResult::ShowVerifyProgress(bool Show, int Max, int Position, const QString& Info, const QString& Caption)
{
    if (Show) {
        for (QWidget* w :
             {static_cast<QWidget*>(LblInfo), static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(BtnCancel)})
            if (w->isHidden()) w->show();
        if (ProgressBar1->maximum() != Max) ProgressBar1->setMaximum(Max);
        ProgressBar1->setValue(Position);
        LblInfo->setText(Info);
    } else {
        for (QWidget* w :
             {static_cast<QWidget*>(LblInfo), static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(BtnCancel)})
            w->hide();
        LblInfo->clear();
    }
    // Records that a run has set the caption, so that the first showEvent puts it back after
    // applying the form's texts.
    m_captionSet = true;
    if (windowTitle() != Caption) setWindowTitle(Caption);
}

void TFrmVerifyResult::placeOverAnchor()
{
    const QWidget* over = Anchor ? Anchor->window() : nullptr;
    const QScreen* screen = over && over->screen() ? over->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Room for the frame: the window's own or the main window's, and at least what a window
    // manager's border and title bar usually take (the frame may only be known after showing).
    QSize margins = frameGeometry().size() - size();
    if (over) margins = margins.expandedTo(over->frameGeometry().size() - over->size());
    margins = margins.expandedTo(QSize(16, 40));
    // At most nine tenths of the screen, frame included, never below what the controls need
    // unless the screen itself is smaller.
    const QSize most = QSize(area.width() * 9 / 10, area.height() * 9 / 10) - margins;
    // On an available area of 800 x 600 with margins of 16 x 40, most is 704 x 500, so the wished
    // 800 x 560 shrinks to that. A minimum width of 720 would raise the width again, and the last
    // bound, here 784 x 560, keeps the frame within the screen.
    const QSize wanted = QSize(800, 560).boundedTo(most).expandedTo(minimumSizeHint()).boundedTo(area.size() - margins);
    resize(wanted);
    // resize counts without the frame and move counts with it, so the margins are added back
    // before the position is worked out.
    QRect frame(QPoint(), wanted + margins);
    frame.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
    // Right and bottom come first, left and top last: should the frame be larger than the area,
    // its top left corner with the title bar still stays on the screen.
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    move(frame.topLeft());
}

void TFrmVerifyResult::ShowVerifyResultWindow()
{
    // The place is worked out at the first opening only, so that later openings keep the place and
    // size the window was left with.
    if (!m_placed && !isVisible()) {
        m_placed = true;
        placeOverAnchor();
    }
    if (!isVisible()) show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

const TLeafInfo* TFrmVerifyResult::leafOfRow(int Row) const
{
    const TReportRow* row = lvHistory->ReportModel()->Row(Row);
    // The cast holds because AddVerifyResultRow stores a TLeafInfo pointer in Data; the row does
    // not own the leaf.
    return row ? static_cast<const TLeafInfo*>(row->Data) : nullptr;
}

QString TFrmVerifyResult::StatusTextOfRow(int Row) const
{
    const TLeafInfo* leaf = leafOfRow(Row);
    return leaf ? GetVerifyStatusText(leaf->ChecksumVerifyStatus) : QString();
}

void TFrmVerifyResult::ShowRowDetails(int Row)
{
    const TLeafInfo* leaf = leafOfRow(Row);
    if (!leaf) return;
    EdtSequence->setText(leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString());
    EdtId->setText(leaf->ID);
    const bool handOff = m_handShakeProtocol();
    // In hand-off mode the result is left blank, though both checksums are still filled in below.
    EdtVS->setText(handOff ? QString() : GetVerifyStatusText(leaf->ChecksumVerifyStatus));
    QPalette p = EdtVS->palette();
    const QColor colour = leaf->ChecksumVerifyStatus == cvsVerifiedSucc ? QColor(Qt::black) : QColor(Qt::red);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::Disabled, QPalette::Text, colour);
    EdtVS->setPalette(p);
    EdtStatedChecksum->setText(leaf->checksum());
    EdtActualChecksum->setText(leaf->Extras().ActualChecksum);
    EdtTitle->setText(leaf->title);
    EdtFile->setText(GetLeafURL(leaf, TLocationContext::Of(RowsDocument ? RowsDocument() : nullptr)));
}

void TFrmVerifyResult::lvHistoryColumnClick(int Column)
{
    if (Column < 2) return;
    // The direction turns after each sort and is shared by the columns, so a click on another
    // column also sorts the opposite way to the last click.
    lvHistory->ReportModel()->SortByColumn(Column, m_sortAscending);
    m_sortAscending = !m_sortAscending;
}

// Returns the message for the user and sets ok only when a file was written. No rows, or a name
// with an unknown ending, gives an empty text with ok false; a failed write gives a text with ok
// false. Both pointers may be null.
QString TFrmVerifyResult::ExportReport(const QString& FileName, bool* ok, QString* Written)
{
    if (ok) *ok = false;
    const TReportList& list = lvHistory->List();
    if (list.RowCount() == 0) return QString();
    QString caption = lbVResult->text();
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    auto status = [this](int row) { return StatusTextOfRow(row); };
    const QString lower = FileName.toLower();
    QString error;
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm"))) {
        if (!ExportVerifyReportToHtml(FileName, list, DisplayCaption, caption, status, &error))
            return QStringLiteral("The report could not be written to %1: %2").arg(FileName, error);
        if (ok) *ok = true;
        if (Written) *Written = FileName;
        return QStringLiteral("The report was written to %1.").arg(FileName);
    }
    if (lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx"))) {
        // The target can differ from FileName, so Written and the message carry the name really
        // used.
        const QString target = SpreadsheetFileName(FileName);
        if (!ExportVerifyReportToExcel(target, list, DisplayCaption, caption, status, &error))
            return LangText("msg.chronology.report.export.excel.error", "The report could not be exported to Excel.")
                + QStringLiteral(" (") + error + QLatin1Char(')');
        if (ok) *ok = true;
        if (Written) *Written = target;
        if (target != FileName)
            return QStringLiteral("The report was written as the Excel workbook %1 (.xlsx is the format written).")
                .arg(target);
        return QStringLiteral("The report was written to %1.").arg(target);
    }
    return QString();
}

void TFrmVerifyResult::btnExportClick()
{
    if (lvHistory->List().RowCount() == 0 || !ChooseExportFile) return;
    const QString chosen = ChooseExportFile(ExportFileNameFromText(windowTitle()));
    if (chosen.isEmpty()) return;
    const QString name =
        ConfirmExportTarget(chosen, ExportFileTypes(QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)")))
            .FileName;
    if (name.isEmpty()) return;
    bool ok = false;
    QString written;
    // An empty message means that nothing was tried and ends quietly. A message without ok is
    // shown as a warning. On success the message is dropped and the written file is offered
    // instead.
    const QString message = ExportReport(name, &ok, &written);
    if (message.isEmpty()) return;
    if (!ok) {
        TalveraMessageDlg(message, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    if (OfferExportedFile) OfferExportedFile(written);
}
