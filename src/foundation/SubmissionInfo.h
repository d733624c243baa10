#pragma once
// The record of one sequence (submission) of an application: its envelope, administrative and
// product records, its backbone and its top-level sections.

#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/SectionInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

// Regional envelope and administrative records (owned by the store, declared with the parser).
class TEnvelopeBase;
class TEuEnvelope;
class TCHEnvelope;
class TGCEnvelope;
class TZAEnvelope;
class TAU30Envelope;
class TTHEnvelope;
class TJPHeader;
class TTWSubmission;
class TUSAdmin;
class TCAAdmin;

class TBackboneInfo;
struct TItemNodeInfo;
using PItemNodeInfo = TItemNodeInfo*;

class TProductName : public TModelObject {
public:
    QString ProdName;
    QString ProdType;
};

class TSubmissionInfo : public TModelObject {
public:
    // Every envelope record of the sequence in reading order; shares its items with the
    // regional lists below.
    std::vector<TEnvelopeBase*> EnvelopeList;
    TBackboneInfo* BackboneInfo = nullptr;
    TViewType ViewType = vtCurrent;
    QString RegionXmlFileName;
    QString RegionXmlCheckSum;
    QString ApplicationNumber;
    QString ApplicationType;
    QString CompanyName;
    std::vector<TProductName*> ProductNameList;
    QString ProductNameString;
    QStringList RelatedSeqNumberList;
    QString SequenceNumber;
    QString SubmissionDate;
    QString SubmissionType;
    QString SequenceDescription;
    QString Region;
    std::vector<TGCEnvelope*> GCEnvelopeList;
    std::vector<TZAEnvelope*> ZAEnvelopeList;
    std::vector<TEuEnvelope*> EuEnvelopeList;
    std::vector<TCHEnvelope*> CHEnvelopeList;
    std::vector<TAU30Envelope*> AUEnvelopeList;
    std::vector<TTHEnvelope*> THEnvelopeList;
    QString AUDataType;
    QString AUSubmissionNum;
    std::vector<PItemNodeInfo> ItemNodeInfoList;
    QString Applicant;
    QString SubmissionIdentifier;
    TInProcessType InProcessType = iptNormal;
    QString DTDVersion;
    QString M1DTDVersion;
    QString VVVersion;
    // The per-sequence records are made by the parser together with the sequence.
    TJPHeader* JPHeader = nullptr;
    TTWSubmission* TWSubmInfo = nullptr;
    bool ShowCoverLetterMenu = true;
    bool ShowAppForms = true;
    // The top-level sections, module 1 first.
    TChildeCTDList SectionsList;
    QString dossierType;
    QString regulatoryActivityLead;
    TUSAdmin* USAdmin = nullptr;
    TCAAdmin* CAAdmin = nullptr;
};
