/*
 * Turns XML answers held as text into values the program can use: file names from a search result,
 * and the words that stand for review statuses. Both readers pass their text through LoadXmlText
 * and then walk the direct children of the root element. On unreadable text the search result is
 * left with an empty list, while the status words keep what they had.
 */
#include "foundation/ReviewRecords.h"

#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <utility>

namespace {

// Parses XML that arrives as text: the text is already decoded, so an encoding named in its
// declaration no longer applies and the declaration is dropped before parsing as UTF-8.
bool LoadXmlText(xml::Document& doc, const QString& text, xml::ParseError* error)
{
    QString body = text;
    // The mark is not white space, so left in place it would stop the scan below at position 0.
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    int start = 0;
    while (start < body.size() && body.at(start).isSpace()) ++start;
    // The white space after the first five characters tells a declaration from an instruction such
    // as xml-stylesheet.
    if (body.mid(start, 5) == QLatin1String("<?xml") && start + 5 < body.size() && body.at(start + 5).isSpace()) {
        const int end = body.indexOf(QLatin1String("?>"), start + 5);
        // Leading blanks go too: with two blanks before a 21-character declaration, end is 21 and
        // 23 characters are removed.
        if (end >= 0) body.remove(0, end + 2);
    }
    return doc.loadFromBytes(body.toUtf8(), error);
}

} // namespace

void TFullTextSearchResult::ClearFileNameList() { FileNameList.clear(); }

QString TFullTextSearchResult::GetRelativeFileName(const QString& OriginFileName) const { return OriginFileName; }

bool TFullTextSearchResult::FromXML()
{
    ClearFileNameList();
    xml::Document doc;
    if (!LoadXmlText(doc, ResultXML, nullptr)) return false;
    for (const xml::Node& child : doc.documentElement().childElements())
        FileNameList.append(GetRelativeFileName(child.text()).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return true;
}

void TTesselConst::SetAllValueFromTessel(const QString& XMLString)
{
    xml::Document doc;
    xml::ParseError error;
    if (!LoadXmlText(doc, XMLString, &error)) {
        WriteLog(QStringLiteral("Error message: ") + error.message);
        return;
    }
    const std::pair<const char*, QString TTesselConst::*> fields[] = {
        {"note_close", &TTesselConst::NoteCloseValue},
        {"note_open", &TTesselConst::NoteOpenValue},
        {"task_close", &TTesselConst::TaskCloseValue},
        {"review_status_not_reviewed", &TTesselConst::ReviewRtatusNotReviewed},
        {"review_status_need_attention", &TTesselConst::ReviewRtatusNeedAttention},
        {"review_status_qc_pass", &TTesselConst::ReviewRtatusQCPass},
        {"review_status_approved", &TTesselConst::RegulatoryApproved},
    };
    for (const xml::Node& child : doc.documentElement().childElements()) {
        const QString name = child.name();
        // An element that occurs twice leaves its last text in the field.
        for (const auto& [element, field] : fields)
            if (name == QLatin1String(element)) this->*field = child.text();
    }
}
