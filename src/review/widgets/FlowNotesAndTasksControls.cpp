// The controls of the "Notes and Tasks" window and what they are wired to.

#include "review/widgets/FlowNotesAndTasks.h"

#include "foundation/LangModule.h"
#include "review/widgets/ReviewControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Hands back the pointer it was given, with its own type, so that a control can be made, named and
// stored in its member in one expression.
template <class W> W* namedWidget(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The menu owns the action it makes here, so the members that keep the result must not delete it.
// An "&" in `text` marks the shortcut letter.
QAction* menuItem(QMenu* menu, const char* name, const char* text)
{
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Opens or closes `node` and its whole subtree by recursion. Closing only the top node would leave
// the nodes below marked as open, and they would show open again with it. Opening goes from the
// top down and closing from the bottom up: for a root with one child A, root then A, and A then
// root.
void expandBelow(QTreeWidgetItem* node, bool expand)
{
    if (expand) node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i) expandBelow(node->child(i), expand);
    if (!expand) node->setExpanded(false);
}

} // namespace

// A tab of records: the page, its tool bar and buttons, "Show Closed ...", and the choice between
// the current page's records and all of them; each control with its object name and caption, made
// into the window's member `control` points at.
struct TFrmFlowNotesTasks::TListTabControls {
    template <class W> struct TNamed {
        // Points at the window's member, not at a control: the member is still null when the table
        // is written, and AddListTab stores the new control through this pointer.
        W** control;
        const char* name;
        const char* text;
    };
    TNamed<QWidget> page;
    TNamed<QWidget> toolBar;
    // Refers to the braced list in the caller's expression, which lives only as long as that call,
    // so a TListTabControls must not be kept after AddListTab returns.
    std::initializer_list<TNamed<QToolButton>> buttons;
    TNamed<QCheckBox> showClosed;
    TNamed<QRadioButton> showCurrent;
    TNamed<QRadioButton> showAll;
};

