/*
 * Translates regional codes into display texts, using lists of entries that each features class
 * owns through plain pointers. A lookup scans its list from the front and falls back to the code
 * itself, so an unknown code or an empty list still gives the user something to read. Most lookups
 * take one code; the US application and submission types accept several. Destructors release
 * entries through Clear, which can also be called earlier to empty the lists.
 */
#include "foundation/RegionalCodeLists.h"

#include "foundation/SplitFns.h"

namespace {

// Deleting the entries leaves their old addresses in the list, so it must be cleared too;
// otherwise a second Clear, such as the one from the destructor, would delete them again.
template <typename Entry> void freeEntries(QList<Entry*>& list)
{
    qDeleteAll(list);
    list.clear();
}

// The display of the first entry whose code equals `code` exactly; the code itself otherwise.
template <typename Entry> QString displayOf(const QList<Entry*>& list, const QString& code)
{
    // The scan stops at the first match, so with duplicate codes the earlier entry decides. The
    // comparison respects case.
    for (const Entry* e : list)
        if (e->Code == code) return e->Display;
    return code;
}

// Several codes separated by commas (and blanks): each code's display followed by ",", the
// final "," removed. A text without "," is looked up as one code.
template <typename Entry> QString displayOfCodeList(const QList<Entry*>& list, const QString& codes)
{
    if (!codes.contains(QLatin1Char(','))) return displayOf(list, codes);
    QString result;
    // If "a" displays as "Alpha" and "b" is unknown, "a,b" builds "Alpha,b," and ends as
    // "Alpha,b": known and unknown codes can mix.
    for (const QString& part : SplitDelimitedText(codes, QLatin1Char(',')))
        result += displayOf(list, part) + QLatin1Char(',');
    if (result.endsWith(QLatin1Char(','))) result.chop(1);
    return result;
}

} // namespace

// ---- TUS33Features ----

TUS33Features::~TUS33Features() { Clear(); }

// The destructor relies on this function alone, so a list added to the class must be freed here as
// well. Pointers to entries taken earlier are invalid afterwards.
void TUS33Features::Clear()
{
    freeEntries(ApplicantContactTypes);
    freeEntries(ApplicationTypes);
    freeEntries(FormTypes);
    freeEntries(PromotionalMaterialAudienceTypes);
    freeEntries(PromotionalMaterialDocTypes);
    freeEntries(PromotionalMaterialTypes);
    freeEntries(SubmissionSubTypes);
    freeEntries(SubmissionTypes);
    freeEntries(SupplementEffectiveDateTypes);
    freeEntries(TelephoneNumberTypes);
}

// Looks the text up whole: a comma in it is not treated as a separator, unlike in the application
// and submission type lookups.
QString TUS33Features::GetUS33ApplicantContactTypeDisp(const QString& code) const
{
    return displayOf(ApplicantContactTypes, code);
}

QString TUS33Features::GetUS33FormTypeDisp(const QString& code) const { return displayOf(FormTypes, code); }

QString TUS33Features::GetUS33SubmissionSubTypeDisp(const QString& code) const
{
    return displayOf(SubmissionSubTypes, code);
}

QString TUS33Features::GetUS33SupplementEffectiveDateTypeDisp(const QString& code) const
{
    return displayOf(SupplementEffectiveDateTypes, code);
}

QString TUS33Features::GetUS33TelephoneNumberTypeDisp(const QString& code) const
{
    return displayOf(TelephoneNumberTypes, code);
}

// Accepts one code or a comma-separated list and keeps the order of the codes in the result.
QString TUS33Features::GetUS33ApplicationTypeDisp(const QString& codes) const
{
    return displayOfCodeList(ApplicationTypes, codes);
}

QString TUS33Features::GetUS33SubmissionTypeDisp(const QString& codes) const
{
    return displayOfCodeList(SubmissionTypes, codes);
}

// ---- TAU30Features ----

TAU30Features::~TAU30Features() { Clear(); }

void TAU30Features::Clear()
{
    freeEntries(RegActivityLeads);
    freeEntries(SequenceDescriptions);
}

// The text is returned by value, so it stays usable after Clear has deleted the entry it came
// from.
QString TAU30Features::GetRegAcitvityLeadDisplay(const QString& code) const
{
    return displayOf(RegActivityLeads, code);
}

QString TAU30Features::GetSeqDescDisplay(const QString& code) const { return displayOf(SequenceDescriptions, code); }

// ---- Thailand ----

TTH092Features::~TTH092Features() { Clear(); }

void TTH092Features::Clear() { freeEntries(RegActivityLeads); }

QString TTH092Features::GetRegAcitvityLeadDisplay(const QString& code) const
{
    return displayOf(RegActivityLeads, code);
}

TTH10Features::~TTH10Features() { Clear(); }

void TTH10Features::Clear() { freeEntries(RegActivityLeads); }

QString TTH10Features::GetRegAcitvityLeadDisplay(const QString& code) const
{
    return displayOf(RegActivityLeads, code);
}

// Each member empties its own list; until they are filled again, their lookups return the code
// they are given.
void TTHFeatures::Clear()
{
    TH092Features.Clear();
    TH10Features.Clear();
}
