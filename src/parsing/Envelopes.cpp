/*
 * Reads a Taiwanese submission envelope from XML, maps EU 3.0 version strings to the ones the
 * program tells apart, and describes the regional envelope classes as tables of named fields. The
 * two parts meet in TTWSubmission: FromXML fills its members, and the last table lists those same
 * members by name. Nested objects such as a Swiss galenic form or an Australian code block have
 * tables of their own, while the envelope's table only points at the member holding them. A field
 * added to a class therefore needs an entry here as well, and for Taiwan also a branch in FromXML.
 * Nothing is shared between calls; each function works only on its arguments and the object's own
 * members.
 */
#include "parsing/Envelopes.h"

#include "foundation/Xml.h"

using namespace recordfields;

// Folds the 3.0 family into two results: "3.0" stays "3.0", and "3.0.1" to "3.0.4" all become
// "3.0.1". Everything else gives a null string, so a caller can test the result with isEmpty() to
// learn that the version is not of this family. The comparison is exact and case-sensitive, with
// no trimming: "3.0.10" or "3.0 " does not match.
QString EU30MapVersion(const QString& version)
{
    // Tested apart from the list below because plain 3.0 must stay distinct from its later
    // revisions.
    if (version == QLatin1String("3.0")) return version;
    // A further revision to be treated like 3.0.1 only needs its string added here; the loop takes
    // its length from the array.
    static const char* const later[] = {"3.0.1", "3.0.2", "3.0.3", "3.0.4"};
    // For "3.0.3" the third entry matches and the result is "3.0.1"; the matched revision itself
    // is not reported back.
    for (const char* v : later)
        if (version == QLatin1String(v)) return QStringLiteral("3.0.1");
    // Reached for an empty string, for other major versions and for revisions not in the list,
    // such as "3.0.5".
    return QString();
}

// Walks the children of `node` and copies element texts and attributes into the members; the name
// of `node` itself is not checked. Single-value members are overwritten, but ProductNameList and
// RelatedSeqNumList are only appended to and nothing is cleared first. Call it on a fresh object:
// a second call on the same one would list every product and related sequence twice.
void TTWSubmission::FromXML(const xml::Node& node)
{
    // The three sections may come in any order, since each is recognised by name alone. Elements
    // with other names are skipped silently, and a section that is absent leaves its members as
    // they were.
    for (const xml::Node& child : node.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("applicant-info")) {
            // Only direct children are looked at, so a company name nested one level deeper would
            // not be found.
            for (const xml::Node& item : child.childElements()) {
                if (item.name() == QLatin1String("company-name")) {
                    // Assignment, so when the element is repeated the last one wins.
                    CompanyName = item.text();
                } else if (item.name() == QLatin1String("date-of-submission")) {
                    // The date is taken from the "date" children and not from the text of
                    // "date-of-submission" itself. With two "date" children the second one's text
                    // remains; with none, SubmDate keeps its earlier value. The text is stored as
                    // written, without parsing or checking it as a date.
                    for (const xml::Node& date : item.childElements(QStringLiteral("date"))) SubmDate = date.text();
                }
            }
        } else if (name == QLatin1String("product-description")) {
            // The two kinds of item are kept differently: one application number per submission,
            // but any number of product names.
            for (const xml::Node& item : child.childElements()) {
                if (item.name() == QLatin1String("application-number")) {
                    // A later application number replaces an earlier one, unlike the product names
                    // below.
                    ApplicationNum = item.text();
                } else if (item.name() == QLatin1String("prod-name")) {
                    // A new object for each "prod-name" element, so repeated names are all kept,
                    // in document order and with duplicates.
                    auto product = std::make_unique<TProductName>();
                    product->ProdName = item.text();
                    // The name is the element's text while the type is an attribute on the same
                    // element, so both are read from `item`.
                    product->ProdType = item.attribute(QStringLiteral("type"));
                    // Ownership passes to the list here. `product` is null after the move, so its
                    // members must be filled before this line.
                    ProductNameList.push_back(std::move(product));
                }
            }
        } else if (name == QLatin1String("application-information")) {
            // The application type sits on the section element itself; the submission, supplement
            // and other types are attributes one level down, on "submission".
            ApplicationType = child.attribute(QStringLiteral("application-type"));
            // All "submission" children are read into the same members. Given two of them with
            // sequence numbers 0001 and 0002 and related numbers 0000 and 0001, SequenceNum ends
            // as "0002" and RelatedSeqNumList as 0000, 0001: single values come from the last
            // element, related numbers from both.
            for (const xml::Node& submission : child.childElements(QStringLiteral("submission"))) {
                SubmType = submission.attribute(QStringLiteral("submission-type"));
                SupplementType = submission.attribute(QStringLiteral("supplement-type"));
                OtherType = submission.attribute(QStringLiteral("other-type"));
                // Sequence numbers are child elements, not attributes, hence this second step
                // after the three types. Their texts are stored as strings, so leading zeros
                // survive.
                for (const xml::Node& item : submission.childElements()) {
                    // Whole names are compared, so "related-sequence-number" cannot be taken for
                    // "sequence-number", whichever is tested first.
                    if (item.name() == QLatin1String("sequence-number"))
                        SequenceNum = item.text();
                    else if (item.name() == QLatin1String("related-sequence-number"))
                        RelatedSeqNumList.append(item.text());
                }
            }
        }
    }
}

