/*
 * Builds and runs a window that lists records by the file they point to, and finds a chosen leaf
 * again in the tree it came from. The caller fills in the public fields and then shows the window;
 * each show event rebuilds the list from them. The rows hold bare addresses of record copies owned
 * by the window, so rows and copies must be dropped together. Clicks and commands read the row's
 * copy, locate its leaf through the free function at the end, and pass the rest on as signals.
 * Closing only hides the window, so the same object can be filled and shown again.
 */
#include "trees/uReferrencedSF.h"
#include "trees/ExpandCollapse.h"

#include "common/Paths.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "foundation/widgets/ControlPositions.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferences.h"
#include "trees/TreeImages.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Data roles on column 0: the first holds the node kind as an int, the second the address of a
// record copy owned by m_records. Rows that only group others have no value under the second role,
// which then reads back as null.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kRecordRole = Qt::UserRole + 2;

// A null document gives an empty region, so no region-specific branch is taken for it.
QString RegionOf(const TOpenedApplication* document)
{
    return document ? document->ApplicationInfo->Region : QString();
}

// Empty when the leaf is null or has no submission; two such leaves therefore compare as being in
// the same sequence.
QString SequenceOf(const TLeafInfo* leaf)
{
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
}

// The caption of an ancestor of a listed record.
QString AncestorCaption(const TOpenedApplication* document, const TItemNodeInfo* r)
{
    // An ancestor without a section shows its display text. Otherwise the region rules come first:
    // in "jp" an m1 section with the composite name "X" reads "1. X", and in "ch" the catalog
    // supplies the title except for node extensions. What remains falls back from composite name
    // to friendly name to tag name.
    TSectionInfo* s = r->SectionInfo;
    if (!s) return r->Texts().displayText;
    const QString region = RegionOf(document);
    if (region == QLatin1String("jp") && s->TagName == QLatin1String("m1"))
        return QStringLiteral("1. ") + s->CompositeName;
    if (region == QLatin1String("ch") && s->TagName != QLatin1String("node-extension") && document)
        return document->Catalog().GetTitleFromTitleList(s, region, true);
    if (!s->CompositeName.isEmpty()) return s->CompositeName;
    return s->FriendlyName.isEmpty() ? s->TagName : s->FriendlyName;
}

// The picture of a file node, by the ending of its path.
int FileImage(const QString& path)
{
    // Four characters cover three-letter endings with their dot and four-letter ones without it.
    // "report.DOCX" gives "docx", which contains "doc" and returns 3; "page.html" gives "html",
    // which contains "htm" and returns 8. An ending that matches nothing, or an empty path,
    // returns 9.
    const QString end = path.right(4).toLower();
    if (end.contains(QLatin1String("pdf"))) return 1;
    if (end.contains(QLatin1String("doc"))) return 3;
    if (end.contains(QLatin1String("xml"))) return 4;
    if (end.contains(QLatin1String("xpt")) || end.contains(QLatin1String("sas"))) return 5;
    if (end.contains(QLatin1String("zip")) || end.contains(QLatin1String("rar"))) return 6;
    if (end.contains(QLatin1String("txt"))) return 7;
    if (end.contains(QLatin1String("rtf"))) return 3;
    if (end.contains(QLatin1String("htm"))) return 8;
    return 9;
}

// With the English words, a deleting leaf titled "Plan" reads "[DELETE] Plan". In the cumulative
// view, if it deletes "Old plan" of sequence 0001, it reads "[DELETE] Plan<Delete 0001> Old plan".
// When no predecessor is found, or there is no document to search, the raw modified_file reference
// stands inside the angle brackets instead.
QString LeafText(const TOpenedApplication* document, const TLeafInfo* leaf, TTOCViewType view)
{
    if (leaf->operation != QLatin1String("delete")) return leaf->title;
    QString text = QStringLiteral("[") + LangText("str.delete.Upper", "DELETE") + QStringLiteral("] ") + leaf->title;
    if (view == vtCumulativeView) {
        const QString del = LangText("str.delete.standard", "Delete");
        if (const TLeafInfo* gone = document ? GetPredecessorLeaf(*document, leaf) : nullptr)
            text +=
                QStringLiteral("<") + del + QStringLiteral(" ") + SequenceOf(gone) + QStringLiteral("> ") + gone->title;
        else
            text += QStringLiteral("<") + del + QStringLiteral(" ") + leaf->modified_file + QStringLiteral(">");
    }
    return text;
}

} // namespace

