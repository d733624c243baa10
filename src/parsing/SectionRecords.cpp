// Section records made from section elements, the EU stand-in envelopes of country sections,
// and the study-tagging-file leaf test.

#include "parsing/ApplicationReader.h"

#include "foundation/DisplayLookups.h"
#include "parsing/Envelopes.h"
#include "parsing/SequenceReadScope.h"
#include "common/FileKinds.h"

#include <algorithm>

namespace {

// An issue date shown as month/day/year. Written as "yyyymmdd" or "yyyy-mm-dd"; any other form
// (a year alone, a date in words) is shown as written rather than cut into pieces.
QString issueDateDisplay(const QString& date)
{
    // Reads without a bounds check, so the callers below test the length first and rely on &&
    // stopping there.
    const auto digits = [&date](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i)
            if (date[i] < QLatin1Char('0') || date[i] > QLatin1Char('9')) return false;
        return true;
    };
    qsizetype monthAt = 0;
    // "20240315" puts the month at 4 and "2024-03-15" puts it at 5; both give "03/15/2024". Only
    // digits and separators are checked, so a month of 13 passes through.
    if (date.size() == 8 && digits(0, 8))
        monthAt = 4;
    else if (date.size() == 10 && digits(0, 4) && date[4] == QLatin1Char('-') && digits(5, 2)
             && date[7] == QLatin1Char('-') && digits(8, 2))
        monthAt = 5;
    else
        return date;
    // The day is the last two characters in both accepted forms, so it needs no case of its own.
    const qsizetype dayAt = date.size() - 2;
    return date.mid(monthAt, 2) + QLatin1Char('/') + date.mid(dayAt, 2) + QLatin1Char('/') + date.left(4);
}

} // namespace

// Takes a section already made for this element when there is one, else builds it: the names
// first, then one property per displayed attribute, whose values are also appended to
// CompositeName. With `euStubCountry` given, a newly built EU country section reports its country
// code there instead of adding the stub envelope itself.
TSectionInfo* TApplicationReader::CreateSectionInfo(const xml::Node& Node, TSubmissionInfo* SubmInfo,
                                                    std::optional<QString>* euStubCountry)
{
    // An entry made ahead counts only for the same submission; otherwise it stays in the map and
    // the section is built afresh. Its stub envelope is added now, when the section is taken, and
    // the entry is erased so that it is handed out once.
    if (m_sectionsAhead && Node) {
        const auto made = m_sectionsAhead->ByElement.constFind(Node.raw());
        if (made != m_sectionsAhead->ByElement.cend() && made->Submission == SubmInfo) {
            TSectionInfo* section = made->Section;
            if (made->EuStubCountry) AddEUStubEnvelope(SubmInfo, *made->EuStubCountry);
            m_sectionsAhead->ByElement.erase(made);
            ++m_sectionsAhead->Taken;
            return section;
        }
    }
    auto* section = ReadingStore().New<TSectionInfo>();
    section->SubmInfo = SubmInfo;
    section->TagName = Node.name();
    // Any kind of child node counts here, text included, not just elements.
    section->EmptySection = !Node.firstChild();

    QString region;
    if (SubmInfo)
        region = SubmInfo->Region;
    else if (BackboneInfoManager->BackboneType == btSubmission)
        region = LastSequenceForReader(*this) ? LastSequenceForReader(*this)->Region : QString();
    else
        region = ApplicationRegionForReader(*this);

    // A node-extension is named by its own "title" child, not by the title list; without that
    // child both names stay as the new record has them.
    if (section->TagName == QLatin1String("node-extension")) {
        const xml::Node title = Node.firstChildElement(QStringLiteral("title"));
        if (title) {
            section->FriendlyName = title.text();
            section->CompositeName = section->FriendlyName;
        }
    } else {
        section->FriendlyName = GetTitleFromTitleList(section->TagName, region, false);
        section->CompositeName = section->FriendlyName;
    }
    // Must come before the isSpecific test below, which compares with the capitalised form.
    if (section->FriendlyName == QLatin1String("specific")) {
        section->FriendlyName = QStringLiteral("Specific");
        section->CompositeName = section->FriendlyName;
    }

    if (!Node || Node.attributes().isEmpty()) return section;

    const bool isSpecific = section->FriendlyName == QLatin1String("Specific");
    QStringList shownNames;
    if (isSpecific) {
        shownNames.append(QStringLiteral("country"));
    } else if (const StringList* names = m_catalog.DisplayNameListOf(region)) {
        // Catalog names have the form "tag|attribute": for the tag "abc", the name "abc|xyz" makes
        // the attribute "xyz" shown.
        const QString prefix = section->TagName + QLatin1Char('|');
        for (int i = 0; i < names->count(); ++i) {
            const QString key = names->nameAt(i);
            if (key.startsWith(prefix)) shownNames.append(key.mid(prefix.size()));
        }
    }

    const auto attributes = Node.attributes();
    const TUS33Features& us33 = UserSettings->US33Feature;
    QString suffix = QStringLiteral(" <");
    for (const QString& attrName : shownNames) {
        // The catalog's order, not the element's, decides the order of the properties and of the
        // suffix; an attribute the element lacks is skipped.
        const auto it =
            std::find_if(attributes.cbegin(), attributes.cend(), [&](const auto& a) { return a.first == attrName; });
        if (it == attributes.cend()) continue;
        auto* property = ReadingStore().New<TPropertyValueObject>();
        property->PropertyName = attrName;
        if (isSpecific) {
            property->DisplayName = QStringLiteral("Country");
            property->Value = GetDestinationCodeDisp(*UserSettings, it->second);
            // The envelope is keyed by the code as written in the attribute, not by the display
            // text just put in Value.
            if (region == QLatin1String("eu")) {
                if (euStubCountry)
                    *euStubCountry = it->second;
                else
                    AddEUStubEnvelope(SubmInfo, it->second);
            }
        } else {
            property->DisplayName = GetAttrDisplayName(section->TagName, attrName, region);
            property->Value = it->second;
        }
        // A blank value still gets its property record below, but adds nothing to the suffix.
        property->Value = property->Value.trimmed();
        if (!property->Value.isEmpty()) {
            if (attrName == QLatin1String("form-type"))
                property->Value = GetDisplayByCode(property->Value, us33.FormTypes);
            else if (attrName == QLatin1String("promotional-material-audience-type"))
                property->Value = GetDisplayByCode(property->Value, us33.PromotionalMaterialAudienceTypes);
            else if (attrName == QLatin1String("promotional-material-doc-type"))
                property->Value = GetDisplayByCode(property->Value, us33.PromotionalMaterialDocTypes);
            else if (attrName == QLatin1String("promotional-material-type"))
                property->Value = GetDisplayByCode(property->Value, us33.PromotionalMaterialTypes);
            else if (attrName == QLatin1String("issue-date"))
                property->Value = issueDateDisplay(property->Value);
            suffix += property->Value + QStringLiteral(", ");
        }
        section->PropertyValueObjectList.push_back(property);
    }
    // Values A and B give " <A, B, >", which becomes " <A, B>". With no value shown the suffix is
    // " <>", and CompositeName is left as it was.
    suffix += QLatin1Char('>');
    suffix = WideStrReplace(suffix, QStringLiteral(", >"), QStringLiteral(">"), rfReplaceAll);
    if (suffix != QLatin1String(" <>")) section->CompositeName += suffix;
    return section;
}

