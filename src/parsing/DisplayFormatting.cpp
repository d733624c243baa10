// Display texts of model values: submission types, sequence and leaf captions, dates, document
// icons, EU envelope numbers, the section-filter settings file and section path names. They
// only read the model and the settings; GetFormattedLeafTitle also stores its parts in the node
// record.

#include "parsing/DisplayFormatting.h"

#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/SplitFns.h"
#include "parsing/Envelopes.h"
#include "parsing/ApplicationReader.h"
#include "parsing/USAdmin.h"

#include <QLocale>

namespace {

// Callers put ", " after each entry they add, so the finished list ends with one separator too
// many. Only one is dropped, and a text without that ending comes back unchanged.
QString removeFinalComma(QString text)
{
    if (text.endsWith(QStringLiteral(", "))) text.chop(2);
    return text;
}

// A US 3.3 sequence can belong to several applications, each with its own submission type, so the
// texts are joined in the order of the set. Repeated types stay repeated. A sequence without the
// US 3.3 admin data gives an empty text.
QString us33SubmissionTypes(const TOpenedApplication& parse, const TSubmissionInfo* s)
{
    QString text;
    if (!s->USAdmin || !s->USAdmin->US33Admin) return text;
    for (const auto& app : s->USAdmin->US33Admin->ApplicationSet) {
        // A skipped entry must add no separator either, so the test comes before anything is
        // appended.
        if (!app || !app->SubmissionInfo) continue;
        text += getFormatedSubmissionType(parse, app->SubmissionInfo->SubmissionType, s->Region) + QStringLiteral(", ");
    }
    return removeFinalComma(text);
}

// The order matters: the index plus one is the month number, so "may" at index 4 becomes "05".
const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

} // namespace

bool IsBlankText(const QString& text)
{
    // Everything up to U+0020 counts as blank, so tabs and line breaks do too, while a no-break
    // space (U+00A0) counts as text. An empty text never enters the loop and is blank.
    for (const QChar c : text)
        if (c.unicode() > 0x20) return false;
    return true;
}

QString getFormatedSubmissionType(const QString& strType)
{
    QStringList pieces;
    SplitToList(strType, QLatin1Char('-'), pieces);
    QString result;
    for (const QString& piece : pieces) {
        const QString p = piece.trimmed();
        // Only the first letter is changed and the rest keeps its case, so "original-NDA" becomes
        // "Original NDA".
        if (!p.isEmpty()) result += p.left(1).toUpper() + p.mid(1);
        result += QLatin1Char(' ');
    }
    return result.trimmed();
}

// Three stages: the application's own type list, then the lookup of the region, then the code
// written as words. The last stage serves regions without a branch and "us" below 3.3, while "jp"
// gets its code back untouched.
QString getFormatedSubmissionType(const TOpenedApplication& Doc, const QString& ATypeStr, const QString& ARegionStr)
{
    const TApplicationInfo* ApplicationInfo = Doc.ApplicationInfo;
    QString result;
    // Stands in for the list when no application is set. It is a named local so that the reference
    // below stays valid to the end of the function.
    const TAppSubmissionTypes emptyTypes;
    const TAppSubmissionTypes& appTypes = ApplicationInfo ? ApplicationInfo->GetAllSubmissionTypes() : emptyTypes;
    for (const auto& entry : appTypes) {
        if (!entry.Object) continue;
        const QString code = entry.Object->Code;
        bool matches = false;
        // One entry may serve several codes: with Code "a, b" the parts are trimmed and both "a"
        // and "b" match. A single code is compared as it stands, and case counts in both forms.
        if (!code.contains(QLatin1Char(','))) {
            matches = code == ATypeStr;
        } else {
            for (const QString& part : code.split(QLatin1Char(',')))
                if (part.trimmed() == ATypeStr) matches = true;
        }
        if (matches) {
            result = entry.Object->Display;
            // The first matching entry ends the search even when its Display is blank; the region
            // lookup below then supplies the text.
            break;
        }
    }
    if (!IsBlankText(result)) return result;

    const TSettings& s = *Doc.Catalog().UserSettings;
    if (ARegionStr == QLatin1String("eu")) return GetEUSubmTypeDisp(s, appTypes, ATypeStr);
    if (ARegionStr == QLatin1String("za")) return GetZASubmTypesDisp(s, appTypes, ATypeStr);
    if (ARegionStr == QLatin1String("gc")) return GetGCSubmTypesDisp(s, appTypes, ATypeStr);
    if (ARegionStr == QLatin1String("ch")) return GetCHSubmTypesDisp(s, appTypes, ATypeStr);
    if (ARegionStr == QLatin1String("tw")) return GetTWSubmTypeDisp(s, appTypes, ATypeStr);
    if (ARegionStr == QLatin1String("ca")) return GetCASubmTypeDisp(s, appTypes, ATypeStr);
    // The version tested is that of the application's regional DTD, not that of a single sequence.
    // Without an application the code falls through to the plain wording at the end.
    if (ARegionStr == QLatin1String("us") && ApplicationInfo && VersionNumber(ApplicationInfo->RegionDtdVersion) >= 3.3)
        return s.US33Feature.GetUS33SubmissionTypeDisp(ATypeStr);
    if (ARegionStr == QLatin1String("jp")) return ATypeStr;
    return getFormatedSubmissionType(ATypeStr);
}

