/*
 * Reads the installation's settings file into a TSettings object and frees what that object owns.
 * ParseUserSettings empties the old values, loads the XML and hands each child of the root to
 * readSetting, which looks its name up in tables that tie element names to fields or to reader
 * functions. Readers report a bad entry by throwing SettingsReadError, which ParseUserSettings
 * turns into a log line and a false result. The zip and download limits are passed on only after
 * the whole file has been read, because they are computed from the stored texts.
 */
#include "foundation/Settings.h"

#include "common/Http.h"
#include "common/Paths.h"
#include "foundation/Zip.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QFileInfo>

#include <functional>
#include <memory>
#include <vector>

// ---- TSettings ----

TSettings::TSettings() = default;

// The language and section-change lists hold plain pointers, so their entries have to be deleted
// here before the lists themselves go.
TSettings::~TSettings()
{
    ClearLangList();
    ClearSpecList();
    // UISettingNames and the three feature holders free their entries themselves.
}

void TSettings::ClearLangList()
{
    for (qsizetype i = LanguagesList.size() - 1; i >= 0; --i) delete LanguagesList[i];
    // Emptying the list after the deletes leaves no dangling pointers behind, so a second call,
    // for instance from the destructor after ClearAllValues, finds nothing to free.
    LanguagesList.clear();
}

void TSettings::ClearSpecList()
{
    // The loop runs over the addresses of the eight members, so the lists emptied are the members
    // themselves and not copies. A further list of this kind must be added here, or its entries
    // are never freed.
    for (QList<TeCTDSpec*>* list :
         {&CAeCTDSpecUniqueList, &AUeCTDSpecUniqueList, &ZAeCTDSpecUniqueList, &GCeCTDSpecUniqueList,
          &THeCTDSpecUniqueList, &EUeCTDSpecUniqueList, &USeCTDSpecUniqueList, &CHeCTDSpecUniqueList}) {
        for (qsizetype i = list->size() - 1; i >= 0; --i) delete (*list)[i];
        list->clear();
    }
}

void TSettings::ClearAllValues()
{
    // Reading a list setting only appends, so a list emptied here holds just the new file's
    // entries afterwards. A code list and its display list belong here together: if only one were
    // emptied, position i of the one would no longer match position i of the other.
    for (StringList* list : {&EUAgencyCodes,
                             &EUAgencyNames,
                             &GCAgencyCodes,
                             &GCAgencyNames,
                             &EUSubmUnitTypeNames,
                             &EUSubmUnitTypeValues,
                             &GCSubmUnitTypeNames,
                             &GCSubmUnitTypeValues,
                             &JPSubmTypes,
                             &JPSubmTypesDisp,
                             &AUSubmTypes,
                             &AUSubmTypesDisp,
                             &EUSubmTypes,
                             &EUSubmTpesDisp,
                             &USSubmTypes,
                             &USSubmTpesDisp,
                             &CASubmTypes,
                             &CASubmTpesDisp,
                             &AUSubmTypesNames,
                             &AUSubmTypesNamesEX,
                             &EUSubmTypeNames,
                             &EUSubmTypeValueEX,
                             &EUSubmTypeValue,
                             &ProcedureTypeNames,
                             &ProcedureTypeValues,
                             &DestinationCodeNames,
                             &DestinationCodeValues,
                             &SubmissionTypeNames,
                             &SubmissionTypeValues,
                             &CASubmissionTypeNames,
                             &CASubmissionTypeValues,
                             &CHSubmTypes,
                             &CHSubmTypesDisp,
                             &CHSubmTypeNames,
                             &CHSubmTypeValueEX,
                             &CHSubmTypeValue})
        list->clear();
    ClearLangList();
    ClearSpecList();
    for (StringList* list :
         {&IgnoredErrsList, &LangCodeList, &LangNameList, &LeafAttrList, &TextExtList, &MediaExtList, &ImagesExtList,
          &WebBrowserExtList, &MSOfficeExtList, &SASExtlist, &EfficacyDataType, &EfficacyDTDisp})
        list->clear();
    // The holders delete their own entries, so no pointer to a coded entry taken before this call
    // may be used after it.
    US33Feature.Clear();
    AU30Feature.Clear();
    THFeature.Clear();
    // An empty text makes applyDownloadLimit choose the built-in limit when the new file names
    // none.
    DownloadMaxMB.clear();
}

