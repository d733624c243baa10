/*
 * Builds a whole PDF in memory from a description, without a PDF library. Page contents and link
 * annotations are collected first, because links can run on and add pages. Once the page count is
 * final, the object numbers are settled, the object bodies are filled in and the bytes are put out
 * while the offset of each object is noted. The steps share the list of pages and a fixed
 * numbering scheme, so a reference can be written before its object exists. No clock or random
 * source is read, so equal input gives equal bytes.
 */
#include "PdfBuilder.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>

namespace ectdgen {

namespace {

// Text for a literal string: Latin-1 (others become '?'), with \, ( and ) escaped.
QByteArray Escape(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        const ushort u = c.unicode();
        char ch = u < 0x100 ? char(u) : '?';
        // Control characters, line breaks among them, become spaces, so a text stays on one line
        // of the content stream.
        if (u < 0x20) ch = ' ';
        if (ch == '\\' || ch == '(' || ch == ')') out += '\\';
        out += ch;
    }
    return out;
}

QByteArray Literal(const QString& s) { return '(' + Escape(s) + ')'; }

// A text string of the document information: literal when Latin-1 will do, else UTF-16BE.
QByteArray InfoString(const QString& s)
{
    bool latin1 = true;
    for (const QChar c : s) latin1 = latin1 && c.unicode() < 0x100;
    if (latin1) return Literal(s);
    QByteArray hex = "<FEFF";
    // Setting bit 16 forces five hex digits, and dropping the first leaves four with their leading
    // zeros: U+03B1 becomes 103b1, then 03B1. Characters outside the basic plane are already two
    // surrogates in a QString, which is what UTF-16 asks for.
    for (const QChar c : s) hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    return hex + '>';
}

QByteArray Num(double v) { return QByteArray::number(v, 'f', 2); }

struct Page {
    QByteArray content;
    QList<QByteArray> annotations; // annotation dictionaries
};

QByteArray TextLine(double x, double y, int size, const QString& text)
{
    return "BT /F1 " + QByteArray::number(size) + " Tf " + Num(x) + ' ' + Num(y) + " Td " + Literal(text) + " Tj ET\n";
}

// An estimate from an average character width, good enough for a link rectangle: 10 characters at
// size 11 give 57.2 points.
double TextWidth(const QString& text, int size) { return 0.52 * size * double(text.size()); }

} // namespace

