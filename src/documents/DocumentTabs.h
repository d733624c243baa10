#pragma once
// The document tabs of the main window: opening a document in a content tab by its kind, finding
// the tab that already shows an item, closing tabs, back and forward within a tab, the
// "&Document" menu, the tab menu and hint, and PDF links followed within the tab.
//
// The controller owns the page control ("pcContent"), the tab menu ("pmPageContent") and the
// items of the Document menu; the window places them and hears of the tabs through signals.

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "trees/TreeRow.h"

#include <QList>
#include "parsing/DocumentLocation.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QUrl;
class QPixmap;
class QPoint;
class QWidget;
class TBRMRPageControl;
class TFramePDF;
class TWebFrame;
class TMainWindowServices;
class TOpenFile;
class TOpenedApplication;
class TVirtualStringTree;
struct PdfLink;
struct TVirtualNode;

class TDocumentTabs : public QObject {
    Q_OBJECT
public:
    // `tabParent` holds the page control; `menuParent` owns the tab menu.
    TDocumentTabs(TMainWindowServices& services, QWidget* tabParent, QWidget* menuParent);
    // The owner closes the tabs first (CloseAllTabs1Click), as the window does when it goes.
    ~TDocumentTabs() override;

    // The page control, for the window to place; the tab menu, for the window's tool button.
    QWidget* PageControlWidget() const;
    QMenu* TabMenu() const { return pmPageContent; }
    // The pictures of the tabs, by image index.
    void SetTabImages(const QList<QPixmap>& Images);
    // Fills `menu` with one radio item per tab followed by "Cl&ose All Tabs", from now on. That
    // command is made here and registered in the services' commands ("Document.CloseAllTabs").
    void AttachDocumentMenu(QMenu* menu);
    // Keeps tab entries valid when the nodes of `tree` are freed.
    void WatchTree(TVirtualStringTree* tree);

    int Count() const;
    int CurrentIndex() const;
    void SetCurrentIndex(int TabIndex);
    QString TabText(int TabIndex) const;
    // The entry (the record a tab shows) of each tab, by tab index.
    const QList<PItemNodeInfo>& Entries() const { return OpenedItemNodeInfoList; }
    // The tree row a tab's entry was opened from: its tree, and its node until the tree frees it.
    // Empty for an entry opened from no tree.
    TTreeRow RowOf(const TItemNodeInfo* Entry) const { return m_entryRows.value(Entry); }
    // The document object (or page) of each tab, by tab index.
    const QList<QObject*>& DocumentObjects() const { return OpenedDocObjList; }
    // True while a document is being opened.
    bool IsOpeningDoc() const { return bIsOpeningDoc; }
    // The page a PDF opened next starts at (-1: its first).
    int JumpToPDFPageIndex() const { return jumpToPDFPageIndex; }
    void SetJumpToPDFPageIndex(int Index) { jumpToPDFPageIndex = Index; }

    // Activates the tab that shows the item; false when none does.
    bool ActivateTabOf(const TItemNodeInfo* ItemNodeInfo);

    // Adds a content tab for a document page (the controller takes the page over).
    int AddContentTab(QWidget* page, const QString& caption, PItemNodeInfo item, int imageIndex = -1);
    void CloseAllTabs1Click(QObject* Sender = nullptr);
    void SetBackForwardHints();
    void pcContentTabImageClick(int TabIndex);
    void pcContentChange();