// Adds an envelope filled from the sequence's own values for a country that has none. Calling it
// again for the same country changes nothing, as the first call's envelope is then found.
void TApplicationReader::AddEUStubEnvelope(TSubmissionInfo* SubmInfo, const QString& Country)
{
    if (!SubmInfo) return;
    // An envelope of either type blocks the stub, whatever the sequence's version.
    for (const TEuEnvelope* env : SubmInfo->EuEnvelopeList) {
        if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(env); e20 && e20->Country == Country) return;
        if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(env); e30 && e30->Country == Country) return;
    }
    const QString& version = SubmInfo->M1DTDVersion;
    // The version decides the type: one that EU30MapVersion knows gets the 3.0 form, any other
    // that sorts as text below "3.0" the 2.0 form, and the rest get no envelope.
    if (!EU30MapVersion(version).isEmpty()) {
        auto* env = ReadingStore().New<TEU30Envelope>();
        env->Country = Country;
        env->SeqNumber = SubmInfo->SequenceNumber;
        // The 3.0 form keeps the submission type in a nested object owned by the envelope, so that
        // object must exist before SubType is set.
        env->Submission = std::make_unique<TEU30Submission>();
        env->Submission->SubType = SubmInfo->SubmissionType;
        env->SubmissionDesc = SubmInfo->SequenceDescription;
        env->Applicant = SubmInfo->Applicant;
        SubmInfo->EuEnvelopeList.push_back(env);
    } else if (version.compare(QLatin1String("3.0")) < 0) {
        auto* env = ReadingStore().New<TEu20Envelope>();
        env->Country = Country;
        env->SeqNumber = SubmInfo->SequenceNumber;
        env->SubmissionType = SubmInfo->SubmissionType;
        env->SubmissionDesc = SubmInfo->SequenceDescription;
        env->Applicant = SubmInfo->Applicant;
        SubmInfo->EuEnvelopeList.push_back(env);
    }
}

bool IsSTFLeaf(const TLeafInfo* LeafInfo)
{
    // The .xml ending is required in any letter case; after that one of three signs is enough:
    // either version text starting with "STF", or "stf" within the reference. Those three are
    // case-sensitive.
    if (!LeafInfo) return false;
    if (!LeafInfo->url.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) return false;
    return LeafInfo->application_version().startsWith(QLatin1String("STF"))
        || LeafInfo->Extras().version.startsWith(QLatin1String("STF"))
        || LeafInfo->xlink_href.contains(QLatin1String("stf"));
}
