/*
 * Opens PDF files through Poppler and answers questions about their pages: size, image, text,
 * links and named destinations. The full load() checks the file, unlocks it if needed and fills a
 * new object before anyone else can see it. After that, calls that reach Poppler hold m_mutex
 * while they use m_document and the Poppler objects obtained from it. readPageSize() takes no lock
 * itself, so its callers must already hold the mutex. Page sizes are kept after the first read,
 * while images, text and links are produced anew on each call.
 */
#include "viewercommon/PdfViewDocument.h"

#include "common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>
#include <QVariant>

#include <poppler-qt6.h>

#include <cmath>
#include <mutex>

namespace {

// A rendered page holds at most this many pixels; larger requests render at a lower resolution
// and are drawn enlarged.
constexpr double kMaxPagePixels = 16.0e6;

// Takes Poppler's diagnostic messages and drops them; load() installs it for the whole process.
void QuietPoppler(const QString&, const QVariant&) { }

// Poppler asks this during a render whether to stop. The closure carries the address of the
// caller's flag as a number, so the flag must outlive the renderToImage() call; address 0 means no
// flag was given and the render runs to its end.
bool AbortRequested(const QVariant& closure)
{
    const auto* cancel = reinterpret_cast<const std::atomic<bool>*>(closure.value<quintptr>());
    return cancel && cancel->load();
}

// A file named by a link, as a path on disk: relative names are taken from the folder of the
// document that holds the link; a name that does not exist exactly is matched ignoring case.
QString ResolveLinkedFile(const QString& documentFile, const QString& linked)
{
    if (linked.isEmpty()) return QString();
    QString path = linked;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) path = QUrl(path).toLocalFile();
    path = paths::ToDiskPath(path);
    // The test looks for "/" separators, so it has to come after ToDiskPath(). "/a/b.pdf" and
    // "C:/a/b.pdf" count as absolute; "b.pdf" linked from "/docs/x.pdf" becomes "/docs/b.pdf".
    const bool absolute = path.startsWith(QLatin1Char('/'))
        || (path.size() > 2 && path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('/'));
    if (!absolute) path = QFileInfo(documentFile).absolutePath() + QLatin1Char('/') + path;
    return paths::ResolveCaseInsensitive(paths::CleanPath(path));
}

PdfLink::Action ActionOf(Poppler::LinkAction::ActionType type)
{
    switch (type) {
    case Poppler::LinkAction::PageFirst:
        return PdfLink::Action::FirstPage;
    case Poppler::LinkAction::PagePrev:
        return PdfLink::Action::PreviousPage;
    case Poppler::LinkAction::PageNext:
        return PdfLink::Action::NextPage;
    case Poppler::LinkAction::PageLast:
        return PdfLink::Action::LastPage;
    case Poppler::LinkAction::HistoryBack:
        return PdfLink::Action::Back;
    case Poppler::LinkAction::HistoryForward:
        return PdfLink::Action::Forward;
    // Named actions without a counterpart in PdfLink::Action all end here, so the caller still
    // learns that the link is an action.
    default:
        return PdfLink::Action::Other;
    }
}

// Turns a zero-based index into the one-based page of PdfLink::data: index 4 gives "target:5". An
// unknown page (-1) gives "target:1", the same text as the first page, so code that must tell the
// two apart has to look at destPageIndex.
QString DataText(const QString& target, int destPageIndex)
{
    return target + QLatin1Char(':') + QString::number(destPageIndex >= 0 ? destPageIndex + 1 : 1);
}

} // namespace

PdfViewDocument::~PdfViewDocument() = default;

std::shared_ptr<PdfViewDocument> PdfViewDocument::load(const QString& fileName, QString* errorText)
{
    return load(fileName, QString(), errorText, nullptr);
}

