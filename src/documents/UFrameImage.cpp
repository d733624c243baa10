/*
 * Shows one picture in a frame, either from a local file or from a cached copy of a server
 * document. Opening obtains the copy, checks the content of a server copy against its extension,
 * decodes it and hands the result to the view, which repaints itself centred on white. The cached
 * path and the downloaded flag live on after opening, because clearing the frame uses them to
 * decide whether a file must be deleted.
 */
#include "documents/UFrameImage.h"

#include "documents/FrameSupport.h"
#include "common/FileKinds.h"
#include "common/ProgramLog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>

// Qt does not clear the background of an opaque widget, so paintEvent must cover the whole area
// itself.
TImageView::TImageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TImageView::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

// Shrinks but does not enlarge: 800x600 in a 400x400 area becomes 400x300 at (0, 50), while
// 100x100 keeps its size at (150, 150). An empty size gives an empty rectangle.
QRect TImageView::PlacedRect(const QSize& image, const QSize& area)
{
    if (image.isEmpty() || area.isEmpty()) return {};
    QSize size = image;
    if (size.width() > area.width() || size.height() > area.height()) size.scale(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PlacedRect(m_image.size(), size()), m_image);
}

TFrameImage::TFrameImage(QWidget* AOwner, std::shared_ptr<const TOpenedApplication> Document)
    : QWidget(AOwner), Document(std::move(Document))
{
    setObjectName(QStringLiteral("FrameImage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new TImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    layout->addWidget(Image1);
}

bool TFrameImage::OpenImageFile(const QString& aFileName, const QString& aRelativePath)
{
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), aFileName, aRelativePath, copy, m_downloaded)) return false;
    if (copy.FromServer) {
        const QString type = GetFileType(copy.Path);
        // Only a server copy is checked, and a type of "unknown" is let through for the reader to
        // decide.
        if (type != QLatin1String("unknown") && !ContentMatchesExtension(type, copy.Path, true)) {
            ShowCannotOpenWarning(aFileName);
            RemoveCachedDocument(Document.get(), copy.Path);
            m_downloaded = false;
            return false;
        }
    }
    // Set before decoding, so that ClearCachedImageFiles still knows the path when the picture
    // cannot be read.
    strCachedFileName = copy.Path;
    QImageReader reader(copy.Path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // A picture the platform cannot read leaves no empty tab.
        WriteLog(QStringLiteral("TFrameImage.OpenImageFile(): ") + reader.errorString() + QStringLiteral(": ")
                 + copy.Path);
        ShowCannotOpenWarning(aFileName);
        return false;
    }
    Image1->SetImage(image);
    return true;
}

void TFrameImage::ClearCachedImageFiles()
{
    Image1->SetImage(QImage());
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}
