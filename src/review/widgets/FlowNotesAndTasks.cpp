#include "review/widgets/FlowNotesAndTasks.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "review/XmlModule.h"
#include "review/widgets/EditTask.h"
#include "review/widgets/ReviewControls.h"
#include "review/widgets/ReviewItemKey.h"
#include "review/widgets/ReviewReads.h"
#include "common/Worker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

constexpr int KindRole = NotesTreeKindRole;
constexpr int IdRole = NotesTreeIdRole;
constexpr int PageRole = Qt::UserRole + 3;
constexpr int TaskRole = Qt::UserRole + 4;
constexpr int kMaxPasses = 11;

template <class W> W* namedWidget(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = namedWidget(new QToolButton(parent), name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    parent->layout()->addWidget(b);
    return b;
}

int kindOf(const QTreeWidgetItem* node) { return node ? node->data(0, KindRole).toInt() : -1; }

int pageNumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Rows of the task list compare by their text without regard to case.
class TaskRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

const TTesselConst& TFrmFlowNotesTasks::TesselConst() const
{
    static const TTesselConst defaults;
    return m_context.Catalog && m_context.Catalog->TesselConst ? *m_context.Catalog->TesselConst : defaults;
}

TFrmFlowNotesTasks::TFrmFlowNotesTasks(TReviewContext context, TNotesTasksHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      m_context(std::move(context)), m_host(host)
{
    setObjectName(QStringLiteral("FrmFlowNotesTasks"));
    setWindowTitle(QStringLiteral("Notes and Tasks"));
    resize(747, 243);
    CreateControls();
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

TFrmFlowNotesTasks::~TFrmFlowNotesTasks()
{
    // A save still running is waited for; its result is dropped.
    m_destroying = true;
    delete m_callWorker;
    // A read under way is stopped; its answer is dropped.
    delete m_reads;
    delete m_taskListReads;
}

void TFrmFlowNotesTasks::CreateControls()
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbDocInfo = namedWidget(new QLabel(this), "lbDocInfo");
    btnRefresh = namedWidget(new QToolButton(this), "btnRefresh");
    btnRefresh->setText(QStringLiteral("Refresh"));
    btnRefresh->setToolTip(QStringLiteral("Refresh"));
    lbCallState = namedWidget(new QLabel(this), "lbCallState");
    lbCallState->hide();
    lbReadState = namedWidget(new QLabel(this), "lbReadState");
    lbReadState->hide();
    top->addWidget(lbDocInfo, 1);
    top->addWidget(lbReadState);
    top->addWidget(lbCallState);
    top->addWidget(btnRefresh);
    main->addLayout(top);
    pcNotesAndTasks = namedWidget(new QTabWidget(this), "pcNotesAndTasks");
    main->addWidget(pcNotesAndTasks, 1);

    // ---- Notes ----
    tsReviewNotes = namedWidget(new QWidget, "tsReviewNotes");
    pcNotesAndTasks->addTab(tsReviewNotes, QStringLiteral("Notes"));
    auto* notes = new QVBoxLayout(tsReviewNotes);
    auto* bar = new QHBoxLayout;
    ToolBarNote = namedWidget(new QWidget(tsReviewNotes), "ToolBarNote");
    ToolBarNote->setLayout(new QHBoxLayout);
    ToolBarNote->layout()->setContentsMargins(0, 0, 0, 0);
    tbtnNew = toolButton(ToolBarNote, "tbtnNew", QStringLiteral("New"));
    tbtnReply = toolButton(ToolBarNote, "tbtnReply", QStringLiteral("Reply"));
    tbtnEdit = toolButton(ToolBarNote, "tbtnEdit", QStringLiteral("Edit"));
    tbtnDelete = toolButton(ToolBarNote, "tbtnDelete", QStringLiteral("Delete"));
    for (QToolButton* b : {tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(false);
    cbShowClosed = namedWidget(new QCheckBox(QStringLiteral("Show Closed Notes"), tsReviewNotes), "cbShowClosed");
    rbShowCurrent =
        namedWidget(new QRadioButton(QStringLiteral("Show Current Page Notes"), tsReviewNotes), "rbShowCurrent");
    rbShowAll = namedWidget(new QRadioButton(QStringLiteral("Show All Notes"), tsReviewNotes), "rbShowAll");
    rbShowAll->setChecked(true);
    bar->addWidget(ToolBarNote);
    bar->addWidget(cbShowClosed);
    bar->addWidget(rbShowCurrent);
    bar->addWidget(rbShowAll);
    bar->addStretch();
    notes->addLayout(bar);

    pnNote = namedWidget(new QWidget(tsReviewNotes), "pnNote");
    auto* edit = new QHBoxLayout(pnNote);
    MMNote = namedWidget(new QPlainTextEdit(pnNote), "MMNote");
    MMNote->setReadOnly(true);
    gbPP = namedWidget(new QGroupBox(pnNote), "gbPP");
    rbPublic = namedWidget(new QRadioButton(QStringLiteral("Public"), gbPP), "rbPublic");
    rbPrivate = namedWidget(new QRadioButton(QStringLiteral("Private"), gbPP), "rbPrivate");
    rbPublic->setChecked(true);
    auto* pp = new QVBoxLayout(gbPP);
    pp->addWidget(rbPublic);
    pp->addWidget(rbPrivate);
    gbLevel = namedWidget(new QGroupBox(pnNote), "gbLevel");
    rbDocLV = namedWidget(new QRadioButton(QStringLiteral("Entire Document"), gbLevel), "rbDocLV");
    rbPageLV = namedWidget(new QRadioButton(QStringLiteral("Page"), gbLevel), "rbPageLV");
    edtPageNum = namedWidget(new QLineEdit(gbLevel), "edtPageNum");
    edtPageNum->setValidator(new QIntValidator(0, 999999, edtPageNum));
    rbDocLV->setChecked(true);
    auto* lv = new QVBoxLayout(gbLevel);
    lv->addWidget(rbDocLV);
    lv->addWidget(rbPageLV);
    lv->addWidget(edtPageNum);
    auto* saveCol = new QVBoxLayout;
    btnSaveComment = namedWidget(new QPushButton(QStringLiteral("&Save"), pnNote), "btnSaveComment");
    btnCancelComm = namedWidget(new QPushButton(QStringLiteral("&Cancel"), pnNote), "btnCancelComm");
    lbSaveState = namedWidget(new QLabel(LangText("str.saving.note", "Saving the note..."), pnNote), "lbSaveState");
    lbSaveState->hide();
    saveCol->addWidget(btnSaveComment);
    saveCol->addWidget(btnCancelComm);
    saveCol->addWidget(lbSaveState);
    edit->addWidget(MMNote, 1);
    edit->addWidget(gbPP);
    edit->addWidget(gbLevel);
    edit->addLayout(saveCol);
    pnNote->hide();
    notes->addWidget(pnNote);

    VSTNotes = namedWidget(new QTreeWidget(tsReviewNotes), "VSTNotes");
    VSTNotes->setColumnCount(1);
    VSTNotes->setHeaderHidden(true);
    VSTNotes->setUniformRowHeights(false);
    VSTNotes->setWordWrap(true);
    VSTNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    notes->addWidget(VSTNotes, 1);

    pmNotesTree = namedWidget(new QMenu(this), "pmNotesTree");
    auto menuItem = [](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    miExpandAll = menuItem(pmNotesTree, "ExpandAll1", QStringLiteral("&Expand All"));
    miCollapseAll = menuItem(pmNotesTree, "CollapseAll1", QStringLiteral("Co&llapse All"));
    pmNotesTree->addSeparator();
    miNewNote = menuItem(pmNotesTree, "miNewNote", QStringLiteral("&New"));
    miNewNote->setVisible(false);
    miReplyNote = menuItem(pmNotesTree, "miReplyNote", QStringLiteral("&Reply"));
    miEditNote = menuItem(pmNotesTree, "miEditNote", QStringLiteral("&Edit"));
    miDeleteNote = menuItem(pmNotesTree, "miDeleteNote", QStringLiteral("&Delete"));
    miCloseSep = pmNotesTree->addSeparator();
    miCloseNote = menuItem(pmNotesTree, "miCloseNote", QStringLiteral("&Close this note"));
    miReopenNote = menuItem(pmNotesTree, "miReopenNote", QStringLiteral("Re&open this note"));

    // ---- Tasks ----
    tsReviewTasks = namedWidget(new QWidget, "tsReviewTasks");
    pcNotesAndTasks->addTab(tsReviewTasks, QStringLiteral("Tasks"));
    auto* tasks = new QVBoxLayout(tsReviewTasks);
    auto* tbar = new QHBoxLayout;
    ToolBarTask = namedWidget(new QWidget(tsReviewTasks), "ToolBarTask");
    ToolBarTask->setLayout(new QHBoxLayout);
    ToolBarTask->layout()->setContentsMargins(0, 0, 0, 0);
    tbtnAddTask = toolButton(ToolBarTask, "tbtnAddTask", QStringLiteral("New"));
    tbtnEditTask = toolButton(ToolBarTask, "tbtnEditTask", QStringLiteral("Edit"));
    tbtnDelTask = toolButton(ToolBarTask, "tbtnDelTask", QStringLiteral("Delete"));
    tbtnEditTask->setEnabled(false);
    tbtnDelTask->setEnabled(false);
    cbShowClosedTask =
        namedWidget(new QCheckBox(QStringLiteral("Show Closed Tasks"), tsReviewTasks), "cbShowClosedTask");
    rbShowCPTasks =
        namedWidget(new QRadioButton(QStringLiteral("Show Current Page Tasks"), tsReviewTasks), "rbShowCPTasks");
    rbShowAllTasks = namedWidget(new QRadioButton(QStringLiteral("Show All Tasks"), tsReviewTasks), "rbShowAllTasks");
    rbShowAllTasks->setChecked(true);
    tbar->addWidget(ToolBarTask);
    tbar->addWidget(cbShowClosedTask);
    tbar->addWidget(rbShowCPTasks);
    tbar->addWidget(rbShowAllTasks);
    tbar->addStretch();
    tasks->addLayout(tbar);
    LVTasks = namedWidget(new QTreeWidget(tsReviewTasks), "LVTasks");
    LVTasks->setRootIsDecorated(false);
    LVTasks->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    LVTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    LVTasks->setHeaderLabels({QStringLiteral("Task Category"), QStringLiteral("Job Description"),
                              QStringLiteral("Requestor"), QStringLiteral("Assign To"), QStringLiteral("Due Date"),
                              QStringLiteral("Create Time"), QStringLiteral("Status"), QStringLiteral("Page")});
    const int widths[] = {100, 225, 75, 75, 90, 90, 100};
    for (int i = 0; i < 7; ++i) LVTasks->setColumnWidth(i, widths[i]);
    LVTasks->header()->setSectionsClickable(true);
    tasks->addWidget(LVTasks, 1);
    pmTask = namedWidget(new QMenu(this), "pmTask");
    miNewTask = menuItem(pmTask, "miNewTask", QStringLiteral("&New"));
    miNewTask->setVisible(false);
    miEditTask = menuItem(pmTask, "miEditTask", QStringLiteral("&Edit"));
    miDelTask = menuItem(pmTask, "miDelTask", QStringLiteral("&Delete"));

    // ---- Wiring ----
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        if (m_callRunning) return;
        btnRefresh->setEnabled(false);
        ReloadFromCheck();
        btnRefresh->setEnabled(true);
    });
    connect(pcNotesAndTasks, &QTabWidget::currentChanged, this, [this] { pcNotesAndTasksChange(); });
    connect(tbtnNew, &QToolButton::clicked, this, [this] { tbtnNewClick(); });
    connect(tbtnReply, &QToolButton::clicked, this, [this] { tbtnReplyClick(); });
    connect(tbtnEdit, &QToolButton::clicked, this, [this] { tbtnEditClick(); });
    connect(tbtnDelete, &QToolButton::clicked, this, [this] { tbtnDeleteClick(); });
    connect(miNewNote, &QAction::triggered, this, [this] { tbtnNewClick(); });
    connect(miReplyNote, &QAction::triggered, this, [this] { tbtnReplyClick(); });
    connect(miEditNote, &QAction::triggered, this, [this] { tbtnEditClick(); });
    connect(miDeleteNote, &QAction::triggered, this, [this] { tbtnDeleteClick(); });
    connect(miCloseNote, &QAction::triggered, this, [this] { SetNoteClosed(true); });
    connect(miReopenNote, &QAction::triggered, this, [this] { SetNoteClosed(false); });
    connect(miExpandAll, &QAction::triggered, this, [this] {
        std::function<void(QTreeWidgetItem*)> expand = [&expand](QTreeWidgetItem* n) {
            n->setExpanded(true);
            for (int i = 0; i < n->childCount(); ++i) expand(n->child(i));
        };
        if (QTreeWidgetItem* n = focusedNode()) expand(n);
    });
    connect(miCollapseAll, &QAction::triggered, this, [this] {
        std::function<void(QTreeWidgetItem*)> collapse = [&collapse](QTreeWidgetItem* n) {
            for (int i = 0; i < n->childCount(); ++i) collapse(n->child(i));
            n->setExpanded(false);
        };
        if (QTreeWidgetItem* n = focusedNode()) collapse(n);
    });
    connect(btnSaveComment, &QPushButton::clicked, this, [this] { btnSaveCommentClick(); });
    connect(btnCancelComm, &QPushButton::clicked, this, [this] { btnCancelCommClick(); });
    connect(cbShowClosed, &QCheckBox::clicked, this, [this] { ReloadFromCheck(); });
    for (QRadioButton* rb : {rbShowCurrent, rbShowAll, rbShowCPTasks, rbShowAllTasks})
        connect(rb, &QRadioButton::clicked, this, [this] {
            timer(false);
            prePageNum = 0;
            timer(true);
        });
    connect(rbDocLV, &QRadioButton::toggled, this, [this](bool on) {
        if (on) edtPageNum->setEnabled(false);
    });
    connect(rbPageLV, &QRadioButton::toggled, this, [this](bool on) {
        if (on) edtPageNum->setEnabled(true);
    });
    connect(edtPageNum, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int page = edtPageNum->text().trimmed().toInt(&ok);
        if (!ok || page < 1) edtPageNum->setText(QStringLiteral("1"));
    });
    connect(VSTNotes, &QTreeWidget::itemClicked, this, [this] {
        isEmptyNodeAtXY = false;
        VSTNotesClick();
    });
    connect(VSTNotes, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (isOperating) return;
        QTreeWidgetItem* node = VSTNotes->itemAt(pos);
        if (node) VSTNotes->setCurrentItem(node);
        isEmptyNodeAtXY = !node;
        VSTNotesClick();
        pmNotesTreePopup();
        pmNotesTree->popup(VSTNotes->viewport()->mapToGlobal(pos));
    });
    connect(tbtnAddTask, &QToolButton::clicked, this, [this] { tbtnAddTaskClick(); });
    connect(tbtnEditTask, &QToolButton::clicked, this, [this] { tbtnEditTaskClick(); });
    connect(tbtnDelTask, &QToolButton::clicked, this, [this] { tbtnDelTaskClick(); });
    connect(miNewTask, &QAction::triggered, this, [this] { tbtnAddTaskClick(); });
    connect(miEditTask, &QAction::triggered, this, [this] { tbtnEditTaskClick(); });
    connect(miDelTask, &QAction::triggered, this, [this] { tbtnDelTaskClick(); });
    connect(LVTasks, &QTreeWidget::itemSelectionChanged, this, [this] { LVTasksChange(); });
    connect(LVTasks, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (tbtnEditTask->isEnabled()) tbtnEditTaskClick();
    });
    connect(LVTasks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* row = LVTasks->itemAt(pos);
        if (row) LVTasks->setCurrentItem(row);
        isEmptyTaskAtXY = !row;
        LVTasksChange();
        pmTaskPopup();
        pmTask->popup(LVTasks->viewport()->mapToGlobal(pos));
    });
    connect(LVTasks->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == nSortColIndex)
            nSortDescOrAsc = -nSortDescOrAsc;
        else
            nSortDescOrAsc = 1;
        nSortColIndex = column;
        LVTasks->sortItems(column, nSortDescOrAsc > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(cbShowClosedTask, &QCheckBox::clicked, this, [this] {
        timer(false);
        if (IsRootItem()) return;
        preHandle = 0;
        prePageNum = 0;
        RefreshPane();
        timer(true);
    });
}