    // Opens the item's document in a new content tab, by its extension (NewTab false: the
    // location is resolved and a product-information package fetched, but no tab is made).
    // `Row`: the tree row the item was opened from, kept with the tab's entry (an empty row keeps
    // the one the entry has).
    void OpenDocFile(PItemNodeInfo ItemNodeInfo, bool NewTab, const TTreeRow& Row = {});
    // Opens in a new tab a file that belongs to no tree item; the tab owns its record.
    void OpenPlainFile(const QString& Path, QTreeView* Tree);
    // The same for a page of the program's own (its help), which is no document of the
    // application: its top line names the file.
    void OpenProgramPage(const QString& Path);
    // The content tab that shows the item, or the document of that name; -1 when none.
    int GetOpenedPageIndex(const TItemNodeInfo* ItemNodeInfo) const;
    int GetOpenedPageIndex(const QString& FileName) const;
    // The location of a leaf's document: its url, or in hand-off mode the "get-document"
    // address filled with `Values` (one value per parameter; normally the relative path).
    void ResolveDocumentLocation(const TLeafInfo* Leaf, const QStringList& Values, QString& Location) const;
    // The tab routines: one new tab and document object each for the item, showing the document
    // at `Location` as OpenDocFile worked it out (a leaf's url, or in hand-off mode the address
    // ResolveDocumentLocation gives; a plain file's path). The item's records are left as they are.
    void OpenPDFInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo, bool HookLinks);
    void OpenDocXPTInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    void OpenImageInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    // A study page for a study item (ntSTFCompositeSection): no document object, the page itself.
    void OpenStudyPageInTab(PItemNodeInfo ItemNodeInfo);
    // The window's table-of-contents tree (the tree the study page's rows belong to), which the
    // window hands over once it has made it.
    void SetTocTree(QTreeView* Tree);
    QTreeView* TocTreeOfWindow() const;
    void OpenTextInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    void OpenIEBrowserInTab(const QString& Location, const QString& RelativePath, PItemNodeInfo ItemNodeInfo,
                            bool HookEvents);
    // One-based page of the PDF in the active tab; 0 when the active tab shows no PDF.
    int GetCurrentPageNum() const;
    // The document object of a tab; null for a tab without one.
    TOpenFile* GetDocObjOfTab(int TabIndex) const;
    // A tab's document is still being read (PDF and text documents are read on a worker).
    bool IsLoading() const;

    // Closes one tab: its entry, its document object (in hand-off mode first its downloaded
    // copy), its tab sheet.
    void CloseContentTab(int TabIndex);
    void pcContentDoubleClick(int X, int Y);
    void CloseThisTab1Click();
    void Closeothertabs1Click();
    // Back and forward of a tab (the page control's buttons, "Bac&k" and "&Forward").
    void pcContentBackButtonClick(int TabIndex);
    void pcContentForwardButtonClick(int TabIndex);
    void miBackClick();
    void miForwardClick();
    // The "&Document" menu: one radio item per tab, then "Close All Tabs".
    void UpdateDocumentItems();
    void DocumentItemClick(QAction* Sender);
    // Right click on the tab strip at a point of the tab bar.
    void pcContentMouseDown(const QPoint& TabBarPos);
    // The hint of a tab (title, path, status and size); empty when it has none.
    QString GetTabHint(int TabIndex) const;
    void pmPageContentPopup();
    void miCopyLinkTabClick();
    void mniLocateInWindowsExplore1Click();
    // A link clicked in the PDF of a tab; Cancel keeps the view from following it itself.
    void onFoxitHyperLink(TFramePDF* Sender, const PdfLink& Link, bool& Cancel);
    // The target to open for a link: the linked document, the document that replaced it, or
    // empty (not to be opened); Cancel when the question was closed without an answer.
    QString GetReplaceOrDeleteLinkURL(const QString& LinkedURL, bool& Cancel);
    // A navigation the user started in a document's web browser (a clicked link, back, forward);
    // Cancel keeps the browser where it is. The tab's own first page is never intercepted.
    void DocumentBrowserBeforeNavigate(TWebFrame* Sender, const QUrl& URL, bool& Cancel);

    // ---- Opening documents outside the tabs ----
    // The tab menu's "Open in New Window", "Open in Default PDF Reader", "Open in Web Browser" and
    // "Locate in File Manager", for the document of the active tab.
    void miOpenInNewWindowClick();
    void mniOpenInDefaultPDFReader5Click();
    void mniOpenInIEBrowser5Click();
    // The same for any item (tree popups call these with the focused node's record).
    void OpenItemOutside(const TItemNodeInfo* Item, bool InBrowser);
    void OpenItemInNewWindow(const TItemNodeInfo* Item);
    void LocateItemInExplorer(const TItemNodeInfo* Item);
    void LocateFileInExplorer(const QString& Path);
    // A document in the desktop's program for it (InBrowser: the web browser); at the requested
    // page (JumpToPDFPageIndex) when the PDF reader takes a page argument.
    void OpenLocationOutside(const QString& Location, bool InBrowser, const QString& RelativePath);
    // A document in a window of its own: a PDF in the viewer program, a package saved to a file,
    // any other document in its desktop program.
    void OpenLocationInNewWindow(const QString& Location, const QString& RelativePath);
    // Starts the viewer program on the document (at the requested page); its window is
    // remembered by its caption so that CloseViewerWindows closes it at exit.
    void OpenInPDFViewerProgram(const QString& Location);
    // The captions of the viewer windows started from here, in order.
    const QStringList& ViewerWindowCaptions() const { return m_viewerWindows; }
    // Closes the viewer windows started from here whose caption is still the one remembered
    // (the program's exit); they are forgotten.
    void CloseViewerWindows();
    // Writes the hand-off file for the viewer program and resets the page request; the file's
    // path, empty when it cannot be written.
    QString WriteOpenInNewWindowFile(const QString& DocumentPath, bool Handoff);
    // The viewer program: CorvanePDFViewer in the program folder.
    static QString ViewerProgramPath();
    // The caption of the viewer window that shows a document.
    static QString ViewerWindowCaption(const QString& Location);
    // Asks where to save a package (the proposed file name given); empty when the user cancels.
    std::function<QString(const QString& ProposedName)> AskSaveFileName;
    // The application shown (null when none).
    std::shared_ptr<TOpenedApplication> Shown() const;

