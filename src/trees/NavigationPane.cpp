// The navigation pane: its widgets, its pages, its filter tool bar, the collapse, restore and
// width of the pane, and the handlers of the table-of-contents and sequence trees.

#include "trees/NavigationPane.h"

#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/FlyPanel.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferences.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeImages.h"
#include "trees/VerticalLabel.h"
#include "trees/VirtualTree.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QSignalBlocker>
#include <QAction>

#include <algorithm>
#include <exception>

namespace {

QIcon filterPicture(bool on);
QIcon modulePicture(int module, int state);

constexpr int kThinBarWidth = 24;
constexpr int kPaneWidth = 386;
const QColor kThinBarColour(128, 128, 128);
const QColor kThinBarHotColour(149, 149, 149);

TVirtualStringTree* tree(QWidget* parent, const char* name)
{
    auto* t = new TVirtualStringTree(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHeaderHidden(true);
    t->setUniformRowHeights(true);
    t->setAlternatingRowColors(false);
    return t;
}

void setBackground(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The drag handle between the navigation pane and the documents: dragging sets the pane's width.
class TPaneSplitter : public QFrame {
public:
    TPaneSplitter(QWidget* parent, QWidget* pane) : QFrame(parent), m_pane(pane)
    {
        setFixedWidth(5);
        setCursor(Qt::SizeHorCursor);
        setFrameShape(QFrame::VLine);
        setFrameShadow(QFrame::Sunken);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        m_startX = e->globalPosition().toPoint().x();
        m_startWidth = m_pane->width();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const int w = std::max(120, m_startWidth + e->globalPosition().toPoint().x() - m_startX);
        m_pane->setFixedWidth(w);
    }

private:
    QWidget* m_pane;
    int m_startX = 0;
    int m_startWidth = 0;
};

} // namespace

TNavigationPane::TNavigationPane(TMainWindowServices& services, TNavigationHost& host, QWidget* body,
                                 QBoxLayout* layout, QObject* parent)
    : QObject(parent), m_services(services), m_state(*this, host, services.Hub())
{
    CreateThinBar(body, layout);
    CreatePane(body, layout);
    // The trees' nodes point into the application shown: they go before it does.
    connect(&services.Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        m_state.ForgetShownRecords();
        for (TVirtualStringTree* tree : Trees())
            if (tree) tree->Clear();
    });
}

TNavigationPane::~TNavigationPane() = default;

void TNavigationPane::TState::ShowStatusText(const QString& Text) { m_pane.m_services.ShowStatusText(Text); }

bool TNavigationPane::TState::IsHandoff() const { return m_pane.m_services.IsHandShakeProtocol(); }

TVirtualStringTree* TNavigationPane::ShownTocTree() const
{
    if (IsPageShown(pgTOC)) return VSTeCTDTOC;
    if (IsPageShown(pgSequences)) return VSTeCTDSV;
    return nullptr;
}

void TNavigationPane::SetupTrees()
{
    m_tocDisplay = std::make_shared<TTocDisplay>(&m_state);
    for (TVirtualStringTree* tree : {VSTeCTDTOC, VSTeCTDSV}) {
        tree->SetDisplay(m_tocDisplay);
        connect(tree, &TVirtualStringTree::focusedNodeChanged, this,
                [this](TVirtualNode* node) { VSTeCTDTOCChange(node); });
        connect(tree, &TVirtualStringTree::nodeClicked, this, [this](TVirtualNode*) { VSTeCTDTOCClick(); });
        connect(tree, &TVirtualStringTree::enterPressed, this,
                [this, tree](TVirtualNode* node) { emit documentKeyPressed(tree, node); });
        connect(tree, &TVirtualStringTree::mousePressedAt, this,
                [this, tree](TVirtualNode* node, Qt::MouseButton) { VSTeCTDTOCMouseDown(tree, node); });
    }
    for (TVirtualStringTree* tree : {VSTeCTDTOC, VSTeCTDSV}) {
        connect(tree, &TVirtualStringTree::nodeDoubleClicked, this,
                [this](TVirtualNode*) { emit nodeDoubleClicked(); });
        // A double click on a study-file node opens its file and leaves the node as it was.
        tree->viewport()->installEventFilter(this);
    }
    for (TVirtualStringTree* tree : {VSTeCTDTOC, VSTeCTDSV})
        connect(tree, &TVirtualStringTree::nodeExpanded, this,
                [this, tree](TVirtualNode* node) { VSTeCTDTOCExpanded(tree, node); });
}

void TNavigationPane::CreateThinBar(QWidget* body, QBoxLayout* layout)
{
    QStyle* st = body->style();
    pnlThinLeft = NewNamedPanel(body, "pnlThinLeft");
    pnlThinLeft->setFixedWidth(kThinBarWidth);
    auto* thin = new QVBoxLayout(pnlThinLeft);
    thin->setContentsMargins(0, 0, 0, 0);
    thin->setSpacing(0);
    sbtnRecoverPCLeft =
        NewNamedToolButton(pnlThinLeft, "sbtnRecoverPCLeft", QStringLiteral(">>"),
                           st->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Restore the navigation pane"));
    thin->addWidget(sbtnRecoverPCLeft);
    FlyPanelTOC = NewFlyPanel(pnlThinLeft, "FlyPanelTOC");
    setBackground(FlyPanelTOC, kThinBarColour);
    FlyPanelTOC->setCursor(Qt::PointingHandCursor);
    auto* fly = new QVBoxLayout(FlyPanelTOC);
    fly->setContentsMargins(0, 6, 0, 6);
    rzlbTOC = new TVerticalLabel(FlyPanelTOC);
    rzlbTOC->setObjectName(QStringLiteral("rzlbTOC"));
    rzlbTOC->setText(QStringLiteral("Navigation Pane"));
    fly->addWidget(rzlbTOC, 0, Qt::AlignHCenter | Qt::AlignTop);
    fly->addStretch(1);
    thin->addWidget(FlyPanelTOC, 1);
    FlyPanelTOC->installEventFilter(this);
    connect(FlyPanelTOC, &TFlyPanel::OnMouseEnter, this, [this] { FlyPanelTOCMouseEnter(); });
    connect(FlyPanelTOC, &TFlyPanel::OnMouseLeave, this, [this] { FlyPanelTOCMouseLeave(); });
    rzlbTOC->installEventFilter(this);
    connect(sbtnRecoverPCLeft, &QToolButton::clicked, this, [this] { Restore(); });
    layout->addWidget(pnlThinLeft);
    pnlThinLeft->hide();
}

void TNavigationPane::CreatePane(QWidget* body, QBoxLayout* layout)
{
    QStyle* st = body->style();
    pnlAllLeft = NewNamedPanel(body, "pnlAllLeft");
    pnlAllLeft->setFixedWidth(kPaneWidth);
    pnlAllLeft->installEventFilter(this);
    auto* left = new QVBoxLayout(pnlAllLeft);
    left->setContentsMargins(2, 0, 0, 0);
    left->setSpacing(0);
    auto* title = NewNamedPanel(pnlAllLeft, "pnlLeftTitle", QFrame::StyledPanel);
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(6, 1, 1, 1);
    lblNavigationPane = new QLabel(QStringLiteral("Navigation Pane"), title);
    lblNavigationPane->setObjectName(QStringLiteral("lblNavigationPane"));
    QFont bold = lblNavigationPane->font();
    bold.setBold(true);
    lblNavigationPane->setFont(bold);
    btnHidePanel =
        NewNamedToolButton(title, "btnHidePanel", QStringLiteral("<<"), st->standardIcon(QStyle::SP_ArrowLeft),
                           QStringLiteral("Collapse the navigation pane"));
    titleLayout->addWidget(lblNavigationPane, 1);
    titleLayout->addWidget(btnHidePanel);
    left->addWidget(title);
    connect(btnHidePanel, &QToolButton::clicked, this, [this] { Collapse(); });

    pcLeft = new QTabWidget(pnlAllLeft);
    pcLeft->setObjectName(QStringLiteral("pcLeft"));
    pcLeft->setDocumentMode(true);
    pcLeft->setUsesScrollButtons(true);
    tsTOC = NewNamedTabPage(pcLeft, "tsTOC", QStringLiteral("Table of Contents"));
    VSTeCTDTOC = tree(tsTOC, "VSTeCTDTOC");
    VSTeCTDTOC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VSTeCTDTOC, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { emit tocMenuRequested(VSTeCTDTOC->viewport()->mapToGlobal(p)); });
    CreateFilterBar(m_bars[0], tsTOC, true);
    tsTOC->layout()->addWidget(VSTeCTDTOC);
    tsSequenceView = NewNamedTabPage(pcLeft, "tsSequenceView", QStringLiteral("Sequences"));
    VSTeCTDSV = tree(tsSequenceView, "VSTeCTDSV");
    CreateFilterBar(m_bars[1], tsSequenceView, false);
    tsSequenceView->layout()->addWidget(VSTeCTDSV);
    // The review toggles wait hidden until a review session shows them.
    SetReviewTogglesVisible(false);
    tsActivityView = NewNamedTabPage(pcLeft, "tsActivityView", QStringLiteral("Regulatory Activity View"));
    auto* avBar = new QToolBar(tsActivityView);
    avBar->setObjectName(QStringLiteral("ToolBarAV"));
    tbnAVCV = NewNamedToolButton(avBar, "tbnAVCV", QStringLiteral("Cumulative View"),
                                 st->standardIcon(QStyle::SP_BrowserReload));
    avBar->addWidget(tbnAVCV);
    tsActivityView->layout()->addWidget(avBar);
    mmAVInstruction =
        new QLabel(QStringLiteral("To view submissions in Regulatory Activity View, right-click on a Sequence in "
                                  "the Table of Contents View and select the Regulatory Activity View menu "
                                  "option. A Regulatory Activity consists of a set of related Sequences that "
                                  "represent a complete set of documents and a unit of approval from a "
                                  "regulatory agency's perspective. For example, an Original Application and all its "
                                  "amendments constitute a regulatory activity. "),
                   tsActivityView);
    mmAVInstruction->setObjectName(QStringLiteral("mmAVInstruction"));
    mmAVInstruction->setWordWrap(true);
    mmAVInstruction->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    mmAVInstruction->setMargin(8);
    tsActivityView->layout()->addWidget(mmAVInstruction);
    tsStudyView = NewNamedTabPage(pcLeft, "tsStudyView", QStringLiteral("Study View"));
    pcStudyView = new QTabWidget(tsStudyView);
    pcStudyView->setObjectName(QStringLiteral("pcStudyView"));
    pcStudyView->setDocumentMode(true);
    QWidget* tsOutlineView = NewNamedTabPage(pcStudyView, "tsOutlineView", QStringLiteral("Outline View"));
    VSTSTF = tree(tsOutlineView, "VSTSTF");
    tsOutlineView->layout()->addWidget(VSTSTF);
    QWidget* tsCategoryView = NewNamedTabPage(pcStudyView, "tsCategoryView", QStringLiteral("Category View"));
    VSTSTFCategoryView = tree(tsCategoryView, "VSTSTFCategoryView");
    tsCategoryView->layout()->addWidget(VSTSTFCategoryView);
    tsStudyView->layout()->addWidget(pcStudyView);
    tsFolderView = NewNamedTabPage(pcLeft, "tsFolderView", QStringLiteral("Folder View"));
    VSTFolder = tree(tsFolderView, "VSTFolder");
    tsFolderView->layout()->addWidget(VSTFolder);
    tsNeesCV = NewNamedTabPage(pcLeft, "tsNeesCV", QStringLiteral("Table of Contents"));
    vstNeESCumulativeView = tree(tsNeesCV, "vstNeESCumulativeView");
    tsNeesCV->layout()->addWidget(vstNeESCumulativeView);
    // Only a NeeS folder shows its page.
    pcLeft->setTabVisible(pcLeft->indexOf(tsNeesCV), false);
    left->addWidget(pcLeft, 1);
    layout->addWidget(pnlAllLeft);

    Splitter1 = new TPaneSplitter(body, pnlAllLeft);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(Splitter1);

    connect(pcLeft, &QTabWidget::currentChanged, this, [this] { emit pageChanged(); });
    connect(tbnCumulativeView, &QToolButton::toggled, this,
            [this](bool cumulative) { emit viewSwitchToggled(cumulative); });
}

void TNavigationPane::CreateFilterBar(TFilterBar& Bar, QWidget* Page, bool Toc)
{
    QStyle* st = Page->style();
    // The names the language, position and privilege tables find the controls by.
    const char* const moduleNames[2][6] = {{"tbM1", "tbM2", "tbM3", "tbM4", "tbM5", "tbMReverse"},
                                           {"tbM1sv", "tbM2sv", "tbM3sv", "tbM4sv", "tbM5sv", "tnMReversesv"}};
    const char* const toggleNames[2][5] = {
        {"tbtnFNotReviewed2", "tbtnHasNote2", "tbtnHasTask2", "tbtnMyAll2", "tbtnApprovedView"},
        {"tbtnFNotReviewed", "tbtnHasNote", "tbtnHasTask", "tbtnMyAll", "tbtnApprovedView2"}};
    const char* const toggleTexts[5] = {"QC", "N", "T", "My", "A"};
    const int k = Toc ? 0 : 1;

    Bar.Bar = new QToolBar(Page);
    Bar.Bar->setObjectName(QString::fromLatin1(Toc ? "ToolBar8" : "ToolBarSV"));
    Bar.Bar->setIconSize(QSize(16, 16));
    Bar.Bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int i = 0; i < 5; ++i) {
        QToolButton* b = NewNamedToolButton(Bar.Bar, moduleNames[k][i], QStringLiteral("M%1").arg(i + 1), QIcon(),
                                            QStringLiteral("Show Module %1").arg(i + 1));
        b->setCheckable(true);
        b->setIcon(modulePicture(i + 1, 0));
        Bar.Bar->addWidget(b);
        Bar.Modules[i] = b;
        // The button shows the filter state; the click only asks for the change.
        connect(b, &QToolButton::clicked, this, [this, i] { emit moduleButtonClicked(i + 1); });
    }
    Bar.Modules[5] = NewNamedToolButton(Bar.Bar, moduleNames[k][5], QStringLiteral("R"), QIcon(),
                                        QStringLiteral("Reverse the module filters"));
    Bar.Modules[5]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar.Bar->addWidget(Bar.Modules[5]);
    connect(Bar.Modules[5], &QToolButton::clicked, this, [this] { emit moduleButtonClicked(6); });
    Bar.Bar->addSeparator();