// Only the widgets and their connections are made here; the rows come with the first show event.
// btnOpen starts disabled because no record is selected yet.
TFrmReferrencedSF::TFrmReferrencedSF(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmReferrencedSF"));
    setWindowTitle(QStringLiteral("Cross-references"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    lbAppInfo = new QLabel(this);
    lbAppInfo->setObjectName(QStringLiteral("lbAppInfo"));
    layout->addWidget(lbAppInfo);
    vstReferedSame = new QTreeWidget(this);
    vstReferedSame->setObjectName(QStringLiteral("vstReferedSame"));
    vstReferedSame->setHeaderHidden(true);
    vstReferedSame->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstReferedSame->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(vstReferedSame, 1);

    pmReferedSame = new QMenu(this);
    pmReferedSame->setObjectName(QStringLiteral("pmReferedSame"));
    miExpandAll = pmReferedSame->addAction(QStringLiteral("Expand All"));
    miExpandAll->setObjectName(QStringLiteral("miExpandAll"));
    miCollapseAll = pmReferedSame->addAction(QStringLiteral("Collapse All"));
    miCollapseAll->setObjectName(QStringLiteral("miCollapseAll"));
    miOpenSelected = pmReferedSame->addAction(QStringLiteral("Open selected document"));
    miOpenSelected->setObjectName(QStringLiteral("miOpenSelected"));
    miProperties = pmReferedSame->addAction(QStringLiteral("Properties..."));
    miProperties->setObjectName(QStringLiteral("miProperties"));

    auto* buttons = new QHBoxLayout();
    btnOpen = new QPushButton(QStringLiteral("Open selected document"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setEnabled(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOpen);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);

    // OK hides the window and sets no dialog result, so callers cannot wait for an accepted state.
    connect(btnOK, &QPushButton::clicked, this, &QWidget::hide);
    connect(btnOpen, &QPushButton::clicked, this, [this] { OpenSelectedDocument(); });
    connect(miOpenSelected, &QAction::triggered, this, [this] { OpenSelectedDocument(); });
    connect(miProperties, &QAction::triggered, this, [this] { PropertiesClick(); });
    connect(miExpandAll, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = vstReferedSame->currentItem())
            vstReferedSame->expandRecursively(vstReferedSame->indexFromItem(item));
    });
    // Each descendant is collapsed too; collapsing only the current item would leave the inner
    // rows expanded when it is next opened. The explicit stack keeps deep branches from using up
    // the call stack.
    connect(miCollapseAll, &QAction::triggered, this, [this] {
        QTreeWidgetItem* item = vstReferedSame->currentItem();
        if (!item) return;
        std::vector<QTreeWidgetItem*> stack{item};
        while (!stack.empty()) {
            QTreeWidgetItem* i = stack.back();
            stack.pop_back();
            i->setExpanded(false);
            for (int c = 0; c < i->childCount(); ++c) stack.push_back(i->child(c));
        }
    });
    connect(vstReferedSame, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { vstReferedSameClick(item); });
    // OpenSelectedDocument works on the current item, so the double-clicked row is made current
    // first.
    connect(vstReferedSame, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        vstReferedSame->setCurrentItem(item);
        OpenSelectedDocument();
    });
    // Picture 1 marks an open group and picture 0 a closed one. File rows are left out because
    // their picture shows the file type, and record rows because theirs shows the leaf's state.
    connect(vstReferedSame, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        const TNodeType kind = ItemKind(item);
        if (kind == ntApplication || kind == ntReferedSection) item->setIcon(0, TreeImage(1));
    });
    connect(vstReferedSame, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        const TNodeType kind = ItemKind(item);
        if (kind == ntApplication || kind == ntReferedSection) item->setIcon(0, TreeImage(0));
    });
    // The menu actions read the current item, so the row under the pointer becomes current before
    // the menu opens. The position is relative to the viewport, which is why the viewport maps it
    // to the screen. Expand and collapse are hidden on record rows, while the commands that need a
    // record are disabled on the others.
    connect(vstReferedSame, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = vstReferedSame->itemAt(at);
        if (!item) return;
        vstReferedSame->setCurrentItem(item);
        const bool leaf = ItemRecord(item) != nullptr;
        miExpandAll->setVisible(!leaf);
        miCollapseAll->setVisible(!leaf);
        btnOpen->setEnabled(leaf);
        miOpenSelected->setEnabled(leaf);
        miProperties->setEnabled(leaf);
        pmReferedSame->popup(vstReferedSame->viewport()->mapToGlobal(at));
    });
    // Keyboard moves change the current row without a click, so the buttons and actions are kept
    // in step here as well.
    connect(vstReferedSame, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { UpdateCommands(item); });
}

