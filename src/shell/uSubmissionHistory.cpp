#include "shell/uSubmissionHistory.h"

#include "common/FileKinds.h"
#include "foundation/DocumentHub.h"
#include "foundation/LangModule.h"
#include "foundation/widgets/ControlPositions.h"
#include "foundation/widgets/uLoading.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kLeafRole = Qt::UserRole + 1;

QString VersionName(const TLeafInfo* leaf)
{
    return (leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString()) + QStringLiteral("/") + leaf->ID;
}

} // namespace

TFrmSubmissionHistory::TFrmSubmissionHistory(TDocumentHub* Hub, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_hub(Hub)
{
    // The rows and records are versions in the application shown: they go before it does.
    if (m_hub) connect(m_hub, &TDocumentHub::aboutToReplace, this, [this] { Forget(); });
    setObjectName(QStringLiteral("FrmSubmissionHistory"));
    setWindowTitle(QStringLiteral("Revisions and Lifecycle Status"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(721, 350);
    auto* layout = new QVBoxLayout(this);
    lvHistory = new QTreeWidget(this);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->setRootIsDecorated(false);
    lvHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHistory->setHeaderLabels({QString(), QString(), QStringLiteral("Sequence/ID"), QStringLiteral("Title"),
                                QStringLiteral("Operation"), QStringLiteral("Modified File"),
                                QStringLiteral("Status")});
    const int widths[] = {20, 20, 93, 320, 65, 93, 80};
    for (int i = 0; i < 7; ++i) lvHistory->setColumnWidth(i, widths[i]);
    lvHistory->header()->setSectionsClickable(true);
    connect(lvHistory->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvHistoryColumnClick(c); });
    connect(lvHistory, &QTreeWidget::itemClicked, this, [this] { lvHistoryClick(); });
    connect(lvHistory, &QTreeWidget::itemDoubleClicked, this, [this] { lvHistoryDblClick(); });
    layout->addWidget(lvHistory, 1);
    auto* buttons = new QHBoxLayout();
    btnOpen = new QPushButton(QStringLiteral("Open &All Documents"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QWidget::hide);
    buttons->addWidget(btnOpen);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
}

namespace {

// A row of the list: sorts by the shared list-view rule (sizes, numbers, then text ignoring case).
class THistoryRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareListTexts(text(column), other.text(column), column) < 0;
    }
};

} // namespace

void TFrmSubmissionHistory::Forget()
{
    close();
    lvHistory->clear();
    m_records.clear();
    myVSTTree = nullptr;
}

TLeafInfo* TFrmSubmissionHistory::RowLeaf(const QTreeWidgetItem* row)
{
    return row ? static_cast<TLeafInfo*>(row->data(0, kLeafRole).value<void*>()) : nullptr;
}

void TFrmSubmissionHistory::FillVersions(TLeafInfo* Leaf, QTreeView* Tree, bool StudyFile)
{
    myVSTTree = Tree;
    lvHistory->clear();
    if (!m_savedHeader.isNull()) {
        lvHistory->headerItem()->setText(2, m_savedHeader);
        m_savedHeader = QString();
    }
    const std::shared_ptr<TOpenedApplication> document = m_hub ? m_hub->Current() : nullptr;
    if (!Leaf || !document) return;
    const QString ownSequence = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    // A regional leaf of a Japanese application is known by its reference, not its ID.
    const bool japanese =
        !StudyFile && document->ApplicationInfo && document->ApplicationInfo->Region == QLatin1String("jp");
    const auto jpRegional = [japanese](const TLeafInfo* l) { return japanese && IsRegionalLeaf(l); };
    const auto name = [&](const TLeafInfo* l) {
        if (jpRegional(l))
            return (l->SubmInfo ? l->SubmInfo->SequenceNumber : QString()) + QStringLiteral("-") + l->xlink_href;
        return VersionName(l);
    };
    bool first = true;
    for (TLeafInfo* version : GetLeafVersionList(*document, Leaf)) {
        if (!version) continue;
        if (first && jpRegional(version)) {
            m_savedHeader = lvHistory->headerItem()->text(2);
            lvHistory->headerItem()->setText(
                2, LangText("ectd.sequence", "Sequence") + QStringLiteral("/") + LangText("ectd.link", "Link"));
        }
        first = false;
        auto* row = new THistoryRow(lvHistory);
        row->setText(0, QStringLiteral(" "));
        row->setText(1, QStringLiteral(" "));
        row->setText(2, name(version));
        row->setText(3, version->title);
        row->setText(4, version->operation);
        // The modified file: the version it modifies when that is known, else the attribute as
        // written (a study document shows nothing then).
        const TLeafInfo* predecessor = GetPredecessorLeaf(*document, version);
        if (!predecessor)
            row->setText(5, StudyFile ? QString() : version->modified_file);
        else if (predecessor->SubmInfo)
            row->setText(5, jpRegional(version) ? predecessor->xlink_href : VersionName(predecessor));
        if (version->operation != QLatin1String("delete")) {
            const std::uint8_t code = GetLeafLifecycleStatus(*document, version);
            row->setText(6, GetLifecycleStatusText(code));
            if (!(version->operation == QLatin1String("new") && code == lsCurrent)) row->setIcon(0, TreeImage(code));
        } else {
            row->setText(6, LangText("str.na", "N/A"));
            row->setIcon(0, TreeImage(lsDeleteLeaf));
        }
        row->setIcon(1, TreeImage(GetImageIndex(version->url)));
        row->setData(0, kLeafRole, QVariant::fromValue(static_cast<void*>(version)));
        if (version->SubmInfo && version->SubmInfo->SequenceNumber == ownSequence) lvHistory->setCurrentItem(row);
    }
}

void TFrmSubmissionHistory::showEvent(QShowEvent* event)
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    // Beside the tree of the main window when there is room.
    PlaceBesidePane(this, parentWidget(), m_besidePages, m_besidePane);
    QDialog::showEvent(event);
}

