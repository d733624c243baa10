// The documents of the main window: opening a document in a content tab by its kind, finding the
// tab that already shows an item, closing tabs, back and forward within a tab, the "&Document"
// menu, the tab menu and hint, and PDF links followed within the tab.

#include "documents/DocumentTabs.h"

#include "foundation/widgets/CommandRegistry.h"
#include "documents/DocumentDownload.h"
#include "documents/DocumentSteps.h"
#include "documents/UFrameStudyInfo.h"

#include "foundation/ConfigItem.h"
#include "foundation/widgets/MainWindowServices.h"

#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "viewercommon/LinkBounds.h"
#include "viewercommon/PdfView.h"
#include "viewercommon/PdfViewDocument.h"
#include "viewercommon/StandardKeys.h"
#include "documents/UFramePDF.h"
#include "documents/UFrameText.h"
#include "documents/WebFrame.h"
#include "foundation/FileHelpers.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace {

// The operation of a leaf that removes a document. OpenDocFile opens no tab for it, and the tab
// menu disables printing, bookmarking and locating.
const QString kDelete = QStringLiteral("delete");

// Decides how documents are named and found. With the callback, local existence checks are skipped
// and a name is turned into its callback address before a record is looked up; without it, a
// location has to be a file on disk.
bool hasDocumentCallback() { return HandshakeMsgInstance && HandshakeMsgInstance->FnGetDocument; }

TBackboneType backboneType(const TOpenedApplication* doc)
{
    return doc ? doc->BackboneInfoManager->BackboneType : btNone;
}

// Where the links of the PDF in `frame` may open local files: the folders of the application
// shown (`ctx`); with none open, the folders the frame's own view keeps to.
QStringList linkBoundsOf(const TFramePDF* frame, const TLocationContext& ctx)
{
    QStringList bounds = OpenApplicationFolders(ctx);
    if (bounds.isEmpty() && frame && frame->FoxitPDFSDK1) bounds = frame->FoxitPDFSDK1->linkBounds();
    return bounds;
}

// A local link target outside the application is not opened (a file elsewhere on the disk is
// not the submission's, however the document names it). Logged; false when refused.
bool linkTargetInsideApplication(const TFramePDF* frame, const QString& target, const TLocationContext& ctx)
{
    if (IsInsideLinkBounds(target, linkBoundsOf(frame, ctx))) return true;
    WriteLog(QStringLiteral("A PDF link to a file outside the application is not followed: ") + target);
    return false;
}

bool isNeeS(TBackboneType type) { return type == btNeeSApp || type == btNeeSSubm; }

// The extension as a file name has it: from the last "." after the last path delimiter.
QString ExtractFileExt(const QString& name)
{
    // The case is kept, so "cover.PDF" gives ".PDF". In "m1\a.b\cover" the dot lies before the
    // last delimiter and the result is empty; with neither dot nor delimiter both indexes are -1
    // and the result is empty too.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    return dot > delimiter ? name.mid(dot) : QString();
}

// The file name of a path or address (either separator).
QString ExtractFileName(const QString& name)
{
    const int delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    // Without a delimiter the index is -1, so mid(0) returns the whole name.
    return name.mid(delimiter + 1);
}

// An empty extension is in no list, which sends a file without one to the web frame.
bool inList(const StringList& list, const QString& ext) { return !ext.isEmpty() && list.indexOf(ext) >= 0; }

// The study leaf's document content; null when the index is -1 or out of range.
TSTFDocContent* docContentOf(const TItemNodeInfo* item)
{
    if (!item || !item->STFLeafInfo) return nullptr;
    const int i = item->STFDocContentIndex;
    const auto& list = item->STFLeafInfo->STFDocContentList;
    if (i < 0 || i >= int(list.size())) return nullptr;
    return list[std::size_t(i)];
}

TLeafInfo* linkedLeafOf(const TItemNodeInfo* item)
{
    const TSTFDocContent* content = docContentOf(item);
    return content ? content->LinkLeafInfo : nullptr;
}

// The leaf a leaf or study-leaf item shows; null for other items.
TLeafInfo* shownLeafOf(const TItemNodeInfo* item)
{
    if (!item) return nullptr;
    if (item->NodeType == ntLeaf) return item->LeafInfo;
    if (item->NodeType == ntSTFLeaf) return linkedLeafOf(item);
    return nullptr;
}

} // namespace

bool TDocumentTabs::ShownInWebFrame(const QString& ext) const
{
    // This repeats the choice OpenDocFile makes, so the two have to change together: PDF first,
    // then the extension lists, and the web frame for the rest. Without user settings there are no
    // lists, and everything but a PDF counts as a web page.
    if (ext.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return false;
    const TSettings* s = m_services.Catalog().UserSettings;
    if (!s) return true;
    return !inList(s->MSOfficeExtList, ext) && !inList(s->SASExtlist, ext) && !inList(s->ImagesExtList, ext)
        && !inList(s->TextExtList, ext);
}

namespace {

// Tab tag of a leaf: its status code, 0 for a new leaf that is current.
int leafTag(const TLeafInfo* leaf)
{
    if (!leaf) return 0;
    // A status that has not been worked out yet is shown as 0 rather than as its marker value.
    const int status = leaf->Status == TLeafInfo::StatusNotWorkedOut ? 0 : leaf->Status;
    if (leaf->operation == QLatin1String("new") && status == lsCurrent) return 0;
    return status;
}

// Two leaves show the same document: equal IDs (when both have one), urls and sequences.
bool sameLeafDocument(const TLeafInfo* a, const TLeafInfo* b)
{
    if (!a || !b) return false;
    const QString seqA = a->SubmInfo ? a->SubmInfo->SequenceNumber : QString();
    const QString seqB = b->SubmInfo ? b->SubmInfo->SequenceNumber : QString();
    if (a->url != b->url || seqA != seqB) return false;
    // IDs decide only when both are filled. A leaf with a blank ID still matches another one by
    // url and sequence alone, while two different IDs keep leaves apart even when their urls are
    // equal.
    if (!a->ID.trimmed().isEmpty() && !b->ID.trimmed().isEmpty()) return a->ID == b->ID;
    return true;
}

// The document an entry shows, by name: a leaf's url, a plain file's path, a study leaf's
// linked leaf's url.
QString documentNameOf(const TItemNodeInfo* item)
{
    if (!item) return QString();
    switch (item->NodeType) {
    case ntLeaf:
        return item->LeafInfo ? item->LeafInfo->url : QString();
    case ntPhysicsFile:
        return item->PhysicsFileInfo ? item->PhysicsFileInfo->LongFileName : QString();
    case ntSTFLeaf: {
        const TLeafInfo* leaf = linkedLeafOf(item);
        return leaf ? leaf->url : QString();
    }
    default:
        return QString();
    }
}

// The hour-glass and the opening flag for the length of an opening, also after an exception.
class OpeningScope {
public:
    // Qt keeps override cursors on a stack, so one restore has to match this set. The destructor
    // does it on each way out of the opening, early returns included.
    explicit OpeningScope(bool& flag) : m_flag(flag)
    {
        m_flag = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~OpeningScope()
    {
        QApplication::restoreOverrideCursor();
        m_flag = false;
    }
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    bool& m_flag;
};

// Right clicks and hints of the tab strip.
class TabStripFilter : public QObject {
public:
    // The bar is the parent, so the filter is deleted together with the bar it watches.
    TabStripFilter(TDocumentTabs* window, QTabBar* bar) : QObject(bar), m_window(window), m_bar(bar) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_bar) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton) {
                // The press is handled here completely: pcContentMouseDown makes the tab current
                // and opens the menu. Returning true keeps the tab bar from handling the same
                // press again.
                m_window->pcContentMouseDown(e->position().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::ToolTip) {
            auto* e = static_cast<QHelpEvent*>(event);
            // A position beside the tabs gives -1 and so an empty hint, which hides a tip still on
            // screen. A shown tip is tied to the tab's rectangle and goes when the mouse leaves
            // it, or after 60 seconds.
            const int tab = m_bar->tabAt(e->pos());
            const QString hint = tab >= 0 ? m_window->GetTabHint(tab) : QString();
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(e->globalPos(), hint, m_bar, m_bar->tabRect(tab), 60000);
            return true;
        }
        return false;
    }

private:
    TDocumentTabs* m_window;
    QTabBar* m_bar;
};

} // namespace

// ---- Set-up ----

TDocumentTabs::TDocumentTabs(TMainWindowServices& services, QWidget* tabParent, QWidget* menuParent)
    : QObject(menuParent), m_services(services)
{
    setObjectName(QStringLiteral("DocumentTabs"));
    pcContent = new TBRMRPageControl(tabParent);
    pcContent->setObjectName(QStringLiteral("pcContent"));
    pmPageContent = new QMenu(menuParent);
    pmPageContent->setObjectName(QStringLiteral("pmPageContent"));
    // Comes last because it connects the signals of pcContent and fills pmPageContent, so both
    // must exist by now.
    SetupDocumentTabs();
}

TDocumentTabs::~TDocumentTabs() = default;

QWidget* TDocumentTabs::PageControlWidget() const { return pcContent; }

void TDocumentTabs::SetTabImages(const QList<QPixmap>& Images) { pcContent->SetImages(Images); }

void TDocumentTabs::AttachDocumentMenu(QMenu* menu)
{
    Document1 = menu;
    // The command is registered once; attaching another menu later reuses the same action, and
    // UpdateDocumentItems puts it into the new menu.
    if (!CloseAllTabs1) {
        CloseAllTabs1 = m_services.Commands().Add(this, QStringLiteral("Document.CloseAllTabs"),
                                                  QStringLiteral("CloseAllTabs1"), QStringLiteral("Cl&ose All Tabs"));
        connect(CloseAllTabs1, &QAction::triggered, this, [this] { CloseAllTabs1Click(CloseAllTabs1); });
    }
    UpdateDocumentItems();
}

void TDocumentTabs::WatchTree(TVirtualStringTree* tree)
{
    // A tree whose node records are shown in tabs has to be watched: the tabs hold plain pointers
    // to node data, and this signal comes while the nodes can still be copied. A tree deleted
    // without it would leave the entries dangling.
    if (tree)
        connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                [this](TVirtualNode* node) { TreeNodesAboutToBeDeleted(node); });
}

int TDocumentTabs::Count() const { return pcContent->count(); }

int TDocumentTabs::CurrentIndex() const { return pcContent->currentIndex(); }

void TDocumentTabs::SetCurrentIndex(int TabIndex) { pcContent->setCurrentIndex(TabIndex); }

QString TDocumentTabs::TabText(int TabIndex) const { return pcContent->tabText(TabIndex); }

bool TDocumentTabs::ActivateTabOf(const TItemNodeInfo* ItemNodeInfo)
{
    const int page = GetOpenedPageIndex(ItemNodeInfo);
    if (page < 0) return false;
    pcContent->setCurrentIndex(page);
    return true;
}

bool TDocumentTabs::IsHandShakeProtocol() const { return m_services.IsHandShakeProtocol(); }

void TDocumentTabs::ShowStartPage() { emit startPageRequested(); }

