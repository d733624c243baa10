#pragma once
// XPath envelope maps: a generic mapper that fills any envelope record from an XML element,
// field by field, with XPath expressions read from an INI file of the program's "XPath" folder
// (one section per record class, one key per field), and the envelope builders that choose the
// record class and map file by module 1 DTD version.
//
// Map values: an XPath expression relative to the mapped element, or, for an object list, the
// item class name immediately followed by "(", the expression and ")". A field without a key
// selects nothing.

#include "parsing/Envelopes.h"
#include "parsing/USAdmin.h"

#include <QHash>
#include <QString>
#include <memory>

namespace xml {
class Node;
}

// The INI file of a map. Section names, keys and values are kept exactly as written (compared
// case-sensitively); a value runs to the end of its line, blanks around it trimmed. Lines
// starting with ";" or "#" are comments; the first value of a repeated key counts.
class TXPathMapFile {
public:
    // False when the file cannot be read.
    bool Load(const QString& fileName);
    void LoadFromText(const QString& text);
    // The value of `key` in `section`; "" when either is absent.
    QString Value(const QString& section, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};

// Fills `obj` from `node` by the map file and returns `obj`. Returns null, touching nothing,
// when the map file does not exist or cannot be read (the caller keeps and frees `obj`).
// Expressions are evaluated in a new document made from the node's XML text, so the node is
// its root.
TRecord* XPathIniObjectMapper(TRecord* obj, const QString& iniFileName, const xml::Node& node);

// The folder of the map files: the system folder's "XPath/".
QString DefaultXPathMapDir();

// Full path of map file `fileName` in `mapDir` (the default folder when empty); "" when the
// name would lead out of the folder.
QString XPathMapFilePath(const QString& fileName, const QString& mapDir = QString());

// A new record of class T mapped from `node` with the map file `fileName`; null when the map
// yields nothing (the record made for it is freed).
template <class T>
std::unique_ptr<T> CreateMappedRecord(const xml::Node& node, const QString& fileName, const QString& mapDir = QString())
{
    auto record = std::make_unique<T>();
    const QString path = XPathMapFilePath(fileName, mapDir);
    if (path.isEmpty() || !XPathIniObjectMapper(record.get(), path, node)) return nullptr;
    return record;
}

// Envelope builders. Each makes its record, maps it with its map file from `mapDir` (the
// program's map folder when empty) and returns it, or null when the map yields nothing.
std::unique_ptr<TCHEnvelope> CreateCHEnvelope(const xml::Node& node, const QString& version,
                                              const QString& mapDir = QString());
// EU: the map of EU30MapVersion(version); null for a version without one.
std::unique_ptr<TEU30Envelope> CreateEU30Envelope(const xml::Node& node, const QString& version,
                                                  const QString& mapDir = QString());
std::unique_ptr<TGC10Envelope> CreateGC10Envelope(const xml::Node& node, const QString& version,
                                                  const QString& mapDir = QString());
std::unique_ptr<TGC15Envelope> CreateGC15Envelope(const xml::Node& node, const QString& version,
                                                  const QString& mapDir = QString());
std::unique_ptr<TTH092Envelope> CreateTH092Envelope(const xml::Node& node, const QString& version,
                                                    const QString& mapDir = QString());
std::unique_ptr<TTH10Envelope> CreateTH10Envelope(const xml::Node& node, const QString& version,
                                                  const QString& mapDir = QString());
std::unique_ptr<TUS33Admin> CreateUS33Admin(const xml::Node& node, const QString& version,
                                            const QString& mapDir = QString());

// EU envelopes before module 1 version 3.0 are walked by hand, not mapped (RegionalWalks.cpp).
std::unique_ptr<TEu20Envelope> CreateEU20Envelope(const xml::Node& node, const QString& version);