    // The review toggles take a row of their own below: the pane is too narrow for both.
    Bar.Review = new QToolBar(Page);
    Bar.Review->setObjectName(QString::fromLatin1(Toc ? "tlbTOCAnnotation" : "tlbSVAnnotation"));
    Bar.Review->setIconSize(QSize(16, 16));
    for (int i = 0; i < 5; ++i) {
        QToolButton* b =
            NewNamedToolButton(Bar.Review, toggleNames[k][i], QString::fromLatin1(toggleTexts[i]), QIcon());
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setCheckable(true);
        b->setToolTip(ReleasedToggleHint(i + 1));
        Bar.Toggles[i] = b;
        Bar.ToggleActions << Bar.Review->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i, k](bool down) {
            m_toggleClickedOn[i] = k;
            emit reviewToggleClicked(i + 1, down);
        });
    }

    Bar.Settings = NewNamedToolButton(Bar.Bar, Toc ? "BtnFiltersSetting" : "tbFilterSettingssv",
                                      QStringLiteral("Filter"), filterPicture(false));
    Bar.Settings->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Bar.Settings->setCheckable(true);
    Bar.Bar->addWidget(Bar.Settings);
    connect(Bar.Settings, &QToolButton::clicked, this, [this] { emit filterSettingsRequested(); });
    if (Toc) {
        tbnCumulativeView = NewNamedToolButton(Bar.Bar, "tbnCumulativeView", QStringLiteral("Cumulative View"),
                                               st->standardIcon(QStyle::SP_BrowserReload));
        tbnCumulativeView->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tbnCumulativeView->setCheckable(true);
        tbnCumulativeView->setEnabled(false);
        Bar.Bar->addWidget(tbnCumulativeView);
    }
    Bar.Expand = NewNamedToolButton(Bar.Bar, Toc ? "btnOpenNode" : "btnOpenNodesv", QStringLiteral("Expand All"),
                                    st->standardIcon(QStyle::SP_ArrowDown));
    Bar.Expand->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Bar.Bar->addWidget(Bar.Expand);
    Bar.Collapse = NewNamedToolButton(Bar.Bar, Toc ? "btnCloseNode" : "btnCloseNodesv", QStringLiteral("Collapse All"),
                                      st->standardIcon(QStyle::SP_ArrowUp));
    Bar.Collapse->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Bar.Bar->addWidget(Bar.Collapse);
    connect(Bar.Expand, &QToolButton::clicked, this, [this] { emit expandAllRequested(); });
    connect(Bar.Collapse, &QToolButton::clicked, this, [this] { emit collapseAllRequested(); });
    if (Toc) {
        ToolBar8 = Bar.Bar;
        btnOpenNode = Bar.Expand;
        btnCloseNode = Bar.Collapse;
    }
    Page->layout()->addWidget(Bar.Bar);
    Page->layout()->addWidget(Bar.Review);
}