void TDocumentTabs::SetupDocumentTabs()
{
    connect(pcContent, &TBRMRPageControl::OnTabImageClick, this, [this](int tab) { pcContentTabImageClick(tab); });
    connect(pcContent, &TBRMRPageControl::OnChange, this, [this] { pcContentChange(); });
    // The Document menu's check mark stays on the active tab, however it became active.
    connect(pcContent, &QTabWidget::currentChanged, this, [this](int index) {
        if (!Document1) return;
        // Only the tab items are checkable, and their data is the tab index. The separator and the
        // Close All command are skipped this way.
        for (QAction* a : Document1->actions())
            if (a->isCheckable()) a->setChecked(a->data().toInt() == index);
    });
    connect(pcContent, &TBRMRPageControl::OnBackButtonClick, this,
            [this](TBRMRPageControl*, int tab) { pcContentBackButtonClick(tab); });
    connect(pcContent, &TBRMRPageControl::OnForwardButtonClick, this,
            [this](TBRMRPageControl*, int tab) { pcContentForwardButtonClick(tab); });
    connect(pcContent, &TBRMRPageControl::OnDoubleClick, this, [this](int x, int y) { pcContentDoubleClick(x, y); });
    QTabBar* bar = pcContent->tabBar();
    // The filter sees the strip's events before the bar does, which is how right clicks and tool
    // tips get the window's own handling.
    bar->installEventFilter(new TabStripFilter(this, bar));

    auto item = [this](const char* name, const QString& caption) {
        QAction* a = pmPageContent->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    miNotes = item("Notes1", QStringLiteral("Notes..."));
    miTasks = item("Tasks1", QStringLiteral("Tasks..."));
    miSetReviewStatus = item("SetReviewStatus1", QStringLiteral("Set Review Status"));
    SetReviewStatus1 = new QMenu(pmPageContent);
    SetReviewStatus1->setObjectName(QStringLiteral("pmSetReviewStatus1"));
    for (const char* status : {"Not Reviewed", "Need Attention", "Q.C. Pass"}) {
        QAction* a = SetReviewStatus1->addAction(QString::fromLatin1(status));
        // The object name is the status without blanks and dots: "Q.C. Pass" gives
        // "SetReviewStatus1_QCPass".
        a->setObjectName(QStringLiteral("SetReviewStatus1_")
                         + QString::fromLatin1(status).remove(QLatin1Char(' ')).remove(QLatin1Char('.')));
        // The active tab is looked up at the click, not when the menu was made. The signal carries
        // the status as plain text, with a possible "&" mnemonic mark taken out.
        connect(a, &QAction::triggered, this, [this, a] {
            const int tab = CurrentIndex();
            if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
                emit reviewStatusRequested(OpenedItemNodeInfoList[tab], a->text().remove(QLatin1Char('&')));
        });
    }
    miSetReviewStatus->setMenu(SetReviewStatus1);
    pmPageContent->addSeparator();
    miOpenInNewWindow = item("miOpenInNewWindow", QStringLiteral("Open in &New Window"));
    mniOpenInDefaultPDFReader5 = item("mniOpenInDefaultPDFReader5", QStringLiteral("Open in &Default PDF Reader"));
    mniOpenInIEBrowser5 = item("mniOpenInIEBrowser5", QStringLiteral("Open in Web &Browser"));
    miCopyLinkTab = item("miCopyLinkTab", QStringLiteral("&Copy Link"));
    miAddToPrintJob = item("miAddToPrintJob", QStringLiteral("Add To Print &Job"));
    miAddToBookmarks = item("miAddToBookmarks", QStringLiteral("Add To &Bookmarks"));
    miVerifyChecksum = item("miVerifyChecksum", QStringLiteral("&Verify Checksum..."));
    miLeafListReferencedSameFile =
        item("miLeafListReferencedSameFile", QStringLiteral("Leaf List referenced the same file"));
    mniLocateInWindowsExplore1 = item("mniLocateInWindowsExplore1", QStringLiteral("&Locate in File Manager"));
    PDFLinks1 = item("PDFLinks1", QStringLiteral("PDF Links..."));
    pmPageContent->addSeparator();
    miBack = item("miBack", QStringLiteral("Bac&k"));
    miForward = item("miForward", QStringLiteral("&Forward"));
    pmPageContent->addSeparator();
    miPageProperties = item("miPageProperties", QStringLiteral("&Properties"));
    pmPageContent->addSeparator();
    CloseThisTab1 = item("CloseThisTab1", QStringLiteral("&Close Tab"));
    Closeothertabs1 = item("Closeothertabs1", QStringLiteral("Close Other &Tabs"));
    CloseAllTabs2 = item("CloseAllTabs2", QStringLiteral("Cl&ose All Tabs"));
    // The desktop's keys for the tab commands, shown in the tab menu and working wherever the
    // tabs show.
    miBack->setShortcuts(StandardKeys(QKeySequence::Back, QKeySequence(Qt::ALT | Qt::Key_Left)));
    miForward->setShortcuts(StandardKeys(QKeySequence::Forward, QKeySequence(Qt::ALT | Qt::Key_Right)));
    CloseThisTab1->setShortcuts(StandardKeys(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)));
    miNextTab = new QAction(QStringLiteral("Next Tab"), pcContent);
    miNextTab->setObjectName(QStringLiteral("miNextTab"));
    miNextTab->setShortcuts(StandardKeys(QKeySequence::NextChild, QKeySequence(Qt::CTRL | Qt::Key_Tab)));
    miPreviousTab = new QAction(QStringLiteral("Previous Tab"), pcContent);
    miPreviousTab->setObjectName(QStringLiteral("miPreviousTab"));
    // Backtab stands here because Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift.
    miPreviousTab->setShortcuts(
        StandardKeys(QKeySequence::PreviousChild, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)));
    // The shortcuts need a widget that is on screen. Being in a pop-up menu does not give them one
    // while the menu is closed, so the actions are added to the page control as well.
    for (QAction* a : {miBack, miForward, CloseThisTab1, miNextTab, miPreviousTab}) {
        a->setShortcutContext(Qt::WindowShortcut);
        pcContent->addAction(a);
    }
    connect(miNextTab, &QAction::triggered, this, [this] { StepActiveTab(1); });
    connect(miPreviousTab, &QAction::triggered, this, [this] { StepActiveTab(-1); });
    connect(pmPageContent, &QMenu::aboutToShow, this, [this] { pmPageContentPopup(); });
    connect(miBack, &QAction::triggered, this, [this] { miBackClick(); });
    connect(miForward, &QAction::triggered, this, [this] { miForwardClick(); });
    connect(miCopyLinkTab, &QAction::triggered, this, [this] { miCopyLinkTabClick(); });
    // This handler and its neighbours read the entry when the command is triggered. The null test
    // is needed because AddContentTab accepts a page without an item, which leaves a null entry in
    // the list.
    connect(miVerifyChecksum, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit verifyChecksumRequested(OpenedItemNodeInfoList[tab]);
    });
    connect(miPageProperties, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit pagePropertiesRequested(OpenedItemNodeInfoList[tab], RowOf(OpenedItemNodeInfoList[tab]).Tree);
    });
    connect(miAddToBookmarks, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit addToBookmarksRequested(OpenedItemNodeInfoList[tab]);
    });
    connect(miNotes, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit reviewNotesRequested(OpenedItemNodeInfoList[tab]);
    });
    connect(miTasks, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit reviewTasksRequested(OpenedItemNodeInfoList[tab]);
    });
    connect(miAddToPrintJob, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        if (tab >= 0 && tab < OpenedItemNodeInfoList.size() && OpenedItemNodeInfoList[tab])
            emit addToPrintJobRequested(OpenedItemNodeInfoList[tab]);
    });
    connect(PDFLinks1, &QAction::triggered, this, [this] {
        const int tab = CurrentIndex();
        // The cast gives null for a tab of another kind and for a page that is not a TOpenFile, so
        // the request goes out for PDF tabs alone.
        const auto* pdf = qobject_cast<const TOpenPDFFile*>(GetDocObjOfTab(tab));
        if (!pdf || !pdf->AFramePDF) return;
        emit pdfLinksRequested(pdf->AFramePDF,
                               tab < OpenedItemNodeInfoList.size() ? OpenedItemNodeInfoList[tab] : nullptr);
    });
    connect(mniLocateInWindowsExplore1, &QAction::triggered, this, [this] { mniLocateInWindowsExplore1Click(); });
    connect(miOpenInNewWindow, &QAction::triggered, this, [this] { miOpenInNewWindowClick(); });
    connect(mniOpenInDefaultPDFReader5, &QAction::triggered, this, [this] { mniOpenInDefaultPDFReader5Click(); });
    connect(mniOpenInIEBrowser5, &QAction::triggered, this, [this] { mniOpenInIEBrowser5Click(); });
    connect(CloseThisTab1, &QAction::triggered, this, [this] { CloseThisTab1Click(); });
    connect(Closeothertabs1, &QAction::triggered, this, [this] { Closeothertabs1Click(); });
    connect(CloseAllTabs2, &QAction::triggered, this, [this] { CloseAllTabs1Click(CloseAllTabs2); });
}

// ---- Records shown by the tabs ----

PItemNodeInfo TDocumentTabs::NewPlainFileRecord(const QString& LongFileName, const QString& NotLeafInfo)
{
    // The record and its file information are owned by m_ownedTabRecords, not by a tree node. They
    // live until ReleaseTabRecord finds them unused, so a caller that ends up without a tab for
    // the record has to release it.
    TOwnedTabRecord owned;
    owned.Record = std::make_unique<TItemNodeInfo>();
    owned.File = std::make_unique<TPhysicsFileInfo>();
    owned.File->LongFileName = LongFileName;
    owned.File->FileName = ExtractFileName(LongFileName);
    owned.Record->NodeType = ntPhysicsFile;
    // Compared in lower case, so ".PDF" counts as a PDF as well.
    owned.Record->docType = ExtractFileExt(LongFileName).toLower() == QLatin1String(".pdf") ? dtPDF : dtOTHER;
    owned.Record->NeedFreeManually = true;
    // A text here has three effects: GetTabHint gives no hint, and the Document menu and Copy Link
    // use the text instead of the file's path. An empty text leaves the path in use.
    owned.Record->EditTexts().NotLeafInfo = NotLeafInfo;
    owned.Record->PhysicsFileInfo = owned.File.get();
    // Taken before the move below. The record sits on the heap behind a unique_ptr, so its address
    // stays the same when the owner is moved into the list.
    PItemNodeInfo record = owned.Record.get();
    m_ownedTabRecords.push_back(std::move(owned));
    return record;
}

void TDocumentTabs::OpenPlainFile(const QString& Path, QTreeView* Tree)
{
    PItemNodeInfo record = NewPlainFileRecord(Path, Path);
    // A view that is not a TVirtualStringTree casts to null. Tree and node are then both null, and
    // OpenDocFile stores no row for the record.
    OpenDocFile(record, true, TTreeRow{qobject_cast<TVirtualStringTree*>(Tree), nullptr});
}

void TDocumentTabs::OpenProgramPage(const QString& Path) { OpenDocFile(NewPlainFileRecord(Path, QString()), true); }

void TDocumentTabs::ForgetRowUnlessShown(const TItemNodeInfo* Record)
{
    // Rows are keyed by the record's address. The row stays while some tab still lists the record;
    // otherwise a later record at the same address could inherit it.
    if (Record && !OpenedItemNodeInfoList.contains(Record)) m_entryRows.remove(Record);
}

void TDocumentTabs::ReleaseTabRecord(PItemNodeInfo Record)
{
    // The entry must have left the list before this call, or nothing is released. Several tabs can
    // list one record, and it lives until the last of them lets go.
    if (!Record || OpenedItemNodeInfoList.contains(Record)) return;
    for (auto it = m_ownedTabRecords.begin(); it != m_ownedTabRecords.end(); ++it)
        if (it->Record.get() == Record) {
            // Erasing the owner destroys the record together with its file information and its
            // copied parents. A record that belongs to a tree node is not in this list, so it is
            // left to its tree.
            m_ownedTabRecords.erase(it);
            return;
        }
}

void TDocumentTabs::TreeNodesAboutToBeDeleted(TVirtualNode* Node)
{
    // Keeps the tabs usable when a subtree goes. First the subtree's nodes and records are
    // collected, then tab entries among them are replaced by owned copies, then the stored rows
    // drop the dying nodes, and last the parent chains of the owned records are copied where they
    // lead into the subtree. All of it must be finished before the signal returns, since the nodes
    // are deleted afterwards.
    if (!Node) return;
    const bool anyEntry = std::any_of(OpenedItemNodeInfoList.begin(), OpenedItemNodeInfoList.end(),
                                      [](PItemNodeInfo p) { return p != nullptr; });
    if (!anyEntry) return;
    QSet<const TVirtualNode*> nodes;
    QSet<const TItemNodeInfo*> records;
    // The walk is bounded by Node, so it takes in that node and what lies below it, not its
    // siblings.
    for (TVirtualNode* n = Node; n; n = TVirtualStringTree::GetNext(n, Node)) {
        nodes.insert(n);
        records.insert(&n->Data);
    }
    for (int i = 0; i < OpenedItemNodeInfoList.size(); ++i) {
        PItemNodeInfo entry = OpenedItemNodeInfoList[i];
        if (!entry) continue;
        if (records.contains(entry)) {
            // The tab keeps a copy of the record; what the node owned is copied with it.
            TOwnedTabRecord owned;
            // A plain copy still points to the node's own file information. That is copied as well
            // below and the new record is pointed at the copy, so the pair survives the node
            // together.
            owned.Record = std::make_unique<TItemNodeInfo>(*entry);
            if (entry->PhysicsFileInfo) {
                owned.File = std::make_unique<TPhysicsFileInfo>(*entry->PhysicsFileInfo);
                owned.Record->PhysicsFileInfo = owned.File.get();
            }
            // The copy must not keep these two pointers, because what they point to does not
            // outlive the node.
            owned.Record->MetaDataInfo = nullptr;
            owned.Record->TempLoadingObject = nullptr;
            // The application of the tab's document (the one shown when it was opened); a study
            // page's is the one shown.
            owned.Application = DocumentOfTab(i);
            if (!owned.Application) owned.Application = Shown();
            OpenedItemNodeInfoList[i] = owned.Record.get();
            if (const auto row = m_entryRows.constFind(entry); row != m_entryRows.cend())
                m_entryRows.insert(owned.Record.get(), *row);
            // Comes after the row has been carried over to the copy. If a second tab shows the
            // same record, the old key stays until the loop has replaced that entry too.
            ForgetRowUnlessShown(entry);
            m_ownedTabRecords.push_back(std::move(owned));
        }
    }
    // The rows kept with the entries forget the nodes that go; their trees stay.
    for (TTreeRow& row : m_entryRows)
        if (nodes.contains(row.Node)) row.Node = nullptr;
    // A kept record's parents (the section a document is filed under, its sequence) may be
    // records of the nodes that go as well: the record keeps copies of them.
    for (TOwnedTabRecord& owned : m_ownedTabRecords) {
        // Climbs from the kept record and replaces dying parents one by one. With a leaf in
        // section S below sequence Q, both going, the leaf is pointed to a copy of S, and then
        // that copy to a copy of Q. When only Q goes later on, the climb passes through the
        // earlier copy of S and replaces just Q.
        TItemNodeInfo* child = owned.Record.get();
        while (child && child->ParentItemNodeInfo) {
            if (!records.contains(child->ParentItemNodeInfo)) {
                // A record that stays: the copies made before lead on to records of their own.
                const bool ownCopy = std::any_of(owned.Parents.begin(), owned.Parents.end(),
                                                 [&](const auto& p) { return p.get() == child->ParentItemNodeInfo; });
                child = ownCopy ? child->ParentItemNodeInfo : nullptr;
                continue;
            }
            auto copy = std::make_unique<TItemNodeInfo>(*child->ParentItemNodeInfo);
            // What the node owned goes with the node.
            copy->MetaDataInfo = nullptr;
            copy->TempLoadingObject = nullptr;
            copy->PhysicsFileInfo = nullptr;
            copy->PhysicsFolderInfo = nullptr;
            // The child is relinked while the new parent still points to the old grandparent, so
            // the next round of the loop can look at that one.
            child->ParentItemNodeInfo = copy.get();
            child = copy.get();
            owned.Parents.push_back(std::move(copy));
        }
    }
}

