/*
 * Judges files by their first bytes, recognises a submission folder by its table-of-contents
 * files, and reads, orders and rewrites the short texts shown in lists. GetFileType and
 * IsNeeSFolder look at the disk through case-insensitive path lookup, so the letter case of a
 * given name does not matter. The list helpers build on each other: CompareListTexts asks
 * IsFileSizeText and IsIntegerText how to compare two cells, and the size functions share
 * readsAsNumber. The metadata functions join region and version texts into file names after
 * isPlainNamePart has accepted them. No state is kept between calls.
 */
#include "common/FileKinds.h"

#include "common/DateFormat.h"
#include "common/Folders.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

QString GetFileType(const QString& fileName)
{
    QFile f(paths::ResolveCaseInsensitive(fileName));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("IsOpening");
    // An empty file has its own answer, so this test must come before the first read, which would
    // otherwise report it as "IsOpening".
    if (f.size() == 0) return QString();

    char pair[2];
    for (;;) {
        // A file of one byte ends here, and so does one made of CR LF pairs alone, because the
        // read after its last pair returns nothing.
        if (f.read(pair, 2) != 2) return QStringLiteral("IsOpening");
        // Pairs are skipped two bytes at a time: a file starting CR LF "%P" loses its first pair,
        // then matches 0x25 0x50 and is ".pdf".
        if (pair[0] == '\r' && pair[1] == '\n') continue;
        break;
    }
    struct Signature {
        unsigned char a, b;
        const char* kind;
    };
    static const Signature table[] = {
        {0x3C, 0x21, ".db404html"},
        {0x3C, 0x3F, ".xml"},
        {0x3C, 0x68, ".html"},
        {0x25, 0x50, ".pdf"},
        {0x50, 0x4B, ".docx/.xlsx/.zip"},
        {0xD0, 0xCF, ".doc/.xls"},
        {0xFF, 0xD8, ".jpg/.jpeg"},
        {0x89, 0x50, ".png"},
        {0x47, 0x49, ".gif"},
        {0x49, 0x49, ".tif"},
        {0x42, 0x4D, ".bmp"},
        {0x49, 0x54, ".chm"},
        {0x52, 0x61, ".rar"},
        {0x48, 0x45, ".xpt"},
    };
    // Plain char may be signed, and 0xD0 would then compare as -48 and never equal the table's
    // value; the cast keeps bytes above 0x7F comparable.
    const auto a = static_cast<unsigned char>(pair[0]);
    const auto b = static_cast<unsigned char>(pair[1]);
    for (const Signature& s : table)
        if (s.a == a && s.b == b) return QString::fromLatin1(s.kind);
    return QStringLiteral("unknown");
}

bool IsFourDigitName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 4) return false;
    // Compared with the ASCII digits, not QChar::isDigit, which also accepts the digits of other
    // scripts.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool IsNeeSFolder(const QString& folder)
{
    const QString dir = paths::ToDiskPath(folder);
    if (!QFileInfo(dir).isDir()) return false;
    const QStringList subs = paths::SortedEntryNames(dir, QDir::Dirs | QDir::Hidden);
    if (subs.isEmpty()) return false;
    // The decision rests on the first name in sorted order; later sub-folders are not looked at.
    const QString seq = subs.first();
    const QString seqDir = paths::WithTrailingSlash(dir) + seq;
    if (!IsFourDigitName(seq)
        || !QFileInfo::exists(paths::ResolveCaseInsensitive(seqDir + QStringLiteral("/ctd-toc.pdf"))))
        return false;
    // One module folder without its own file settles the answer: "0000/m1" needs
    // "0000/m1/m1-toc.pdf". A sequence folder without sub-folders passes on "ctd-toc.pdf" alone.
    for (const QString& module : paths::SortedEntryNames(seqDir, QDir::Dirs | QDir::Hidden)) {
        const QString toc = seqDir + QLatin1Char('/') + module + QLatin1Char('/') + module + QStringLiteral("-toc.pdf");
        if (!QFileInfo::exists(paths::ResolveCaseInsensitive(toc))) return false;
    }
    return true;
}

