/*
 * Builds the field tables that let the US administrative records be addressed by text name instead
 * of by C++ member. For each record class it pairs the class name with a list of rows, and each
 * row ties a published field name to a member pointer and a field kind: text, text list, object or
 * object list. The tables hold no record data; they describe the class layouts declared in the
 * header. Read together they form a tree: the object rows of TUSAdmin lead to TUS20Admin and
 * TUS33Admin, and from there down to plain text fields.
 */
#include "parsing/USAdmin.h"

using namespace recordfields;

// Appends one entry per record class to the caller's vector, after whatever it already holds.
// Nothing is cleared and no check for duplicates is made, so a second call on the same vector adds
// the same class names again. The row kind must match the member's declaration: QString takes
// TextField, QStringList TextListField, a unique_ptr ObjectField and a vector of unique_ptr
// ObjectListField. Renaming a member stops this code compiling, but a mistyped string or a
// forgotten row does not, so a new member in the header needs its row added here by hand.
void AddUSAdminFieldTables(std::vector<std::pair<QString, TFieldTable>>& t)
{
    // Before version 3.3
    t.push_back({TUSSubmissionDate::StaticClassName(),
                 {
                     TextField("DateFormat", &TUSSubmissionDate::DateFormat),
                     TextField("DateValue", &TUSSubmissionDate::DateValue),
                 }});
    // The object row names only the member that holds the sub-record; the fields inside it come
    // from that class's own entry, here the one for TUSSubmissionDate above. The member is created
    // together with its owner, so it starts as an empty record and not as null.
    t.push_back({TUSApplicantInfo::StaticClassName(),
                 {
                     TextField("CompanyName", &TUSApplicantInfo::CompanyName),
                     ObjectField("SubmissionDate", &TUSApplicantInfo::SubmissionDate),
                 }});
    t.push_back({TUSProd::StaticClassName(),
                 {
                     TextField("ProdType", &TUSProd::ProdType),
                     TextField("ProdName", &TUSProd::ProdName),
                 }});
    // ProdNames is a list of TUSProd records, not of strings, although its name suggests text; the
    // name text is in ProdName of each element.
    t.push_back({TUSProductDescription::StaticClassName(),
                 {
                     TextField("ApplicationNumber", &TUSProductDescription::ApplicationNumber),
                     ObjectListField("ProdNames", &TUSProductDescription::ProdNames),
                 }});
    // Related sequence numbers are bare strings without a record class of their own, hence the
    // text list row.
    t.push_back({TUSSubmission::StaticClassName(),
                 {
                     TextField("SubmissionType", &TUSSubmission::SubmissionType),
                     TextField("SequenceNumber", &TUSSubmission::SequenceNumber),
                     TextListField("RelatedSequenceNumbers", &TUSSubmission::RelatedSequenceNumbers),
                 }});
    t.push_back({TUSApplicationInformation::StaticClassName(),
                 {
                     TextField("ApplicationType", &TUSApplicationInformation::ApplicationType),
                     ObjectField("Submission", &TUSApplicationInformation::Submission),
                 }});
    t.push_back({TUS20Admin::StaticClassName(),
                 {
                     ObjectField("ApplicantInfo", &TUS20Admin::ApplicantInfo),
                     ObjectField("ProductDescription", &TUS20Admin::ProductDescription),
                     ObjectField("ApplicationInformation", &TUS20Admin::ApplicationInformation),
                 }});

    // Version 3.3
    t.push_back({TAppContactName::StaticClassName(),
                 {
                     TextField("ContactType", &TAppContactName::ContactType),
                     TextField("ContactName", &TAppContactName::ContactName),
                 }});
    t.push_back({TTelephone::StaticClassName(),
                 {
                     TextField("TelephoneNumberType", &TTelephone::TelephoneNumberType),
                     TextField("TelephoneNumber", &TTelephone::TelephoneNumber),
                 }});
    // Mixes three kinds: one contact name object, a list of telephone records that each carry a
    // type, and e-mail addresses as plain strings.
    t.push_back({TUS33ApplicantContact::StaticClassName(),
                 {
                     ObjectField("AppContactName", &TUS33ApplicantContact::AppContactName),
                     ObjectListField("Telephones", &TUS33ApplicantContact::Telephones),
                     TextListField("Emails", &TUS33ApplicantContact::Emails),
                 }});
    t.push_back({TUS33ApplicantInfo::StaticClassName(),
                 {
                     TextField("ID", &TUS33ApplicantInfo::ID),
                     TextField("CompanyName", &TUS33ApplicantInfo::CompanyName),
                     TextField("SubmissionDesc", &TUS33ApplicantInfo::SubmissionDesc),
                     ObjectListField("US33ApplicantContacts", &TUS33ApplicantInfo::US33ApplicantContacts),
                 }});
    t.push_back({TUS33CrossRefApps::StaticClassName(),
                 {
                     TextField("AppType", &TUS33CrossRefApps::AppType),
                     TextField("AppNumber", &TUS33CrossRefApps::AppNumber),
                 }});
    // AppType and AppNumber also appear in TUS33CrossRefApps. The two sets stay apart because rows
    // are grouped by class name; here they belong to the application itself, there to one element
    // of CrossRefApps.
    t.push_back({TUS33ApplicationInfo::StaticClassName(),
                 {
                     TextField("AppType", &TUS33ApplicationInfo::AppType),
                     TextField("AppNumber", &TUS33ApplicationInfo::AppNumber),
                     ObjectListField("CrossRefApps", &TUS33ApplicationInfo::CrossRefApps),
                 }});
    t.push_back({TUS33Title::StaticClassName(),
                 {
                     TextField("TitleID", &TUS33Title::TitleID),
                     TextField("Title", &TUS33Title::Title),
                 }});
    t.push_back({TUS33Xref::StaticClassName(),
                 {
                     TextField("ID", &TUS33Xref::ID),
                     TextField("XlinkType", &TUS33Xref::XlinkType),
                     TextField("XlinkRole", &TUS33Xref::XlinkRole),
                     TextField("XlinkTitle", &TUS33Xref::XlinkTitle),
                     TextField("XlinkHref", &TUS33Xref::XlinkHref),
                     TextField("XlinkShow", &TUS33Xref::XlinkShow),
                     TextField("XlinkActuate", &TUS33Xref::XlinkActuate),
                 }});
    t.push_back({TUS33LinkText::StaticClassName(),
                 {
                     TextField("ID", &TUS33LinkText::ID),
                     TextField("LinkTextValue", &TUS33LinkText::LinkTextValue),
                     ObjectListField("Xrefs", &TUS33LinkText::Xrefs),
                 }});
    // Title is an object here but a text field in TUS33Title, so the title text of a leaf is
    // reached through Title and then Title again. Unlike TUS33Xref, a leaf has no XlinkTitle row.
    t.push_back({TUS33Leaf::StaticClassName(),
                 {
                     TextField("ID", &TUS33Leaf::ID),
                     TextField("AppVersion", &TUS33Leaf::AppVersion),
                     TextField("Version", &TUS33Leaf::Version),
                     TextField("FontLibrary", &TUS33Leaf::FontLibrary),
                     TextField("Operation", &TUS33Leaf::Operation),
                     TextField("ModifiedFile", &TUS33Leaf::ModifiedFile),
                     TextField("Checksum", &TUS33Leaf::Checksum),
                     TextField("ChecksumType", &TUS33Leaf::ChecksumType),
                     TextField("Keywords", &TUS33Leaf::Keywords),
                     TextField("XlinkType", &TUS33Leaf::XlinkType),
                     TextField("XlinkRole", &TUS33Leaf::XlinkRole),
                     TextField("XlinkHref", &TUS33Leaf::XlinkHref),
                     TextField("XlinkShow", &TUS33Leaf::XlinkShow),
                     TextField("XlinkActuate", &TUS33Leaf::XlinkActuate),
                     TextField("XmlLang", &TUS33Leaf::XmlLang),
                     ObjectField("Title", &TUS33Leaf::Title),
                     ObjectField("LinkText", &TUS33Leaf::LinkText),
                 }});
    // LeafList holds TUS33Leaf records, while NodeExtensionList is declared with the base class
    // TRecord, so its row does not tell which concrete class an element has.
    t.push_back({TUS33Form::StaticClassName(),
                 {
                     TextField("FormType", &TUS33Form::FormType),
                     ObjectListField("LeafList", &TUS33Form::LeafList),
                     ObjectListField("NodeExtensionList", &TUS33Form::NodeExtensionList),
                 }});
    t.push_back({TUS33SubmissionInfo::StaticClassName(),
                 {
                     TextField("SubmissionID", &TUS33SubmissionInfo::SubmissionID),
                     TextField("SubmissionType", &TUS33SubmissionInfo::SubmissionType),
                     TextField("SupplementEffectiveDateType", &TUS33SubmissionInfo::SupplementEffectiveDateType),
                     TextField("SequenceNumber", &TUS33SubmissionInfo::SequenceNumber),
                     TextField("SubmissionSubType", &TUS33SubmissionInfo::SubmissionSubType),
                     ObjectField("US33Form", &TUS33SubmissionInfo::US33Form),
                 }});
    // ContainingFiles is one text value despite its plural name, so it takes a text row and not a
    // list row.
    t.push_back({TUS33Application::StaticClassName(),
                 {
                     TextField("ContainingFiles", &TUS33Application::ContainingFiles),
                     ObjectField("ApplicationInfo", &TUS33Application::ApplicationInfo),
                     ObjectField("SubmissionInfo", &TUS33Application::SubmissionInfo),
                 }});
    // ApplicationSet is a list, so one 3.3 block can hold several applications, each with its own
    // submission; TUS20Admin has a single ApplicationInformation object instead. The ApplicantInfo
    // name is shared with TUS20Admin but leads to a different class, TUS33ApplicantInfo.
    t.push_back({TUS33Admin::StaticClassName(),
                 {
                     ObjectField("ApplicantInfo", &TUS33Admin::ApplicantInfo),
                     ObjectListField("ApplicationSet", &TUS33Admin::ApplicationSet),
                 }});

    // One per sequence
    t.push_back({TUSAdmin::StaticClassName(),
                 {
                     TextField("DtdVersion", &TUSAdmin::DtdVersion),
                     ObjectField("US20Admin", &TUSAdmin::US20Admin),
                     ObjectField("US33Admin", &TUSAdmin::US33Admin),
                 }});
}