// ---- Opening ----

void TDocumentTabs::ResolveDocumentLocation(const TLeafInfo* Leaf, const QStringList& Values, QString& Location) const
{
    Location = GetLeafLocation(Leaf, Values, Locations());
}

// Works out location, relative path and extension from the kind of node, checks that the document
// can be opened, and hands it to the frame for its extension. Nothing is returned: a caller that
// has to know the outcome compares the number of tabs before and after, as ReplaceTabDocument
// does.
void TDocumentTabs::OpenDocFile(PItemNodeInfo ItemNodeInfo, bool NewTab, const TTreeRow& Row)
{
    if (!ItemNodeInfo) return;
    // Stored before there is a tab, so the row can be looked up while the tab is being made. A
    // call without a row leaves an earlier one in place; ReplaceTabDocument relies on that when it
    // passes on the row of the document it replaces.
    if (Row.Tree || Row.Node) m_entryRows.insert(ItemNodeInfo, Row);
    // A record no tab took keeps no row.
    const auto forgetUnshown = qScopeGuard([this, ItemNodeInfo] { ForgetRowUnlessShown(ItemNodeInfo); });
    OpeningScope opening(bIsOpeningDoc);
    emit documentOpenRequested(ItemNodeInfo, NewTab);

    QString relativePath;
    QString ext;
    QString location;
    const TLeafInfo* leaf = nullptr;
    bool hasDocument = false;

    switch (ItemNodeInfo->NodeType) {
    case ntLeaf:
    case ntSTFLeaf:
        leaf = shownLeafOf(ItemNodeInfo);
        // A leaf that deletes a document, or a study leaf without a linked leaf, ends here without
        // a message or a tab.
        if (!leaf || leaf->operation == kDelete) return;
        relativePath = leaf->RelativePath();
        ext = ExtractFileExt(relativePath);
        ResolveDocumentLocation(leaf, QStringList{relativePath}, location);
        hasDocument = true;
        break;
    case ntPhysicsFile:
        if (!ItemNodeInfo->PhysicsFileInfo) return;
        location = ItemNodeInfo->PhysicsFileInfo->LongFileName;
        ext = ExtractFileExt(location);
        // Outside hand-off mode the relative path of a plain file stays empty; the location alone
        // identifies it.
        if (IsHandShakeProtocol()) relativePath = GetRelativePathFromURL(location, EctdNum());
        hasDocument = true;
        break;
    case ntSTFCompositeSection:
        // A study page is built from the record and has no file, so hasDocument stays false and
        // the checks below are skipped.
        OpenStudyPageInTab(ItemNodeInfo);
        break;
    default:
        break;
    }

    if (hasDocument) {
        // A local document must exist (a server document is fetched by its frame).
        if (!hasDocumentCallback()
            && !(leaf ? IsOpenableLocalDocument(location, Locations())
                      : QFileInfo(paths::ResolveCaseInsensitive(paths::ToDiskPath(location))).isFile())) {
            // A leaf is judged by IsOpenableLocalDocument, a plain file by its presence on disk
            // with differences in case resolved. With a document callback neither test is made.
            ShowCannotOpenWarning(location);
            return;
        }
        // A zipped product-information package is unpacked first.
        if (GetImageIndex(location) == 11 && !OpenPimPackage(location, relativePath, leaf)) return;
        // The frame by the extension, in any case (".PDF" is a PDF too).
        if (NewTab) {
            ItemNodeInfo->docType = dtOTHER;
            // The order settles an extension that stands in several lists: Office and SAS before
            // images, images before text. What is in none of them, or everything but a PDF when
            // there are no settings, goes to the browser.
            const TSettings* s = m_services.Catalog().UserSettings;
            if (ext.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                OpenPDFInTab(location, relativePath, ItemNodeInfo, true);
            else if (s && (inList(s->MSOfficeExtList, ext) || inList(s->SASExtlist, ext)))
                OpenDocXPTInTab(location, relativePath, ItemNodeInfo);
            else if (s && inList(s->ImagesExtList, ext))
                OpenImageInTab(location, relativePath, ItemNodeInfo);
            else if (s && inList(s->TextExtList, ext))
                OpenTextInTab(location, relativePath, ItemNodeInfo);
            else
                OpenIEBrowserInTab(location, relativePath, ItemNodeInfo, true);
        }
    }

    // The start page shows when no tab is left.
    if (pcContent->count() == 0) {
        ShowStartPage();
    } else {
        emit tabsShown();
    }
    UpdateDocumentItems();
}

bool TDocumentTabs::OpenPimPackage(const QString& Location, const QString& RelativePath, const TLeafInfo* Leaf)
{
    // Unpacks the package into the briefcase folder and requires a Pim.xml there; false means that
    // there is nothing to open. On success the browser branch of OpenInTab finds the same Pim.xml
    // through GetBriefcaseFolder and shows it in place of the package, so this has to run before
    // the tab is made.
    const QString folder = ResetBriefcaseFolder();
    const bool handoff = IsHandShakeProtocol();
    // In hand-off mode the package is fetched into the cache and unpacked from there.
    QString package = Location;
    if (handoff) {
        const std::optional<QString> target = CachedDocumentFilePath(CachedDocsPath(), RelativePath);
        if (!target) return false;
        QDir().mkpath(QFileInfo(*target).absolutePath());
        m_services.DownloadFileFromServer(Location, *target);
        package = *target;
        // What the server sent has to fit the name: the type found in the file must include the
        // extension, otherwise it is not unpacked.
        if (!GetFileType(package).contains(ExtractFileExt(package).toLower())) {
            // A leaf's document is named by its address, a plain file by the copy fetched.
            ShowCannotOpenWarning(Leaf ? Location : package);
            return false;
        }
    }
    // Unpacked on a worker while the window waits; a cancelled unpacking shows nothing.
    bool cancelled = false;
    UnzipPackage(paths::ToDiskPath(package), folder, &cancelled);
    // The fetched package has served its purpose, whatever the unpacking brought. It is removed
    // before the checks below, so that it goes on their early returns too.
    if (handoff) QFile::remove(package);
    if (cancelled) {
        // A cancelled unpacking can leave part of the files behind, which must not be taken for a
        // package later.
        QDir(folder).removeRecursively();
        return false;
    }
    if (!QFileInfo(folder + QStringLiteral("Pim.xml")).isFile()) {
        // No package to show: what was unpacked goes with the program's own package folder.
        QDir(folder).removeRecursively();
        return false;
    }
    const QString xsl = GetSystemDir() + QStringLiteral("pim/eu-pim-2-6.xsl");
    if (QFileInfo(xsl).isFile()) {
        const QString dest = folder + QStringLiteral("util/style/eu-pim-2-6.xsl");
        QDir().mkpath(QFileInfo(dest).absolutePath());
        // A style sheet that cannot be copied is logged and does not stop the opening, since the
        // package itself has been unpacked by now.
        try {
            CopyFileBuffered(xsl, dest);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("The product-information style sheet is not copied: ")
                     + QString::fromUtf8(e.what()));
        }
    }
    return true;
}

namespace {

// Gives the document classes one creation signature, so that OpenInTab can make a document of any
// kind without knowing its class. The PDF tab uses a lambda instead, because its frame has to be
// set up first.
template <class T>
TOpenFile* createDocument(TBRMRPageControl* owner, std::shared_ptr<const TOpenedApplication> document)
{
    return new T(owner, std::move(document));
}

// The last folders of each file's path, as few as tell all the files apart ("0001",
// "0001/m1"), with "/" between them; a file's whole folder path when nothing fewer does.
QStringList distinguishingFolders(const QStringList& files)
{
    std::vector<QStringList> parts;
    int deepest = 0;
    for (const QString& f : files) {
        QStringList p = QDir::fromNativeSeparators(f).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The file name is dropped and only the folders are compared.
        if (!p.isEmpty()) p.removeLast();
        deepest = std::max(deepest, int(p.size()));
        parts.push_back(std::move(p));
    }
    QStringList out;
    // For "a/0001/m1/x.pdf" and "a/0002/m1/x.pdf", depth 1 gives "m1" twice and depth 2 gives
    // "0001/m1" and "0002/m1", which ends the search. At least one round runs, so the result has
    // one string for each file even when none has a folder.
    for (int depth = 1; depth <= std::max(deepest, 1); ++depth) {
        out.clear();
        for (const QStringList& p : parts) out << p.mid(std::max(0, int(p.size()) - depth)).join(QLatin1Char('/'));
        if (QSet<QString>(out.begin(), out.end()).size() == out.size()) break;
    }
    return out;
}

} // namespace

// Adds the tab for the kinds of document that have a frame. The location is settled first, because
// up to that point a return leaves nothing to undo; then entry, document object and look are set,
// and the file is opened last. When that fails at once, the new tab is closed again and null is
// returned.
TOpenFile* TDocumentTabs::OpenInTab(const TCreateDocument& Create, const QString& Location, const QString& RelativePath,
                                    PItemNodeInfo ItemNodeInfo, bool BrowserLocation)
{
    if (!ItemNodeInfo) return nullptr;
    // The location: the one given, or for the web browser a leaf's file when it is at hand.
    QString location = Location;
    TLeafInfo* leaf = nullptr;
    switch (ItemNodeInfo->NodeType) {
    case ntLeaf:
    case ntSTFLeaf:
        leaf = shownLeafOf(ItemNodeInfo);
        if (!leaf) return nullptr;
        if (BrowserLocation && QFileInfo(paths::ToDiskPath(leaf->OriginalURL())).isFile())
            location = leaf->OriginalURL();
        break;
    case ntPhysicsFile: {
        if (!ItemNodeInfo->PhysicsFileInfo) return nullptr;
        if (IsHandShakeProtocol()) {
            // A temporary leaf carries the plain file's location, so that its server address is
            // built by the same function as a leaf's.
            TLeafInfo temp;
            temp.url = location;
            temp.SetRelativePathOfUrl(EctdNum());
            location = GetLeafURL(&temp, Locations());
        }
        break;
    }
    default:
        return nullptr;
    }
    if (BrowserLocation && GetImageIndex(location) == 11) {
        // OpenPimPackage has unpacked the package by now; the browser is given the Pim.xml inside
        // instead of the archive.
        const QString pim = GetBriefcaseFolder() + QStringLiteral("Pim.xml");
        if (!QFileInfo(pim).isFile()) {
            ShowCannotOpenWarning(location);
            return nullptr;
        }
        location = pim;
    }

    // A fresh tab has no history.
    ShowBackForwardButtons(false, false);

    // The entry, then the document object, which adds the tab.
    OpenedItemNodeInfoList.append(ItemNodeInfo);
    // Entry and tab go by the same index, so the entry has to be appended right before the
    // document adds its tab. Anything else that added an entry in between would shift the two
    // against each other.
    TOpenFile* doc = Create(pcContent, Shown());
    OpenedDocObjList.append(doc);
    emit tabsShown();

    // Caption, picture and status of the tab.
    const bool pdf = qobject_cast<TOpenPDFFile*>(doc) != nullptr;
    if (leaf) {
        // Worked out anew at each opening, and before leafTag, which reads it for the tab's tag.
        leaf->Status = LeafStatus(leaf);
        doc->TabTitle = leaf->title;
        doc->TabTag = leafTag(leaf);
    } else {
        doc->TabTitle = ItemNodeInfo->PhysicsFileInfo->FileName;
        doc->TabTag = 0;
    }
    doc->TabImageIndex = pdf ? 2 : GetImageIndex(location);
    // Called after title, tag and picture are set. Only then is the tab made current by the index
    // the document reports.
    doc->initialTab();
    pcContent->setCurrentIndex(doc->TabIndex());

    // A document that cannot be shown leaves no tab.
    bool shown = false;
    if (auto* pdfDoc = qobject_cast<TOpenPDFFile*>(doc); pdfDoc && pdfDoc->AFramePDF) {
        // The file is read on a worker while the tab shows that it is loading; a document that
        // fails then (or whose password the user does not give) takes its tab away.
        ItemNodeInfo->PDFPageCount = 0;
        QPointer<TOpenFile> guard(doc);
        connect(pdfDoc->AFramePDF, &TFramePDF::pdfOpened, this, [this, guard, ItemNodeInfo](int result) {
            const int tab = guard ? guard->TabIndex() : -1;
            // Much can happen while the file is read: the tab may have been closed, moved, or
            // given another document. The result counts only if the document still has a tab and
            // that tab still lists this record, which also keeps a stale record from being written
            // to.
            if (tab < 0 || tab >= OpenedItemNodeInfoList.size() || OpenedItemNodeInfoList[tab] != ItemNodeInfo) return;
            auto* pdf = qobject_cast<TOpenPDFFile*>(guard.data());
            ItemNodeInfo->PDFPageCount = pdf && pdf->AFramePDF ? pdf->AFramePDF->GetPageCount() : 0;
            // A negative result means that the document did not open, and the tab is closed by the
            // queued call below.
            if (result >= 0) return;
            // Closed after the frame's signal has returned.
            QMetaObject::invokeMethod(
                this,
                [this, guard] {
                    if (guard && guard->TabIndex() >= 0) pcContentTabImageClick(guard->TabIndex());
                },
                Qt::QueuedConnection);
        });
        // True means here that the reading has begun. The real outcome arrives later through
        // pdfOpened, so a PDF that turns out to be unreadable has a tab for a while.
        shown = pdfDoc->BeginOpenFile(location, RelativePath);
    } else {
        shown = doc->OpenFile(location, RelativePath);
    }
    if (!shown) {
        // Undoes the steps above: entry, document object, tab sheet and, if no other tab uses
        // them, row and owned record.
        CloseContentTab(doc->TabIndex());
        return nullptr;
    }
    TellSameNamedFilesApart();
    return doc;
}