const TNavigationPane::TFilterBar* TNavigationPane::FilterBar(TPage Page) const
{
    if (Page == pgTOC) return &m_bars[0];
    if (Page == pgSequences) return &m_bars[1];
    return nullptr;
}

// ---- Pages ----

QWidget* TNavigationPane::PageWidget(TPage Page) const
{
    switch (Page) {
    case pgTOC:
        return tsTOC;
    case pgSequences:
        return tsSequenceView;
    case pgActivities:
        return tsActivityView;
    case pgStudies:
        return tsStudyView;
    case pgFolders:
        return tsFolderView;
    case pgNeeS:
        return tsNeesCV;
    }
    return nullptr;
}

void TNavigationPane::ShowPage(TPage Page) { pcLeft->setCurrentWidget(PageWidget(Page)); }

bool TNavigationPane::IsPageShown(TPage Page) const { return pcLeft->currentWidget() == PageWidget(Page); }

TNavigationPane::TPage TNavigationPane::ShownPage() const
{
    for (TPage p : {pgTOC, pgSequences, pgActivities, pgStudies, pgFolders, pgNeeS})
        if (IsPageShown(p)) return p;
    return pgTOC;
}

void TNavigationPane::SetPageVisible(TPage Page, bool Visible)
{
    const int i = pcLeft->indexOf(PageWidget(Page));
    if (i >= 0) pcLeft->setTabVisible(i, Visible);
}

