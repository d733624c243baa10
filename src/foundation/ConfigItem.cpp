/*
 * Reads the settings from an XML file into a TConfigItem and writes them back. Both directions
 * work on the "general" element below the root, with one child element per setting, and the
 * element names are what ties reader and writer together. Writing has two steps:
 * ConfigItemFileText builds the whole text on top of the existing document, and
 * WriteConfigFileText puts it on disk. A setting added on one side needs the same name and the
 * same text form on the other.
 */
#include "foundation/ConfigItem.h"

#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
// Only lmCascade becomes "0". The reader mirrors this: just the exact text "0" gives lmCascade,
// and anything else, even an empty element, gives lmDoNotCascade.
QString lifecycle(TLifecycleModel m) { return m == lmCascade ? QStringLiteral("0") : QStringLiteral("1"); }

// The whole trimmed text must be a decimal number that fits an int: " 42 " gives 42, while "42px",
// an empty text or a number out of range gives 0.
int decimalOrZero(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// "0" false, other integers true, "true"/"false" in any case; anything else (also empty) true.
bool readLogicalFlag(const QString& text)
{
    // So " FALSE " and "0" are false, while "2" is true. This is more lenient than the isOne test
    // used for the other flags, where only "1" counts as true.
    const QString t = text.trimmed();
    bool ok = false;
    const long long v = t.toLongLong(&ok);
    if (ok) return v != 0;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return true;
}

} // namespace