void TDocumentTabs::TellSameNamedFilesApart()
{
    // The tabs showing a file of a folder, by the file's name.
    const int offset = pcContent->count() - OpenedItemNodeInfoList.size();
    QMap<QString, QList<int>> byName;
    // Entries can be one behind the tabs when a tab has none. With 4 tabs and 3 entries the offset
    // is 1: the loop starts at tab 1, which belongs to entry 0.
    for (int tab = std::max(0, offset); tab < pcContent->count(); ++tab) {
        const TItemNodeInfo* item = OpenedItemNodeInfoList[tab - offset];
        if (item && item->NodeType == ntPhysicsFile && item->PhysicsFileInfo && GetDocObjOfTab(tab))
            byName[item->PhysicsFileInfo->FileName] << tab;
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        QStringList files;
        for (int tab : it.value()) files << OpenedItemNodeInfoList[tab - offset]->PhysicsFileInfo->LongFileName;
        // Titles are worked out again for every file name shown, single ones included. So "a.pdf
        // (0001)" goes back to "a.pdf" when the tab of the other "a.pdf" is closed.
        const QStringList folders = it.value().size() > 1 ? distinguishingFolders(files) : QStringList();
        for (int i = 0; i < it.value().size(); ++i) {
            TOpenFile* doc = GetDocObjOfTab(it.value()[i]);
            // For a single file the list is empty and value() gives an empty string, which selects
            // the plain name.
            const QString folder = folders.value(i);
            doc->TabTitle = folder.isEmpty() ? it.key() : it.key() + QStringLiteral(" (") + folder + QLatin1Char(')');
            pcContent->setTabText(it.value()[i], doc->TabTitle);
        }
    }
}

void TDocumentTabs::OpenPDFInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo,
                                 bool HookLinks)
{
    if (!ItemNodeInfo) return;
    ItemNodeInfo->docType = dtPDF;
    // The frame gets the page request and the link hook before the document opens.
    auto createPdf = [this, HookLinks](TBRMRPageControl* owner,
                                       std::shared_ptr<const TOpenedApplication> document) -> TOpenFile* {
        auto* doc = new TOpenPDFFile(owner, std::move(document));
        if (TFramePDF* frame = doc->AFramePDF) {
            // The frame gets the address of the member, not its value. A page set before the
            // opening reaches the frame this way, and whoever sets it has to put it back to -1, or
            // the next PDF would open at that page.
            frame->JumpToPDFPageIndex = &jumpToPDFPageIndex;
            frame->HookLinks = HookLinks;
            // What the view follows itself stays in the application too.
            frame->FoxitPDFSDK1->setLinkBounds(OpenApplicationFolders(Locations()));
            connect(frame, &TFramePDF::linkClicked, this,
                    [this](TFramePDF* sender, const PdfLink& link, bool* handled) {
                        bool cancel = *handled;
                        onFoxitHyperLink(sender, link, cancel);
                        *handled = cancel;
                    });
        }
        return doc;
    };
    OpenInTab(createPdf, Location, RelativePath, ItemNodeInfo, false);
}

void TDocumentTabs::OpenDocXPTInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo)
{
    OpenInTab(createDocument<TOpenDocXPT>, Location, RelativePath, ItemNodeInfo, false);
}

void TDocumentTabs::OpenImageInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo)
{
    OpenInTab(createDocument<TOpenImage>, Location, RelativePath, ItemNodeInfo, false);
}

void TDocumentTabs::OpenTextInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo)
{
    OpenInTab(createDocument<TOpenText>, Location, RelativePath, ItemNodeInfo, false);
}

void TDocumentTabs::OpenIEBrowserInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo,
                                       bool HookEvents)
{
    TOpenFile* doc = OpenInTab(createDocument<TOpenIEBrowser>, Location, RelativePath, ItemNodeInfo, true);
    auto* browser = qobject_cast<TOpenIEBrowser*>(doc);
    // The document is null when the opening failed, and the cast then gives null as well, so
    // nothing is connected for a tab that is already gone.
    if (!browser || !browser->AFrameIEBrowser || !HookEvents) return;
    // Links followed in the document go where the options say.
    connect(browser->AFrameIEBrowser, &TWebFrame::beforeNavigate, this,
            [this](TWebFrame* frame, const QUrl& url, bool* cancel) {
                bool c = *cancel;
                DocumentBrowserBeforeNavigate(frame, url, c);
                *cancel = c;
            });
    // The browser's back and forward states decide the tab's buttons.
    connect(browser->AFrameIEBrowser, &TWebFrame::commandStateChanged, this,
            [this](TWebFrame* frame, bool canGoBack, bool canGoForward) {
                const int tab = pcContent->currentIndex();
                const TOpenFile* active = GetDocObjOfTab(tab);
                // A state change from a frame that is not in the active tab is dropped, since the
                // buttons belong to the active tab.
                if (!active || active->Frame() != frame || tab >= OpenedItemNodeInfoList.size()) return;
                if (OpenedItemNodeInfoList[tab]) {
                    // Two histories meet here: the browser's own pages and the documents this tab
                    // showed before. A button stays available while either has a step in its
                    // direction, and StepPDFHistory uses up the browser's first.
                    const TTabHistory history = m_tabHistory.value(active->TabSheet.data());
                    SetTabSteps(tab, canGoBack || !history.Back.isEmpty(), canGoForward || !history.Forward.isEmpty());
                }
                pcContentChange();
            });
    // Its loading shows in the window's status bar.
    connect(browser->AFrameIEBrowser, &TWebFrame::navigateStarted, this,
            [this](TWebFrame*) { emit browserNavigateStarted(); });
    connect(browser->AFrameIEBrowser, &TWebFrame::progressChanged, this,
            [this](TWebFrame*, int progress, int progressMax) { emit browserProgressChanged(progress, progressMax); });
    connect(browser->AFrameIEBrowser, &TWebFrame::navigateComplete, this,
            [this](TWebFrame*, bool) { emit browserNavigateComplete(); });
}

// ---- The tab of an item ----

int TDocumentTabs::GetOpenedPageIndex(const TItemNodeInfo* ItemNodeInfo) const
{
    // Looks for a tab that shows the same document, not the same record, so an item from another
    // tree finds it too. Kinds must agree first: a leaf and a plain file for one file on disk
    // count as different. The result is -1 for no match.
    if (!ItemNodeInfo) return -1;
    for (int i = 0; i < OpenedItemNodeInfoList.size(); ++i) {
        const TItemNodeInfo* entry = OpenedItemNodeInfoList[i];
        if (!entry || entry->NodeType != ItemNodeInfo->NodeType) continue;
        switch (ItemNodeInfo->NodeType) {
        case ntLeaf:
            if (sameLeafDocument(ItemNodeInfo->LeafInfo, entry->LeafInfo)) return i;
            break;
        case ntPhysicsFile: {
            const QString name =
                ItemNodeInfo->PhysicsFileInfo ? ItemNodeInfo->PhysicsFileInfo->LongFileName : QString();
            // A blank path would match another record without a path, so it is refused.
            if (!name.trimmed().isEmpty() && entry->PhysicsFileInfo && entry->PhysicsFileInfo->LongFileName == name)
                return i;
            break;
        }
        case ntSTFCompositeSection:
            if (ItemNodeInfo->STFLeafInfo && entry->STFLeafInfo
                && ItemNodeInfo->STFLeafInfo->LeafID == entry->STFLeafInfo->LeafID
                && ItemNodeInfo->STFLeafInfo->STFStudyID == entry->STFLeafInfo->STFStudyID)
                return i;
            break;
        case ntSTFLeaf:
            // Study leaves are compared by the leaves they link to. A document filed under two
            // studies therefore leads to one tab.
            if (sameLeafDocument(linkedLeafOf(ItemNodeInfo), linkedLeafOf(entry))) return i;
            break;
        default:
            break;
        }
    }
    return -1;
}

int TDocumentTabs::GetOpenedPageIndex(const QString& FileName) const
{
    // The comparison is exact, case included. Study pages have no document name and so cannot
    // match; a blank name is refused for the same reason as above.
    if (FileName.trimmed().isEmpty()) return -1;
    for (int i = 0; i < OpenedItemNodeInfoList.size(); ++i)
        if (OpenedItemNodeInfoList[i] && documentNameOf(OpenedItemNodeInfoList[i]) == FileName) return i;
    return -1;
}

TOpenFile* TDocumentTabs::GetDocObjOfTab(int TabIndex) const
{
    QWidget* sheet = TabIndex >= 0 && TabIndex < pcContent->count() ? pcContent->widget(TabIndex) : nullptr;
    if (!sheet) return nullptr;
    // Found through the tab sheet, not by position in the list. A study page is listed as a plain
    // widget and fails the cast, so callers get null for it and must expect that.
    for (QObject* o : OpenedDocObjList)
        if (auto* doc = qobject_cast<TOpenFile*>(o); doc && doc->TabSheet == sheet) return doc;
    return nullptr;
}

int TDocumentTabs::GetCurrentPageNum() const
{
    const TOpenFile* doc = GetDocObjOfTab(pcContent->currentIndex());
    if (!doc || !doc->TabSheet) return 0;
    const TFramePDF* frame = doc->TabSheet->findChild<TFramePDF*>();
    // The frame counts pages from 0 and callers get them from 1, which leaves 0 to say that there
    // is no PDF.
    return frame ? frame->CurrentPage() + 1 : 0;
}

// ---- Tabs added by other parts of the window ----

void TDocumentTabs::SetTocTree(QTreeView* Tree) { m_tocTree = Tree; }

QTreeView* TDocumentTabs::TocTreeOfWindow() const { return m_tocTree; }