// ---- Reading the settings file ----

namespace {

// Carries the reason for stopping from any reader below up to ParseUserSettings, the one place
// that catches it.
struct SettingsReadError {
    QString message;
};

// Elements whose children's texts fill a list.
struct ListSetting {
    const char* element;
    // A pointer to member keeps the table free of any particular settings object; readSetting
    // applies it to the object it is filling.
    StringList TSettings::*field;
};

// Names are compared exactly, so the mixed spelling of the elements matters. A new list setting
// needs a field in TSettings and a row here, plus a place in ClearAllValues if a new reading is to
// replace its contents. The order of the rows has no effect as long as no name occurs twice, since
// the search ends at the first match.
const ListSetting kListSettings[] = {
    {"jp_subm_types", &TSettings::JPSubmTypes},
    {"jp_subm_types_disp", &TSettings::JPSubmTypesDisp},
    {"au_subm_types", &TSettings::AUSubmTypes},
    {"au_subm_types_disp", &TSettings::AUSubmTypesDisp},
    {"eu_subm_types", &TSettings::EUSubmTypes},
    {"eu_subm_types_disp", &TSettings::EUSubmTpesDisp},
    {"ch_subm_types", &TSettings::CHSubmTypes},
    {"ch_subm_types_disp", &TSettings::CHSubmTypesDisp},
    {"us_subm_types", &TSettings::USSubmTypes},
    {"us_subm_types_disp", &TSettings::USSubmTpesDisp},
    {"ca_subm_types", &TSettings::CASubmTypes},
    {"ca_subm_types_disp", &TSettings::CASubmTpesDisp},
    {"tw_subm_types", &TSettings::TWSubmTypes},
    {"tw_subm_types_disp", &TSettings::TWSubmTpesDisp},
    {"au_subm_types_names", &TSettings::AUSubmTypesNames},
    {"au_subm_types_names_ex", &TSettings::AUSubmTypesNamesEX},
    {"EU_SUBMISSION_TYPE_NAMES", &TSettings::EUSubmTypeNames},
    {"EU_SUBMISSION_TYPE_VALUES_EX", &TSettings::EUSubmTypeValueEX},
    {"EU_SUBMISSION_TYPE_VALUES", &TSettings::EUSubmTypeValue},
    {"CH_SUBMISSION_TYPE_NAMES", &TSettings::CHSubmTypeNames},
    {"CH_SUBMISSION_TYPE_VALUES_EX", &TSettings::CHSubmTypeValueEX},
    {"CH_SUBMISSION_TYPE_VALUES", &TSettings::CHSubmTypeValue},
    {"Application_Types", &TSettings::ApplicationTypes},
    {"Application_Types_Disp", &TSettings::ApplicationTypesDisp},
    {"TW_SUBMISSION_TYPE_NAMES", &TSettings::TWSubmTypeNames},
    {"TW_SUBMISSION_TYPE_VALUES", &TSettings::TWSubmTypeValueEX},
    {"PROCEDURE_TYPE_NAMES", &TSettings::ProcedureTypeNames},
    {"PROCEDURE_TYPE_VALUES", &TSettings::ProcedureTypeValues},
    {"DESTINATION_CODE_NAMES", &TSettings::DestinationCodeNames},
    {"DESTINATION_CODE_VALUES", &TSettings::DestinationCodeValues},
    {"SUBMISSION_TYPE_NAMES", &TSettings::SubmissionTypeNames},
    {"SUBMISSION_TYPE_VALUES", &TSettings::SubmissionTypeValues},
    {"CA_SUBMISSION_TYPE_NAMES", &TSettings::CASubmissionTypeNames},
    {"CA_SUBMISSION_TYPE_VALUES", &TSettings::CASubmissionTypeValues},
    {"USModulesName", &TSettings::USModulesName},
    {"EUModulesName", &TSettings::EUModulesName},
    {"CAModulesName", &TSettings::CAModulesName},
    {"JPModulesName", &TSettings::JPModulesName},
    {"AUModulesName", &TSettings::AUModulesName},
    {"THModulesName", &TSettings::THModulesName},
    {"CHModulesName", &TSettings::CHModulesName},
    {"TWModulesName", &TSettings::TWModulesName},
    {"ZAModulesName", &TSettings::ZAModulesName},
    {"za_subm_types", &TSettings::ZASubmTypes},
    {"za_subm_types_disp", &TSettings::ZASubmTypesDisp},
    {"GCModulesName", &TSettings::GCModulesName},
    {"gc_subm_types", &TSettings::GCSubmTypes},
    {"gc_subm_types_disp", &TSettings::GCSubmTypesDisp},
    {"ignored_errors_list", &TSettings::IgnoredErrsList},
    {"lang_codes", &TSettings::LangCodeList},
    {"lang_names", &TSettings::LangNameList},
    {"leaf_attributes", &TSettings::LeafAttrList},
    {"EU_SUBMISSION_UNIT_TYPE_NAMES", &TSettings::EUSubmUnitTypeNames},
    {"EU_SUBMISSION_UNIT_TYPE_VALUES", &TSettings::EUSubmUnitTypeValues},
    {"EU_AGENCY_CODES", &TSettings::EUAgencyCodes},
    {"EU_AGENCY_NAMES", &TSettings::EUAgencyNames},
    {"GC_AGENCY_CODES", &TSettings::GCAgencyCodes},
    {"GC_AGENCY_NAMES", &TSettings::GCAgencyNames},
    {"GC_SUBMISSION_UNIT_TYPE_NAMES", &TSettings::GCSubmUnitTypeNames},
    {"GC_SUBMISSION_UNIT_TYPE_VALUES", &TSettings::GCSubmUnitTypeValues},
    {"CanBeOpenedFileExt", &TSettings::CanBeOpenedFileExt},
    {"MSOfficeExtension", &TSettings::MSOfficeExtList},
    {"ImagesExtension", &TSettings::ImagesExtList},
    {"MediaExtension", &TSettings::MediaExtList},
    {"IEBrowserExtension", &TSettings::WebBrowserExtList},
    {"TextExtension", &TSettings::TextExtList},
    {"SASExtension", &TSettings::SASExtlist},
    {"za_efficacy_data_type", &TSettings::EfficacyDataType},
    {"za_efficacy_data_type_disp", &TSettings::EfficacyDTDisp},
};

// Elements whose own text is the value.
struct ValueSetting {
    const char* element;
    // The text is stored as it stands in the file; turning it into a number is left to the code
    // that uses it, such as applyZipLimits.
    QString TSettings::*field;
};

const ValueSetting kValueSettings[] = {
    {"OnlineHelpURL", &TSettings::OnlineHelpURL},
    {"SUBMISSION_ARCHIVE_DEFAULT_ADDRESS", &TSettings::SubmArchiveDefaultAddress},
    {"LANGUAGE_FOLDER_NAME", &TSettings::LanguageFolderName},
    {"LANGUAGE_FILENAME", &TSettings::LanguageFileName},
    {"LANGUAGE_CATEGORY_COMMON", &TSettings::LanguageCategoryCommon},
    {"Company_Website", &TSettings::CompanyWebsite},
    {"CorvaneHelperURL", &TSettings::CorvaneHelperURL},
    {"ZIP_MAX_UNPACKED_MB", &TSettings::ZipMaxUnpackedMB},
    {"ZIP_MAX_RATIO", &TSettings::ZipMaxRatio},
    {"DOWNLOAD_MAX_MB", &TSettings::DownloadMaxMB},
};

// The zip limits of the settings; a value that is missing or not a positive number keeps the
// built-in one.
void applyZipLimits(const TSettings& settings)
{
    // Starts out with the built-in limits, and each value that passes its check below replaces one
    // of them. The two are independent: a bad ratio does not undo a good size.
    TZipLimits limits;
    bool ok = false;
    const qint64 mb = settings.ZipMaxUnpackedMB.trimmed().toLongLong(&ok);
    // Below 2^40 megabytes the product stays below 2^60 bytes and cannot overflow qint64; a larger
    // number is ignored like a missing one. For example, "500" gives 524288000 bytes.
    if (ok && mb > 0 && mb < (qint64(1) << 40)) limits.MaxUnpackedBytes = mb * 1024 * 1024;
    // The conversion sets ok anew, so the outcome of the size above does not leak into this check.
    const qint64 ratio = settings.ZipMaxRatio.trimmed().toLongLong(&ok);
    if (ok && ratio > 0) limits.MaxRatio = ratio;
    // Called even when neither value was usable, so limits set by an earlier reading do not
    // linger.
    SetZipLimits(limits);
}

// The download limit of the settings; a value that is missing or not a positive number keeps
// the built-in one.
void applyDownloadLimit(const TSettings& settings)
{
    bool ok = false;
    const qint64 mb = settings.DownloadMaxMB.trimmed().toLongLong(&ok);
    // The whole chain of conditions decides between the two amounts, as the conditional operator
    // binds more loosely than the && before it. "200" gives 209715200 bytes; an empty text, "0",
    // "-5", "abc" or a number from 2^40 upwards gives the default.
    SetHttpDownloadLimit(ok && mb > 0 && mb < (qint64(1) << 40) ? mb * 1024 * 1024 : kDefaultHttpDownloadLimit);
}

// Section-name change histories.
struct HistorySetting {
    const char* element;
    QList<TeCTDSpec*> TSettings::*field;
};

// Each row sends one region's element to its own list, and readHistory appends the entries there.
// The lists own these entries, so a new row also needs its list in ClearSpecList.
const HistorySetting kHistorySettings[] = {
    {"CA_SECTION_CHANGE_HISTORY", &TSettings::CAeCTDSpecUniqueList},
    {"AU_SECTION_CHANGE_HISTORY", &TSettings::AUeCTDSpecUniqueList},
    {"GC_SECTION_CHANGE_HISTORY", &TSettings::GCeCTDSpecUniqueList},
    {"ZA_SECTION_CHANGE_HISTORY", &TSettings::ZAeCTDSpecUniqueList},
    {"TH_SECTION_CHANGE_HISTORY", &TSettings::THeCTDSpecUniqueList},
    {"EU_SECTION_CHANGE_HISTORY", &TSettings::EUeCTDSpecUniqueList},
    {"US_SECTION_CHANGE_HISTORY", &TSettings::USeCTDSpecUniqueList},
    {"CH_SECTION_CHANGE_HISTORY", &TSettings::CHeCTDSpecUniqueList},
};

// Only an absent attribute is an error; one that is present but empty passes and yields an empty
// text. The setting's name goes into the message because the entry's own name may be the same
// under many settings.
QString requiredAttribute(const xml::Node& entry, const char* attribute, const QString& setting)
{
    const QString name = QString::fromLatin1(attribute);
    if (!entry.hasAttribute(name))
        throw SettingsReadError{
            // One call with three arguments fills all places in a single pass, so a "%1" inside a
            // name would not be replaced by mistake.
            QStringLiteral("the element \"%1\" of \"%2\" has no attribute \"%3\"").arg(entry.name(), setting, name)};
    return entry.attribute(name);
}

// Coded entries: every child element of the setting becomes one entry of a holder's list.
using CodedReader = std::function<void(TSettings&, const xml::Node& entry, const QString& setting)>;

// Builds the reader for one US 3.3 list. The entry type follows from the list passed in, so an
// entry cannot land in a list of another type. The returned function keeps only the pointer to
// member and finds the actual list in the settings object it is given.
template <typename Entry> CodedReader us33Entry(QList<Entry*> TUS33Features::*list)
{
    return [list](TSettings& s, const xml::Node& e, const QString& setting) {
        // All attributes are fetched before the entry is allocated: requiredAttribute may throw,
        // and an entry created earlier would then be leaked.
        const QString code = requiredAttribute(e, "code", setting);
        const QString display = requiredAttribute(e, "display", setting);
        const QString status = requiredAttribute(e, "status", setting);
        auto* entry = new Entry;
        entry->Code = code;
        entry->Display = display;
        entry->Status = status;
        (s.US33Feature.*list).append(entry);
    };
}

// Takes a function that finds the list, because a single pointer to member cannot reach a list
// nested two holders deep, as the Thai ones are. The entry type cannot be deduced from a lambda,
// so callers have to name it.
template <typename Entry> CodedReader codeDisplayEntry(std::function<QList<Entry*>&(TSettings&)> list)
{
    return [list](TSettings& s, const xml::Node& e, const QString& setting) {
        const QString code = requiredAttribute(e, "code", setting);
        const QString display = requiredAttribute(e, "display", setting);
        // Nothing is allocated until both attributes are known to exist, for the same reason as in
        // us33Entry.
        auto* entry = new Entry;
        entry->Code = code;
        entry->Display = display;
        list(s).append(entry);
    };
}

struct CodedSetting {
    const char* element;
    CodedReader read;
};

const std::vector<CodedSetting>& codedSettings()
{
    // Built on the first call and kept for the rest of the run; the language guarantees that this
    // happens once even if several threads arrive together.
    static const std::vector<CodedSetting> table = {
        {"us33-applicant-contact-type", us33Entry(&TUS33Features::ApplicantContactTypes)},
        {"us33-application-type", us33Entry(&TUS33Features::ApplicationTypes)},
        {"us33-form-type", us33Entry(&TUS33Features::FormTypes)},
        {"us33-promotional-material-audience-type", us33Entry(&TUS33Features::PromotionalMaterialAudienceTypes)},
        {"us33-promotional-material-doc-type", us33Entry(&TUS33Features::PromotionalMaterialDocTypes)},
        {"us33-promotional-material-type", us33Entry(&TUS33Features::PromotionalMaterialTypes)},
        {"us33-submission-sub-type", us33Entry(&TUS33Features::SubmissionSubTypes)},
        {"us33-submission-type", us33Entry(&TUS33Features::SubmissionTypes)},
        {"us33-supplement-effective-date-type", us33Entry(&TUS33Features::SupplementEffectiveDateTypes)},
        {"us33-telephone-number-type", us33Entry(&TUS33Features::TelephoneNumberTypes)},
        {"au30-reg-activity-lead",
         codeDisplayEntry<TAURegActivityLead>([](TSettings & s) -> auto& { return s.AU30Feature.RegActivityLeads; })},
        {"au30-sequence-description", codeDisplayEntry<TAUSequenceDescription>([](TSettings & s) -> auto& {
             // The auto& return type hands out the member itself; a plain lambda would return a
             // copy of the list, and the entry would not reach the settings.
             return s.AU30Feature.SequenceDescriptions;
         })},
        {"th092-reg-activity-lead", codeDisplayEntry<TTHRegActivityLead>([](TSettings & s) -> auto& {
             return s.THFeature.TH092Features.RegActivityLeads;
         })},
        {"th10-reg-activity-lead", codeDisplayEntry<TTHRegActivityLead>([](TSettings & s) -> auto& {
             return s.THFeature.TH10Features.RegActivityLeads;
         })},
    };
    return table;
}

void readLanguages(TSettings& s, const xml::Node& setting)
{
    for (const xml::Node& child : setting.childElements()) {
        // May throw, so it comes before the allocation. Languages read before the faulty one stay
        // in the list.
        const QString name = requiredAttribute(child, "name", setting.name());
        auto* language = new TLanguageType;
        language->LanguageName = name;
        language->LanguageDisplay = child.text();
        s.LanguagesList.append(language);
    }
}

void readHistory(QList<TeCTDSpec*>& list, const xml::Node& setting)
{
    for (const xml::Node& child : setting.childElements()) {
        // The four attributes are required together; if one is missing, the reading ends here and
        // no half-filled change is added.
        const QString from = requiredAttribute(child, "from", setting.name());
        const QString to = requiredAttribute(child, "to", setting.name());
        const QString fromVersion = requiredAttribute(child, "fromversion", setting.name());
        const QString toVersion = requiredAttribute(child, "toversion", setting.name());
        auto* change = new TeCTDSpec;
        change->preVerSpecName = from;
        change->currVerSpecName = to;
        change->FromVersion = fromVersion;
        change->ToVersion = toVersion;
        list.append(change);
    }
}

void readUISettings(TSettings& s, const xml::Node& setting)
{
    for (const xml::Node& child : setting.childElements()) {
        const QString nodeName = child.name();
        // The unique_ptr owns the entry until push_back takes it over, so nothing is lost if a
        // step in between throws.
        auto ui = std::make_unique<TUISetting>();
        ui->NodeName = nodeName;
        ui->FileName = child.text();
        s.UISettingNames.push_back({nodeName, std::move(ui)});
    }
}

// Applies one child of the root; names that select no setting are ignored.
void readSetting(TSettings& s, const xml::Node& node)
{
    // Text between the elements of the root, such as line breaks, is not a setting.
    if (!node.isElement()) return;
    const QString name = node.name();
    // The tables are searched one after the other and the first match ends the search, so a name
    // must stand in one table only.
    for (const ListSetting& l : kListSettings) {
        if (name == QLatin1String(l.element)) {
            // Every child node counts, whatever its name; an empty child adds an empty text.
            for (const xml::Node& child : node.children()) (s.*l.field).add(child.text());
            return;
        }
    }
    for (const ValueSetting& v : kValueSettings) {
        if (name == QLatin1String(v.element)) {
            // Assigns where the list settings append: if the element occurs twice, the last text
            // wins, while a repeated list element adds its entries behind the earlier ones.
            s.*v.field = node.text();
            return;
        }
    }
    for (const HistorySetting& h : kHistorySettings) {
        if (name == QLatin1String(h.element)) {
            readHistory(s.*h.field, node);
            return;
        }
    }
    for (const CodedSetting& c : codedSettings()) {
        if (name == QLatin1String(c.element)) {
            // The children may have any element name; only their attributes count. The setting's
            // name is passed along for the error message.
            for (const xml::Node& child : node.childElements()) c.read(s, child, name);
            return;
        }
    }
    if (name == QLatin1String("UISettingName"))
        readUISettings(s, node);
    else if (name == QLatin1String("languages"))
        readLanguages(s, node);
}

} // namespace

