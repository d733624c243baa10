#pragma once
// Code-to-display lookups: the texts the trees, properties pages, reports and captions show in
// place of the codes of the regional envelopes (submission types, agencies, destination
// countries, procedure types, document languages, application types, efficacy data types).
//
// Each lookup translates with a parallel code and display list of the program settings. For
// submission types the open application's own list (read from its region's and module 1
// version's "sequence-type.xml") takes precedence whenever it has entries. A code that is not
// found comes back unchanged, so a caller always has something to show. The lookups only read.

#include "foundation/ApplicationInfo.h"
#include "foundation/ModelStore.h"

#include <QString>

class StringList;
class TSettings;

// The open application's own submission types (TApplicationInfo::GetAllSubmissionTypes).
using TAppSubmissionTypes = TOwnedTextObjectList<TSubmissionType>;

// A module 1 version as a decimal number written with a point; 0 when it is not a number.
double VersionNumber(const QString& text);

// The display at the position of the first occurrence of `code` in `codeList` (compared under
// the list's own case rule); `code` when absent or when `dispList` has no entry there.
QString GetDispFromLists(const StringList& codeList, const StringList& dispList, const QString& code);

// The display of the first entry of the application's list one of whose comma-separated codes
// (trimmed, empty ones ignored) equals `code` exactly; `code` when none does.
QString GetAppSubmTypeDisp(const TAppSubmissionTypes& appTypes, const QString& code);

// One submission-type code.
QString GetCASubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code);
QString GetEUSubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code);
QString GetTWSubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code);

// Comma lists of submission-type codes (blanks also separate codes, a code in double quotes
// stays whole, ",," and a final "," give empty codes): each code's display, joined by ", ".
QString GetCHSubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes);
QString GetGCSubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes);
QString GetZASubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes);

QString GetEUAgencyName(const TSettings& settings, const QString& code);
QString GetGCAgencyName(const TSettings& settings, const QString& code);
QString GetEUSubmUnitTypeDisp(const TSettings& settings, const QString& code);
QString GetGCSubmUnitTypeDisp(const TSettings& settings, const QString& code);
QString GetDestinationCodeDisp(const TSettings& settings, const QString& code);
QString GetProcedureTypeDisp(const TSettings& settings, const QString& code);
QString GetLanguageDisp(const TSettings& settings, const QString& code);
QString GetEfficacyDataTypeDisp(const TSettings& settings, const QString& code);

// In a US application whose module 1 version (read as a decimal number with a point, 0 when it
// is none) is 3.3 or more, the US 3.3 application-type display (several codes allowed);
// otherwise the settings' application-type lists.
QString GetApplicationTypeDisp(const TSettings& settings, const QString& appRegion, const QString& appRegionDtdVersion,
                               const QString& code);

// The display of the first entry whose Code equals `code` exactly; the code itself when none
// does (lists of TSubmissionType and of the coded entries of the regional code lists).
template <class T> QString GetDisplayByCode(const QString& code, const QList<T*>& list)
{
    for (const T* item : list)
        if (item && item->Code == code) return item->Display;
    return code;
}