void TDocumentTabs::OpenStudyPageInTab(PItemNodeInfo ItemNodeInfo)
{
    if (!ItemNodeInfo || ItemNodeInfo->NodeType != ntSTFCompositeSection || !ItemNodeInfo->STFLeafInfo) return;
    const TSTFLeafInfo* study = ItemNodeInfo->STFLeafInfo;
    // A fresh tab has no history.
    ShowBackForwardButtons(false, false);
    emit activeDocumentShown(ItemNodeInfo, TocTreeOfWindow());

    auto* page = new TFrameStudy;
    FillStudyInfo(page, study);
    FillStudySTFList(page, study, Shown().get());
    connect(page, &TFrameStudy::openRequested, this, [this](PItemNodeInfo item) {
        // An item that already has a tab is only brought to the front. Otherwise it opens with the
        // table of contents as its tree and no node, since it was chosen on the page and not in
        // the tree.
        if (ActivateTabOf(item)) {
            pcContentChange();
            return;
        }
        item->NeedFreeManually = false;
        OpenDocFile(item, true, TTreeRow{qobject_cast<TVirtualStringTree*>(TocTreeOfWindow()), nullptr});
    });
    connect(page, &TFrameStudy::propertiesRequested, this,
            [this](PItemNodeInfo item) { emit pagePropertiesRequested(item, TocTreeOfWindow()); });
    AddContentTab(page, QLatin1Char('<') + study->STFStudyID + QStringLiteral("> ") + study->STFTitle, ItemNodeInfo,
                  30);
    // AddContentTab has set the tag from the record's leaf; a study page has no status of its own,
    // so it is put back to 0.
    pcContent->SetPageTag(pcContent->currentIndex(), 0);
    // Lets the new page appear now. User input is held back, so no click can start another opening
    // from inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TDocumentTabs::AddContentTab(QWidget* page, const QString& caption, PItemNodeInfo item, int imageIndex)
{
    const int index = pcContent->addTab(page, caption);
    pcContent->SetPageImageIndex(index, imageIndex);
    pcContent->SetPageTag(index, item ? leafTag(item->LeafInfo) : 0);
    // Both lists get the page at the tab's own index, and before it is made current, so that
    // handlers of that change find its entry. The page itself stands in the object list, where
    // document tabs have a TOpenFile.
    OpenedItemNodeInfoList.insert(index, item);
    OpenedDocObjList.insert(index, page);
    emit tabsShown();
    pcContent->setCurrentIndex(index);
    UpdateDocumentItems();
    return index;
}

bool TDocumentTabs::IsLoading() const
{
    for (QObject* o : OpenedDocObjList) {
        if (auto* pdf = qobject_cast<TOpenPDFFile*>(o); pdf && pdf->AFramePDF && pdf->AFramePDF->IsOpening())
            return true;
        if (auto* text = qobject_cast<TOpenText*>(o); text && text->AFrameText && text->AFrameText->IsLoading())
            return true;
    }
    return false;
}

// ---- Closing ----

void TDocumentTabs::CloseContentTab(int TabIndex)
{
    if (TabIndex < 0 || TabIndex >= pcContent->count()) return;
    // The sheet identifies the tab from here on: it is the key of the history maps, and its index
    // is asked for again before removal.
    QWidget* sheet = pcContent->widget(TabIndex);

    // The entry (one behind when a tab has none).
    PItemNodeInfo removed = nullptr;
    // With 3 tabs and 2 entries, tab 2 belongs to entry 1, and tab 0 gives -1, which removes no
    // entry.
    const int entry = OpenedItemNodeInfoList.size() < pcContent->count() ? TabIndex - 1 : TabIndex;
    if (entry >= 0 && entry < OpenedItemNodeInfoList.size()) removed = OpenedItemNodeInfoList.takeAt(entry);

    // The document object: its downloaded copies first (hand-off mode).
    try {
        // Document objects are matched by their sheet, other pages by the widget itself. A failure
        // in here is logged, and the tab is still removed below.
        for (int i = 0; i < OpenedDocObjList.size(); ++i) {
            QObject* o = OpenedDocObjList[i];
            auto* doc = qobject_cast<TOpenFile*>(o);
            if (doc ? doc->TabSheet != sheet : o != sheet) continue;
            OpenedDocObjList.removeAt(i);
            if (doc) {
                if (IsHandShakeProtocol()) doc->ClearCachedFiles(true);
                if (auto* pdf = qobject_cast<TOpenPDFFile*>(doc); pdf && pdf->AFramePDF)
                    pdf->AFramePDF->CloseFoxitPDF();
                if (qobject_cast<TOpenIEBrowser*>(doc) && IsHandShakeProtocol()) {
                    const QString briefcase = GetBriefcaseFolder();
                    // rmdir removes an empty folder only, so a briefcase that still holds files
                    // stays.
                    if (QFileInfo(briefcase).isDir()) QDir().rmdir(briefcase);
                }
                // Only the document object goes here. Its sheet is still needed as the map key and
                // for finding the tab, and is deleted further down.
                delete doc;
            }
            break;
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("An error occurred when close a tab. Error msg: ") + QString::fromUtf8(e.what()));
    }
    // The entry has left the list above, as both calls need. They keep a record that another tab
    // still shows; the row goes first, while the record used as its key still exists.
    ForgetRowUnlessShown(removed);
    ReleaseTabRecord(removed);

    // The tab sheet with its frame.
    m_tabHistory.remove(sheet);
    m_tabSteps.remove(sheet);
    // removeTab takes the page out without deleting it, so the sheet is deleted separately. The
    // maps above are cleared first, or a new sheet at the same address would inherit an old
    // history.
    pcContent->removeTab(pcContent->indexOf(sheet));
    delete sheet;
    TellSameNamedFilesApart();
    pcContentChange();

    // The start page when no tab is left.
    if (pcContent->count() == 0) {
        ShowStartPage();
    }
}

void TDocumentTabs::pcContentTabImageClick(int TabIndex)
{
    CloseContentTab(TabIndex);
    if (pcContent->count() > 0) {
        pcContentChange();
    } else {
        ShowStartPage();
    }
    UpdateDocumentItems();
}

void TDocumentTabs::pcContentDoubleClick(int X, int Y)
{
    QTabBar* bar = pcContent->tabBar();
    // The point comes in the page control's coordinates and is mapped to the bar. A double click
    // on the strip beside the tabs closes nothing.
    if (bar->tabAt(bar->mapFrom(pcContent, QPoint(X, Y))) < 0) return;
    CloseThisTab1Click();
}

void TDocumentTabs::CloseThisTab1Click()
{
    CloseContentTab(pcContent->currentIndex());
    if (pcContent->count() > 0) {
        pcContentChange();
    } else {
        ShowStartPage();
    }
    UpdateDocumentItems();
}

void TDocumentTabs::Closeothertabs1Click()
{
    const int active = pcContent->currentIndex();
    if (active < 0) return;
    // Tabs to the right go first, from the end, so the active index stays valid; after that the
    // active tab is the last one and tab 0 is closed until it is alone. With 5 tabs and tab 2
    // active, 4 and 3 are closed, then 0 twice.
    for (int i = pcContent->count() - 1; i > active; --i) CloseContentTab(i);
    while (pcContent->count() > 1) CloseContentTab(0);
    UpdateDocumentItems();
}

void TDocumentTabs::CloseAllTabs1Click(QObject*)
{
    if (!pcContent) return;
    m_services.ShowStatusText(DocumentText("msg.mainunit.closing.tabs", "Closing all document tabs, please wait..."));
    // From the end, so that closing a tab does not move those still to be closed.
    for (int i = pcContent->count() - 1; i >= 0; --i) CloseContentTab(i);
    if (pcContent->count() == 0) {
        ShowStartPage();
    }
    m_services.ShowStatusText(QString());
    UpdateDocumentItems();
}

// ---- The active tab ----

void TDocumentTabs::pcContentChange()
{
    // The announcement goes out on each way out of the method, the early return for an empty tab
    // strip included. Listeners that show something for the active tab depend on this to clear it
    // when the last tab goes.
    const auto announce = qScopeGuard([this] { emit activeTabChanged(); });
    try {
        const int i = pcContent->currentIndex();
        if (i < 0 || i >= OpenedItemNodeInfoList.size()) return;
        const PItemNodeInfo item = OpenedItemNodeInfoList[i];
        // Back and forward belong to option "0", where documents replace each other in one tab.
        // Under another option the buttons stay hidden, even if steps are recorded for the tab.
        const bool sameTab = m_services.Config().OpenDocInWhichTab == QLatin1String("0");
        const TTabSteps steps = TabSteps(i);
        const bool back = sameTab && item && steps.Back;
        const bool forward = sameTab && item && steps.Forward;
        ShowBackForwardButtons(back, forward);
        if (item) emit activeDocumentShown(item, RowOf(item).Tree);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("pcContentChange: ") + QString::fromUtf8(e.what()));
    }
}

void TDocumentTabs::ShowBackForwardButtons(bool Back, bool Forward)
{
    // A button that shows can be clicked: the tab's history decides both.
    pcContent->SetBackButtonVisible(Back);
    pcContent->SetBackButtonEnabled(Back);
    pcContent->SetForwardButtonVisible(Forward);
    pcContent->SetForwardButtonEnabled(Forward);
    if (miBack) miBack->setVisible(Back);
    if (miForward) miForward->setVisible(Forward);
}

void TDocumentTabs::SetBackForwardHints()
{
    pcContent->SetBackButtonHint(DocumentText("str.back", "Back"));
    pcContent->SetForwardButtonHint(DocumentText("str.forward", "Forward"));
}

// ---- The Document menu ----

QString TDocumentTabs::DocumentMenuText(int Index) const
{
    // The index is not checked here; UpdateDocumentItems keeps it within both the entries and the
    // tabs.
    const TItemNodeInfo* item = OpenedItemNodeInfoList[Index];
    if (!item) return pcContent->tabText(Index);
    if (!item->Texts().NotLeafInfo.isEmpty() || item->NodeType == ntPhysicsFile) {
        const QString longName = item->PhysicsFileInfo ? item->PhysicsFileInfo->LongFileName : QString();
        // The record's own text wins over the file's path, if it has one.
        const QString name = item->Texts().NotLeafInfo.isEmpty() ? longName : item->Texts().NotLeafInfo;
        QString text = GetRelativePathFromURL(name, EctdNum());
        const TBackboneType type = backboneType(Shown().get());
        const QString appFolder = Shown() ? Shown()->ApplicationInfo->PhysicalFolderName : QString();
        if ((type == btApplication || type == btSubmission) && !longName.contains(appFolder, Qt::CaseInsensitive)) {
            // The folder that holds the relative path goes in front.
            const QString full = paths::ToDocumentPath(longName);
            // Example: for "D:\work\0001\m1\a.pdf" with the text "m1\a.pdf", the part in front is
            // "D:\work\0001", and its last folder makes the result "0001\m1\a.pdf". A text that is
            // not found, or stands at the very start, stays as it is.
            const int at = full.lastIndexOf(text, -1, Qt::CaseInsensitive);
            if (at > 0) {
                const QString before = full.left(at - 1);
                text = before.mid(before.lastIndexOf(QLatin1Char('\\')) + 1) + QLatin1Char('\\') + text;
            }
        }
        return paths::AsShown(text);
    }
    switch (item->NodeType) {
    case ntLeaf: {
        const TLeafInfo* leaf = item->LeafInfo;
        if (!leaf) return pcContent->tabText(Index);
        // Gives for example "0003: Cover letter"; without a sequence the text begins with the
        // colon.
        return (leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString()) + QStringLiteral(": ") + leaf->title;
    }
    case ntSTFLeaf: {
        const TSTFDocContent* content = docContentOf(item);
        const TLeafInfo* leaf = content ? content->LinkLeafInfo : nullptr;
        QString text;
        if (leaf && leaf->SubmInfo) text = leaf->SubmInfo->SequenceNumber + QStringLiteral(": ");
        const QString title = content ? content->title : QString();
        // The title filed in the study comes first; a blank one gives way to the linked leaf's
        // title.
        text += title.trimmed().isEmpty() && leaf ? leaf->title : title;
        if (content && !content->STFPropertyList.empty()) {
            const TSTFProperty* p = content->STFPropertyList.front();
            // The menu adds the first property only when it is the site identifier, while
            // GetTabHint adds the first property whatever its name.
            if (p && p->Name == QLatin1String("site-identifier"))
                text += QStringLiteral(" ([") + p->InfoType + QStringLiteral("] ") + p->Name + QStringLiteral(": ")
                    + p->Value + QLatin1Char(')');
        }
        return text;
    }
    case ntSTFCompositeSection:
        return item->STFLeafInfo
            ? QLatin1Char('<') + item->STFLeafInfo->STFStudyID + QLatin1Char('>') + item->STFLeafInfo->STFTitle
            : pcContent->tabText(Index);
    default:
        return pcContent->tabText(Index);
    }
}

void TDocumentTabs::StepActiveTab(int Step)
{
    const int count = pcContent->count();
    if (count < 2) return;
    // The second addition is needed because a remainder can be negative in C++. With 4 tabs,
    // stepping back from tab 0 gives -1, then 3, the last tab; stepping on from tab 3 gives 0.
    pcContent->setCurrentIndex(((pcContent->currentIndex() + Step) % count + count) % count);
    pcContentChange();
}

void TDocumentTabs::UpdateDocumentItems()
{
    if (!Document1) return;
    // The menu is rebuilt from nothing, since closing or moving a tab changes the numbers and
    // indexes of those after it. The Close All action is taken out but kept, and goes back to the
    // end below.
    for (QAction* a : Document1->actions()) {
        Document1->removeAction(a);
        if (a != CloseAllTabs1) {
            // deleteLater leaves the old action alive until the event loop runs. Without its name
            // it cannot be found in place of the new "DocumentTab1" in the meantime.
            a->setObjectName(QString());
            a->deleteLater();
        }
    }
    for (QActionGroup* old : Document1->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* group = new QActionGroup(Document1);
    group->setExclusive(true);
    int added = 0;
    try {
        for (int i = 0; i < OpenedItemNodeInfoList.size() && i < pcContent->count(); ++i) {
            QString text = DocumentMenuText(i);
            if (text.size() > 100) text = text.left(100) + QStringLiteral("...");
            // The title is filled in last, so a "%1" inside a title is not taken for a
            // placeholder.
            auto* a = new QAction(QStringLiteral("&%1. %2").arg(i + 1).arg(text), Document1);
            a->setObjectName(QStringLiteral("DocumentTab%1").arg(i + 1));
            // currentChanged and DocumentItemClick read the tab index from here. It is right until
            // tabs change, so code that adds, closes or moves tabs has to call this method
            // afterwards.
            a->setData(i);
            a->setCheckable(true);
            a->setChecked(i == pcContent->currentIndex());
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, a] { DocumentItemClick(a); });
            Document1->addAction(a);
            ++added;
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("UpdateDocumentItems exception: ") + QString::fromUtf8(e.what()));
    }
    if (added > 0) {
        auto* separator = new QAction(Document1);
        separator->setSeparator(true);
        Document1->addAction(separator);
        // Added only behind at least one document, so with no tabs the menu stays empty and is
        // disabled.
        Document1->addAction(CloseAllTabs1);
    }
    Document1->menuAction()->setEnabled(added > 0);
}