TFrmReferrencedSF::~TFrmReferrencedSF() = default;

// A null item counts as ntApplication, so test for null first where that difference matters.
TNodeType TFrmReferrencedSF::ItemKind(const QTreeWidgetItem* item)
{
    return item ? TNodeType(item->data(0, kKindRole).toInt()) : ntApplication;
}

// The result is null for a null item and for grouping rows, and callers use that as the test for
// "is a record". The pointer is borrowed and dies at the next rebuild or Forget.
PItemNodeInfo TFrmReferrencedSF::ItemRecord(const QTreeWidgetItem* item) const
{
    return item ? static_cast<PItemNodeInfo>(item->data(0, kRecordRole).value<void*>()) : nullptr;
}

// A null parent adds a top-level row. The tree widget owns the new item either way.
QTreeWidgetItem* TFrmReferrencedSF::AddNode(QTreeWidgetItem* parent, TNodeType kind, const QString& text)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(vstReferedSame);
    item->setText(0, text);
    item->setData(0, kKindRole, int(kind));
    if (kind == ntApplication || kind == ntReferedSection) item->setIcon(0, TreeImage(0));
    return item;
}

// Null when the tree has been destroyed (the QPointer then reads null), is of another type or has
// no host. The shared pointer keeps the document alive while the caller works with it.
std::shared_ptr<TOpenedApplication> TFrmReferrencedSF::RecordsDocument() const
{
    const TTreeHost* host = HostOfTree(qobject_cast<const TVirtualStringTree*>(vstTree.data()));
    return host ? host->Document() : nullptr;
}

// The rows go before m_records because they carry the addresses of those copies. DisplayInfo and
// TOCViewType keep their values, so set them again before the next show if they differ.
void TFrmReferrencedSF::Forget()
{
    close();
    ALeafList.clear();
    vstReferedSame->clear();
    m_records.clear();
    btnOpen->setEnabled(false);
    fromTag.clear();
    vstTree = nullptr;
}

