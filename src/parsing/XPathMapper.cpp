/*
 * Fills envelope records from XML elements, most of them by XPath expressions read from INI map
 * files. A builder picks the record class and the map file name, and XPathIniObjectMapper then
 * gets the parsed map from a cache shared by the threads, makes the node the root of a document of
 * its own, and has MapObject fill the record field by field from the map section named after the
 * record's class. Nested objects are mapped from that same root, while list items each get a
 * further document. The older EU envelope uses no map: its child elements are walked by name.
 */
#include "parsing/XPathMapper.h"

#include "common/Folders.h"
#include "common/Paths.h"
#include "foundation/Xml.h"

#include <QFile>

#include <libxml/tree.h>

#include <filesystem>
#include <memory>
#include <mutex>

// ---------------------------------------------------------------- map file

bool TXPathMapFile::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    LoadFromText(QString::fromUtf8(file.readAll()));
    return true;
}

// Replaces whatever was loaded before. Lines standing before the first section header are dropped,
// because there is no section to put them in.
void TXPathMapFile::LoadFromText(const QString& text)
{
    m_sections.clear();
    // Points into m_sections. Inserting another section may move the hash's contents, so the
    // pointer is taken anew at each header and not kept across one.
    QHash<QString, QString>* section = nullptr;
    QString body = text;
    // A byte order mark left in place would hide the "[" of a header on the first line, and the
    // keys of that section would be lost.
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            // A header without its "]" is passed over, and the keys after it still go to the
            // section before it.
            if (close < 0) continue;
            // A section name that comes up again continues the section already there, since the
            // index operator creates an entry only when it is absent.
            section = &m_sections[line.mid(1, close - 1).trimmed()];
            continue;
        }
        // The line is split at its first "=", so an expression may contain more of them:
        // `Name=a[@b='c']` gives the key `Name` and the value `a[@b='c']`.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!section || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || section->contains(key)) continue;
        section->insert(key, line.mid(eq + 1).trimmed());
    }
}

QString TXPathMapFile::Value(const QString& section, const QString& key) const
{
    auto s = m_sections.constFind(section);
    if (s == m_sections.constEnd()) return {};
    return s->value(key);
}

// ---------------------------------------------------------------- mapper

namespace {

// An empty expression, which is what a field without a key has, gives no nodes and is not passed
// on to the XPath evaluation.
QList<xml::Node> Select(const xml::Node& root, const QString& expression)
{
    if (expression.isEmpty()) return {};
    return root.selectNodes(expression);
}

void MapObject(TRecord& obj, const TXPathMapFile& map, const xml::Node& root);

// Whether reading the XML text of the subtree would give another tree than copying it: an entity
// reference (the new document cannot resolve it) or two text nodes in a row (reading joins them).
bool textReadsBackOtherwise(const _xmlNode* node)
{
    bool previousText = false;
    for (const _xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ENTITY_REF_NODE) return true;
        const bool text = c->type == XML_TEXT_NODE;
        if (text && previousText) return true;
        // Anything between two text nodes, such as a comment or an element, breaks the row, so
        // only direct neighbours count.
        previousText = text;
        if (c->type == XML_ELEMENT_NODE && textReadsBackOtherwise(c)) return true;
    }
    // Attribute values are checked as well: one that holds an entity reference has a child that is
    // not a text node.
    if (node->type == XML_ELEMENT_NODE)
        for (const _xmlAttr* a = node->properties; a; a = a->next)
            for (const _xmlNode* c = a->children; c; c = c->next)
                if (c->type != XML_TEXT_NODE) return true;
    return false;
}

// A new document whose root is `node` as its XML text reads back: copied directly unless the text
// would read back otherwise. False when the text is not well-formed.
bool LoadNodeAsDocument(const xml::Node& node, xml::Document& doc)
{
    // Both ways leave `node` as the root of `doc`. The way through the text costs writing and
    // parsing, so it is kept for subtrees where a plain copy would give other contents.
    if (textReadsBackOtherwise(node.raw())) return doc.loadFromBytes(node.toString().toUtf8());
    return !doc.createRootCopyOf(node).isNull();
}

// Maps `obj` from `node` made the root of a new document.
bool MapFromNode(TRecord& obj, const TXPathMapFile& map, const xml::Node& node)
{
    if (node.isNull()) return false;
    xml::Document doc;
    if (!LoadNodeAsDocument(node, doc)) return false;
    MapObject(obj, map, doc.documentElement());
    return true;
}