void TDocumentTabs::DocumentItemClick(QAction* Sender)
{
    if (!Sender) return;
    const int tab = Sender->data().toInt();
    // The index was stored when the menu was built, so it is checked against the tabs there are
    // now.
    if (tab < 0 || tab >= pcContent->count()) return;
    pcContent->setCurrentIndex(tab);
    pcContentChange();
    for (QAction* a : Document1->actions())
        if (a->isCheckable()) a->setChecked(a->data().toInt() == pcContent->currentIndex());
}

// ---- Back and forward ----

void TDocumentTabs::SetTabLook(int TabIndex, const QString& Caption, int ImageIndex, int Tag)
{
    if (TabIndex < 0 || TabIndex >= pcContent->count()) return;
    pcContent->setTabText(TabIndex, Caption);
    pcContent->SetPageImageIndex(TabIndex, ImageIndex);
    pcContent->SetPageTag(TabIndex, Tag);
}

// Makes the active tab's entry follow a document that its frame already shows, without a new tab.
// It sets the tab's look, finds or makes the record and lets go of the previous one. False means
// that the entry was left as it was, and callers then leave the buttons and the menu alone too.
bool TDocumentTabs::FollowDocumentInActiveTab(const QString& Target, const QString& LongFileName)
{
    const int tab = pcContent->currentIndex();
    if (tab < 0 || tab >= OpenedItemNodeInfoList.size()) return false;
    const PItemNodeInfo previous = OpenedItemNodeInfoList[tab];

    // The key: the document's name, in hand-off mode its "get-document" address.
    QString key = Target;
    if (hasDocumentCallback())
        GetDocumentCallbackURL(QStringList{GetRelativePathFromURL(Target, EctdNum())}, key, Locations());

    // The record that shows the document: its tree item, or a new plain-file record.
    PItemNodeInfo found = FindRecord(key);
    PItemNodeInfo shown = nullptr;
    if (found) {
        TLeafInfo* leaf = shownLeafOf(found);
        if ((found->NodeType == ntLeaf && leaf)
            || (found->NodeType == ntSTFLeaf && leaf && leaf->operation != kDelete)) {
            // An already known status is kept here, unlike in OpenInTab; the tag needs a real one.
            if (leaf->Status == TLeafInfo::StatusNotWorkedOut) leaf->Status = LeafStatus(leaf);
            found->docType = ExtractFileExt(Target).toLower() == QLatin1String(".pdf") ? dtPDF : dtOTHER;
            const bool pdf = found->docType == dtPDF;
            SetTabLook(tab, leaf->title, pdf ? 2 : GetImageIndex(Target), leafTag(leaf));
            shown = found;
        } else if (found->NodeType == ntPhysicsFile && found->PhysicsFileInfo) {
            const QString name = found->PhysicsFileInfo->LongFileName;
            SetTabLook(tab, ExtractFileName(name), GetImageIndex(name), 0);
            shown = found;
        } else {
            return false;
        }
        // Text left from an earlier use would make the hint empty and rename the menu item, so a
        // record found in a tree loses it.
        if (shown->HasTexts()) shown->EditTexts().NotLeafInfo.clear();
    } else {
        SetTabLook(tab, ExtractFileName(Target), GetImageIndex(Target), 0);
        shown = NewPlainFileRecord(LongFileName, key);
    }
    // The new entry inherits the row of the previous one, so the tab still belongs to the tree it
    // was opened from and stepping to the next document can find that tree.
    if (previous && previous != shown) m_entryRows.insert(shown, RowOf(previous));
    // The list changes before the two calls below, because they keep a record that is still
    // listed.
    OpenedItemNodeInfoList[tab] = shown;
    ForgetRowUnlessShown(previous);
    ReleaseTabRecord(previous);
    return true;
}

// Takes one step back or forward, whichever frame the tab has. A web frame uses its own history
// first, a PDF frame its saved documents; when that side is empty, or there is neither frame, the
// step comes from the tab's own history and replaces the document with its frame.
void TDocumentTabs::StepPDFHistory(int TabIndex, bool Back)
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    if (!doc || !doc->TabSheet) return;
    if (auto* web = doc->TabSheet->findChild<TWebFrame*>()) {
        if (!(Back ? web->CanGoBack() : web->CanGoForward())) {
            StepTabHistory(TabIndex, Back);
            return;
        }
        NavigateFromButton = true;
        if (Back)
            web->GoBack();
        else
            web->GoForward();
        return;
    }
    TFramePDF* frame = doc->TabSheet->findChild<TFramePDF*>();
    if (!frame || (Back ? frame->SavedBackPDFCount() : frame->SavedForwardPDFCount()) == 0) {
        StepTabHistory(TabIndex, Back);
        return;
    }
    try {
        // The document shown now goes onto the other stack; the popped one is shown.
        const TOpenedPDF current(frame->CurrentFileName(), frame->CurrentPage());
        // Example: the back stack holds A and B and the tab shows C. Going back puts C on the
        // forward stack and takes B off, leaving A behind, so a step forward returns to C at the
        // page noted above.
        if (Back)
            frame->PushSavedForwardPDF(current);
        else
            frame->PushSavedBackPDF(current);
        const std::unique_ptr<TOpenedPDF> entry = Back ? frame->PopSaveBackPDF() : frame->PopSaveForwardPDF();
        if (!entry) return;
        if (!frame->ShowHistoryDocument(*entry)) {
            ShowCannotOpenWarning(entry->FileName);
            return;
        }
        // The tab's entry follows the document.
        if (pcContent->currentIndex() < 0 || !FollowDocumentInActiveTab(entry->FileName, entry->FileName)) return;
        // The buttons follow the stacks (the frame's and the tab's).
        SetTabSteps(pcContent->currentIndex(), TabCanStep(TabIndex, true), TabCanStep(TabIndex, false));
        pcContentChange();
        UpdateDocumentItems();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Back or forward in a PDF tab: ") + QString::fromUtf8(e.what()));
    }
}

void TDocumentTabs::SetTabSteps(int TabIndex, bool Back, bool Forward)
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    // Keyed by the sheet rather than by the index, so the state stays with its tab when tabs move.
    // CloseContentTab removes it.
    if (doc && doc->TabSheet) m_tabSteps.insert(doc->TabSheet.data(), TTabSteps{Back, Forward});
}

TDocumentTabs::TTabSteps TDocumentTabs::TabSteps(int TabIndex) const
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    // A tab without a document object, such as a study page, has no steps in either direction.
    return doc && doc->TabSheet ? m_tabSteps.value(doc->TabSheet.data()) : TTabSteps{};
}

bool TDocumentTabs::TabCanStep(int TabIndex, bool Back) const
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    if (!doc || !doc->TabSheet) return false;
    // The same sources as in StepPDFHistory are asked, so that a button shows exactly when a click
    // on it has something to step to.
    const auto history = m_tabHistory.constFind(doc->TabSheet.data());
    if (history != m_tabHistory.cend() && !(Back ? history->Back : history->Forward).isEmpty()) return true;
    if (const auto* web = doc->TabSheet->findChild<TWebFrame*>()) return Back ? web->CanGoBack() : web->CanGoForward();
    if (const auto* frame = doc->TabSheet->findChild<TFramePDF*>())
        return (Back ? frame->SavedBackPDFCount() : frame->SavedForwardPDFCount()) > 0;
    return false;
}

TDocumentTabs::TTabDocument TDocumentTabs::TabDocumentOf(int TabIndex) const
{
    TTabDocument shown;
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    if (doc && doc->TabSheet) {
        if (const auto* web = doc->TabSheet->findChild<TWebFrame*>()) {
            shown.File = web->LocationURL();
        } else if (const auto* frame = doc->TabSheet->findChild<TFramePDF*>()) {
            shown.File = frame->CurrentFileName();
            shown.Page = frame->CurrentPage();
        }
    }
    // A frame that names no file, or a document in neither a web nor a PDF frame, is named from
    // its entry instead. The page then keeps its default value, since only a PDF frame reports
    // one.
    if (shown.File.isEmpty() && TabIndex >= 0 && TabIndex < OpenedItemNodeInfoList.size()) {
        const TItemNodeInfo* item = OpenedItemNodeInfoList[TabIndex];
        if (const TLeafInfo* leaf = item ? shownLeafOf(item) : nullptr)
            shown.File = leaf->url;
        else if (item && item->PhysicsFileInfo)
            shown.File = item->PhysicsFileInfo->LongFileName;
    }
    return shown;
}

PItemNodeInfo TDocumentTabs::RecordForTabDocument(const QString& File)
{
    QString key = File;
    if (hasDocumentCallback())
        GetDocumentCallbackURL(QStringList{GetRelativePathFromURL(File, EctdNum())}, key, Locations());
    const std::shared_ptr<TOpenedApplication> shown = Shown();
    PItemNodeInfo found = shown ? FindItemNodeInfoByFileName(*shown, key) : nullptr;
    if (found && (found->NodeType == ntLeaf || found->NodeType == ntSTFLeaf || found->NodeType == ntPhysicsFile)) {
        const TLeafInfo* leaf = shownLeafOf(found);
        // A record of the tree is used only if there is something to show: a plain file needs its
        // file information, a leaf must exist and must not delete its document. Otherwise a new
        // record is made from the file name.
        if (found->NodeType == ntPhysicsFile ? found->PhysicsFileInfo != nullptr : leaf && leaf->operation != kDelete) {
            found->NeedFreeManually = false;
            return found;
        }
    }
    // The new record belongs to the tabs; when no tab takes it, ReplaceTabDocument releases it.
    return NewPlainFileRecord(File, File);
}

// Puts another document, possibly of another kind, in the place of the one a tab shows. The
// history is passed in by the caller and stored only on success, so after a failed opening the tab
// keeps its document, its history and its buttons.
bool TDocumentTabs::ReplaceTabDocument(int TabIndex, PItemNodeInfo Item, const TTabHistory& History, int Page)
{
    if (!Item || TabIndex < 0 || TabIndex >= pcContent->count()) return false;
    QWidget* oldSheet = pcContent->widget(TabIndex);
    const PItemNodeInfo previous =
        TabIndex < OpenedItemNodeInfoList.size() ? OpenedItemNodeInfoList[TabIndex] : nullptr;
    if (previous && previous != Item) m_entryRows.insert(Item, RowOf(previous));
    // The new document opens in a tab of its own first: when it cannot be shown, the tab keeps
    // the one it shows.
    const int before = pcContent->count();
    // Set just for this opening: a PDF frame reads it through its pointer, and it is reset at once
    // so that it does not reach the next document.
    jumpToPDFPageIndex = Page;
    OpenDocFile(Item, true);
    jumpToPDFPageIndex = -1;
    // OpenDocFile reports nothing, so exactly one more tab is the sign of success. Otherwise the
    // record is given up, unless another tab lists it, and the old tab becomes current again.
    if (pcContent->count() != before + 1) {
        ForgetRowUnlessShown(Item);
        ReleaseTabRecord(Item);
        pcContent->setCurrentIndex(TabIndex);
        pcContentChange();
        return false;
    }
    // It takes the old tab's place.
    const int added = pcContent->count() - 1;
    QWidget* newSheet = pcContent->widget(added);
    // Example: in A, B, C the tab B is replaced by D. D opens at index 3 and is moved to 1, giving
    // A, D, B, C; closing B then leaves A, D, C. The lists are moved in the same way, so that they
    // still match the tabs.
    pcContent->tabBar()->moveTab(added, TabIndex);
    if (OpenedItemNodeInfoList.size() == pcContent->count()) OpenedItemNodeInfoList.move(added, TabIndex);
    if (OpenedDocObjList.size() == pcContent->count()) OpenedDocObjList.move(added, TabIndex);
    m_tabHistory.remove(oldSheet);
    CloseContentTab(pcContent->indexOf(oldSheet));
    // Asked for again, because closing the old tab can shift the index.
    const int now = pcContent->indexOf(newSheet);
    m_tabHistory.insert(newSheet, History);
    pcContent->setCurrentIndex(now);
    // Worked out after the history is stored, since TabCanStep reads it.
    SetTabSteps(now, TabCanStep(now, true), TabCanStep(now, false));
    pcContentChange();
    UpdateDocumentItems();
    return true;
}

bool TDocumentTabs::StepTabHistory(int TabIndex, bool Back)
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    if (!doc || !doc->TabSheet) return false;
    // A copy: the changes reach m_tabHistory only through ReplaceTabDocument, so a step that fails
    // leaves both lists as they were.
    TTabHistory history = m_tabHistory.value(doc->TabSheet.data());
    QList<TTabDocument>& from = Back ? history.Back : history.Forward;
    if (from.isEmpty()) return false;
    // The nearest document stands at the end of the list. With A and B behind and C shown, going
    // back takes B and appends C to the forward list.
    const TTabDocument target = from.takeLast();
    (Back ? history.Forward : history.Back).append(TabDocumentOf(TabIndex));
    return ReplaceTabDocument(TabIndex, RecordForTabDocument(target.File), history, target.Page);
}

