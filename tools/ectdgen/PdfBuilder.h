#pragma once
// Small but complete PDF 1.4 documents: one line of title text per page (Helvetica), link
// annotations to other files (/GoToR, /Launch), to web addresses (/URI) and within the document
// (/GoTo), named destinations, an information dictionary and a cross-reference table with exact
// offsets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ectdgen {

struct PdfLinkAnnotation {
    enum class Action { GoToR, Launch, Uri, GoTo };
    Action action = Action::GoToR;
    QString target; // relative file path ("/" separators) or, for Uri, the address; GoTo: unused
    int pageIndex = 0; // GoToR, GoTo: 0-based page of the target when no destination is named
    QString destination; // GoToR, GoTo: named destination of the target
    QString text; // visible text the link rectangle covers
    int border = 0; // width of the border viewers draw around the link (/Border [0 0 width])
};

struct PdfDestination {
    QString name;
    int pageIndex = 0; // 0-based
};

struct PdfDocument {
    QString title; // first line of page 1 and the /Title of the document
    QStringList lines; // further lines of text on page 1
    int pages = 1;
    QString date; // "yyyy-mm-dd": creation and modification date; empty: none
    QList<PdfDestination> destinations;
    QList<PdfLinkAnnotation> links;
};

// The bytes of the document. Deterministic: the same description gives the same bytes.
QByteArray BuildPdf(const PdfDocument& doc);

} // namespace ectdgen