// Each usable record becomes one branch: root, file, sequence, its ancestors, then the record
// itself. Only file rows are shared; two records of one sequence under the same file each get
// their own sequence row. Rows are cleared before the copies they point to.
void TFrmReferrencedSF::AddLeafInfoToLV()
{
    const std::shared_ptr<TOpenedApplication> document = RecordsDocument();
    vstReferedSame->clear();
    m_records.clear();
    btnOpen->setEnabled(false);
    QTreeWidgetItem* root = AddNode(nullptr, ntApplication, DisplayInfo);

    QList<PItemNodeInfo> records;
    // Null entries are dropped here because the sorting below reads NodeType without a check.
    for (PItemNodeInfo r : std::as_const(ALeafList))
        if (r) records << r;
    std::stable_sort(records.begin(), records.end(), [](PItemNodeInfo a, PItemNodeInfo b) {
        if (a->NodeType != b->NodeType) return false;
        const TLeafInfo* la = GetLeafInfoOfNode(a);
        const TLeafInfo* lb = GetLeafInfoOfNode(b);
        if (!la || !lb) return false;
        const int bySeq = QString::compare(SequenceOf(la), SequenceOf(lb), Qt::CaseInsensitive);
        if (bySeq != 0) return bySeq < 0;
        return QString::compare(la->SectionValue, lb->SectionValue, Qt::CaseInsensitive) < 0;
    });

    QTreeWidgetItem* preselect = nullptr;
    QHash<QString, QTreeWidgetItem*> fileNodes;
    for (PItemNodeInfo r : std::as_const(records)) {
        TLeafInfo* leaf = GetLeafInfoOfNode(r);
        const QString relative = leaf ? leaf->RelativePath() : QString();
        // Records with no leaf or no path have no file to be grouped under and are left out; past
        // this line leaf is not null.
        if (relative.isEmpty()) continue;
        // References that differ only in case or separators name one file.
        const QString key = NormalisedLocation(relative);
        QTreeWidgetItem* file = fileNodes.value(key);
        if (!file) {
            file = AddNode(root, ntReferedFile, paths::AsShown(relative));
            file->setIcon(0, TreeImage(FileImage(relative)));
            fileNodes.insert(key, file);
        }
        // fromTag is normalised like the keys, so it matches a file despite differences in case or
        // separators.
        if (!preselect && !fromTag.isEmpty() && key == NormalisedLocation(fromTag)) preselect = file;
        // Without a document the caption cannot be formatted, so the bare sequence number is
        // shown.
        QTreeWidgetItem* level = AddNode(
            file, ntReferedSection,
            document && leaf->SubmInfo ? GetFormatSubmissionCaption(*document, leaf->SubmInfo) : SequenceOf(leaf));
        // Gathered from the nearest parent upwards and added in reverse, so the outermost ancestor
        // comes first. The limit of 256 ends the climb even if the parent links form a loop.
        std::vector<const TItemNodeInfo*> chain;
        for (const TItemNodeInfo* p = r->ParentItemNodeInfo; p && chain.size() < 256; p = p->ParentItemNodeInfo)
            chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            level = AddNode(level, ntReferedSection, AncestorCaption(document.get(), *it));

        // The row stores the copy's address before the copy moves into m_records. Moving a
        // unique_ptr leaves the object where it is, so the address stays valid.
        auto copy = std::make_unique<TItemNodeInfo>();
        CopyItemNodeInfo(r, copy.get());
        QTreeWidgetItem* item = AddNode(level, r->NodeType, LeafText(document.get(), leaf, TOCViewType));
        item->setData(0, kRecordRole, QVariant::fromValue(static_cast<void*>(copy.get())));
        // The status and image index are written to the leaf reached from the listed record, not
        // to one looked up through the copy.
        if (r->NodeType == ntLeaf) {
            // One picture per row: the lifecycle state where it has one, else the leaf picture.
            if (document) leaf->Status = GetLeafLifecycleStatus(*document, leaf);
            leaf->ImageIndex = leaf->Status;
            // Picture 52 stays for a "new" leaf whose status is lsCurrent and for a status not
            // worked out. A "replace" leaf with lsCurrent shows that status, and a "delete" leaf
            // shows lsDeleteLeaf whatever its status.
            int picture = 52;
            if (leaf->operation == QLatin1String("delete"))
                picture = lsDeleteLeaf;
            else if (!(leaf->operation == QLatin1String("new") && leaf->Status == lsCurrent)
                     && leaf->Status != TLeafInfo::StatusNotWorkedOut)
                picture = leaf->Status;
            item->setIcon(0, TreeImage(picture));
        } else {
            item->setIcon(0, TreeImage(GetImageIndex(leaf->url)));
        }
        m_records.push_back(std::move(copy));
    }

    // Three outcomes: a matching file is opened with its whole branch and made current; with no
    // file asked for, the root is; with a file asked for but not listed, nothing is current and
    // the commands are off.
    QTreeWidgetItem* focus = preselect;
    if (focus) {
        vstReferedSame->expandRecursively(vstReferedSame->indexFromItem(focus));
        for (QTreeWidgetItem* p = focus->parent(); p; p = p->parent()) p->setExpanded(true);
    } else if (fromTag.isEmpty()) {
        focus = root;
        root->setExpanded(true);
    }
    if (focus) {
        vstReferedSame->setCurrentItem(focus);
        focus->setSelected(true);
    } else {
        vstReferedSame->setCurrentItem(nullptr);
    }
    UpdateCommands(vstReferedSame->currentItem());
}

