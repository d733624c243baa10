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

// How review texts travel. Every text is written so that the readers below give it back as it
// was written:
// - in a CDATA section a "]]>" is split across two sections; in plain character data "&", "<",
//   ">" are escaped;
// - the characters XML 1.0 cannot carry even as references (U+0000 to U+0008, U+000B, U+000C,
//   U+000E to U+001F, U+FFFE, U+FFFF and unpaired surrogates) travel as the text "&#x" + their
//   hexadecimal code + ";", and so does a CR (a parser turns it into a LF otherwise), except in
//   the texts of lines (comments, descriptions), whose readers give every line break the form
//   CR LF; an "&" of the text that is followed by "#" travels as "&#x26;", so that such a text
//   is told from a reference. ChildText turns them back (DecodeReviewText). A peer that does not
//   know this shows those characters as the reference text; the XML stays well-formed;
// - a field that its reader decodes (DecodeXMLEntities) has every "&" that starts "&amp;",
//   "&lt;", "&gt;", "&apos;" or "&quot;" written as "&amp;", so that the decoding gives back
//   the text; any other "&" stays as it is, as peers have always sent it.

// The text in a CDATA section, always (a text that begins with "<![CDATA[" is wrapped like any
// other), "]]>" split across two sections.
QString WrapCDATA(const QString& Text);

// "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" replaced in one pass from left to right; what a
// replacement gives is not looked at again, so "&amp;lt;" reads "&lt;".
QString DecodeXMLEntities(const QString& Text);

// A text written into an element as character data: "&", "<", ">" escaped.
QString EscapeXMLText(const QString& Text);

// The text as it goes into an element (before CDATA wrapping or escaping): the characters XML
// cannot carry and, but for `lines`, CR as "&#xH;", an "&" before "#" as "&#x26;", and with
// `decodedField` the "&" that start one of the five entities as "&amp;". DecodeReviewText
// undoes the first two.
QString EncodeReviewText(const QString& Text, bool decodedField, bool lines = false);
QString DecodeReviewText(const QString& Text);

// Whether the text is a well-formed XML document.
bool IsWellFormedXML(const QString& Text);
// Every "&" outside CDATA sections that does not start an entity or character reference
// ("&name;", "&#N;", "&#xH;") written "&amp;": what a peer that sends bare ampersands meant.
QString EscapeBareAmpersands(const QString& Text);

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

// The text of a child (DecodeReviewText of its character data), and its whole XML for a nested
// record.
QString ChildText(const xml::Node& child);
QString ChildXML(const xml::Node& child);

// "<name>" + text + "</name>": a field read as it stands, escaped (PlainElement) or in CDATA
// (CDATAElementAsIs); a field whose reader decodes entities, in CDATA (CDATAElement), and such a
// field of lines whose reader makes every line break CR LF (CDATALinesElement).
QString PlainElement(const QString& name, const QString& text);
QString CDATAElement(const QString& name, const QString& text);
QString CDATALinesElement(const QString& name, const QString& text);
QString CDATAElementAsIs(const QString& name, const QString& text);
// PlainElement, left out when the text trimmed of blanks is empty.
QString PlainElementWhenSet(const QString& name, const QString& text);

// The XML declaration that some records begin with.
inline constexpr char kReviewXMLDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