bool TNavigationPane::IsPageVisible(TPage Page) const
{
    const int i = pcLeft->indexOf(PageWidget(Page));
    return i >= 0 && pcLeft->isTabVisible(i);
}

void TNavigationPane::RepaintPages() { pcLeft->update(); }

// ---- Trees ----

QWidget* TNavigationPane::Pane() const { return pnlAllLeft; }

QWidget* TNavigationPane::Pages() const { return pcLeft; }

TVirtualStringTree* TNavigationPane::Tree(TTreeKind Kind) const
{
    switch (Kind) {
    case tkToc:
        return VSTeCTDTOC;
    case tkSequences:
        return VSTeCTDSV;
    case tkFolders:
        return VSTFolder;
    case tkStudyOutline:
        return VSTSTF;
    case tkStudyCategory:
        return VSTSTFCategoryView;
    case tkNeeS:
        return vstNeESCumulativeView;
    }
    return nullptr;
}

QList<TVirtualStringTree*> TNavigationPane::Trees() const
{
    return {VSTeCTDTOC, VSTeCTDSV, VSTSTF, VSTSTFCategoryView, VSTFolder, vstNeESCumulativeView};
}

void TNavigationPane::SetStudyCategoryVisible(bool Visible) { pcStudyView->setTabVisible(1, Visible); }

