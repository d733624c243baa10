/*
 * Loads per-region title files into lookup lists and answers from them which title a section or
 * attribute is shown with. The constructor sets the file paths, then parses the files and the user
 * settings; documents created later receive their run values from the same HandoffInfo. One pass
 * over a title file fills two lists, element name to title and "element|attribute" to display
 * name. Lookups pick the list by region code and fall back to the name asked for, so a missing
 * file or entry still yields something to show. Title lookups by tag name are cached, per sequence
 * read or per thread.
 */
#include "parsing/ParseModule.h"

#include "common/Folders.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/SequenceReadScope.h"

TDmParse::TDmParse()
    : HandoffInfo(new TBackboneInfoManager), m_tesselConst(std::make_unique<TTesselConst>()),
      m_settings(std::make_unique<TSettings>()), m_handoffInfo(HandoffInfo)
{
    // m_handoffInfo is initialised from HandoffInfo, so HandoffInfo has to stay declared before it
    // in the class.
    UserSettings = m_settings.get();
    TesselConst = m_tesselConst.get();

    // The file names are appended without a separator, so the directory text has to end with one.
    const QString sys = GetSystemDir();
    HandoffInfo->USBackboneTitleUrl = sys + QStringLiteral("US-NodeTitle.xml");
    HandoffInfo->EUBackboneTitleUrl = sys + QStringLiteral("EU-NodeTitle.xml");
    HandoffInfo->CABackboneTitleUrl = sys + QStringLiteral("CA-NodeTitle.xml");
    HandoffInfo->JPBackboneTitleUrl = sys + QStringLiteral("JP-NodeTitle.xml");
    HandoffInfo->AUBackboneTitleURL = sys + QStringLiteral("AU-NodeTitle.xml");
    HandoffInfo->CHBackboneTitleURL = sys + QStringLiteral("CH-NodeTitle.xml");
    HandoffInfo->TWBackboneTitleURL = sys + QStringLiteral("TW-NodeTitle.xml");
    HandoffInfo->ZABackboneTitleURL = sys + QStringLiteral("ZA-NodeTitle.xml");
    HandoffInfo->GCBackboneTitleURL = sys + QStringLiteral("GC-NodeTitle.xml");
    HandoffInfo->THBackboneTitleURL = sys + QStringLiteral("TH-NodeTitle.xml");

    // Reads the paths just stored in HandoffInfo, so it has to come after those assignments.
    ParseTitleList();
    ParseUserSettings(sys + QStringLiteral("UserSettings.xml"), *UserSettings);
}

TDmParse::~TDmParse() = default;

std::shared_ptr<TOpenedApplication> TDmParse::NewDocument(const TReadOptions& options)
{
    auto document = std::make_shared<TOpenedApplication>(*this, options);
    // The document is given the run values as HandoffInfo holds them at this call, so they have to
    // be set beforehand.
    document->BackboneInfoManager->TakeRunValues(*HandoffInfo);
    return document;
}

// The match is exact and case-sensitive: "us" finds a list, "US" gives null. The pointer leads
// into this object and must not outlive it.
StringList* TDmParse::TitleListOf(const QString& region)
{
    if (region == QLatin1String("us")) return &USTitleList;
    if (region == QLatin1String("eu")) return &EUTitleList;
    if (region == QLatin1String("ca")) return &CATitleList;
    if (region == QLatin1String("jp")) return &JPTitleList;
    if (region == QLatin1String("au")) return &AUTitleList;
    if (region == QLatin1String("ch")) return &CHTitleList;
    if (region == QLatin1String("tw")) return &TWTitleList;
    if (region == QLatin1String("za")) return &ZATitleList;
    if (region == QLatin1String("gc")) return &GCTitleList;
    if (region == QLatin1String("th")) return &THTitleList;
    return nullptr;
}

StringList* TDmParse::DisplayNameListOf(const QString& region)
{
    if (region == QLatin1String("us")) return &USDisplayNameList;
    if (region == QLatin1String("eu")) return &EUDisplayNameList;
    if (region == QLatin1String("ca")) return &CADisplayNameList;
    if (region == QLatin1String("jp")) return &JPDisplayNameList;
    if (region == QLatin1String("au")) return &AUDisplayNameList;
    if (region == QLatin1String("ch")) return &CHDisplayNameList;
    if (region == QLatin1String("tw")) return &TWDisplayNameList;
    if (region == QLatin1String("za")) return &ZADisplayNameList;
    if (region == QLatin1String("gc")) return &GCDisplayNameList;
    if (region == QLatin1String("th")) return &THDisplayNameList;
    return nullptr;
}

