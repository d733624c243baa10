#pragma once
// The program settings: code lists and fixed values that belong to the installation, not to a
// user. They are read once at start-up from "UserSettings.xml" in the program's system folder
// and only read afterwards (from the main thread and from worker threads, without locks).
//
// A code list and its display list are parallel: the display of the code at position i of the
// first list is the text at position i of the second. Lists marked case-sensitive below compare
// codes exactly; the other lists ignore case.

#include "foundation/ListRecords.h"
#include "foundation/ModelStore.h"
#include "foundation/RegionalCodeLists.h"
#include "foundation/StringList.h"

#include <QList>
#include <QString>

// One selectable user-interface language.
class TLanguageType {
public:
    QString LanguageName; // the language code, as used in the language file name
    QString LanguageDisplay; // the name shown in the options dialog
};

// One module 1 section element whose name changed between two versions of a region's module 1.
class TeCTDSpec {
public:
    QString preVerSpecName; // element name in the older version
    QString currVerSpecName; // element name in the newer version
    QString FromVersion;
    QString ToVersion;
};

class TSettings {
public:
    TSettings();
    virtual ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // The comment of each field names the element of the settings file that fills it.
    StringList JPSubmTypes{Qt::CaseSensitive}; // jp_subm_types
    StringList JPSubmTypesDisp{Qt::CaseSensitive}; // jp_subm_types_disp
    StringList AUSubmTypes{Qt::CaseSensitive}; // au_subm_types
    StringList AUSubmTypesDisp{Qt::CaseSensitive}; // au_subm_types_disp
    StringList EUSubmTypes{Qt::CaseSensitive}; // eu_subm_types
    StringList EUSubmTpesDisp{Qt::CaseSensitive}; // eu_subm_types_disp
    StringList CHSubmTypes{Qt::CaseSensitive}; // ch_subm_types
    StringList CHSubmTypesDisp{Qt::CaseSensitive}; // ch_subm_types_disp
    StringList USSubmTypes{Qt::CaseSensitive}; // us_subm_types
    StringList USSubmTpesDisp{Qt::CaseSensitive}; // us_subm_types_disp
    StringList CASubmTypes{Qt::CaseSensitive}; // ca_subm_types
    StringList CASubmTpesDisp{Qt::CaseSensitive}; // ca_subm_types_disp
    StringList TWSubmTypes{Qt::CaseSensitive}; // tw_subm_types
    StringList TWSubmTpesDisp{Qt::CaseSensitive}; // tw_subm_types_disp
    StringList AUSubmTypesNames{Qt::CaseSensitive}; // au_subm_types_names
    StringList AUSubmTypesNamesEX{Qt::CaseSensitive}; // au_subm_types_names_ex
    StringList EUSubmTypeNames{Qt::CaseSensitive}; // EU_SUBMISSION_TYPE_NAMES
    StringList EUSubmTypeValueEX{Qt::CaseSensitive}; // EU_SUBMISSION_TYPE_VALUES_EX
    StringList EUSubmTypeValue{Qt::CaseSensitive}; // EU_SUBMISSION_TYPE_VALUES
    StringList CHSubmTypeNames{Qt::CaseSensitive}; // CH_SUBMISSION_TYPE_NAMES
    StringList CHSubmTypeValueEX{Qt::CaseSensitive}; // CH_SUBMISSION_TYPE_VALUES_EX
    StringList CHSubmTypeValue{Qt::CaseSensitive}; // CH_SUBMISSION_TYPE_VALUES
    StringList ApplicationTypes{Qt::CaseInsensitive}; // Application_Types
    StringList ApplicationTypesDisp{Qt::CaseInsensitive}; // Application_Types_Disp
    StringList TWSubmTypeNames{Qt::CaseSensitive}; // TW_SUBMISSION_TYPE_NAMES
    StringList TWSubmTypeValueEX{Qt::CaseSensitive}; // TW_SUBMISSION_TYPE_VALUES
    StringList ProcedureTypeNames{Qt::CaseSensitive}; // PROCEDURE_TYPE_NAMES
    StringList ProcedureTypeValues{Qt::CaseSensitive}; // PROCEDURE_TYPE_VALUES
    StringList DestinationCodeNames{Qt::CaseSensitive}; // DESTINATION_CODE_NAMES
    StringList DestinationCodeValues{Qt::CaseSensitive}; // DESTINATION_CODE_VALUES
    StringList SubmissionTypeNames{Qt::CaseSensitive}; // SUBMISSION_TYPE_NAMES
    StringList SubmissionTypeValues{Qt::CaseSensitive}; // SUBMISSION_TYPE_VALUES
    StringList CASubmissionTypeNames{Qt::CaseSensitive}; // CA_SUBMISSION_TYPE_NAMES
    StringList CASubmissionTypeValues{Qt::CaseSensitive}; // CA_SUBMISSION_TYPE_VALUES
    StringList USModulesName; // USModulesName
    StringList EUModulesName; // EUModulesName
    StringList CAModulesName; // CAModulesName
    StringList JPModulesName; // JPModulesName
    StringList AUModulesName; // AUModulesName
    StringList THModulesName; // THModulesName
    StringList CHModulesName; // CHModulesName
    StringList TWModulesName; // TWModulesName
    StringList ZAModulesName; // ZAModulesName
    StringList ZASubmTypes; // za_subm_types
    StringList ZASubmTypesDisp; // za_subm_types_disp
    StringList GCModulesName; // GCModulesName
    StringList GCSubmTypes; // gc_subm_types
    StringList GCSubmTypesDisp; // gc_subm_types_disp
    StringList IgnoredErrsList; // ignored_errors_list
    StringList LangCodeList; // lang_codes
    StringList LangNameList; // lang_names
    StringList LeafAttrList; // leaf_attributes
    // UISettingName: one owned entry per child element, in file order, under its NodeName.
    TOwnedTextObjectList<TUISetting> UISettingNames;
    StringList EUSubmUnitTypeNames; // EU_SUBMISSION_UNIT_TYPE_NAMES
    StringList EUSubmUnitTypeValues; // EU_SUBMISSION_UNIT_TYPE_VALUES
    StringList EUAgencyCodes; // EU_AGENCY_CODES
    StringList EUAgencyNames; // EU_AGENCY_NAMES
    StringList GCAgencyCodes; // GC_AGENCY_CODES
    StringList GCAgencyNames; // GC_AGENCY_NAMES
    // The GCC names the submission units of its envelope (module 1 DTD 1.1) in its own words.
    StringList GCSubmUnitTypeNames; // GC_SUBMISSION_UNIT_TYPE_NAMES
    StringList GCSubmUnitTypeValues; // GC_SUBMISSION_UNIT_TYPE_VALUES
    QString OnlineHelpURL; // OnlineHelpURL
    QString SubmArchiveDefaultAddress; // SUBMISSION_ARCHIVE_DEFAULT_ADDRESS
    // The language file of code c is the program folder + LanguageFolderName (ends with a
    // path delimiter, either "\" or "/") + LanguageFileName with its "%s" replaced by c.
    QString LanguageFolderName; // LANGUAGE_FOLDER_NAME
    QString LanguageFileName; // LANGUAGE_FILENAME
    QString LanguageCategoryCommon; // LANGUAGE_CATEGORY_COMMON
    QList<TLanguageType*> LanguagesList; // languages (owned)
    StringList CanBeOpenedFileExt; // CanBeOpenedFileExt
    StringList MSOfficeExtList; // MSOfficeExtension
    StringList ImagesExtList; // ImagesExtension
    StringList MediaExtList; // MediaExtension
    StringList WebBrowserExtList; // IEBrowserExtension
    StringList TextExtList; // TextExtension
    StringList SASExtlist; // SASExtension
    StringList EfficacyDataType; // za_efficacy_data_type
    StringList EfficacyDTDisp; // za_efficacy_data_type_disp
    QString CompanyWebsite; // Company_Website
    QString CorvaneHelperURL; // CorvaneHelperURL
    // What one zip package may unpack (ZipLimits): megabytes in all, and times its own size once
    // past 100 MB. Empty or not a positive number: the built-in limit.
    QString ZipMaxUnpackedMB; // ZIP_MAX_UNPACKED_MB
    QString ZipMaxRatio; // ZIP_MAX_RATIO
    // The largest package or document one download may bring (megabytes; HttpPostToFile). Empty
    // or not a positive number: the built-in limit.
    QString DownloadMaxMB; // DOWNLOAD_MAX_MB
    QList<TeCTDSpec*> CAeCTDSpecUniqueList; // CA_SECTION_CHANGE_HISTORY (owned)
    QList<TeCTDSpec*> AUeCTDSpecUniqueList; // AU_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> GCeCTDSpecUniqueList; // GC_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> ZAeCTDSpecUniqueList; // ZA_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> THeCTDSpecUniqueList; // TH_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> EUeCTDSpecUniqueList; // EU_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> USeCTDSpecUniqueList; // US_SECTION_CHANGE_HISTORY
    QList<TeCTDSpec*> CHeCTDSpecUniqueList; // CH_SECTION_CHANGE_HISTORY
    TUS33Features US33Feature; // the ten "us33-" elements
    TAU30Features AU30Feature; // the two "au30-" elements
    TTHFeatures THFeature; // th092-/th10-reg-activity-lead

    // Frees the language entries, last to first, and empties the list.
    void ClearLangList();
    // The same for the eight section-change lists (CA, AU, ZA, GC, TH, EU, US, CH).
    void ClearSpecList();
    // Empties what a new reading fills again. The application-type lists, the four TW lists,
    // the module-name lists, the ZA and GCC submission-type lists, UISettingNames,
    // CanBeOpenedFileExt and the texts keep their contents.
    void ClearAllValues();
};

// Reads a settings file into `settings`: first ClearAllValues, then every recognised child
// element of the root (exact, case-sensitive names; others are ignored; comments are
// ignored). A missing file leaves the settings as they are and logs nothing. A file that is not
// well-formed XML, or an entry without an attribute its kind requires, ends the reading there
// with one log line "Error occured in ParseUserSettings(): " + the error; what was read before
// stays. Returns true when the whole file was read.
bool ParseUserSettings(const QString& fileName, TSettings& settings);
