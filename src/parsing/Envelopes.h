#pragma once
// Regional envelope records: the module 1 administrative data of the EU, Swiss, Gulf, South
// African, Australian and Thai envelopes and the administrative headers of the Canadian,
// Japanese and Taiwanese regional files.
//
// Field names are the published names that the XPath envelope maps address, case included, and
// the fields are declared in the order the maps walk them. A record owns its sub-records and the
// objects of its object lists. A sub-record may be null after mapping when the map found nothing
// for it; users accept that.

#include "foundation/SubmissionInfo.h"
#include "parsing/RecordFields.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace xml {
class Node;
}

template <class T> using TOwnedList = std::vector<std::unique_ptr<T>>;

// ---- EU ----

class TEuEnvelope : public TEnvelopeBase { };

// Module 1 before version 3.0.
class TEu20Envelope : public TEuEnvelope {
    CORVANE_RECORD(TEu20Envelope)
    QString Country;
    QStringList ApplicationNumbers;
    QString Applicant;
    QString AgencyCode;
    QStringList AgencyNames;
    QStringList Atcs;
    QString SubmissionType;
    QString ProcedureType;
    QStringList InventedNames;
    QStringList Inns;
    QString SeqNumber;
    QStringList RelatedSeqNumbers;
    QString SubmissionDesc;
    QStringList TrackingNumbers;
    QString SubmissionNumber;
    QString SubmissionMode;
};

class TProcedureTracking : public TRecord {
    CORVANE_RECORD(TProcedureTracking)
    QStringList TrackNumbers;
};

class TEU30Submission : public TRecord {
    CORVANE_RECORD(TEU30Submission)
    QString SubType;
    QString SubMode;
    QString SubNumber;
    std::unique_ptr<TProcedureTracking> ProcedureTracking = std::make_unique<TProcedureTracking>();
};

// The EU module 1 versions whose envelopes are TEU30Envelope records, and the version whose
// XPath map (and metadata captions) read them: "3.0" its own; "3.0.1" to "3.0.4", which use the
// element names of 3.0.1, that of "3.0.1". "" for any other version.
QString EU30MapVersion(const QString& version);

// Module 1 versions "3.0" to "3.0.4".
class TEU30Envelope : public TEuEnvelope {
    CORVANE_RECORD(TEU30Envelope)
    QString Country;
    QString Identifier;
    std::unique_ptr<TEU30Submission> Submission = std::make_unique<TEU30Submission>();
    QString SubmissionUnitType;
    QString SeqNumber;
    QString Applicant;
    QString AgencyCode;
    QString ProcedureType;
    QStringList InventedNames;
    QStringList Inns;
    QStringList RelatedSeqNumbers;
    QString SubmissionDesc;
    QStringList ApplicationNumbers;
};

// ---- Switzerland ----

class TGalenicName : public TRecord {
    CORVANE_RECORD(TGalenicName)
    QString Language;
    QString Name;
};

class TGalenicForm : public TRecord {
    CORVANE_RECORD(TGalenicForm)
    QString Name;
    QString SwissmedicNumber;
    QStringList GalenicNames;
    std::unique_ptr<TGalenicName> GalenicName = std::make_unique<TGalenicName>();
};

class TCHEnvelope : public TEnvelopeBase {
    CORVANE_RECORD(TCHEnvelope)
    QString Country;
    QStringList ApplicationNumbers;
    QString SubmissionDesc;
    QStringList InventedNames;
    QString DmfNumber;
    QString PmfNumber;
    QStringList Inns;
    QString Applicant;
    QString DmfHolder;
    QString PmfHolder;
    QString Agency;
    QStringList SubmissionType;
    QString Paragraph13Ltp;
    QString Paragraph13Tpa;
    QString ECTDSequence;
    QStringList RelatedECTDSequences;
    TOwnedList<TGalenicForm> GalenicForms;
};

// ---- Gulf Cooperation Council ----