// Appends one pair of class name and field table for each envelope class and each of its helper
// classes. Existing entries of `t` are kept and repeats are not looked for, so calling it twice on
// one vector would add every class twice. TextField is used for a single text, TextListField for a
// list of texts, ObjectField for one nested object and ObjectListField for several. The compiler
// checks the member pointer but not the quoted name beside it, so a renamed member needs its
// string changed by hand.
void AddEnvelopeFieldTables(std::vector<std::pair<QString, TFieldTable>>& t)
{
    // EU
    t.push_back({QStringLiteral("TEuEnvelope"), {}});
    // The submission's type, number, mode and tracking numbers are plain fields of the envelope
    // here; the 3.0 envelope moves such data into a nested Submission object.
    t.push_back({TEu20Envelope::StaticClassName(),
                 {
                     TextField("Country", &TEu20Envelope::Country),
                     TextListField("ApplicationNumbers", &TEu20Envelope::ApplicationNumbers),
                     TextField("Applicant", &TEu20Envelope::Applicant),
                     TextField("AgencyCode", &TEu20Envelope::AgencyCode),
                     TextListField("AgencyNames", &TEu20Envelope::AgencyNames),
                     TextListField("Atcs", &TEu20Envelope::Atcs),
                     TextField("SubmissionType", &TEu20Envelope::SubmissionType),
                     TextField("ProcedureType", &TEu20Envelope::ProcedureType),
                     TextListField("InventedNames", &TEu20Envelope::InventedNames),
                     TextListField("Inns", &TEu20Envelope::Inns),
                     TextField("SeqNumber", &TEu20Envelope::SeqNumber),
                     TextListField("RelatedSeqNumbers", &TEu20Envelope::RelatedSeqNumbers),
                     TextField("SubmissionDesc", &TEu20Envelope::SubmissionDesc),
                     TextListField("TrackingNumbers", &TEu20Envelope::TrackingNumbers),
                     TextField("SubmissionNumber", &TEu20Envelope::SubmissionNumber),
                     TextField("SubmissionMode", &TEu20Envelope::SubmissionMode),
                 }});
    // Holds only a list of numbers, reached from the envelope in two steps: Submission, then
    // ProcedureTracking.
    t.push_back({TProcedureTracking::StaticClassName(),
                 {
                     TextListField("TrackNumbers", &TProcedureTracking::TrackNumbers),
                 }});
    // The middle level of the 3.0 structure: three texts of its own and the tracking object
    // described just above.
    t.push_back({TEU30Submission::StaticClassName(),
                 {
                     TextField("SubType", &TEU30Submission::SubType),
                     TextField("SubMode", &TEU30Submission::SubMode),
                     TextField("SubNumber", &TEU30Submission::SubNumber),
                     ObjectField("ProcedureTracking", &TEU30Submission::ProcedureTracking),
                 }});
    // Submission is a single object, not a list, so an envelope carries one. SubmissionUnitType
    // belongs to the envelope itself and is separate from the SubType inside Submission.
    t.push_back({TEU30Envelope::StaticClassName(),
                 {
                     TextField("Country", &TEU30Envelope::Country),
                     TextField("Identifier", &TEU30Envelope::Identifier),
                     ObjectField("Submission", &TEU30Envelope::Submission),
                     TextField("SubmissionUnitType", &TEU30Envelope::SubmissionUnitType),
                     TextField("SeqNumber", &TEU30Envelope::SeqNumber),
                     TextField("Applicant", &TEU30Envelope::Applicant),
                     TextField("AgencyCode", &TEU30Envelope::AgencyCode),
                     TextField("ProcedureType", &TEU30Envelope::ProcedureType),
                     TextListField("InventedNames", &TEU30Envelope::InventedNames),
                     TextListField("Inns", &TEU30Envelope::Inns),
                     TextListField("RelatedSeqNumbers", &TEU30Envelope::RelatedSeqNumbers),
                     TextField("SubmissionDesc", &TEU30Envelope::SubmissionDesc),
                     TextListField("ApplicationNumbers", &TEU30Envelope::ApplicationNumbers),
                 }});

    // Switzerland
    t.push_back({TGalenicName::StaticClassName(),
                 {
                     TextField("Language", &TGalenicName::Language),
                     TextField("Name", &TGalenicName::Name),
                 }});
    // Has both a list of plain texts, GalenicNames, and one GalenicName object that adds a
    // language to the name. They are separate members, and a change to one does not reach the
    // other.
    t.push_back({TGalenicForm::StaticClassName(),
                 {
                     TextField("Name", &TGalenicForm::Name),
                     TextField("SwissmedicNumber", &TGalenicForm::SwissmedicNumber),
                     TextListField("GalenicNames", &TGalenicForm::GalenicNames),
                     ObjectField("GalenicName", &TGalenicForm::GalenicName),
                 }});
    // SubmissionType is a text list here, whereas the EU 2.0, Gulf and Canadian tables have a
    // single text under that name. Code that handles several regions cannot treat the field alike.
    t.push_back({TCHEnvelope::StaticClassName(),
                 {
                     TextField("Country", &TCHEnvelope::Country),
                     TextListField("ApplicationNumbers", &TCHEnvelope::ApplicationNumbers),
                     TextField("SubmissionDesc", &TCHEnvelope::SubmissionDesc),
                     TextListField("InventedNames", &TCHEnvelope::InventedNames),
                     TextField("DmfNumber", &TCHEnvelope::DmfNumber),
                     TextField("PmfNumber", &TCHEnvelope::PmfNumber),
                     TextListField("Inns", &TCHEnvelope::Inns),
                     TextField("Applicant", &TCHEnvelope::Applicant),
                     TextField("DmfHolder", &TCHEnvelope::DmfHolder),
                     TextField("PmfHolder", &TCHEnvelope::PmfHolder),
                     TextField("Agency", &TCHEnvelope::Agency),
                     TextListField("SubmissionType", &TCHEnvelope::SubmissionType),
                     TextField("Paragraph13Ltp", &TCHEnvelope::Paragraph13Ltp),
                     TextField("Paragraph13Tpa", &TCHEnvelope::Paragraph13Tpa),
                     TextField("ECTDSequence", &TCHEnvelope::ECTDSequence),
                     TextListField("RelatedECTDSequences", &TCHEnvelope::RelatedECTDSequences),
                     ObjectListField("GalenicForms", &TCHEnvelope::GalenicForms),
                 }});

    // Gulf Cooperation Council
    t.push_back({QStringLiteral("TGCEnvelope"), {}});
    // These thirteen fields all return in the 1.5 table under the same names and kinds.
    t.push_back({TGC10Envelope::StaticClassName(),
                 {
                     TextField("Country", &TGC10Envelope::Country),
                     TextListField("ApplicationNumbers", &TGC10Envelope::ApplicationNumbers),
                     TextField("Applicant", &TGC10Envelope::Applicant),
                     TextField("AgencyCode", &TGC10Envelope::AgencyCode),
                     TextField("SubmissionType", &TGC10Envelope::SubmissionType),
                     TextField("ProcedureType", &TGC10Envelope::ProcedureType),
                     TextListField("InventedNames", &TGC10Envelope::InventedNames),
                     TextField("SequenceNumber", &TGC10Envelope::SequenceNumber),
                     TextField("SubmissionDesc", &TGC10Envelope::SubmissionDesc),
                     TextListField("Atcs", &TGC10Envelope::Atcs),
                     TextListField("Inns", &TGC10Envelope::Inns),
                     TextListField("RelatedSequences", &TGC10Envelope::RelatedSequences),
                     TextField("TrackingNumber", &TGC10Envelope::TrackingNumber),
                 }});
    // The 1.0 fields plus SubmissionUnitType, written out in full and not built with Concat as the
    // Thai tables are. A change to a shared field has to be made in both tables.
    t.push_back({TGC15Envelope::StaticClassName(),
                 {
                     TextField("Country", &TGC15Envelope::Country),
                     TextListField("ApplicationNumbers", &TGC15Envelope::ApplicationNumbers),
                     TextField("Applicant", &TGC15Envelope::Applicant),
                     TextField("AgencyCode", &TGC15Envelope::AgencyCode),
                     TextField("SubmissionType", &TGC15Envelope::SubmissionType),
                     TextField("SubmissionUnitType", &TGC15Envelope::SubmissionUnitType),
                     TextField("ProcedureType", &TGC15Envelope::ProcedureType),
                     TextListField("InventedNames", &TGC15Envelope::InventedNames),
                     TextField("SequenceNumber", &TGC15Envelope::SequenceNumber),
                     TextField("SubmissionDesc", &TGC15Envelope::SubmissionDesc),
                     TextListField("Atcs", &TGC15Envelope::Atcs),
                     TextListField("Inns", &TGC15Envelope::Inns),
                     TextListField("RelatedSequences", &TGC15Envelope::RelatedSequences),
                     TextField("TrackingNumber", &TGC15Envelope::TrackingNumber),
                 }});

    // South Africa
    t.push_back({TEfficacy::StaticClassName(),
                 {
                     TextField("Desc", &TEfficacy::Desc),
                     TextField("DataType", &TEfficacy::DataType),
                 }});
    // Used by both South African envelopes: 1.0 holds one of these objects, 2.1 a list of them.
    t.push_back({TZASubmission::StaticClassName(),
                 {
                     TextField("SubmissionType", &TZASubmission::SubmissionType),
                     ObjectListField("Efficacies", &TZASubmission::Efficacies),
                 }});
    // Despite the plural names, both fields are single texts, not lists.
    t.push_back({TMultipleApplication::StaticClassName(),
                 {
                     TextField("ProprietaryNames", &TMultipleApplication::ProprietaryNames),
                     TextField("DateOfApplications", &TMultipleApplication::DateOfApplications),
                 }});
    // The 2.1 counterpart of the table above: ApplicationNumbers takes the place of
    // DateOfApplications.
    t.push_back({TZA21MultipleApplication::StaticClassName(),
                 {
                     TextField("ProprietaryNames", &TZA21MultipleApplication::ProprietaryNames),
                     TextField("ApplicationNumbers", &TZA21MultipleApplication::ApplicationNumbers),
                 }});
    // An empty table under the general name; the fields are listed in full under the two versioned
    // envelopes that follow.
    t.push_back({QStringLiteral("TZAEnvelope"), {}});
    // ZASubmission is a single object here. The field changes both its name and its kind in 2.1,
    // so a lookup by "ZASubmission" finds nothing there.
    t.push_back({TZA10Envelope::StaticClassName(),
                 {
                     TextListField("ApplicationNumbers", &TZA10Envelope::ApplicationNumbers),
                     TextField("Applicant", &TZA10Envelope::Applicant),
                     TextListField("ProprietaryNames", &TZA10Envelope::ProprietaryNames),
                     TextListField("DosageForms", &TZA10Envelope::DosageForms),
                     TextListField("Inns", &TZA10Envelope::Inns),
                     TextField("SequenceNumber", &TZA10Envelope::SequenceNumber),
                     ObjectField("ZASubmission", &TZA10Envelope::ZASubmission),
                     TextListField("RelatedSequences", &TZA10Envelope::RelatedSequences),
                     ObjectListField("MultipleApplications", &TZA10Envelope::MultipleApplications),
                 }});
    // Differs from the 1.0 table in ZASubmissions, a list in place of the single object, and in
    // the class of its MultipleApplications items, which carry application numbers instead of
    // dates.
    t.push_back({TZA21Envelope::StaticClassName(),
                 {
                     TextListField("ApplicationNumbers", &TZA21Envelope::ApplicationNumbers),
                     TextField("Applicant", &TZA21Envelope::Applicant),
                     TextListField("ProprietaryNames", &TZA21Envelope::ProprietaryNames),
                     TextListField("DosageForms", &TZA21Envelope::DosageForms),
                     TextListField("Inns", &TZA21Envelope::Inns),
                     TextField("SequenceNumber", &TZA21Envelope::SequenceNumber),
                     ObjectListField("ZASubmissions", &TZA21Envelope::ZASubmissions),
                     TextListField("RelatedSequences", &TZA21Envelope::RelatedSequences),
                     ObjectListField("MultipleApplications", &TZA21Envelope::MultipleApplications),
                 }});

    // Australia
    t.push_back({TAU30Data::StaticClassName(),
                 {
                     TextField("UseAttribute", &TAU30Data::UseAttribute),
                     TextField("DataValue", &TAU30Data::DataValue),
                 }});
    // One table for four class names. Its pointers refer to members of TAU30CodeBlock, so it fits
    // the other three only as long as they inherit these fields from that class.
    const TFieldTable codeBlock = {
        TextField("CodeVersion", &TAU30CodeBlock::CodeVersion),
        TextField("Code", &TAU30CodeBlock::Code),
        ObjectListField("Datas", &TAU30CodeBlock::Datas),
    };
    // The general class is entered by a quoted name, which the compiler cannot check against the
    // class; the three below take theirs from StaticClassName().
    t.push_back({QStringLiteral("TAU30CodeBlock"), codeBlock});
    t.push_back({TAU30SequenceType::StaticClassName(), codeBlock});
    t.push_back({TAU30RegActivityLead::StaticClassName(), codeBlock});
    t.push_back({TAU30SequenceDescription::StaticClassName(), codeBlock});
    // SequenceType, RegActivityLead and SequenceDescription are objects with a code and its
    // version, not plain texts as in the Thai tables.
    t.push_back({TAU30Envelope::StaticClassName(),
                 {
                     TextField("eSubID", &TAU30Envelope::eSubID),
                     TextField("Applicant", &TAU30Envelope::Applicant),
                     TextListField("Aans", &TAU30Envelope::Aans),
                     TextListField("ProductNames", &TAU30Envelope::ProductNames),
                     TextListField("ArtgNumbers", &TAU30Envelope::ArtgNumbers),
                     ObjectField("SequenceType", &TAU30Envelope::SequenceType),
                     ObjectField("RegActivityLead", &TAU30Envelope::RegActivityLead),
                     TextField("SequenceNumber", &TAU30Envelope::SequenceNumber),
                     ObjectField("SequenceDescription", &TAU30Envelope::SequenceDescription),
                     TextField("RelatedSequenceNumber", &TAU30Envelope::RelatedSequenceNumber),
                 }});

    // Thailand
    const TFieldTable thBase = {
        TextField("ESubmissionID", &TTHEnvelope::ESubmissionID),
        TextField("SequenceType", &TTHEnvelope::SequenceType),
        TextField("SequenceNumber", &TTHEnvelope::SequenceNumber),
        TextField("RelatedSequence", &TTHEnvelope::RelatedSequence),
    };
    // The four common fields also stand alone under the general name, so they can be found without
    // knowing the version.
    t.push_back({QStringLiteral("TTHEnvelope"), thBase});
    // Nine fields in all: the four common ones and five of its own. A field wanted in both Thai
    // versions belongs in thBase, one for a single version in that version's list.
    t.push_back({TTH092Envelope::StaticClassName(),
                 Concat(thBase,
                        {
                            TextField("RegActivityLead", &TTH092Envelope::RegActivityLead),
                            TextListField("ProductNames", &TTH092Envelope::ProductNames),
                            TextField("Licensee", &TTH092Envelope::Licensee),
                            TextListField("Inns", &TTH092Envelope::Inns),
                            TextField("SeqDescription", &TTH092Envelope::SeqDescription),
                        })});
    // Twelve fields: the common four, the five names that 0.92 adds, and LicenseeName,
    // LicenseeType and Email.
    t.push_back({TTH10Envelope::StaticClassName(),
                 Concat(thBase,
                        {
                            TextField("RegActivityLead", &TTH10Envelope::RegActivityLead),
                            TextListField("ProductNames", &TTH10Envelope::ProductNames),
                            TextField("Licensee", &TTH10Envelope::Licensee),
                            TextField("LicenseeName", &TTH10Envelope::LicenseeName),
                            TextField("LicenseeType", &TTH10Envelope::LicenseeType),
                            TextListField("Inns", &TTH10Envelope::Inns),
                            TextField("SeqDescription", &TTH10Envelope::SeqDescription),
                            TextField("Email", &TTH10Envelope::Email),
                        })});

    // Canada
    t.push_back({TCAAdmin::StaticClassName(),
                 {
                     TextField("Applicant", &TCAAdmin::Applicant),
                     TextField("ProductName", &TCAAdmin::ProductName),
                     TextField("DossierIdentifier", &TCAAdmin::DossierIdentifier),
                     TextField("DossierType", &TCAAdmin::DossierType),
                     TextField("SubmissionType", &TCAAdmin::SubmissionType),
                     TextField("RegulatoryActivityLead", &TCAAdmin::RegulatoryActivityLead),
                     TextField("SequenceNumber", &TCAAdmin::SequenceNumber),
                     TextField("SequenceDescription", &TCAAdmin::SequenceDescription),
                     TextListField("RelatedSequenceNumber", &TCAAdmin::RelatedSequenceNumber),
                     TextField("SubmissionDate", &TCAAdmin::SubmissionDate),
                 }});

    // Japan
    t.push_back({TJPBrandName::StaticClassName(),
                 {
                     TextField("SequenceNumber", &TJPBrandName::SequenceNumber),
                     TextField("BrandName", &TJPBrandName::BrandName),
                 }});
    // Built like the brand name table, but the text field is called GenericName, so the two lists
    // of the header cannot be read with one field name.
    t.push_back({TJPCommonName::StaticClassName(),
                 {
                     TextField("SequenceNumber", &TJPCommonName::SequenceNumber),
                     TextField("GenericName", &TJPCommonName::GenericName),
                 }});
    t.push_back({TJPCategory::StaticClassName(),
                 {
                     TextField("Name", &TJPCategory::Name),
                     TextField("InfoType", &TJPCategory::InfoType),
                     TextField("Value", &TJPCategory::Value),
                 }});
    // Besides the values, the header keeps seven caption texts as ordinary fields, so a generic
    // walk over this table meets captions and data alike. Brand and common names are lists of
    // objects, each pairing a name with a sequence number.
    t.push_back({TJPHeader::StaticClassName(),
                 {
                     TextField("DocTitle", &TJPHeader::DocTitle),
                     TextField("DocID", &TJPHeader::DocID),
                     TextField("SubmissionNumber", &TJPHeader::SubmissionNumber),
                     ObjectListField("BrandNameList", &TJPHeader::BrandNameList),
                     ObjectListField("CommonNameList", &TJPHeader::CommonNameList),
                     TextField("Applicant", &TJPHeader::Applicant),
                     TextField("SubmissionDate", &TJPHeader::SubmissionDate),
                     TextField("SubmissionType", &TJPHeader::SubmissionType),
                     TextField("SubmTypeSequences", &TJPHeader::SubmTypeSequences),
                     TextField("AdminCaption", &TJPHeader::AdminCaption),
                     TextField("SubmissionNumberCaption", &TJPHeader::SubmissionNumberCaption),
                     TextField("BrandNameCaption", &TJPHeader::BrandNameCaption),
                     TextField("ApplicantCaption", &TJPHeader::ApplicantCaption),
                     TextField("SubmissionDateCaption", &TJPHeader::SubmissionDateCaption),
                     TextField("SubmissionTypeCaption", &TJPHeader::SubmissionTypeCaption),
                     TextField("CommonNameCaption", &TJPHeader::CommonNameCaption),
                 }});

    // Taiwan
    t.push_back(
        {TTWSubmission::StaticClassName(),
         {
             TextField("CompanyName", &TTWSubmission::CompanyName),
             TextField("SubmDate", &TTWSubmission::SubmDate),
             TextField("ApplicationNum", &TTWSubmission::ApplicationNum),
             ObjectListField("ProductNameList", &TTWSubmission::ProductNameList, QStringLiteral("TProductName")),
             TextField("ApplicationType", &TTWSubmission::ApplicationType),
             TextField("SubmType", &TTWSubmission::SubmType),
             TextField("SupplementType", &TTWSubmission::SupplementType),
             TextField("OtherType", &TTWSubmission::OtherType),
             TextField("SequenceNum", &TTWSubmission::SequenceNum),
             TextListField("RelatedSeqNumList", &TTWSubmission::RelatedSeqNumList),
         }});
}