// Builds the part that both tabs share and writes each control into the window's member through
// `tab`. The bar is already in the returned layout, so what the caller adds lands below it. Needs
// pcNotesAndTasks to exist.
QVBoxLayout* TFrmFlowNotesTasks::AddListTab(const TListTabControls& tab)
{
    // Made without a parent: addTab puts the page into the tab widget, which then owns it.
    QWidget* page = *tab.page.control = namedWidget(new QWidget, tab.page.name);
    pcNotesAndTasks->addTab(page, QString::fromLatin1(tab.page.text));
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    // The buttons get a widget of their own, so that ShowCallRunning can disable them together
    // through this one parent while the check box and the radio buttons beside it stay usable.
    QWidget* toolBar = *tab.toolBar.control = namedWidget(new QWidget(page), tab.toolBar.name);
    toolBar->setLayout(new QHBoxLayout);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    for (const auto& b : tab.buttons) {
        auto* button = *b.control = namedWidget(new QToolButton(toolBar), b.name);
        button->setText(QString::fromLatin1(b.text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBar->layout()->addWidget(button);
    }
    *tab.showClosed.control =
        namedWidget(new QCheckBox(QString::fromLatin1(tab.showClosed.text), page), tab.showClosed.name);
    // Radio buttons with the same parent exclude each other. With the page as parent, the two
    // choices form a pair within their tab and leave the other tab's pair alone. "Show All" is the
    // starting choice.
    for (const auto* choice : {&tab.showCurrent, &tab.showAll})
        *choice->control = namedWidget(new QRadioButton(QString::fromLatin1(choice->text), page), choice->name);
    (*tab.showAll.control)->setChecked(true);
    bar->addWidget(toolBar);
    bar->addWidget(*tab.showClosed.control);
    bar->addWidget(*tab.showCurrent.control);
    bar->addWidget(*tab.showAll.control);
    bar->addStretch();
    layout->addLayout(bar);
    return layout;
}

// Builds the window from the top down. The order matters: the tab widget comes before AddListTab,
// the choice controls before the layout that takes them, and the signals are connected when all
// controls exist.
void TFrmFlowNotesTasks::CreateControls()
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbDocInfo = namedWidget(new QLabel(this), "lbDocInfo");
    btnRefresh = namedWidget(new QToolButton(this), "btnRefresh");
    btnRefresh->setText(QStringLiteral("Refresh"));
    btnRefresh->setToolTip(QStringLiteral("Refresh"));
    lbCallState = namedWidget(new QLabel(this), "lbCallState");
    // Takes no room in the top line while hidden; ShowCallRunning shows it with its text while a
    // change is with the server.
    lbCallState->hide();
    lbReadState = namedWidget(new QLabel(this), "lbReadState");
    lbReadState->hide();
    // The stretch of 1 gives the document line the spare width, so the state labels and the
    // Refresh button stay at the right edge.
    top->addWidget(lbDocInfo, 1);
    top->addWidget(lbReadState);
    top->addWidget(lbCallState);
    top->addWidget(btnRefresh);
    main->addLayout(top);
    pcNotesAndTasks = namedWidget(new QTabWidget(this), "pcNotesAndTasks");
    main->addWidget(pcNotesAndTasks, 1);

    // ---- Notes ----
    QVBoxLayout* notes = AddListTab({{&tsReviewNotes, "tsReviewNotes", "Notes"},
                                     {&ToolBarNote, "ToolBarNote", ""},
                                     {{&tbtnNew, "tbtnNew", "New"},
                                      {&tbtnReply, "tbtnReply", "Reply"},
                                      {&tbtnEdit, "tbtnEdit", "Edit"},
                                      {&tbtnDelete, "tbtnDelete", "Delete"}},
                                     {&cbShowClosed, "cbShowClosed", "Show Closed Notes"},
                                     {&rbShowCurrent, "rbShowCurrent", "Show Current Page Notes"},
                                     {&rbShowAll, "rbShowAll", "Show All Notes"}});
    // These three act on a selected note and there is none yet; New needs none and is left
    // enabled.
    for (QToolButton* b : {tbtnReply, tbtnEdit, tbtnDelete}) b->setEnabled(false);

    pnNote = namedWidget(new QWidget(tsReviewNotes), "pnNote");
    auto* edit = new QHBoxLayout(pnNote);
    MMNote = namedWidget(new QPlainTextEdit(pnNote), "MMNote");
    MMNote->setReadOnly(true);
    // Assigns only the inherited TReviewChoices part of the window. This fills gbPP, gbLevel and
    // edtPageNum, which the layout below and ConnectControls use, so it must run before them.
    static_cast<TReviewChoices&>(*this) = TReviewChoices::Create(pnNote, Qt::Vertical);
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
    // Wrapped notes take different numbers of lines, so the tree must measure each row instead of
    // using the height of the first for all.
    VSTNotes->setUniformRowHeights(false);
    VSTNotes->setWordWrap(true);
    // Without this policy the tree does not emit customContextMenuRequested, on which
    // ConnectControls relies to open pmNotesTree.
    VSTNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    notes->addWidget(VSTNotes, 1);

    pmNotesTree = namedWidget(new QMenu(this), "pmNotesTree");
    miExpandAll = menuItem(pmNotesTree, "ExpandAll1", "&Expand All");
    miCollapseAll = menuItem(pmNotesTree, "CollapseAll1", "Co&llapse All");
    pmNotesTree->addSeparator();
    miNewNote = menuItem(pmNotesTree, "miNewNote", "&New");
    miNewNote->setVisible(false);
    miReplyNote = menuItem(pmNotesTree, "miReplyNote", "&Reply");
    miEditNote = menuItem(pmNotesTree, "miEditNote", "&Edit");
    miDeleteNote = menuItem(pmNotesTree, "miDeleteNote", "&Delete");
    // A separator is an action too; the member lets its visibility be set like that of the items
    // under it.
    miCloseSep = pmNotesTree->addSeparator();
    miCloseNote = menuItem(pmNotesTree, "miCloseNote", "&Close this note");
    miReopenNote = menuItem(pmNotesTree, "miReopenNote", "Re&open this note");

    // ---- Tasks ----
    QVBoxLayout* tasks = AddListTab({{&tsReviewTasks, "tsReviewTasks", "Tasks"},
                                     {&ToolBarTask, "ToolBarTask", ""},
                                     {{&tbtnAddTask, "tbtnAddTask", "New"},
                                      {&tbtnEditTask, "tbtnEditTask", "Edit"},
                                      {&tbtnDelTask, "tbtnDelTask", "Delete"}},
                                     {&cbShowClosedTask, "cbShowClosedTask", "Show Closed Tasks"},
                                     {&rbShowCPTasks, "rbShowCPTasks", "Show Current Page Tasks"},
                                     {&rbShowAllTasks, "rbShowAllTasks", "Show All Tasks"}});
    tbtnEditTask->setEnabled(false);
    tbtnDelTask->setEnabled(false);
    LVTasks = namedWidget(new QTreeWidget(tsReviewTasks), "LVTasks");
    LVTasks->setRootIsDecorated(false);
    LVTasks->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    LVTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    // The order of the labels fixes the column numbers, counted from 0. nSortColIndex starts at 5,
    // which is "Create Time"; moving a column means changing that number and the widths below as
    // well.
    LVTasks->setHeaderLabels({QStringLiteral("Task Category"), QStringLiteral("Job Description"),
                              QStringLiteral("Requestor"), QStringLiteral("Assign To"), QStringLiteral("Due Date"),
                              QStringLiteral("Create Time"), QStringLiteral("Status"), QStringLiteral("Page")});
    // Seven widths for eight columns: the last one, "Page", has none because a tree's header
    // stretches its last section over the remaining width. The loop bound must match the array.
    const int widths[] = {100, 225, 75, 75, 90, 90, 100};
    for (int i = 0; i < 7; ++i) LVTasks->setColumnWidth(i, widths[i]);
    // A tree's header ignores clicks unless sorting is switched on or this is set; the sorting in
    // ConnectControls depends on sectionClicked.
    LVTasks->header()->setSectionsClickable(true);
    tasks->addWidget(LVTasks, 1);
    pmTask = namedWidget(new QMenu(this), "pmTask");
    miNewTask = menuItem(pmTask, "miNewTask", "&New");
    miNewTask->setVisible(false);
    miEditTask = menuItem(pmTask, "miEditTask", "&Edit");
    miDelTask = menuItem(pmTask, "miDelTask", "&Delete");

    // Comes last because adding the first tab already changes the current tab: connected earlier,
    // pcNotesAndTasksChange would run while most controls are still null.
    ConnectControls();
}

// Each connection has the window as its context object, so it ends with the window and no handler
// runs on a destroyed one.
void TFrmFlowNotesTasks::ConnectControls()
{
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        // A change is still with the server. Going on would also enable the button at the end,
        // although ShowCallRunning keeps it disabled until the answer.
        if (m_callRunning) return;
        btnRefresh->setEnabled(false);
        ReloadFromCheck();
        btnRefresh->setEnabled(true);
    });
    connect(pcNotesAndTasks, &QTabWidget::currentChanged, this, [this] { pcNotesAndTasksChange(); });
    // The commands of the tool buttons and of their items in the context menus.
    const struct {
        QToolButton* button;
        QAction* item;
        // Each command takes nothing and returns nothing, so one pointer type fits them all, and a
        // button and its menu item run the same handler.
        void (TFrmFlowNotesTasks::*command)();
    } commands[] = {
        {tbtnNew, miNewNote, &TFrmFlowNotesTasks::tbtnNewClick},
        {tbtnReply, miReplyNote, &TFrmFlowNotesTasks::tbtnReplyClick},
        {tbtnEdit, miEditNote, &TFrmFlowNotesTasks::tbtnEditClick},
        {tbtnDelete, miDeleteNote, &TFrmFlowNotesTasks::tbtnDeleteClick},
        {tbtnAddTask, miNewTask, &TFrmFlowNotesTasks::tbtnAddTaskClick},
        {tbtnEditTask, miEditTask, &TFrmFlowNotesTasks::tbtnEditTaskClick},
        {tbtnDelTask, miDelTask, &TFrmFlowNotesTasks::tbtnDelTaskClick},
    };
    for (const auto& c : commands) {
        // Copied because the lambdas outlive this function, while `c` refers to an element of the
        // local table.
        const auto command = c.command;
        connect(c.button, &QToolButton::clicked, this, [this, command] { (this->*command)(); });
        connect(c.item, &QAction::triggered, this, [this, command] { (this->*command)(); });
    }
    connect(miCloseNote, &QAction::triggered, this, [this] { SetNoteClosed(true); });
    connect(miReopenNote, &QAction::triggered, this, [this] { SetNoteClosed(false); });
    // Works on the focused node and what is below it, not on the whole tree; without a focused
    // node nothing happens.
    connect(miExpandAll, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* n = focusedNode()) expandBelow(n, true);
    });
    connect(miCollapseAll, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* n = focusedNode()) expandBelow(n, false);
    });
    connect(VSTNotes, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { ShowNodeImage(n); });
    connect(VSTNotes, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { ShowNodeImage(n); });
    connect(btnSaveComment, &QPushButton::clicked, this, [this] { btnSaveCommentClick(); });
    connect(btnCancelComm, &QPushButton::clicked, this, [this] { btnCancelCommClick(); });
    // The clicked signal comes from the user's action and not from setChecked, so code can set
    // these boxes and the radio buttons below without starting a reload.
    for (QCheckBox* cb : {cbShowClosed, cbShowClosedTask})
        connect(cb, &QCheckBox::clicked, this, [this] { ReloadFromCheck(); });
    for (QRadioButton* rb : {rbShowCurrent, rbShowAll, rbShowCPTasks, rbShowAllTasks})
        connect(rb, &QRadioButton::clicked, this, [this] {
            // Switching the choice needs other rows, not other records: prePageNum 0 asks for a
            // rebuild, while preHandle stays as it is and so forces no reload.
            timer(false);
            prePageNum = 0;
            timer(true);
        });
    // Text that is no number, or a number below 1, becomes "1": "abc", an empty field and "0" are
    // replaced, while " 7 " passes and stays as typed. setText does not emit editingFinished, so
    // the handler does not call itself.
    connect(edtPageNum, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int page = edtPageNum->text().trimmed().toInt(&ok);
        if (!ok || page < 1) edtPageNum->setText(QStringLiteral("1"));
    });
    connect(VSTNotes, &QTreeWidget::itemClicked, this, [this] {
        // This signal comes only for a click on a node, so the mark left by a right click on empty
        // space is cleared.
        isEmptyNodeAtXY = false;
        VSTNotesClick();
    });
    connect(VSTNotes, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (isOperating) return;
        QTreeWidgetItem* node = VSTNotes->itemAt(pos);
        // A right click on a node makes it current first, so that the menu acts on the node under
        // the mouse. On empty space itemAt gives null, the current node stays, and isEmptyNodeAtXY
        // records the difference.
        if (node) VSTNotes->setCurrentItem(node);
        isEmptyNodeAtXY = !node;
        VSTNotesClick();
        pmNotesTreePopup();
        // `pos` is in the coordinates of the viewport, not of the whole tree widget, so it is the
        // viewport that maps it to the screen.
        pmNotesTree->popup(VSTNotes->viewport()->mapToGlobal(pos));
    });
    connect(LVTasks, &QTreeWidget::itemSelectionChanged, this, [this] { LVTasksChange(); });
    connect(LVTasks, &QTreeWidget::itemDoubleClicked, this, [this] {
        // isEnabled is also false while the parent ToolBarTask is disabled, so a double click does
        // nothing while a change is under way or the dialog's lists are being read.
        if (tbtnEditTask->isEnabled()) tbtnEditTaskClick();
    });
    connect(LVTasks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* row = LVTasks->itemAt(pos);
        if (row) LVTasks->setCurrentItem(row);
        isEmptyTaskAtXY = !row;
        // Called directly because itemSelectionChanged does not come when the row was already
        // selected or the click hit empty space. When it did come, it ran before isEmptyTaskAtXY
        // was set.
        LVTasksChange();
        pmTaskPopup();
        pmTask->popup(LVTasks->viewport()->mapToGlobal(pos));
    });
    connect(LVTasks->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the sorted column turns the direction, and another column starts ascending.
        // From the initial 5 and 1, a click on column 5 gives -1, descending; then column 2 gives
        // 1, ascending.
        if (column == nSortColIndex)
            nSortDescOrAsc = -nSortDescOrAsc;
        else
            nSortDescOrAsc = 1;
        nSortColIndex = column;
        // Sorts the rows present now, once; the column and direction stay in the two fields.
        LVTasks->sortItems(column, nSortDescOrAsc > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}