// The version of the sequence decides which envelope class is read: before 3.0 the type sits on
// the envelope, from 3.0 on in its Submission object. A version that fits neither group gives an
// empty text.
QString GetFormatEUSubmissionType(const TOpenedApplication& Doc, const TSubmissionInfo* aSubmInfo)
{
    const TApplicationInfo* ApplicationInfo = Doc.ApplicationInfo;
    if (!aSubmInfo) return QString();
    const QString version = aSubmInfo->M1DTDVersion;
    // This is a text comparison, so an empty version also counts as before 3.0.
    const bool before30 = version < QLatin1String("3.0");
    const bool is30 = !EU30MapVersion(version).isEmpty();
    if (!before30 && !is30) return QString();

    QStringList met;
    QString result;
    const TAppSubmissionTypes emptyTypes;
    const TAppSubmissionTypes& appTypes = ApplicationInfo ? ApplicationInfo->GetAllSubmissionTypes() : emptyTypes;
    for (const TEuEnvelope* envelope : aSubmInfo->EuEnvelopeList) {
        QString code;
        if (before30) {
            const auto* e = dynamic_cast<const TEu20Envelope*>(envelope);
            // The list holds base-class pointers; an envelope of the other class, or a null one,
            // fails the cast and is passed over.
            if (!e) continue;
            code = e->SubmissionType;
        } else {
            const auto* e = dynamic_cast<const TEU30Envelope*>(envelope);
            if (!e || !e->Submission) continue;
            code = e->Submission->SubType;
        }
        // Repeats are recognised by code, ignoring case, before the lookup. Two different codes
        // with the same display text would therefore both appear.
        if (met.contains(code, Qt::CaseInsensitive)) continue;
        met << code;
        result += GetEUSubmTypeDisp(*Doc.Catalog().UserSettings, appTypes, code) + QStringLiteral(", ");
    }
    return removeFinalComma(result).trimmed();
}

// Follows the same version split as GetFormatEUSubmissionType, but needs no document because
// descriptions are shown as stored, without a lookup.
QString GetFormatEUSubmissionDesc(const TSubmissionInfo* aSubmInfo)
{
    if (!aSubmInfo) return QString();
    const QString version = aSubmInfo->M1DTDVersion;
    const bool before30 = version < QLatin1String("3.0");
    const bool is30 = !EU30MapVersion(version).isEmpty();
    if (!before30 && !is30) return QString();

    QString result;
    for (const TEuEnvelope* envelope : aSubmInfo->EuEnvelopeList) {
        QString desc;
        if (before30) {
            const auto* e = dynamic_cast<const TEu20Envelope*>(envelope);
            if (!e) continue;
            desc = e->SubmissionDesc;
        } else {
            const auto* e = dynamic_cast<const TEU30Envelope*>(envelope);
            // No test of Submission is needed here, since the description sits on the envelope
            // itself.
            if (!e) continue;
            desc = e->SubmissionDesc;
        }
        if (IsBlankText(desc) || result.contains(desc, Qt::CaseInsensitive)) continue;
        result += desc + QStringLiteral(", ");
    }
    return removeFinalComma(result).trimmed();
}