signals:
    // A document was asked to open in a content tab.
    void documentOpenRequested(PItemNodeInfo record, bool NewTab);
    // The tabs became empty (the window shows its start page and clears its top line) or the
    // page control is to be shown.
    void startPageRequested();
    void tabsShown();
    // The active tab changed, or its entry did (also when no tab is left).
    void activeTabChanged();
    // "Verify Checksum" of the tab menu, for the document of the active tab.
    void verifyChecksumRequested(PItemNodeInfo record);
    // "Properties" of the tab menu, for the document of the active tab.
    void pagePropertiesRequested(PItemNodeInfo record, QTreeView* tree);
    // "Add To Bookmarks" of the tab menu, for the document of the active tab.
    void addToBookmarksRequested(PItemNodeInfo record);
    // The tab menu's "Add To Print Job".
    void addToPrintJobRequested(PItemNodeInfo record);
    // The active tab now shows the document of `record` (the window's top information bar).
    void activeDocumentShown(PItemNodeInfo record, QTreeView* tree);
    // "PDF Links..." of the tab menu, for the PDF frame of the active tab and its entry.
    void pdfLinksRequested(TFramePDF* frame, PItemNodeInfo record);
    // "Notes..." and "Tasks..." of the tab menu, and a status of its "Set Review Status" menu,
    // for the document of the active tab.
    void reviewNotesRequested(PItemNodeInfo record);
    void reviewTasksRequested(PItemNodeInfo record);
    void reviewStatusRequested(PItemNodeInfo record, const QString& status);
    // A web tab's page began to load, went on and ended (the status bar's progress).
    void browserNavigateStarted();
    void browserProgressChanged(int progress, int progressMax);
    void browserNavigateComplete();

