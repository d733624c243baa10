/*
 * Builds a content tab with a frame for one document and passes opening and clearing on to that
 * frame. The TOpenFile constructor makes the tab sheet, and the derived constructors then create
 * their frame on it and place it in its layout. An open call first copies title, image and tag to
 * the tab and then has the frame load the document, so those fields must be filled beforehand. The
 * sheet, the page control and the frames are held in QPointer and can vanish before this object
 * does, which is why they are tested before use.
 */
#include "documents/OpenFile.h"

#include "documents/UFrameImage.h"
#include "documents/UFramePDF.h"
#include "documents/FrameSupport.h"
#include "documents/UFrameText.h"
#include "documents/WebFrame.h"
#include "documents/uOleContainerFrame.h"
#include "foundation/widgets/DblClickPageControl.h"

#include <QVBoxLayout>

// ---- TOpenFile ----

TOpenFile::TOpenFile(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : Document(std::move(Document)), m_owner(Owner)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TabSheet = sheet;
    if (Owner) {
        // The tab starts without a title or image; initialTab supplies them when the document is
        // opened. Without an Owner no tab is added and TabIndex gives -1.
        const int index = Owner->addTab(sheet, QString());
        Owner->SetPageImageIndex(index, -1);
    }
}

TOpenFile::~TOpenFile() = default;

void TOpenFile::PlaceFrame(QWidget* frame)
{
    if (!TabSheet || !frame) return;
    frame->setParent(TabSheet);
    // The layout comes from the constructor and has no margins, so the frame covers the whole
    // sheet.
    TabSheet->layout()->addWidget(frame);
}

// Looked up on each call instead of stored, because the index shifts with other tabs: a sheet at 3
// moves to 2 when tab 0 is closed.
int TOpenFile::TabIndex() const { return m_owner && TabSheet ? m_owner->indexOf(TabSheet) : -1; }

void TOpenFile::initialTab()
{
    const int index = TabIndex();
    if (index < 0) return;
    m_owner->setTabText(index, TabTitle);
    m_owner->SetPageImageIndex(index, TabImageIndex);
    m_owner->SetPageTag(index, TabTag);
}

// The names are ignored here. Derived classes call this for the tab set-up alone and drop its
// result, which says nothing about the document.
bool TOpenFile::OpenFile(const QString&, const QString&)
{
    initialTab();
    return true;
}

void TOpenFile::ClearCachedFiles(bool) { }

namespace {

// If the tab sheet went first, it took its child frame along and the QPointer is null; deleting
// null does nothing, so the frame is not deleted twice. The frame's full type must be known here
// for its destructor to run, hence the frame headers included above.
template <class Frame> void deleteFrame(QPointer<Frame>& frame)
{
    delete frame.data();
    frame = nullptr;
}

} // namespace

// ---- TOpenPDFFile ----

TOpenPDFFile::TOpenPDFFile(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : TOpenFile(Owner, std::move(Document))
{
    // "this->" matters: the parameter of the same name hides the member and has already been moved
    // from by the base initialiser, so it would pass a null pointer.
    AFramePDF = new TFramePDF(TabSheet, this->Document);
    PlaceFrame(AFramePDF);
}

TOpenPDFFile::~TOpenPDFFile() { deleteFrame(AFramePDF); }

bool TOpenPDFFile::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    // Reduces the frame's number to a yes or no: -1 becomes false, and 0 or more becomes true.
    return OpenFileR(aFileName, aRelativePath) >= 0;
}

int TOpenPDFFile::OpenFileR(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFramePDF) return -1;
    AFramePDF->show();
    return AFramePDF->OpenPDF(aFileName, aRelativePath);
}

bool TOpenPDFFile::BeginOpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    // The tab already has its title and image at this point, so it keeps them even when false is
    // returned.
    if (!AFramePDF) return false;
    AFramePDF->show();
    return AFramePDF->BeginOpenPDF(aFileName, aRelativePath);
}

void TOpenPDFFile::ClearCachedFiles(bool toClear)
{
    if (toClear && AFramePDF) AFramePDF->ClearCachedPDFs();
}

