#pragma once
// The document behind a PdfView: one poppler document, no widgets. Every call may come from the
// main thread or from a render task; poppler is used by one thread at a time (a mutex per
// document). Held by shared pointer, so render tasks still running keep it alive.

#include "viewercommon/PdfViewLink.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace Poppler {
class Document;
}

class PdfViewDocument {
public:
    ~PdfViewDocument();

    // The document in `fileName`; nullptr with `errorText` set when it cannot be shown (missing,
    // unreadable, damaged, locked by a password, without pages).
    static std::shared_ptr<PdfViewDocument> load(const QString& fileName, QString* errorText);
    // As load(), unlocking a protected document with `password` (empty: none given); `failure`
    // tells why nothing was loaded. A file that does not start with the PDF header within its
    // first kilobyte is refused before the whole file is searched for a document.
    static std::shared_ptr<PdfViewDocument> load(const QString& fileName, const QString& password, QString* errorText,
                                                 PdfLoadFailure* failure);

    QString fileName() const { return m_fileName; }
    int pageCount() const { return m_pageCount; }

    // Size of a page in points (1/72 inch). Pages are read when first asked for; tryPageSize
    // answers false instead of waiting while another thread uses the document.
    QSizeF pageSize(int pageIndex);
    bool tryPageSize(int pageIndex, QSizeF* size);
    // The page's image at `dpi`, rotated by `rotation` quarter turns; a null image when the
    // page cannot be rendered or `cancel` was set during the work.
    QImage render(int pageIndex, double dpi, int rotation, const std::atomic<bool>* cancel);
    QString pageText(int pageIndex);
    // The links of a page, in the document's order.
    QList<PdfLink> links(int pageIndex);
    // Zero-based page of a named destination; -1 when the document names none such.
    int destinationPageIndex(const QString& name);

private:
    PdfViewDocument() = default;
    QSizeF readPageSize(int pageIndex); // with the mutex held

    QString m_fileName;
    int m_pageCount = 0;
    QMutex m_mutex;
    std::unique_ptr<Poppler::Document> m_document;
    std::vector<QSizeF> m_pageSizes; // invalid until read
};