// ---- Helpers ----

void TFrmFlowNotesTasks::timer(bool on) { m_host.SetRefreshTimer(on); }

void TFrmFlowNotesTasks::refreshIndications() { m_host.RefreshIndications(); }

bool TFrmFlowNotesTasks::IsRootItem() const
{
    const TItemNodeInfo* item = ItemNodeInfo;
    if (!item) return false;
    const bool under = item->UnderCurrentView || item->isUnderCurrentView;
    return item->NodeType == ntApplication || item->NodeType == ntCurrent || (item->NodeType == ntSection && under)
        || (item->NodeType == ntPhysicsFolder && under);
}

bool TFrmFlowNotesTasks::IsDocumentItem() const { return IsReviewDocumentItem(ItemNodeInfo); }

bool TFrmFlowNotesTasks::canSee(const TNote& note) const { return !IsNoteHiddenFrom(note, m_context.UserName()); }

bool TFrmFlowNotesTasks::canSee(const TTask& task) const
{
    if (task.isPublic != QLatin1String("0")) return true;
    const QString user = m_context.UserName();
    return !user.isEmpty() && (task.createdBy == user || task.assignedTo == user);
}

bool TFrmFlowNotesTasks::isClosed(const TNote& note) const { return note.Status == TesselConst().NoteCloseValue; }
bool TFrmFlowNotesTasks::isClosed(const TTask& task) const { return task.status == TesselConst().TaskCloseValue; }