void TFrmSubmissionHistory::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

bool TFrmSubmissionHistory::TreeUsable() const
{
    return myVSTTree && myVSTTree->parentWidget() && myVSTTree->parentWidget()->parentWidget()
        && myVSTTree->window()->isVisible();
}

TVirtualNode* TFrmSubmissionHistory::LocateRow(QTreeWidgetItem* row)
{
    auto* tree = qobject_cast<TVirtualStringTree*>(myVSTTree.data());
    const TLeafInfo* leaf = RowLeaf(row);
    if (!tree || !leaf) return nullptr;
    TVirtualNode* found = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo == leaf) found = n;
    });
    if (!found) return nullptr;
    for (TVirtualNode* p = found->Parent; p && p != tree->RootNode(); p = p->Parent) tree->SetExpanded(p, true);
    tree->SetFocusedNode(found);
    tree->scrollTo(tree->ViewIndexOf(found));
    tree->FlashNode(found);
    tree->StartFlashTimer();
    return found;
}

PItemNodeInfo TFrmSubmissionHistory::RecordToOpen(QTreeWidgetItem* row)
{
    if (TVirtualNode* node = LocateRow(row)) return &node->Data;
    TLeafInfo* leaf = RowLeaf(row);
    if (!leaf) return nullptr;
    for (const auto& r : m_records)
        if (r->LeafInfo == leaf) return r.get();
    auto record = std::make_unique<TItemNodeInfo>();
    record->NodeType = ntLeaf;
    record->LeafInfo = leaf;
    record->SubmInfo = leaf->SubmInfo;
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void TFrmSubmissionHistory::lvHistoryClick()
{
    QTreeWidgetItem* row = lvHistory->currentItem();
    if (!row || !TreeUsable()) return;
    emit leftPaneRequested();
    LocateRow(row);
}

void TFrmSubmissionHistory::lvHistoryDblClick()
{
    if (!TreeUsable()) {
        TalveraMessageDlg(LangText("msg.mainunit.av.window.closed", "The window of this tree has been closed."),
                          TalveraCaption(), mtWarning, {mbOK}, true);
        return;
    }
    QTreeWidgetItem* row = lvHistory->currentItem();
    if (!row) return;
    PItemNodeInfo record = RecordToOpen(row);
    if (!record) return;
    record->NeedFreeManually = false;
    emit openInNewTabRequested(record, myVSTTree);
    hide();
}

void TFrmSubmissionHistory::btnOpenClick()
{
    if (!TreeUsable()) {
        TalveraMessageDlg(LangText("msg.mainunit.av.window.closed", "The window of this tree has been closed."),
                          TalveraCaption(), mtWarning, {mbOK}, true);
        return;
    }
    for (int i = 0; i < lvHistory->topLevelItemCount(); ++i) {
        PItemNodeInfo record = RecordToOpen(lvHistory->topLevelItem(i));
        if (!record) continue;
        record->NeedFreeManually = false;
        // The tabs read their files in the background: nothing here waits for them.
        try {
            emit openInNewTabRequested(record, myVSTTree);
        } catch (...) {
            // One document that cannot open does not keep the others from opening.
        }
    }
    hide();
}

void TFrmSubmissionHistory::lvHistoryColumnClick(int column)
{
    if (column < 2) return;
    // The rows compare by the shared list rule, in the list's own direction.
    lvHistory->sortItems(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortAscending = !m_sortAscending;
}

// ---- The wait window ----

TFrmWait::TFrmWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmWait"));
    setWindowTitle(QStringLiteral("Please wait..."));
    resize(443, 177);
    auto* layout = new QHBoxLayout(this);
    Image1 = new TLoadingAnimation(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    layout->addWidget(Image1);
    lbWait =
        new QLabel(QStringLiteral("Processing Study Tagging Files and building the Study View. Please wait... "), this);
    lbWait->setObjectName(QStringLiteral("lbWait"));
    lbWait->setWordWrap(true);
    layout->addWidget(lbWait, 1);
}

void TFrmWait::showEvent(QShowEvent* event)
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    QDialog::showEvent(event);
    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Image1->Start();
}

void TFrmWait::hideEvent(QHideEvent* event)
{
    Image1->Stop();
    QDialog::hideEvent(event);
}
