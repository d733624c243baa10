#pragma once
// US administrative records. A sequence keeps both shapes of the US administrative block side
// by side: the one before module 1 version 3.3 (filled by the hand-walked reader) and the 3.3
// one (filled by the XPath map); the block of the other version stays empty.
//
// Field names are the published names that the XPath map addresses. A record owns its
// sub-records and the objects of its object lists.

#include "parsing/RecordFields.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// ---- before version 3.3 ----

class TUSSubmissionDate : public TRecord {
    CORVANE_RECORD(TUSSubmissionDate)
    QString DateFormat;
    QString DateValue;
};

class TUSApplicantInfo : public TRecord {
    CORVANE_RECORD(TUSApplicantInfo)
    QString CompanyName;
    std::unique_ptr<TUSSubmissionDate> SubmissionDate = std::make_unique<TUSSubmissionDate>();
};

class TUSProd : public TRecord {
    CORVANE_RECORD(TUSProd)
    QString ProdType;
    QString ProdName;
};

class TUSProductDescription : public TRecord {
    CORVANE_RECORD(TUSProductDescription)
    QString ApplicationNumber;
    std::vector<std::unique_ptr<TUSProd>> ProdNames;
};

class TUSSubmission : public TRecord {
    CORVANE_RECORD(TUSSubmission)
    QString SubmissionType;
    QString SequenceNumber;
    QStringList RelatedSequenceNumbers;
};

class TUSApplicationInformation : public TRecord {
    CORVANE_RECORD(TUSApplicationInformation)
    QString ApplicationType;
    std::unique_ptr<TUSSubmission> Submission = std::make_unique<TUSSubmission>();
};

class TUS20Admin : public TRecord {
    CORVANE_RECORD(TUS20Admin)
    std::unique_ptr<TUSApplicantInfo> ApplicantInfo = std::make_unique<TUSApplicantInfo>();
    std::unique_ptr<TUSProductDescription> ProductDescription = std::make_unique<TUSProductDescription>();
    std::unique_ptr<TUSApplicationInformation> ApplicationInformation = std::make_unique<TUSApplicationInformation>();
};

// ---- version 3.3 ----

class TAppContactName : public TRecord {
    CORVANE_RECORD(TAppContactName)
    QString ContactType;
    QString ContactName;
};

class TTelephone : public TRecord {
    CORVANE_RECORD(TTelephone)
    QString TelephoneNumberType;
    QString TelephoneNumber;
};

class TUS33ApplicantContact : public TRecord {
    CORVANE_RECORD(TUS33ApplicantContact)
    std::unique_ptr<TAppContactName> AppContactName = std::make_unique<TAppContactName>();
    std::vector<std::unique_ptr<TTelephone>> Telephones;
    QStringList Emails;
};

class TUS33ApplicantInfo : public TRecord {
    CORVANE_RECORD(TUS33ApplicantInfo)
    QString ID;
    QString CompanyName;
    QString SubmissionDesc;
    std::vector<std::unique_ptr<TUS33ApplicantContact>> US33ApplicantContacts;
};

// A cross-referenced application.
class TUS33CrossRefApps : public TRecord {
    CORVANE_RECORD(TUS33CrossRefApps)
    QString AppType;
    QString AppNumber;
};

class TUS33ApplicationInfo : public TRecord {
    CORVANE_RECORD(TUS33ApplicationInfo)
    QString AppType;
    QString AppNumber;
    std::vector<std::unique_ptr<TUS33CrossRefApps>> CrossRefApps;
};

class TUS33Title : public TRecord {
    CORVANE_RECORD(TUS33Title)
    QString TitleID;
    QString Title;
};

class TUS33Xref : public TRecord {
    CORVANE_RECORD(TUS33Xref)
    QString ID;
    QString XlinkType;
    QString XlinkRole;
    QString XlinkTitle;
    QString XlinkHref;
    QString XlinkShow;
    QString XlinkActuate;
};

class TUS33LinkText : public TRecord {
    CORVANE_RECORD(TUS33LinkText)
    QString ID;
    QString LinkTextValue;
    std::vector<std::unique_ptr<TUS33Xref>> Xrefs;
};

// A leaf of a form, with its attributes.
class TUS33Leaf : public TRecord {
    CORVANE_RECORD(TUS33Leaf)
    QString ID;
    QString AppVersion;
    QString Version;
    QString FontLibrary;
    QString Operation;
    QString ModifiedFile;
    QString Checksum;
    QString ChecksumType;
    QString Keywords;
    QString XlinkType;
    QString XlinkRole;
    QString XlinkHref;
    QString XlinkShow;
    QString XlinkActuate;
    QString XmlLang;
    std::unique_ptr<TUS33Title> Title = std::make_unique<TUS33Title>();
    std::unique_ptr<TUS33LinkText> LinkText = std::make_unique<TUS33LinkText>();
};

class TUS33Form : public TRecord {
    CORVANE_RECORD(TUS33Form)
    QString FormType;
    std::vector<std::unique_ptr<TUS33Leaf>> LeafList;
    // No map item class belongs here; the list only owns whatever is put into it.
    std::vector<std::unique_ptr<TRecord>> NodeExtensionList;
};

class TUS33SubmissionInfo : public TRecord {
    CORVANE_RECORD(TUS33SubmissionInfo)
    QString SubmissionID;
    QString SubmissionType;
    QString SupplementEffectiveDateType;
    QString SequenceNumber;
    QString SubmissionSubType;
    std::unique_ptr<TUS33Form> US33Form = std::make_unique<TUS33Form>();
};

class TUS33Application : public TRecord {
    CORVANE_RECORD(TUS33Application)
    QString ContainingFiles;
    std::unique_ptr<TUS33ApplicationInfo> ApplicationInfo = std::make_unique<TUS33ApplicationInfo>();
    std::unique_ptr<TUS33SubmissionInfo> SubmissionInfo = std::make_unique<TUS33SubmissionInfo>();
};

class TUS33Admin : public TRecord {
    CORVANE_RECORD(TUS33Admin)
    std::unique_ptr<TUS33ApplicantInfo> ApplicantInfo = std::make_unique<TUS33ApplicantInfo>();
    std::vector<std::unique_ptr<TUS33Application>> ApplicationSet;
};

// ---- one per sequence ----

class TUSAdmin : public TRecord {
    CORVANE_RECORD(TUSAdmin)
    // Module 1 DTD version the record was read with.
    QString DtdVersion;
    std::unique_ptr<TUS20Admin> US20Admin = std::make_unique<TUS20Admin>();
    std::unique_ptr<TUS33Admin> US33Admin = std::make_unique<TUS33Admin>();
};

// Field tables of the classes above, by class name (used by the field lookup).
void AddUSAdminFieldTables(std::vector<std::pair<QString, TFieldTable>>& tables);