bool ParseUserSettings(const QString& fileName, TSettings& settings)
{
    // Comes before the file is looked for, so the emptied lists stay empty even when there is no
    // file to read.
    settings.ClearAllValues();
    const QString path = paths::ResolveCaseInsensitive(fileName);
    if (!QFileInfo(path).isFile()) return false;
    try {
        xml::Document doc;
        xml::ParseError error;
        if (!doc.load(path, &error)) {
            QString message = error.message;
            if (error.line > 0) message += QStringLiteral(" (line %1)").arg(error.line);
            throw SettingsReadError{message};
        }
        const xml::Node root = doc.documentElement();
        // Has to precede the loop: list settings count every child node, so a comment between two
        // entries would add an entry of its own and shift the codes against their display texts.
        xml::RemoveXMLComments(root);
        for (const xml::Node& node : root.children()) readSetting(settings, node);
        // Both limits wait until the loop is done, as their elements may stand anywhere in the
        // file. When a reader throws, these calls are skipped and the limits already in force
        // remain.
        applyZipLimits(settings);
        applyDownloadLimit(settings);
    } catch (const SettingsReadError& e) {
        // Only the errors raised by the readers and the load step end here; any other exception
        // passes on to the caller. Entries added so far remain owned by the settings object and
        // are freed with it.
        WriteLog(QStringLiteral("Error occured in ParseUserSettings(): ") + e.message);
        return false;
    }
    return true;
}
