// The region table, the envelopes chosen by module 1 version, the region readers that copy the
// envelope's key values into the sequence, and the caption of an EU application.
#include "parsing/ApplicationReader.h"

#include "foundation/DisplayLookups.h"

#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/Envelopes.h"
#include "parsing/RegionalWalks.h"
#include "parsing/SequenceReadScope.h"
#include "parsing/USAdmin.h"
#include "parsing/XPathMapper.h"
#include "parsing/ReadingHelpers.h"

#include <QLocale>

namespace {

// A row ties a region code to the path ending of its regional file and to the root element name.
// CreateRegionalRootByFileName enters the table by path ending and RegionOfRootElement by root
// name, so a row serves both directions and a changed root name takes effect in both.
struct RegionRow {
    const char* code;
    // Holds no leading separator, and the match is case sensitive: "M1/EU/eu-regional.xml" finds
    // no row.
    const char* pathEnding; // with "/" separators
    const char* root;
};

// Scanned from the top with the first match winning; no two rows share an ending or a root, so
// their order is free. A new region needs a row here and, unless its module 1 element is
// "m1-regional", a branch in Module1ElementName.
const RegionRow kRegions[] = {
    {"us", "m1/us/us-regional.xml", "fda-regional:fda-regional"},
    {"eu", "m1/eu/eu-regional.xml", "eu:eu-backbone"},
    {"ca", "m1/ca/ca-regional.xml", "hcsc:ectd"},
    {"ch", "m1/ch/ch-regional.xml", "ch:ch-backbone"},
    {"za", "m1/za/za-regional.xml", "mcc:za-backbone"},
    {"gc", "m1/gc/gc-regional.xml", "gc:gc-backbone"},
    {"tw", "m1/tw/tw-regional.xml", "doh:doh"},
    {"jp", "m1/jp/jp-regional-index.xml", "universal"},
    {"th", "m1/th/th-regional.xml", "th_ectd"},
    {"au", "m1/au/au-regional.xml", "tga_ectd"},
};

// Appends `text` unless a text already collected equals it ignoring case.
void addDistinct(QStringList& list, const QString& text)
{
    // The first spelling stays and the order of arrival is kept: "Tablet", "tablet", "Syrup" gives
    // "Tablet", "Syrup". Empty texts are not filtered here, so callers that don't want them test
    // first.
    for (const QString& s : list)
        if (s.compare(text, Qt::CaseInsensitive) == 0) return;
    list.append(text);
}

} // namespace

// An unknown root name gives "us", so the result alone does not tell a US root from one that the
// table lacks.
QString RegionOfRootElement(const QString& rootName)
{
    // The Canadian root is accepted in a second spelling with an underscore. The table holds the
    // colon form, which is the one written when a root is created.
    if (rootName == QLatin1String("hcsc_ectd")) return QStringLiteral("ca");
    for (const RegionRow& r : kRegions)
        if (rootName == QLatin1String(r.root)) return QString::fromLatin1(r.code);
    return QStringLiteral("us");
}

// Codes are compared exactly, in the lower case that the table uses; "EU" would fall through to
// the last line.
QString Module1ElementName(const QString& region)
{
    if (region == QLatin1String("eu")) return QStringLiteral("m1-eu");
    if (region == QLatin1String("ca"))
        return QStringLiteral("m1-administrative-information-and-prescribing-information");
    if (region == QLatin1String("jp")) return QStringLiteral("document");
    if (region == QLatin1String("ch")) return QStringLiteral("m1-ch");
    if (region == QLatin1String("tw")) return QStringLiteral("m1-tw-regional");
    if (region == QLatin1String("za")) return QStringLiteral("m1-za");
    if (region == QLatin1String("gc")) return QStringLiteral("m1-gc");
    if (region == QLatin1String("th")) return QStringLiteral("m1-th");
    if (region == QLatin1String("au")) return QStringLiteral("m1-au");
    // "us" has no branch of its own and arrives here together with unknown codes.
    return QStringLiteral("m1-regional");
}

