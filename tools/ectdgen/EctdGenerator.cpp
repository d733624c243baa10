#include "EctdGenerator.h"

#include "DtdOutline.h"
#include "PdfBuilder.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#ifndef ECTDGEN_DEFAULT_DTD_DIR
#define ECTDGEN_DEFAULT_DTD_DIR ""
#endif

namespace ectdgen {

QString OperationName(Operation op)
{
    switch (op) {
    case Operation::New:
        return QStringLiteral("new");
    case Operation::Append:
        return QStringLiteral("append");
    case Operation::Replace:
        return QStringLiteral("replace");
    case Operation::Delete:
        return QStringLiteral("delete");
    }
    return QString();
}

QString DefaultDtdDir() { return QDir::cleanPath(QStringLiteral(ECTDGEN_DEFAULT_DTD_DIR)); }

namespace {

const QString kXlinkNs = QStringLiteral("http://www.w3c.org/1999/xlink");
const QString kIchDtd = QStringLiteral("ich-ectd-3-2.dtd");
const QString kBackboneM1 = QStringLiteral("m1-administrative-information-and-prescribing-information");

struct RegionInfo {
    const char* code;
    const char* file; // relative to the sequence folder
    const char* root; // root element of the regional file
    const char* ns; // namespace of the root's prefix, if it has one
    const char* m1Element; // element holding the module-1 sections
    const char* title; // title of the backbone leaf naming the regional file
};

const RegionInfo kRegions[] = {
    {"us", "m1/us/us-regional.xml", "fda-regional:fda-regional", "http://www.ich.org/fda", "m1-regional",
     "US Regional"},
    {"eu", "m1/eu/eu-regional.xml", "eu:eu-backbone", "http://europa.eu.int", "m1-eu", "EU Regional"},
    {"ca", "m1/ca/ca-regional.xml", "hcsc:ectd", "http://www.hc-sc.gc.ca/ectd",
     "m1-administrative-and-product-information", "Canadian Regional"},
    {"ch", "m1/ch/ch-regional.xml", "ch:ch-backbone", "http://www.swissmedic.ch", "m1-ch", "Swiss Regional"},
    {"za", "m1/za/za-regional.xml", "mcc:za-backbone", "http://www.mccza.com", "m1-za", "South African Regional"},
    {"gc", "m1/gc/gc-regional.xml", "gc:gc-backbone", "http://sfda.gov.sa", "m1-gc", "GCC Regional"},
    {"tw", "m1/tw/tw-regional.xml", "doh:doh", "http://www.doh.gov.tw", "m1-tw-regional", "Taiwanese Regional"},
    {"jp", "m1/jp/jp-regional-index.xml", "universal", "", "m1", "Japanese Regional Index"},
    {"th", "m1/th/th-regional.xml", "th_ectd", "", "m1-th", "Thai Regional"},
    {"au", "m1/au/au-regional.xml", "tga_ectd", "", "m1-au", "Australian Regional"},
};

const RegionInfo* FindRegion(const QString& code)
{
    for (const RegionInfo& r : kRegions)
        if (code == QLatin1String(r.code)) return &r;
    return nullptr;
}

QString Esc(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Lower-case letters, digits and hyphens only, at most `max` characters.
QString Sanitize(const QString& s, int max = 40)
{
    QString out;
    for (const QChar c : s.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.startsWith(u'-')) out.remove(0, 1);
    if (out.size() > max) out.truncate(max);
    while (out.endsWith(u'-')) out.chop(1);
    return out.isEmpty() ? QStringLiteral("document") : out;
}

int DirDepth(const QString& relPath) { return int(relPath.count(u'/')); }

// Path of `to` relative to the folder `fromDir`; both relative to one root, "/" separators.
QString RelativePath(const QString& fromDir, const QString& to)
{
    const QStringList a = fromDir.split(u'/', Qt::SkipEmptyParts);
    const QStringList b = to.split(u'/', Qt::SkipEmptyParts);
    int common = 0;
    while (common < a.size() && common < b.size() - 1 && a[common] == b[common]) ++common;
    QString out;
    for (int i = common; i < a.size(); ++i) out += QLatin1String("../");
    out += b.mid(common).join(u'/');
    return out;
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// ---------------------------------------------------------------------------------------------
// Section paths

struct Segment {
    QString name;
    QList<QPair<QString, QString>> attrs;
    QString title; // node-extension

    QString text() const
    {
        QString out = name;
        QStringList parts;
        if (!title.isEmpty()) parts.append(QStringLiteral("title=") + title);
        for (const auto& [k, v] : attrs) parts.append(k + u'=' + v);
        if (!parts.isEmpty()) out += u'[' + parts.join(u';') + u']';
        return out;
    }
    bool sameAs(const Segment& o) const { return name == o.name && attrs == o.attrs && title == o.title; }
};

bool ParseSectionPath(const QString& path, QList<Segment>* out, QString* error)
{
    out->clear();
    QString current;
    int depth = 0;
    QStringList parts;
    for (const QChar c : path) {
        if (c == u'[')
            ++depth;
        else if (c == u']')
            --depth;
        if (c == u'/' && depth == 0) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    for (QString part : parts) {
        part = part.trimmed();
        if (part.isEmpty()) continue;
        Segment seg;
        const qsizetype open = part.indexOf(u'[');
        if (open < 0) {
            seg.name = part;
        } else {
            if (!part.endsWith(u']')) {
                *error = QStringLiteral("unbalanced brackets in section path \"%1\"").arg(path);
                return false;
            }
            seg.name = part.left(open).trimmed();
            const QString inner = part.mid(open + 1, part.size() - open - 2);
            for (const QString& kv : inner.split(u';', Qt::SkipEmptyParts)) {
                const qsizetype eq = kv.indexOf(u'=');
                if (eq <= 0) {
                    *error = QStringLiteral("attribute without value in section path \"%1\"").arg(path);
                    return false;
                }
                const QString key = kv.left(eq).trimmed(), value = kv.mid(eq + 1).trimmed();
                if (seg.name == QLatin1String("node-extension") && key == QLatin1String("title"))
                    seg.title = value;
                else
                    seg.attrs.append({key, value});
            }
        }
        if (seg.name.isEmpty()) {
            *error = QStringLiteral("empty element name in section path \"%1\"").arg(path);
            return false;
        }
        out->append(seg);
    }
    if (out->isEmpty()) {
        *error = QStringLiteral("empty section path");
        return false;
    }
    return true;
}

QString SectionText(const QList<Segment>& segs)
{
    QStringList parts;
    for (const Segment& s : segs) parts.append(s.text());
    return parts.join(u'/');
}

// Folder name for one section element: "m2-3-quality-overall-summary" -> "23-quality-overall-summary".
QString FolderName(const Segment& seg)
{
    if (seg.name == QLatin1String("node-extension")) return Sanitize(seg.title.isEmpty() ? seg.name : seg.title, 32);
    QStringList values;
    for (const auto& kv : seg.attrs) values.append(kv.second);
    const bool numbered = seg.name.size() > 1 && seg.name.at(0) == u'm' && seg.name.at(1).isDigit();
    if (!numbered) return Sanitize(values.isEmpty() ? seg.name : values.join(u'-'), 32);
    const QStringList parts = seg.name.mid(1).split(u'-', Qt::SkipEmptyParts);
    QString prefix;
    int i = 0;
    for (; i < parts.size(); ++i) {
        bool isNumber = false;
        parts[i].toInt(&isNumber);
        if (isNumber || (parts[i].size() == 1 && !prefix.isEmpty()))
            prefix += parts[i];
        else
            break;
    }
    QString name = prefix;
    const QStringList words = parts.mid(i, 3);
    if (!words.isEmpty()) name += u'-' + words.join(u'-');
    if (!values.isEmpty()) name += u'-' + values.join(u'-');
    return Sanitize(name, 40);
}

// Order of regional sections without a DTD: by the numbers in their names, unnumbered last.
QList<int> NumberKey(const QString& name)
{
    QList<int> key;
    if (name.size() > 1 && name.at(0) == u'm' && name.at(1).isDigit()) {
        for (const QString& part : name.mid(1).split(u'-', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = part.toInt(&ok);
            if (!ok) break;
            key.append(v);
        }
    }
    if (key.isEmpty()) key.append(INT_MAX);
    return key;
}

// ---------------------------------------------------------------------------------------------
// Plan

enum class Container { Backbone, Regional, UsForm };

struct PlannedLeaf {
    int sequence = 0; // index into the plan's sequences
    Operation op = Operation::New;
    QString id;
    QString title;
    Container container = Container::Backbone;
    QList<Segment> segments; // from the root's child (backbone) or the module-1 element
    QString file; // relative to the sequence folder; empty for delete
    QString modifiedFile;
    int target = -1; // the leaf modified
    int pages = 1;
    QList<PdfDestination> destinations;
    QList<PdfLink> links;
    int study = -1; // index into studies when this leaf is a study tagging file
    int studyOwner = -1; // index into studies when this leaf is a study document
    int studyDocument = -1; // its index among the study's documents
};

struct PlannedStudy {
    StudyDescription desc;
    int stfLeaf = -1;
    QList<int> documents;
};

struct PlannedSequence {
    const SequenceDescription* desc = nullptr;
    QString number;
    QString date;
    QList<int> leaves;
};

struct SectionNode {
    Segment seg;
    QStringList leaves; // serialised leaf elements
    std::vector<std::unique_ptr<SectionNode>> children;

    SectionNode* child(const Segment& s)
    {
        for (auto& c : children)
            if (c->seg.sameAs(s)) return c.get();
        children.push_back(std::make_unique<SectionNode>());
        children.back()->seg = s;
        return children.back().get();
    }
};

QString AttrText(const QList<QPair<QString, QString>>& attrs)
{
    QString out;
    for (const auto& [k, v] : attrs) out += u' ' + k + QLatin1String("=\"") + Esc(v) + u'"';
    return out;
}

class Writer {
public:
    Writer(const WriteOptions& options, const ApplicationDescription& app, const QString& folder)
        : m_opt(options), m_app(app), m_root(QDir::cleanPath(folder))
    { }

    WriteResult run();

private:
    bool fail(const QString& message)
    {
        if (m_result.error.isEmpty()) m_result.error = message;
        return false;
    }

    bool prepare();
    bool clearFolders();
    bool plan();
    bool planLeaf(int seqIndex, const LeafDescription& d, int position, QSet<QString>& ids, QSet<QString>& files);
    bool placeSection(PlannedLeaf& leaf, const QString& path);
    QString defaultFile(const PlannedLeaf& leaf, const QString& baseName, const QString& ext,
                        QSet<QString>& files) const;
    QString folderFor(const PlannedLeaf& leaf) const;
    int findLeaf(const QString& id, const QString& sequence, int beforeSequence, bool allowLater) const;
    QString defaultAttribute(const QString& element, const DtdAttribute& a) const;
    bool addDefaults(const DtdOutline& outline, Segment& seg, const QString& parent) const;

    bool writeSequence(int s);
    QByteArray pdfFor(const PlannedLeaf& leaf, QString* error) const;
    QByteArray studyXml(const PlannedStudy& study, const PlannedLeaf& stf) const;
    QString leafXml(const PlannedLeaf& leaf, const QString& href, const QString& checksum) const;
    QString jpDocContent(const PlannedLeaf& leaf, const QString& href, const QString& checksum) const;
    void writeNode(QString& out, const SectionNode& node, int indent, const DtdOutline* outline, bool jp) const;
    QByteArray regionalXml(int s, SectionNode& m1, const QList<QPair<QString, QStringList>>& forms) const;
    QString envelope(int s, const QList<QPair<QString, QStringList>>& forms) const;
    QByteArray backboneXml(int s, const SectionNode& root, const QString& regionalChecksum) const;
    bool writeFile(const QString& relPath, const QByteArray& bytes);
    bool copyDuplicate();

    QString seqNumber(int s) const { return m_seqs[s].number; }
    QString submissionType(int s) const;
    QString submissionSubType(int s) const;
    QString description(int s) const;
    QString applicationType() const;

    WriteOptions m_opt;
    const ApplicationDescription& m_app;
    QString m_root;
    const RegionInfo* m_region = nullptr;
    QString m_version;
    QString m_m1Element;
    QString m_regionalFile;
    DtdOutline m_ich;
    DtdOutline m_regionalDtd;
    QString m_regionalDtdName; // file name of the regional DTD in util/dtd, when shipped
    QList<QPair<QString, QByteArray>> m_utilFiles; // util/dtd files of every sequence
    QHash<QString, QString> m_stfDtd; // STF DTD version -> file name in util/dtd
    QString m_dtdDir;

    QList<PlannedSequence> m_seqs;
    std::vector<PlannedLeaf> m_leaves;
    QList<PlannedStudy> m_studies;
    QHash<QString, QList<int>> m_byId; // leaf ID -> planned leaves, oldest sequence first
    QHash<QString, QPair<QList<Segment>, Container>> m_pathCache;
    QSet<QString> m_dirs;
    WriteResult m_result;
};

WriteResult Writer::run()
{
    m_result = WriteResult();
    if (prepare() && plan() && clearFolders()) {
        bool ok = true;
        for (int s = 0; ok && s < m_seqs.size(); ++s) ok = writeSequence(s);
        if (ok && !m_opt.faults.duplicateOfSequence.isEmpty()) ok = copyDuplicate();
        m_result.ok = ok;
    }
    return m_result;
}

bool Writer::prepare()
{
    m_region = FindRegion(m_app.region);
    if (!m_region) return fail(QStringLiteral("unknown region \"%1\"").arg(m_app.region));
    m_version = m_app.m1Version;
    m_regionalFile = QString::fromLatin1(m_region->file);
    m_m1Element = QString::fromLatin1(m_region->m1Element);
    if (m_app.region == QLatin1String("ca") && m_version < QLatin1String("2.2")) m_m1Element = kBackboneM1;
    if (m_app.sequences.isEmpty()) return fail(QStringLiteral("the application has no sequence"));

    m_dtdDir = m_opt.dtdDir.isEmpty() ? DefaultDtdDir() : m_opt.dtdDir;
    QString error;
    const QString ichPath = m_dtdDir + u'/' + kIchDtd;
    QFile ich(ichPath);
    if (!ich.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(ichPath));
    m_utilFiles.append({kIchDtd, ich.readAll()});
    if (!m_ich.load(ichPath, &error)) return fail(error);

    // A regional DTD set shipped next to the ICH DTD ("eu-2.0/eu-regional.dtd" ...).
    const QString setDir = m_dtdDir + u'/' + m_app.region + u'-' + m_version;
    const QString mainDtd = m_app.region + QStringLiteral("-regional.dtd");
    if (QFileInfo::exists(setDir + u'/' + mainDtd)) {
        QDir dir(setDir);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(f.fileName()));
            m_utilFiles.append({name, f.readAll()});
        }
        if (!m_regionalDtd.load(setDir + u'/' + mainDtd, &error)) return fail(error);
        m_regionalDtdName = mainDtd;
    }
    for (const auto& [version, name] : {std::pair{"2.2", "ich-stf-v2-2.dtd"}, std::pair{"1.0", "ich-stf-v1-0.dtd"}}) {
        QFile f(m_dtdDir + u'/' + QLatin1String(name));
        if (f.open(QIODevice::ReadOnly)) {
            m_utilFiles.append({QLatin1String(name), f.readAll()});
            m_stfDtd.insert(QLatin1String(version), QLatin1String(name));
        }
    }

    QSet<QString> numbers;
    QDate date(2024, 1, 15);
    for (const SequenceDescription& sd : m_app.sequences) {
        PlannedSequence ps;
        ps.desc = &sd;
        ps.number = sd.number;
        bool digits = sd.number.size() == 4;
        for (const QChar c : sd.number) digits = digits && c.isDigit();
        if (!digits) return fail(QStringLiteral("sequence number \"%1\" is not four digits").arg(sd.number));
        if (numbers.contains(sd.number)) return fail(QStringLiteral("sequence %1 is described twice").arg(sd.number));
        numbers.insert(sd.number);
        ps.date = sd.date.isEmpty() ? date.toString(Qt::ISODate) : sd.date;
        date = QDate::fromString(ps.date, Qt::ISODate).addDays(30);
        if (!date.isValid())
            return fail(QStringLiteral("date \"%1\" of sequence %2 is not yyyy-mm-dd").arg(ps.date, sd.number));
        m_seqs.append(ps);
    }

    return true;
}

bool Writer::clearFolders()
{
    if (!QDir().mkpath(m_root)) return fail(QStringLiteral("cannot create %1").arg(m_root));
    for (const PlannedSequence& ps : m_seqs) {
        const QString path = m_root + u'/' + ps.number;
        if (!QFileInfo::exists(path)) continue;
        if (!m_opt.replaceExisting) return fail(QStringLiteral("%1 exists already").arg(path));
        if (!QDir(path).removeRecursively()) return fail(QStringLiteral("cannot remove %1").arg(path));
    }
    return true;
}

bool Writer::plan()
{
    for (int s = 0; s < m_seqs.size(); ++s) {
        QSet<QString> ids, files;
        const QList<LeafDescription>& leaves = m_seqs[s].desc->leaves;
        for (int k = 0; k < leaves.size(); ++k)
            if (!planLeaf(s, leaves[k], k, ids, files)) return false;
    }
    return true;
}

int Writer::findLeaf(const QString& id, const QString& sequence, int beforeSequence, bool allowLater) const
{
    const QList<int> list = m_byId.value(id);
    int found = -1;
    for (int index : list) {
        const PlannedLeaf& l = m_leaves[size_t(index)];
        if (!sequence.isEmpty()) {
            if (m_seqs[l.sequence].number == sequence) return index;
            continue;
        }
        if (l.sequence < beforeSequence || (allowLater && found < 0)) found = index;
    }
    return found;
}

QString Writer::defaultAttribute(const QString& element, const DtdAttribute& a) const
{
    if (!a.values.isEmpty()) {
        for (const char* preferred : {"common", "en", "combined"})
            if (a.values.contains(QLatin1String(preferred))) return QLatin1String(preferred);
        return a.values.first();
    }
    if (a.name == QLatin1String("substance")) return m_app.inn;
    if (a.name == QLatin1String("product-name")) return m_app.productName;
    if (a.name == QLatin1String("manufacturer")) return QStringLiteral("Example Manufacturing");
    if (a.name == QLatin1String("indication")) return QStringLiteral("indication");
    if (a.name == QLatin1String("dosageform")) return QStringLiteral("tablet");
    if (a.name == QLatin1String("excipient")) return QStringLiteral("excipient");
    Q_UNUSED(element);
    return a.name;
}

bool Writer::addDefaults(const DtdOutline& outline, Segment& seg, const QString& parent) const
{
    if (outline.isEmpty()) return true;
    if (outline.hasElement(parent) && outline.childRank(parent, seg.name) < 0) return false;
    for (const DtdAttribute& a : outline.attributes(seg.name)) {
        if (!a.required) continue;
        bool present = false;
        for (const auto& kv : seg.attrs) present = present || kv.first == a.name;
        if (!present) seg.attrs.append({a.name, defaultAttribute(seg.name, a)});
    }
    return true;
}

bool Writer::placeSection(PlannedLeaf& leaf, const QString& path)
{
    auto cached = m_pathCache.constFind(path);
    if (cached == m_pathCache.constEnd()) {
        QList<Segment> segs;
        QString error;
        if (!ParseSectionPath(path, &segs, &error)) return fail(error);
        const QString first = segs.first().name;
        Container c = Container::Backbone;
        if (first == kBackboneM1 && m_m1Element != kBackboneM1) {
            return fail(QStringLiteral("module 1 documents belong in the regional file, not in \"%1\"").arg(path));
        } else if (first == QLatin1String("form")) {
            if (!(m_app.region == QLatin1String("us") && m_version == QLatin1String("3.3")))
                return fail(QStringLiteral("forms of the admin block exist only in US 3.3 applications"));
            if (segs.size() != 1) return fail(QStringLiteral("a form holds leaves only: \"%1\"").arg(path));
            if (segs.first().attrs.isEmpty())
                segs.first().attrs.append({QStringLiteral("form-type"), QStringLiteral("fdaft2")});
            c = Container::UsForm;
        } else if (first.startsWith(QLatin1String("m1"))) {
            c = Container::Regional;
            if (first != m_m1Element) segs.prepend(Segment{m_m1Element, {}, {}});
        }
        // Check the path against the DTD and fill in required attributes.
        if (c != Container::UsForm) {
            const DtdOutline& outline = c == Container::Backbone ? m_ich : m_regionalDtd;
            QString parent =
                c == Container::Backbone ? QStringLiteral("ectd:ectd") : QString::fromLatin1(m_region->root);
            for (Segment& seg : segs) {
                if (!addDefaults(outline, seg, parent))
                    return fail(QStringLiteral("section \"%1\" cannot stand in \"%2\"").arg(seg.name, parent));
                parent = seg.name;
            }
        }
        cached = m_pathCache.insert(path, {segs, c});
    }
    leaf.segments = cached->first;
    leaf.container = cached->second;
    return true;
}

QString Writer::folderFor(const PlannedLeaf& leaf) const
{
    QStringList parts;
    if (leaf.container == Container::Backbone) {
        const QString top = leaf.segments.first().name;
        parts.append(top.size() >= 2 && top.at(1).isDigit() ? top.left(2) : Sanitize(top));
        for (int i = 1; i < leaf.segments.size(); ++i) parts.append(FolderName(leaf.segments[i]));
    } else {
        parts.append(FolderOf(m_regionalFile));
        if (leaf.container == Container::UsForm) {
            parts.append(QStringLiteral("forms"));
        } else {
            for (int i = 1; i < leaf.segments.size(); ++i) parts.append(FolderName(leaf.segments[i]));
        }
    }
    return parts.join(u'/');
}

QString Writer::defaultFile(const PlannedLeaf& leaf, const QString& baseName, const QString& ext,
                            QSet<QString>& files) const
{
    const QString folder = folderFor(leaf);
    const QString base = Sanitize(baseName);
    QString path = folder + u'/' + base + ext;
    for (int n = 2; files.contains(path); ++n) path = folder + u'/' + base + u'-' + QString::number(n) + ext;
    return path;
}

bool Writer::planLeaf(int s, const LeafDescription& d, int position, QSet<QString>& ids, QSet<QString>& files)
{
    const QString number = seqNumber(s);
    PlannedLeaf leaf;
    leaf.sequence = s;
    leaf.op = d.operation;
    leaf.id =
        d.id.isEmpty() ? QStringLiteral("leaf-%1-%2").arg(number).arg(position + 1, 3, 10, QLatin1Char('0')) : d.id;
    if (ids.contains(leaf.id))
        return fail(QStringLiteral("leaf ID %1 appears twice in sequence %2").arg(leaf.id, number));
    ids.insert(leaf.id);
    leaf.pages = qMax(1, d.pages);
    leaf.links = d.links;
    for (const QString& dest : d.destinations) {
        const qsizetype colon = dest.lastIndexOf(u':');
        bool ok = false;
        const int page = colon > 0 ? dest.mid(colon + 1).toInt(&ok) : 1;
        leaf.destinations.append({ok ? dest.left(colon) : dest, qMax(1, ok ? page : 1) - 1});
        leaf.pages = qMax(leaf.pages, leaf.destinations.last().pageIndex + 1);
    }

    if (d.operation != Operation::New) {
        if (d.modifiedId.isEmpty())
            return fail(QStringLiteral("leaf %1 of sequence %2 names no leaf to %3")
                            .arg(leaf.id, number, OperationName(d.operation)));
        leaf.target = findLeaf(d.modifiedId, d.modifiedSequence, s, false);
        if (leaf.target < 0 || m_leaves[size_t(leaf.target)].sequence >= s)
            return fail(QStringLiteral("leaf %1 of sequence %2 modifies %3, which no earlier sequence holds")
                            .arg(leaf.id, number, d.modifiedId));
        const PlannedLeaf& target = m_leaves[size_t(leaf.target)];
        if (target.op == Operation::Delete)
            return fail(
                QStringLiteral("leaf %1 of sequence %2 modifies the delete leaf %3").arg(leaf.id, number, target.id));
        leaf.container = target.container;
        leaf.segments = target.segments;
        const QString tseq = seqNumber(target.sequence);
        if (m_app.region == QLatin1String("jp") && target.container == Container::Regional) {
            leaf.modifiedFile =
                QStringLiteral("../").repeated(DirDepth(m_regionalFile) + 1) + tseq + u'/' + target.file;
        } else if (target.container == Container::Backbone) {
            leaf.modifiedFile = QStringLiteral("../") + tseq + QStringLiteral("/index.xml#") + target.id;
        } else {
            leaf.modifiedFile = QStringLiteral("../").repeated(DirDepth(m_regionalFile) + 1) + tseq + u'/'
                + m_regionalFile + u'#' + target.id;
        }
        if (d.title.isEmpty())
            leaf.title =
                d.operation == Operation::Append ? QStringLiteral("Addendum to ") + target.title : target.title;
    }
    if (!d.section.isEmpty() && !placeSection(leaf, d.section)) return false;
    if (d.operation == Operation::New && d.section.isEmpty())
        return fail(QStringLiteral("new leaf %1 of sequence %2 has no section").arg(leaf.id, number));
    if (!d.title.isEmpty()) leaf.title = d.title;
    if (leaf.title.isEmpty()) leaf.title = QStringLiteral("Document ") + leaf.id;

    const int index = int(m_leaves.size());
    if (d.study) {
        if (leaf.container != Container::Backbone)
            return fail(QStringLiteral("study tagging file %1 must stand in module 4 or 5").arg(leaf.id));
        const StudyDescription& st = *d.study;
        if (st.dtdVersion != QLatin1String("2.2") && st.dtdVersion != QLatin1String("1.0"))
            return fail(QStringLiteral("study tagging file version %1 is neither 2.2 nor 1.0").arg(st.dtdVersion));
        PlannedStudy ps;
        ps.desc = st;
        ps.stfLeaf = index;
        leaf.study = int(m_studies.size());
        const QString studyKey = st.studyId.isEmpty() ? leaf.id : st.studyId;
        if (d.title.isEmpty()) leaf.title = st.title.isEmpty() ? QStringLiteral("Study ") + studyKey : st.title;
        if (d.operation != Operation::Delete) {
            leaf.file = d.file.isEmpty() ? folderFor(leaf) + u'/' + Sanitize(studyKey) + QStringLiteral("/stf-")
                    + Sanitize(studyKey) + QStringLiteral(".xml")
                                         : d.file;
            files.insert(leaf.file);
        }
        m_leaves.push_back(leaf);
        m_byId[leaf.id].append(index);
        m_seqs[s].leaves.append(index);
        const QString studyFolder = FolderOf(leaf.file.isEmpty() ? folderFor(leaf) + QStringLiteral("/x") : leaf.file);
        for (int n = 0; n < st.documents.size(); ++n) {
            const StudyDocument& sd = st.documents[n];
            PlannedLeaf doc;
            doc.sequence = s;
            doc.id = sd.id.isEmpty() ? leaf.id + QStringLiteral("-doc") + QString::number(n + 1) : sd.id;
            if (ids.contains(doc.id))
                return fail(QStringLiteral("leaf ID %1 appears twice in sequence %2").arg(doc.id, number));
            ids.insert(doc.id);
            doc.title = sd.title.isEmpty() ? QStringLiteral("Study document ") + QString::number(n + 1) : sd.title;
            doc.container = Container::Backbone;
            doc.segments = leaf.segments;
            doc.pages = qMax(1, sd.pages);
            doc.links = sd.links;
            doc.studyOwner = leaf.study;
            doc.studyDocument = n;
            if (sd.file.isEmpty()) {
                QString path = studyFolder + u'/' + Sanitize(doc.title) + QStringLiteral(".pdf");
                for (int k = 2; files.contains(path); ++k)
                    path =
                        studyFolder + u'/' + Sanitize(doc.title) + u'-' + QString::number(k) + QStringLiteral(".pdf");
                doc.file = path;
            } else {
                doc.file = sd.file;
            }
            files.insert(doc.file);
            const int di = int(m_leaves.size());
            m_leaves.push_back(doc);
            m_byId[doc.id].append(di);
            m_seqs[s].leaves.append(di);
            ps.documents.append(di);
        }
        m_studies.append(ps);
        return true;
    }

    if (d.operation != Operation::Delete) {
        leaf.file = d.file.isEmpty() ? defaultFile(leaf, leaf.title, QStringLiteral(".pdf"), files) : d.file;
        if (files.contains(leaf.file))
            return fail(QStringLiteral("file %1 is used twice in sequence %2").arg(leaf.file, number));
        files.insert(leaf.file);
    }
    m_leaves.push_back(leaf);
    m_byId[leaf.id].append(index);
    m_seqs[s].leaves.append(index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool Writer::writeFile(const QString& relPath, const QByteArray& bytes)
{
    const QString path = m_root + u'/' + relPath;
    const QString dir = FolderOf(path);
    if (!m_dirs.contains(dir)) {
        if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot create %1").arg(dir));
        m_dirs.insert(dir);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write %1").arg(path));
    ++m_result.fileCount;
    m_result.byteCount += bytes.size();
    return true;
}

QByteArray Writer::pdfFor(const PlannedLeaf& leaf, QString* error) const
{
    const QString number = seqNumber(leaf.sequence);
    PdfDocument doc;
    doc.title = leaf.title;
    doc.date = m_seqs[leaf.sequence].date;
    doc.pages = leaf.pages;
    doc.destinations = leaf.destinations;
    doc.lines.append(QStringLiteral("Application %1, sequence %2").arg(m_app.applicationNumber, number));
    doc.lines.append(QStringLiteral("Section: ") + leaf.segments.last().text());
    if (leaf.target >= 0) {
        const PlannedLeaf& t = m_leaves[size_t(leaf.target)];
        doc.lines.append(QStringLiteral("Operation: %1 of leaf %2 of sequence %3")
                             .arg(OperationName(leaf.op), t.id, seqNumber(t.sequence)));
    }
    const QString self = number + u'/' + leaf.file;
    for (const PdfLink& link : leaf.links) {
        PdfLinkAnnotation a;
        a.text = link.text;
        if (link.kind == PdfLink::Kind::Uri) {
            a.action = PdfLinkAnnotation::Action::Uri;
            a.target = link.target;
        } else {
            a.action = link.kind == PdfLink::Kind::Launch ? PdfLinkAnnotation::Action::Launch
                                                          : PdfLinkAnnotation::Action::GoToR;
            a.pageIndex = qMax(1, link.page) - 1;
            a.destination = link.destination;
            const bool literal = link.target.contains(u'/') || link.target.endsWith(QLatin1String(".pdf"));
            if (literal) {
                a.target = link.target;
            } else {
                const int t = findLeaf(link.target, link.targetSequence, leaf.sequence + 1, true);
                if (t < 0 || m_leaves[size_t(t)].file.isEmpty()) {
                    *error = QStringLiteral("leaf %1 of sequence %2 links to %3, which has no document")
                                 .arg(leaf.id, number, link.target);
                    return {};
                }
                const PlannedLeaf& tl = m_leaves[size_t(t)];
                a.target = RelativePath(FolderOf(self), seqNumber(tl.sequence) + u'/' + tl.file);
                if (a.text.isEmpty()) {
                    a.text = QStringLiteral("See %1").arg(tl.title);
                    if (!a.destination.isEmpty())
                        a.text += QStringLiteral(", ") + a.destination;
                    else if (link.kind == PdfLink::Kind::GoToR)
                        a.text += QStringLiteral(", page %1").arg(a.pageIndex + 1);
                }
            }
        }
        doc.links.append(a);
    }
    return BuildPdf(doc);
}

QByteArray Writer::studyXml(const PlannedStudy& study, const PlannedLeaf& stf) const
{
    const StudyDescription& st = study.desc;
    const bool v22 = st.dtdVersion == QLatin1String("2.2");
    const QString stfDir = FolderOf(stf.file);
    const QString toIndex = QStringLiteral("../").repeated(stfDir.isEmpty() ? 0 : int(stfDir.count(u'/')) + 1)
        + QStringLiteral("index.xml#");
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QString dtd = m_stfDtd.value(st.dtdVersion);
    if (!dtd.isEmpty()) {
        x += QStringLiteral("<!DOCTYPE ectd:study SYSTEM \"%1util/dtd/%2\">\n")
                 .arg(QStringLiteral("../").repeated(stfDir.isEmpty() ? 0 : int(stfDir.count(u'/')) + 1), dtd);
    }
    x +=
        QStringLiteral(
            "<ectd:study xmlns:ectd=\"http://www.ich.org/ectd\" xmlns:xlink=\"%1\" xml:lang=\"en\" dtd-version=\"%2\">\n")
            .arg(kXlinkNs, st.dtdVersion);
    x += v22 ? QStringLiteral("  <study-identifier>\n") : QStringLiteral("  <document-identifier>\n");
    x += QStringLiteral("    <title>%1</title>\n").arg(Esc(stf.title));
    x += QString::fromLatin1(v22 ? "    <study-id>%1</study-id>\n" : "    <doc-id>%1</doc-id>\n").arg(Esc(st.studyId));
    for (const StudyCategory& c : st.categories)
        x += QStringLiteral("    <category name=\"%1\" info-type=\"%2\">%3</category>\n")
                 .arg(Esc(c.name), Esc(c.infoType), Esc(c.value));
    x += v22 ? QStringLiteral("  </study-identifier>\n  <study-document>\n")
             : QStringLiteral("  </document-identifier>\n  <document>\n");

    auto docContent = [&](int n, const QString& indent) {
        const PlannedLeaf& doc = m_leaves[size_t(study.documents[n])];
        const StudyDocument& sd = st.documents[n];
        const QString infoType = !sd.fileTagInfoType.isEmpty() ? sd.fileTagInfoType
            : v22                                              ? QStringLiteral("ich")
                                                               : QStringLiteral("ich-e3");
        QString d = indent + QStringLiteral("<doc-content xlink:href=\"%1\">\n").arg(Esc(toIndex + doc.id));
        d += indent + QStringLiteral("  <title>%1</title>\n").arg(Esc(doc.title));
        if (!sd.siteIdentifier.isEmpty())
            d += indent
                + QStringLiteral("  <property name=\"site-identifier\" info-type=\"ich\">%1</property>\n")
                      .arg(Esc(sd.siteIdentifier));
        d +=
            indent + QStringLiteral("  <file-tag name=\"%1\" info-type=\"%2\"/>\n").arg(Esc(sd.fileTag), Esc(infoType));
        d += indent + QStringLiteral("</doc-content>\n");
        return d;
    };

    if (v22) {
        for (int n = 0; n < study.documents.size(); ++n) x += docContent(n, QStringLiteral("    "));
        x += QStringLiteral("  </study-document>\n");
    } else {
        // Content blocks by block title; "A/B" nests block B in block A.
        struct Block {
            QString title;
            QList<int> docs;
            std::vector<std::unique_ptr<Block>> blocks;
        };
        Block top;
        for (int n = 0; n < study.documents.size(); ++n) {
            const QString bt =
                st.documents[n].blockTitle.isEmpty() ? QStringLiteral("Study report") : st.documents[n].blockTitle;
            Block* b = &top;
            for (const QString& part : bt.split(u'/', Qt::SkipEmptyParts)) {
                Block* found = nullptr;
                for (auto& c : b->blocks)
                    if (c->title == part) found = c.get();
                if (!found) {
                    b->blocks.push_back(std::make_unique<Block>());
                    b->blocks.back()->title = part;
                    found = b->blocks.back().get();
                }
                b = found;
            }
            b->docs.append(n);
        }
        std::function<void(const Block&, const QString&)> emitBlock = [&](const Block& b, const QString& indent) {
            x += indent + QStringLiteral("<content-block param=\"%1\">\n").arg(Esc(Sanitize(b.title)));
            x += indent + QStringLiteral("  <block-title>%1</block-title>\n").arg(Esc(b.title));
            x += indent
                + QStringLiteral("  <property name=\"block-kind\" info-type=\"ich\">%1</property>\n")
                      .arg(Esc(Sanitize(b.title)));
            for (int n : b.docs) x += docContent(n, indent + QStringLiteral("  "));
            for (const auto& c : b.blocks) emitBlock(*c, indent + QStringLiteral("  "));
            x += indent + QStringLiteral("</content-block>\n");
        };
        for (const auto& b : top.blocks) emitBlock(*b, QStringLiteral("    "));
        x += QStringLiteral("  </document>\n");
    }
    x += QStringLiteral("</ectd:study>\n");
    return x.toUtf8();
}

QString Writer::leafXml(const PlannedLeaf& leaf, const QString& href, const QString& checksum) const
{
    QString x = QStringLiteral("<leaf ID=\"%1\" operation=\"%2\"").arg(Esc(leaf.id), OperationName(leaf.op));
    if (!leaf.modifiedFile.isEmpty()) x += QStringLiteral(" modified-file=\"%1\"").arg(Esc(leaf.modifiedFile));
    x += QStringLiteral(" checksum-type=\"md5\" checksum=\"%1\" xlink:type=\"simple\"").arg(checksum);
    if (!href.isEmpty()) {
        x += QStringLiteral(" xlink:href=\"%1\"").arg(Esc(href));
        if (href.endsWith(QLatin1String(".pdf"))) x += QStringLiteral(" application-version=\"PDF 1.4\"");
    }
    x += QStringLiteral("><title>%1</title></leaf>").arg(Esc(leaf.title));
    return x;
}

QString Writer::jpDocContent(const PlannedLeaf& leaf, const QString& href, const QString& checksum) const
{
    QString x = QStringLiteral("<doc-content");
    if (!href.isEmpty()) x += QStringLiteral(" xlink:href=\"%1\"").arg(Esc(href));
    x += QStringLiteral("><title>%1</title>").arg(Esc(leaf.title));
    x += QStringLiteral("<property name=\"operation\">%1</property>").arg(OperationName(leaf.op));
    x += QStringLiteral("<property name=\"checksum\">%1</property><property name=\"checksum-type\">md5</property>")
             .arg(checksum);
    if (!leaf.modifiedFile.isEmpty())
        x += QStringLiteral("<property name=\"modified\">%1</property>").arg(Esc(leaf.modifiedFile));
    x += QStringLiteral("</doc-content>");
    return x;
}

void Writer::writeNode(QString& out, const SectionNode& node, int indent, const DtdOutline* outline, bool jp) const
{
    const QString pad(indent, u' ');
    const QString& name = node.seg.name;
    QString open, close;
    if (jp) {
        open = QStringLiteral("<content-block param=\"%1\"><block-title>%2</block-title>").arg(Esc(name), Esc(name));
        close = QStringLiteral("</content-block>");
    } else {
        open = u'<' + name + AttrText(node.seg.attrs);
        close = QStringLiteral("</") + name + u'>';
        if (node.leaves.isEmpty() && node.children.empty() && node.seg.title.isEmpty()) {
            out += pad + open + QStringLiteral("/>\n");
            return;
        }
        open += u'>';
    }
    out += pad + open + u'\n';
    if (!node.seg.title.isEmpty())
        out += pad + QStringLiteral("  <title>") + Esc(node.seg.title) + QStringLiteral("</title>\n");
    for (const QString& leaf : node.leaves) out += pad + QStringLiteral("  ") + leaf + u'\n';

    std::vector<const SectionNode*> kids;
    for (const auto& c : node.children) kids.push_back(c.get());
    const bool byDtd = outline && outline->hasElement(name);
    std::stable_sort(kids.begin(), kids.end(), [&](const SectionNode* a, const SectionNode* b) {
        if (byDtd) return outline->childRank(name, a->seg.name) < outline->childRank(name, b->seg.name);
        return NumberKey(a->seg.name) < NumberKey(b->seg.name);
    });
    for (const SectionNode* c : kids) writeNode(out, *c, indent + 2, outline, jp);
    out += pad + close + u'\n';
}

QString Writer::submissionType(int s) const
{
    const QString given = m_seqs[s].desc->submissionType;
    if (!given.isEmpty()) return given;
    const QString& r = m_app.region;
    const bool first = s == 0;
    if (r == QLatin1String("us"))
        return m_version == QLatin1String("3.3") ? QStringLiteral("fdast1")
            : first                              ? QStringLiteral("original-application")
                                                 : QStringLiteral("amendment");
    if (r == QLatin1String("eu")) {
        if (m_version >= QLatin1String("3.0")) return QStringLiteral("maa");
        return first ? QStringLiteral("initial-maa") : QStringLiteral("supplemental-info");
    }
    if (r == QLatin1String("ca")) return QStringLiteral("NDS");
    if (r == QLatin1String("au")) return first ? QStringLiteral("seq-type-1") : QStringLiteral("seq-type-2");
    if (r == QLatin1String("gc")) return first ? QStringLiteral("new-nce") : QStringLiteral("var-type2");
    return first ? QStringLiteral("new-application") : QStringLiteral("supplemental-information");
}

QString Writer::submissionSubType(int s) const
{
    const QString given = m_seqs[s].desc->submissionSubType;
    if (!given.isEmpty()) return given;
    if (m_app.region == QLatin1String("us")) return s == 0 ? QStringLiteral("fdasst2") : QStringLiteral("fdasst3");
    return s == 0 ? QStringLiteral("initial") : QStringLiteral("response");
}

QString Writer::description(int s) const
{
    const QString given = m_seqs[s].desc->description;
    return given.isEmpty() ? QStringLiteral("Sequence %1 of application %2").arg(seqNumber(s), m_app.applicationNumber)
                           : given;
}

QString Writer::applicationType() const
{
    if (!m_app.applicationType.isEmpty()) return m_app.applicationType;
    if (m_app.region == QLatin1String("us"))
        return m_version == QLatin1String("3.3") ? QStringLiteral("fdaat1") : QStringLiteral("nda");
    if (m_app.region == QLatin1String("ca")) return QStringLiteral("Pharmaceutical");
    return QStringLiteral("new-drug");
}

QString Writer::envelope(int s, const QList<QPair<QString, QStringList>>& forms) const
{
    const QString& r = m_app.region;
    const QString number = seqNumber(s);
    const QString date = m_seqs[s].date;
    const QStringList related = m_seqs[s].desc->relatedSequences;
    const QString app = Esc(m_app.applicationNumber), applicant = Esc(m_app.applicant);
    const QString product = Esc(m_app.productName), inn = Esc(m_app.inn), desc = Esc(description(s));
    QString e;
    auto line = [&e](int indent, const QString& text) { e += QString(indent, u' ') + text + u'\n'; };

    if (r == QLatin1String("us") && m_version == QLatin1String("3.3")) {
        line(2, QStringLiteral("<admin>"));
        line(4, QStringLiteral("<applicant-info>"));
        line(6, QStringLiteral("<id>123456789</id>"));
        line(6, QStringLiteral("<company-name>%1</company-name>").arg(applicant));
        line(6, QStringLiteral("<submission-description>%1</submission-description>").arg(desc));
        line(6, QStringLiteral("<applicant-contacts>"));
        line(8, QStringLiteral("<applicant-contact>"));
        line(
            10,
            QStringLiteral(
                "<applicant-contact-name applicant-contact-type=\"fdaact1\">Regulatory Affairs</applicant-contact-name>"));
        line(10,
             QStringLiteral(
                 "<telephones><telephone telephone-number-type=\"fdatnt1\">+1-555-0100</telephone></telephones>"));
        line(10, QStringLiteral("<emails><email>regulatory@example.com</email></emails>"));
        line(8, QStringLiteral("</applicant-contact>"));
        line(6, QStringLiteral("</applicant-contacts>"));
        line(4, QStringLiteral("</applicant-info>"));
        line(4, QStringLiteral("<application-set>"));
        line(6, QStringLiteral("<application application-containing-files=\"true\">"));
        line(8, QStringLiteral("<application-information>"));
        line(10,
             QStringLiteral("<application-number application-type=\"%1\">%2</application-number>")
                 .arg(Esc(applicationType()), app));
        line(8, QStringLiteral("</application-information>"));
        line(8, QStringLiteral("<submission-information>"));
        line(10,
             QStringLiteral("<submission-id submission-type=\"%1\">%2</submission-id>")
                 .arg(Esc(submissionType(s)), related.isEmpty() ? number : Esc(related.first())));
        line(10,
             QStringLiteral("<sequence-number submission-sub-type=\"%1\">%2</sequence-number>")
                 .arg(Esc(submissionSubType(s)), number));
        for (const auto& [formType, leaves] : forms) {
            line(10, QStringLiteral("<form form-type=\"%1\">").arg(Esc(formType)));
            for (const QString& l : leaves) line(12, l);
            line(10, QStringLiteral("</form>"));
        }
        line(8, QStringLiteral("</submission-information>"));
        line(6, QStringLiteral("</application>"));
        line(4, QStringLiteral("</application-set>"));
        line(2, QStringLiteral("</admin>"));
    } else if (r == QLatin1String("us") || r == QLatin1String("tw")) {
        line(2, QStringLiteral("<admin>"));
        line(4, QStringLiteral("<applicant-info>"));
        line(6, QStringLiteral("<company-name>%1</company-name>").arg(applicant));
        if (r == QLatin1String("us"))
            line(6,
                 QStringLiteral("<date-of-submission><date format=\"yyyymmdd\">%1</date></date-of-submission>")
                     .arg(QString(date).remove(u'-')));
        else
            line(6, QStringLiteral("<date-of-submission><date>%1</date></date-of-submission>").arg(date));
        line(4, QStringLiteral("</applicant-info>"));
        line(4, QStringLiteral("<product-description>"));
        line(6, QStringLiteral("<application-number>%1</application-number>").arg(app));
        line(6, QStringLiteral("<prod-name type=\"proprietary\">%1</prod-name>").arg(product));
        line(6, QStringLiteral("<prod-name type=\"established\">%1</prod-name>").arg(inn));
        line(4, QStringLiteral("</product-description>"));
        line(4, QStringLiteral("<application-information application-type=\"%1\">").arg(Esc(applicationType())));
        line(6, QStringLiteral("<submission submission-type=\"%1\">").arg(Esc(submissionType(s))));
        line(8, QStringLiteral("<sequence-number>%1</sequence-number>").arg(number));
        for (const QString& rel : related)
            line(8, QStringLiteral("<related-sequence-number>%1</related-sequence-number>").arg(Esc(rel)));
        line(6, QStringLiteral("</submission>"));
        line(4, QStringLiteral("</application-information>"));
        line(2, QStringLiteral("</admin>"));
    } else if (r == QLatin1String("eu")) {
        const bool v3 = m_version >= QLatin1String("3.0");
        const bool old = m_version < QLatin1String("2.0");
        const QString agencyCountry = old ? QStringLiteral("emea") : QStringLiteral("ema");
        const QString country = m_app.country.isEmpty() ? agencyCountry : m_app.country;
        const QString agency = country == agencyCountry ? (old ? QStringLiteral("EU-EMEA") : QStringLiteral("EU-EMA"))
                                                        : country.toUpper() + QStringLiteral("-AGENCY");
        line(2, QStringLiteral("<eu-envelope>"));
        line(4, QStringLiteral("<envelope country=\"%1\">").arg(Esc(country)));
        if (v3) {
            const QByteArray h =
                QCryptographicHash::hash((m_app.applicationNumber + number).toUtf8(), QCryptographicHash::Md5).toHex();
            line(6,
                 QStringLiteral("<identifier>%1-%2-%3-%4-%5</identifier>")
                     .arg(QString::fromLatin1(h.mid(0, 8)), QString::fromLatin1(h.mid(8, 4)),
                          QString::fromLatin1(h.mid(12, 4)), QString::fromLatin1(h.mid(16, 4)),
                          QString::fromLatin1(h.mid(20, 12))));
            line(6, QStringLiteral("<submission type=\"%1\" mode=\"single\">").arg(Esc(submissionType(s))));
            line(8, QStringLiteral("<number>%1</number>").arg(app));
            line(8, QStringLiteral("<procedure-tracking><number>%1</number></procedure-tracking>").arg(app));
            line(6, QStringLiteral("</submission>"));
            line(6, QStringLiteral("<submission-unit type=\"%1\"/>").arg(Esc(submissionSubType(s))));
            line(6, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
            line(6, QStringLiteral("<agency code=\"%1\"/>").arg(Esc(agency)));
            line(6, QStringLiteral("<procedure type=\"centralised\"/>"));
        } else {
            line(6, QStringLiteral("<submission type=\"%1\" mode=\"single\">").arg(Esc(submissionType(s))));
            line(8, QStringLiteral("<number>%1</number>").arg(app));
            line(8, QStringLiteral("<tracking><number>%1</number></tracking>").arg(app));
            line(6, QStringLiteral("</submission>"));
            line(6, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
            line(6, QStringLiteral("<agency code=\"%1\"/>").arg(Esc(agency)));
            line(6, QStringLiteral("<procedure type=\"centralised\"/>"));
        }
        line(6, QStringLiteral("<invented-name>%1</invented-name>").arg(product));
        line(6, QStringLiteral("<inn>%1</inn>").arg(inn));
        line(6, QStringLiteral("<sequence>%1</sequence>").arg(number));
        for (const QString& rel : related)
            line(6, QStringLiteral("<related-sequence>%1</related-sequence>").arg(Esc(rel)));
        line(6, QStringLiteral("<submission-description>%1</submission-description>").arg(desc));
        line(4, QStringLiteral("</envelope>"));
        line(2, QStringLiteral("</eu-envelope>"));
    } else if (r == QLatin1String("ca")) {
        line(2, QStringLiteral("<ca-envelope>"));
        line(4, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
        line(4, QStringLiteral("<product-name>%1</product-name>").arg(product));
        if (m_version >= QLatin1String("2.2")) {
            line(4, QStringLiteral("<dossier-identifier>%1</dossier-identifier>").arg(app));
            line(4, QStringLiteral("<dossier-type>%1</dossier-type>").arg(Esc(applicationType())));
            line(4,
                 QStringLiteral("<regulatory-activity-type>%1</regulatory-activity-type>").arg(Esc(submissionType(s))));
            line(4, QStringLiteral("<regulatory-activity-lead>Pharmaceutical</regulatory-activity-lead>"));
            line(4, QStringLiteral("<sequence-number>%1</sequence-number>").arg(number));
            line(4, QStringLiteral("<sequence-description>%1</sequence-description>").arg(desc));
            for (const QString& rel : related)
                line(4, QStringLiteral("<related-sequence-number>%1</related-sequence-number>").arg(Esc(rel)));
        } else {
            line(4, QStringLiteral("<ectd-submission-info submission-type=\"%1\">").arg(Esc(submissionType(s))));
            line(6, QStringLiteral("<submission-identifier>%1</submission-identifier>").arg(app));
            line(6, QStringLiteral("<submission-date>%1</submission-date>").arg(date));
            line(6, QStringLiteral("<sequence-number>%1</sequence-number>").arg(number));
            for (const QString& rel : related)
                line(6, QStringLiteral("<related-sequence-number>%1</related-sequence-number>").arg(Esc(rel)));
            line(4, QStringLiteral("</ectd-submission-info>"));
        }
        line(2, QStringLiteral("</ca-envelope>"));
    } else if (r == QLatin1String("jp")) {
        line(2, QStringLiteral("<document-identifier>"));
        line(4, QStringLiteral("<title>%1</title>").arg(product));
        line(4, QStringLiteral("<doc-id>%1-%2</doc-id>").arg(app, number));
        line(2, QStringLiteral("</document-identifier>"));
    } else if (r == QLatin1String("ch")) {
        line(2, QStringLiteral("<ch-envelope>"));
        line(4, QStringLiteral("<envelope country=\"ch\">"));
        line(6, QStringLiteral("<application-number>%1</application-number>").arg(app));
        line(6, QStringLiteral("<submission-description>%1</submission-description>").arg(desc));
        line(6, QStringLiteral("<invented-name>%1</invented-name>").arg(product));
        line(6, QStringLiteral("<inn>%1</inn>").arg(inn));
        line(6, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
        line(6, QStringLiteral("<agency code=\"CH-Swissmedic\"/>"));
        line(6, QStringLiteral("<submission type=\"%1\"/>").arg(Esc(submissionType(s))));
        line(6, QStringLiteral("<ectd-sequence>%1</ectd-sequence>").arg(number));
        for (const QString& rel : related)
            line(6, QStringLiteral("<related-ectd-sequence>%1</related-ectd-sequence>").arg(Esc(rel)));
        line(4, QStringLiteral("</envelope>"));
        line(2, QStringLiteral("</ch-envelope>"));
    } else if (r == QLatin1String("gc")) {
        line(2, QStringLiteral("<gc-envelope>"));
        line(4, QStringLiteral("<envelope country=\"sa\">"));
        line(6, QStringLiteral("<application><number>%1</number></application>").arg(app));
        line(6, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
        line(6, QStringLiteral("<agency code=\"SA-SFDA\"/>"));
        line(6, QStringLiteral("<submission type=\"%1\"/>").arg(Esc(submissionType(s))));
        if (m_version >= QLatin1String("1.1"))
            line(6, QStringLiteral("<submission-unit type=\"%1\"/>").arg(Esc(submissionSubType(s))));
        line(6, QStringLiteral("<procedure type=\"gcc\"/>"));
        line(6, QStringLiteral("<invented-name>%1</invented-name>").arg(product));
        line(6, QStringLiteral("<inn>%1</inn>").arg(inn));
        line(6, QStringLiteral("<sequence>%1</sequence>").arg(number));
        for (const QString& rel : related)
            line(6, QStringLiteral("<related-sequence>%1</related-sequence>").arg(Esc(rel)));
        line(6, QStringLiteral("<submission-description>%1</submission-description>").arg(desc));
        line(4, QStringLiteral("</envelope>"));
        line(2, QStringLiteral("</gc-envelope>"));
    } else if (r == QLatin1String("za")) {
        line(2, QStringLiteral("<za-envelope>"));
        line(4, QStringLiteral("<application-number>%1</application-number>").arg(app));
        line(4, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
        line(4, QStringLiteral("<proprietary-name>%1</proprietary-name>").arg(product));
        line(4, QStringLiteral("<inn>%1</inn>").arg(inn));
        line(4, QStringLiteral("<ectd-sequence>%1</ectd-sequence>").arg(number));
        for (const QString& rel : related)
            line(4, QStringLiteral("<related-ectd-sequence>%1</related-ectd-sequence>").arg(Esc(rel)));
        line(4,
             QStringLiteral("<submission type=\"%1\"><efficacy description=\"%2\" data-type=\"new\"/></submission>")
                 .arg(Esc(submissionType(s)), desc));
        line(2, QStringLiteral("</za-envelope>"));
    } else if (r == QLatin1String("th")) {
        line(2, QStringLiteral("<envelope>"));
        line(4, QStringLiteral("<esub-id>%1</esub-id>").arg(app));
        line(4, QStringLiteral("<sequence-type>%1</sequence-type>").arg(Esc(submissionType(s))));
        line(4, QStringLiteral("<sequence>%1</sequence>").arg(number));
        for (const QString& rel : related)
            line(4, QStringLiteral("<related-sequence>%1</related-sequence>").arg(Esc(rel)));
        line(4, QStringLiteral("<product-name>%1</product-name>").arg(product));
        line(4, QStringLiteral("<licensee>%1</licensee>").arg(applicant));
        line(4, QStringLiteral("<inn>%1</inn>").arg(inn));
        line(4, QStringLiteral("<seq-description>%1</seq-description>").arg(desc));
        line(2, QStringLiteral("</envelope>"));
    } else if (r == QLatin1String("au")) {
        line(2, QStringLiteral("<au-envelope>"));
        line(4, QStringLiteral("<esub-id>%1</esub-id>").arg(app));
        line(4, QStringLiteral("<applicant>%1</applicant>").arg(applicant));
        line(4, QStringLiteral("<product-name>%1</product-name>").arg(product));
        line(4, QStringLiteral("<sequence-type code=\"%1\"/>").arg(Esc(submissionType(s))));
        line(4, QStringLiteral("<sequence-number>%1</sequence-number>").arg(number));
        for (const QString& rel : related)
            line(4, QStringLiteral("<related-sequence-number>%1</related-sequence-number>").arg(Esc(rel)));
        line(2, QStringLiteral("</au-envelope>"));
    }
    return e;
}

QByteArray Writer::regionalXml(int s, SectionNode& m1, const QList<QPair<QString, QStringList>>& forms) const
{
    const QString& r = m_app.region;
    const QString root = QString::fromLatin1(m_region->root);
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (!m_regionalDtdName.isEmpty()) {
        x += QStringLiteral("<!DOCTYPE %1 SYSTEM \"%2util/dtd/%3\">\n")
                 .arg(root, QStringLiteral("../").repeated(DirDepth(m_regionalFile)), m_regionalDtdName);
    }
    x += u'<' + root;
    const qsizetype colon = root.indexOf(u':');
    if (colon > 0) x += QStringLiteral(" xmlns:%1=\"%2\"").arg(root.left(colon), QString::fromLatin1(m_region->ns));
    x += QStringLiteral(" xmlns:xlink=\"%1\"").arg(kXlinkNs);
    if (r == QLatin1String("ca") && m_version >= QLatin1String("2.2"))
        x += QStringLiteral(" schema-version=\"%1\"").arg(Esc(m_version));
    else
        x += QStringLiteral(" dtd-version=\"%1\"").arg(Esc(m_version));
    x += r == QLatin1String("jp") ? QStringLiteral(" xml:lang=\"ja\">\n") : QStringLiteral(" xml:lang=\"en\">\n");
    x += envelope(s, forms);
    if (r == QLatin1String("jp")) {
        const QString number = seqNumber(s);
        x += QStringLiteral("  <document>\n");
        x += QStringLiteral("    <content-block param=\"admin\"><block-title>Application information</block-title>\n");
        x +=
            QStringLiteral(
                "      <doc-content param=\"01\"><title>Submission number</title><property name=\"submission-number\">%1</property></doc-content>\n")
                .arg(Esc(m_app.applicationNumber));
        x +=
            QStringLiteral(
                "      <content-block param=\"02\"><doc-content><title>Brand name</title><property name=\"sequencenumber\">%1</property><property name=\"brand-name\">%2</property></doc-content></content-block>\n")
                .arg(number, Esc(m_app.productName));
        x +=
            QStringLiteral(
                "      <content-block param=\"04\"><doc-content><title>Applicant</title><property name=\"applicant\">%1</property></doc-content></content-block>\n")
                .arg(Esc(m_app.applicant));
        x +=
            QStringLiteral(
                "      <content-block param=\"05\"><doc-content><title>Submission date</title><property name=\"submission-date\">%1</property></doc-content></content-block>\n")
                .arg(m_seqs[s].date);
        x +=
            QStringLiteral(
                "      <content-block param=\"06\"><doc-content><title>Submission type</title><property name=\"sequencenumber\">%1</property><property name=\"submission-type\">%2</property></doc-content></content-block>\n")
                .arg(number, Esc(submissionType(s)));
        x += QStringLiteral("    </content-block>\n");
        writeNode(x, m1, 4, nullptr, true);
        x += QStringLiteral("  </document>\n");
    } else {
        if (r == QLatin1String("eu")) {
            // The EU module 1 always opens with the cover letter section.
            Segment cover{QStringLiteral("m1-0-cover"), {}, {}};
            SectionNode* c = m1.child(cover);
            if (c->children.empty())
                c->child(
                    Segment{QStringLiteral("specific"), {{QStringLiteral("country"), QStringLiteral("common")}}, {}});
        }
        writeNode(x, m1, 2, m_regionalDtd.isEmpty() ? nullptr : &m_regionalDtd, false);
    }
    x += QStringLiteral("</") + root + QStringLiteral(">\n");
    return x.toUtf8();
}

QByteArray Writer::backboneXml(int s, const SectionNode& root, const QString& regionalChecksum) const
{
    const bool httpDtd = m_opt.faults.httpDtdSequence == seqNumber(s);
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    x += QStringLiteral("<!DOCTYPE ectd:ectd SYSTEM \"%1\">\n")
             .arg(httpDtd ? QStringLiteral("http://estri.ich.org/eCTD/") + kIchDtd
                          : QStringLiteral("util/dtd/") + kIchDtd);
    x +=
        QStringLiteral(
            "<ectd:ectd xmlns:ectd=\"http://www.ich.org/ectd\" xmlns:xlink=\"%1\" dtd-version=\"3.2\" xml:lang=\"en\">\n")
            .arg(kXlinkNs);
    x += QStringLiteral("  <%1>\n").arg(kBackboneM1);
    x +=
        QStringLiteral(
            "    <leaf ID=\"regional-%1\" operation=\"new\" checksum-type=\"md5\" checksum=\"%2\" xlink:type=\"simple\" xlink:href=\"%3\"><title>%4</title></leaf>\n")
            .arg(seqNumber(s), regionalChecksum, m_regionalFile, QString::fromLatin1(m_region->title));
    x += QStringLiteral("  </%1>\n").arg(kBackboneM1);
    std::vector<const SectionNode*> kids;
    for (const auto& c : root.children) kids.push_back(c.get());
    std::stable_sort(kids.begin(), kids.end(), [&](const SectionNode* a, const SectionNode* b) {
        return m_ich.childRank(QStringLiteral("ectd:ectd"), a->seg.name)
            < m_ich.childRank(QStringLiteral("ectd:ectd"), b->seg.name);
    });
    for (const SectionNode* c : kids) writeNode(x, *c, 2, &m_ich, false);
    x += QStringLiteral("</ectd:ectd>\n");
    return x.toUtf8();
}

bool Writer::writeSequence(int s)
{
    const QString number = seqNumber(s);
    const FaultOptions& faults = m_opt.faults;
    SectionNode backbone;
    backbone.seg.name = QStringLiteral("ectd:ectd");
    SectionNode m1;
    m1.seg.name = m_m1Element;
    QList<QPair<QString, QStringList>> forms;
    bool wrongChecksumDone = faults.wrongChecksumSequence != number;
    const QString regionalDir = FolderOf(m_regionalFile);

    for (int index : m_seqs[s].leaves) {
        const PlannedLeaf& leaf = m_leaves[size_t(index)];
        QString checksum;
        if (leaf.op != Operation::Delete) {
            QByteArray bytes;
            if (leaf.study >= 0) {
                bytes = studyXml(m_studies[leaf.study], leaf);
            } else {
                QString error;
                bytes = pdfFor(leaf, &error);
                if (!error.isEmpty()) return fail(error);
            }
            if (!writeFile(number + u'/' + leaf.file, bytes)) return false;
            checksum = Md5(bytes);
            if (!wrongChecksumDone) {
                checksum = Md5(bytes + QByteArrayLiteral("changed"));
                m_result.wrongChecksumLeaf = number + u'/' + leaf.id;
                wrongChecksumDone = true;
            }
        }

        WrittenLeaf w;
        w.sequence = number;
        w.id = leaf.id;
        w.operation = OperationName(leaf.op);
        w.title = leaf.title;
        w.section = SectionText(leaf.segments);
        w.modifiedFile = leaf.modifiedFile;
        w.checksum = checksum;
        w.studyFile = leaf.study >= 0;
        if (!leaf.file.isEmpty()) w.file = number + u'/' + leaf.file;

        if (leaf.container == Container::Backbone) {
            w.container = number + QStringLiteral("/index.xml");
            w.href = leaf.file;
            SectionNode* node = &backbone;
            for (const Segment& seg : leaf.segments) node = node->child(seg);
            node->leaves.append(leafXml(leaf, w.href, checksum));
        } else {
            w.container = number + u'/' + m_regionalFile;
            w.href = leaf.file.isEmpty() ? QString() : RelativePath(regionalDir, leaf.file);
            if (leaf.container == Container::UsForm) {
                const QString type = leaf.segments.first().attrs.value(0).second;
                int at = -1;
                for (int i = 0; i < forms.size(); ++i)
                    if (forms[i].first == type) at = i;
                if (at < 0) {
                    forms.append({type, {}});
                    at = int(forms.size()) - 1;
                }
                forms[at].second.append(leafXml(leaf, w.href, checksum));
            } else {
                SectionNode* node = &m1;
                for (int i = 1; i < leaf.segments.size(); ++i) node = node->child(leaf.segments[i]);
                node->leaves.append(m_app.region == QLatin1String("jp") ? jpDocContent(leaf, w.href, checksum)
                                                                        : leafXml(leaf, w.href, checksum));
            }
        }
        m_result.leaves.append(w);
    }

    const QByteArray regional = regionalXml(s, m1, forms);
    if (faults.missingRegionalSequence != number && !writeFile(number + u'/' + m_regionalFile, regional)) return false;

    QByteArray index = backboneXml(s, backbone, Md5(regional));
    if (faults.brokenIndexSequence == number) {
        // Cut inside the first element after the module-1 section, so that the file is not well-formed.
        const qsizetype cut = index.indexOf("<m2") >= 0 ? index.indexOf("<m2") + 12 : index.size() / 2;
        index.truncate(cut);
    }
    if (!writeFile(number + QStringLiteral("/index.xml"), index)) return false;
    if (!writeFile(number + QStringLiteral("/index-md5.txt"), Md5(index).toLatin1())) return false;
    for (const auto& [name, bytes] : m_utilFiles)
        if (!writeFile(number + QStringLiteral("/util/dtd/") + name, bytes)) return false;
    m_result.sequenceFolders.append(number);
    return true;
}

bool Writer::copyDuplicate()
{
    const QString source = m_opt.faults.duplicateOfSequence;
    if (!m_result.sequenceFolders.contains(source))
        return fail(QStringLiteral("sequence %1 to duplicate is not part of the application").arg(source));
    int highest = 0;
    for (const QString& f : m_result.sequenceFolders) highest = qMax(highest, f.toInt());
    QString target = QStringLiteral("%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
    const QString targetPath = m_root + u'/' + target;
    if (QFileInfo::exists(targetPath)) {
        if (!m_opt.replaceExisting) return fail(QStringLiteral("%1 exists already").arg(targetPath));
        QDir(targetPath).removeRecursively();
    }
    const QString sourcePath = m_root + u'/' + source;
    QDirIterator it(sourcePath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(file));
        if (!writeFile(target + u'/' + QDir(sourcePath).relativeFilePath(file), f.readAll())) return false;
    }
    m_result.duplicateFolder = target;
    m_result.sequenceFolders.append(target);
    return true;
}

} // namespace

EctdGenerator::EctdGenerator(WriteOptions options) : m_options(std::move(options)) { }

WriteResult EctdGenerator::write(const ApplicationDescription& app, const QString& folder)
{
    Writer writer(m_options, app, folder);
    return writer.run();
}

WriteResult WriteApplication(const ApplicationDescription& app, const QString& folder, const WriteOptions& options)
{
    return EctdGenerator(options).write(app, folder);
}

QString RegionalFilePath(const QString& region)
{
    const RegionInfo* r = FindRegion(region);
    return r ? QString::fromLatin1(r->file) : QString();
}

QString RegionalRootElement(const QString& region)
{
    const RegionInfo* r = FindRegion(region);
    return r ? QString::fromLatin1(r->root) : QString();
}

} // namespace ectdgen
