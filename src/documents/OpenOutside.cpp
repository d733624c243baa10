// Documents sent outside the tabs: a window of the PDF viewer program (with the hand-off file
// that tells it what to open), the desktop's program for a document or its web browser, the
// file manager; and links followed in a document's web browser.

#include "documents/DocumentTabs.h"
#include "documents/DocumentDownload.h"

#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "documents/WebFrame.h"
#include "foundation/ConfigItem.h"
#include "foundation/FileHelpers.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "viewercommon/OnwFile.h"
#include "viewercommon/ViewerMessages.h"
#include "parsing/DisplayFormatting.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kDeleteVerb = QStringLiteral("delete");

bool hasOutsideDocumentCallback() { return HandshakeMsgInstance && HandshakeMsgInstance->FnGetDocument; }

bool isWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The extension as a file name has it: from the last "." after the last path delimiter.
QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    return dot > delimiter ? name.mid(dot) : QString();
}

QString fileNameOf(const QString& name)
{
    const int delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('='))});
    return name.mid(delimiter + 1);
}

QString diskPath(const QString& path) { return paths::ResolveCaseInsensitive(paths::ToDiskPath(path)); }

// The leaf a leaf or study-leaf item shows; null for other items.
TLeafInfo* leafOf(const TItemNodeInfo* item)
{
    if (!item) return nullptr;
    if (item->NodeType == ntLeaf) return item->LeafInfo;
    if (item->NodeType != ntSTFLeaf || !item->STFLeafInfo) return nullptr;
    const int i = item->STFDocContentIndex;
    const auto& list = item->STFLeafInfo->STFDocContentList;
    if (i < 0 || i >= int(list.size()) || !list[std::size_t(i)]) return nullptr;
    return list[std::size_t(i)]->LinkLeafInfo;
}

} // namespace

PItemNodeInfo TDocumentTabs::ActiveEntry() const
{
    const int tab = pcContent->currentIndex();
    return tab >= 0 && tab < OpenedItemNodeInfoList.size() ? OpenedItemNodeInfoList[tab] : nullptr;
}

QString TDocumentTabs::ViewerProgramPath() { return GetAppDir() + QStringLiteral("CorvanePDFViewer"); }

QString TDocumentTabs::ViewerWindowCaption(const QString& Location) { return ViewerWindowCaptionFor(Location); }

// ---- The location of an item ----

bool TDocumentTabs::ItemLocation(const TItemNodeInfo* Item, QString& Location, QString& RelativePath) const
{
    Location.clear();
    RelativePath.clear();
    if (!Item) return false;
    const bool handoff = IsHandShakeProtocol();
    if (!Item->Texts().NotLeafInfo.isEmpty()) {
        if (!handoff) {
            Location = Item->Texts().NotLeafInfo;
            return true;
        }
        if (Item->NodeType != ntPhysicsFile || !Item->PhysicsFileInfo) return false;
        Location = Item->Texts().NotLeafInfo;
        RelativePath = GetRelativePathFromURL(Item->PhysicsFileInfo->LongFileName, EctdNum());
        return true;
    }
    switch (Item->NodeType) {
    case ntLeaf:
    case ntSTFLeaf: {
        const TLeafInfo* leaf = leafOf(Item);
        if (!leaf || leaf->operation == kDeleteVerb) return false;
        // GetLeafURL: the url itself, or in hand-off mode the server's address for it.
        Location = GetLeafURL(leaf, Locations());
        if (handoff) RelativePath = leaf->RelativePath();
        return !Location.isEmpty();
    }
    case ntPhysicsFile: {
        if (!Item->PhysicsFileInfo) return false;
        const QString name = Item->PhysicsFileInfo->LongFileName;
        RelativePath = GetRelativePathFromURL(name, EctdNum());
        Location = name;
        if (handoff) GetDocumentCallbackURL(QStringList{RelativePath}, Location, Locations());
        return !Location.isEmpty();
    }
    default:
        return false;
    }
}

void TDocumentTabs::OpenItemOutside(const TItemNodeInfo* Item, bool InBrowser)
{
    QString location, relative;
    if (ItemLocation(Item, location, relative)) OpenLocationOutside(location, InBrowser, relative);
}

void TDocumentTabs::OpenItemInNewWindow(const TItemNodeInfo* Item)
{
    QString location, relative;
    if (ItemLocation(Item, location, relative)) OpenLocationInNewWindow(location, relative);
}

// ---- The tab menu ----