private:
    QStringList m_viewerWindows;

    void SetupDocumentTabs();
    void ShowStartPage();
    // The common steps of the tab routines; the new document object when a tab was made.
    // `Create` makes the object of a document of the application given (the one shown).
    using TCreateDocument =
        std::function<TOpenFile*(TBRMRPageControl*, std::shared_ptr<const TOpenedApplication> Document)>;
    TOpenFile* OpenInTab(const TCreateDocument& Create, const QString& Location, const QString& RelativePath,
                         PItemNodeInfo ItemNodeInfo, bool BrowserLocation);
    // The application of the tab's document object (the one shown when the tab was opened); null
    // for a tab without one.
    std::shared_ptr<const TOpenedApplication> DocumentOfTab(int TabIndex) const;
    // Tabs of files with the same name (a NeeS application holds one per sequence folder) add
    // the folders that tell them apart to their caption; a name left alone gets its bare caption.
    void TellSameNamedFilesApart();
    // Fetches and unpacks the zipped product-information package at `Location`; false ends the
    // opening.
    bool OpenPimPackage(const QString& Location, const QString& RelativePath, const TLeafInfo* Leaf);
    // Makes the active tab's entry follow the document now shown in it (a link followed in the
    // same tab, back, forward); false when the document has no entry to show.
    bool FollowDocumentInActiveTab(const QString& Target, const QString& LongFileName);
    void StepPDFHistory(int TabIndex, bool Back);
    // Shows and enables the page control's back and forward buttons (and the tab menu's items).
    void ShowBackForwardButtons(bool Back, bool Forward);
    void SetTabLook(int TabIndex, const QString& Caption, int ImageIndex, int Tag);
    // A plain-file record owned by the controller while a tab shows it.
    PItemNodeInfo NewPlainFileRecord(const QString& LongFileName, const QString& NotLeafInfo);
    void ReleaseTabRecord(PItemNodeInfo Record);
    // Keeps tab entries valid when tree nodes are freed: their records are copied.
    void TreeNodesAboutToBeDeleted(TVirtualNode* Node);
    QString DocumentMenuText(int Index) const;
    bool IsHandShakeProtocol() const;
    // The active tab's record; null without one.
    PItemNodeInfo ActiveEntry() const;
    // The location of an item as the outside openers take it; false for items without one.
    bool ItemLocation(const TItemNodeInfo* Item, QString& Location, QString& RelativePath) const;
    // Hands a local document to its desktop program: refused (with the cannot-open warning,
    // naming `Shown`) unless it is an existing document file; a desktop without a program for it
    // gives the warning of its kind.
    bool OpenDocumentWithDesktop(const QString& Path, const QString& Shown);
    // A link followed in a web tab, shown in the same tab: the tab's entry follows it.
    void FollowBrowserLinkInActiveTab(TWebFrame* Sender, const QString& Target, bool FromHistory, bool& Cancel);

    // What the documents of the shown application are named and found by.
    TLocationContext Locations() const;
    QString EctdNum() const;
    QString CachedDocsPath() const;
    // The record of the shown application for a document's path or address; its leaf's state.
    PItemNodeInfo FindRecord(const QString& PathOrAddress) const;
    std::uint8_t LeafStatus(const TLeafInfo* Leaf) const;

    // The documents a tab showed before (and after, once the user went back) in another kind of
    // frame: a PDF reached by a link in a web page, the page reached back from it. Each frame
    // keeps its own history; this one is stepped when the frame's own has nothing left.
    struct TTabDocument {
        QString File; // the document's path (or address)
        int Page = -1; // a PDF's page, -1 for none
    };
    struct TTabHistory {
        QList<TTabDocument> Back;
        QList<TTabDocument> Forward;
    };
    // Whether a document of that extension is shown by the web-browser frame (every extension the
    // PDF, office, image and text frames do not take).
    bool ShownInWebFrame(const QString& ext) const;
    // Whether the tab's frame, or the tab beyond its frame, can step back or forward.
    bool TabCanStep(int TabIndex, bool Back) const;
    // The document the tab shows now, as a history entry.
    TTabDocument TabDocumentOf(int TabIndex) const;
    // Shows `Item` in the tab at `TabIndex` in a frame of its kind, in place of the tab's document,
    // with `History` as the tab's history; false (the tab unchanged) when it cannot be shown.
    bool ReplaceTabDocument(int TabIndex, PItemNodeInfo Item, const TTabHistory& History, int Page);
    // The record that shows a file reached in a tab: its tree item, or a plain-file record.
    PItemNodeInfo RecordForTabDocument(const QString& File);
    // Steps the tab's own history across frame kinds; false when it holds nothing that way.
    bool StepTabHistory(int TabIndex, bool Back);
    QHash<const QWidget*, TTabHistory> m_tabHistory; // by tab sheet
    // Whether the back and forward buttons show for a tab (when documents follow each other in
    // one tab); none for a fresh tab.
    struct TTabSteps {
        bool Back = false;
        bool Forward = false;
    };
    QHash<const QWidget*, TTabSteps> m_tabSteps; // by tab sheet
    void SetTabSteps(int TabIndex, bool Back, bool Forward);
    TTabSteps TabSteps(int TabIndex) const;

    TMainWindowServices& m_services;
    TBRMRPageControl* pcContent = nullptr;
    QMenu* pmPageContent = nullptr;
    QPointer<QMenu> Document1; // the window's menu, handed over; not owned
    QPointer<QTreeView> m_tocTree;
    QAction* CloseAllTabs1 = nullptr;

    QList<PItemNodeInfo> OpenedItemNodeInfoList; // by tab index
    QHash<const TItemNodeInfo*, TTreeRow> m_entryRows; // by entry
    // Drops the row of a record no tab shows any more.
    void ForgetRowUnlessShown(const TItemNodeInfo* Record);
    QList<QObject*> OpenedDocObjList; // by tab index
    bool bIsOpeningDoc = false;
    bool NavigateFromButton = false;
    int jumpToPDFPageIndex = -1;

    // The tab menu.
    QAction* miNotes = nullptr;
    QAction* miTasks = nullptr;
    QAction* miSetReviewStatus = nullptr;
    QMenu* SetReviewStatus1 = nullptr; // the statuses below "Set Review Status"
    QAction* miOpenInNewWindow = nullptr;
    QAction* mniOpenInDefaultPDFReader5 = nullptr;
    QAction* mniOpenInIEBrowser5 = nullptr;
    QAction* miCopyLinkTab = nullptr;
    QAction* miAddToPrintJob = nullptr;
    QAction* miAddToBookmarks = nullptr;
    QAction* miVerifyChecksum = nullptr;
    QAction* miLeafListReferencedSameFile = nullptr;
    QAction* mniLocateInWindowsExplore1 = nullptr;
    QAction* PDFLinks1 = nullptr;
    QAction* miBack = nullptr;
    QAction* miForward = nullptr;
    QAction* miPageProperties = nullptr;
    QAction* CloseThisTab1 = nullptr;
    QAction* Closeothertabs1 = nullptr;
    QAction* CloseAllTabs2 = nullptr;
    // Keys only (Ctrl+Tab, Ctrl+Shift+Tab): the next and the previous tab, round the end.
    QAction* miNextTab = nullptr;
    QAction* miPreviousTab = nullptr;
    void StepActiveTab(int Step);

    struct TOwnedTabRecord {
        std::unique_ptr<TItemNodeInfo> Record;
        std::unique_ptr<TPhysicsFileInfo> File;
        // Copies of the records above Record whose nodes went, which Record's chain of parent
        // records leads through instead.
        std::vector<std::unique_ptr<TItemNodeInfo>> Parents;
        // The model the record points into stays while the tab shows it, also past another open.
        std::shared_ptr<const TOpenedApplication> Application;
    };
    std::vector<TOwnedTabRecord> m_ownedTabRecords;
};
