#pragma once
// Path and address rules that both programs use: joining a relative reference onto a folder,
// the "path=" parameter of a callback address and its encoding, and sequence folder names.
// (The percent encoding itself, EncodeRelativePath and DecodeURLText, is in common/Http.h.)

#include <QString>

// True when `Text` is exactly four ASCII digits ("0000" to "9999"), nothing around them.
bool IsSequenceNum(const QString& Text);

// Joins a folder and a relative reference with "/": each "../" of the reference climbs one
// folder of the base, every "./" is removed. Either separator is accepted on input.
QString GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath);
// The same for many references onto one folder: the folder made ready once.
class TAbsolutePathBase {
public:
    TAbsolutePathBase() = default;
    explicit TAbsolutePathBase(const QString& BasePath);

private:
    friend QString GetAbsolutePathEx(const TAbsolutePathBase& Base, const QString& RelativePath);
    QString m_folder; // with "/" between its names and at its end
    bool m_hasDotSlash = false;
};
QString GetAbsolutePathEx(const TAbsolutePathBase& Base, const QString& RelativePath);

// EncodeRelativePath, but a leading "path=" (any case) stays unencoded in front of the encoded
// rest.
QString EncodePathStr(const QString& Text);
// The "path=" parameter of an address with its key: from the first "path=" up to, not including,
// the first "||"; empty when either is missing or "||" comes first.
QString GetPathStr(const QString& URL);

// An address for the log: the values of session ids ("jsessionid", "sessionid", "sid",
// "token") replaced by "***".
QString MaskedURL(const QString& URL);