// On a match Region is set and the new root returned. Without one the result is a null node, and
// Region and Doc stay as they were, so the caller must test the node before relying on Region.
xml::Node TApplicationReader::CreateRegionalRootByFileName(const QString& FileName, QString& Region, xml::Document& Doc)
{
    // The separators are changed in a copy, because the table is written with "/". A name ending
    // in "0001\m1\eu\eu-regional.xml" then matches the "eu" row and gets the root
    // "eu:eu-backbone".
    const QString path = QString(FileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const RegionRow& r : kRegions) {
        if (path.endsWith(QLatin1String(r.pathEnding))) {
            Region = QString::fromLatin1(r.code);
            return Doc.createRoot(QString::fromLatin1(r.root));
        }
    }
    return xml::Node();
}

// The version text must match exactly. Any other version gives null, on which ReadZAEnvelope
// stops.
TZAEnvelope* TApplicationReader::CreateZAEnvelope(const xml::Node& Node, const QString& M1DTDVersion)
{
    // The map file for "1.0" carries no version in its name, while "2.1" is read through
    // "XPATH_ZA_2.1.ini".
    if (M1DTDVersion == QLatin1String("1.0"))
        return ReadingStore().Adopt(CreateMappedRecord<TZA10Envelope>(Node, QStringLiteral("XPATH_ZA.ini")));
    if (M1DTDVersion == QLatin1String("2.1"))
        return ReadingStore().Adopt(CreateMappedRecord<TZA21Envelope>(
            Node, QStringLiteral("XPATH_ZA_") + M1DTDVersion + QStringLiteral(".ini")));
    return nullptr;
}

TTHEnvelope* TApplicationReader::CreateTHEnvelope(const xml::Node& Node, const QString& M1DTDVersion)
{
    // Both versions share one record type; the version text is passed on to the creator.
    if (M1DTDVersion == QLatin1String("0.91") || M1DTDVersion == QLatin1String("0.92"))
        return ReadingStore().Adopt(CreateTH092Envelope(Node, M1DTDVersion));
    if (M1DTDVersion == QLatin1String("1.0")) return ReadingStore().Adopt(CreateTH10Envelope(Node, M1DTDVersion));
    return nullptr;
}

// Does not test the version itself: ReadAUEnvelope has done so before the call. The text goes into
// the map file name as it stands, so "3.1" asks for "XPATH_AU_3.1.ini".
TAU30Envelope* TApplicationReader::CreateAU30Envelope(const xml::Node& Node, const QString& M1DTDVersion)
{
    return ReadingStore().Adopt(
        CreateMappedRecord<TAU30Envelope>(Node, QStringLiteral("XPATH_AU_") + M1DTDVersion + QStringLiteral(".ini")));
}

// Collects the Inns of all envelopes of the sequence into one caption, without repeats.
// "Ibuprofen" in one envelope and "ibuprofen", "Codeine" in the next give "Ibuprofen, Codeine". A
// null sequence, or a version that is neither before 3.0 nor known to EU30MapVersion, leaves the
// caption as it was.
void TApplicationReader::SpecialBuildForEUApplicationRootCaption(TSubmissionInfo* validSubmInfo)
{
    if (!validSubmInfo) return;
    const QString v = validSubmInfo->M1DTDVersion;
    // This compares text, so an empty version also counts as before 3.0. ReadEUEnvelope uses the
    // same test to choose the record type, and the two must stay in step or the casts below find
    // nothing.
    const bool before30 = v < QLatin1String("3.0");
    const bool is30 = !EU30MapVersion(v).isEmpty();
    if (!before30 && !is30) return;
    QStringList inns;
    for (TEuEnvelope* env : validSubmInfo->EuEnvelopeList) {
        const QStringList* list = nullptr;
        if (before30) {
            if (auto* e = dynamic_cast<TEu20Envelope*>(env)) list = &e->Inns;
        } else if (auto* e = dynamic_cast<TEU30Envelope*>(env)) {
            list = &e->Inns;
        }
        // An envelope of the other record type leaves the list null and adds nothing.
        if (!list) continue;
        for (const QString& inn : *list) addDistinct(inns, inn);
    }
    ApplicationInfo->Caption = inns.join(QStringLiteral(", "));
    ApplicationInfo->AppFolderName = ApplicationInfo->Caption;
}

// ---- Region readers ------------------------------------------------------------------------