// The region chooses which parts are filled: a type for the regions named in the chain, a date for
// the others, and a description for "eu" and "ca" only. The parts are then put around the sequence
// number, and "jp" finally replaces the whole caption.
QString GetFormatSubmissionCaption(const TOpenedApplication& Doc, const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return QString();
    const TApplicationInfo* ApplicationInfo = Doc.ApplicationInfo;
    const TSubmissionInfo& s = *SubmInfo;
    const QString& region = s.Region;
    const TSettings& settings = *Doc.Catalog().UserSettings;
    const TAppSubmissionTypes emptyTypes;
    const TAppSubmissionTypes& appTypes = ApplicationInfo ? ApplicationInfo->GetAllSubmissionTypes() : emptyTypes;

    QString typeText, dateText, descText;
    // From 3.3 on the types come from the application set of the admin data; below that the
    // sequence has a single type of its own.
    if (region == QLatin1String("us")) {
        typeText = VersionNumber(s.M1DTDVersion) >= 3.3 ? us33SubmissionTypes(Doc, &s)
                                                        : getFormatedSubmissionType(Doc, s.SubmissionType, region);
    } else if (region == QLatin1String("tw")) {
        typeText = s.TWSubmInfo ? getFormatedSubmissionType(s.TWSubmInfo->SubmType) : QString();
    } else if (region == QLatin1String("eu")) {
        typeText = GetFormatEUSubmissionType(Doc, &s);
        descText = GetFormatEUSubmissionDesc(&s);
    } else if (region == QLatin1String("ch")) {
        typeText = GetCHSubmTypesDisp(settings, appTypes, s.SubmissionType);
    } else if (region == QLatin1String("gc")) {
        typeText = GetGCSubmTypesDisp(settings, appTypes, s.SubmissionType);
    } else if (region == QLatin1String("za") || region == QLatin1String("th") || region == QLatin1String("au")) {
        typeText = getFormatedSubmissionType(Doc, s.SubmissionType, region);
    } else if (region == QLatin1String("ca")) {
        typeText = GetCASubmTypeDisp(settings, appTypes, s.SubmissionType);
        descText = s.SequenceDescription;
    } else {
        dateText = getFormattedSubmissionDate(s.SubmissionDate);
    }

    // Sequences of "tw" keep their number in TWSubmInfo; without that record the caption starts
    // empty.
    QString caption =
        region == QLatin1String("tw") ? (s.TWSubmInfo ? s.TWSubmInfo->SequenceNum : QString()) : s.SequenceNumber;
    // With number "0003", the type "Original" gives "0003 <Original>" and the date "20120514"
    // gives "0003 <(2012-05-14)>". When both are blank no brackets are written and the number
    // stands alone.
    if (!IsBlankText(typeText) || !IsBlankText(dateText)) {
        caption += QStringLiteral(" <");
        if (!IsBlankText(dateText)) {
            caption += QLatin1Char('(') + dateText + QLatin1Char(')');
            if (!IsBlankText(typeText)) caption += QLatin1Char(' ') + typeText;
        } else {
            caption += typeText;
        }
        caption += QLatin1Char('>');
    }
    // This discards what was built above, including the date. The document ID is preferred;
    // without one the caption is application number, "-" and sequence number, such as "123-0001".
    if (region == QLatin1String("jp")) {
        const QString docId = s.JPHeader ? s.JPHeader->DocID : QString();
        caption = !docId.isEmpty() ? docId : s.ApplicationNumber + QLatin1Char('-') + s.SequenceNumber;
    }
    // Has to run after the closing ">" is written, so that the description follows it: "0003
    // <Original>(Update)".
    if ((region == QLatin1String("eu") || region == QLatin1String("ca")) && !IsBlankText(descText))
        caption += QLatin1Char('(') + descText + QLatin1Char(')');
    return caption;
}