// Calls itself for nested objects, and through MapFromNode for list items. String fields are
// overwritten even when nothing matches, whereas lists are added to, so mapping a record twice
// would repeat its list entries.
void MapObject(TRecord& obj, const TXPathMapFile& map, const xml::Node& root)
{
    const QString section = obj.ClassName();
    for (const TFieldDesc& field : obj.Fields()) {
        const QString value = map.Value(section, field.Name);
        switch (field.Kind) {
        case TFieldKind::fkString: {
            // The first match counts when the expression selects several nodes.
            const QList<xml::Node> nodes = Select(root, value);
            *field.Text(obj) = nodes.isEmpty() ? QString() : nodes.first().text();
            break;
        }
        case TFieldKind::fkStringList: {
            QStringList* list = field.Texts(obj);
            // Blank texts are left out, but a text that is kept goes in untrimmed.
            for (const xml::Node& n : Select(root, value)) {
                const QString text = n.text();
                if (!text.trimmed().isEmpty()) list->append(text);
            }
            break;
        }
        case TFieldKind::fkObject: {
            // The expression only decides whether the object exists. Its fields are then read from
            // the same `root` by the section of its own class, so their expressions do not start
            // at the node found here.
            if (Select(root, value).isEmpty()) {
                field.SetObject(obj, nullptr);
                break;
            }
            // An object the record already holds is filled further rather than replaced.
            if (!field.Object(obj)) field.SetObject(obj, field.NewObject());
            if (TRecord* sub = field.Object(obj)) MapObject(*sub, map, root);
            break;
        }
        case TFieldKind::fkObjectList: {
            const int open = value.indexOf(QLatin1Char('('));
            if (open < 0) break;
            const QString itemClass = value.left(open);
            // The list keeps only items of its own class.
            if (itemClass.isEmpty() || itemClass != field.ItemClass) break;
            // Cuts at the first "(" and drops the last character, so brackets inside the
            // expression survive: `TItem(a[last()])` gives the class `TItem` and the expression
            // `a[last()]`.
            QString expression = value.mid(open + 1);
            expression.chop(1);
            // Each node found becomes the root of its own document, so the expressions of the
            // item's class are relative to the item, unlike those of a nested object.
            for (const xml::Node& n : Select(root, expression)) {
                std::unique_ptr<TRecord> item = CreateRecordByClassName(itemClass);
                // The class name is the same for all nodes, so the loop ends here, while an item
                // whose node cannot be made a document is skipped alone.
                if (!item) break;
                if (!MapFromNode(*item, map, n)) continue;
                field.Append(obj, item);
            }
            break;
        }
        }
    }
}

} // namespace

namespace {

// A map file is read once and kept, by path, until its size or time of change differs; every
// envelope of an application is mapped with the same few files. Any thread.
std::shared_ptr<const TXPathMapFile> LoadMapFile(const QString& path)
{
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type changed;
        std::shared_ptr<const TXPathMapFile> map;
    };
    static std::mutex mutex;
    static QHash<QString, Entry> cache;

    // Asked of the file system directly: no conversion to local time on every call.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return nullptr;
    // Size and time are taken before the file is read. If it changes during the reading, the entry
    // carries the older stamp, and the next call sees the difference and reads again.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return nullptr;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(file, error);
    if (error) return nullptr;
    {
        // The lock covers the look-up and the insertion, not the reading. Two threads may
        // therefore read the same file at once; the later insertion replaces the earlier, and the
        // shared pointers keep both maps alive for their users.
        std::lock_guard lock(mutex);
        const auto it = cache.constFind(path);
        if (it != cache.cend() && it->size == size && it->changed == changed) return it->map;
    }
    auto map = std::make_shared<TXPathMapFile>();
    // A failed reading is not remembered, so the next call tries again.
    if (!map->Load(path)) return nullptr;
    std::lock_guard lock(mutex);
    cache.insert(path, Entry{size, changed, map});
    return map;
}

} // namespace

// Whatever can fail comes before MapObject, which is why `obj` is still untouched when null is
// returned. A map whose expressions match nothing is no failure: `obj` comes back with its string
// fields empty.
TRecord* XPathIniObjectMapper(TRecord* obj, const QString& iniFileName, const xml::Node& node)
{
    if (!obj || iniFileName.isEmpty()) return nullptr;
    const QString path = paths::ResolveCaseInsensitive(iniFileName);
    const std::shared_ptr<const TXPathMapFile> map = LoadMapFile(path);
    if (!map) return nullptr;
    if (node.isNull()) return nullptr;
    xml::Document doc;
    if (!LoadNodeAsDocument(node, doc)) return nullptr;
    MapObject(*obj, *map, doc.documentElement());
    return obj;
}

// ---------------------------------------------------------------- builders

QString DefaultXPathMapDir() { return GetSystemDir() + QStringLiteral("XPath/"); }

// The empty result for a refused name makes CreateMappedRecord return null before any file is
// looked at.
QString XPathMapFilePath(const QString& fileName, const QString& mapDir)
{
    const QString dir = mapDir.isEmpty() ? DefaultXPathMapDir() : mapDir;
    const std::optional<QString> path = paths::SafeJoin(dir, fileName);
    return path ? *path : QString();
}

std::unique_ptr<TCHEnvelope> CreateCHEnvelope(const xml::Node& node, const QString& version, const QString& mapDir)
{
    // One map serves all versions here, so the version has no influence on the result.
    Q_UNUSED(version);
    return CreateMappedRecord<TCHEnvelope>(node, QStringLiteral("XPATH_CH.ini"), mapDir);
}