void TApplicationReader::ReadUSEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    // The version is compared as a number here. Before 3.3 the node is walked by hand whatever its
    // name is; from 3.3 on it must be called "admin", in any case.
    if (VersionNumber(SubmInfo->M1DTDVersion) < 3.3) {
        ReadUS20Admin(*this, EnvelopeNode, SubmInfo);
        return;
    }
    if (EnvelopeNode.name().toLower() == QLatin1String("admin")) ReadUS33Admin(EnvelopeNode, SubmInfo);
}

// Builds the typed record through the map, stores it under USAdmin and then copies its values into
// the flat fields of the sequence. A record from an earlier call is replaced.
void TApplicationReader::ReadUS33Admin(const xml::Node& AdminNode, TSubmissionInfo* SubmInfo)
{
    std::unique_ptr<TUS33Admin> admin = CreateUS33Admin(AdminNode, SubmInfo->M1DTDVersion);
    if (!admin) return;
    if (!SubmInfo->USAdmin) SubmInfo->USAdmin = ReadingStore().New<TUSAdmin>();
    SubmInfo->USAdmin->US33Admin = std::move(admin);
    // Taken after the move, because `admin` is empty from then on; USAdmin owns the record.
    TUS33Admin* a = SubmInfo->USAdmin->US33Admin.get();

    // The map leaves a sub-record empty when its element is missing (an application without
    // "application-information" or "submission-information"): such an application gives none of
    // the values that record would hold, and the sequence keeps what it had.
    if (!a->ApplicationSet.empty()) {
        // The types are gathered in a pass of their own because the loop below may stop early, and
        // the joined texts must still cover all applications. Repeats are kept: two applications
        // of type "a" give "a, a".
        QStringList types, appTypes;
        for (const auto& app : a->ApplicationSet) {
            if (!app) continue;
            if (app->SubmissionInfo) types << app->SubmissionInfo->SubmissionType;
            if (app->ApplicationInfo) appTypes << app->ApplicationInfo->AppType;
        }
        const QString backbonePath = SubmInfo->BackboneInfo ? SubmInfo->BackboneInfo->BackboneUrl : QString();
        // The search for the application by its folder is made only when this holds. Otherwise the
        // loop below runs to its end.
        const bool ownFolder = !SubmInfo->BackboneInfo || SubmInfo->BackboneInfo->SequenceNumDescInPrimary.isEmpty();
        // Every pass overwrites the number fields, so the last application wins unless a match
        // with the path stops the loop. With applications 111111 and 222222 and a path containing
        // "/111111/", the loop stops at the first; with neither number in the path, 222222
        // remains.
        for (const auto& app : a->ApplicationSet) {
            if (!app) continue;
            if (app->SubmissionInfo) SubmInfo->SequenceNumber = app->SubmissionInfo->SequenceNumber;
            if (app->ApplicationInfo) SubmInfo->ApplicationNumber = app->ApplicationInfo->AppNumber;
            SubmInfo->SubmissionType = types.join(QStringLiteral(", "));
            SubmInfo->ApplicationType = appTypes.join(QStringLiteral(", "));
            const QString number = app->ApplicationInfo ? app->ApplicationInfo->AppNumber : QString();
            // An empty number must not reach the test below, since any path contains the empty
            // text and the loop would stop there.
            if (ownFolder && !number.isEmpty()) {
                const QString disk = QString(backbonePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
                // The first test wants the number as a whole folder name, ignoring case; the
                // second is wider and accepts it anywhere in the path as written.
                if (disk.contains(QLatin1Char('/') + number + QLatin1Char('/'), Qt::CaseInsensitive)
                    || backbonePath.contains(number))
                    break;
            }
        }
    }
    if (a->ApplicantInfo) {
        SubmInfo->Applicant = a->ApplicantInfo->ID;
        SubmInfo->CompanyName = a->ApplicantInfo->CompanyName;
        SubmInfo->SequenceDescription = a->ApplicantInfo->SubmissionDesc;
    }
}

void TApplicationReader::ReadAUEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    const double v = VersionNumber(SubmInfo->M1DTDVersion);
    // Lets through 3.0 and above and exactly 0.9; for the rest the sequence stays untouched.
    if (!(v >= 3.0 || v == 0.9)) return;
    if (EnvelopeNode.name().toLower() != QLatin1String("au-envelope")) return;
    // Emptied before the envelope is created, so a failed creation leaves EnvelopeList empty.
    // AUEnvelopeList is only added to.
    SubmInfo->EnvelopeList.clear();
    TAU30Envelope* env = CreateAU30Envelope(EnvelopeNode, SubmInfo->M1DTDVersion);
    if (!env) return;
    SubmInfo->AUEnvelopeList.push_back(env);
    SubmInfo->EnvelopeList.push_back(env);
    SubmInfo->ApplicationNumber = env->eSubID;
    SubmInfo->SequenceNumber = env->SequenceNumber;
    if (env->SequenceType) SubmInfo->SubmissionType = env->SequenceType->Code;
    // Adds to the numbers already held, whereas the GC and ZA readers replace them.
    SubmInfo->RelatedSeqNumberList.append(env->RelatedSequenceNumber);
}

