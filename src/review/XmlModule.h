#pragma once
// What every review record reader and writer shares: the CDATA wrapper, the entity decoder, the
// escaping of plain element texts, the line-break and length rules of review texts, the date
// texts exchanged with the review server, and the reading loop over a record's XML text.
//
// Each reading parses its own document (without network access and without entity expansion),
// so records may be read inside one another in any order.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace xml {
class Node;
}

// Text unchanged when it already begins with "<![CDATA[" (exact case); otherwise the text in a
// CDATA section. A "]]>" inside the text is split across two sections so that the text always
// arrives whole.
QString WrapCDATA(const QString& Text);

// "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" replaced in this order, each over the whole text.
QString DecodeXMLEntities(const QString& Text);

// A text written into an element as character data: "&", "<", ">" escaped.
QString EscapeXMLText(const QString& Text);

// Review comments and descriptions travel with CR LF line breaks and are kept that way; a text
// read or typed with LF or CR alone gets CR LF.
QString ToCRLF(const QString& Text);

// The longest comment or description the server keeps, counted in UTF-8 bytes.
inline constexpr int kReviewTextMaxBytes = 2000;
int ReviewTextBytes(const QString& Text);
bool ReviewTextExceedsLimit(const QString& Text, int maxBytes = kReviewTextMaxBytes);

// Dates exchanged with the review server are written "MM-dd-yyyy HH:mm:ss" (dates alone
// "MM-dd-yyyy"). Reading is lenient: one- or two-digit month, day, hours, minutes and seconds,
// "-" or "/" between the date parts, the time or its seconds left out, fractions of a second
// ignored; "yyyy-MM-dd HH:mm:ss" is read as well. Invalid when none of these fits.
QString FormatReviewDateTime(const QDateTime& value);
QString FormatReviewDate(const QDate& value);
QDateTime ParseReviewDateTime(const QString& text);

// The user name of the logged-in review user: the review session sets it at log-in. Review
// statuses carry it, and the facade sends it with its queries.
void SetReviewUserName(const QString& userName);
QString ReviewUserName();

// The reading rule of every record: parses StrXML; when its root element is named exactly
// `rootName`, calls `onChild` for each child element in document order. A text that is not
// well-formed is logged as "Error message: " + the parser's message, and so is an exception
// thrown by `onChild` (what was read before stays). False when nothing was read.
bool ReadRecordXML(const QString& StrXML, const QString& rootName,
                   const std::function<void(const xml::Node& child)>& onChild);

// The text of a child, and its whole XML for a nested record.
QString ChildText(const xml::Node& child);
QString ChildXML(const xml::Node& child);

// "<name>" + text + "</name>"; the text escaped (EscapeXMLText) or wrapped (WrapCDATA).
QString PlainElement(const QString& name, const QString& text);
QString CDATAElement(const QString& name, const QString& text);
// PlainElement, left out when the text trimmed of blanks is empty.
QString PlainElementWhenSet(const QString& name, const QString& text);

// The XML declaration that some records begin with.
inline constexpr char kReviewXMLDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
