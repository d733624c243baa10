/*
 * Shows the user's review list for the open application in a dialog, and removes entries or gives
 * them a new review status. The first show runs Load, which reads the status names and the list on
 * a worker; the answer replaces m_list, and Fill builds the visible rows from it. Both changes go
 * through StartChange, which runs the change, reads the list again and passes the same way through
 * m_list and Fill. Rows hold pointers into m_list, so Fill must follow whenever m_list is
 * replaced. m_filling mutes the filter while code fills it, and m_callRunning keeps a second
 * change and closing out while one is under way.
 */
#include "review/reports/DocumentList.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/TesselInterface.h"
#include "review/widgets/EditReviewStatusSimple.h"
#include "review/widgets/ReviewReads.h"
#include "review/reports/ReviewReportWindows.h"
#include "exports/ReportList.h"
#include "common/Worker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Fill sends each cell through here, so a document without a leaf ID gets " " in that cell, not an
// empty text.
QString OrSpace(const QString& v) { return v.isEmpty() ? QStringLiteral(" ") : v; }

void NoDocumentSelected()
{
    TalveraMessageDlg(LangText("msg.no.document.selected", "No document is selected."), TalveraCaption(), mtWarning,
                      {mbOK});
}

} // namespace

// Only builds and connects the controls. Status names and rows come with the first showEvent, so a
// window that is never shown asks the server nothing.
TFrmDocumentList::TFrmDocumentList(const TReviewReportContext& Ctx, TTesselInterface* Service,
                                   TDocumentTitleLookup TitleOf, TDocumentTitleLookup TitleByPath, QWidget* Parent)
    : QDialog(Parent), m_ctx(Ctx), m_service(Service), m_titleOf(std::move(TitleOf)),
      m_titleByPath(std::move(TitleByPath))
{
    setObjectName(QStringLiteral("FrmDocumentList"));
    setWindowTitle(QStringLiteral("My Document List"));
    setSizeGripEnabled(true);
    resize(823, 448);
    auto* layout = new QVBoxLayout(this);
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Status:"), this));
    CBStatus = new QComboBox(this);
    CBStatus->setObjectName(QStringLiteral("CBStatus"));
    filter->addWidget(CBStatus, 1);
    filter->addStretch(2);
    layout->addLayout(filter);
    // The signal also comes when Load empties and refills the box; m_filling keeps Fill from
    // running on a half-filled box.
    connect(CBStatus, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) Fill();
    });

    LVObjects = new TReportListView(this);
    LVObjects->setObjectName(QStringLiteral("LVObjects"));
    LVObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The order has to match Fill: column 0 is the row's Caption, columns 1 to 5 are its SubItems
    // in the order they are appended.
    LVObjects->SetColumns({{"Application #", 85},
                           {"Sequence #", 80},
                           {"Section Name", 120},
                           {"Leaf ID", 90},
                           {"Document Title", 295},
                           {"Status", 120}});
    layout->addWidget(LVObjects, 1);
    connect(LVObjects->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });

    auto* buttons = new QHBoxLayout;
    // Buttons join the row in the order of the calls, which is why lbCallState, added between two
    // calls, stands right after "Set Review Status".
    const auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    btnRemoveSelected = button("btnRemoveSelected", "&Remove Selected");
    btnSetReviewStatus = button("btnSetReviewStatus", "&Set Review Status");
    // One label for two states: ShowLoading writes the reading state into it, ShowCallRunning the
    // text of a change.
    lbCallState = new QLabel(this);
    lbCallState->setObjectName(QStringLiteral("lbCallState"));
    lbCallState->hide();
    buttons->addWidget(lbCallState);
    buttons->addStretch(1);
    btnExport = button("btnExport", "&Export...");
    btnClose = button("btnClose", "&Close");
    layout->addLayout(buttons);
    connect(btnRemoveSelected, &QPushButton::clicked, this, [this] { btnRemoveSelectedClick(); });
    connect(btnSetReviewStatus, &QPushButton::clicked, this, [this] { btnSetReviewStatusClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    // reject is virtual, so this reaches the override below and its check for a running change.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

// Worker and reads are deleted here, not left to the QObject destructor, which runs after m_list
// and the other members are gone. m_destroying is set first, so that an answer delivered while the
// worker ends returns before it touches the controls.
TFrmDocumentList::~TFrmDocumentList()
{
    m_destroying = true;
    delete m_worker;
    // A read under way is stopped; its answer is dropped.
    delete m_reads;
}

// Escape and the window's close button end here too, so disabling btnClose alone would not keep
// the window open. A running load does not hold it.
void TFrmDocumentList::reject()
{
    if (m_callRunning) return;
    QDialog::reject();
}

// One change at a time: a call during another change, or without a service, returns without doing
// anything. The worker object is created at the first change and used again for later ones.
void TFrmDocumentList::StartChange(const QString& busyText, std::function<void(TTesselInterface&)> change,
                                   std::function<void()> after)
{
    if (m_callRunning || !m_service) return;
    if (!m_worker) {
        m_worker = new TWorker(this);
        m_worker->setObjectName(QStringLiteral("DocumentListWorker"));
    }
    // The change before has handed over its result; the end of its run may still be on its way.
    if (m_worker->IsRunning()) m_worker->Shutdown();
    ShowCallRunning(true, busyText);
    // The worker calls through a copy of the session's client: the session may end meanwhile.
    auto service = std::make_shared<TTesselInterface>(*m_service);
    // Copied on the main thread, so that the worker never reads m_ctx.
    const QString userName = m_ctx.UserName;
    const bool started =
        m_worker->Start([this, service, userName, change = std::move(change), after = std::move(after)](TWorker& w) {
            // The change comes before the read, so the list fetched below already reflects it.
            change(*service);
            QList<TMyReviewStatus> list;
            try {
                service->GetMyReviewStatusList(list, userName);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("GetMyReviewStatusList failed: ") + QString::fromUtf8(e.what()));
                list.clear();
            }
            // Back on the main thread: the window is released first, then the rows show the new
            // list, and `after` comes last, so whoever it notifies finds the window up to date.
            w.Post([this, list, after] {
                if (m_destroying) return;
                ShowCallRunning(false, QString());
                m_list = list;
                Fill();
                if (after) after();
            });
        });
    // Without a started run no answer would come to reset m_callRunning, and the window could not
    // be closed any more.
    if (!started) ShowCallRunning(false, QString());
}

// The flag and the buttons change together: the flag stops calls that do not come from a button,
// such as Escape. Filter and Export stay usable and work on the list read before.
void TFrmDocumentList::ShowCallRunning(bool running, const QString& busyText)
{
    m_callRunning = running;
    lbCallState->setText(busyText);
    lbCallState->setVisible(running);
    btnRemoveSelected->setEnabled(!running);
    btnSetReviewStatus->setEnabled(!running);
    btnClose->setEnabled(!running);
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFrmDocumentList::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Loaded once per window: hiding and showing it again keeps the rows, the filter and the
    // sorting.
    if (!m_loaded) Load();
}

// Empties the window at once and returns while the reading goes on; the rows appear in the second
// function given to Start.
void TFrmDocumentList::Load()
{
    m_loaded = true;
    m_filling = true;
    CBStatus->clear();
    CBStatus->addItem(ReviewAllText());
    CBStatus->setCurrentIndex(0);
    m_filling = false;
    // The old rows point into m_list, so Fill drops them right after it is emptied.
    m_list.clear();
    Fill();
    // A user who may only look at statuses cannot change the list.
    const bool readOnly = m_ctx.StatusPrivilege == QLatin1String("1");
    btnRemoveSelected->setVisible(!readOnly);
    btnSetReviewStatus->setVisible(!readOnly);

    // The status names and the user's list are read on a worker through a copy of the session's
    // client (the session may end meanwhile).
    if (!m_reads) m_reads = new TReviewReads(this);
    // Written by the worker and read by the answer; both hold it through a shared pointer, so it
    // lives until the later of them is gone.
    struct Lists {
        QStringList statuses;
        QList<TMyReviewStatus> entries;
    };
    auto lists = std::make_shared<Lists>();
    auto service = m_service ? std::make_shared<TTesselInterface>(*m_service) : nullptr;
    const QString userName = m_ctx.UserName;
    ShowLoading(true);
    m_reads->Start(
        [lists, service, userName] {
            // Without a session both lists stay empty, and the answer shows an empty window.
            if (!service) return;
            lists->statuses = service->GetAllReviewStatus();
            // Caught here, so that a failure of this call leaves the status names already read in
            // place for the filter.
            try {
                service->GetMyReviewStatusList(lists->entries, userName);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("GetMyReviewStatusList failed: ") + QString::fromUtf8(e.what()));
                lists->entries.clear();
            }
        },
        [this, lists](const QString& error) {
            if (!error.isEmpty()) WriteLog(QStringLiteral("My Document List: the server did not answer: ") + error);
            ShowLoading(false, error);
            // The names go in behind the "all" entry, which stays chosen; without the flag the
            // calls below could trigger Fill on the old list.
            m_filling = true;
            CBStatus->addItems(lists->statuses);
            CBStatus->setCurrentIndex(0);
            m_filling = false;
            m_list = lists->entries;
            Fill();
            // The first column counts as sorted upwards from here on, so a first click on it turns
            // the order round.
            nSortColIndex = nOriginalIndex = 0;
            nSortDescOrAsc = 1;
            LVObjects->ReportModel()->SortByColumn(0);
            emit loadEnded();
        });
}

