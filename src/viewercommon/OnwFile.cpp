/*
 * Reads and writes small INI files as a list of text lines, and on top of that the launch details
 * one program hands to another. The constructor loads the file into m_lines once; reads search
 * those lines, and writes change only them until UpdateFile stores the result.
 * WriteOpenInNewWindowInfo fills a fresh file and ReadOpenInNewWindowInfo takes it apart again,
 * with lists packed into one value by ToCommaText and unpacked by FromCommaText. EncodedValue on
 * writing and SplitKeyLine on reading must stay each other's reverse.
 */
#include "viewercommon/OnwFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSection = QStringLiteral("OINW");

bool IsQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// The name of a "[section]" line, or a null string for any other line.
QString SectionNameOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return QString();
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return QString();
    return t.mid(1, close - 1).trimmed();
}

// Splits a "key=value" line; false for lines without "=" and for comments.
bool SplitKeyLine(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';'))) return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // Zero is turned down as well as -1, because a line that starts with "=" has no key.
    if (eq <= 0) return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // Only one pair goes, and only when both ends are the same character: ""a b"" gives "a b" with
    // its quotes kept.
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

// Adds the pair of quotes that SplitKeyLine will take off again. Without it the value 'x' would
// read back as x, and a value ending in a blank would lose the blank. A comma text such as "a
// b","c d" also starts and ends with a quote, so it gets the extra pair too.
QString EncodedValue(const QString& value)
{
    const bool blanksAround = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    if (blanksAround || quoted) return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

} // namespace

namespace {

// The bytes of a regular file of at most `maxSize` bytes. Opened without blocking, so that a
// pipe or a device named here is refused at once instead of being waited on or read for ever.
TOnwFile::Status ReadSmallRegularFile(const QString& fileName, qint64 maxSize, QByteArray* data)
{
    if (fileName.isEmpty()) return TOnwFile::Missing;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // ENOTDIR means that a part of the path is a file, so the named file cannot exist either.
    // Other errors, such as a lack of permission, count as refused.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TOnwFile::Missing : TOnwFile::Refused;
    struct stat st { };
    TOnwFile::Status status = TOnwFile::Refused;
    // The check uses the open descriptor and not the name, so it describes the very file that is
    // read below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxSize) {
        // One byte more than allowed: a file of exactly 65536 bytes leaves room for one more read,
        // which returns 0 and confirms the end, while a file that has grown fills the spare byte
        // and shows that it is too long.
        data->resize(qsizetype(maxSize) + 1);
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, data->data() + total, size_t(data->size() - total));
            // A signal can interrupt the read before any byte arrives; that is no failure, so it
            // is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) status = TOnwFile::Read;
                break;
            }
            total += n;
            // A file that grew past the limit while being read is refused all the same.
            if (total > maxSize) break;
        }
        data->resize(qsizetype(total));
        if (total > maxSize) status = TOnwFile::Refused;
    }
    ::close(fd);
    // The caller gets either the whole file or nothing, never the first part of one.
    if (status != TOnwFile::Read) data->clear();
    return status;
}

} // namespace

TOnwFile::TOnwFile(const QString& fileName) : m_fileName(fileName)
{
    QByteArray data;
    m_status = ReadSmallRegularFile(fileName, kMaxSize, &data);
    if (m_status != Read) return;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // The line break that ends the file leaves an empty last piece: "a\nb\n" splits into a, b and
    // "". If it were kept, UpdateFile would add a blank line at each save.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty()) m_lines.removeLast();
}

// The first section of that name wins, so a second one with the same name is never reached.
int TOnwFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = SectionNameOf(m_lines[i]);
        if (!name.isNull() && name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// The section runs up to the next header line or the end of the file, so the result can equal
// m_lines.size() and must not be used as an index unchecked.
int TOnwFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && SectionNameOf(m_lines[i]).isNull()) ++i;
    return i;
}

int TOnwFile::findKey(int sectionLine, const QString& key) const
{
    // Takes the -1 of findSection as it is, so that callers can chain the two searches without a
    // test in between.
    if (sectionLine < 0) return -1;
    const QString wanted = key.trimmed();
    const int end = sectionEnd(sectionLine);
    QString k, v;
    for (int i = sectionLine + 1; i < end; ++i)
        if (SplitKeyLine(m_lines[i], &k, &v) && k.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TOnwFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int line = findKey(findSection(section), key);
    if (line < 0) return defaultValue;
    QString k, v;
    SplitKeyLine(m_lines[line], &k, &v);
    return v;
}

// Both $1F and 0x1F give 31. Text that is empty, not a number or too large for an int makes toInt
// fail, and the default is returned.
int TOnwFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// Any number other than 0 is true; a word such as "true" is not a number and gives the default.
bool TOnwFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TOnwFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    // A line break inside a value would start a new line in the file and could be read as another
    // key or section. This comes before EncodedValue, so that a break at the end, now a blank,
    // still gets its quotes.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key.trimmed() + QLatin1Char('=') + EncodedValue(clean);
    int sectionLine = findSection(section);
    if (sectionLine < 0) {
        m_lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << line;
        return;
    }
    const int keyLine = findKey(sectionLine, key);
    if (keyLine >= 0) {
        m_lines[keyLine] = line;
        return;
    }
    // After the section's last non-blank line.
    int at = sectionEnd(sectionLine);
    while (at > sectionLine + 1 && m_lines[at - 1].trimmed().isEmpty()) --at;
    // With the lines [OINW], a=1, a blank and [X], sectionEnd gives 3 and the loop steps back to
    // 2, so the new key follows a=1 and the blank line still separates the sections.
    m_lines.insert(at, line);
}

void TOnwFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TOnwFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TOnwFile::UpdateFile(QString* errorText) const
{
    // Asked before the save, because afterwards the file exists in either case.
    const bool existed = QFileInfo::exists(m_fileName);
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray data;
    for (const QString& line : m_lines) data += line.toUtf8() + "\r\n";
    file.write(data);
    // QSaveFile writes to a temporary file and puts it in place only here. An earlier write error
    // also makes commit fail, which is why the result of write is not tested; the old file then
    // stays as it was.
    if (!file.commit()) {
        if (errorText) *errorText = file.errorString();
        return false;
    }
    return true;
}

QString ToCommaText(const QStringList& items)
{
    // An empty text reads back as no items at all, so a list with one empty item needs a form of
    // its own.
    if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& item : items) {
        bool quote = false;
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) quote = true;
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << item;
        }
    }
    return parts.join(QLatin1Char(','));
}

// Each round takes one item, quoted or not, and then at most one comma. Two commas in a row give
// an empty item between them: a,,b becomes a, "" and b. A quoted item ends at its closing quote
// even when no separator follows, and one without a closing quote runs to the end of the text.
QStringList FromCommaText(const QString& text)
{
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= ' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote inside the item; a single one closes
                    // it.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(',')) item += text[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            if (i >= n) items << QString(); // a final comma ends with an empty item
        }
    }
    return items;
}

TOpenInNewWindowInfo ReadOpenInNewWindowInfo(const QString& fileName)
{
    const TOnwFile ini(fileName);
    TOpenInNewWindowInfo info;
    // Missing and refused files both give default values below, so this field is what tells them
    // apart from a file that was read.
    info.FileStatus = ini.ReadStatus();
    info.IsHandshake = ini.ReadBool(kSection, QStringLiteral("isHandshake"), false);
    info.CallbackURL = ini.ReadString(kSection, QStringLiteral("callbackurl"), QString());
    info.CachedPath = ini.ReadString(kSection, QStringLiteral("cachedpath"), QString());
    info.ParamList = FromCommaText(ini.ReadString(kSection, QStringLiteral("paramlist"), QString()));
    info.RelativePath = ini.ReadString(kSection, QStringLiteral("relativepath"), QString());
    info.EctdNum = ini.ReadString(kSection, QStringLiteral("ectdNum"), QString());
    info.JumpToPDFPageIndex = ini.ReadInteger(kSection, QStringLiteral("jumptopdfpageindex"), 0);
    const QString folders = ini.ReadString(kSection, QStringLiteral("applicationfolders"), QString());
    if (!folders.trimmed().isEmpty()) info.ApplicationFolders = FromCommaText(folders);
    info.WindowKey = ini.ReadString(kSection, QStringLiteral("windowkey"), QString());
    return info;
}

QString WriteOpenInNewWindowInfo(const TOpenInNewWindowInfo& info, const QString& folder, QString* errorText)
{
    if (!QDir().mkpath(folder)) {
        if (errorText) *errorText = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return QString();
    }
    // QTemporaryFile makes the unique name and creates the file for its owner only.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("openinnewwindow-XXXXXX.onw")));
    // The file must outlive this object, which would otherwise delete it on return. From here on,
    // removing it after a failure is up to this function.
    file.setAutoRemove(false);
    if (!file.open()) {
        if (errorText) *errorText = file.errorString();
        return QString();
    }
    const QString fileName = file.fileName();
    file.close();

    // The file just created is empty, so the first WriteString also adds the section header.
    TOnwFile ini(fileName);
    ini.WriteString(kSection, QStringLiteral("callbackurl"), info.CallbackURL);
    ini.WriteString(kSection, QStringLiteral("paramlist"), ToCommaText(info.ParamList));
    ini.WriteBool(kSection, QStringLiteral("isHandshake"), info.IsHandshake);
    ini.WriteString(kSection, QStringLiteral("cachedpath"), info.CachedPath);
    ini.WriteString(kSection, QStringLiteral("relativepath"), info.RelativePath);
    ini.WriteString(kSection, QStringLiteral("ectdNum"), info.EctdNum);
    ini.WriteInteger(kSection, QStringLiteral("jumptopdfpageindex"), info.JumpToPDFPageIndex);
    if (!info.ApplicationFolders.isEmpty())
        ini.WriteString(kSection, QStringLiteral("applicationfolders"), ToCommaText(info.ApplicationFolders));
    if (!info.WindowKey.isEmpty()) ini.WriteString(kSection, QStringLiteral("windowkey"), info.WindowKey);
    if (!ini.UpdateFile(errorText)) {
        // Leaves no empty file behind, since the caller gets no name by which to delete it.
        QFile::remove(fileName);
        return QString();
    }
    return fileName;
}

// The pattern must follow the name template in WriteOpenInNewWindowInfo. Only the file name is
// compared, not its folder: openinnewwindow-a1B2c3.onw matches, openinnewwindow-test.onw does not.
bool IsOpenInNewWindowFileName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^openinnewwindow-[A-Za-z0-9]{6}\\.onw$"));
    return pattern.match(QFileInfo(fileName).fileName()).hasMatch();
}