TNote* TFrmFlowNotesTasks::noteById(const QString& id)
{
    for (TNote& n : AllNotesList)
        if (n.id == id) return &n;
    return nullptr;
}

const TNote* TFrmFlowNotesTasks::NoteOfNode(const QTreeWidgetItem* node) const
{
    const int kind = kindOf(node);
    if (kind != nkNote && kind != nkReply) return nullptr;
    const QString id = node->data(0, IdRole).toString();
    for (const TNote& n : AllNotesList)
        if (n.id == id) return &n;
    return nullptr;
}

const TTask* TFrmFlowNotesTasks::TaskOfRow(const QTreeWidgetItem* row) const
{
    if (!row) return nullptr;
    const QString id = row->data(0, TaskRole).toString();
    for (const TTask& t : AllTaskList)
        if (t.id == id) return &t;
    return nullptr;
}

QTreeWidgetItem* TFrmFlowNotesTasks::nodeOfNote(const QString& id) const { return GetParentNode(VSTNotes, id); }

QTreeWidgetItem* TFrmFlowNotesTasks::focusedNode() const { return VSTNotes->currentItem(); }

QTreeWidgetItem* TFrmFlowNotesTasks::selectedTaskRow() const
{
    const QList<QTreeWidgetItem*> rows = LVTasks->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

QString TFrmFlowNotesTasks::selectedTaskId() const
{
    const QTreeWidgetItem* row = selectedTaskRow();
    return row ? row->data(0, TaskRole).toString() : QString();
}

int TFrmFlowNotesTasks::currentPage() const { return m_host.CurrentPage(); }

void TFrmFlowNotesTasks::warn(const char* key, const char* fallback)
{
    TalveraMessageDlg(LangText(key, fallback), TalveraCaption(), mtWarning, {mbOK});
}

void TFrmFlowNotesTasks::saveFailed(const QString& what, const std::exception& e)
{
    saveFailed(what, QString::fromUtf8(e.what()));
}

void TFrmFlowNotesTasks::saveFailed(const QString& what, const QString& error)
{
    WriteLog(what + QStringLiteral(" failed: ") + error);
    warn("str.review.save.failed",
         "The review server did not accept the change. What you entered is kept; please try again.");
}

QString TFrmFlowNotesTasks::ItemText(const TItemNodeInfo* item) const
{
    if (!item) return LangText("str.reviewed.notes", "Reviewed Notes");
    auto seq = [](const TSubmissionInfo* s) { return s ? s->SequenceNumber : QString(); };
    switch (item->NodeType) {
    case ntCurrent: {
        const bool cumulative = m_host.CumulativeView();
        return cumulative ? LangText("ectd.cumulative.view", "Cumulative View")
                          : LangText("ectd.current.view", "Current View");
    }
    case ntSubmission:
        return seq(item->SubmInfo);
    case ntSection:
        return item->SectionInfo ? item->SectionInfo->CompositeName : QString();
    case ntLeaf:
        if (!item->LeafInfo) break;
        if (item->LeafInfo->SubmInfo)
            return item->LeafInfo->title + QStringLiteral(" <") + seq(item->LeafInfo->SubmInfo) + QLatin1Char(':')
                + item->LeafInfo->ID + QLatin1Char('>');
        return item->LeafInfo->title + QStringLiteral(" <") + item->LeafInfo->ID + QLatin1Char('>');
    case ntPhysicsFolder:
        if (item->ANeESObj) return item->ANeESObj->DisplayString;
        break;
    case ntSTFCompositeSection:
        if (item->STFLeafInfo)
            return QLatin1Char('<') + item->STFLeafInfo->STFStudyID + QStringLiteral("> ")
                + item->STFLeafInfo->STFTitle;
        break;
    case ntSTFSection:
        if (item->STFLeafInfo) return ReviewStudyTagText(*item);
        break;
    case ntSTFLeaf: {
        if (!item->STFLeafInfo || item->STFDocContentIndex < 0
            || std::size_t(item->STFDocContentIndex) >= item->STFLeafInfo->STFDocContentList.size())
            break;
        const TSTFDocContent* entry = item->STFLeafInfo->STFDocContentList[std::size_t(item->STFDocContentIndex)];
        const TLeafInfo* linked = entry ? entry->LinkLeafInfo : nullptr;
        if (!linked) break;
        const QString where = linked->SubmInfo ? seq(linked->SubmInfo) + QLatin1Char(':') : QString();
        return linked->title + QStringLiteral(" <") + where + item->STFLeafInfo->STFStudyID + QLatin1Char(':')
            + linked->ID + QLatin1Char('>');
    }
    case ntPhysicsFile:
        if (item->ANeESObj)
            return item->ANeESObj->DisplayString + QStringLiteral(" <") + item->ANeESObj->SequenceNum
                + QLatin1Char('>');
        if (item->PhysicsFileInfo) return item->PhysicsFileInfo->FileName;
        break;
    default:
        break;
    }
    const TItemNodeTexts& texts = item->Texts();
    return texts.displayText.isEmpty() ? texts.nodeDisplayStr : texts.displayText;
}

QString TFrmFlowNotesTasks::NoteNodeText(const TNote& note, bool withPage) const
{
    QString text = FormatMDYDateTimeText(note.createTime) + QLatin1Char(' ') + LangText("str.post.by", "posted by")
        + QLatin1Char(' ') + m_context.DisplayName(note.author);
    if (withPage && !note.annotatedObject.pageNum.isEmpty())
        text += QLatin1Char(' ') + LangText("str.in.page", "in page") + QLatin1Char(' ') + note.annotatedObject.pageNum;
    QString comment = note.comment;
    comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text + QLatin1Char('\n') + comment;
}

void TFrmFlowNotesTasks::SetNoteBtnsEnabled(bool isEnabled)
{
    for (QToolButton* b : {tbtnNew, tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(isEnabled);
}

void TFrmFlowNotesTasks::SetTaskBtnsEnabled(bool isEnabled)
{
    for (QToolButton* b : {tbtnAddTask, tbtnEditTask, tbtnDelTask}) b->setEnabled(isEnabled);
}

void TFrmFlowNotesTasks::SetNoteButtonsByPrivilege()
{
    const bool may = m_context.NotePrivilege() == QLatin1String("2");
    tbtnNew->setEnabled(may && !IsRootItem());
    for (QToolButton* b : {tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(false);
}

void TFrmFlowNotesTasks::SetTreeControlsEnabled(bool enabled)
{
    VSTNotes->setEnabled(enabled);
    cbShowClosed->setEnabled(enabled);
    if (ShowNoteOrTask == swNote) {
        rbShowCurrent->setEnabled(enabled);
        rbShowAll->setEnabled(enabled);
    }
}

void TFrmFlowNotesTasks::ClearAllElements()
{
    VSTNotes->clear();
    LVTasks->clear();
    m_taskRowToSelect.clear();
    lbDocInfo->clear();
    // A note being written keeps its text.
    if (!isOperating) MMNote->clear();
    AllNotesList.clear();
    CurrentList.clear();
    AllTaskList.clear();
    CurrentTaskList.clear();
}

void TFrmFlowNotesTasks::ForgetItem(const TItemNodeInfo* item)
{
    if (!item || item != ItemNodeInfo) return;
    CancelRead();
    ItemNodeInfo = nullptr;
    preHandle = 0;
    prePageNum = 0;
    ClearAllElements();
}

// ---- Refresh ----

void TFrmFlowNotesTasks::RefreshPane()
{
    SetNoteButtonsByPrivilege();
    if (IsNoteMode()) {
        if (VSTNotes->isEnabled() && isVisible()) VSTNotes->setFocus();
        pcNotesAndTasks->blockSignals(true);
        pcNotesAndTasks->setCurrentWidget(tsReviewNotes);
        pcNotesAndTasks->blockSignals(false);
        RefreshNotesTree();
        // A note that stays selected through the refresh sends no click: the buttons follow the
        // selection there is now (none while the notes are read again).
        if (!ListsLoading() && !isOperating) {
            QTreeWidgetItem* node = focusedNode();
            SetNoteButtonsForNode(node && node->isSelected() ? node : nullptr);
        }
        return;
    }
    if (ShowNoteOrTask == swNone) return;
    pcNotesAndTasks->blockSignals(true);
    pcNotesAndTasks->setCurrentWidget(tsReviewTasks);
    pcNotesAndTasks->blockSignals(false);
    if (!m_context.CurrentUser()) return;
    RefreshTasks();
    // A row that stays selected through the refresh sends no selection signal: the buttons follow
    // the selection there is now.
    isEmptyTaskAtXY = !selectedTaskRow();
    SetTaskButtonsForRow();
}

void TFrmFlowNotesTasks::FetchKey()
{
    AnnotatedObject = m_context.KeyOfItem(ItemNodeInfo);
    const std::shared_ptr<TOpenedApplication> shown = m_context.Document ? m_context.Document() : nullptr;
    if (AnnotatedObject && m_context.Catalog && shown && shown->BackboneInfoManager)
        AnnotatedObject->eCTDPath = m_context.Catalog->HandoffInfo->TesselECTDPath;
}

void TFrmFlowNotesTasks::RefreshNotesTree()
{
    lbDocInfo->setText(ItemText(ItemNodeInfo));
    if (!ItemNodeInfo || !ItemNodeInfo->Texts().NotLeafInfo.isEmpty()) return;
    const bool showClosed = cbShowClosed->isChecked();
    if (ShowNoteOrTask == swNote) {
        rbShowCurrent->setEnabled(true);
        rbShowAll->setEnabled(true);
        const quintptr h = m_host.ActiveTabHandle();
        if (h != preHandle) {
            preHandle = h;
            CancelRead();
            FetchKey();
            AllNotesList.clear();
            CurrentList.clear();
            if (!AnnotatedObject) return;
            VSTNotes->clear();
            if (m_context.Service) {
                ReadNotesOfItem([this] {
                    VSTNotes->clear();
                    ShowNotesOfPage();
                });
                return;
            }
        }
        // While the notes are read, their answer shows them.
        if (!ListsLoading()) ShowNotesOfPage();
        return;
    }
    if (ShowNoteOrTask == swNoteWithoutDoc && preHandle == 0) {
        preHandle = 1;
        CancelRead();
        FetchKey();
        AllNotesList.clear();
        rbShowCurrent->setEnabled(false);
        rbShowAll->setEnabled(false);
        rbShowAll->setChecked(true);
        if (AnnotatedObject && m_context.Service) {
            VSTNotes->clear();
            ReadNotesOfItem([this] { BuildAllNotesTree(cbShowClosed->isChecked()); });
            return;
        }
        BuildAllNotesTree(showClosed);
    }
}

void TFrmFlowNotesTasks::ShowNotesOfPage()
{
    const int p = currentPage();
    if (p == prePageNum) return;
    VSTNotes->clear();
    MMNote->clear();
    if (AllNotesList.isEmpty()) return;
    prePageNum = p;
    if (rbShowCurrent->isChecked())
        ShowNotesToTree(cbShowClosed->isChecked());
    else
        BuildAllNotesTree(cbShowClosed->isChecked());
}

int TFrmFlowNotesTasks::placeNotes(const QList<int>& order, bool ShowClosed, bool allNotes, QTreeWidgetItem* root)
{
    QHash<QString, QTreeWidgetItem*> pageNodes;
    QTreeWidgetItem* documentNode = nullptr;
    const bool groupByPage = !allNotes || IsDocumentItem();
    int passes = 0;
    for (; passes < kMaxPasses; ++passes) {
        bool pending = false;
        for (int index : order) {
            TNote& note = AllNotesList[index];
            if (isClosed(note) && !ShowClosed) continue;
            if (note.hasAddedToTree) continue;
            pending = true;
            // Private notes of other users are never placed.
            if (!canSee(note)) continue;
            QTreeWidgetItem* parent = nullptr;
            const bool reply = !note.pid.isEmpty() && note.pid != QLatin1String("0");
            if (reply) {
                parent = nodeOfNote(note.pid);
                if (!parent) continue; // waits for its parent, at most until the last pass
            } else if (groupByPage) {
                const QString page = note.annotatedObject.pageNum;
                if (page.isEmpty() && allNotes) {
                    if (!documentNode) {
                        documentNode = new QTreeWidgetItem(root, {LangText("str.document.level", "Document Level")});
                        documentNode->setData(0, KindRole, nkDocument);
                        documentNode->setData(0, PageRole, QStringLiteral("0"));
                    }
                    parent = documentNode;
                } else {
                    QTreeWidgetItem*& node = pageNodes[page];
                    if (!node) {
                        const QString text = LangText("str.pages", "Page ") + page;
                        node = root ? new QTreeWidgetItem(root, {text}) : new QTreeWidgetItem(VSTNotes, {text});
                        node->setData(0, KindRole, nkPage);
                        node->setData(0, PageRole, page);
                    }
                    parent = node;
                }
            } else {
                parent = root;
            }
            auto* node = parent ? new QTreeWidgetItem(parent, {NoteNodeText(note, allNotes)})
                                : new QTreeWidgetItem(VSTNotes, {NoteNodeText(note, allNotes)});
            node->setData(0, KindRole, reply ? nkReply : nkNote);
            node->setData(0, IdRole, note.id);
            node->setData(0, PageRole, note.annotatedObject.pageNum);
            if (isClosed(note)) node->setForeground(0, Qt::gray);
            note.hasAddedToTree = true;
        }
        if (!pending) break;
    }
    return passes;
}

void TFrmFlowNotesTasks::ShowNotesToTree(bool ShowClosed)
{
    VSTNotes->clear();
    CurrentList.clear();
    // Notes of other pages count as placed.
    for (TNote& n : AllNotesList) n.hasAddedToTree = true;
    const QList<int> order = GetCurrentNotesList(AllNotesList, CurrentList, prePageNum, m_context.UserName());
    placeNotes(order, ShowClosed, false, nullptr);
    VSTNotes->expandAll();
}

void TFrmFlowNotesTasks::BuildAllNotesTree(bool ShowClosed)
{
    VSTNotes->clear();
    if (AllNotesList.isEmpty()) return;
    std::stable_sort(AllNotesList.begin(), AllNotesList.end(), [](const TNote& a, const TNote& b) {
        const int pa = pageNumberOf(a.annotatedObject.pageNum), pb = pageNumberOf(b.annotatedObject.pageNum);
        if (pa != pb) return pa < pb;
        return ParseReviewDateTime(a.createTime) > ParseReviewDateTime(b.createTime);
    });
    // Notes hidden from this user count as placed.
    InitAllNotesList(AllNotesList, m_context.UserName());
    QList<int> order;
    for (int i = 0; i < AllNotesList.size(); ++i) order.append(i);
    auto* root = new QTreeWidgetItem(VSTNotes, {ItemText(ItemNodeInfo)});
    root->setData(0, KindRole, nkRoot);
    placeNotes(order, ShowClosed, true, root);
    VSTNotes->expandAll();
}

// ---- Selection and popup ----

void TFrmFlowNotesTasks::VSTNotesClick()
{
    if (isOperating) return;
    QTreeWidgetItem* node = isEmptyNodeAtXY ? nullptr : focusedNode();
    miDeleteNote->setVisible(true);
    miReplyNote->setVisible(true);
    miEditNote->setVisible(true);
    if (!node) {
        VSTNotes->clearSelection();
        SetNoteButtonsForNode(nullptr);
        return;
    }
    SetNoteButtonsForNode(node);
    const TNote* note = NoteOfNode(node);
    if (!note) {
        const int kind = kindOf(node);
        if (kind == nkPage) {
            isDocOrPage = pageNumberOf(node->data(0, PageRole).toString());
            prePageNum = isDocOrPage;
        } else if (kind == nkDocument) {
            isDocOrPage = 0;
        } else {
            isDocOrPage = currentPage();
        }
    } else {
        if (isClosed(*note))
            for (QAction* a : {miReplyNote, miEditNote, miDeleteNote}) a->setVisible(false);
        MMNote->setPlainText(note->comment);
        MMNote->moveCursor(QTextCursor::End);
        (note->isPublic == QLatin1String("1") ? rbPublic : rbPrivate)->setChecked(true);
        if (!note->annotatedObject.pageNum.isEmpty()) {
            rbPageLV->setChecked(true);
            edtPageNum->setText(note->annotatedObject.pageNum);
            edtPageNum->setEnabled(true);
            if (ShowNoteOrTask == swNote && rbShowAll->isChecked())
                prePageNum = pageNumberOf(note->annotatedObject.pageNum);
        } else {
            rbDocLV->setChecked(true);
            edtPageNum->setEnabled(false);
        }
    }
}

void TFrmFlowNotesTasks::SetNoteButtonsForNode(const QTreeWidgetItem* node)
{
    const bool may = m_context.NotePrivilege() == QLatin1String("2") && !IsRootItem();
    tbtnNew->setEnabled(may);
    const TNote* note = node ? NoteOfNode(node) : nullptr;
    // Only a note that is still open is answered; only its author changes or deletes it.
    const bool open = may && note && !isClosed(*note);
    const bool author = open && note->author == m_context.UserName();
    tbtnReply->setEnabled(open);
    tbtnEdit->setEnabled(author);
    tbtnDelete->setEnabled(author);
}

void TFrmFlowNotesTasks::pmNotesTreePopup()
{
    miCloseNote->setVisible(false);
    miReopenNote->setVisible(false);
    miCloseSep->setVisible(false);
    QTreeWidgetItem* node = focusedNode();
    const bool hasChildren = node && node->childCount() > 0;
    miExpandAll->setVisible(!node || hasChildren);
    miCollapseAll->setVisible(!node || hasChildren);
    miNewNote->setVisible(tbtnNew->isEnabled());
    miEditNote->setVisible(tbtnEdit->isEnabled());
    miReplyNote->setVisible(tbtnReply->isEnabled());
    miDeleteNote->setVisible(tbtnDelete->isEnabled());
    const TNote* note = NoteOfNode(node);
    if (m_context.NotePrivilege() == QLatin1String("2") && note) {
        miNewNote->setVisible(false);
        if (note->author == m_context.UserName()) {
            (isClosed(*note) ? miReopenNote : miCloseNote)->setVisible(true);
            miCloseSep->setVisible(true);
        }
    }
}

// ---- Writing notes ----

void TFrmFlowNotesTasks::SetLevelForNew(QRadioButton* doc, QRadioButton* page, QLineEdit* pageEdit, QGroupBox* level)
{
    level->setEnabled(true);
    doc->setEnabled(true);
    if (!IsDocMode()) {
        doc->setChecked(true);
        page->setEnabled(false);
        pageEdit->setEnabled(false);
    } else {
        page->setEnabled(true);
        page->setChecked(true);
        pageEdit->setEnabled(true);
        pageEdit->setText(QString::number(std::max(1, currentPage())));
    }
    if (AddToDocLVAuto) doc->setChecked(true);
}

void TFrmFlowNotesTasks::tbtnNewClick()
{
    // One change at a time goes to the server.
    if (m_callRunning) return;
    if (m_context.NotePrivilege() != QLatin1String("2") || IsRootItem() || !ItemNodeInfo) return;
    if (!AnnotatedObject) FetchKey();
    if (!AnnotatedObject) return;
    isOperating = true;
    pnNote->show();
    timer(false);
    SetTreeControlsEnabled(false);
    SetNoteBtnsEnabled(false);
    MMNote->clear();
    MMNote->setReadOnly(false);
    MMNote->setFocus();
    CurrentNote = TNote();
    CurrentNote.Status = TesselConst().NoteOpenValue;
    ASaveFromType = sftNew;
    if (!IsDocMode()) isDocOrPage = 0;
    SetLevelForNew(rbDocLV, rbPageLV, edtPageNum, gbLevel);
    if (isDocOrPage == 0) {
        rbDocLV->setChecked(true);
    } else {
        rbPageLV->setChecked(true);
        rbPageLV->setEnabled(true);
        edtPageNum->setEnabled(true);
        edtPageNum->setText(QString::number(isDocOrPage));
    }
    if (!IsDocumentItem()) gbLevel->setEnabled(false);
    gbPP->setEnabled(true);
    rbPublic->setEnabled(true);
    rbPrivate->setEnabled(true);
}

void TFrmFlowNotesTasks::tbtnReplyClick()
{
    if (m_callRunning) return;
    const TNote* parent = NoteOfNode(focusedNode());
    if (!parent || m_context.NotePrivilege() != QLatin1String("2") || isClosed(*parent) || IsRootItem()) return;
    const TNote parentNote = *parent;
    tbtnNewClick();
    if (!isOperating) return;
    CurrentNote.pid = parentNote.id;
    CurrentNote.annotatedObject.pageNum = parentNote.annotatedObject.pageNum;
    ASaveFromType = sftReply;
    (parentNote.isPublic == QLatin1String("1") ? rbPublic : rbPrivate)->setChecked(true);
    gbPP->setEnabled(false);
    if (!parentNote.annotatedObject.pageNum.isEmpty()) {
        rbPageLV->setChecked(true);
        edtPageNum->setText(parentNote.annotatedObject.pageNum);
    } else {
        rbDocLV->setChecked(true);
    }
    gbLevel->setEnabled(false);
}

void TFrmFlowNotesTasks::tbtnEditClick()
{
    if (m_callRunning) return;
    const TNote* selected = NoteOfNode(focusedNode());
    if (!selected || m_context.NotePrivilege() != QLatin1String("2") || IsRootItem()) return;
    // Only the author may change a note, and only while it is open.
    if (selected->author != m_context.UserName() || isClosed(*selected)) {
        WriteLog(QStringLiteral("A note of another user or a closed note cannot be edited."));
        return;
    }
    const TNote note = *selected;
    tbtnNewClick();
    if (!isOperating) return;
    MMNote->setPlainText(note.comment.trimmed());
    MMNote->moveCursor(QTextCursor::End);
    CurrentNote = note;
    CurrentNote.hasAddedToTree = false;
    ASaveFromType = sftEdit;
    (note.isPublic == QLatin1String("1") ? rbPublic : rbPrivate)->setChecked(true);
    if (!note.annotatedObject.pageNum.isEmpty()) {
        rbPageLV->setChecked(true);
        edtPageNum->setText(note.annotatedObject.pageNum);
    } else {
        rbDocLV->setChecked(true);
    }
    if (!IsDocumentItem()) gbLevel->setEnabled(false);
    bool hasReplies = false;
    for (const TNote& n : AllNotesList)
        if (n.pid == note.id) hasReplies = true;
    const bool reply = !note.pid.isEmpty() && note.pid != QLatin1String("0");
    if (reply || hasReplies) {
        gbPP->setEnabled(false);
        gbLevel->setEnabled(false);
    }
}

void TFrmFlowNotesTasks::btnSaveCommentClick()
{
    if (!isOperating || m_saving || m_callRunning || !AnnotatedObject || !m_context.Service) return;
    btnSaveComment->setEnabled(false);
    btnCancelComm->setEnabled(false);
    auto again = [this] {
        btnSaveComment->setEnabled(true);
        btnCancelComm->setEnabled(true);
    };
    // The rights and the authorship are asked again: they may have changed since the editor
    // opened.
    if (m_context.NotePrivilege() != QLatin1String("2")
        || (ASaveFromType == sftEdit && CurrentNote.author != m_context.UserName())) {
        WriteLog(QStringLiteral("The note was not saved: the user may not change it."));
        again();
        return;
    }
    if (rbPageLV->isChecked()) {
        const QString pageText = edtPageNum->text().trimmed();
        if (pageText.isEmpty()) {
            warn("str.page.number.is.required", "Please enter the page number.");
            edtPageNum->setFocus();
            return again();
        }
        bool ok = false;
        const int page = pageText.toInt(&ok);
        const int count = ItemNodeInfo ? ItemNodeInfo->PDFPageCount : 0;
        if (count > 0 && (!ok || page < 1 || page > count)) {
            warn("str.input.valid.page.number", "Please enter a valid page number.");
            edtPageNum->setFocus();
            return again();
        }
    }
    QString comment = MMNote->toPlainText().trimmed();
    comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    comment.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (ReviewAnsiByteLength(comment) > kReviewMaxTextBytes) {
        warn("str.exceed.max.length", "The text is longer than 2000 characters.");
        return again();
    }
    TNote note = CurrentNote;
    note.comment = comment;
    note.isValid = QStringLiteral("1");
    note.isPublic = rbPrivate->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    if (ASaveFromType != sftEdit) {
        note.author = m_context.UserName();
        note.createTime = FormatReviewDateTime(QDateTime::currentDateTime());
    }
    note.annotatedObject = *AnnotatedObject;
    note.annotatedObject.pageNum = rbPageLV->isChecked() ? edtPageNum->text().trimmed() : QString();
    if (!IsDocMode() && !IsDocumentItem()) note.annotatedObject.pageNum.clear();
    if (ItemNodeInfo && ItemNodeInfo->NodeType == ntLeaf && ItemNodeInfo->LeafInfo)
        note.annotatedObject.relativePath = GetLeafRelativePath(ItemNodeInfo->LeafInfo);
    else if (ItemNodeInfo && ItemNodeInfo->NodeType == ntPhysicsFile && ItemNodeInfo->ANeESObj)
        note.annotatedObject.relativePath = ItemNodeInfo->ANeESObj->RelativePath;
    StartNoteSave(note);
}

void TFrmFlowNotesTasks::StartNoteSave(const TNote& note)
{
    ShowSaving(true);
    auto saved = std::make_shared<TNote>(note);
    const bool started = StartReviewCall(
        QString(), [saved](TTesselInterface& service) { saved->id = service.SaveNote(*saved); },
        [this, saved](const QString& error) {
            if (error.isEmpty())
                NoteSaved(*saved);
            else
                NoteNotSaved(error);
        });
    if (!started) ShowSaving(false);
}

bool TFrmFlowNotesTasks::StartReviewCall(const QString& busyText, std::function<void(TTesselInterface&)> call,
                                         std::function<void(const QString& error)> done)
{
    if (m_callRunning || !m_context.Service) return false;
    if (!m_callWorker) {
        m_callWorker = new TWorker(this);
        m_callWorker->setObjectName(QStringLiteral("ReviewCallWorker"));
    }
    // The call before has handed over its result; the end of its run may still be on its way.
    if (m_callWorker->IsRunning()) m_callWorker->Shutdown();
    ShowCallRunning(true, busyText);
    // The worker calls through a copy of the session's client: the session may end meanwhile.
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    const bool started =
        m_callWorker->Start([this, service, call = std::move(call), done = std::move(done), busyText](TWorker& w) {
            QString error;
            try {
                call(*service);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                if (error.isEmpty()) error = QStringLiteral("unknown error");
            }
            w.Post([this, done, error, busyText] {
                if (m_destroying) return;
                ShowCallRunning(false, busyText);
                done(error);
                emit reviewCallEnded(error.isEmpty());
            });
        });
    if (!started) ShowCallRunning(false, busyText);
    return started;
}

void TFrmFlowNotesTasks::ReadNotesOfItem(std::function<void()> shown)
{
    auto notes = std::make_shared<QList<TNote>>();
    const TAnnotatedObject key = *AnnotatedObject;
    StartRead([notes, key](TTesselInterface& service) { *notes = service.QueryNotes(key); },
              [this, notes, shown = std::move(shown)](const QString& error) {
                  if (!error.isEmpty()) WriteLog(QStringLiteral("GetAllNotes failed: ") + error);
                  AllNotesList = *notes;
                  shown();
              });
}

void TFrmFlowNotesTasks::StartRead(std::function<void(TTesselInterface&)> read,
                                   std::function<void(const QString& error)> shown)
{
    if (!m_reads) m_reads = new TReviewReads(this);
    ShowLoading(true);
    // The worker reads through a copy of the session's client: the session may end meanwhile.
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    m_reads->Start([service, read = std::move(read)] { read(*service); },
                   [this, shown = std::move(shown)](const QString& error) {
                       if (m_destroying) return;
                       ShowLoading(false, error);
                       shown(error);
                       emit readEnded();
                   });
}

bool TFrmFlowNotesTasks::ListsLoading() const { return m_reads && m_reads->IsLoading(); }

bool TFrmFlowNotesTasks::IsLoading() const { return ListsLoading() || IsReadingTaskLists(); }

void TFrmFlowNotesTasks::CancelRead()
{
    if (!m_reads) return;
    m_reads->Cancel();
    ShowLoading(false);
}

void TFrmFlowNotesTasks::ShowLoading(bool loading, const QString& error)
{
    // The window says "Loading..." while any of its reads runs.
    loading = loading || IsLoading();
    ShowReviewReadState(lbReadState, loading, error);
    for (QTreeWidget* list : {VSTNotes, LVTasks}) {
        if (loading)
            list->setCursor(Qt::BusyCursor);
        else
            list->unsetCursor();
    }
}

QString TFrmFlowNotesTasks::RunReviewCallAndWait(const QString& busyText, std::function<void(TTesselInterface&)> call)
{
    QEventLoop loop;
    bool answered = false;
    QString result;
    const bool started = StartReviewCall(busyText, std::move(call), [&](const QString& error) {
        result = error;
        answered = true;
        loop.quit();
    });
    if (!started) return QStringLiteral("another change is still with the review server");
    if (!answered) loop.exec();
    return result;
}

void TFrmFlowNotesTasks::ShowCallRunning(bool running, const QString& busyText)
{
    m_callRunning = running;
    // The commands that write wait for the answer; the trees and the other tab stay usable.
    ToolBarNote->setEnabled(!running);
    ToolBarTask->setEnabled(!running && !IsReadingTaskLists());
    btnRefresh->setEnabled(!running);
    if (!busyText.isEmpty()) {
        lbCallState->setText(busyText);
        lbCallState->setVisible(running);
    }
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFrmFlowNotesTasks::ShowSaving(bool saving)
{
    m_saving = saving;
    lbSaveState->setVisible(saving);
    btnSaveComment->setEnabled(!saving);
    btnCancelComm->setEnabled(!saving);
    MMNote->setReadOnly(saving);
    if (saving)
        pnNote->setCursor(Qt::BusyCursor);
    else
        pnNote->unsetCursor();
}

void TFrmFlowNotesTasks::NoteNotSaved(const QString& error)
{
    ShowSaving(false);
    // The editor stays open with the text.
    saveFailed(QStringLiteral("SaveNote"), error);
    emit noteSaveEnded(false);
}

void TFrmFlowNotesTasks::NoteSaved(TNote note)
{
    ShowSaving(false);
    if (ASaveFromType == sftEdit) {
        if (TNote* stored = noteById(note.id)) *stored = note;
    } else {
        AllNotesList.append(note);
    }
    SetTreeControlsEnabled(true);
    preHandle = 0;
    prePageNum = 0;
    MMNote->setReadOnly(true);
    MMNote->clear();
    refreshIndications();
    RefreshPane();
    timer(true);
    pnNote->hide();
    isOperating = false;
    SetNoteButtonsByPrivilege();
    emit noteSaveEnded(true);
}

void TFrmFlowNotesTasks::btnCancelCommClick()
{
    if (m_saving) return;
    SetTreeControlsEnabled(true);
    SetNoteButtonsByPrivilege();
    isOperating = false;
    MMNote->setReadOnly(true);
    VSTNotesClick();
    pnNote->hide();
    timer(true);
}

void TFrmFlowNotesTasks::FinishNoteChange()
{
    refreshIndications();
    if (IsRootItem()) return;
    timer(false);
    preHandle = 0;
    prePageNum = 0;
    RefreshPane();
    timer(true);
}

void TFrmFlowNotesTasks::tbtnDeleteClick()
{
    if (m_callRunning) return;
    const TNote* selected = NoteOfNode(focusedNode());
    if (!selected || !m_context.Service) return;
    // Closed notes are left alone; only the author with the note right deletes.
    if (isClosed(*selected)) return;
    if (m_context.NotePrivilege() != QLatin1String("2") || selected->author != m_context.UserName()) {
        WriteLog(QStringLiteral("A note of another user cannot be deleted."));
        return;
    }
    if (TalveraMessageDlg(LangText("str.confirm.delete.selected.note", "Do you want to delete the selected note?"),
                          TalveraCaption(), mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return;
    timer(false);
    CurrentNote = *selected;
    preHandle = 0;
    prePageNum = 0;
    const TNote doomed = CurrentNote;
    const bool started = StartReviewCall(
        LangText("str.deleting.note", "Deleting the note..."),
        [doomed](TTesselInterface& service) { service.DeleteNote(doomed); },
        [this](const QString& error) {
            if (!error.isEmpty()) saveFailed(QStringLiteral("DeleteNote"), error);
            MMNote->clear();
            refreshIndications();
            RefreshPane();
            timer(true);
        });
    if (!started) timer(true);
}

void TFrmFlowNotesTasks::SetNoteClosed(bool close)
{
    if (m_callRunning) return;
    TNote* selected = const_cast<TNote*>(NoteOfNode(focusedNode()));
    if (!selected || !m_context.Service) return;
    if (m_context.NotePrivilege() != QLatin1String("2") || selected->author != m_context.UserName()) {
        WriteLog(QStringLiteral("A note of another user cannot be closed or reopened."));
        return;
    }
    TNote changed = *selected;
    changed.Status = close ? TesselConst().NoteCloseValue : TesselConst().NoteOpenValue;
    StartReviewCall(
        close ? LangText("str.closing.note", "Closing the note...")
              : LangText("str.reopening.note", "Reopening the note..."),
        [changed](TTesselInterface& service) { service.SaveNote(changed); },
        [this, changed](const QString& error) {
            if (!error.isEmpty()) return saveFailed(QStringLiteral("SaveNote"), error);
            // The lists may have been read again meanwhile: the note is found by its id.
            if (TNote* stored = noteById(changed.id)) stored->Status = changed.Status;
            FinishNoteChange();
        });
}

// ---- Window events ----

void TFrmFlowNotesTasks::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmFlowNotesTasks::FormShow()
{
    timer(false);
    const bool showClosed = m_host.ShowClosedByDefault();
    cbShowClosed->setChecked(showClosed);
    cbShowClosedTask->setChecked(showClosed);
    RefreshPane();
    timer(true);
    isOperating = false;
    if (IsNoteMode()) VSTNotes->setFocus();
    if (IsRootItem()) {
        tbtnNew->setEnabled(false);
        tbtnAddTask->setEnabled(false);
    }
}

void TFrmFlowNotesTasks::closeEvent(QCloseEvent* event)
{
    if (pcNotesAndTasks->currentWidget() == tsReviewNotes) SetTreeControlsEnabled(true);
    pnNote->hide();
    isOperating = false;
    timer(false);
    event->accept();
    hide();
}

void TFrmFlowNotesTasks::pcNotesAndTasksChange()
{
    timer(false);
    if (IsRootItem()) return;
    const bool notes = pcNotesAndTasks->currentWidget() == tsReviewNotes;
    if (notes) {
        if (ShowNoteOrTask == swTask) ShowNoteOrTask = swNote;
        if (ShowNoteOrTask == swTaskWithoutDoc) ShowNoteOrTask = swNoteWithoutDoc;
    } else {
        if (ShowNoteOrTask == swNote) ShowNoteOrTask = swTask;
        if (ShowNoteOrTask == swNoteWithoutDoc) ShowNoteOrTask = swTaskWithoutDoc;
    }
    preHandle = 0;
    prePageNum = 0;
    RefreshPane();
    timer(true);
}

void TFrmFlowNotesTasks::ReloadFromCheck()
{
    timer(false);
    if (IsRootItem()) return;
    preHandle = 0;
    prePageNum = 0;
    RefreshPane();
    timer(true);
}

void TFrmFlowNotesTasks::TimerRefreshNotesTimer()
{
    if (!isVisible() || isOperating) return;
    if (!IsDocMode()) {
        if (!ItemNodeInfo) ItemNodeInfo = m_host.FocusedTreeItem();
        if (!ItemNodeInfo) return;
        if (IsNoteMode())
            RefreshNotesTree();
        else
            RefreshTasks();
        return;
    }
    const PItemNodeInfo tab = m_host.ActiveTabRecord();
    if (!tab) return;
    QString name;
    if (tab->NodeType == ntLeaf && tab->LeafInfo)
        name = tab->LeafInfo->xlink_href;
    else if (tab->NodeType == ntPhysicsFile && tab->PhysicsFileInfo)
        name = tab->PhysicsFileInfo->FileName;
    else if (tab->NodeType == ntSTFLeaf && tab->STFLeafInfo)
        name = tab->STFLeafInfo->STFFileName;
    if (!name.toLower().endsWith(QLatin1String(".pdf"))) return;
    if (!ItemNodeInfo) ItemNodeInfo = tab;
    if (ShowNoteOrTask == swNote)
        RefreshNotesTree();
    else
        RefreshTasks();
}

// ---- Tasks ----

void TFrmFlowNotesTasks::RefreshTasks()
{
    lbDocInfo->setText(ItemText(ItemNodeInfo));
    if (!ItemNodeInfo || !ItemNodeInfo->Texts().NotLeafInfo.isEmpty()) return;
    // Reads the item's tasks; `shown` follows with them in AllTaskList (at once without a server).
    auto fetch = [this](std::function<void()> shown) {
        CancelRead();
        FetchKey();
        AllTaskList.clear();
        if (!AnnotatedObject || !m_context.Service) return shown();
        if (LVTasks->topLevelItemCount() > 0) m_taskRowToSelect = selectedTaskId();
        LVTasks->clear();
        auto tasks = std::make_shared<QList<TTask>>();
        const TAnnotatedObject key = *AnnotatedObject;
        StartRead([tasks, key](TTesselInterface& service) { *tasks = service.GetAllTasks(key); },
                  [this, tasks, shown](const QString& error) {
                      if (!error.isEmpty()) WriteLog(QStringLiteral("GetAllTasks failed: ") + error);
                      AllTaskList = *tasks;
                      shown();
                  });
    };
    if (ShowNoteOrTask == swTask) {
        rbShowCPTasks->setEnabled(true);
        rbShowAllTasks->setEnabled(true);
        const quintptr h = m_host.ActiveTabHandle();
        if (h != preHandle) {
            preHandle = h;
            fetch([this] {
                LVTasks->clear();
                ShowTasksOfPage();
            });
            return;
        }
        // While the tasks are read, their answer shows them.
        if (!ListsLoading()) ShowTasksOfPage();
        return;
    }
    if (ShowNoteOrTask == swTaskWithoutDoc && preHandle == 0) {
        preHandle = 1;
        rbShowCPTasks->setEnabled(false);
        rbShowAllTasks->setEnabled(false);
        rbShowAllTasks->setChecked(true);
        fetch([this] { FillTaskList(AllTaskList); });
    }
}

void TFrmFlowNotesTasks::ShowTasksOfPage()
{
    const int p = currentPage();
    if (p == prePageNum || AllTaskList.isEmpty()) return;
    prePageNum = p;
    if (rbShowCPTasks->isChecked()) {
        CurrentTaskList.clear();
        for (const TTask& t : AllTaskList)
            if (t.AnnotatedObject.pageNum == QString::number(p)) CurrentTaskList.append(t);
        FillTaskList(CurrentTaskList);
    } else {
        FillTaskList(AllTaskList);
    }
}

void TFrmFlowNotesTasks::FillTaskList(const QList<TTask>& tasks)
{
    // The task selected before stays selected when the new list shows it.
    const QString reselect = LVTasks->topLevelItemCount() > 0 ? selectedTaskId() : m_taskRowToSelect;
    m_taskRowToSelect.clear();
    LVTasks->clear();
    nOriginalIndex = 5;
    nSortDescOrAsc = 1;
    const bool showClosed = cbShowClosedTask->isChecked();
    for (const TTask& t : tasks) {
        if (isClosed(t) && !showClosed) continue;
        if (!canSee(t)) continue;
        auto* row = new TaskRow(LVTasks);
        row->setText(0, t.taskCategory);
        row->setText(1, t.jobDescription);
        row->setText(2, m_context.DisplayName(t.createdBy));
        row->setText(3, m_context.DisplayName(t.assignedTo));
        row->setText(4, FormatMDYDateTimeText(t.dueDate));
        row->setText(5, FormatMDYDateTimeText(t.createTime));
        row->setText(6, t.status);
        row->setText(7, t.AnnotatedObject.pageNum);
        row->setData(0, TaskRole, t.id);
    }
    if (LVTasks->topLevelItemCount() > 0) {
        // The first sort of the create time is newest first.
        nSortColIndex = nOriginalIndex;
        nSortDescOrAsc = -1;
        LVTasks->sortItems(nOriginalIndex, Qt::DescendingOrder);
    }
    if (reselect.isEmpty()) return;
    for (int i = 0; i < LVTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LVTasks->topLevelItem(i);
        if (row->data(0, TaskRole).toString() != reselect) continue;
        LVTasks->setCurrentItem(row);
        break;
    }
}

void TFrmFlowNotesTasks::SetTaskButtonsForRow()
{
    const TTask* task = TaskOfRow(selectedTaskRow());
    if (!m_context.CurrentUser() || IsRootItem() || m_context.TaskPrivilege() != QLatin1String("2")) {
        SetTaskBtnsEnabled(false);
        return;
    }
    SetTaskBtnsEnabled(true);
    if (!task || isEmptyTaskAtXY) {
        tbtnEditTask->setEnabled(false);
        tbtnDelTask->setEnabled(false);
        return;
    }
    const QString user = m_context.UserName();
    const bool creator = task->createdBy == user;
    const bool assignee = task->assignedTo == user;
    tbtnEditTask->setEnabled(creator || assignee);
    tbtnDelTask->setEnabled(creator);
}

void TFrmFlowNotesTasks::LVTasksChange()
{
    if (LVTasks->topLevelItemCount() == 0) return;
    if (!selectedTaskRow())
        isEmptyTaskAtXY = true;
    else
        isEmptyTaskAtXY = false;
    SetTaskButtonsForRow();
}

void TFrmFlowNotesTasks::pmTaskPopup()
{
    miNewTask->setVisible(true);
    miNewTask->setEnabled(tbtnAddTask->isEnabled());
    miEditTask->setEnabled(tbtnEditTask->isEnabled());
    miDelTask->setEnabled(tbtnDelTask->isEnabled());
}

void TFrmFlowNotesTasks::ReadTaskDialogLists(std::function<void(const TTaskDialogLists&)> open)
{
    if (!m_taskListReads) m_taskListReads = new TReviewReads(this);
    // Where the users come from depends on the document shown: asked here, on the window's thread.
    const QString servlet = m_context.TaskUserServlet ? m_context.TaskUserServlet() : QString();
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    auto lists = std::make_shared<TTaskDialogLists>();
    ShowLoading(true);
    ToolBarTask->setEnabled(false);
    m_taskListReads->Start(
        [service, servlet, lists] {
            // Each list is read even when one before failed; the dialog opens with what was read.
            QStringList failures;
            auto readList = [&failures](const QString& name, const std::function<void()>& read) {
                try {
                    read();
                } catch (const std::exception& e) {
                    failures << name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
                }
            };
            readList(QStringLiteral("GetAllTaskCategories"),
                     [&] { lists->categories = service->GetAllTaskCategories(); });
            readList(QStringLiteral("GetAllReviewTaskUserNames"), [&] {
                lists->users = servlet.isEmpty()
                    ? service->GetAllReviewTaskUserNames()
                    : service->GetAllReviewTaskUserNames(servlet).value_or(QList<TUserNameItem>());
            });
            readList(QStringLiteral("GetAllTaskStatuses"), [&] { lists->statuses = service->GetAllTaskStatuses(); });
            if (!failures.isEmpty()) throw std::runtime_error(failures.join(QLatin1Char('\n')).toStdString());
        },
        [this, lists, open = std::move(open)](const QString& error) {
            if (m_destroying) return;
            ShowLoading(false, error);
            ToolBarTask->setEnabled(!m_callRunning);
            for (const QString& line : error.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) WriteLog(line);
            open(*lists);
            emit readEnded();
        });
}

bool TFrmFlowNotesTasks::IsReadingTaskLists() const { return m_taskListReads && m_taskListReads->IsLoading(); }

void TFrmFlowNotesTasks::fillTaskDialog(TFrmEditTask& dlg, const TTaskDialogLists& lists)
{
    dlg.ItemNodeInfo = ItemNodeInfo;
    dlg.CBTaskCategory->addItems(lists.categories);
    for (const TUserNameItem& u : lists.users)
        dlg.CBAssignTo->addItem(u.displayname.isEmpty() ? u.userName : u.displayname, u.userName);
    dlg.CBAssignTo->setCurrentIndex(-1);
    SetComboDropDownWidth(dlg.CBAssignTo, 200);
    dlg.CBStatus->addItems(lists.statuses);
    dlg.EdtRequester->setText(m_context.DisplayName(m_context.UserName()));
    SetLevelForNew(dlg.rbDocLV, dlg.rbPageLV, dlg.edtPageNum, dlg.gbLevel);
    if (!IsDocumentItem()) {
        dlg.rbDocLV->setEnabled(false);
        dlg.rbPageLV->setEnabled(false);
        dlg.edtPageNum->setEnabled(false);
    }
    if (m_context.TaskPrivilege() == QLatin1String("1")) dlg.SetReadOnly();
}

// Shows the dialog until the task is saved or the user gives up; a refused save shows the
// dialog again with what was entered. True when the task was saved.
bool TFrmFlowNotesTasks::EditTaskInDialog(TTask& task, bool isNew, const TTaskDialogLists& lists)
{
    TFrmEditTask dlg(this);
    QString editCaption = DmLang ? DmLang->GetFormCaption(QStringLiteral("FrmEditTask")) : QString();
    if (editCaption.isEmpty()) editCaption = QStringLiteral("Edit Task");
    dlg.setWindowTitle(isNew ? LangText("str.new.task", "New Task") : editCaption);
    fillTaskDialog(dlg, lists);
    if (isNew) {
        dlg.CBStatus->setCurrentIndex(std::max(0, dlg.CBStatus->findText(QStringLiteral("New"))));
        dlg.DTPDueDate->setDate(QDate::currentDate());
    } else {
        dlg.CBTaskCategory->setCurrentIndex(dlg.CBTaskCategory->findText(task.taskCategory));
        dlg.CBStatus->setCurrentIndex(dlg.CBStatus->findText(task.status));
        QString description = task.jobDescription;
        description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        dlg.MMJobDesc->setPlainText(description);
        dlg.EdtRequester->setText(m_context.DisplayName(task.createdBy));
        dlg.CBAssignTo->setCurrentIndex(dlg.CBAssignTo->findData(task.assignedTo));
        const QDateTime due = ParseReviewDateTime(task.dueDate);
        if (due.isValid()) dlg.DTPDueDate->setDate(due.date());
        (task.isPublic == QLatin1String("1") ? dlg.rbPublic : dlg.rbPrivate)->setChecked(true);
        if (!task.AnnotatedObject.pageNum.isEmpty()) {
            dlg.rbPageLV->setChecked(true);
            dlg.edtPageNum->setText(task.AnnotatedObject.pageNum);
        } else {
            dlg.rbDocLV->setChecked(true);
        }
    }
    for (;;) {
        dlg.IsOK = false;
        if (TaskDialogPresenter)
            TaskDialogPresenter(dlg);
        else
            dlg.exec();
        if (!dlg.IsOK) return false;
        // Asked again after the dialog: only a user with the task right writes.
        if (m_context.TaskPrivilege() != QLatin1String("2")) return false;
        TTask changed = task;
        if (isNew) {
            changed.AnnotatedObject = AnnotatedObject ? *AnnotatedObject : TAnnotatedObject();
            changed.createdBy = m_context.UserName();
            changed.createTime = FormatReviewDateTime(QDateTime::currentDateTime());
            if (ItemNodeInfo && ItemNodeInfo->NodeType == ntLeaf && ItemNodeInfo->LeafInfo)
                changed.AnnotatedObject.relativePath = GetLeafRelativePath(ItemNodeInfo->LeafInfo);
            else if (ItemNodeInfo && ItemNodeInfo->NodeType == ntPhysicsFile && ItemNodeInfo->ANeESObj)
                changed.AnnotatedObject.relativePath = ItemNodeInfo->ANeESObj->RelativePath;
        } else if (changed.createdBy.isEmpty()) {
            changed.createdBy = m_context.UserName();
        }
        // Only a document shown page by page has tasks on a page.
        if (IsDocMode())
            changed.AnnotatedObject.pageNum = dlg.rbPageLV->isChecked() ? dlg.edtPageNum->text().trimmed() : QString();
        else if (isNew)
            changed.AnnotatedObject.pageNum.clear();
        changed.taskCategory = dlg.CBTaskCategory->currentText();
        QString description = dlg.MMJobDesc->toPlainText();
        description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        description.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        changed.jobDescription = description;
        changed.assignedTo = dlg.CBAssignTo->currentIndex() >= 0 ? dlg.CBAssignTo->currentData().toString() : QString();
        changed.status = dlg.CBStatus->currentText();
        changed.dueDate = FormatReviewDate(dlg.DTPDueDate->date());
        changed.isPublic = dlg.rbPrivate->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
        const QString error = RunReviewCallAndWait(LangText("str.saving.task", "Saving the task..."),
                                                   [changed](TTesselInterface& service) { service.SaveTask(changed); });
        if (!error.isEmpty()) {
            saveFailed(QStringLiteral("SaveTask"), error);
            continue;
        }
        task = changed;
        return true;
    }
}

void TFrmFlowNotesTasks::tbtnAddTaskClick()
{
    if (m_callRunning || IsReadingTaskLists()) return;
    if (m_context.TaskPrivilege() != QLatin1String("2") || IsRootItem() || !ItemNodeInfo || !m_context.Service) return;
    if (!AnnotatedObject) FetchKey();
    if (!AnnotatedObject) return;
    timer(false);
    ReadTaskDialogLists([this](const TTaskDialogLists& lists) {
        TTask task;
        const bool saved = EditTaskInDialog(task, true, lists);
        if (saved) AllTaskList.append(task);
        TaskDialogClosed(saved);
    });
}

void TFrmFlowNotesTasks::tbtnEditTaskClick()
{
    if (m_callRunning || IsReadingTaskLists()) return;
    const TTask* selected = TaskOfRow(selectedTaskRow());
    if (!selected || !m_context.Service) return;
    const QString user = m_context.UserName();
    // The creator and the assignee may look at a task; only with the full right may they change it.
    if (user.isEmpty() || (selected->createdBy != user && selected->assignedTo != user)
        || m_context.TaskPrivilege() == QLatin1String("0")) {
        WriteLog(QStringLiteral("A task of other users cannot be edited."));
        return;
    }
    timer(false);
    ReadTaskDialogLists([this, task = *selected](const TTaskDialogLists& lists) mutable {
        TaskDialogClosed(EditTaskInDialog(task, false, lists));
    });
}

void TFrmFlowNotesTasks::TaskDialogClosed(bool saved)
{
    if (saved) {
        preHandle = 0;
        prePageNum = 0;
    }
    refreshIndications();
    timer(true);
    AddToDocLVAuto = false;
    RefreshPane();
}

void TFrmFlowNotesTasks::tbtnDelTaskClick()
{
    if (m_callRunning) return;
    const TTask* selected = TaskOfRow(selectedTaskRow());
    if (!selected || !m_context.Service) return;
    timer(false);
    if (isClosed(*selected)) {
        warn("str.can.not.delete.closed.task", "A closed task cannot be deleted.");
        timer(true);
        return;
    }
    if (m_context.TaskPrivilege() != QLatin1String("2") || selected->createdBy != m_context.UserName()) {
        WriteLog(QStringLiteral("A task of another user cannot be deleted."));
        timer(true);
        return;
    }
    if (TalveraMessageDlg(LangText("str.confirm.delete.selected.task", "Do you want to delete the selected task?"),
                          TalveraCaption(), mtConfirmation, {mbYes, mbNo})
        == mrYes) {
        const TTask doomed = *selected;
        const bool started = StartReviewCall(
            LangText("str.deleting.task", "Deleting the task..."),
            [doomed](TTesselInterface& service) { service.DeleteTask(doomed); },
            [this](const QString& error) {
                if (!error.isEmpty()) saveFailed(QStringLiteral("DeleteTask"), error);
                preHandle = 0;
                prePageNum = 0;
                refreshIndications();
                RefreshPane();
                timer(true);
            });
        if (started) return;
    }
    timer(true);
}