const StringList* TDmParse::TitleListOf(const QString& region) const
{
    // The cast is harmless because the non-const overload only picks an address, and the result
    // becomes const again on return.
    return const_cast<TDmParse*>(this)->TitleListOf(region);
}

const StringList* TDmParse::DisplayNameListOf(const QString& region) const
{
    return const_cast<TDmParse*>(this)->DisplayNameListOf(region);
}

void TDmParse::ParseTitleList()
{
    const TBackboneInfoManager* m = HandoffInfo;
    const std::pair<const char*, QString> files[] = {
        {"us", m->USBackboneTitleUrl}, {"eu", m->EUBackboneTitleUrl}, {"ch", m->CHBackboneTitleURL},
        {"tw", m->TWBackboneTitleURL}, {"ca", m->CABackboneTitleUrl}, {"jp", m->JPBackboneTitleUrl},
        {"za", m->ZABackboneTitleURL}, {"gc", m->GCBackboneTitleURL}, {"au", m->AUBackboneTitleURL},
        {"th", m->THBackboneTitleURL},
    };
    // The codes in the table must be known to both list functions, as the returned pointers are
    // used below without a null check.
    for (const auto& [region, file] : files) {
        StringList* titles = TitleListOf(QString::fromLatin1(region));
        StringList* names = DisplayNameListOf(QString::fromLatin1(region));
        xml::Document doc;
        xml::ParseError error;
        if (!doc.load(file, &error)) {
            WriteLog(QStringLiteral("Error occured in ParseTitleList(): ") + error.message);
            // A file that cannot be loaded costs only its own region's titles; the loop goes on
            // with the next one.
            continue;
        }
        xml::Node root = doc.documentElement();
        // Comments have to go first, because the title is taken from an element's first child,
        // which could otherwise be a comment.
        xml::RemoveXMLComments(root);
        for (const xml::Node& child : root.childElements()) {
            const QString name = child.name();
            const xml::Node first = child.firstChild();
            if (!first) {
                WriteLog(QStringLiteral("Error occured in ParseTitleList(): the element %1 of %2 has no title")
                             .arg(name, file));
                // Ends this file only: titles stored so far stay, while the elements after this
                // one are not read.
                break;
            }
            titles->setValue(name, first.text());
            for (const auto& [attr, value] : child.attributes()) {
                if (attr == QLatin1String("xmlns") || attr.startsWith(QLatin1String("xmlns:"))) continue;
                // For pi-doc with lang="Language" this stores "pi-doc|lang", and the next step
                // adds "pi-doc|xml:lang" with the same text, so either attribute spelling finds
                // it.
                names->setValue(name + QLatin1Char('|') + attr, value);
                if (name == QLatin1String("pi-doc") && attr == QLatin1String("lang"))
                    names->setValue(name + QStringLiteral("|xml:lang"), value);
            }
        }
    }
}

namespace {

struct Rename {
    const char* older;
    const char* newer;
};
// Older element names with their newer forms. Both helpers below scan this table, so a new row
// takes effect in both. Neither looks at the region.
const Rename kEuRenames[] = {
    {"m1-2-2-11-form-import-according-to-paragraph-14-section-2-ltp",
     "m1-2-2-11-form-import-according-to-paragraph-14-section-2-tpa"},
    {"m1-2-foapplvar", "m1-2-applvar"},
    {"m1-2-3-4-emea-certificate-for-plasma-master-file-pmf", "m1-2-3-4-ema-certificate-for-plasma-master-file-pmf"},
    {"m1-2-3-5-emea-certificate-for-vaccine-antigen-master-file-vamf",
     "m1-2-3-5-ema-certificate-for-vaccine-antigen-master-file-vamf"},
};

QString newerName(const QString& name)
{
    for (const Rename& r : kEuRenames)
        if (name == QLatin1String(r.older)) return QString::fromLatin1(r.newer);
    return name;
}

// Both spellings count, so a section whose TagName was already changed to the newer one is still
// recognised.
bool isRenamedName(const QString& name)
{
    for (const Rename& r : kEuRenames)
        if (name == QLatin1String(r.older) || name == QLatin1String(r.newer)) return true;
    return false;
}

} // namespace