class TGCEnvelope : public TEnvelopeBase { };

// Module 1 version "1.0".
class TGC10Envelope : public TGCEnvelope {
    CORVANE_RECORD(TGC10Envelope)
    QString Country;
    QStringList ApplicationNumbers;
    QString Applicant;
    QString AgencyCode;
    QString SubmissionType;
    QString ProcedureType;
    QStringList InventedNames;
    QString SequenceNumber;
    QString SubmissionDesc;
    QStringList Atcs;
    QStringList Inns;
    QStringList RelatedSequences;
    QString TrackingNumber;
};

// Module 1 version "1.1".
class TGC15Envelope : public TGCEnvelope {
    CORVANE_RECORD(TGC15Envelope)
    QString Country;
    QStringList ApplicationNumbers;
    QString Applicant;
    QString AgencyCode;
    QString SubmissionType;
    QString SubmissionUnitType;
    QString ProcedureType;
    QStringList InventedNames;
    QString SequenceNumber;
    QString SubmissionDesc;
    QStringList Atcs;
    QStringList Inns;
    QStringList RelatedSequences;
    QString TrackingNumber;
};

// ---- South Africa ----

class TEfficacy : public TRecord {
    CORVANE_RECORD(TEfficacy)
    QString Desc;
    QString DataType;
};

class TZASubmission : public TRecord {
    CORVANE_RECORD(TZASubmission)
    QString SubmissionType;
    TOwnedList<TEfficacy> Efficacies;
};

class TMultipleApplication : public TRecord {
    CORVANE_RECORD(TMultipleApplication)
    QString ProprietaryNames;
    QString DateOfApplications;
};

class TZA21MultipleApplication : public TRecord {
    CORVANE_RECORD(TZA21MultipleApplication)
    QString ProprietaryNames;
    QString ApplicationNumbers;
};

class TZAEnvelope : public TEnvelopeBase { };

// Module 1 version "1.0".
class TZA10Envelope : public TZAEnvelope {
    CORVANE_RECORD(TZA10Envelope)
    QStringList ApplicationNumbers;
    QString Applicant;
    QStringList ProprietaryNames;
    QStringList DosageForms;
    QStringList Inns;
    QString SequenceNumber;
    std::unique_ptr<TZASubmission> ZASubmission = std::make_unique<TZASubmission>();
    QStringList RelatedSequences;
    TOwnedList<TMultipleApplication> MultipleApplications;
};

// Module 1 version "2.1".
class TZA21Envelope : public TZAEnvelope {
    CORVANE_RECORD(TZA21Envelope)
    QStringList ApplicationNumbers;
    QString Applicant;
    QStringList ProprietaryNames;
    QStringList DosageForms;
    QStringList Inns;
    QString SequenceNumber;
    TOwnedList<TZASubmission> ZASubmissions;
    QStringList RelatedSequences;
    TOwnedList<TZA21MultipleApplication> MultipleApplications;
};

// ---- Australia, module 1 version 3.0 ----

class TAU30Data : public TRecord {
    CORVANE_RECORD(TAU30Data)
    QString UseAttribute;
    QString DataValue;
};

// The shape shared by the three coded blocks of the envelope.
class TAU30CodeBlock : public TRecord {
public:
    QString CodeVersion;
    QString Code;
    TOwnedList<TAU30Data> Datas;
};

class TAU30SequenceType : public TAU30CodeBlock {
    CORVANE_RECORD(TAU30SequenceType)
};

class TAU30RegActivityLead : public TAU30CodeBlock {
    CORVANE_RECORD(TAU30RegActivityLead)
};

class TAU30SequenceDescription : public TAU30CodeBlock {
    CORVANE_RECORD(TAU30SequenceDescription)
};