void TDocumentTabs::pcContentBackButtonClick(int TabIndex) { StepPDFHistory(TabIndex, true); }

void TDocumentTabs::pcContentForwardButtonClick(int TabIndex) { StepPDFHistory(TabIndex, false); }

void TDocumentTabs::miBackClick() { pcContentBackButtonClick(pcContent->currentIndex()); }

void TDocumentTabs::miForwardClick() { pcContentForwardButtonClick(pcContent->currentIndex()); }

// ---- Links followed in a PDF tab ----

QString TDocumentTabs::GetReplaceOrDeleteLinkURL(const QString& LinkedURL, bool& Cancel)
{
    // Answers which document a link should lead to. An unknown address comes back unchanged, a
    // replaced one may become its newer version, and an empty answer means not to follow the link.
    // Cancel is set when a question was closed without Yes or No.
    Cancel = false;
    QString key = LinkedURL;
    if (hasDocumentCallback())
        GetDocumentCallbackURL(QStringList{GetRelativePathFromURL(LinkedURL, EctdNum())}, key, Locations());
    const PItemNodeInfo item = FindRecord(key);
    if (!item) return LinkedURL;

    QString answer = key;
    TLeafInfo* leaf = nullptr;
    if (item->NodeType == ntLeaf) {
        leaf = item->LeafInfo;
    } else if (item->NodeType == ntSTFLeaf) {
        // A study leaf without document content has nothing to open, so the answer is empty.
        if (item->STFDocContentIndex == -1) return QString();
        leaf = linkedLeafOf(item);
    }
    // A record without a leaf, such as a plain file, counts as current and raises no question.
    const int status = leaf ? int(LeafStatus(leaf)) : int(lsCurrent);
    if (status == lsReplaced) {
        const int reply = TalveraMessageDlg(
            DocumentText("str.open.replaced.document.directly",
                         "The linked document has been replaced by a later sequence. Do you want to open the current "
                         "version instead?"),
            TalveraCaption(), mtConfirmation, {mbYes, mbNo});
        if (reply == mrYes) {
            const std::vector<TLeafInfo*> versions =
                Shown() ? GetLeafVersionList(*Shown(), leaf) : std::vector<TLeafInfo*>{leaf};
            // The list is searched from its end, and the first leaf found there whose operation is
            // "replace" gives the address. If there is none, the answer stays at the linked
            // document.
            for (auto it = versions.rbegin(); it != versions.rend(); ++it)
                if (*it && (*it)->operation == QLatin1String("replace")) {
                    answer = (*it)->url;
                    break;
                }
        } else if (reply != mrNo) {
            // Neither Yes nor No: the user closed the question, so the link is dropped instead of
            // opening the old version.
            Cancel = true;
        }
    } else if (status == lsDeleted) {
        const int reply = TalveraMessageDlg(
            DocumentText("str.open.deleted.document",
                         "The linked document has been deleted by a later sequence. Do you want to open it anyway?"),
            TalveraCaption(), mtConfirmation, {mbYes, mbNo});
        if (reply != mrYes) {
            // No leads to an empty answer without Cancel, closing the box sets Cancel too; the
            // callers follow the link in neither case.
            answer.clear();
            if (reply != mrNo) Cancel = true;
        }
    }
    return answer;
}

// Handles a link from one PDF to another document. It settles which version is meant, fetches it
// in hand-off mode, checks that it is there and allowed, finds the page of a named destination,
// and then acts on the option for where documents open. Cancel set to true tells the view that the
// link has been dealt with, also when it failed and was reported.
void TDocumentTabs::onFoxitHyperLink(TFramePDF* Sender, const PdfLink& Link, bool& Cancel)
{
    // Links to other documents are this window's; links within the document and web addresses
    // are left to the view (which hands web addresses to the browser).
    if (!Sender) return;
    if (Link.kind != PdfLink::Kind::GotoRemote && Link.kind != PdfLink::Kind::Launch) return;
    // The resolved path is preferred; the name written in the link is used when there is none.
    QString target = Link.targetPath.isEmpty() ? Link.fileName : Link.targetPath;
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return;

    if (Link.kind == PdfLink::Kind::Launch) {
        // A launched document opens in a window of its own; a program is never run.
        bool questionCancelled = false;
        const QString answer = GetReplaceOrDeleteLinkURL(target, questionCancelled);
        Cancel = true;
        if (questionCancelled || answer.isEmpty()) return;
        // The answer can be a callback address while the target is a local path, so the two are
        // compared by relative path. The target changes only if the answer names another document.
        if (GetRelativePathFromURL(answer, EctdNum()) != GetRelativePathFromURL(target, EctdNum())) target = answer;
        const QString relative = GetRelativePathFromURL(target, EctdNum());
        if (hasDocumentCallback()) {
            const PItemNodeInfo active = ActiveEntry();
            target = ResolveLinkURL(relative, active ? shownLeafOf(active) : nullptr, Locations());
        } else if (!linkTargetInsideApplication(Sender, target, Locations())) {
            jumpToPDFPageIndex = -1;
            ShowCannotOpenWarning(target);
            return;
        }
        // A page request is meant for tabs of this window, so one left over is dropped before the
        // other window opens.
        jumpToPDFPageIndex = -1;
        OpenLocationInNewWindow(target, relative);
        return;
    }

    // Another version of the linked document, or none.
    bool questionCancelled = false;
    const QString answer = GetReplaceOrDeleteLinkURL(target, questionCancelled);
    if (questionCancelled || answer.isEmpty()) {
        Cancel = true;
        return;
    }
    // Compared by relative path, because the answer may be the same document written as a callback
    // address. In that case the target keeps its form, together with the link's page and
    // destination.
    const bool replaced = GetRelativePathFromURL(answer, EctdNum()) != GetRelativePathFromURL(target, EctdNum());
    if (replaced) target = answer;

    // A replacing document opens at its start. A named destination of another document is
    // known only inside it: it is read there, so that every place the document goes (a new tab,
    // a viewer window, the desktop's reader) lands on its page.
    int page = replaced ? -1 : Link.destPageIndex;
    const QString destination = replaced ? QString() : Link.destName;
    jumpToPDFPageIndex = page;

    // In hand-off mode the document is fetched into the cache first.
    const QString option = m_services.Config().OpenDocInWhichTab;
    // Only documents shown in this window are fetched here. The other options hand over an address
    // worked out further down.
    const bool inTabs = option == QLatin1String("0") || option == QLatin1String("1");
    // The name before fetching is kept because target becomes a cache file below, while the tab's
    // record is to carry the document's own path.
    const QString beforeFetch = target;
    bool failed = false;
    if (inTabs && hasDocumentCallback()) {
        const QString relative = GetRelativePathFromURL(target, EctdNum());
        const int active = pcContent->currentIndex();
        const TLeafInfo* activeLeaf = active >= 0 && active < OpenedItemNodeInfoList.size()
            ? shownLeafOf(OpenedItemNodeInfoList[active])
            : nullptr;
        const QString address = ResolveLinkURL(relative, activeLeaf, Locations());
        const QString cached = CachedDocsPath();
        std::optional<QString> cacheFile;
        // A target already in the package folder is its own cache file; "../" that climbs out
        // of the folder does not count as in it.
        if (!cached.isEmpty()
            && paths::CleanPath(target).startsWith(paths::WithTrailingSlash(cached), Qt::CaseInsensitive)) {
            cacheFile = paths::CleanPath(target);
        } else {
            const TBackboneType type = backboneType(Shown().get());
            // For these two types the last five characters of the cache path are cut, so
            // "C:\cache\0001" gives "C:\cache". The relative path used here still has its first
            // folder, which would otherwise appear twice.
            const QString root = (type == btSubmission || type == btNeeSSubm) && cached.size() >= 5
                ? cached.left(cached.size() - 5)
                : cached;
            cacheFile = CachedDocumentFilePath(root, relative);
        }
        if (cacheFile && DownloadURLToFile(address, *cacheFile)) {
            const QString type = GetFileType(*cacheFile);
            // A file whose content does not fit its extension is removed from the cache, an error
            // page sent in place of a PDF for example. Content of type "unknown" is given the
            // benefit of the doubt and kept.
            if (!type.contains(ExtractFileExt(*cacheFile).toLower()) && type != QLatin1String("unknown"))
                RemoveCachedDocument(Shown().get(), *cacheFile);
        }
        // The file on disk decides, not the result of the download: a copy that was fetched
        // earlier still serves when the server does not answer now.
        if (cacheFile && QFileInfo(*cacheFile).isFile()) {
            target = *cacheFile;
            // A copy fetched for this tab goes when the tab closes.
            if (option == QLatin1String("0")) Sender->AddDownloadedCopy(target);
        } else {
            failed = true;
        }
    }

    // A document that is not there, or not the application's.
    if (failed
        || (!hasDocumentCallback()
            && (!QFileInfo(target).isFile() || !linkTargetInsideApplication(Sender, target, Locations())))) {
        jumpToPDFPageIndex = -1;
        ShowCannotOpenWarning(target);
        // Reported here, so the view does not try the link again.
        Cancel = true;
        return;
    }
    // Read on a worker while the window waits; kept for this tab when the document opens here.
    std::shared_ptr<PdfViewDocument> linked;
    // Read only when the link gives a name and no page number. A file that cannot be read here
    // does not end the link; the code goes on without a page.
    if (page < 0 && !destination.isEmpty() && QFileInfo(target).isFile()) {
        QString error;
        bool readCancelled = false;
        linked = LoadPdfDocument(target, &error, &readCancelled);
        if (readCancelled) {
            jumpToPDFPageIndex = -1;
            Cancel = true;
            return;
        }
        if (linked) {
            page = linked->destinationPageIndex(destination);
            jumpToPDFPageIndex = page;
        }
    }

    // Where the linked document goes.
    if (option == QLatin1String("1")) {
        Cancel = true;
        // Looks by the target's name, so a document that already has a tab is brought to the front
        // and the page request is dropped with it.
        const int open = GetOpenedPageIndex(target);
        if (open >= 0) {
            jumpToPDFPageIndex = -1;
            pcContent->setCurrentIndex(open);
            pcContentChange();
            return;
        }
        const int active = pcContent->currentIndex();
        const PItemNodeInfo activeItem =
            active >= 0 && active < OpenedItemNodeInfoList.size() ? OpenedItemNodeInfoList[active] : nullptr;
        PItemNodeInfo item = FindRecord(target);
        if (item) {
            // A record found in the tree belongs there; the flag marks records made for a tab.
            item->NeedFreeManually = false;
        } else {
            item = NewPlainFileRecord(target, target);
        }
        // The new tab takes over the tree of the tab the link was in, without a node, as no row
        // was chosen.
        OpenDocFile(item, true, TTreeRow{activeItem ? RowOf(activeItem).Tree : nullptr, nullptr});
        // A request the new tab did not use is not left for the next document.
        jumpToPDFPageIndex = -1;
        // Has an effect only when the opening failed and the record was made for it; a record
        // listed by a tab is kept.
        ReleaseTabRecord(item);
        return;
    }
    if (option == QLatin1String("2") || option == QLatin1String("3") || option == QLatin1String("4")) {
        Cancel = true;
        const QString relative = GetRelativePathFromURL(target, EctdNum());
        if (hasDocumentCallback()) {
            const PItemNodeInfo active = ActiveEntry();
            // What is opened outside the tabs gets a server address, relative to the active tab's
            // leaf, instead of a local path.
            target = ResolveLinkURL(relative, active ? shownLeafOf(active) : nullptr, Locations());
        }
        if (option == QLatin1String("2"))
            OpenInPDFViewerProgram(target);
        else
            OpenLocationOutside(target, option == QLatin1String("4"), relative);
        jumpToPDFPageIndex = -1;
        return;
    }
    if (option != QLatin1String("0")) {
        // An option value that is none of the five opens nothing, and the view does not follow the
        // link either.
        Cancel = true;
        return;
    }

    // Option "0": the document replaces the one shown in this tab.
    const TOpenedPDF current(Sender->CurrentFileName(), Sender->CurrentPage());
    // Must come before the new document opens, since file name and page are those of the document
    // still shown. The result tells whether there is an entry to take back if the opening fails.
    const bool pushed = Sender->PushSavedBackPDF(current);
    PdfView* view = Sender->FoxitPDFSDK1;
    // The view gets its target before the document opens: by name if there is one, otherwise by
    // page. A replacing version has no name and page -1.
    if (!destination.isEmpty())
        view->setPendingDestination(destination);
    else
        view->setPendingPage(page);
    // The file is read on a worker while the window waits; a cancelled read leaves the tab as it was.
    QString error;
    bool readCancelled = false;
    // A document already read for its destination is used as it is and not read twice.
    if (!linked) linked = LoadPdfDocument(target, &error, &readCancelled);
    if (!linked || !view->openDocument(std::move(linked))) {
        // The request is withdrawn, or the next document opened in this view would jump to a place
        // meant for this one. The page pushed above is taken back too, so the way back is as it
        // was.
        view->setPendingDestination(QString());
        view->setPendingPage(-1);
        jumpToPDFPageIndex = -1;
        if (!readCancelled) {
            WriteLog(QStringLiteral("Error occurred when opening a PDF file: code=-1; msg= ") + error);
            ShowCannotOpenWarning(target);
        }
        if (pushed) Sender->PopSaveBackPDF();
        Cancel = true;
        return;
    }
    Sender->strCachedLocalFileName = target;
    if (page >= 0) jumpToPDFPageIndex = -1;
    // A new document ends the way forward, as in any browser.
    Sender->ClearSavedForwardPDFs();
    Cancel = true;
    if (pcContent->currentIndex() < 0) return;
    // The record is looked up by the file now shown. If a new plain-file record has to be made in
    // hand-off mode, it carries the name from before the fetch rather than the cache path.
    if (!FollowDocumentInActiveTab(target, hasDocumentCallback() ? beforeFetch : target)) return;
    // There is a way back from here, to the document just left; the forward stack was emptied
    // above.
    SetTabSteps(pcContent->currentIndex(), true, Sender->SavedForwardPDFCount() > 0);
    pcContentChange();
    UpdateDocumentItems();
}