void TNavigationPane::RefreshLifecycleStates() { m_tocDisplay->RefreshLifecycleStates(VSTeCTDTOC, nullptr); }

void TNavigationPane::ShowActivityInstruction() { mmAVInstruction->show(); }

// ---- Filter tool bar ----

void TNavigationPane::SetFilterBarEnabled(bool Enabled)
{
    for (const TFilterBar& b : m_bars) b.Bar->setEnabled(Enabled);
}

namespace {

// The filter button's picture: a funnel, filled while a filter is on.
QIcon filterPicture(bool on)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF funnel({QPointF(1.5, 2.5), QPointF(14.5, 2.5), QPointF(9.5, 8.5), QPointF(9.5, 14),
                            QPointF(6.5, 12.5), QPointF(6.5, 8.5)});
    p.setPen(QPen(on ? QColor(176, 80, 0) : QColor(96, 96, 96), 1.2));
    p.setBrush(on ? QColor(255, 160, 32) : Qt::white);
    p.drawPolygon(funnel);
    return QIcon(pm);
}

// A module button's picture: 0 shown, 1 hidden, 2 partly shown.
QIcon modulePicture(int module, int state) { return ModuleImage(3 * (module - 1) + state); }

} // namespace

void TNavigationPane::ShowModulePictures(const int States[5])
{
    for (int i = 0; i < 5; ++i) {
        m_modulePictures[i] = States[i];
        for (const TFilterBar& b : m_bars) b.Modules[i]->setIcon(modulePicture(i + 1, States[i]));
    }
}