QByteArray BuildPdf(const PdfDocument& doc)
{
    const double pageWidth = 612, pageHeight = 792, left = 72;
    const double top = 720, bottom = 72, lineStep = 16;
    // Object numbers: 1 catalog, 2 page tree, 3 font, 4 information, 5 destinations,
    // then per page its page object and content stream, then the annotations.
    const int firstPage = 6;

    // Pages are added until every destination and every unnamed /GoTo target has a page to point
    // at. A destination with pageIndex 4 makes at least five pages, even when doc.pages is 1.
    int pageCount = qMax(1, doc.pages);
    for (const PdfDestination& d : doc.destinations) pageCount = qMax(pageCount, d.pageIndex + 1);
    for (const PdfLinkAnnotation& link : doc.links)
        if (link.action == PdfLinkAnnotation::Action::GoTo && link.destination.isEmpty())
            pageCount = qMax(pageCount, link.pageIndex + 1);
    QList<Page> pages(pageCount);

    // Page 1: title and the lines; links follow and run on to the next pages when needed.
    int page = 0;
    double y = top;
    pages[0].content += TextLine(left, y, 16, doc.title);
    y -= 28;
    for (const QString& line : doc.lines) {
        pages[0].content += TextLine(left, y, 11, line);
        y -= lineStep;
    }
    if (!doc.links.isEmpty()) y -= 8;
    for (const PdfLinkAnnotation& link : doc.links) {
        // Links stand 20 points apart. Without further lines the first one is at 684 and the
        // thirtieth at 104; the next would be at 84, below the limit of 92, so it moves to the
        // following page, which is made if need be.
        if (y < bottom + 20) {
            ++page;
            if (page >= pages.size()) pages.append(Page());
            y = top - 28;
        }
        const QString text = link.text.isEmpty() ? link.target : link.text;
        pages[page].content += "0 0 0.8 rg\n" + TextLine(left, y, 11, text) + "0 0 0 rg\n";
        QByteArray action;
        switch (link.action) {
        case PdfLinkAnnotation::Action::GoToR:
            // Another file's page objects cannot be referenced from here, so /GoToR gives a
            // 0-based page number, while /GoTo below refers to the page object itself.
            action = "<< /S /GoToR /F " + Literal(link.target) + " /D "
                + (link.destination.isEmpty() ? "[" + QByteArray::number(qMax(0, link.pageIndex)) + " /Fit]"
                                              : Literal(link.destination))
                + " /NewWindow true >>";
            break;
        case PdfLinkAnnotation::Action::Launch:
            action = "<< /S /Launch /F " + Literal(link.target) + " /NewWindow true >>";
            break;
        case PdfLinkAnnotation::Action::Uri:
            action = "<< /S /URI /URI " + Literal(link.target) + " >>";
            break;
        case PdfLinkAnnotation::Action::GoTo:
            // The page object's number follows from the index alone (index 1 is object 8), so it
            // holds even though later links may still add pages.
            action = "<< /S /GoTo /D "
                + (link.destination.isEmpty()
                       ? "[" + QByteArray::number(firstPage + 2 * qMax(0, link.pageIndex)) + " 0 R /Fit]"
                       : Literal(link.destination))
                + " >>";
            break;
        }
        pages[page].annotations.append("<< /Type /Annot /Subtype /Link /Rect [" + Num(left - 2) + ' ' + Num(y - 4) + ' '
                                       + Num(left + TextWidth(text, 11) + 2) + ' ' + Num(y + 12) + "] /Border [0 0 "
                                       + QByteArray::number(qMax(0, link.border)) + "] /A " + action + " >>");
        y -= lineStep + 4;
    }
    // Links may have added pages, so the count is taken again before anything is numbered by it.
    pageCount = int(pages.size());

    // Destinations are announced on their page; the view they name is the top of that page.
    std::map<QByteArray, int> destinations; // sorted, as a name tree requires
    for (const PdfDestination& d : doc.destinations) {
        // When a name occurs twice the later page wins in the name tree.
        destinations[Escape(d.name)] = d.pageIndex;
        const int p = qBound(0, d.pageIndex, pageCount - 1);
        // On later pages the lines already written are counted, so the first lands at 660 and the
        // second at 642. This must run before the page heading is put in front below, as a title
        // holding that word would be counted too.
        const double dy = p == 0 ? bottom + 4 : top - 60 - 18 * double(pages[p].content.count("Destination"));
        pages[p].content += TextLine(left, dy, 10, QStringLiteral("Destination: ") + d.name);
    }
    for (int p = 0; p < pageCount; ++p) {
        if (p > 0) pages[p].content.prepend(TextLine(left, top, 12, doc.title + QStringLiteral(" (continued)")));
        pages[p].content += TextLine(left, 40, 9, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pageCount));
    }

    QList<int> annotationStart(pageCount);
    // With two pages, objects 6 to 9 are pages and contents and annotations start at 10. If page 1
    // has three of them, those of page 2 start at 13.
    int next = firstPage + 2 * pageCount;
    for (int p = 0; p < pageCount; ++p) {
        annotationStart[p] = next;
        next += int(pages[p].annotations.size());
    }
    const int objectCount = next - 1;

    // Index 0 stays unused so that an index equals its object number; object 0 is the head of the
    // free list in the cross-reference table.
    QList<QByteArray> bodies(objectCount + 1);
    QByteArray kids;
    for (int p = 0; p < pageCount; ++p) kids += QByteArray::number(firstPage + 2 * p) + " 0 R ";
    bodies[1] =
        "<< /Type /Catalog /Pages 2 0 R" + QByteArray(destinations.empty() ? "" : " /Names << /Dests 5 0 R >>") + " >>";
    bodies[2] = "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pageCount) + " >>";
    bodies[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    QByteArray info = "<< /Title " + InfoString(doc.title) + " /Producer (ectdgen)";
    // Cuts the digits out by position, so "2024-01-15" becomes D:20240115000000Z. A shorter date
    // leaves both entries out.
    if (doc.date.size() >= 10) {
        const QByteArray d = "(D:" + doc.date.left(4).toLatin1() + doc.date.mid(5, 2).toLatin1()
            + doc.date.mid(8, 2).toLatin1() + "000000Z)";
        info += " /CreationDate " + d + " /ModDate " + d;
    }
    bodies[4] = info + " >>";
    QByteArray names;
    for (const auto& [name, pageIndex] : destinations) {
        const int p = qBound(0, pageIndex, pageCount - 1);
        names +=
            '(' + name + ") [" + QByteArray::number(firstPage + 2 * p) + " 0 R /XYZ 0 " + Num(pageHeight) + " null] ";
    }
    // Written even without destinations, when the catalog does not refer to it, so that the
    // numbers from 6 on do not shift.
    bodies[5] = "<< /Names [" + names.trimmed() + "] >>";
    for (int p = 0; p < pageCount; ++p) {
        QByteArray annots;
        for (int a = 0; a < pages[p].annotations.size(); ++a) {
            annots += QByteArray::number(annotationStart[p] + a) + " 0 R ";
            bodies[annotationStart[p] + a] = pages[p].annotations[a];
        }
        bodies[firstPage + 2 * p] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(pageWidth) + ' '
            + Num(pageHeight) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + QByteArray::number(firstPage + 2 * p + 1) + " 0 R"
            + (annots.isEmpty() ? QByteArray() : " /Annots [" + annots.trimmed() + "]") + " >>";
        // The length covers the content alone; the line break before endstream is not part of it.
        bodies[firstPage + 2 * p + 1] = "<< /Length " + QByteArray::number(pages[p].content.size()) + " >>\nstream\n"
            + pages[p].content + "\nendstream";
    }

    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets(objectCount + 1, 0);
    for (int i = 1; i <= objectCount; ++i) {
        // Offsets count from the first byte of the file, so nothing may be put in front of the
        // output after this point.
        offsets[i] = out.size();
        out += QByteArray::number(i) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objectCount + 1) + "\n0000000000 65535 f \n";
    for (int i = 1; i <= objectCount; ++i)
        out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    // The file ID is a hash of everything written so far instead of a time or random value, which
    // keeps the output repeatable.
    const QByteArray id = QCryptographicHash::hash(out, QCryptographicHash::Md5).toHex();
    out += "trailer\n<< /Size " + QByteArray::number(objectCount + 1) + " /Root 1 0 R /Info 4 0 R /ID [<" + id + "> <"
        + id + ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace ectdgen