// ---- The tab menu and hint ----

void TDocumentTabs::pcContentMouseDown(const QPoint& TabBarPos)
{
    const int tab = pcContent->tabBar()->tabAt(TabBarPos);
    if (tab < 0) return;
    // The menu's commands work on the active tab, so the clicked tab has to become active before
    // the menu opens.
    pcContent->setCurrentIndex(tab);
    pcContentChange();
    pmPageContent->popup(pcContent->tabBar()->mapToGlobal(TabBarPos));
}

void TDocumentTabs::pmPageContentPopup()
{
    const int tab = pcContent->currentIndex();
    if (tab < 0 || tab >= OpenedItemNodeInfoList.size()) return;
    // One menu serves the tabs of all kinds, so it is first put into a common state. The switch
    // below then narrows it for the item; without the reset, what was hidden for a study page
    // would stay hidden for the next leaf.
    for (QAction* a : {miNotes, miTasks, miSetReviewStatus, miOpenInNewWindow, miCopyLinkTab, miAddToPrintJob,
                       miAddToBookmarks, miVerifyChecksum})
        a->setVisible(true);
    mniOpenInDefaultPDFReader5->setVisible(false);
    mniOpenInIEBrowser5->setVisible(false);
    // Follows the buttons on the page control, which pcContentChange has set from the tab's steps.
    miBack->setVisible(pcContent->BackButtonVisible());
    miForward->setVisible(pcContent->ForwardButtonVisible());
    miLeafListReferencedSameFile->setVisible(false);
    miLeafListReferencedSameFile->setEnabled(false);
    mniLocateInWindowsExplore1->setVisible(false);
    PDFLinks1->setVisible(false);
    for (QAction* a :
         {miAddToBookmarks, miVerifyChecksum, miAddToPrintJob, miPageProperties, mniLocateInWindowsExplore1})
        a->setEnabled(true);

    const PItemNodeInfo item = OpenedItemNodeInfoList[tab];
    // Names the command by what it will do with the location, and tells the caller whether this is
    // a package, since a package cannot be added to a print job.
    auto openCaption = [this](const QString& location) {
        const bool package = GetImageIndex(location) == 11;
        miOpenInNewWindow->setText(package ? DocumentText("msg.mainunit.mi.save", "&Save...")
                                           : DocumentText("msg.mainunit.mi.open.in.new.window", "Open in &New Window"));
        return package;
    };
    // Shared by leaves and study leaves, which differ in the path that is tested for ".pdf". A
    // leaf that deletes its document gets no PDF commands, and printing, locating and bookmarking
    // are disabled for it.
    auto leafRules = [&](const TLeafInfo* leaf, const QString& pdfTestPath) {
        mniLocateInWindowsExplore1->setVisible(true);
        miLeafListReferencedSameFile->setVisible(true);
        if (openCaption(leaf->url)) miAddToPrintJob->setEnabled(false);
        const QString region = Shown() ? Shown()->ApplicationInfo->Region : QString();
        miLeafListReferencedSameFile->setEnabled(leaf->referSameFile && region != QLatin1String("jp"));
        const bool deleteLeaf = leaf->operation == kDelete;
        if (!deleteLeaf && pdfTestPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            mniOpenInDefaultPDFReader5->setVisible(true);
            PDFLinks1->setVisible(true);
        }
        if (deleteLeaf)
            for (QAction* a : {miAddToPrintJob, mniLocateInWindowsExplore1, miAddToBookmarks}) a->setEnabled(false);
    };
    const bool study = item && item->NodeType == ntSTFCompositeSection;
    if (item) {
        switch (item->NodeType) {
        case ntLeaf:
            if (item->LeafInfo) leafRules(item->LeafInfo, item->LeafInfo->OriginalURL());
            break;
        case ntPhysicsFile: {
            const bool nees = isNeeS(backboneType(Shown().get()));
            // For plain files the review commands belong to the two NeeS types; in other
            // applications they disappear here.
            for (QAction* a : {miNotes, miTasks, miSetReviewStatus}) a->setVisible(nees);
            mniLocateInWindowsExplore1->setVisible(true);
            for (QAction* a : {miAddToBookmarks, miVerifyChecksum, miAddToPrintJob, miPageProperties})
                a->setEnabled(false);
            const QString name =
                item->PhysicsFileInfo ? item->PhysicsFileInfo->LongFileName : item->Texts().NotLeafInfo;
            openCaption(name);
            if (GetRelativePathFromURL(name, EctdNum()).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                mniOpenInDefaultPDFReader5->setVisible(true);
                PDFLinks1->setVisible(true);
            }
            break;
        }
        case ntSTFLeaf:
            if (const TLeafInfo* leaf = linkedLeafOf(item))
                leafRules(leaf, GetRelativePathFromURL(leaf->OriginalURL(), EctdNum()));
            break;
        case ntSTFCompositeSection:
            // A study page is no file, so the commands that need one are hidden, back and forward
            // with them.
            for (QAction* a : {miOpenInNewWindow, mniOpenInDefaultPDFReader5, mniOpenInIEBrowser5, miCopyLinkTab,
                               miAddToPrintJob, miAddToBookmarks, miVerifyChecksum, miBack, miForward})
                a->setVisible(false);
            break;
        default:
            break;
        }
    }
    // Comes after the switch on purpose: leafRules and the plain-file case have made the locate
    // command visible, and hand-off mode has to win.
    if (IsHandShakeProtocol()) {
        mniLocateInWindowsExplore1->setVisible(false);
        miVerifyChecksum->setVisible(false);
    }
    // The review items need a review server; the review session sets them when there is one.
    const bool review = !m_services.Catalog().HandoffInfo->TesselWebServiceURL.isEmpty();
    // Also after the switch, as the last word on the review items: without a review server, or on
    // a study page, they are hidden whatever was decided above.
    if (!review || study)
        for (QAction* a : {miNotes, miTasks, miSetReviewStatus}) a->setVisible(false);
}

QString TDocumentTabs::GetTabHint(int TabIndex) const
{
    if (TabIndex < 0 || TabIndex >= OpenedItemNodeInfoList.size()) return QString();
    const TItemNodeInfo* item = OpenedItemNodeInfoList[TabIndex];
    // A record with a text of its own, such as a file opened through OpenPlainFile, gets no hint.
    if (!item || !item->Texts().NotLeafInfo.isEmpty()) return QString();
    const QString crlf = QStringLiteral("\r\n");
    auto label = [](const char* key, const char* fallback) {
        return DocumentText(key, fallback) + QStringLiteral(": ");
    };
    const bool handoff = IsHandShakeProtocol();
    auto leafLines = [&](TLeafInfo* leaf) {
        QString text;
        if (leaf->SubmInfo) {
            // The status is worked out at the first hint and stored in the leaf, so later hints
            // reuse it. The leaf is changed although this method is const.
            if (leaf->Status == TLeafInfo::StatusNotWorkedOut) leaf->Status = LeafStatus(leaf);
            text += label("msg.mainunit.upper.path", "Path") + GetLeafRelativePath(leaf) + crlf;
            text += label("msg.mainunit.upper.status", "Status") + GetLifecycleStatusText(leaf->Status) + crlf;
        }
        text += label("msg.mainunit.upper.size", "Size") + GetFileSizeText(leaf->url, handoff, QString());
        return text;
    };
    switch (item->NodeType) {
    case ntLeaf:
        if (!item->LeafInfo) return QString();
        return label("msg.mainunit.upper.title", "Title") + item->LeafInfo->title + crlf + leafLines(item->LeafInfo);
    case ntPhysicsFile: {
        if (!item->PhysicsFileInfo) return QString();
        const QString name = item->PhysicsFileInfo->LongFileName;
        // In hand-off mode a plain file shows its relative path alone, without a size line.
        if (handoff) return label("msg.mainunit.upper.path", "Path") + GetRelativePathFromURL(name, EctdNum());
        return label("msg.mainunit.upper.path", "Path") + name + crlf + label("msg.mainunit.upper.size", "Size")
            + GetFileSizeText(name, false, QString());
    }
    case ntSTFLeaf: {
        const TSTFDocContent* content = docContentOf(item);
        if (!content) return QString();
        TLeafInfo* leaf = content->LinkLeafInfo;
        QString title = content->title;
        // Same fallback as in the Document menu: a blank study title gives way to the linked
        // leaf's title.
        if (title.trimmed().isEmpty() && leaf) title = leaf->title;
        QString text = label("msg.mainunit.upper.title", "Title") + title;
        if (!content->STFPropertyList.empty() && content->STFPropertyList.front()) {
            const TSTFProperty* p = content->STFPropertyList.front();
            text += QStringLiteral(" ([") + p->InfoType + QStringLiteral("] ") + p->Name + QStringLiteral(": ")
                + p->Value + QLatin1Char(')');
        }
        if (leaf) text += crlf + leafLines(leaf);
        return text;
    }
    default:
        return QString();
    }
}

void TDocumentTabs::miCopyLinkTabClick()
{
    const int tab = pcContent->currentIndex();
    if (tab < 0 || tab >= OpenedItemNodeInfoList.size() || !OpenedItemNodeInfoList[tab]) return;
    const TItemNodeInfo* item = OpenedItemNodeInfoList[tab];
    QString text;
    // The record's own text comes first, as in the Document menu. Leaves give the address built
    // from the application's locations, plain files their path.
    if (!item->Texts().NotLeafInfo.isEmpty())
        text = item->Texts().NotLeafInfo;
    else if (item->NodeType == ntLeaf && item->LeafInfo)
        text = GetLeafURL(item->LeafInfo, Locations());
    else if (item->NodeType == ntPhysicsFile && item->PhysicsFileInfo)
        text = item->PhysicsFileInfo->LongFileName;
    else if (item->NodeType == ntSTFLeaf && linkedLeafOf(item))
        text = GetLeafURL(linkedLeafOf(item), Locations());
    // An item without a link, a study page for example, leaves the clipboard as it is.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TDocumentTabs::mniLocateInWindowsExplore1Click() { LocateItemInExplorer(ActiveEntry()); }

// ---- The shown application ----

std::shared_ptr<TOpenedApplication> TDocumentTabs::Shown() const { return m_services.ShownDocument(); }

std::shared_ptr<const TOpenedApplication> TDocumentTabs::DocumentOfTab(int TabIndex) const
{
    const TOpenFile* doc = GetDocObjOfTab(TabIndex);
    // The application the document was opened with, which can differ from the one shown now;
    // TreeNodesAboutToBeDeleted keeps it with the copied record. Null for a page without a
    // document object.
    return doc ? doc->Document : nullptr;
}

// Made from the shown application at each call, so a result should not be kept across a change of
// application.
TLocationContext TDocumentTabs::Locations() const { return TLocationContext::Of(Shown().get()); }

QString TDocumentTabs::EctdNum() const
{
    // The local shared pointer keeps the application alive while it is read. With none open the
    // result is an empty string, which callers pass on as it is.
    const std::shared_ptr<TOpenedApplication> shown = Shown();
    return shown ? shown->BackboneInfoManager->EctdNum : QString();
}

QString TDocumentTabs::CachedDocsPath() const
{
    const std::shared_ptr<TOpenedApplication> shown = Shown();
    return shown ? shown->CachedDocsPath : QString();
}

PItemNodeInfo TDocumentTabs::FindRecord(const QString& PathOrAddress) const
{
    // Searches the shown application only. The record found belongs to that application, not to
    // the tabs, so ReleaseTabRecord has no effect on it.
    const std::shared_ptr<TOpenedApplication> shown = Shown();
    return shown ? FindItemNodeInfoByFileName(*shown, PathOrAddress) : nullptr;
}

std::uint8_t TDocumentTabs::LeafStatus(const TLeafInfo* Leaf) const
{
    const std::shared_ptr<TOpenedApplication> shown = Shown();
    // Without an application there is nothing that could have replaced or deleted the leaf, so it
    // counts as current and no question is asked about it.
    return shown ? GetLeafLifecycleStatus(*shown, Leaf) : std::uint8_t(lsCurrent);
}