namespace {

// The page the active PDF tab shows becomes the request for a document opened elsewhere, unless
// a request is pending or the tab shows its first page.
void requestShownPage(TDocumentTabs& tabs)
{
    const int page = tabs.GetCurrentPageNum();
    if (tabs.JumpToPDFPageIndex() < 0 && page > 1) tabs.SetJumpToPDFPageIndex(page - 1);
}

} // namespace

void TDocumentTabs::miOpenInNewWindowClick()
{
    const PItemNodeInfo item = ActiveEntry();
    if (!item) return;
    requestShownPage(*this);
    OpenItemInNewWindow(item);
    jumpToPDFPageIndex = -1;
}

void TDocumentTabs::mniOpenInDefaultPDFReader5Click()
{
    const PItemNodeInfo item = ActiveEntry();
    if (!item) return;
    requestShownPage(*this);
    OpenItemOutside(item, false);
    jumpToPDFPageIndex = -1;
}

void TDocumentTabs::mniOpenInIEBrowser5Click()
{
    if (const PItemNodeInfo item = ActiveEntry()) OpenItemOutside(item, true);
}

// ---- The desktop ----

bool TDocumentTabs::OpenDocumentWithDesktop(const QString& Path, const QString& Shown)
{
    const QString disk = diskPath(Path);
    // Programs, scripts, folders, sockets and devices are never handed over.
    if (!DesktopServices::isOpenableLaunchTarget(disk)) {
        WriteLog(QStringLiteral("Not handed to the desktop (not an existing document): ") + disk);
        ShowCannotOpenWarning(Shown);
        return false;
    }
    if (DesktopServices::instance()->openFile(disk)) return true;
    const QString ext = extensionOf(disk).toLower();
    if (ext == QLatin1String(".doc") || ext == QLatin1String(".docx"))
        ShowDocumentWarning(
            DocumentText("msg.mainunit.file.open.docx", "No word processor is installed to open this document."));
    else if (ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx"))
        ShowDocumentWarning(
            DocumentText("msg.mainunit.file.open.xlsx", "No spreadsheet program is installed to open this document."));
    else
        ShowDocumentWarning(
            DocumentText("msg.mainunit.file.open.xpt", "No program is registered to open this kind of file."));
    return false;
}

void TDocumentTabs::OpenLocationOutside(const QString& Location, bool InBrowser, const QString& RelativePath)
{
    DesktopServices* desktop = DesktopServices::instance();
    // The page request is this opening's, whatever becomes of it.
    const int page = jumpToPDFPageIndex;
    jumpToPDFPageIndex = -1;
    // The local copy: the file itself, or the cache copy of a server document.
    QString copy;
    if (isWebAddress(Location)) {
        const TDocumentCopy c = GetDocumentCopy(Shown().get(), Location, RelativePath);
        copy = c.Path;
        if (copy.isEmpty() || !QFileInfo(copy).isFile()) {
            ShowCannotOpenWarning(Location);
            return;
        }
        if (!ContentMatchesExtension(GetFileType(copy), copy, true)) {
            ShowCannotOpenWarning(Location);
            if (c.Downloaded) RemoveCachedDocument(Shown().get(), copy);
            return;
        }
    } else {
        copy = diskPath(Location);
        if (!QFileInfo(copy).isFile()) {
            ShowCannotOpenWarning(Location);
            return;
        }
    }

    // The web browser takes the address itself, or the local document.
    if (InBrowser) {
        if (isWebAddress(Location)) {
            if (!desktop->openWebAddress(Location))
                ShowDocumentWarning(FormatDocumentText(
                    DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."), Location));
        } else if (!DesktopServices::isOpenableLaunchTarget(copy)) {
            ShowCannotOpenWarning(Location);
        } else if (!desktop->openFileInWebBrowser(copy)) {
            ShowDocumentWarning(DocumentText("msg.mainunit.no.web.browser",
                                             "No web browser is set up on this desktop to open the document."));
        }
        return;
    }

    // The program the desktop has for the document, at the requested page.
    if (!DesktopServices::isOpenableLaunchTarget(copy)) {
        OpenDocumentWithDesktop(copy, Location);
        return;
    }
    if (desktop->associatedProgram(copy).isEmpty()) {
        ShowDocumentWarning(DocumentText("msg.mainunit.file.open.pdf", "No PDF reader is installed."));
        return;
    }
    const bool opened = page < 0 ? desktop->openFile(copy) : desktop->openFileAtPage(copy, page + 1);
    if (opened) return;
    if (isWebAddress(Location))
        desktop->openWebAddress(Location);
    else if (page >= 0)
        OpenDocumentWithDesktop(copy, Location);
    else
        ShowDocumentWarning(DocumentText("msg.mainunit.file.open.pdf", "No PDF reader is installed."));
}

void TDocumentTabs::OpenLocationInNewWindow(const QString& Location, const QString& RelativePath)
{
    const bool handoff = hasOutsideDocumentCallback();
    // 1. A local document must be there.
    if (!handoff && !isWebAddress(Location) && !QFileInfo(diskPath(Location)).isFile()) {
        ShowCannotOpenWarning(Location);
        return;
    }
    // 2. A PDF: the viewer program.
    if (Location.trimmed().toLower().contains(QLatin1String(".pdf"))) {
        OpenInPDFViewerProgram(Location);
        return;
    }
    // 3. A package: saved where the user says.
    if (GetImageIndex(Location) == 11) {
        QString proposed = fileNameOf(Location);
        if (proposed.endsWith(QLatin1Char('}'))) proposed.chop(1);
        const QString chosen = AskSaveFileName
            ? AskSaveFileName(proposed)
            : QFileDialog::getSaveFileName(m_services.MessageOwner(), QString(), proposed,
                                           QStringLiteral("Zip Files (*.zip);;All Files (*)"));
        if (chosen.isEmpty()) return;
        QString source = diskPath(Location);
        if (isWebAddress(Location)) {
            const std::optional<QString> target = CachedDocumentFilePath(CachedDocsPath(), proposed);
            if (!target || !m_services.DownloadFileFromServer(Location, *target)) {
                ShowCannotOpenWarning(Location);
                return;
            }
            source = *target;
        }
        try {
            if (QFileInfo::exists(chosen)) QFile::remove(chosen);
            CopyFileBuffered(source, chosen);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("The package is not saved: ") + QString::fromUtf8(e.what()));
            ShowCannotOpenWarning(Location);
        }
        return;
    }
    // 4. XML and HTML: the web browser (a local page through the desktop's program for it).
    const int image = GetImageIndex(Location);
    if (image == 4 || image == 22) {
        if (isWebAddress(Location))
            DesktopServices::instance()->openWebAddress(Location);
        else
            OpenDocumentWithDesktop(Location, Location);
        return;
    }
    // 5. Anything else: its desktop program, a server document through its cache copy.
    QString copy = Location;
    if (isWebAddress(Location)) {
        copy = GetCachedDocumentPath(Shown().get(), Location, RelativePath);
        const QString type = copy.isEmpty() ? QString() : GetFileType(copy);
        const QString ext = extensionOf(copy).toLower();
        const bool passes = type == QLatin1String("IsOpening")
            || (type == QLatin1String("unknown") && ext == QLatin1String(".txt"))
            || ((type == QLatin1String("unknown") || type == QLatin1String(".db404html"))
                && ext == QLatin1String(".png"))
            || (!copy.isEmpty() && type.contains(ext, Qt::CaseInsensitive) && !ext.isEmpty());
        if (!passes) {
            ShowCannotOpenWarning(Location);
            if (!copy.isEmpty()) RemoveCachedDocument(Shown().get(), copy);
            return;
        }
    }
    OpenDocumentWithDesktop(copy, Location);
}

QString TDocumentTabs::WriteOpenInNewWindowFile(const QString& DocumentPath, bool Handoff)
{
    TOpenInNewWindowInfo info;
    if (Handoff && HandshakeMsgInstance && HandshakeMsgInstance->FnGetDocument) {
        info.CallbackURL = HandshakeMsgInstance->FnGetDocument->CallbackFnURL;
        info.ParamList = HandshakeMsgInstance->FnGetDocument->CallbackParamList;
    }
    info.IsHandshake = Handoff;
    info.CachedPath = CachedDocsPath();
    info.RelativePath = DocumentPath;
    info.EctdNum = EctdNum();
    info.JumpToPDFPageIndex = jumpToPDFPageIndex;
    // The viewer keeps the document's links inside its application.
    if (!Handoff) info.ApplicationFolders = OpenApplicationFolders(Locations());
    // The window is known by the caption it starts with, whatever caption a link gives it later.
    info.WindowKey = ViewerWindowCaption(DocumentPath);
    const QString folder = Handoff ? paths::ToDiskPath(info.CachedPath) : GetConfigFileDir();
    QString error;
    const QString file = WriteOpenInNewWindowInfo(info, folder, &error);
    if (file.isEmpty()) WriteLog(QStringLiteral("Cannot write the hand-off file in %1: %2").arg(folder, error));
    jumpToPDFPageIndex = -1;
    return file;
}

void TDocumentTabs::OpenInPDFViewerProgram(const QString& Location)
{
    DesktopServices* desktop = DesktopServices::instance();
    const QString viewer = ViewerProgramPath();
    // Without the viewer program the desktop shows the document.
    if (!QFileInfo(viewer).isFile()) {
        jumpToPDFPageIndex = -1;
        if (isWebAddress(Location))
            desktop->openWebAddress(Location);
        else
            OpenDocumentWithDesktop(Location, Location);
        return;
    }
    // The hand-off file, then the viewer with it as its only argument.
    const QString file = WriteOpenInNewWindowFile(Location, hasOutsideDocumentCallback());
    if (file.isEmpty()) {
        ShowCannotOpenWarning(Location);
        return;
    }
    if (!desktop->startProgram(viewer, {file})) {
        // Nobody reads the file now.
        QFile::remove(file);
        ShowCannotOpenWarning(Location);
        return;
    }
    // The window is remembered by its caption, to be closed at exit.
    m_viewerWindows << ViewerWindowCaption(Location);
}

void TDocumentTabs::CloseViewerWindows()
{
    ::CloseViewerWindows(m_viewerWindows);
    m_viewerWindows.clear();
}

// ---- The file manager ----

void TDocumentTabs::LocateItemInExplorer(const TItemNodeInfo* Item)
{
    if (!Item) return;
    QString path;
    const TLeafInfo* leaf = leafOf(Item);
    if (!Item->Texts().NotLeafInfo.isEmpty())
        path = Item->Texts().NotLeafInfo;
    else if (leaf && leaf->operation != kDeleteVerb)
        path = leaf->url;
    else if (Item->NodeType == ntPhysicsFile && Item->PhysicsFileInfo)
        path = Item->PhysicsFileInfo->LongFileName;
    if (!path.isEmpty()) LocateFileInExplorer(path);
}

void TDocumentTabs::LocateFileInExplorer(const QString& Path)
{
    const QString disk = diskPath(Path);
    if (isWebAddress(Path) || !QFileInfo::exists(disk) || !DesktopServices::instance()->showInFileManager(disk))
        ShowCannotOpenWarning(Path);
}

// ---- Links followed in a document's web browser ----

void TDocumentTabs::DocumentBrowserBeforeNavigate(TWebFrame* Sender, const QUrl& URL, bool& Cancel)
{
    if (!Sender) return;
    // Only what the user started comes here: a click on a link, back or forward. The frame refuses
    // what the document starts by itself (redirects, script navigations, windows) and links to
    // files outside the application.
    const QString scheme = URL.scheme().toLower();
    // Script addresses, the browser's own pages and the tab's own first page go on as they are.
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("about") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob"))
        return;
    if (!Sender->HasLocation()) return;
    // A web address is the web browser's.
    if (scheme != QLatin1String("file")) {
        Cancel = true;
        NavigateFromButton = false;
        const QString address = URL.toString();
        if (DesktopServices::isAllowedWebAddress(address)) {
            if (!DesktopServices::instance()->openWebAddress(address))
                ShowDocumentWarning(FormatDocumentText(
                    DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."), address));
        } else
            WriteLog(QStringLiteral("A document's link is not followed: ") + URL.toString(QUrl::RemoveQuery));
        return;
    }
    QString target = paths::CleanPath(URL.toLocalFile());
    const QString asGiven = target;
    // A file outside the application's folders goes nowhere: not into this tab or another, not
    // to a window, not to the desktop.
    const auto outside = [&](const QString& file) {
        if (Sender->IsInsideAllowedFolders(file)) return false;
        WriteLog(QStringLiteral("A document's link to a file outside the application is not followed: ") + file);
        Cancel = true;
        NavigateFromButton = false;
        return true;
    };
    if (outside(target)) return;

    // Another version of the linked document, or none (not asked for back and forward).
    const bool fromButton = NavigateFromButton;
    if (!fromButton) {
        bool questionCancelled = false;
        const QString answer = GetReplaceOrDeleteLinkURL(target, questionCancelled);
        if (questionCancelled || answer.isEmpty()) {
            Cancel = true;
            return;
        }
        if (GetRelativePathFromURL(answer, EctdNum()) != GetRelativePathFromURL(target, EctdNum())) target = answer;
        if (target != asGiven && outside(target)) return;
    }
    NavigateFromButton = false;

    const bool handoff = hasOutsideDocumentCallback();
    if (!handoff && !QFileInfo(diskPath(target)).isFile()) {
        ShowCannotOpenWarning(asGiven);
        Cancel = true;
        return;
    }
    const QString option = m_services.Config().OpenDocInWhichTab;
    const QString relative = GetRelativePathFromURL(target, EctdNum());
    const PItemNodeInfo active = ActiveEntry();
    auto resolved = [&] { return ResolveLinkURL(relative, active ? leafOf(active) : nullptr, Locations()); };

    if (option == QLatin1String("2")) {
        Cancel = true;
        if (target.contains(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            OpenInPDFViewerProgram(handoff ? resolved() : target);
        } else {
            const QString copy = handoff ? GetCachedDocumentPath(Shown().get(), resolved(), relative) : target;
            OpenDocumentWithDesktop(copy, target);
        }
        return;
    }
    if (option == QLatin1String("3") || option == QLatin1String("4")) {
        Cancel = true;
        OpenLocationOutside(handoff ? resolved() : target, option == QLatin1String("4"), relative);
        return;
    }
    if (option == QLatin1String("1")) {
        Cancel = true;
        const int open = GetOpenedPageIndex(target);
        if (open >= 0) {
            pcContent->setCurrentIndex(open);
            pcContentChange();
            UpdateDocumentItems();
            return;
        }
        PItemNodeInfo item = FindRecord(target);
        if (item) {
            item->NeedFreeManually = false;
        } else {
            item = NewPlainFileRecord(target, target);
        }
        OpenDocFile(item, true, active ? RowOf(active) : TTreeRow{});
        ForgetRowUnlessShown(item);
        ReleaseTabRecord(item);
        UpdateDocumentItems();
        return;
    }

    // "0": the same tab. A document no tab shows goes to its desktop program.
    const TSettings* s = m_services.Catalog().UserSettings;
    const QString ext = extensionOf(target).toLower();
    if (!s || ext.isEmpty() || s->CanBeOpenedFileExt.indexOf(ext) < 0) {
        Cancel = true;
        QString copy = target;
        if (handoff) copy = GetCachedDocumentPath(Shown().get(), resolved(), relative);
        OpenDocumentWithDesktop(copy, target);
        return;
    }
    if (!ShownInWebFrame(ext)) {
        // A PDF (or a text, an image) needs a frame of its own kind: it takes the page's place in
        // the tab, and the tab's Back returns to the page.
        Cancel = true;
        const int tab = pcContent->currentIndex();
        const TOpenFile* doc = GetDocObjOfTab(tab);
        if (!doc || doc->Frame() != Sender) return;
        TTabHistory history = m_tabHistory.value(doc->TabSheet.data());
        history.Back.append(TabDocumentOf(tab));
        history.Forward.clear();
        ReplaceTabDocument(tab, RecordForTabDocument(target), history, -1);
        return;
    }
    FollowBrowserLinkInActiveTab(Sender, target, fromButton, Cancel);
    UpdateDocumentItems();
}

void TDocumentTabs::FollowBrowserLinkInActiveTab(TWebFrame* Sender, const QString& Target, bool FromHistory,
                                                 bool& Cancel)
{
    QString local = Target;
    if (hasOutsideDocumentCallback()) {
        // The server's document, fetched into the cache; its error page is not shown.
        const QString relative = GetRelativePathFromURL(Target, EctdNum());
        const PItemNodeInfo active = ActiveEntry();
        const QString address = ResolveLinkURL(relative, active ? leafOf(active) : nullptr, Locations());
        local = GetCachedDocumentPath(Shown().get(), address, relative);
        if (local.isEmpty() || GetFileType(local) == QLatin1String(".db404html")) {
            ShowCannotOpenWarning(address);
            Cancel = true;
            return;
        }
    }
    const int tab = pcContent->currentIndex();
    const TOpenFile* doc = GetDocObjOfTab(tab);
    if (!doc || doc->Frame() != Sender) return;
    if (!FollowDocumentInActiveTab(Target, local)) return;
    // The browser's own history goes on; a link is shown by the tab (the document's page may
    // not open another local file itself), the replacing document or the fetched copy in its
    // place.
    if (!FromHistory) {
        Cancel = true;
        Sender->NavigateTo(diskPath(local));
    }
    pcContentChange();
}