bool TFrmDocumentList::IsLoading() const { return m_reads && m_reads->IsLoading(); }

void TFrmDocumentList::ShowLoading(bool loading, const QString& error)
{
    // The change label says it: no change can start before the rows are there.
    ShowReviewReadState(lbCallState, loading, error);
    // Only Export needs locking here: Remove and Set Review Status find no selected row while the
    // list is empty.
    btnExport->setEnabled(!loading);
    if (loading)
        LVObjects->setCursor(Qt::BusyCursor);
    else
        LVObjects->unsetCursor();
}

void TFrmDocumentList::Fill()
{
    // Index 0 is the "all" entry and gives an empty status, which the loop takes as no filter.
    const QString status = CBStatus->currentIndex() > 0 ? CBStatus->currentText() : QString();
    LVObjects->clear();
    for (const TMyReviewStatus& entry : m_list) {
        const TAnnotatedObject& key = entry.reviewStatus.annotatedObject;
        if (!status.isEmpty() && entry.reviewStatus.status != status) continue;
        // Entries of other applications stay in m_list but get no row.
        if (key.eCTDPath != m_ctx.EctdPath) continue;
        // An entry without a leaf ID is known by its relative path, so its title is looked up by
        // that.
        const QString title = !key.leafId.isEmpty() ? m_titleOf(key.ectdSeqNum, key.leafId)
                                                    : m_titleByPath(key.ectdSeqNum, key.relativePath);
        TReportRow row;
        row.Caption = OrSpace(key.ectdNum);
        row.SubItems << OrSpace(key.ectdSeqNum) << OrSpace(key.sectionName) << OrSpace(key.leafId) << OrSpace(title)
                     << OrSpace(entry.reviewStatus.status);
        // The address of the element in m_list, not a copy: it holds only until m_list changes,
        // and SelectedEntries casts it back to this type.
        row.Data = &entry;
        LVObjects->ReportModel()->AddRow(row);
    }
}

