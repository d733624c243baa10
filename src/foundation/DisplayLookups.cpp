/*
 * Finds the text for a code in one of two ways: through two parallel lists, where the index of the
 * code in one picks the entry of the other, or through the open application's list, where one
 * entry may carry several codes. The regional functions mostly choose which pair of settings lists
 * to pass, and two local helpers decide between application list and settings for a single code or
 * a comma list. Both ways hand back the code itself on a miss, so a caller can't tell a miss from
 * a display equal to its code.
 */
#include "foundation/DisplayLookups.h"

#include "foundation/Settings.h"
#include "foundation/SplitFns.h"
#include "foundation/StringList.h"

#include <QLocale>

namespace {

// A submission-type code: the application's own list when it has entries, else the settings.
QString submTypeDisp(const StringList& codes, const StringList& disps, const TAppSubmissionTypes& appTypes,
                     const QString& code)
{
    // The two sources are never mixed: once the application list has an entry, a code missing from
    // it comes back as it is, even when the settings have a display for it.
    if (!appTypes.empty()) return GetAppSubmTypeDisp(appTypes, code);
    return GetDispFromLists(codes, disps, code);
}

QString submTypesDisp(const StringList& codes, const StringList& disps, const TAppSubmissionTypes& appTypes,
                      const QString& text)
{
    const QStringList items = SplitDelimitedText(text, QLatin1Char(','));
    QString result;
    for (const QString& item : items) result += submTypeDisp(codes, disps, appTypes, item) + QStringLiteral(", ");
    // Every item added its own separator, so one is left over at the end: items with displays A
    // and B build "A, B, " and become "A, B". Empty text must not be chopped.
    if (result.endsWith(QStringLiteral(", "))) result.chop(2);
    return result;
}

} // namespace

double VersionNumber(const QString& text)
{
    bool ok = false;
    // The C locale keeps "3.3" readable on systems whose own decimal sign is a comma.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : 0.0;
}

QString GetDispFromLists(const StringList& codeList, const StringList& dispList, const QString& code)
{
    const int i = codeList.indexOf(code);
    // The lists may differ in length: a code at index 4 with only four displays gives the code,
    // not a read past the end.
    if (i >= 0 && i < dispList.count()) return dispList[i];
    return code;
}

QString GetAppSubmTypeDisp(const TAppSubmissionTypes& appTypes, const QString& code)
{
    for (const auto& entry : appTypes) {
        if (!entry.Object) continue;
        const QStringList parts = entry.Object->Code.split(QLatin1Char(','));
        for (const QString& part : parts) {
            const QString p = part.trimmed();
            // An entry with the code "a, b" matches both "a" and "b". Only the entry's parts are
            // trimmed, so `code` must come without blanks around it.
            if (!p.isEmpty() && p == code) return entry.Object->Display;
        }
    }
    return code;
}

QString GetCASubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code)
{
    return submTypeDisp(settings.CASubmTypes, settings.CASubmTpesDisp, appTypes, code);
}

QString GetEUSubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code)
{
    // Here the "Names" list is the one searched for the code, and the other supplies the text; the
    // unit-type, destination and procedure lookups below are paired the same way.
    return submTypeDisp(settings.EUSubmTypeNames, settings.EUSubmTypeValueEX, appTypes, code);
}

QString GetTWSubmTypeDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& code)
{
    return submTypeDisp(settings.TWSubmTypes, settings.TWSubmTpesDisp, appTypes, code);
}

QString GetCHSubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes)
{
    return submTypesDisp(settings.CHSubmTypes, settings.CHSubmTypesDisp, appTypes, codes);
}

QString GetGCSubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes)
{
    return submTypesDisp(settings.GCSubmTypes, settings.GCSubmTypesDisp, appTypes, codes);
}

QString GetZASubmTypesDisp(const TSettings& settings, const TAppSubmissionTypes& appTypes, const QString& codes)
{
    return submTypesDisp(settings.ZASubmTypes, settings.ZASubmTypesDisp, appTypes, codes);
}

QString GetEUAgencyName(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.EUAgencyCodes, settings.EUAgencyNames, code);
}

QString GetGCAgencyName(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.GCAgencyCodes, settings.GCAgencyNames, code);
}

QString GetEUSubmUnitTypeDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.EUSubmUnitTypeNames, settings.EUSubmUnitTypeValues, code);
}

QString GetGCSubmUnitTypeDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.GCSubmUnitTypeNames, settings.GCSubmUnitTypeValues, code);
}

QString GetDestinationCodeDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.DestinationCodeNames, settings.DestinationCodeValues, code);
}

QString GetProcedureTypeDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.ProcedureTypeNames, settings.ProcedureTypeValues, code);
}

QString GetLanguageDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.LangCodeList, settings.LangNameList, code);
}

QString GetEfficacyDataTypeDisp(const TSettings& settings, const QString& code)
{
    return GetDispFromLists(settings.EfficacyDataType, settings.EfficacyDTDisp, code);
}

QString GetApplicationTypeDisp(const TSettings& settings, const QString& appRegion, const QString& appRegionDtdVersion,
                               const QString& code)
{
    // Text "3.3" parses to the same double as the literal, so that version itself takes the US 3.3
    // branch. An empty or unreadable version counts as 0 and uses the settings lists.
    if (appRegion == QLatin1String("us") && VersionNumber(appRegionDtdVersion) >= 3.3)
        return settings.US33Feature.GetUS33ApplicationTypeDisp(code);
    return GetDispFromLists(settings.ApplicationTypes, settings.ApplicationTypesDisp, code);
}