namespace {

// Tries the default locale, then the C locale, then the C locale again with separators taken out.
// `value` may be null when only the test is wanted, and is left untouched on failure, so a
// caller's starting value stands.
bool readsAsNumber(const QString& text, double* value)
{
    bool ok = false;
    const QString t = text.trimmed();
    double v = QLocale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        // Sizes carry thousands separators ("2,048 Bytes").
        QString plain = t;
        plain.remove(QLocale().groupSeparator());
        plain.remove(QLatin1Char(','));
        v = QLocale::c().toDouble(plain, &ok);
    }
    if (ok && value) *value = v;
    return ok;
}

} // namespace

bool IsFileSizeText(const QString& text)
{
    // Takes off the five letters of "Bytes"; the space before them is trimmed by readsAsNumber.
    if (text.endsWith(QLatin1String("Bytes"))) return readsAsNumber(text.left(text.size() - 5), nullptr);
    if (text.toUpper().endsWith(QLatin1Char('B')) && text.size() >= 2)
        return readsAsNumber(text.left(text.size() - 2), nullptr);
    return false;
}

// Text outside the signed 64-bit range fails the conversion too, so CompareListTexts orders such
// cells as text.
bool IsIntegerText(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

double FileSizeTextToKB(const QString& text)
{
    // Stays 0 when the number before the unit cannot be read, so such a text counts as size 0.
    double v = 0;
    if (text.endsWith(QLatin1String("Bytes"))) {
        readsAsNumber(text.left(text.size() - 5), &v);
        return v / 1024.0;
    }
    if (text.endsWith(QLatin1String("KB"))) {
        readsAsNumber(text.left(text.size() - 2), &v);
        return v;
    }
    if (text.endsWith(QLatin1String("MB"))) {
        readsAsNumber(text.left(text.size() - 2), &v);
        // "1.5 MB" gives 1536, and "2,048 Bytes" above gives 2, so all units meet in kilobytes.
        return v * 1024.0;
    }
    return 0;
}

// Both cells must be of the same kind to be compared by value; a size beside an ordinary word
// falls back to text. "900 KB" comes before "1.2 MB" because 900 is less than 1228.8, though as
// text it would come after.
int CompareListTexts(const QString& a, const QString& b, int column)
{
    int r = 0;
    if (column == 0) {
        r = a.compare(b, Qt::CaseInsensitive);
    } else if (IsFileSizeText(a) && IsFileSizeText(b)) {
        const double x = FileSizeTextToKB(a), y = FileSizeTextToKB(b);
        r = x < y ? -1 : (x > y ? 1 : 0);
    } else if (IsIntegerText(a) && IsIntegerText(b)) {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        r = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        r = a.compare(b, Qt::CaseInsensitive);
    }
    // QString::compare may return any negative or positive number, so the result is brought down
    // to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString GetElapsedSecondsText(qint64 startMs, qint64 nowMs)
{
    // Unsigned 32-bit subtraction stays right when the low 32 bits wrap between the two times:
    // start 4294967000 and now 4294968500 (low part 1204) give 1500, shown as "1s". Spans of 2^32
    // ms or more lose their upper part.
    const quint32 diff = quint32(nowMs) - quint32(startMs);
    return QString::number(diff / 1000) + QLatin1Char('s');
}

QString EscapeLoginParam(const QString& text)
{
    QString s = text;
    // No replacement holds a character that a later line replaces, so none is escaped twice: "a+b"
    // becomes "a2percentBb".
    s.replace(QLatin1String("%"), QLatin1String("2percent5"));
    s.replace(QLatin1String("+"), QLatin1String("2percentB"));
    s.replace(QLatin1String("#"), QLatin1String("2percent3"));
    s.replace(QLatin1String("&"), QLatin1String("2percent6"));
    s.replace(QLatin1String(";"), QLatin1String("3percentB"));
    s.replace(QLatin1String("'"), QLatin1String("2percent7"));
    s.replace(QLatin1String("="), QLatin1String("3percentD"));
    return s;
}

QString FormatMDYDateTimeText(const QString& text)
{
    const QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("MM-dd-yyyy hh:mm:ss"));
    if (!dt.isValid()) {
        // A date without a time is accepted as midnight: "03-15-2024" becomes "2024-03-15
        // 00:00:00". Text that fits neither form goes back as it came, untrimmed.
        const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("MM-dd-yyyy"));
        if (!d.isValid()) return text;
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    }
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {

// A region or version as part of a file name of the program's folder: letters, digits, ".",
// "_" and "-" only, and no "..", so that no text of a submission names another file.
bool isPlainNamePart(const QString& part)
{
    // Single dots are allowed for versions such as "3.2", so the double dot needs a test of its
    // own. An empty part passes both tests.
    if (part.contains(QLatin1String(".."))) return false;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'.'
            || u == u'_' || u == u'-';
        if (!ok) return false;
    }
    return true;
}

} // namespace