std::unique_ptr<TEU30Envelope> CreateEU30Envelope(const xml::Node& node, const QString& version, const QString& mapDir)
{
    const QString mapVersion = EU30MapVersion(version);
    if (mapVersion.isEmpty()) return nullptr;
    return CreateMappedRecord<TEU30Envelope>(node, QStringLiteral("XPATH_EU_") + mapVersion + QStringLiteral(".ini"),
                                             mapDir);
}

std::unique_ptr<TGC10Envelope> CreateGC10Envelope(const xml::Node& node, const QString& version, const QString& mapDir)
{
    Q_UNUSED(version);
    return CreateMappedRecord<TGC10Envelope>(node, QStringLiteral("XPATH_GC.ini"), mapDir);
}

std::unique_ptr<TGC15Envelope> CreateGC15Envelope(const xml::Node& node, const QString& version, const QString& mapDir)
{
    // The version becomes part of the file name as it is given: "1.5" leads to `XPATH_GC_1.5.ini`.
    // A version for which no such file exists therefore gives null.
    return CreateMappedRecord<TGC15Envelope>(node, QStringLiteral("XPATH_GC_") + version + QStringLiteral(".ini"),
                                             mapDir);
}

std::unique_ptr<TTH092Envelope> CreateTH092Envelope(const xml::Node& node, const QString& version,
                                                    const QString& mapDir)
{
    return CreateMappedRecord<TTH092Envelope>(node, QStringLiteral("XPATH_TH_") + version + QStringLiteral(".ini"),
                                              mapDir);
}

std::unique_ptr<TTH10Envelope> CreateTH10Envelope(const xml::Node& node, const QString& version, const QString& mapDir)
{
    return CreateMappedRecord<TTH10Envelope>(node, QStringLiteral("XPATH_TH_") + version + QStringLiteral(".ini"),
                                             mapDir);
}

std::unique_ptr<TUS33Admin> CreateUS33Admin(const xml::Node& node, const QString& version, const QString& mapDir)
{
    Q_UNUSED(version);
    return CreateMappedRecord<TUS33Admin>(node, QStringLiteral("XPATH_US.ini"), mapDir);
}

// A null node gives an empty record, not null; null is kept for the envelope that stands for no
// country. When an element is repeated, single fields keep the last value and list fields collect
// them all.
std::unique_ptr<TEu20Envelope> CreateEU20Envelope(const xml::Node& node, const QString& version)
{
    auto envelope = std::make_unique<TEu20Envelope>();
    if (!node) return envelope;
    if (node.hasAttribute(QStringLiteral("country"))) {
        envelope->Country = node.attribute(QStringLiteral("country"));
        // Versions 1.4 and 2.0 have an envelope for all countries at once, which stands for none.
        if ((version == QLatin1String("1.4") || version == QLatin1String("2.0"))
            && envelope->Country.toLower() == QLatin1String("common"))
            return nullptr;
    }

    const auto textsOfChildren = [](const xml::Node& parent, QStringList& into) {
        for (const xml::Node& c : parent.children())
            if (!c.isComment()) into.append(c.text());
    };
    for (const xml::Node& child : node.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("application")) {
            textsOfChildren(child, envelope->ApplicationNumbers);
        } else if (name == QLatin1String("sequence")) {
            envelope->SeqNumber = child.text();
        } else if (name == QLatin1String("applicant")) {
            envelope->Applicant = child.text();
        } else if (name == QLatin1String("related-sequence")) {
            envelope->RelatedSeqNumbers.append(child.text());
        } else if (name == QLatin1String("submission")) {
            // Attributes are tested first so that an element without one does not wipe a value set
            // by an earlier element of the same name.
            if (child.hasAttribute(QStringLiteral("type")))
                envelope->SubmissionType = child.attribute(QStringLiteral("type"));
            if (child.hasAttribute(QStringLiteral("mode")))
                envelope->SubmissionMode = child.attribute(QStringLiteral("mode"));
            for (const xml::Node& item : child.childElements()) {
                if (item.name() == QLatin1String("number"))
                    envelope->SubmissionNumber = item.text();
                else if (item.name() == QLatin1String("tracking"))
                    textsOfChildren(item, envelope->TrackingNumbers);
            }
        } else if (name == QLatin1String("inn")) {
            envelope->Inns.append(child.text());
        } else if (name == QLatin1String("procedure")) {
            if (child.hasAttribute(QStringLiteral("type")))
                envelope->ProcedureType = child.attribute(QStringLiteral("type"));
        } else if (name == QLatin1String("agency-name")) {
            envelope->AgencyNames.append(child.text());
        } else if (name == QLatin1String("agency")) {
            if (child.hasAttribute(QStringLiteral("code")))
                envelope->AgencyCode = child.attribute(QStringLiteral("code"));
        } else if (name == QLatin1String("atc")) {
            envelope->Atcs.append(child.text());
        } else if (name == QLatin1String("invented-name")) {
            envelope->InventedNames.append(child.text());
        } else if (name == QLatin1String("submission-description")) {
            envelope->SubmissionDesc = child.text();
        }
    }
    return envelope;
}