// Red is in the lowest byte and blue in the third: 255 gives pure red and 16711680 (0xFF0000) pure
// blue. If any bit of the top byte is set, as in every negative number, the result is an invalid
// QColor, which callers can test with isValid.
QColor ColorFromStoredColor(int stored)
{
    const quint32 v = quint32(stored);
    if (v & 0xFF000000u) return {};
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Each false return comes before the first assignment, so a failed load leaves c and moduleFlags
// as they were. After a successful one, settings whose element is absent also keep their earlier
// value, so c should hold the defaults beforehand.
bool LoadConfigItemFromFile(const QString& fileName, TConfigItem& c, ModuleFilterFlags* moduleFlags)
{
    if (!QFileInfo::exists(fileName)) return false;
    xml::Document doc;
    xml::ParseError err;
    if (!doc.load(fileName, &err)) {
        WriteLog(QStringLiteral("LoadConfigItemFromXml: cannot read %1: %2").arg(fileName, err.message));
        return false;
    }
    const xml::Node root = doc.documentElement();
    if (!root) return false;
    // Only the first child element of the root is considered; a "general" element further down
    // makes the load fail.
    const xml::Node general = root.firstChildElement();
    if (!general || general.name() != QLatin1String("general")) return false;

    // Index 0 stands for module 1, so the digit in the element name minus one selects the field.
    bool* modules[5] = {&c.Module1Filter, &c.Module2Filter, &c.Module3Filter, &c.Module4Filter, &c.Module5Filter};
    for (const xml::Node& e : general.childElements()) {
        const QString key = e.name();
        const QString text = e.text();
        // An exact comparison without trimming: "true" and " 1" both count as false.
        auto isOne = [&] { return text == QLatin1String("1"); };
        if (key == QLatin1String("home-page"))
            c.Homepage = text;
        else if (key == QLatin1String("submission-archive-address"))
            c.SubmissionArchiveAddress = text;
        else if (key == QLatin1String("submission-register-address"))
            c.SubmissionRegisterAddress = text;
        else if (key == QLatin1String("local-help-filename"))
            c.LocalHelpFileName = text;
        else if (key == QLatin1String("last-opened-path"))
            c.LastOpenedPath = text;
        else if (key == QLatin1String("release-number"))
            c.ReleaseNumber = text;
        else if (key == QLatin1String("app-file-name"))
            c.AppFileName = text;
        else if (key == QLatin1String("last-in-process-path"))
            c.LastInProcessPath = text;
        else if (key == QLatin1String("my-briefcase-location"))
            c.MyBriefcaseLocaltion = text;
        else if (key == QLatin1String("app-language"))
            c.ApplicationLang = text;
        else if (key == QLatin1String("open-doc-in-which-tab")) {
            // A blank element keeps the value c already has, unlike the plain text settings above,
            // which take over an empty text.
            if (!text.trimmed().isEmpty()) c.OpenDocInWhichTab = text;
        } else if (key == QLatin1String("discover-submissions-dir"))
            c.DiscoverSubmissionsDir = text.trimmed();
        else if (key == QLatin1String("show-sequence"))
            c.ShowSequence = isOne();
        else if (key == QLatin1String("show-emptysection"))
            c.ShowEmptySections = isOne();
        else if (key == QLatin1String("show-submission-date"))
            c.ShowSubmissionDate = isOne();
        else if (key == QLatin1String("show-submission-type"))
            c.ShowSubmissionType = isOne();
        else if (key == QLatin1String("submission-archive-open-in-new-window"))
            c.SubmissionArchiveOpenInNewWindow = isOne();
        else if (key == QLatin1String("use-local-help"))
            c.UseLocalHelp = isOne();
        else if (key == QLatin1String("need-log"))
            c.NeedLog = isOne();
        else if (key == QLatin1String("move-my-briefcase-to-new"))
            c.MoveMyBriefcaseToNew = isOne();
        else if (key == QLatin1String("show-warninginfo"))
            c.ShowWarningInfo = isOne();
        else if (key.startsWith(QLatin1String("module-")) && key.endsWith(QLatin1String("-filter"))
                 && key.size() == 15) {
            // The size test leaves room for exactly one character: 7 for "module-", 1 for the
            // digit, 7 for "-filter", 15 in all. "module-3-filter" gives 3 and sets modules[2]; a
            // character that is no digit converts to 0 and is dropped by the range check.
            const int n = key.mid(7, 1).toInt();
            if (n >= 1 && n <= 5) {
                *modules[n - 1] = isOne();
                // Only modules named in the file are set here; the caller's other flags stay.
                if (moduleFlags) moduleFlags->Module[n - 1] = isOne();
            }
        } else if (key == QLatin1String("use-online-help"))
            c.UseOnlineHelp = true;
        else if (key == QLatin1String("show-section-in-logical"))
            c.ShowSectionInLogical = readLogicalFlag(text);
        else if (key == QLatin1String("us-lifecycle-model"))
            c.USLifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("eu-lifecycle-model"))
            c.EULifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("ca-lifecycle-model"))
            c.CALifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("jp-lifecycle-model"))
            c.JPLifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("ch-lifecycle-model"))
            c.CHLifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("tw-lifecycle-model"))
            c.TWLifecycleModel = text == QLatin1String("0") ? lmCascade : lmDoNotCascade;
        else if (key == QLatin1String("order-of-leaf-type")) {
            // Unknown text matches no branch and leaves the earlier order in place.
            if (text == QLatin1String("0"))
                c.OrderOfLeafType = oltDefault;
            else if (text == QLatin1String("1"))
                c.OrderOfLeafType = oltFileName;
            else if (text == QLatin1String("2"))
                c.OrderOfLeafType = oltLeafTitle;
        } else if (key == QLatin1String("order-of-stf-file")) {
            if (text == QLatin1String("0"))
                c.OrderOfSTFFileTag = olsDefault;
            else if (text == QLatin1String("1"))
                c.OrderOfSTFFileTag = olsTagName;
        } else if (key == QLatin1String("color-sequence"))
            c.ColorSequence = decimalOrZero(text);
        else if (key == QLatin1String("color-sdate"))
            c.ColorSDate = decimalOrZero(text);
        else if (key == QLatin1String("color-stype"))
            c.ColorSType = decimalOrZero(text);
        else if (key == QLatin1String("color-repeat-sect"))
            c.ColorRepeatSections = decimalOrZero(text);
        else if (key == QLatin1String("Order-Item-Of-Studies"))
            c.OrderItemOfStudies = decimalOrZero(text);
        else if (key == QLatin1String("Order-For-Studies"))
            c.OrderForStudies = decimalOrZero(text);
        else if (key == QLatin1String("reopen-applications")) {
            // The file's list replaces the one in c instead of adding to it. Every child element
            // counts as an entry, whatever its name, and file order is kept.
            c.ReopenList.clear();
            for (const xml::Node& r : e.childElements()) c.ReopenList.append(r.text());
        }
    }
    // Done after the loop, so it covers both a missing and an empty "app-language" element.
    if (c.ApplicationLang.isEmpty()) c.ApplicationLang = QStringLiteral("en");
    return true;
}