// Null once the frame is deleted, so callers have to expect that.
QWidget* TOpenPDFFile::Frame() const { return AFramePDF; }

// ---- TOpenDocXPT ----

TOpenDocXPT::TOpenDocXPT(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : TOpenFile(Owner, std::move(Document))
{
    // The base constructor has already run, so TabSheet is set and can serve as the frame's
    // parent.
    AOleFrame = new TOleContainerFrame(TabSheet, this->Document);
    PlaceFrame(AOleFrame);
}

TOpenDocXPT::~TOpenDocXPT() { deleteFrame(AOleFrame); }

bool TOpenDocXPT::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AOleFrame) return false;
    AOleFrame->show();
    return AOleFrame->OpenFile(aFileName, aRelativePath);
}

void TOpenDocXPT::ClearCachedFiles(bool toClear)
{
    if (toClear && AOleFrame) AOleFrame->ClearCachedFiles();
}

QWidget* TOpenDocXPT::Frame() const { return AOleFrame; }

// ---- TOpenImage ----

TOpenImage::TOpenImage(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : TOpenFile(Owner, std::move(Document))
{
    AFrameImage = new TFrameImage(TabSheet, this->Document);
    PlaceFrame(AFrameImage);
}

TOpenImage::~TOpenImage() { deleteFrame(AFrameImage); }

bool TOpenImage::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameImage) return false;
    AFrameImage->show();
    // The frame's answer is passed on unchanged. On false the tab stays where it is, since nothing
    // here removes it.
    return AFrameImage->OpenImageFile(aFileName, aRelativePath);
}

void TOpenImage::ClearCachedFiles(bool toClear)
{
    if (toClear && AFrameImage) AFrameImage->ClearCachedImageFiles();
}

QWidget* TOpenImage::Frame() const { return AFrameImage; }

// ---- TOpenIEBrowser ----

TOpenIEBrowser::TOpenIEBrowser(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : TOpenFile(Owner, std::move(Document))
{
    // Without the web parts the frame stays null and no warning appears yet; OpenFile gives it
    // when a document is asked for.
    if (const TWebParts* web = WebParts()) {
        AFrameIEBrowser = web->NewFrame(TabSheet, this->Document);
        PlaceFrame(AFrameIEBrowser);
    }
}

TOpenIEBrowser::~TOpenIEBrowser() { deleteFrame(AFrameIEBrowser); }

bool TOpenIEBrowser::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameIEBrowser) {
        // The program's web views could not be loaded: the file cannot be opened, and why.
        QString why;
        // Asked a second time only for the reason. If it stays empty, the warning shows just its
        // first sentence.
        WebParts(&why);
        ShowCannotOpenWarning(aFileName, why);
        return false;
    }
    AFrameIEBrowser->show();
    return AFrameIEBrowser->OpenFile(aFileName, aRelativePath);
}

void TOpenIEBrowser::ClearCachedFiles(bool toClear)
{
    if (toClear && AFrameIEBrowser) AFrameIEBrowser->ClearCachedFiles();
}

QWidget* TOpenIEBrowser::Frame() const { return AFrameIEBrowser; }

// ---- TOpenText ----

TOpenText::TOpenText(TBRMRPageControl* Owner, std::shared_ptr<const TOpenedApplication> Document)
    : TOpenFile(Owner, std::move(Document))
{
    AFrameText = new TFrameText(TabSheet, this->Document);
    PlaceFrame(AFrameText);
}

// Runs before the base destructor, so the frame goes while the Document member of this object
// still exists.
TOpenText::~TOpenText() { deleteFrame(AFrameText); }

bool TOpenText::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameText) return false;
    AFrameText->show();
    return AFrameText->OpenFile(aFileName, aRelativePath);
}

void TOpenText::ClearCachedFiles(bool toClear)
{
    // Has to be called while the frame is alive: once it is gone, the call does nothing.
    if (toClear && AFrameText) AFrameText->ClearCachedFiles();
}

QWidget* TOpenText::Frame() const { return AFrameText; }