void TApplicationReader::ReadCHEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    // Children are not filtered by name. Each one that yields an envelope overwrites the
    // sequence's fields, so the last one wins, unlike the EU and GC readers, where the first one
    // gives the numbers.
    for (const xml::Node& child : EnvelopeNode.childElements()) {
        TCHEnvelope* env = ReadingStore().Adopt(CreateCHEnvelope(child, SubmInfo->M1DTDVersion));
        if (!env) continue;
        SubmInfo->CHEnvelopeList.push_back(env);
        SubmInfo->EnvelopeList.push_back(env);
        if (!env->ApplicationNumbers.isEmpty()) SubmInfo->ApplicationNumber = env->ApplicationNumbers.first();
        SubmInfo->SequenceNumber = env->ECTDSequence;
        SubmInfo->SubmissionType = env->SubmissionType.join(QStringLiteral(", "));
        // No application type is taken from the envelope, so one set earlier is dropped.
        SubmInfo->ApplicationType.clear();
        SubmInfo->Applicant = env->Applicant;
    }
}

void TApplicationReader::ReadEUEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    const bool croatia = EnvelopeNode.name() == QLatin1String("hr-envelope");
    // While a sequence read is current the flag goes into that read, and otherwise into the
    // manager. It is written for false as well, so an earlier true does not linger.
    if (TSequenceRead* read = TSequenceReadScope::Current())
        read->IsCroatia = croatia;
    else
        BackboneInfoManager->isCroatia = croatia;
    SubmInfo->EnvelopeList.clear();
    SubmInfo->SubmissionType.clear();
    QStringList types;
    bool first = true;
    for (const xml::Node& child : EnvelopeNode.childElements()) {
        if (child.name().toLower() != QLatin1String("envelope")) continue;
        TEuEnvelope* env = nullptr;
        const QString v = SubmInfo->M1DTDVersion;
        if (v < QLatin1String("3.0"))
            env = ReadingStore().Adopt(CreateEU20Envelope(child, v));
        else if (!EU30MapVersion(v).isEmpty())
            env = ReadingStore().Adopt(CreateEU30Envelope(child, v));
        // A version without a record type ends here for each child, which leaves the lists empty
        // and the submission type blank.
        if (!env) continue;
        SubmInfo->EuEnvelopeList.push_back(env);
        SubmInfo->EnvelopeList.push_back(env);
        QString type;
        QStringList numbers;
        QString seq;
        if (auto* e20 = dynamic_cast<TEu20Envelope*>(env)) {
            type = e20->SubmissionType;
            numbers = e20->ApplicationNumbers;
            seq = e20->SeqNumber;
        } else if (auto* e30 = dynamic_cast<TEU30Envelope*>(env)) {
            type = e30->Submission ? e30->Submission->SubType : QString();
            numbers = e30->ApplicationNumbers;
            seq = e30->SeqNumber;
        }
        if (!type.isEmpty()) addDistinct(types, type);
        // Counts envelopes that were created, not child elements, so a skipped child does not use
        // up the turn. If the first envelope has no application number, the old number stays and
        // later envelopes are not asked.
        if (first) {
            if (!numbers.isEmpty()) SubmInfo->ApplicationNumber = numbers.first();
            SubmInfo->SequenceNumber = seq;
            first = false;
        }
    }
    SubmInfo->SubmissionType = types.join(QStringLiteral(", "));
}