// Returns copies, which stay valid when a later Fill replaces the rows. The selection model
// promises no order, so rows clicked as 5, then 2 are sorted and come out as 2, 5.
QList<TMyReviewStatus> TFrmDocumentList::SelectedEntries() const
{
    QList<TMyReviewStatus> out;
    QModelIndexList rows =
        LVObjects->selectionModel() ? LVObjects->selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (const TReportRow* r = LVObjects->ReportModel()->Row(i.row()))
            out << *static_cast<const TMyReviewStatus*>(r->Data);
    return out;
}

// The selected entries are copied before the question is asked, and an answer other than OK leaves
// everything as it was. The empty last argument means that nothing runs after the list is shown
// again.
void TFrmDocumentList::btnRemoveSelectedClick()
{
    if (!m_service || m_callRunning) return;
    // Asked again here: a user with the read-only status right keeps the list as it is.
    if (m_ctx.StatusPrivilege != QLatin1String("2")) return;
    const QList<TMyReviewStatus> selected = SelectedEntries();
    if (selected.isEmpty()) {
        NoDocumentSelected();
        return;
    }
    if (TalveraMessageDlg(LangText("str.confirm.delete.selected.items", "Remove the selected items?"), TalveraCaption(),
                          mtConfirmation, {mbOK, mbCancel})
        != mrOk)
        return;
    StartChange(LangText("str.removing.from.document.list", "Removing from My Document List..."),
                [selected](TTesselInterface& service) { service.RemoveMyReviewSatusList(selected); }, {});
}

