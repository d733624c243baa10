#pragma once
// Code lists of the newer regional module 1 versions: the US 3.3 submission, application and
// form types (and the other US 3.3 coded values), the Australian 3.0 regulatory activity leads
// and sequence descriptions, and the Thai regulatory activity leads. The program settings file
// lists each code with its display text; the settings reader fills these holders, and the
// lookups turn a code found in an envelope into the text the user sees.
//
// Every holder owns the entries of its lists. A lookup compares codes exactly (case-sensitive,
// no trimming); the first entry carrying a code wins; a code that no entry carries comes back
// unchanged.

#include <QList>
#include <QString>

// ---- US module 1 version 3.3 ----

class TUS33MetaTypeMap {
public:
    virtual ~TUS33MetaTypeMap() = default;
    QString Code;
    QString Display;
    QString Status; // as the settings file gives it; not used by the lookups
};

// The subclasses tell which list an entry belongs to.
class TUS33ApplicantContactType : public TUS33MetaTypeMap { };
class TUS33ApplicationType : public TUS33MetaTypeMap { };
class TUS33FormType : public TUS33MetaTypeMap { };
class TUS33PromotionalMaterialAudienceType : public TUS33MetaTypeMap { };
class TUS33PromotionalMaterialDocType : public TUS33MetaTypeMap { };
class TUS33PromotionalMaterialType : public TUS33MetaTypeMap { };
class TUS33SubmissionSubType : public TUS33MetaTypeMap { };
class TUS33SubmissionType : public TUS33MetaTypeMap { };
class TUS33SupplementEffectiveDateType : public TUS33MetaTypeMap { };
class TUS33TelephoneNumberType : public TUS33MetaTypeMap { };

class TUS33Features {
public:
    TUS33Features() = default;
    ~TUS33Features();
    TUS33Features(const TUS33Features&) = delete;
    TUS33Features& operator=(const TUS33Features&) = delete;

    // Owned entries, in settings-file order.
    QList<TUS33ApplicantContactType*> ApplicantContactTypes;
    QList<TUS33ApplicationType*> ApplicationTypes;
    QList<TUS33FormType*> FormTypes;
    QList<TUS33PromotionalMaterialAudienceType*> PromotionalMaterialAudienceTypes;
    QList<TUS33PromotionalMaterialDocType*> PromotionalMaterialDocTypes;
    QList<TUS33PromotionalMaterialType*> PromotionalMaterialTypes;
    QList<TUS33SubmissionSubType*> SubmissionSubTypes;
    QList<TUS33SubmissionType*> SubmissionTypes;
    QList<TUS33SupplementEffectiveDateType*> SupplementEffectiveDateTypes;
    QList<TUS33TelephoneNumberType*> TelephoneNumberTypes;

    // Frees every entry and empties every list.
    void Clear();

    QString GetUS33ApplicantContactTypeDisp(const QString& code) const;
    QString GetUS33FormTypeDisp(const QString& code) const;
    QString GetUS33SubmissionSubTypeDisp(const QString& code) const;
    QString GetUS33SupplementEffectiveDateTypeDisp(const QString& code) const;
    QString GetUS33TelephoneNumberTypeDisp(const QString& code) const;

    // These two accept several codes: a text with "," is read as a comma-delimited list (blanks
    // also separate codes, a code in double quotes stays whole) and each code's display is
    // followed by ","; the final "," is removed. A text without "," is one code.
    QString GetUS33ApplicationTypeDisp(const QString& codes) const;
    QString GetUS33SubmissionTypeDisp(const QString& codes) const;
};

// ---- Australia, module 1 version 3.0 ----

class TAUMetaTypeMap {
public:
    virtual ~TAUMetaTypeMap() = default;
    QString Code;
    QString Display;
};

class TAURegActivityLead : public TAUMetaTypeMap { };
class TAUSequenceDescription : public TAUMetaTypeMap { };

class TAU30Features {
public:
    TAU30Features() = default;
    ~TAU30Features();
    TAU30Features(const TAU30Features&) = delete;
    TAU30Features& operator=(const TAU30Features&) = delete;

    QList<TAURegActivityLead*> RegActivityLeads;
    QList<TAUSequenceDescription*> SequenceDescriptions;

    void Clear();
    QString GetRegAcitvityLeadDisplay(const QString& code) const;
    QString GetSeqDescDisplay(const QString& code) const;
};

// ---- Thailand ----

class TTHRegActivityLead {
public:
    QString Code;
    QString Display;
};

// Codes of module 1 versions 0.91 and 0.92.
class TTH092Features {
public:
    TTH092Features() = default;
    ~TTH092Features();
    TTH092Features(const TTH092Features&) = delete;
    TTH092Features& operator=(const TTH092Features&) = delete;

    QList<TTHRegActivityLead*> RegActivityLeads;

    void Clear();
    QString GetRegAcitvityLeadDisplay(const QString& code) const;
};

// Codes of module 1 version 1.0.
class TTH10Features {
public:
    TTH10Features() = default;
    ~TTH10Features();
    TTH10Features(const TTH10Features&) = delete;
    TTH10Features& operator=(const TTH10Features&) = delete;

    QList<TTHRegActivityLead*> RegActivityLeads;

    void Clear();
    QString GetRegAcitvityLeadDisplay(const QString& code) const;
};

class TTHFeatures {
public:
    TTH092Features TH092Features;
    TTH10Features TH10Features;

    // Clears both version holders.
    void Clear();
};
