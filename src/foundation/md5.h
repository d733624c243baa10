#pragma once
// MD5 digests (OpenSSL EVP), as 32 lower-case hexadecimal digits. Files are read as a stream in
// 1 MiB chunks, so a large document is never loaded whole.

#include <QString>

#include <atomic>
#include <optional>

// The digest of a file's bytes; "" when the file does not exist. Throws std::runtime_error
// when an existing file cannot be opened or read.
QString GetFileMD5(const QString& FileName);
// The digest of the text as single bytes: characters below 128 as themselves, every other one as
// "?". An empty text gives the digest of no bytes.
QString GetStringMD5(const QString& AStr);

// The digest of a file; nullopt with `error` when it cannot be opened or read, or when `stop`
// was set while it was read.
std::optional<QString> FileMD5(const QString& FileName, QString* error = nullptr,
                               const std::atomic<bool>* stop = nullptr);