void TFrmDocumentList::btnSetReviewStatusClick()
{
    if (!m_service || m_callRunning) return;
    if (m_ctx.StatusPrivilege != QLatin1String("2")) return;
    const QList<TMyReviewStatus> selected =
        LVObjects->List().RowCount() > 0 ? SelectedEntries() : QList<TMyReviewStatus>();
    if (selected.isEmpty()) {
        NoDocumentSelected();
        return;
    }
    TFrmEditReviewStatusSimple dlg(m_service, this);
    // Fills the dialog before either way of showing it, so StatusDialogPresenter meets the same
    // content as a user.
    dlg.FormShow();
    if (StatusDialogPresenter)
        StatusDialogPresenter(dlg);
    else
        dlg.exec();
    const QString status = dlg.ChosenStatus();
    if (dlg.result() != QDialog::Accepted || status.isEmpty()) return;
    // Three selected entries give three copies that differ from the stored ones only in the
    // status; m_list itself changes only when the list read afterwards arrives.
    QList<TReviewStatus> statuses;
    for (const TMyReviewStatus& entry : selected) {
        TReviewStatus s = entry.reviewStatus;
        s.status = status;
        statuses << s;
    }
    StartChange(
        LangText("str.setting.review.status", "Setting the review status..."),
        [statuses](TTesselInterface& service) {
            if (!service.UpdateReviewStatusList(statuses))
                WriteLog(QStringLiteral("My Document List: the review statuses were not stored."));
        },
        [this] { emit reviewStatusesSet(); });
}

// Exports the rows as they stand in the window, so entries hidden by the status filter are left
// out.
void TFrmDocumentList::btnExportClick()
{
    ExportReviewReportAs(this, LVObjects->List(), QStringLiteral("My_Document_List_"), ExportTitle, AskExportFileName);
}

// The direction is worked out before nSortColIndex is overwritten. After loading (column 0,
// direction 1) a click on column 0 gives -1, another one 1 again; a click on column 3 then starts
// at 1 and leaves 0 in nOriginalIndex.
void TFrmDocumentList::SortByColumn(int Column)
{
    nSortDescOrAsc = Column == nSortColIndex ? -nSortDescOrAsc : 1;
    nOriginalIndex = nSortColIndex;
    nSortColIndex = Column;
    LVObjects->ReportModel()->SortByColumn(Column, nSortDescOrAsc > 0);
}