std::shared_ptr<PdfViewDocument> PdfViewDocument::load(const QString& fileName, const QString& password,
                                                       QString* errorText, PdfLoadFailure* failure)
{
    // The message function is global to Poppler and load() may run on several threads, so it is
    // installed exactly once, before the first document is opened.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction(&QuietPoppler, QVariant()); });

    if (failure) *failure = PdfLoadFailure::None;
    // Fills whichever outputs the caller passed and returns the null pointer, so each check below
    // can refuse the file in a single return.
    auto fail = [errorText, failure](PdfLoadFailure why, const QString& text) {
        if (errorText) *errorText = text;
        if (failure) *failure = why;
        return std::shared_ptr<PdfViewDocument>();
    };
    // From here on the resolved path is used for disk access, while the error texts quote the name
    // as the caller gave it.
    const QString path = paths::ResolveCaseInsensitive(paths::ToDiskPath(fileName));
    const QFileInfo info(path);
    if (fileName.isEmpty() || !info.isFile())
        return fail(PdfLoadFailure::Unreadable, QStringLiteral("The file \"%1\" does not exist.").arg(fileName));
    if (!info.isReadable())
        return fail(PdfLoadFailure::Unreadable, QStringLiteral("The file \"%1\" cannot be read.").arg(fileName));
    const QString damaged = QStringLiteral("The file \"%1\" is not a PDF document or is damaged.").arg(fileName);
    {
        // Without the header near its start the file is no PDF; searching a large file for one
        // would take minutes.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(PdfLoadFailure::Unreadable, QStringLiteral("The file \"%1\" cannot be read.").arg(fileName));
        if (!file.read(1024).contains("%PDF-")) return fail(PdfLoadFailure::Damaged, damaged);
    }

    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return fail(PdfLoadFailure::Damaged, damaged);
    // A missing password and a wrong one are reported differently, so a caller can ask for one
    // first and complain only after a failed try.
    if (document->isLocked()) {
        if (password.isEmpty())
            return fail(PdfLoadFailure::NeedsPassword,
                        QStringLiteral("The document \"%1\" is protected by a password.").arg(fileName));
        // The same text is tried as owner and as user password, so either of the two opens the
        // document.
        const QByteArray given = password.toUtf8();
        // unlock() answers whether the document is still locked.
        if (document->unlock(given, given) || document->isLocked())
            return fail(PdfLoadFailure::WrongPassword,
                        QStringLiteral("The password for \"%1\" is not correct.").arg(fileName));
    }
    const int pages = document->numPages();
    if (pages <= 0)
        return fail(PdfLoadFailure::NoPages, QStringLiteral("The document \"%1\" has no pages.").arg(fileName));

    // Set before the object is shared, so every later render() works with the same hints and paper
    // colour.
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setPaperColor(Qt::white);

    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<PdfViewDocument> result(new PdfViewDocument);
    result->m_fileName = path;
    result->m_pageCount = pages;
    result->m_document = std::move(document);
    // Default QSizeF entries have width and height -1 and so count as invalid, which is how
    // readPageSize() recognises pages not read yet.
    result->m_pageSizes.resize(size_t(pages));
    if (!result->pageSize(0).isValid()) return fail(PdfLoadFailure::Damaged, damaged);
    return result;
}

// Returns the stored size, reading the page on first use. An index outside the document gives an
// invalid size and leaves the table alone.
QSizeF PdfViewDocument::readPageSize(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= m_pageCount) return QSizeF();
    // A reference into the table, so the assignment below also stores the size for later calls.
    QSizeF& size = m_pageSizes[size_t(pageIndex)];
    if (!size.isValid()) {
        std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
        const QSizeF read = page ? page->pageSizeF() : QSizeF();
        // A page without a usable size is shown at the size of a letter page.
        size = read.width() > 0 && read.height() > 0 ? read : QSizeF(612, 792);
    }
    return size;
}

QSizeF PdfViewDocument::pageSize(int pageIndex)
{
    QMutexLocker lock(&m_mutex);
    return readPageSize(pageIndex);
}

// A true result means only that the lock was free: the page may still be read here, and an index
// out of range yields true with an invalid size. On false, *size is left untouched.
bool PdfViewDocument::tryPageSize(int pageIndex, QSizeF* size)
{
    if (!m_mutex.tryLock()) return false;
    *size = readPageSize(pageIndex);
    m_mutex.unlock();
    return true;
}

QImage PdfViewDocument::render(int pageIndex, double dpi, int rotation, const std::atomic<bool>* cancel)
{
    QMutexLocker lock(&m_mutex);
    // Waiting for the mutex can take as long as another thread's render, so the request may have
    // been cancelled meanwhile.
    if (cancel && cancel->load()) return QImage();
    const QSizeF size = readPageSize(pageIndex);
    std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    if (!page || !size.isValid()) return QImage();
    // Points become pixels by dpi / 72 in each direction. A 612 x 792 page at 600 dpi would be
    // 5100 x 6600, about 33.7 million pixels. The factor is a square root because it applies to
    // both directions: sqrt(16 / 33.66) is about 0.69, giving roughly 414 dpi.
    const double pixels = size.width() * size.height() * (dpi / 72.0) * (dpi / 72.0);
    if (pixels > kMaxPagePixels) dpi *= std::sqrt(kMaxPagePixels / pixels);
    // Brings any number of quarter turns into 0..3, negative ones included: -1 becomes 3 and 5
    // becomes 1.
    const auto turn = static_cast<Poppler::Page::Rotation>(((rotation % 4) + 4) % 4);
    // The four -1 values ask for the whole page, and the two null callbacks mean no partial images
    // are delivered.
    QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, turn, nullptr, nullptr, &AbortRequested,
                                       QVariant::fromValue(quintptr(cancel)));
    // An aborted render can leave a partly drawn image, which must not pass for the finished page.
    if (cancel && cancel->load()) return QImage();
    return image;
}

QString PdfViewDocument::pageText(int pageIndex)
{
    QMutexLocker lock(&m_mutex);
    if (pageIndex < 0 || pageIndex >= m_pageCount) return QString();
    std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    // A null rectangle asks Poppler for the text of the whole page.
    return page ? page->text(QRectF()) : QString();
}