void TFrmReferrencedSF::UpdateCommands(QTreeWidgetItem* item)
{
    const bool leaf = ItemRecord(item) != nullptr;
    btnOpen->setEnabled(leaf);
    miOpenSelected->setEnabled(leaf);
    miProperties->setEnabled(leaf);
}

// The pane and page are requested before the search, so directly connected listeners have brought
// the tree forward when it scrolls and flashes. Grouping rows only update the commands.
void TFrmReferrencedSF::vstReferedSameClick(QTreeWidgetItem* item)
{
    UpdateCommands(item);
    PItemNodeInfo record = ItemRecord(item);
    if (!record) return;
    emit leftPaneRequested();
    emit treePageRequested(vstTree);
    LocateInTree(record);
}

TVirtualNode* TFrmReferrencedSF::LocateInTree(PItemNodeInfo Record)
{
    auto* tree = qobject_cast<TVirtualStringTree*>(vstTree.data());
    if (!tree) return nullptr;
    // Without a listener for the status text the search does not stop to show it.
    std::function<void(const QString&)> status;
    // An empty function matters here: LocateLeafNode processes pending events only when it has a
    // callback.
    if (isSignalConnected(QMetaMethod::fromSignal(&TFrmReferrencedSF::statusTextRequested)))
        status = [this](const QString& text) { emit statusTextRequested(text); };
    return LocateLeafNode(tree, GetLeafInfoOfNode(Record), status);
}

// Listeners receive the window's own copy, with NeedFreeManually already cleared. m_records still
// owns it, so they must not free it or keep the pointer past the next rebuild or Forget.
void TFrmReferrencedSF::OpenSelectedDocument()
{
    PItemNodeInfo record = ItemRecord(vstReferedSame->currentItem());
    if (!record) return;
    record->NeedFreeManually = false;
    emit openRecordRequested(record);
}

void TFrmReferrencedSF::PropertiesClick()
{
    PItemNodeInfo record = ItemRecord(vstReferedSame->currentItem());
    if (!record) return;
    emit treePageRequested(vstTree);
    // The data of the node found in the tree is preferred; the window's copy serves when the
    // search finds none.
    PItemNodeInfo shown = record;
    if (TVirtualNode* node = LocateInTree(record)) shown = &node->Data;
    emit propertiesRequested(shown);
}

// Set fromTag, DisplayInfo, ALeafList, vstTree and TOCViewType before showing, since this is where
// they are read. The heading is set after the language pass so that DisplayInfo has the last word.
void TFrmReferrencedSF::showEvent(QShowEvent* event)
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    PlaceBesidePane(this, parentWidget(), m_besidePages, m_besidePane);
    lbAppInfo->setText(DisplayInfo);
    AddLeafInfoToLV();
    QDialog::showEvent(event);
}