void TApplicationReader::ReadGCEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    SubmInfo->EnvelopeList.clear();
    QStringList types;
    bool first = true;
    for (const xml::Node& child : EnvelopeNode.childElements()) {
        if (child.name().toLower() != QLatin1String("envelope")) continue;
        const QString v = SubmInfo->M1DTDVersion;
        TGCEnvelope* env = nullptr;
        // The two record types are copied into these locals, so the code after the version
        // branches is the same for both.
        QStringList numbers, related;
        QString seq, type;
        if (v == QLatin1String("1.0")) {
            auto* e = ReadingStore().Adopt(CreateGC10Envelope(child, v));
            if (e) {
                numbers = e->ApplicationNumbers;
                seq = e->SequenceNumber;
                related = e->RelatedSequences;
                type = e->SubmissionType;
            }
            env = e;
        } else if (v == QLatin1String("1.1")) {
            auto* e = ReadingStore().Adopt(CreateGC15Envelope(child, v));
            if (e) {
                numbers = e->ApplicationNumbers;
                seq = e->SequenceNumber;
                related = e->RelatedSequences;
                type = e->SubmissionType;
            }
            env = e;
        }
        if (!env) continue;
        SubmInfo->GCEnvelopeList.push_back(env);
        SubmInfo->EnvelopeList.push_back(env);
        if (!type.isEmpty()) addDistinct(types, type);
        if (first) {
            if (!numbers.isEmpty()) SubmInfo->ApplicationNumber = numbers.first();
            SubmInfo->SequenceNumber = seq;
            // Replaces the list with the first envelope's numbers; those of later envelopes are
            // not merged in.
            SubmInfo->RelatedSeqNumberList = related;
            first = false;
        }
    }
    SubmInfo->SubmissionType = types.join(QStringLiteral(", "));
}

void TApplicationReader::ReadTHEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    // Here the node is itself the envelope, where the EU and GC readers get its parent.
    if (EnvelopeNode.name().toLower() != QLatin1String("envelope")) return;
    SubmInfo->EnvelopeList.clear();
    TTHEnvelope* env = CreateTHEnvelope(EnvelopeNode, SubmInfo->M1DTDVersion);
    if (!env) return;
    SubmInfo->THEnvelopeList.push_back(env);
    SubmInfo->EnvelopeList.push_back(env);
    SubmInfo->SequenceNumber = env->SequenceNumber;
    SubmInfo->ApplicationNumber = env->ESubmissionID;
    // An empty type keeps what the sequence had.
    if (!env->SequenceType.isEmpty()) SubmInfo->SubmissionType = env->SequenceType;
    SubmInfo->RelatedSeqNumberList.append(env->RelatedSequence);
}

void TApplicationReader::ReadZAEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo)
{
    if (EnvelopeNode.name().toLower() != QLatin1String("za-envelope")) return;
    SubmInfo->EnvelopeList.clear();
    TZAEnvelope* env = CreateZAEnvelope(EnvelopeNode, SubmInfo->M1DTDVersion);
    if (!env) return;
    SubmInfo->ZAEnvelopeList.push_back(env);
    SubmInfo->EnvelopeList.push_back(env);
    // The two versions differ in their submissions: 1.0 has at most one, and a missing one keeps
    // the old type; 2.1 has a list, whose distinct types are joined and replace the old type even
    // when the result is empty.
    if (auto* e = dynamic_cast<TZA10Envelope*>(env)) {
        if (!e->ApplicationNumbers.isEmpty()) SubmInfo->ApplicationNumber = e->ApplicationNumbers.first();
        SubmInfo->SequenceNumber = e->SequenceNumber;
        SubmInfo->RelatedSeqNumberList = e->RelatedSequences;
        if (e->ZASubmission) SubmInfo->SubmissionType = e->ZASubmission->SubmissionType;
    } else if (auto* e = dynamic_cast<TZA21Envelope*>(env)) {
        if (!e->ApplicationNumbers.isEmpty()) SubmInfo->ApplicationNumber = e->ApplicationNumbers.first();
        SubmInfo->SequenceNumber = e->SequenceNumber;
        SubmInfo->RelatedSeqNumberList = e->RelatedSequences;
        QStringList types;
        for (const auto& s : e->ZASubmissions)
            if (!s->SubmissionType.isEmpty()) addDistinct(types, s->SubmissionType);
        SubmInfo->SubmissionType = types.join(QStringLiteral(", "));
    }
}