QString TDmParse::GetTitleFromTitleList(const QString& TagName, const QString& Region, bool isCurrTitle) const
{
    // While a sequence is read, every leaf asks for the title of its section: each title is
    // looked up once per read.
    TSequenceRead* read = TSequenceReadScope::Current();
    // One-entry shortcut for runs of leaves in the same section, compared with the tag as passed
    // in, before any substitution. Current-title requests stay out of it, since the same tag can
    // then lead to a different title.
    if (read && !isCurrTitle && read->LastTitle.Set && read->LastTitle.TagName == TagName
        && read->LastTitle.Region == Region)
        return read->LastTitle.Title;
    const auto remember = [&](const QString& title) {
        if (read && !isCurrTitle) read->LastTitle = {true, TagName, Region, title};
        return title;
    };
    // The substituted name is also the fallback, so without a title the caller gets this long name
    // back and not "m1-regional".
    QString name = TagName == QLatin1String("m1-regional")
        ? QStringLiteral("m1-administrative-information-and-prescribing-information")
        : TagName;
    if (isCurrTitle) name = newerName(name);
    // Built from the name after renaming, so an older tag asked for with isCurrTitle shares the
    // entry of its newer form: "m1-2-foapplvar" in "eu" is kept under "eu", a newline and
    // "m1-2-applvar".
    const QString memoKey = read ? Region + QLatin1Char('\n') + name : QString();
    if (read) {
        const auto known = read->Titles.constFind(memoKey);
        if (known != read->Titles.cend()) return remember(*known);
    }
    const StringList* list = TitleListOf(Region);
    if (!read && !isCurrTitle && list) {
        // A view's rows ask for the same few titles again and again: each is kept on this thread
        // for as long as its list stays the same.
        struct KeptTitles {
            std::uint64_t generation = 0;
            QHash<QString, QString> byName;
        };
        thread_local QHash<const StringList*, KeptTitles> keptByList;
        KeptTitles& kept = keptByList[list];
        // A fresh entry starts with generation 0 and no names, so even a list at generation 0 is
        // asked before anything is returned.
        if (kept.generation != list->generation()) {
            kept.generation = list->generation();
            kept.byName.clear();
        }
        const auto known = kept.byName.constFind(name);
        if (known != kept.byName.cend()) return *known;
        const QString title = list->value(name);
        // The fallback is kept too, so a name without a title is not searched for again until the
        // list changes.
        return kept.byName.insert(name, title.isEmpty() ? name : title).value();
    }
    const QString title = list ? list->value(name) : QString();
    const QString result = title.isEmpty() ? name : title;
    if (read) read->Titles.insert(memoKey, result);
    return remember(result);
}

QString TDmParse::GetTitleFromTitleList(TSectionInfo* aSectionInfo, const QString& Region, bool isCurrTitle) const
{
    if (!aSectionInfo) return QString();
    // Sections outside the rename table keep their CompositeName, whatever the region or
    // isCurrTitle.
    if (!isRenamedName(aSectionInfo->TagName)) return aSectionInfo->CompositeName;
    // This changes the caller's section for good: later calls see the newer name even with
    // isCurrTitle false.
    if (isCurrTitle) aSectionInfo->TagName = newerName(aSectionInfo->TagName);
    static const QStringList regionsWithTitles = {"us", "eu", "ca", "jp", "ch", "tw"};
    if (!regionsWithTitles.contains(Region)) return aSectionInfo->TagName;
    const StringList* list = TitleListOf(Region);
    const QString title = list ? list->value(aSectionInfo->TagName) : QString();
    return title.isEmpty() ? aSectionInfo->TagName : title;
}

QString TDmParse::GetAttrDisplayName(const QString& TagName, const QString& AttrName, const QString& Region) const
{
    static const QStringList regions = {"us", "eu", "ca", "jp", "au", "ch", "tw"};
    if (!regions.contains(Region)) return AttrName;
    const StringList* list = DisplayNameListOf(Region);
    // The key has the form ParseTitleList stores, such as "pi-doc|lang". A missing list or an
    // empty value falls back to AttrName.
    const QString name = list ? list->value(TagName + QLatin1Char('|') + AttrName) : QString();
    return name.isEmpty() ? AttrName : name;
}