class TAU30Envelope : public TEnvelopeBase {
    CORVANE_RECORD(TAU30Envelope)
    QString eSubID;
    QString Applicant;
    QStringList Aans;
    QStringList ProductNames;
    QStringList ArtgNumbers;
    std::unique_ptr<TAU30SequenceType> SequenceType = std::make_unique<TAU30SequenceType>();
    std::unique_ptr<TAU30RegActivityLead> RegActivityLead = std::make_unique<TAU30RegActivityLead>();
    QString SequenceNumber;
    std::unique_ptr<TAU30SequenceDescription> SequenceDescription = std::make_unique<TAU30SequenceDescription>();
    QString RelatedSequenceNumber;
};

// ---- Thailand ----

class TTHEnvelope : public TEnvelopeBase {
public:
    QString ESubmissionID;
    QString SequenceType;
    QString SequenceNumber;
    QString RelatedSequence;
};

// Module 1 versions "0.91" and "0.92".
class TTH092Envelope : public TTHEnvelope {
    CORVANE_RECORD(TTH092Envelope)
    QString RegActivityLead;
    QStringList ProductNames;
    QString Licensee;
    QStringList Inns;
    QString SeqDescription;
};

// Module 1 version "1.0".
class TTH10Envelope : public TTHEnvelope {
    CORVANE_RECORD(TTH10Envelope)
    QString RegActivityLead;
    QStringList ProductNames;
    QString Licensee;
    QString LicenseeName;
    QString LicenseeType;
    QStringList Inns;
    QString SeqDescription;
    QString Email;
};

// ---- Canada ----

class TCAAdmin : public TRecord {
    CORVANE_RECORD(TCAAdmin)
    QString Applicant;
    QString ProductName;
    QString DossierIdentifier;
    QString DossierType;
    QString SubmissionType;
    QString RegulatoryActivityLead;
    QString SequenceNumber;
    QString SequenceDescription;
    QStringList RelatedSequenceNumber;
    QString SubmissionDate;
};

// ---- Japan ----

class TJPBrandName : public TRecord {
    CORVANE_RECORD(TJPBrandName)
    QString SequenceNumber;
    QString BrandName;
};

class TJPCommonName : public TRecord {
    CORVANE_RECORD(TJPCommonName)
    QString SequenceNumber;
    QString GenericName;
};

// One category element of the regional index: its "name" and "info-type" attributes and text.
class TJPCategory : public TRecord {
    CORVANE_RECORD(TJPCategory)
    QString Name;
    QString InfoType;
    QString Value;
};

class TJPHeader : public TRecord {
    CORVANE_RECORD(TJPHeader)
    QString DocTitle;
    QString DocID;
    QString SubmissionNumber;
    TOwnedList<TJPBrandName> BrandNameList;
    TOwnedList<TJPCommonName> CommonNameList;
    QString Applicant;
    QString SubmissionDate;
    QString SubmissionType;
    QString SubmTypeSequences;
    QString AdminCaption;
    QString SubmissionNumberCaption;
    QString BrandNameCaption;
    QString ApplicantCaption;
    QString SubmissionDateCaption;
    QString SubmissionTypeCaption;
    QString CommonNameCaption;
};

// ---- Taiwan ----

class TTWSubmission : public TRecord {
    CORVANE_RECORD(TTWSubmission)
    QString CompanyName;
    QString SubmDate;
    QString ApplicationNum;
    TOwnedList<TProductName> ProductNameList;
    QString ApplicationType;
    QString SubmType;
    QString SupplementType;
    QString OtherType;
    QString SequenceNum;
    QStringList RelatedSeqNumList;

    // Fills the record from the administrative element of a Taiwanese regional file (the first
    // child of "doh:doh"). Single values are overwritten by a repeated element, product names
    // and related sequence numbers accumulate; the record is not emptied first. A missing
    // element leaves its field as it was; a missing attribute empties its field.
    void FromXML(const xml::Node& node);
};

// Field tables of the classes above, by class name (used by the field lookup).
void AddEnvelopeFieldTables(std::vector<std::pair<QString, TFieldTable>>& tables);