void TNavigationPane::ShowFilterState(bool On, const QString& Hint)
{
    m_filterPictureOn = On;
    for (const TFilterBar& b : m_bars) {
        b.Settings->setIcon(filterPicture(On));
        b.Settings->setChecked(On);
        b.Settings->setToolTip(Hint);
    }
}

void TNavigationPane::ShowModuleFilters(const bool Hidden[5], const QStringList& Hints)
{
    for (int i = 0; i < 5; ++i)
        for (const TFilterBar& b : m_bars) {
            b.Modules[i]->setChecked(Hidden[i]);
            b.Modules[i]->setToolTip(Hints.value(i));
        }
}

void TNavigationPane::ClearFilterButtons()
{
    for (const TFilterBar& b : m_bars) {
        for (int i = 0; i < 5; ++i) b.Modules[i]->setChecked(false);
        b.Settings->setChecked(false);
    }
}

QToolButton* TNavigationPane::ModuleButton(TPage Page, int Index) const
{
    const TFilterBar* b = FilterBar(Page);
    return b && Index >= 0 && Index <= 5 ? b->Modules[Index] : nullptr;
}

QToolButton* TNavigationPane::FilterSettingsButton(TPage Page) const
{
    const TFilterBar* b = FilterBar(Page);
    return b ? b->Settings : nullptr;
}

QToolButton* TNavigationPane::ReviewToggle(int Tag, TPage Page) const
{
    const TFilterBar* b = FilterBar(Page);
    return b && Tag >= 1 && Tag <= 5 ? b->Toggles[Tag - 1] : nullptr;
}

void TNavigationPane::SetReviewTogglesVisible(bool Visible)
{
    for (const TFilterBar& b : m_bars) {
        b.Review->setVisible(Visible);
        for (QAction* a : b.ToggleActions) a->setVisible(Visible);
        // The released toggles hint in the language now in use (the pane is made before the
        // language is read).
        if (Visible)
            for (int i = 0; i < 5; ++i)
                if (!b.Toggles[i]->isChecked()) b.Toggles[i]->setToolTip(ReleasedToggleHint(i + 1));
    }
}

void TNavigationPane::ShowReviewToggle(int Tag, bool Down, const QString& Hint)
{
    if (Tag < 1 || Tag > 5) return;
    for (int k = 0; k < 2; ++k) {
        QToolButton* b = m_bars[k].Toggles[Tag - 1];
        const QSignalBlocker quiet(b);
        b->setChecked(Down);
        if (!Down || k == m_toggleClickedOn[Tag - 1]) b->setToolTip(Hint);
    }
}

QString TNavigationPane::ReleasedToggleHint(int Tag)
{
    static const char* const keys[4][2] = {{"str.show.qc.pending", "Show documents not yet reviewed"},
                                           {"str.show.doc.with.notes", "Show documents with notes"},
                                           {"str.show.doc.with.tasks", "Show documents with tasks"},
                                           {"str.show.my.items", "Show my items"}};
    if (Tag >= 1 && Tag <= 4) return LangText(keys[Tag - 1][0], keys[Tag - 1][1]);
    return Tag == 5 ? QStringLiteral("Show approved items") : QString();
}

