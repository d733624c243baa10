#include "documents/OpenFile.h"

#include "documents/UFrameImage.h"
#include "documents/UFramePDF.h"
#include "documents/UFrameText.h"
#include "documents/UFrameWebBrowser.h"
#include "documents/uOleContainerFrame.h"
#include "foundation/widgets/DblClickPageControl.h"

#include <QVBoxLayout>

// ---- TOpenFile ----

TOpenFile::TOpenFile(TBRMRPageControl* Owner) : m_owner(Owner)
{
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TabSheet = sheet;
    if (Owner) {
        const int index = Owner->addTab(sheet, QString());
        Owner->SetPageImageIndex(index, -1);
    }
}

TOpenFile::~TOpenFile() = default;

void TOpenFile::PlaceFrame(QWidget* frame)
{
    if (!TabSheet || !frame) return;
    frame->setParent(TabSheet);
    TabSheet->layout()->addWidget(frame);
}

int TOpenFile::TabIndex() const { return m_owner && TabSheet ? m_owner->indexOf(TabSheet) : -1; }

void TOpenFile::initialTab()
{
    const int index = TabIndex();
    if (index < 0) return;
    m_owner->setTabText(index, TabTitle);
    m_owner->SetPageImageIndex(index, TabImageIndex);
    m_owner->SetPageTag(index, TabTag);
}

bool TOpenFile::OpenFile(const QString&, const QString&)
{
    initialTab();
    return true;
}

void TOpenFile::ClearCachedFiles(bool) { }

namespace {

template <class Frame> void deleteFrame(QPointer<Frame>& frame)
{
    delete frame.data();
    frame = nullptr;
}

} // namespace

// ---- TOpenPDFFile ----

TOpenPDFFile::TOpenPDFFile(TBRMRPageControl* Owner) : TOpenFile(Owner)
{
    AFramePDF = new TFramePDF(TabSheet);
    PlaceFrame(AFramePDF);
}

TOpenPDFFile::~TOpenPDFFile() { deleteFrame(AFramePDF); }

bool TOpenPDFFile::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    return OpenFileR(aFileName, aRelativePath) >= 0;
}

int TOpenPDFFile::OpenFileR(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFramePDF) return -1;
    AFramePDF->Document = Document;
    AFramePDF->show();
    return AFramePDF->OpenPDF(aFileName, aRelativePath);
}

bool TOpenPDFFile::BeginOpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFramePDF) return false;
    AFramePDF->Document = Document;
    AFramePDF->show();
    return AFramePDF->BeginOpenPDF(aFileName, aRelativePath);
}

void TOpenPDFFile::ClearCachedFiles(bool toClear)
{
    if (toClear && AFramePDF) AFramePDF->ClearCachedPDFs();
}

QWidget* TOpenPDFFile::Frame() const { return AFramePDF; }

// ---- TOpenDocXPT ----

TOpenDocXPT::TOpenDocXPT(TBRMRPageControl* Owner) : TOpenFile(Owner)
{
    AOleFrame = new TOleContainerFrame(TabSheet);
    PlaceFrame(AOleFrame);
}

TOpenDocXPT::~TOpenDocXPT() { deleteFrame(AOleFrame); }

bool TOpenDocXPT::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AOleFrame) return false;
    AOleFrame->Document = Document;
    AOleFrame->show();
    return AOleFrame->OpenFile(aFileName, aRelativePath);
}

void TOpenDocXPT::ClearCachedFiles(bool toClear)
{
    if (toClear && AOleFrame) AOleFrame->ClearCachedFiles();
}

QWidget* TOpenDocXPT::Frame() const { return AOleFrame; }

// ---- TOpenImage ----

TOpenImage::TOpenImage(TBRMRPageControl* Owner) : TOpenFile(Owner)
{
    AFrameImage = new TFrameImage(TabSheet);
    PlaceFrame(AFrameImage);
}

TOpenImage::~TOpenImage() { deleteFrame(AFrameImage); }

bool TOpenImage::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameImage) return false;
    AFrameImage->Document = Document;
    AFrameImage->show();
    return AFrameImage->OpenImageFile(aFileName, aRelativePath);
}

void TOpenImage::ClearCachedFiles(bool toClear)
{
    if (toClear && AFrameImage) AFrameImage->ClearCachedImageFiles();
}

QWidget* TOpenImage::Frame() const { return AFrameImage; }

// ---- TOpenIEBrowser ----

TOpenIEBrowser::TOpenIEBrowser(TBRMRPageControl* Owner) : TOpenFile(Owner)
{
    AFrameIEBrowser = new TFrameWebBrowser(TabSheet);
    PlaceFrame(AFrameIEBrowser);
}

TOpenIEBrowser::~TOpenIEBrowser() { deleteFrame(AFrameIEBrowser); }

bool TOpenIEBrowser::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameIEBrowser) return false;
    AFrameIEBrowser->Document = Document;
    AFrameIEBrowser->show();
    return AFrameIEBrowser->OpenFile(aFileName, aRelativePath);
}

void TOpenIEBrowser::ClearCachedFiles(bool toClear)
{
    if (toClear && AFrameIEBrowser) AFrameIEBrowser->ClearCachedFiles();
}

QWidget* TOpenIEBrowser::Frame() const { return AFrameIEBrowser; }

// ---- TOpenText ----

TOpenText::TOpenText(TBRMRPageControl* Owner) : TOpenFile(Owner)
{
    AFrameText = new TFrameText(TabSheet);
    PlaceFrame(AFrameText);
}

TOpenText::~TOpenText() { deleteFrame(AFrameText); }

bool TOpenText::OpenFile(const QString& aFileName, const QString& aRelativePath)
{
    TOpenFile::OpenFile(aFileName, aRelativePath);
    if (!AFrameText) return false;
    AFrameText->Document = Document;
    AFrameText->show();
    return AFrameText->OpenFile(aFileName, aRelativePath);
}

void TOpenText::ClearCachedFiles(bool toClear)
{
    if (toClear && AFrameText) AFrameText->ClearCachedFiles();
}

QWidget* TOpenText::Frame() const { return AFrameText; }
