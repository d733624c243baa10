#pragma once
// The hand-off file between the two programs (".onw"): an INI file read and written as Windows
// profile files are. Section and key names are compared ignoring case and trimmed; a value is the
// text after the first "=", trimmed, with one pair of enclosing quotes (" or ') removed. Writing
// changes only the line of the key written (or adds it at the end of its section, or adds the
// section at the end of the file): every other line, unknown keys and comments included, stays
// as it was. The file is UTF-8 (a byte-order mark is accepted), lines end with CR LF.
//
// Not QSettings: that treats "\" as an escape and splits values at commas.

#include <QString>
#include <QStringList>

class TOnwFile {
public:
    // What reading found.
    enum Status {
        Read, // a regular file, read
        Missing, // no such file
        Refused // not a regular file (a device, a pipe, a folder), larger than kMaxSize, or not readable
    };
    // A hand-off file holds a few short lines; anything bigger is not one.
    static constexpr qint64 kMaxSize = 64 * 1024;

    // Reads `fileName` when it is a regular file of at most kMaxSize bytes (a link to one counts);
    // anything else reads as empty, without waiting for it (a pipe or a device is never read).
    explicit TOnwFile(const QString& fileName);

    QString FileName() const { return m_fileName; }
    Status ReadStatus() const { return m_status; }
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The value as a decimal integer (a leading "$" or "0x" reads hexadecimal); `defaultValue`
    // when missing or not a number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // ReadInteger(...) != 0.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // A value that would not read back as written (blanks around it, enclosing quotes) is
    // written inside one more pair of double quotes.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the file. A new file is created readable by its owner only. False (with a reason)
    // when it cannot be written.
    bool UpdateFile(QString* errorText = nullptr) const;

private:
    int findSection(const QString& section) const; // line index of "[section]"; -1
    int findKey(int sectionLine, const QString& key) const; // line index of the key; -1
    int sectionEnd(int sectionLine) const; // index after its last line

    QString m_fileName;
    QStringList m_lines;
    Status m_status = Missing;
};

// A list as Delphi's comma text: items separated by "," (a blank also separates unquoted items);
// an item holding a blank, a comma or a double quote is written in double quotes with inner
// quotes doubled.
QString ToCommaText(const QStringList& items);
QStringList FromCommaText(const QString& text);

// The hand-off file's content (section "OINW").
struct TOpenInNewWindowInfo {
    QString CallbackURL; // "callbackurl"
    QStringList ParamList; // "paramlist", comma text
    bool IsHandshake = false; // "isHandshake"
    QString CachedPath; // "cachedpath"
    QString RelativePath; // "relativepath"
    QString EctdNum; // "ectdNum"
    int JumpToPDFPageIndex = 0; // "jumptopdfpageindex"
    // The folders of the application the document belongs to, where its links may lead (local
    // mode): comma text; written only when known. Files without it still open.
    QStringList ApplicationFolders; // "applicationfolders"
    // The name the starter knows the new window by, whatever the window's caption becomes (it
    // follows the document shown): the caption the starter expects when it starts the window.
    // Written only when known.
    QString WindowKey; // "windowkey"
    // How the file read (not a key).
    TOnwFile::Status FileStatus = TOnwFile::Missing;
};

// Reads section "OINW" of `fileName`; a missing or refused file gives the defaults.
TOpenInNewWindowInfo ReadOpenInNewWindowInfo(const QString& fileName);
// Writes a new hand-off file in `folder` (created with its parents when missing) under a name of
// its own ("openinnewwindow-XXXXXX.onw", readable by its owner only), so that two quick launches
// never read each other's file. Returns its path; empty (with a reason) on failure.
QString WriteOpenInNewWindowInfo(const TOpenInNewWindowInfo& info, const QString& folder, QString* errorText = nullptr);
// True for the name of a file that WriteOpenInNewWindowInfo makes (the viewer deletes those
// after reading them, and no other).
bool IsOpenInNewWindowFileName(const QString& fileName);