void TNavigationPane::SetFilterMenu(QMenu* Menu)
{
    for (const TFilterBar& b : m_bars) {
        b.Settings->setMenu(Menu);
        b.Settings->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void TNavigationPane::ShowViewSwitch(bool Cumulative, const QString& Hint)
{
    {
        const QSignalBlocker quiet(tbnCumulativeView);
        tbnCumulativeView->setChecked(Cumulative);
    }
    tbnCumulativeView->setToolTip(Hint);
}

void TNavigationPane::SetViewSwitchEnabled(bool Enabled) { tbnCumulativeView->setEnabled(Enabled); }

void TNavigationPane::SetViewSwitchVisible(bool Visible)
{
    for (QAction* a : ToolBar8->actions())
        if (ToolBar8->widgetForAction(a) == tbnCumulativeView) {
            a->setVisible(Visible);
            return;
        }
}

void TNavigationPane::SetActivitySwitchHint(const QString& Hint) { tbnAVCV->setToolTip(Hint); }

void TNavigationPane::SetExpandButtonsEnabled(bool Enabled)
{
    for (const TFilterBar& b : m_bars) {
        b.Expand->setEnabled(Enabled);
        b.Collapse->setEnabled(Enabled);
    }
}

// ---- Collapse, restore and width ----

void TNavigationPane::Collapse()
{
    pnlAllLeft->hide();
    pnlThinLeft->show();
    Splitter1->hide();
}

void TNavigationPane::RestoreOnTableOfContents()
{
    Splitter1->show();
    pnlAllLeft->setFixedWidth(kPaneWidth);
    pnlAllLeft->show();
    pcLeft->setCurrentWidget(tsTOC);
    pnlThinLeft->hide();
}

void TNavigationPane::Restore()
{
    Splitter1->show();
    pnlAllLeft->setFixedWidth(kPaneWidth);
    pnlAllLeft->show();
    pnlThinLeft->hide();
}

void TNavigationPane::SetWidthForLanguage(const QString& Lang)
{
    int width = -1;
    if (Lang == QLatin1String("en"))
        width = 386;
    else if (Lang == QLatin1String("fr"))
        width = 406;
    else if (Lang == QLatin1String("de") || Lang == QLatin1String("ja"))
        width = 466;
    else if (Lang == QLatin1String("zh-CN"))
        width = 336;
    if (width > 0) pnlAllLeft->setFixedWidth(width);
    PumpEventsNow();
}

int TNavigationPane::ThinBarWidth() const { return pnlThinLeft->width(); }

int TNavigationPane::PaneWidth() const { return pnlAllLeft->width(); }

void TNavigationPane::FlyPanelTOCMouseEnter() { setBackground(FlyPanelTOC, kThinBarHotColour); }

void TNavigationPane::FlyPanelTOCMouseLeave() { setBackground(FlyPanelTOC, kThinBarColour); }

bool TNavigationPane::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonDblClick && VSTeCTDTOC && VSTeCTDSV
        && (watched == VSTeCTDTOC->viewport() || watched == VSTeCTDSV->viewport())) {
        auto* tree = watched == VSTeCTDTOC->viewport() ? VSTeCTDTOC : VSTeCTDSV;
        const auto* e = static_cast<QMouseEvent*>(event);
        TVirtualNode* node = e->button() == Qt::LeftButton ? tree->NodeAt(e->position().toPoint()) : nullptr;
        if (node && node->Data.NodeType == ntSTFCompositeSection) {
            tree->SetFocusedNode(node);
            emit tree->nodeDoubleClicked(node);
            return true;
        }
    }
    if (watched == pnlAllLeft && (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) {
        emit geometryChanged();
    } else if (watched == FlyPanelTOC || watched == rzlbTOC) {
        // The hover is the panel's own (it is told also while the mouse is on its label).
        if (t == QEvent::MouseButtonPress) {
            RestoreOnTableOfContents();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Tree handlers ----

void TNavigationPane::VSTeCTDTOCChange(TVirtualNode* node)
{
    if (m_state.IsRemovingNonChildNodes() || m_state.IsBuildingHierarchical() || !node) return;
    const TNodeType kind = node->Data.NodeType;
    const bool noExpandAll =
        kind == ntApplication || kind == ntCurrent || kind == ntSubmission || kind == ntLeaf || kind == ntSTFLeaf;
    SetExpandButtonsEnabled(!noExpandAll);
    emit focusedNodeChanged();
}

void TNavigationPane::VSTeCTDTOCClick()
{
    TVirtualStringTree* tree = IsPageShown(pgTOC) ? VSTeCTDTOC : IsPageShown(pgSequences) ? VSTeCTDSV : nullptr;
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (node) {
        emit treeClicked(tree, node);
    }
    m_services.ShowStatusText(QString());
}

void TNavigationPane::VSTeCTDTOCMouseDown(TVirtualStringTree* tree, TVirtualNode* node)
{
    m_emptyNodeAtXY = node == nullptr;
    if (!node) {
        tree->SetFocusedNode(nullptr);
        return;
    }
    tree->SetFocusedNode(node);
    if (node->Data.NodeType == ntApplication) {
        SetExpandButtonsEnabled(false);
    }
}

void TNavigationPane::VSTeCTDTOCExpanded(TVirtualStringTree* tree, TVirtualNode* node)
{
    // The document the trees show stays while its nodes are filled, whatever happens meanwhile.
    const std::shared_ptr<TOpenedApplication> document = m_state.Document();
    if (m_state.IsBuildingHierarchical() || !node || !document) return;
    const TNodeType kind = node->Data.NodeType;
    if (kind != ntSubmission && kind != ntCurrent && kind != ntSTFCompositeSection) return;

    // Filling lets the window repaint: no open or close may clear the tree meanwhile.
    BusyGuard busy(QStringLiteral("expand"));
    bool filled = false;
    bool statusesStored = false;
    if (HasLoadingChild(node)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A sequence's study files may still be arriving: wait for the package, with the loading
        // window up (the download ends, fetched or not, by setting the flag).
        auto downloading = [this] { return m_services.StudyPackageArriving(); };
        if (tree == VSTeCTDSV && kind == ntSubmission && downloading()) {
            m_services.ShowLoading();
            while (downloading()) {
                PumpEventsNow();
                QThread::msleep(10);
            }
        }
        tree->RepaintNode(node->FirstChild());
        PumpEventsNow();
        m_services.ShowStatusText(LangText("msg.mainunit.processing.data"));
        // A sequence's rows are judged as they join: the subtree pass below finds them decided.
        std::function<void(TVirtualNode*)> judgeRows;
        if (kind == ntSubmission)
            judgeRows = [this, tree](TVirtualNode* rows) {
                JudgeRowsBeforeJoining(m_state, tree, rows, tree == VSTeCTDSV ? 1 : 0);
            };
        try {
            filled = FillNodeOnFirstExpansion(*document, tree, node, m_tocDisplay.get(), judgeRows, &statusesStored);
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            WriteLog(QStringLiteral("Exception raised: ") + message);
            m_services.ShowStatusText(QString());
            QApplication::restoreOverrideCursor();
            m_services.SetLoadingClose(this);
            TalveraMessageDlg(message, TalveraCaption(), mtError, {mbOK});
            emit busyStepEnded();
            return;
        }
        m_services.ShowStatusText(QString());
        QApplication::restoreOverrideCursor();
        // A fill the open's Cancel stopped is dropped with its document: nothing is started for
        // it, no cross-reference run and no filter pass.
        if (document->OpenStopped()) {
            m_services.SetLoadingClose(this);
            emit busyStepEnded();
            return;
        }
        // The leaves known to share a file are flagged as their nodes appear; the current view
        // is flagged by the run it starts.
        if (filled && CrossReferencesApply(document.get())) {
            if (kind == ntCurrent)
                emit currentViewFilled(tree);
            else
                FlagCrossReferencedLeaves(tree, m_state.CrossReferencedLeaves(), node);
        }
    }
    // Every first fill passes through the filters, so that nodes loaded late are filtered like
    // the others and the view's own hiding is settled by the same rules.
    m_state.isForFilter = true;
    if (filled || m_state.GlobalFilter.Filtered) {
        const int treeType = tree == VSTeCTDSV ? 1 : 0;
        if (kind == ntCurrent)
            DoAllFilters(m_state, tree, treeType, false, filled && statusesStored ? node : nullptr);
        else
            DoAllFilters(m_state, tree, node, treeType);
        if (m_state.GlobalFilter.Filtered) {
            if (tree == VSTeCTDSV)
                m_state.SetSequencesFiltered(true);
            else
                m_state.SetTocFiltered(true);
        }
    }
    m_services.SetLoadingClose(this);
    emit busyStepEnded();
    if (filled) emit nodeFilled(tree, node);
}