// Finds the sequence through the leaf's container file, builds type and date texts by region, and
// then joins those that the flags allow. If the node is no leaf, or its sequence is not found, the
// result is empty and the node record is left untouched.
QString GetFormattedLeafTitle(const TOpenedApplication& Doc, PItemNodeInfo ItemNodeInfo,
                              const TLeafCaptionFlags& ConfigItem)
{
    if (!ItemNodeInfo || ItemNodeInfo->NodeType != ntLeaf || !ItemNodeInfo->LeafInfo) return QString();
    const TLeafInfo& leaf = *ItemNodeInfo->LeafInfo;
    if (IsBlankText(leaf.containerFile)) return QString();
    const TSubmissionInfo* s = GetSubmissionByContainerFile(Doc, leaf.containerFile);
    if (!s) return QString();

    const TApplicationInfo* ApplicationInfo = Doc.ApplicationInfo;
    const QString& region = s->Region;
    const TSettings& settings = *Doc.Catalog().UserSettings;
    const TAppSubmissionTypes emptyTypes;
    const TAppSubmissionTypes& appTypes = ApplicationInfo ? ApplicationInfo->GetAllSubmissionTypes() : emptyTypes;

    // The chain differs from that of the sequence caption: "us" below 3.3 is only written as
    // words, without the application's own type list, "jp" shows the raw code, and the remaining
    // regions get a type instead of a date.
    QString typeText;
    if (region == QLatin1String("us")) {
        typeText = VersionNumber(s->M1DTDVersion) >= 3.3 ? us33SubmissionTypes(Doc, s)
                                                         : getFormatedSubmissionType(s->SubmissionType);
    } else if (region == QLatin1String("tw")) {
        typeText = s->TWSubmInfo ? getFormatedSubmissionType(s->TWSubmInfo->SubmType) : QString();
    } else if (region == QLatin1String("eu")) {
        typeText = GetFormatEUSubmissionType(Doc, s);
    } else if (region == QLatin1String("ch")) {
        typeText = GetCHSubmTypesDisp(settings, appTypes, s->SubmissionType);
    } else if (region == QLatin1String("gc")) {
        typeText = GetGCSubmTypesDisp(settings, appTypes, s->SubmissionType);
    } else if (region == QLatin1String("ca")) {
        typeText = GetCASubmTypeDisp(settings, appTypes, s->SubmissionType);
    } else if (region == QLatin1String("jp")) {
        typeText = s->SubmissionType;
    } else {
        typeText = getFormatedSubmissionType(Doc, s->SubmissionType, region);
    }
    typeText = removeFinalComma(typeText);

    // Sequences of "tw" carry their date in TWSubmInfo, the others in SubmissionDate.
    const QString dateText = getFormattedSubmissionDate(
        region == QLatin1String("tw") ? (s->TWSubmInfo ? s->TWSubmInfo->SubmDate : QString()) : s->SubmissionDate);

    // A leaf that deletes a document shows the bracketed word for deletion in the interface
    // language instead of its own title.
    QString title = leaf.title;
    if (leaf.operation == QLatin1String("delete"))
        title = QLatin1Char('[') + LangText("str.delete.Upper") + QLatin1Char(']');

    TItemNodeTexts& texts = ItemNodeInfo->EditTexts();
    // Date and type are stored whatever the flags say; the flags only govern the returned caption.
    texts.colorSDateText = dateText;
    texts.colorSTypeText = typeText;

    QString suffix = QStringLiteral(" <");
    if (ConfigItem.ShowSequence && !IsBlankText(s->SequenceNumber)) {
        suffix += s->SequenceNumber;
        texts.colorSequenceText = s->SequenceNumber;
    }
    if (ConfigItem.ShowSubmissionDate && !IsBlankText(dateText)) suffix += QLatin1Char('/') + dateText;
    if (ConfigItem.ShowSubmissionType && !IsBlankText(typeText)) suffix += QLatin1Char('/') + typeText;
    // The two replacements below tidy up after missing parts. Without a sequence, " </2012-05-14>"
    // becomes " <2012-05-14>"; with no parts at all, " <>" is removed and only the title remains.
    suffix += QLatin1Char('>');
    suffix.replace(QStringLiteral(" <>"), QString());
    suffix.replace(QStringLiteral("</"), QStringLiteral("<"));
    return title + suffix;
}