QList<PdfLink> PdfViewDocument::links(int pageIndex)
{
    QMutexLocker lock(&m_mutex);
    QList<PdfLink> result;
    if (pageIndex < 0 || pageIndex >= m_pageCount) return result;
    std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    if (!page) return result;
    for (const std::unique_ptr<Poppler::Link>& source : page->links()) {
        if (!source) continue;
        PdfLink link;
        link.pageIndex = pageIndex;
        // Normalizing makes width and height non-negative, which the edge by edge comparison
        // further down relies on.
        link.area = source->linkArea().normalized();
        switch (source->linkType()) {
        case Poppler::Link::Goto: {
            const auto* go = static_cast<const Poppler::LinkGoto*>(source.get());
            const Poppler::LinkDestination dest = go->destination();
            link.destName = dest.destinationName();
            if (go->isExternal()) {
                link.kind = PdfLink::Kind::GotoRemote;
                link.type = QStringLiteral("gotor");
                link.fileName = go->fileName();
                link.targetPath = ResolveLinkedFile(m_fileName, link.fileName);
                // A name in another file cannot be looked up here, so it leaves the page unknown.
                // A plain number is converted to zero-based but not checked, as the other file's
                // page count is not known.
                link.destPageIndex = link.destName.isEmpty() && dest.pageNumber() > 0 ? dest.pageNumber() - 1 : -1;
            } else {
                link.kind = PdfLink::Kind::Goto;
                link.type = QStringLiteral("goto");
                link.targetPath = m_fileName;
                link.destPageIndex = dest.pageNumber() > 0 ? dest.pageNumber() - 1 : -1;
                // The lookup goes straight to Poppler because m_mutex is already held; calling
                // destinationPageIndex() here would lock it a second time and hang.
                if (link.destPageIndex < 0 && !link.destName.isEmpty()) {
                    const std::unique_ptr<Poppler::LinkDestination> named = m_document->linkDestination(link.destName);
                    if (named && named->pageNumber() > 0) link.destPageIndex = named->pageNumber() - 1;
                }
                // A target past the last page is treated as unknown.
                if (link.destPageIndex >= m_pageCount) link.destPageIndex = -1;
            }
            link.data = DataText(link.targetPath, link.destPageIndex);
            break;
        }
        case Poppler::Link::Execute: {
            const auto* launch = static_cast<const Poppler::LinkExecute*>(source.get());
            link.kind = PdfLink::Kind::Launch;
            link.type = QStringLiteral("launch");
            link.fileName = launch->fileName();
            link.parameters = launch->parameters();
            // Names that are addresses keep their text; joining them to the document's folder
            // would destroy them.
            const bool address = link.fileName.contains(QLatin1String("://"))
                || link.fileName.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
            link.targetPath = address ? link.fileName : ResolveLinkedFile(m_fileName, link.fileName);
            link.data = DataText(link.targetPath, -1);
            break;
        }
        case Poppler::Link::Browse:
            link.kind = PdfLink::Kind::Uri;
            link.type = QStringLiteral("uri");
            link.url = static_cast<const Poppler::LinkBrowse*>(source.get())->url();
            link.data = link.url;
            break;
        case Poppler::Link::Action:
            link.kind = PdfLink::Kind::Action;
            link.type = QStringLiteral("named");
            link.action = ActionOf(static_cast<const Poppler::LinkAction*>(source.get())->actionType());
            break;
        // Only the presence of a script is reported; its text is not copied.
        case Poppler::Link::JavaScript:
            link.kind = PdfLink::Kind::JavaScript;
            link.type = QStringLiteral("javascript");
            break;
        default:
            link.kind = PdfLink::Kind::Other;
            link.type = QStringLiteral("other");
            break;
        }
        result.append(link);
    }
    // A link whose annotation asks for no border (/Border [0 0 0], or a border style of width 0)
    // gets no frame.
    if (!result.isEmpty()) {
        // Border widths are read from the annotations, a separate list from the links, so the two
        // are matched by their position on the page.
        QList<QRectF> borderless;
        for (const std::unique_ptr<Poppler::Annotation>& a : page->annotations({Poppler::Annotation::ALink}))
            if (a && a->style().width() <= 0) borderless << a->boundary().normalized();
        auto near = [](const QRectF& x, const QRectF& y) {
            // Coordinates are fractions of the page, so 0.002 is about 1.2 points on a page 612
            // points wide. It absorbs small rounding differences between the two lists.
            const double tolerance = 0.002;
            return std::abs(x.left() - y.left()) < tolerance && std::abs(x.top() - y.top()) < tolerance
                && std::abs(x.right() - y.right()) < tolerance && std::abs(x.bottom() - y.bottom()) < tolerance;
        };
        for (PdfLink& link : result)
            for (const QRectF& area : borderless)
                if (near(link.area, area)) {
                    link.framed = false;
                    break;
                }
    }
    return result;
}

// Poppler counts pages from 1. In a document of 10 pages, destination page 10 gives 9, while 0 or
// 11 gives -1.
int PdfViewDocument::destinationPageIndex(const QString& name)
{
    if (name.isEmpty()) return -1;
    QMutexLocker lock(&m_mutex);
    const std::unique_ptr<Poppler::LinkDestination> dest = m_document->linkDestination(name);
    if (!dest || dest->pageNumber() < 1 || dest->pageNumber() > m_pageCount) return -1;
    return dest->pageNumber() - 1;
}