QString GetMetaDataIniFileName(const QString& region, const QString& m1DtdVersion)
{
    // Without a version the region's general file is named, and that function does its own check
    // of the region.
    if (m1DtdVersion.isEmpty()) return GetRegionMetaDataIniFileName(region);
    if (!isPlainNamePart(region) || !isPlainNamePart(m1DtdVersion)) {
        WriteLog(QStringLiteral("No metadata captions for region \"%1\" version \"%2\": not a plain file name part")
                     .arg(region, m1DtdVersion));
        return QString();
    }
    return GetSystemDir() + QStringLiteral("MetaData/MD_") + region + QLatin1Char('_') + m1DtdVersion
        + QStringLiteral(".ini");
}

QString GetRegionMetaDataIniFileName(const QString& region)
{
    if (!isPlainNamePart(region)) {
        WriteLog(QStringLiteral("No metadata captions for region \"%1\": not a plain file name part").arg(region));
        return QString();
    }
    return GetSystemDir() + QStringLiteral("MetaData/MD_") + region + QStringLiteral(".ini");
}

QString GetSubjectMatterFilterFile(const QString& region, int kind)
{
    static const char* const names[] = {"admin.xml", "CMC.xml", "nonclinical.xml", "clinical.xml",
                                        "promotionalmaterial.xml"};
    // Keeps the index inside the five names of the table.
    if (kind < 0 || kind > 4) return QString();
    return GetSystemDir() + QStringLiteral("SubjectMatterFilterFiles/") + region + QLatin1Char('/')
        + QString::fromLatin1(names[kind]);
}

QString GetBriefcaseFolder() { return GetConfigFileDir() + QStringLiteral("Pims/"); }

// The folder is made again even if it did not exist before, so the returned path can be filled at
// once. Whatever was in it is lost.
QString ResetBriefcaseFolder()
{
    const QString folder = GetBriefcaseFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QString WideStrReplace(const QString& Str, const QString& OldPattern, const QString& NewPattern, TReplaceFlags Flags)
{
    // An empty pattern would be found at position 0, and the replacement would be put in front of
    // the text.
    if (OldPattern.isEmpty()) return Str;
    QString result = Str;
    if (!(Flags & rfReplaceAll)) {
        const int at = result.indexOf(OldPattern);
        if (at >= 0) result.replace(at, OldPattern.size(), NewPattern);
        return result;
    }
    // Searching again from the start lets a replacement form a new occurrence with the text
    // before it (", , >" ends as ">"). A replacement that holds the pattern itself would never
    // end that way, so it gets one pass from left to right.
    if (NewPattern.contains(OldPattern)) return result.replace(OldPattern, NewPattern);
    // All occurrences have one length, so the leftmost is the one that ends first: read the text
    // once, and whenever what has been read ends with the pattern, take the pattern off and read
    // the replacement again before the rest (with the text before it, it may form the pattern
    // anew). What has been read never holds the pattern, so this ends as the search from the
    // start after each replacement does, in one pass.
    QString out;
    out.reserve(Str.size());
    // Works as a stack whose last character is read next, which lets both taking and putting back
    // happen at the cheap end.
    QString pending; // read before the rest of Str, from its end
    const qsizetype n = OldPattern.size();
    for (qsizetype i = 0;;) {
        if (!pending.isEmpty()) {
            out.append(pending.back());
            pending.chop(1);
        } else if (i < Str.size()) {
            out.append(Str[i++]);
        } else {
            break;
        }
        // Only the end of `out` needs testing, since a new occurrence can only be completed by the
        // character just added.
        if (out.size() >= n && QStringView(out).right(n) == OldPattern) {
            out.chop(n);
            // Pushed in reverse so that the replacement is read in its own order. With ", >"
            // replaced by ">", the text ", , >" leaves ", " in `out` and ">" pending; reading that
            // ">" completes the pattern again, and the end is ">".
            for (auto it = NewPattern.crbegin(); it != NewPattern.crend(); ++it) pending.append(*it);
        }
    }
    return out;
}