QString getFormattedSubmissionDate(const QString& dateStr)
{
    if (dateStr.isEmpty()) return QString();
    if (dateStr.contains(QLatin1Char('-'))) {
        // Only the nine-character form, such as "14-May-12", is taken apart: day at 0, month at 3,
        // year at 7. "2012-05-14" has ten characters and is returned as it is.
        if (dateStr.size() != 9) return dateStr;
        const QString monthText = dateStr.mid(3, 3);
        // Starts as the original text, so a month name that is not in the table is kept as
        // written.
        QString month = monthText;
        for (int i = 0; i < 12; ++i)
            if (monthText.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
                month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Two-digit years are placed in 2000 to 2099.
        return QStringLiteral("20") + dateStr.mid(7, 2) + QLatin1Char('-') + month + QLatin1Char('-')
            + dateStr.mid(0, 2);
    }
    // Expects eight digits in the order year, month, day. The length is not checked; mid() returns
    // fewer characters for a shorter text instead of failing.
    return dateStr.mid(0, 4) + QLatin1Char('-') + dateStr.mid(4, 2) + QLatin1Char('-') + dateStr.mid(6, 2);
}

// The results are positions in the image list of the trees, so they must change together with that
// list. Endings are tested with their dot and without regard to case.
int GetImageIndex(const QString& url)
{
    QString name = url;
    // An address may end in a closing brace, which would hide the extension: "a.pdf}" has to be
    // matched as "a.pdf".
    if (name.endsWith(QLatin1Char('}'))) name.chop(1);
    auto ends = [&](std::initializer_list<const char*> endings) {
        for (const char* e : endings)
            if (name.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return true;
        return false;
    };
    if (ends({".pdf"})) return 2;
    if (ends({".doc", ".docx"})) return 3;
    if (ends({".xml"})) return 4;
    if (ends({".xpt", ".sas"})) return 5;
    if (ends({".zip", ".rar"})) return 11;
    if (ends({".txt"})) return 15;
    // RTF shares icon 3 with the Word formats.
    if (ends({".rtf"})) return 3;
    if (ends({".htm", ".html"})) return 22;
    if (ends({".xls", ".xlsx"})) return 23;
    if (ends({".jpg", ".jpeg"})) return 24;
    if (ends({".gif"})) return 25;
    if (ends({".png"})) return 26;
    // The icon for endings that no test above knows, including addresses without an extension.
    return 12;
}

// Uses a different image list from GetImageIndex, so the numbers are not interchangeable: 11 is a
// Word document here and an archive there.
int GetImageIndexForNotes(const QString& url)
{
    // Four characters are enough for both lengths of extension: ".doc" and the "docx" of ".docx"
    // both contain "doc". Lower-casing here lets the tests below compare plainly.
    const QString tail = url.right(4).toLower();
    auto has = [&](std::initializer_list<const char*> parts) {
        for (const char* p : parts)
            if (tail.contains(QLatin1String(p))) return true;
        return false;
    };
    if (has({"pdf"})) return 10;
    if (has({"doc"})) return 11;
    if (has({"xml"})) return 12;
    if (has({"xpt"})) return 13;
    if (has({"zip"})) return 14;
    if (has({"txt", "rtf"})) return 15;
    if (has({"htm", "html"})) return 16;
    if (has({"xls"})) return 17;
    if (has({"jpg", "jpeg"})) return 18;
    if (has({"gif"})) return 19;
    if (has({"png"})) return 20;
    // Also reached by ".sas" and ".rar", which have icons of their own only in GetImageIndex.
    return 21;
}

QString GetEUEnvelopECTDNumbers(const TOpenedApplication& Doc, const TEuEnvelope* EuEnvelope)
{
    // Read before the envelope is looked at, so the document must have an ApplicationInfo whatever
    // the envelope is.
    const QString folder = Doc.ApplicationInfo->AppFolderName;
    if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(EuEnvelope)) {
        if (e20->ApplicationNumbers.isEmpty()) return folder;
        QString text;
        for (const QString& n : e20->ApplicationNumbers) text += n + QLatin1Char(' ');
        return text;
    }
    if (dynamic_cast<const TEU30Envelope*>(EuEnvelope)) return folder;
    // Reached for a null envelope as well, because dynamic_cast of a null pointer gives null.
    return QString();
}

QString GetEUEnvelopSeqNumber(const TEuEnvelope* EuEnvelope)
{
    if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(EuEnvelope)) return e20->SeqNumber;
    if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(EuEnvelope)) return e30->SeqNumber;
    return QString();
}