// Ignoring the event keeps Qt from completing the close, so the object and its rows survive. The
// close() in Forget also ends up here and hides the window.
void TFrmReferrencedSF::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

// ---- Finding a leaf in a tree ----

TVirtualNode* LocateLeafNode(TVirtualStringTree* Tree, const TLeafInfo* Leaf,
                             const std::function<void(const QString&)>& ShowStatusText)
{
    if (!Tree || !Leaf || Tree->TopLevelCount() == 0) return nullptr;
    // The status says so while sequences load; it is cleared however the search ends.
    struct Status {
        // A local object, so that its destructor clears the text on each return below. It keeps
        // only a reference to the callback, which outlives it as a parameter of the function.
        const std::function<void(const QString&)>& show;
        explicit Status(const std::function<void(const QString&)>& s) : show(s)
        {
            if (show) show(LangTextOrKey("msg.mainunit.processing.data"));
        }
        ~Status()
        {
            if (show) show(QString());
        }
    } status(ShowStatusText);
    // The status shows before the work.
    if (ShowStatusText) PumpEventsNow();
    const QString sequence = SequenceOf(Leaf);
    // The sequence nodes of the leaf's sequence load their children.
    std::vector<TVirtualNode*> sequences;
    // Nodes are collected first and expanded afterwards, because expanding loads children and
    // would change the tree during the walk. Sequences already expanded are skipped.
    Tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntSubmission && n->Data.SubmInfo && n->Data.SubmInfo->SequenceNumber == sequence
            && !Tree->IsExpanded(n))
            sequences.push_back(n);
    });
    for (TVirtualNode* n : sequences) Tree->SetExpanded(n, true);

    const TTreeHost* host = HostOfTree(Tree);
    const bool jpRegional =
        RegionOf(host ? host->Document().get() : nullptr) == QLatin1String("jp") && IsRegionalLeaf(Leaf);
    // Sequence number and reference must match in each case. The ID must match too, except for a
    // regional leaf in a "jp" application.
    const auto shows = [&](const TLeafInfo* l) {
        if (!l || SequenceOf(l) != sequence || l->xlink_href != Leaf->xlink_href) return false;
        return jpRegional || l->ID == Leaf->ID;
    };
    // The walk does not stop at a match, so when several nodes show the leaf, the last one visited
    // is used.
    TVirtualNode* last = nullptr;
    Tree->Walk(nullptr, [&](TVirtualNode* n) {
        const TNodeType kind = n->Data.NodeType;
        if (kind != ntLeaf && kind != ntSTFLeaf) return;
        if (!shows(GetLeafInfoOfNode(&n->Data))) return;
        last = n;
    });
    if (!last) return nullptr;
    // Its holders open from the top down. Below the deepest level the view lays out (a hostile
    // chain of versions), the holder at that level is shown instead.
    std::vector<TVirtualNode*> holders; // nearest first
    for (TVirtualNode* p = last->Parent; p && p != Tree->RootNode(); p = p->Parent) holders.push_back(p);
    // For example, with a limit of 3 and five holders h0 (nearest) to h4, last becomes h1 and h0
    // and h1 are erased. That leaves h2 to h4 to be expanded, which brings h1 into view.
    if (holders.size() > std::size_t(kDeepestExpandedLevel)) {
        last = holders[holders.size() - 1 - std::size_t(kDeepestExpandedLevel)];
        holders.erase(holders.begin(), holders.end() - kDeepestExpandedLevel);
    }
    for (auto p = holders.rbegin(); p != holders.rend(); ++p) Tree->SetExpanded(*p, true);
    Tree->FlashNode(last);
    Tree->SetFocusedNode(last);
    // Scrolling comes after the holders are open, since a row inside a collapsed parent has no
    // place in the view to scroll to.
    Tree->scrollTo(Tree->ViewIndexOf(last));
    Tree->StartFlashTimer();
    return last;
}