// Builds the complete file text without writing it. The starting document comes from current when
// given, otherwise from the file, if there is one. When moduleFlags is given, c itself is changed
// as well, which is why it is not const.
QByteArray ConfigItemFileText(const QString& fileName, const QByteArray* current, TConfigItem& c,
                              const ModuleFilterFlags* moduleFlags)
{
    xml::Document doc;
    // The condition reads as: with current, its parsing failed; without it, the file exists and
    // could not be loaded. A file that does not exist yet is therefore not logged.
    if (current ? !doc.loadFromBytes(*current) : QFileInfo::exists(fileName) && !doc.load(fileName))
        WriteLog(QStringLiteral("WriteConfigItemToXml: %1 is not readable and is written anew").arg(fileName));
    xml::Node root = doc.documentElement();
    if (!root) root = doc.createRoot(QStringLiteral("config"));
    // Replace the "general" element by name and keep it first, where the reader looks for it;
    // any other element the root holds stays.
    for (xml::Node old : root.childElements(QStringLiteral("general"))) old.remove();
    // The passed flags win over the filters in c, and are copied into c first so that the caller's
    // item agrees with the text written below.
    if (moduleFlags) {
        c.Module1Filter = moduleFlags->Module[0];
        c.Module2Filter = moduleFlags->Module[1];
        c.Module3Filter = moduleFlags->Module[2];
        c.Module4Filter = moduleFlags->Module[3];
        c.Module5Filter = moduleFlags->Module[4];
    }
    // The first child is looked up after the old "general" elements are gone, so the new one lands
    // ahead of whatever remains. LoadConfigItemFromFile rejects the file if any other element
    // comes first.
    xml::Node g = root.insertElementBefore(QStringLiteral("general"), root.firstChildElement());
    // Appends one child to "general" per call, so the order of the calls is the order in the file.
    // The reader goes by name and does not depend on it.
    auto add = [&](const char* key, const QString& value) { g.appendElement(QString::fromLatin1(key)).setText(value); };
    add("home-page", c.Homepage);
    add("show-emptysection", flag(c.ShowEmptySections));
    add("show-sequence", flag(c.ShowSequence));
    add("show-submission-date", flag(c.ShowSubmissionDate));
    add("show-submission-type", flag(c.ShowSubmissionType));
    add("submission-archive-address", c.SubmissionArchiveAddress);
    add("submission-archive-open-in-new-window", flag(c.SubmissionArchiveOpenInNewWindow));
    add("submission-register-address", c.SubmissionRegisterAddress);
    // A constant, not the value in c: the reader sets UseOnlineHelp to true as soon as this
    // element is present, whatever its text.
    add("use-online-help", QStringLiteral("1"));
    add("use-local-help", flag(c.UseLocalHelp));
    add("app-language", c.ApplicationLang);
    add("local-help-filename", c.LocalHelpFileName);
    add("last-opened-path", c.LastOpenedPath);
    add("release-number", c.ReleaseNumber);
    add("app-file-name", c.AppFileName);
    add("need-log", flag(c.NeedLog));
    add("us-lifecycle-model", lifecycle(c.USLifecycleModel));
    add("tw-lifecycle-model", lifecycle(c.TWLifecycleModel));
    add("eu-lifecycle-model", lifecycle(c.EULifecycleModel));
    add("ch-lifecycle-model", lifecycle(c.CHLifecycleModel));
    add("ca-lifecycle-model", lifecycle(c.CALifecycleModel));
    add("jp-lifecycle-model", lifecycle(c.JPLifecycleModel));
    add("last-in-process-path", c.LastInProcessPath);
    add("my-briefcase-location", c.MyBriefcaseLocaltion);
    add("move-my-briefcase-to-new", flag(c.MoveMyBriefcaseToNew));
    add("module-1-filter", flag(c.Module1Filter));
    add("module-2-filter", flag(c.Module2Filter));
    add("module-3-filter", flag(c.Module3Filter));
    add("module-4-filter", flag(c.Module4Filter));
    add("module-5-filter", flag(c.Module5Filter));
    add("open-doc-in-which-tab", c.OpenDocInWhichTab);
    add("show-section-in-logical", flag(c.ShowSectionInLogical));
    // The enumerators are written as their numbers, while the reader compares with "0", "1" and
    // "2". Renumbering the enum would change the meaning of files already saved; the same goes for
    // the next setting.
    add("order-of-leaf-type", QString::number(int(c.OrderOfLeafType)));
    add("order-of-stf-file", QString::number(int(c.OrderOfSTFFileTag)));
    // Written even when the list is empty, since the reader clears ReopenList only if it finds
    // this element.
    xml::Node reopen = g.appendElement(QStringLiteral("reopen-applications"));
    for (const QString& r : c.ReopenList) reopen.appendElement(QStringLiteral("reopen")).setText(r);
    add("discover-submissions-dir", c.DiscoverSubmissionsDir);
    add("show-warninginfo", flag(c.ShowWarningInfo));
    // Colours are stored as signed decimal numbers, the form decimalOrZero reads back.
    add("color-sequence", QString::number(c.ColorSequence));
    add("color-sdate", QString::number(c.ColorSDate));
    add("color-stype", QString::number(c.ColorSType));
    add("color-repeat-sect", QString::number(c.ColorRepeatSections));
    add("Order-Item-Of-Studies", QString::number(c.OrderItemOfStudies));
    add("Order-For-Studies", QString::number(c.OrderForStudies));

    return doc.toBytes(true);
}

bool WriteConfigFileText(const QString& fileName, const QByteArray& text)
{
    // Creates the folder on first use. The result is not checked here because a missing folder
    // makes the open below fail.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit. The order of
    // the tests matters: a failed open or a short write skips commit, and the previous settings
    // file stays intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        WriteLog(QStringLiteral("WriteConfigItemToXml: cannot write ") + fileName);
        return false;
    }
    return true;
}

// Passing nullptr makes the existing file the starting point, so its other elements below the root
// survive the rewrite. Like ConfigItemFileText, it updates the filters in c when moduleFlags is
// given, even if the write then fails.
bool WriteConfigItemToFile(const QString& fileName, TConfigItem& c, const ModuleFilterFlags* moduleFlags)
{
    return WriteConfigFileText(fileName, ConfigItemFileText(fileName, nullptr, c, moduleFlags));
}