// The region comes from whatever is open: the sequence for a single submission, the application
// for a whole one. If nothing is open, or the matching record is absent, the US file is used.
QString GetSectionFilterSettingsFileName(const TOpenedApplication& Doc)
{
    const TBackboneInfoManager* BackboneInfoManager = Doc.BackboneInfoManager;
    const TSubmissionInfo* SubmissionInfo = Doc.SubmissionInfo;
    const TApplicationInfo* ApplicationInfo = Doc.ApplicationInfo;
    QString region;
    const TBackboneType type = BackboneInfoManager ? BackboneInfoManager->BackboneType : btNone;
    if (type == btSubmission && SubmissionInfo)
        region = SubmissionInfo->Region;
    else if (type == btApplication && ApplicationInfo)
        region = ApplicationInfo->Region;
    else
        return QStringLiteral("US_FiltersSettings.xml");

    if (region == QLatin1String("eu")) return QStringLiteral("EU_FiltersSettings.xml");
    if (region == QLatin1String("ch")) return QStringLiteral("CH_FiltersSettings.xml");
    if (region == QLatin1String("za")) return QStringLiteral("ZA_FiltersSettings.xml");
    if (region == QLatin1String("gc")) return QStringLiteral("GC_FiltersSettings.xml");
    // The manager cannot be null here: without one the type is btNone and the function has already
    // returned. This is the only region whose file also depends on the encoding of the backbone.
    if (region == QLatin1String("tw"))
        return BackboneInfoManager->BackboneEncoding.toLower() == QLatin1String("big5")
            ? QStringLiteral("TW_FiltersSettings-TW.xml")
            : QStringLiteral("TW_FiltersSettings-EN.xml");
    if (region == QLatin1String("ca")) return QStringLiteral("CA_FiltersSettings.xml");
    if (region == QLatin1String("jp")) return QStringLiteral("JP_FiltersSettings.xml");
    if (region == QLatin1String("au")) return QStringLiteral("AU_FiltersSettings.xml");
    if (region == QLatin1String("th")) return QStringLiteral("TH_FiltersSettings.xml");
    // Serves "us" as well as an empty region or one not listed above.
    return QStringLiteral("US_FiltersSettings.xml");
}

QString GetSectionPathName(const TSectionInfo* SectionInfo)
{
    if (!SectionInfo) return QString();
    QString name = SectionInfo->TagName;
    // Values are appended in list order, so the same attributes in another order give another
    // name: tag "m3" with "A" and "B" gives "m3_A_B".
    for (const TPropertyValueObject* p : SectionInfo->PropertyValueObjectList)
        if (p && !p->Value.isEmpty()) name += QLatin1Char('_') + p->Value;
    return name;
}
