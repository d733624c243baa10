// Reading a folder: finding its sequences, reading each sequence (backbone, DTD check, regional
// file, envelope, sections) and building the application from them.
#include "parsing/CurrentView.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ViewRestructure.h"

#include "foundation/FileHelpers.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "common/OrderedWork.h"
#include "parsing/ProviderApp.h"
#include "parsing/RegionalWalks.h"
#include "parsing/SequenceReadScope.h"
#include "parsing/ReadingHelpers.h"
#include "parsing/DisplayFormatting.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <QThread>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlregexp.h>
#include <libxml/globals.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <new>
#include <system_error>
#include <vector>

#include <dirent.h>

namespace {

// The logical section order of the configuration: repeated sections merged, their children sorted.
void applyLogicalSectionOrder(const xml::Node& root, TWindowServing* serving)
{
    QStringList reorder;
    RestructureSectionLogical(root, reorder, serving);
    ReorderLogicalSection(root, reorder, serving);
}

QString withSlash(const QString& path) { return paths::WithTrailingSlash(paths::ToDiskPath(path)); }

QString noTrailingSlash(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))) path.chop(1);
    return path;
}

// Adds the folders that a sequence lying in `sequenceFolder` reads from: the application folder
// it lies in; for a sequence opened alone, the sequence folder and the sequence folders beside it
// (where its references to earlier sequences lead), not the rest of the folder above.
void addReadFolders(paths::ReadBounds& bounds, const QString& sequenceFolder, bool alone)
{
    const QString folder = paths::CleanPath(sequenceFolder);
    if (folder.isEmpty()) return;
    const QString parent = QFileInfo(folder).absolutePath();
    if (alone) {
        bounds.AddFolder(folder);
        bounds.AddFolder(parent, paths::ReadBounds::Rule::SequenceFoldersOnly);
    } else {
        bounds.AddFolder(parent);
    }
}

// A file that produced this many validation messages is not checked further: the first message
// is what the user is shown, and collecting millions of them kept an open busy for minutes.
constexpr int kMostValidationMessages = 300;

// How long the check of one file may take; a check that takes longer is given up with a warning.
constexpr qint64 kDtdCheckMilliseconds = 10000;
// The most parts (element names, choices, sequences) one element's content model may have. The
// validator turns each model into an automaton at its first use, in time that grows with the
// square of its parts and that nothing can interrupt: a model of a hundred thousand parts took
// minutes. The real DTDs' largest models have a few dozen.
constexpr int kMostContentModelParts = 5000;

// Collects the messages of a DTD validation.
struct ValidationErrors {
    QStringList messages;
    // The open's stop flag: a check of a large file ends early when it is set.
    const std::atomic<bool>* stop = nullptr;
    // The check's time budget; timedOut once it is spent.
    QElapsedTimer clock;
    bool timedOut = false;
    bool full() const { return messages.size() >= kMostValidationMessages; }
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// The number of parts of a content model, counting on to just above `most`.
int contentModelParts(xmlElementContentPtr content, int most)
{
    int parts = 0;
    std::vector<xmlElementContentPtr> pending;
    if (content) pending.push_back(content);
    while (!pending.empty() && parts <= most) {
        xmlElementContentPtr c = pending.back();
        pending.pop_back();
        ++parts;
        if (c->c1) pending.push_back(c->c1);
        if (c->c2) pending.push_back(c->c2);
    }
    return parts;
}

// The name of an element of `dtd` whose content model has more than kMostContentModelParts parts;
// "" when none has.
QString oversizedContentModel(xmlDtdPtr dtd)
{
    QString found;
    for (xmlNodePtr n = dtd ? dtd->children : nullptr; n && found.isEmpty(); n = n->next) {
        if (n->type != XML_ELEMENT_DECL) continue;
        auto* decl = reinterpret_cast<xmlElementPtr>(n);
        if (contentModelParts(decl->content, kMostContentModelParts) > kMostContentModelParts)
            found = QString::fromUtf8(reinterpret_cast<const char*>(decl->name));
    }
    return found;
}

void collectValidationError(void* ctx, const char* msg, ...)
{
    auto* errors = static_cast<ValidationErrors*>(ctx);
    if (errors->full()) return;
    va_list args;
    va_start(args, msg);
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, msg, args);
    va_end(args);
    errors->messages.append(QString::fromUtf8(buffer).trimmed());
}

void ignoreValidationWarning(void*, const char*, ...) { }

// The same messages with the line of the element they concern, when libxml2 knows it.
void collectValidationErrorWithLine(void* ctx, xmlErrorPtr error)
{
    auto* errors = static_cast<ValidationErrors*>(ctx);
    if (!error || errors->full() || error->level == XML_ERR_WARNING) return;
    QString text = QString::fromUtf8(error->message ? error->message : "").trimmed();
    if (text.isEmpty()) text = QStringLiteral("The document is not valid");
    if (error->line > 0) text += QStringLiteral(" (line %1)").arg(error->line);
    errors->messages.append(text);
}

// Sends this thread's libxml2 errors to `collectValidationErrorWithLine` while it lives.
class StructuredErrorScope {
public:
    explicit StructuredErrorScope(ValidationErrors& errors)
        : m_savedFunc(xmlStructuredError), m_savedContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(&errors, collectValidationErrorWithLine);
    }
    ~StructuredErrorScope() { xmlSetStructuredErrorFunc(m_savedContext, m_savedFunc); }
    StructuredErrorScope(const StructuredErrorScope&) = delete;
    StructuredErrorScope& operator=(const StructuredErrorScope&) = delete;

private:
    xmlStructuredErrorFunc m_savedFunc;
    void* m_savedContext;
};

// A log line of the reading code: kept with the current sequence read, written when the read is
// committed; written at once outside a read.
void logLine(const QString& text)
{
    if (TSequenceRead* read = TSequenceReadScope::Current())
        read->LogLines.append(text);
    else
        WriteLog(text);
}

// libxml2's whole-document validation against `dtd`, walking the elements itself so that it can
// stop once `errors` is full, or give up once its time budget is spent. 1 when valid.
int validateAgainstDtd(xmlValidCtxtPtr vctxt, xmlDocPtr doc, xmlDtdPtr dtd, ValidationErrors& errors)
{
    xmlDtdPtr oldExternal = doc->extSubset;
    xmlDtdPtr oldInternal = doc->intSubset;
    doc->extSubset = dtd;
    doc->intSubset = nullptr;
    struct Restore {
        xmlDocPtr doc;
        xmlDtdPtr external, internal;
        ~Restore()
        {
            doc->extSubset = external;
            doc->intSubset = internal;
        }
    } restore{doc, oldExternal, oldInternal};
    if (!xmlValidateRoot(vctxt, doc)) return 0;
    if (doc->ids) {
        xmlFreeIDTable(static_cast<xmlIDTablePtr>(doc->ids));
        doc->ids = nullptr;
    }
    if (doc->refs) {
        xmlFreeRefTable(static_cast<xmlRefTablePtr>(doc->refs));
        doc->refs = nullptr;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) return 0;
    int valid = 1;
    xmlNodePtr elem = root;
    unsigned walked = 0;
    while (!errors.full()) {
        // A large file takes a while: the check looks at the stop flag and the clock as it goes.
        if (++walked % 1024 == 0) {
            if (errors.stopped()) return 0;
            if (errors.clock.isValid() && errors.clock.elapsed() > kDtdCheckMilliseconds) {
                errors.timedOut = true;
                return 0;
            }
        }
        // 1 is valid; 0 invalid, and -1 what cannot be checked (a content model that could not
        // be built), which is no pass either.
        valid &= int(xmlValidateOneElement(vctxt, doc, elem) == 1);
        if (elem->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = elem->properties; attr && !errors.full(); attr = attr->next) {
                xmlChar* value = xmlNodeListGetString(doc, attr->children, 0);
                valid &= int(xmlValidateOneAttribute(vctxt, doc, elem, attr, value) == 1);
                if (value) xmlFree(value);
            }
            for (xmlNsPtr ns = elem->nsDef; ns && !errors.full(); ns = ns->next)
                valid &=
                    int(xmlValidateOneNamespace(vctxt, doc, elem, elem->ns ? elem->ns->prefix : nullptr, ns, ns->href)
                        == 1);
            if (elem->children) {
                elem = elem->children;
                continue;
            }
        }
        while (elem != root && !elem->next) elem = elem->parent;
        if (elem == root) break;
        elem = elem->next;
    }
    if (errors.full()) return 0;
    valid &= int(xmlValidateDocumentFinal(vctxt, doc) == 1);
    return valid;
}

// Far more elements than a real sequence's backbone or regional file holds (each leaf takes a
// few); every element may become a record, so a file with more is not read.
constexpr qsizetype kMostElements = 300000;

// Whether the document under `root` holds more than kMostElements elements.
bool tooManyElements(const xml::Node& root)
{
    qsizetype count = 0;
    xmlNodePtr top = root.raw();
    for (xmlNodePtr n = top; n;) {
        if (n->type == XML_ELEMENT_NODE && ++count > kMostElements) return true;
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n != top && !n->next) n = n->parent;
        if (n == top) break;
        n = n->next;
    }
    return false;
}

// The sequence folder a submission file lies in: the nearest folder above it (its own first)
// that holds "index.xml"; the file's own folder when none does.
QString sequenceFolderOf(const QString& fileName)
{
    const QString own = paths::CleanPath(QFileInfo(fileName).absolutePath());
    QString folder = own;
    for (int up = 0; up < 8 && !folder.isEmpty(); ++up) {
        if (QFileInfo(paths::ResolveCaseInsensitive(folder + QStringLiteral("/index.xml"))).isFile()) return folder;
        const QString parent = paths::CleanPath(QFileInfo(folder).absolutePath());
        if (parent == folder) break;
        folder = parent;
    }
    return own;
}

// Why the DTD check may not read `dtdFile` for `fileName` ("" when it may): only a regular file
// of bounded size inside the sequence's "util/dtd" folder or the program's DTD folder, also where
// its links lead.
QString dtdRefusal(const QString& fileName, const QString& dtdFile)
{
    const QString clean = paths::CleanPath(dtdFile);
    const QString own = paths::ResolveCaseInsensitive(sequenceFolderOf(fileName) + QStringLiteral("/util/dtd"));
    paths::ReadBounds folders;
    folders.AddFolder(own);
    folders.AddFolder(GetDTDFileDir());
    const QString outside =
        QStringLiteral("%1 lies outside the sequence's util/dtd folder and the program's DTD folder").arg(dtdFile);
    // A folder is no DTD.
    for (const QString& folder : folders.Folders())
        if (clean == folder) return outside;
    if (!folders.Admits(clean)) return outside;
    const QString real = QFileInfo(clean).canonicalFilePath();
    if (real.isEmpty()) return QStringLiteral("%1 cannot be read").arg(dtdFile);
    QString why;
    if (!IsBoundedRegularFile(real, xml::kMaxDtdFileBytes, &why)) return why;
    return QString();
}

// Collects the messages of building a DTD's content models.
void collectBuildMessage(void* ctx, const char* msg, ...)
{
    auto* messages = static_cast<QStringList*>(ctx);
    va_list args;
    va_start(args, msg);
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, msg, args);
    va_end(args);
    messages->append(QString::fromUtf8(buffer).trimmed());
}

// Builds the automaton of every element content model of `dtd` that the validator would otherwise
// build at its first use (writing into the DTD), so that checks on several threads only read it.
// The messages of the build (a model that is not deterministic) go to `messages`. False when it
// was stopped or took longer than a check may.
bool buildContentModels(xmlDtdPtr dtd, QStringList& messages, const std::atomic<bool>& stop)
{
    xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
    if (!vctxt) return false;
    vctxt->userData = &messages;
    vctxt->error = collectBuildMessage;
    vctxt->warning = ignoreValidationWarning;
    QElapsedTimer clock;
    clock.start();
    bool done = true;
    for (xmlNodePtr n = dtd->children; n; n = n->next) {
        if (stop.load(std::memory_order_relaxed) || clock.elapsed() > kDtdCheckMilliseconds) {
            done = false;
            break;
        }
        if (n->type != XML_ELEMENT_DECL) continue;
        auto* decl = reinterpret_cast<xmlElementPtr>(n);
        if (decl->etype != XML_ELEMENT_TYPE_ELEMENT) continue;
        xmlValidBuildContentModel(vctxt, decl);
        // Whether it is deterministic is worked out once and kept with the automaton.
        if (decl->contModel) xmlRegexpIsDeterminist(decl->contModel);
    }
    xmlFreeValidCtxt(vctxt);
    return done;
}

// `path` as the cache keeps it: relative to `folder` when it lies inside it.
QString relativeTo(const QString& folder, const QString& path)
{
    if (path.startsWith(folder + QLatin1Char('/'))) return path.mid(folder.size() + 1);
    return path;
}

// Whether a DTD file lying in `folder`, of the same text as the one `entry` was parsed from,
// reads the same files as it did: each file it read, taken from `folder`, has the same bytes (or
// is refused as it was).
bool readsTheSameFiles(const TDtdCache::Entry& entry, const QString& folder, const QString& fileName)
{
    const QStringList folders{folder};
    for (const xml::EntityFile& f : entry.Files) {
        // The DTD file itself, whose text is known to be the same.
        if (f.path == fileName) continue;
        const QString path = QDir::isRelativePath(f.path) ? folder + QLatin1Char('/') + f.path : f.path;
        const std::optional<QByteArray> bytes = xml::ReadAllowedEntityFile(path, folders);
        if (bytes.has_value() != f.digest.has_value()) return false;
        if (bytes && QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256) != *f.digest) return false;
    }
    return true;
}

// The DTD in `dtdFile`, parsed at its first use in the open and taken from `cache` after, also
// for a copy of the same text that reads the same files. Parsing stops once `stop` is set.
const TDtdCache::Parsed* cachedDtd(TDtdCache& cache, const QString& dtdFile, const std::atomic<bool>& stop)
{
    // Another reading thread may be parsing a DTD: wait for it, but not past a stop. (A plain
    // mutex tried in turn: the timed lock's clock wait is invisible to the thread checker.)
    std::unique_lock<std::mutex> lock(cache.Lock, std::defer_lock);
    while (!lock.try_lock()) {
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const QString key = QFileInfo(dtdFile).absoluteFilePath();
    if (const auto found = cache.ByFile.find(key); found != cache.ByFile.end()) return found->second;

    const QString folder = paths::CleanPath(QFileInfo(dtdFile).absolutePath());
    const QByteArray text = ReadBoundedRegularFile(dtdFile, xml::kMaxDtdFileBytes).value_or(QByteArray());
    const QByteArray digest =
        text.isEmpty() ? QByteArray() : QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    if (!digest.isEmpty()) {
        for (auto it = cache.ByContent.constFind(digest); it != cache.ByContent.cend() && it.key() == digest; ++it) {
            if (!readsTheSameFiles(it.value(), folder, QFileInfo(dtdFile).fileName())) continue;
            cache.ByFile.emplace(key, it.value().Dtd);
            return it.value().Dtd;
        }
    }

    auto parsed = std::make_unique<TDtdCache::Parsed>();
    TDtdCache::Entry entry;
    {
        xml::ScopedEntityAccess access({folder}, &stop);
        // As a file URI: libxml2 cannot make a URI of a path with spaces.
        const QByteArray uri = QUrl::fromLocalFile(dtdFile).toEncoded();
        parsed->Dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(uri.constData()));
        for (const xml::EntityFile& f : access.Files()) entry.Files.push_back({relativeTo(folder, f.path), f.digest});
    }
    // A parse cut short by a stopped open is no answer to keep.
    if (stop.load(std::memory_order_relaxed)) {
        if (parsed->Dtd) xmlFreeDtd(parsed->Dtd);
        return nullptr;
    }
    if (parsed->Dtd) {
        parsed->OversizedElement = oversizedContentModel(parsed->Dtd);
        if (parsed->OversizedElement.isEmpty())
            parsed->BuildTooLong = !buildContentModels(parsed->Dtd, parsed->BuildMessages, stop);
        if (stop.load(std::memory_order_relaxed)) {
            xmlFreeDtd(parsed->Dtd);
            return nullptr;
        }
    }
    const TDtdCache::Parsed* result = parsed.get();
    cache.Owned.push_back(std::move(parsed));
    cache.ByFile.emplace(key, result);
    if (!digest.isEmpty()) {
        entry.Dtd = result;
        entry.Folder = folder;
        cache.ByContent.insert(digest, std::move(entry));
    }
    return result;
}

using SequenceReadAhead = TOrderedWork<std::unique_ptr<TSequenceRead>>;

} // namespace

// ---- Warnings ------------------------------------------------------------------------------

void TApplicationReader::AddWarning(const QString& message)
{
    if (TSequenceRead* read = TSequenceReadScope::Current()) {
        read->Warnings.append(message);
        return;
    }
    m_document.BrokenSubmissionsInfoList.append(ResolveWarningLocations(message));
    m_document.BrokenSubmissionsInfoList.append(QString());
}

QString TApplicationReader::WarningLocation(const QString& path) const
{
    const QString local = paths::ToDiskPath(path);
    // In local mode the location the user can look up is the file itself.
    if (!HandshakeMsgInstance || !HandshakeMsgInstance->FnGetDocument) return local;
    // In hand-off mode it is the document's address on the server, which depends on the
    // sequences already opened: a read keeps the path between marks, and the address is formed
    // when the warning is handed over (ResolveWarningLocations).
    if (TSequenceReadScope::Current()) return kWarningLocationOpen + local + kWarningLocationClose;
    return DocumentLocationOf(local);
}

QString TApplicationReader::DocumentLocationOf(const QString& localPath) const
{
    // A leaf that stands for the file, named as every document is named.
    TLeafInfo leaf;
    leaf.url = localPath;
    leaf.SetRelativePathOfUrl(BackboneInfoManager ? BackboneInfoManager->EctdNum : QString());
    return GetLeafURL(&leaf, TLocationContext{HandshakeMsgInstance, &m_document});
}

QString TApplicationReader::ResolveWarningLocations(const QString& message) const
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = message.indexOf(kWarningLocationOpen, from);
        const qsizetype close = open < 0 ? -1 : message.indexOf(kWarningLocationClose, open + 1);
        if (close < 0) break;
        out += message.mid(from, open - from);
        out += DocumentLocationOf(message.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    return out + message.mid(from);
}

// ---- Small services --------------------------------------------------------------------------

QDate GetSubmissionDate(const QString& submDateStr)
{
    if (submDateStr.size() < 10) return QDate();
    bool okY = false, okM = false, okD = false;
    const int y = submDateStr.mid(0, 4).toInt(&okY);
    const int m = submDateStr.mid(5, 2).toInt(&okM);
    const int d = submDateStr.mid(8, 2).toInt(&okD);
    if (!okY || !okM || !okD) return QDate();
    return QDate(y, m, d); // invalid for an impossible date
}

QStringList TApplicationReader::GetAllSequences() const { return ::GetAllSequences(m_document); }

QStringList GetAllSequences(const TOpenedApplication& Document)
{
    QStringList out;
    const auto& list = Document.ApplicationInfo->GetSubmissionList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const TSubmissionInfo* s = *it;
        if (s->Region == QLatin1String("tw") && s->TWSubmInfo)
            out.append(s->TWSubmInfo->SequenceNum);
        else
            out.append(s->SequenceNumber);
    }
    return out;
}

xml::Node TApplicationReader::RegionalFileLeaf(const xml::Node& backboneRoot)
{
    const xml::Node m1 = backboneRoot.firstChildElement();
    if (!m1 || !m1.name().startsWith(QLatin1String("m1"))) return {};
    return m1.firstChildElement();
}

TApplicationReader::TRegionalReference TApplicationReader::ResolveRegionalReference(const QString& folder,
                                                                                    const QString& reference)
{
    // The regional file is the sequence's own: the reference is resolved from the sequence
    // folder (one that climbs out of it and back in, "../0003/m1/...", lands inside again) and
    // whatever lands elsewhere, as written or through a link, is not read.
    TRegionalReference resolved{folder, reference, std::nullopt, QString()};
    paths::ReadBounds sequence;
    sequence.AddFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
    resolved.File = sequence.Resolve(folder, reference, &resolved.Why);
    return resolved;
}

QString TApplicationReader::getModule1FileName(const xml::Node& rootNode, TSubmissionInfo* SubmInfo,
                                               TRefusedReference* refused, const TRegionalReference* resolved)
{
    if (refused) *refused = {};
    const xml::Node first = RegionalFileLeaf(rootNode);
    if (!first) return QString();
    TLeafInfo* leaf = ParseLeafNode(first, SubmInfo);
    if (SubmInfo) SubmInfo->RegionXmlCheckSum = leaf->checksum();
    if (leaf->xlink_href.trimmed().isEmpty()) return QString();

    const QString folder = SubmInfo && SubmInfo->BackboneInfo ? SubmInfo->BackboneInfo->BackboneRootUrl : QString();
    const bool known = resolved && resolved->Folder == folder && resolved->Reference == leaf->xlink_href;
    std::optional<TRegionalReference> here;
    if (!known) here = ResolveRegionalReference(folder, leaf->xlink_href);
    const TRegionalReference& reference = known ? *resolved : *here;
    if (!reference.File) {
        if (refused) *refused = {leaf->xlink_href, paths::JoinReference(folder, leaf->xlink_href), reference.Why};
        return QString();
    }
    return *reference.File;
}

// ---- DTD check ------------------------------------------------------------------------------

QString TApplicationReader::ChooseLocalDtd(const QString& fileName, const QString& systemId) const
{
    if (!systemId.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        // A relative or file reference: resolved against the file's folder (the check before
        // reading decides whether it may be read).
        if (QFileInfo(systemId).isAbsolute()) return systemId;
        return paths::JoinReference(GetHrefFolder(paths::ToDiskPath(fileName)), systemId);
    }
    // Never fetched: the sequence's own copy, else the program's.
    const QString name = systemId.section(QLatin1Char('/'), -1);
    const QString folder = GetHrefFolder(paths::ToDiskPath(fileName));
    const bool regional = fileName.contains(QLatin1String("regional.xml"), Qt::CaseInsensitive);
    const QString local = paths::JoinReference(
        folder, (regional ? QStringLiteral("../../util/dtd/") : QStringLiteral("util/dtd/")) + name);
    if (QFileInfo::exists(paths::ResolveCaseInsensitive(local))) return paths::ResolveCaseInsensitive(local);
    const QString program = GetDTDFileDir() + name;
    if (QFileInfo::exists(program)) return program;
    return QString();
}

void TApplicationReader::ClearDtdCache()
{
    if (m_dtdCache) FreeDtdCache(*m_dtdCache);
}

void TApplicationReader::ValidateLoadedDocument(const QString& FileName, const xml::Document& doc)
{
    const QString path = paths::ResolveCaseInsensitive(FileName);
    xmlDocPtr raw = doc.raw();
    if (!raw) return;
    xmlDtdPtr internal = xmlGetIntSubset(raw);
    if (!internal || !internal->SystemID) return; // no declaration: nothing to check against
    const QString systemId = QString::fromUtf8(reinterpret_cast<const char*>(internal->SystemID));
    const QString chosen = ChooseLocalDtd(path, systemId);
    const QString dtdFile = chosen.isEmpty() ? chosen : paths::ResolveCaseInsensitive(chosen);
    if (dtdFile.isEmpty()) {
        logLine(QStringLiteral("DTD check skipped for %1: no local copy of %2").arg(path, systemId));
        return;
    }
    if (const QString refusal = dtdRefusal(path, dtdFile); !refusal.isEmpty()) {
        logLine(QStringLiteral("DTD check skipped for %1: %2").arg(path, refusal));
        AddWarning(QStringLiteral("The DTD check of %1 was skipped: the DTD %2 is not read (%3).")
                       .arg(WarningLocation(path), systemId, refusal));
        return;
    }

    TSequenceRead* read = TSequenceReadScope::Current();
    if (!m_dtdCache) m_dtdCache = std::make_unique<TDtdCache>();
    TDtdCache& cache = read && read->DtdCache ? *read->DtdCache : *m_dtdCache;
    const TDtdCache::Parsed* parsed = cachedDtd(cache, dtdFile, StopFlag());
    if (OpenStopped()) return;
    xmlDtdPtr dtd = parsed ? parsed->Dtd : nullptr;
    if (!dtd) {
        logLine(QStringLiteral("DTD check skipped for %1: %2 cannot be read").arg(path, dtdFile));
        AddWarning(QStringLiteral("The DTD check of %1 was skipped: the DTD %2 cannot be read.")
                       .arg(WarningLocation(path), systemId));
        return;
    }
    if (const QString& element = parsed->OversizedElement; !element.isEmpty()) {
        const QString why = QStringLiteral("the content model of element %1 in %2 has more than %3 parts")
                                .arg(element, systemId)
                                .arg(kMostContentModelParts);
        logLine(QStringLiteral("DTD check skipped for %1: %2").arg(path, why));
        AddWarning(QStringLiteral("DTD check skipped: %1 (%2).").arg(WarningLocation(path), why));
        return;
    }
    if (parsed->BuildTooLong) {
        const QString why = QStringLiteral("the content models of %1 took longer than %2 s to build")
                                .arg(systemId)
                                .arg(kDtdCheckMilliseconds / 1000);
        logLine(QStringLiteral("DTD check skipped for %1: %2").arg(path, why));
        AddWarning(QStringLiteral("DTD check skipped: %1 (%2).").arg(WarningLocation(path), why));
        return;
    }
    ValidationErrors errors;
    errors.stop = m_stop;
    errors.clock.start();
    xmlValidCtxtPtr vctxt = xmlNewValidCtxt();
    vctxt->userData = &errors;
    vctxt->error = collectValidationError;
    vctxt->warning = ignoreValidationWarning;
    int valid = 0;
    {
        const StructuredErrorScope withLines(errors);
        valid = validateAgainstDtd(vctxt, raw, dtd, errors);
    }
    xmlFreeValidCtxt(vctxt);
    if (errors.timedOut) {
        const QString why = QStringLiteral("it took longer than %1 s").arg(kDtdCheckMilliseconds / 1000);
        logLine(QStringLiteral("DTD check skipped for %1: %2").arg(path, why));
        AddWarning(QStringLiteral("DTD check skipped: %1 (%2).").arg(WarningLocation(path), why));
        return;
    }
    if (valid == 1 || errors.stopped()) return;
    // A content model that could not be built (reported when the DTD was read) is why elements
    // of its type fail.
    if (!parsed->BuildMessages.isEmpty()) errors.messages = parsed->BuildMessages + errors.messages;
    if (errors.full())
        logLine(QStringLiteral("DTD check of %1 stopped after %2 messages.").arg(path).arg(kMostValidationMessages));

    const QString message =
        errors.messages.isEmpty() ? QStringLiteral("The document is not valid") : errors.messages.first();
    const QString raised = DmLangText(QStringLiteral("log.error.raised"));
    logLine(QStringLiteral("Error occured when validating the index backbone file with DTD."));
    logLine(QStringLiteral("EDOMParseError") + raised + message);
    for (const QString& ignored : UserSettings->IgnoredErrsList)
        if (!ignored.isEmpty() && (ignored.contains(message) || message.contains(ignored))) return;
    AddWarning(raised + QStringLiteral("\r\n") + WarningLocation(path) + QStringLiteral(".\r\n") + message);
}

// ---- One sequence ------------------------------------------------------------------------------

TSubmissionInfo* TApplicationReader::GetSubmissionInfoByBackboneInfo(TBackboneInfo* BackboneInfo)
{
    if (!m_dtdCache) m_dtdCache = std::make_unique<TDtdCache>();
    TSequenceRead read(ApplicationInfo ? ApplicationInfo->Region : QString(), SubmissionInfo, m_dtdCache.get());
    read.KeepBackbone = m_keepReadBackbones;
    read.ThinBackbone = m_keepReadBackbones && m_thinReadBackbones;
    try {
        TSequenceReadScope scope(read);
        read.Result = ReadSequence(BackboneInfo);
    } catch (...) {
        CommitSequence(read);
        throw;
    }
    return CommitSequence(read);
}

TSubmissionInfo* TApplicationReader::CommitSequence(TSequenceRead& read)
{
    for (const QString& line : read.LogLines) WriteLog(line);
    for (const QString& message : read.Warnings) AddWarning(message);
    if (read.SetsBackboneEncoding) BackboneInfoManager->BackboneEncoding = QStringLiteral("UTF-8");
    if (read.IsCroatia) BackboneInfoManager->isCroatia = *read.IsCroatia;
    if (read.ContainsSTF && ApplicationInfo) ApplicationInfo->ContainSTF = true;
    // The sequence each leaf's container file belongs to, among those taken so far. The leaves of
    // one document follow each other and name the same file.
    const QString* lastPath = nullptr;
    TSubmissionInfo* lastOwner = nullptr;
    for (const TSequenceRead::OwnerLookup& lookup : read.OwnerLookups) {
        if (!lastPath || *lastPath != lookup.ContainerPath) {
            lastPath = &lookup.ContainerPath;
            lastOwner = GetSubmissionByContainerFile(lookup.ContainerPath);
        }
        if (lastOwner) lookup.Leaf->SubmInfo = lastOwner;
    }
    read.OwnerLookups.clear();
    m_document.Store().Adopt(std::move(read.Store));
    m_committedBackbone = read.Result ? std::move(read.Backbone) : nullptr;
    m_committedReadLeaves = read.Result ? std::move(read.ReadLeaves) : nullptr;
    m_committedRegional = read.Result ? std::move(read.Regional) : nullptr;
    m_committedRegionalAbsent = read.Result && read.RegionalAbsent;
    return read.Result;
}

bool TApplicationReader::ReadStillHolds(const TSequenceRead& read) const
{
    if (read.Failed) return false;
    if (read.UsedApplicationRegion && read.ApplicationRegion != (ApplicationInfo ? ApplicationInfo->Region : QString()))
        return false;
    return !read.UsedLastSequence || read.LastSequence == SubmissionInfo;
}

TSubmissionInfo* TApplicationReader::ReadSequence(TBackboneInfo* BackboneInfo)
{
    if (!BackboneInfo) return nullptr;
    const QString backbonePath = paths::ResolveCaseInsensitive(BackboneInfo->BackboneUrl);
    if (!QFileInfo::exists(backbonePath)) return nullptr;
    // The backbone is the sequence folder's own file, not one a link leads to elsewhere.
    paths::ReadBounds sequenceFolder;
    sequenceFolder.AddFolder(BackboneInfo->BackboneRootUrl.isEmpty() ? QFileInfo(backbonePath).absolutePath()
                                                                     : BackboneInfo->BackboneRootUrl);
    if (QString why; !sequenceFolder.Admits(backbonePath, &why)) {
        logLine(QStringLiteral("The index backbone file is not read, %1: %2").arg(why, backbonePath));
        AddWarning(DmLangText(QStringLiteral("msg.open.index.xml.failed")) + QLatin1Char('\r')
                   + WarningLocation(backbonePath) + QStringLiteral(" (not read: %1)").arg(why));
        return nullptr;
    }

    // Built aside and only put into the store when it is returned.
    auto subm = std::make_unique<TSubmissionInfo>();
    subm->SequenceNumber = noTrailingSlash(BackboneInfo->seqFolderName);
    subm->BackboneInfo = BackboneInfo;
    subm->InProcessType = BackboneInfo->InProcessType;

    auto backbone = std::make_unique<xml::Document>();
    xml::ParseError perr;
    if (!backbone->load(backbonePath, &perr)) {
        logLine(QStringLiteral("An error occured when opening the index backbone file."));
        logLine(QStringLiteral("EDOMParseError") + DmLangText(QStringLiteral("log.error.raised")) + perr.message);
        AddWarning(DmLangText(QStringLiteral("msg.open.index.xml.failed")) + QLatin1Char('\r')
                   + WarningLocation(backbonePath) + QStringLiteral(" (line %1: %2)").arg(perr.line).arg(perr.message));
        return nullptr;
    }
    if (OpenStopped()) return nullptr;
    if (Options().ShowWarningInfo) {
        try {
            ValidateLoadedDocument(backbonePath, *backbone);
        } catch (const std::exception& e) {
            logLine(QStringLiteral("DTD check failed: ") + QString::fromUtf8(e.what()));
        }
        if (OpenStopped()) return nullptr;
    }
    xml::Node root = backbone->documentElement();
    if (tooManyElements(root)) {
        logLine(QStringLiteral("The index backbone file holds more than %1 elements and is not read: %2")
                    .arg(kMostElements)
                    .arg(backbonePath));
        AddWarning(DmLangText(QStringLiteral("msg.open.index.xml.failed")) + QLatin1Char('\r')
                   + WarningLocation(backbonePath) + QStringLiteral(" (more than %1 elements)").arg(kMostElements));
        return nullptr;
    }
    xml::RemoveXMLComments(root);
    TSequenceRead* const sequenceRead = TSequenceReadScope::Current();
    if (sequenceRead && sequenceRead->KeepBackbone && sequenceRead->ThinBackbone) {
        sequenceRead->ContainersUnwrittenIn = backbone.get();
        sequenceRead->UnwrittenContainers.clear();
    }
    // Whatever way the read ends, no leaf made later is taken for one of this backbone.
    const auto containersWritten = qScopeGuard([sequenceRead] {
        if (sequenceRead) sequenceRead->ContainersUnwrittenIn = nullptr;
    });
    subm->DTDVersion = root.attribute(QStringLiteral("dtd-version"));
    subm->VVVersion = root.attribute(QStringLiteral("vv-version"));

    TSubmissionInfo* s = subm.get();
    TRefusedReference refused;
    const QString regionalPath = getModule1FileName(root, s, &refused);
    if (!refused.Why.isEmpty()) {
        // Read on as for a missing regional file; the user is told which reference was refused.
        logLine(QStringLiteral("The regional file reference \"%1\" of %2 is not followed, %3")
                    .arg(refused.Reference, backbonePath, refused.Why));
        AddWarning(QStringLiteral("The regional file named by %1 is not read: the reference \"%2\" is refused, %3.")
                       .arg(WarningLocation(backbonePath), refused.Reference, refused.Why));
    }
    const bool regionalExists =
        !regionalPath.isEmpty() && QFileInfo::exists(paths::ResolveCaseInsensitive(regionalPath));
    if (!regionalExists && refused.Why.isEmpty())
        logLine(QStringLiteral("regional backbone file does not exist. filename: ") + regionalPath);

    auto regional = std::make_unique<xml::Document>();
    try {
        xml::Node regionalRoot;
        if (regionalExists) {
            const QString resolved = paths::ResolveCaseInsensitive(regionalPath);
            s->RegionXmlFileName = resolved;
            bool readable = regional->load(resolved, &perr);
            QString problem;
            if (!readable) {
                problem = QStringLiteral(" (line %1: %2)").arg(perr.line).arg(perr.message);
                logLine(QStringLiteral("EDOMParseError") + DmLangText(QStringLiteral("log.error.raised"))
                        + perr.message);
            } else if (tooManyElements(regional->documentElement())) {
                readable = false;
                problem = QStringLiteral(" (more than %1 elements)").arg(kMostElements);
            }
            if (readable) {
                // The view's merge takes the file as loaded, which the reading then changes. Without
                // the memory for the copy the view loads the file itself; the sequence reads on.
                if (TSequenceRead* read = TSequenceReadScope::Current(); read && read->KeepBackbone
                    && Options().MergeRegionalsWhileReading && paths::ToDiskPath(resolved) == resolved
                    && RegionOfRootElement(regional->documentElement().name()) != QLatin1String("jp")) {
                    try {
                        read->Regional = std::make_unique<xml::Document>(regional->clone());
                    } catch (const std::bad_alloc&) {
                        read->Regional.reset();
                    }
                }
                if (Options().ShowWarningInfo) {
                    try {
                        ValidateLoadedDocument(resolved, *regional);
                    } catch (const std::exception& e) {
                        logLine(QStringLiteral("DTD check failed: ") + QString::fromUtf8(e.what()));
                    }
                    if (OpenStopped()) return nullptr;
                }
                TSequenceReadScope::Current()->SetsBackboneEncoding = true;
                regionalRoot = regional->documentElement();
                xml::RemoveXMLComments(regionalRoot);
            } else {
                // The user is told, and the sequence stays with what its backbone holds: read on
                // as for a missing regional file (no envelope, no module-1 sections).
                const QString cannotRead = DmLangText(QStringLiteral("log.open.main.bb.error"));
                logLine(cannotRead);
                AddWarning(cannotRead + QLatin1Char('\r') + WarningLocation(resolved) + problem);
                TSequenceReadScope::Current()->SetsBackboneEncoding = true;
                regional = std::make_unique<xml::Document>();
                QString region = s->Region;
                regionalRoot = CreateRegionalRootByFileName(regionalPath, region, *regional);
                s->Region = region;
            }
        } else {
            TSequenceReadScope::Current()->SetsBackboneEncoding = true;
            // No file, as the view's merge would find too (a refused one is left to it).
            if (refused.Why.isEmpty() && Options().MergeRegionalsWhileReading)
                TSequenceReadScope::Current()->RegionalAbsent = true;
            // A refused file keeps no name here: nothing later reads it (merge, checksums,
            // exports). The region its path implies still counts.
            s->RegionXmlFileName = regionalPath;
            QString region = s->Region;
            regionalRoot =
                CreateRegionalRootByFileName(refused.Why.isEmpty() ? regionalPath : refused.Path, region, *regional);
            s->Region = region;
        }

        if (regionalRoot) {
            const xml::Node envelope = regionalRoot.firstChildElement();
            s->M1DTDVersion = regionalRoot.hasAttribute(QStringLiteral("dtd-version"))
                ? regionalRoot.attribute(QStringLiteral("dtd-version"))
                : regionalRoot.attribute(QStringLiteral("schema-version"));
            s->Region = RegionOfRootElement(regionalRoot.name());
            const bool usForms = s->Region == QLatin1String("us")
                && regionalRoot.attribute(QStringLiteral("dtd-version")) == QLatin1String("3.3");
            if (usForms) {
                for (xml::Node app : regionalRoot.selectNodes(QStringLiteral("./admin/application-set/application"))) {
                    xml::Node info = app.firstChildElement(QStringLiteral("submission-information"));
                    xml::Node form = info.firstChildElement(QStringLiteral("form"));
                    if (form) {
                        info.appendCopyOf(form);
                        form.remove();
                    }
                }
            }
            if (envelope && !s->M1DTDVersion.trimmed().isEmpty()) ReadRegionalEnvelope(regionalRoot, envelope, s);
            if (s->Region == QLatin1String("tw") && s->TWSubmInfo) {
                s->ApplicationNumber = s->TWSubmInfo->ApplicationNum;
                s->SequenceNumber = s->TWSubmInfo->SequenceNum;
            }

            // The module-1 element: the second child, or the only one, when so named.
            const QList<xml::Node> children = regionalRoot.childElements();
            xml::Node m1;
            if (children.size() >= 2)
                m1 = children[1];
            else if (children.size() == 1)
                m1 = children[0];
            const QString wanted = Module1ElementName(s->Region);
            const bool named = m1
                && (m1.name() == wanted
                    || (s->Region == QLatin1String("ca")
                        && m1.name() == QLatin1String("m1-administrative-and-product-information")));
            if (named) {
                if (s->Region == QLatin1String("jp")) {
                    const QList<xml::Node> blocks = m1.childElements();
                    if (blocks.size() >= 2)
                        RecordTopSection(ParseJPContentBlock(*this, blocks[1], s), blocks[1], s, true);
                } else {
                    xml::Node m1Shown = m1;
                    if (Options().ShowSectionInLogical) {
                        applyLogicalSectionOrder(regionalRoot, Serving());
                        // Regrouping works below the root; the module-1 element is looked up again.
                        const QList<xml::Node> regrouped = regionalRoot.childElements();
                        m1Shown = regrouped.size() >= 2 ? regrouped[1] : regrouped.value(0);
                    }
                    if (m1Shown) RecordTopSection(CreateSectionInfo(m1Shown, s), m1Shown, s, false);
                }
            }
            if (usForms) RecordUSFormLeaves(regionalRoot, s);
        }

        // Backbone sections: every child of the root but the first (module 1 comes from the
        // regional file), in logical order when so configured.
        if (Options().ShowSectionInLogical) applyLogicalSectionOrder(root, Serving());
        const QList<xml::Node> modules = root.childElements();
        // A backbone has five modules; millions of elements at the top are no submission, and
        // each would become a section record.
        constexpr qsizetype kMostTopSections = 1000;
        if (modules.size() > kMostTopSections) {
            logLine(QStringLiteral("The backbone holds %1 top-level elements, only the first %2 are read: %3")
                        .arg(modules.size())
                        .arg(kMostTopSections)
                        .arg(backbonePath));
            AddWarning(QStringLiteral("The index.xml holds %1 elements at its top; only the first %2 are read:")
                           .arg(modules.size())
                           .arg(kMostTopSections)
                       + QLatin1Char('\r') + WarningLocation(backbonePath));
        }
        for (qsizetype i = 1; i < std::min(modules.size(), kMostTopSections); ++i) {
            if (OpenStopped()) return nullptr;
            RecordTopSection(CreateSectionInfo(modules[i], s), modules[i], s, false);
        }
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Error message: ") + QString::fromUtf8(e.what()));
    }

    if (s->ApplicationNumber.isEmpty()) s->ApplicationNumber = ApplicationInfo->PhysicalFolderName;
    if (s->Region == QLatin1String("jp")) {
        if (!s->JPHeader) s->JPHeader = ReadingStore().New<TJPHeader>();
        if (s->JPHeader->DocID.isEmpty())
            s->JPHeader->DocID = s->ApplicationNumber + QLatin1Char('-') + s->SequenceNumber;
    }
    if (s->Region == QLatin1String("tw")) {
        if (!s->TWSubmInfo) s->TWSubmInfo = ReadingStore().New<TTWSubmission>();
        s->TWSubmInfo->ApplicationNum = s->ApplicationNumber;
        s->TWSubmInfo->SequenceNum = s->SequenceNumber;
    }
    if (TSequenceRead* read = TSequenceReadScope::Current(); read && read->KeepBackbone) {
        // What the records hold goes from the kept leaves: the merged view holds every leaf of
        // every sequence until the current view is built.
        if (read->ThinBackbone && backbone && !backbone->isNull()) {
            // The Japanese merge tells leaves apart by their references as well.
            const QString region = ApplicationRegionForReader(*this);
            const bool references = !region.isEmpty() && region != QLatin1String("jp") && subm->Region == region;
            // Every leaf of the sequence indexed here, on the reading thread: the view's rows find
            // the records of its thinned leaves in it.
            auto records = std::make_shared<TReadLeafIndex>();
            records->AddEveryFile(*subm);
            ThinReadLeaves(
                backbone->documentElement(), *subm, references,
                [this](const QString& name) { return UserSettings->LeafAttrList.indexOf(name) >= 0; }, records.get(),
                std::exchange(read->UnwrittenContainers, {}));
            read->ReadLeaves = std::move(records);
        }
        read->Backbone = std::move(backbone);
    }
    return ReadingStore().Adopt(std::move(subm));
}

void TApplicationReader::ReadRegionalEnvelope(const xml::Node& regionalRoot, const xml::Node& envelope,
                                              TSubmissionInfo* s)
{
    const QString& r = s->Region;
    if (r == QLatin1String("eu"))
        ReadEUEnvelope(envelope, s);
    else if (r == QLatin1String("ca"))
        ReadCAEnvelope(*this, envelope, s);
    else if (r == QLatin1String("jp"))
        ReadJPHeader(*this, regionalRoot, s);
    else if (r == QLatin1String("ch"))
        ReadCHEnvelope(envelope, s);
    else if (r == QLatin1String("tw")) {
        if (!s->TWSubmInfo) s->TWSubmInfo = ReadingStore().New<TTWSubmission>();
        s->TWSubmInfo->FromXML(envelope);
    } else if (r == QLatin1String("za"))
        ReadZAEnvelope(envelope, s);
    else if (r == QLatin1String("gc"))
        ReadGCEnvelope(envelope, s);
    else if (r == QLatin1String("th"))
        ReadTHEnvelope(envelope, s);
    else if (r == QLatin1String("au"))
        ReadAUEnvelope(envelope, s);
    else
        ReadUSEnvelope(envelope, s);
}

void TApplicationReader::RecordTopSection(TSectionInfo* section, const xml::Node& element, TSubmissionInfo* s,
                                          bool japanese)
{
    if (!section) return;
    auto* record = ReadingStore().New<TItemNodeInfo>();
    record->NodeType = ntSection;
    record->docType = dtOTHER;
    record->SectionInfo = section;
    s->ItemNodeInfoList.push_back(record);
    s->SectionsList.push_back(TChildeCTDObj{ntSection, section});
    // One failing section ends only that section: the rest of the sequence is still read.
    try {
        if (japanese)
            AddJPContentBlockChildrenToItemList(*this, element, record, section, s);
        else
            AddSectionChildrenToItemList(element, record, section, s);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Error message: ") + QString::fromUtf8(e.what()));
        AddWarning(QStringLiteral("The section %1 of sequence %2 could not be read completely: %3")
                       .arg(section->TagName, s->SequenceNumber, QString::fromUtf8(e.what())));
    }
}

// ---- Application ------------------------------------------------------------------------------

void TApplicationReader::FillBackboneInfoList(const QString& RootPathIn)
{
    QString RootPath = withSlash(RootPathIn);
    BackboneInfoManager->ClearBackboneInfoList();
    paths::ReadBounds& bounds = m_document.ReadBounds;
    bounds.Clear();

    if (BackboneInfoManager->BackboneType == btSubmission) {
        auto* bb = m_document.Store().New<TBackboneInfo>();
        bb->BackboneUrl = RootPath + QStringLiteral("index.xml");
        bb->BackboneRootUrl = RootPath;
        BackboneInfoManager->SingleBackboneInfo = bb;
        const QString parent = withSlash(QFileInfo(noTrailingSlash(RootPath)).absolutePath());
        addReadFolders(bounds, bb->BackboneRootUrl, true);
        RootPath = parent;
        bb->seqFolderName = bb->BackboneRootUrl.mid(RootPath.size());
        BackboneInfoManager->AddToBackboneInfoList(bb);
    }

    const QFileInfo rootInfo(noTrailingSlash(RootPath));
    if (rootInfo.exists()) {
        ApplicationInfo->AppFolderName =
            rootInfo.fileName().isEmpty() ? noTrailingSlash(RootPath) : rootInfo.fileName();
        ApplicationInfo->PhysicalFolderName = ApplicationInfo->AppFolderName;
    }

    if (BackboneInfoManager->BackboneType == btApplication) {
        bounds.AddFolder(RootPath);
        // A folder that cannot be listed would silently give an empty application.
        if (DIR* listing = ::opendir(QFile::encodeName(paths::ToDiskPath(RootPath)).constData())) {
            ::closedir(listing);
        } else {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            WriteLog(QStringLiteral("The application folder cannot be listed: ") + RootPath + QStringLiteral(" (")
                     + reason + QLatin1Char(')'));
            AddWarning(QStringLiteral("The folder cannot be listed (%1):").arg(reason) + QLatin1Char('\r')
                       + WarningLocation(RootPath));
        }
        for (const QString& name : paths::SortedEntryNames(RootPath, QDir::Dirs | QDir::Hidden | QDir::System)) {
            const QString dir = RootPath + name;
            // A sequence folder that is a link to elsewhere is not part of the application.
            if (QString why; !bounds.Admits(dir, &why)) {
                WriteLog(QStringLiteral("The sequence folder is not read, %1: %2").arg(why, dir));
                AddWarning(QStringLiteral("The sequence folder %1 is not read: %2.").arg(WarningLocation(dir), why));
                continue;
            }
            if (HasIndexXml(dir)) {
                auto* bb = m_document.Store().New<TBackboneInfo>();
                bb->seqFolderName = name;
                bb->BackboneUrl = paths::ResolveCaseInsensitive(dir + QStringLiteral("/index.xml"));
                bb->BackboneRootUrl = dir + QLatin1Char('/');
                bb->PrimaryApplicationRoot = ApplicationInfo->AppFolderName;
                BackboneInfoManager->AddToBackboneInfoList(bb);
            } else {
                AddWarning(DmLangText(QStringLiteral("log.index.xml.not.exist")) + QLatin1Char('\r')
                           + WarningLocation(dir));
            }
        }
    }
    BuildInternalAppInfo();
}

void TApplicationReader::BuildInternalAppInfo()
{
    m_lastContainerPath.clear();
    ApplicationInfo->ClearSubmissionList();
    ApplicationInfo->ContainsUS33Sequence = false;
    ApplicationInfo->IsMixedDtd = false;
    QStringList versions;
    TSubmissionInfo* leading = nullptr;

    auto addSequence = [&](TBackboneInfo* bb, TSubmissionInfo* s) {
        s->InProcessType = bb->InProcessType;
        if (!ApplicationInfo->AddToSubmissionList(s)) {
            AddWarning(QStringLiteral(
                           "The sequence %1 in %2 has the same number as a sequence already opened; it is not shown.")
                           .arg(s->SequenceNumber, WarningLocation(bb->BackboneRootUrl)));
            return false;
        }
        return true;
    };
    // The backbones of an application are merged for its current view as they are read (not
    // with the logical section order, which the reading applies to each backbone first). The
    // backbone of an application of one sequence is kept the same way: the view takes it rather
    // than parse it again on the window's thread.
    m_document.SetBackboneMergeAhead(nullptr);
    m_committedBackbone.reset();
    std::unique_ptr<TBackboneMergeAhead> mergeAhead;
    if (Options().MergeBackbonesWhileReading && !Options().ShowSectionInLogical
        && BackboneInfoManager->BackboneType == btApplication && BackboneInfoManager->GetBackboneInfoCount() > 0)
        mergeAhead = std::make_unique<TBackboneMergeAhead>(m_catalog, *ApplicationInfo, ThinReadBackbones());
    m_keepReadBackbones = mergeAhead != nullptr;
    m_thinReadBackbones = mergeAhead && mergeAhead->ThinLeaves();
    struct StopKeeping {
        TApplicationReader* parse;
        ~StopKeeping()
        {
            parse->m_keepReadBackbones = false;
            parse->m_committedBackbone.reset();
            parse->m_committedReadLeaves.reset();
            parse->m_committedRegional.reset();
        }
    } stopKeeping{this};

    try {
        const int count = BackboneInfoManager->GetBackboneInfoCount();
        std::vector<TBackboneInfo*> backbones;
        for (int i = 0; i < count; ++i) backbones.push_back(BackboneInfoManager->GetBackboneInfoByIndex(i));
        // The folders the sequences may read from, set before any is read (a sequence added
        // from elsewhere brings the folder it lies in).
        for (const TBackboneInfo* bb : backbones)
            addReadFolders(m_document.ReadBounds, bb->BackboneRootUrl,
                           BackboneInfoManager->BackboneType == btSubmission);
        // The first sequence is read here; the others are read ahead on worker threads and taken
        // over in order. A read that saw the shared state otherwise than it is at its turn (or
        // that failed) is read again here, so the result is that of reading one after the other.
        const int threads = Options().ReadingThreads(count - 1);
        std::unique_ptr<SequenceReadAhead> ahead;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && Progress) Progress(i, count);
            // A stopped open takes no further sequence: the reads under way end at their next
            // check and are dropped with the workers.
            if (OpenStopped()) break;
            TBackboneInfo* bb = backbones[std::size_t(i)];
            if (i == 1 && threads > 1) {
                const QString region = ApplicationInfo ? ApplicationInfo->Region : QString();
                TSubmissionInfo* const last = SubmissionInfo;
                const bool keep = m_keepReadBackbones;
                const bool thin = m_keepReadBackbones && m_thinReadBackbones;
                // Kept backbones wait for their merge: the reads stay a few sequences ahead of it.
                const int window = keep ? 4 * threads : 0;
                ahead = std::make_unique<SequenceReadAhead>(
                    1, count, threads, window, [=, this, &backbones](int index, int&) {
                        auto read = std::make_unique<TSequenceRead>(region, last, m_dtdCache.get());
                        read->KeepBackbone = keep;
                        read->ThinBackbone = thin;
                        try {
                            TSequenceReadScope scope(*read);
                            read->Result = ReadSequence(backbones[std::size_t(index)]);
                        } catch (...) {
                            read->Failed = true; // read again on this thread, where the error is handled
                        }
                        // The read's own caches are dropped here rather than on the calling thread.
                        read->DtdCache = nullptr;
                        read->Titles = {};
                        read->LastTitle = {};
                        read->SharedValues = {};
                        read->SharedByAddress.clear();
                        return read;
                    });
            }
            TSubmissionInfo* s = nullptr;
            if (ahead) {
                std::unique_ptr<TSequenceRead> read = ahead->Take(i, Serving());
                if (OpenStopped()) break;
                s = ReadStillHolds(*read) ? CommitSequence(*read) : GetSubmissionInfoByBackboneInfo(bb);
            } else {
                s = GetSubmissionInfoByBackboneInfo(bb);
            }
            if (!s) continue;
            if (!leading) leading = s;
            if (!bb->SequenceNumDescInPrimary.isEmpty()) s->SequenceNumber = bb->SequenceNumDescInPrimary;
            if (s->M1DTDVersion == QLatin1String("3.3") && s->Region == QLatin1String("us"))
                ApplicationInfo->ContainsUS33Sequence = true;
            SubmissionInfo = s;
            ApplicationInfo->Region = s->Region;
            bool known = false;
            for (const QString& v : versions)
                if (v.compare(s->M1DTDVersion, Qt::CaseInsensitive) == 0) known = true;
            if (!known) versions.append(s->M1DTDVersion);
            if (i == 0) ApplicationInfo->RegionDtdVersion = s->M1DTDVersion;
            if (ApplicationInfo->RegionDtdVersion < s->M1DTDVersion)
                ApplicationInfo->RegionDtdVersion = s->M1DTDVersion;
            const bool added = addSequence(bb, s);
            if (mergeAhead) {
                if (added)
                    mergeAhead->Add(s, std::move(m_committedBackbone), std::move(m_committedReadLeaves),
                                    {std::move(m_committedRegional), m_committedRegionalAbsent});
                else
                    mergeAhead->Drop();
                if (mergeAhead->Dropped()) mergeAhead.reset();
            }
            m_committedBackbone.reset();
            m_committedReadLeaves.reset();
            m_committedRegional.reset();
        }
        if (versions.size() >= 2) ApplicationInfo->IsMixedDtd = true;

        // Sequences of this US application that the application list found in other folders;
        // a backbone already listed (an earlier build) is not added again.
        if (ApplicationInfo->ContainsUS33Sequence && BackboneInfoManager->BackboneType == btApplication && leading
            && !OpenStopped()) {
            const QString number = leading->ApplicationNumber.trimmed();
            for (const TKnownApplication& app : Options().KnownApplications) {
                if (app.ID.trimmed() != number || app.Region.toUpper() != QLatin1String("US")) continue;
                for (const TKnownApplication::Sequence& other : app.OtherSequences) {
                    if (other.ApplicationNum.trimmed() != number) continue;
                    const QString seqPath = noTrailingSlash(paths::ToDiskPath(other.SequencePath));
                    const QString url = seqPath + QStringLiteral("/index.xml");
                    bool listed = false;
                    for (int i = 0; i < BackboneInfoManager->GetBackboneInfoCount(); ++i)
                        if (BackboneInfoManager->GetBackboneInfoByIndex(i)->BackboneUrl == url) listed = true;
                    if (listed) continue;
                    auto* bb = m_document.Store().New<TBackboneInfo>();
                    bb->seqFolderName = seqPath.right(4);
                    bb->BackboneUrl = url;
                    bb->BackboneRootUrl = seqPath + QLatin1Char('/');
                    bb->SequenceNumDescInPrimary = other.SequenceNum;
                    bb->PrimaryApplicationRoot = ApplicationInfo->AppFolderName;
                    BackboneInfoManager->AddToBackboneInfoList(bb);
                    // Its own application folder: the workers have read every other sequence.
                    addReadFolders(m_document.ReadBounds, bb->BackboneRootUrl, false);
                    if (TSubmissionInfo* s = GetSubmissionInfoByBackboneInfo(bb)) {
                        if (!bb->SequenceNumDescInPrimary.isEmpty()) s->SequenceNumber = bb->SequenceNumDescInPrimary;
                        addSequence(bb, s);
                        mergeAhead.reset(); // read apart from the others: the view merges them all
                    }
                    m_committedBackbone.reset();
                    m_committedReadLeaves.reset();
                    m_committedRegional.reset();
                }
            }
        }

        if (leading) {
            const QString& r = ApplicationInfo->Region;
            QString caption;
            bool set = true;
            if (r == QLatin1String("ch") || r == QLatin1String("us") || r == QLatin1String("gc")
                || r == QLatin1String("za") || r == QLatin1String("au"))
                caption = leading->ApplicationNumber;
            else if (r == QLatin1String("tw"))
                caption = leading->TWSubmInfo ? leading->TWSubmInfo->ApplicationNum : QString();
            else if (r == QLatin1String("ca"))
                caption = leading->SubmissionIdentifier;
            else if (r == QLatin1String("jp"))
                caption = leading->JPHeader && !leading->JPHeader->DocID.isEmpty() ? leading->JPHeader->DocID
                                                                                   : leading->ApplicationNumber;
            else
                set = false;
            if (r == QLatin1String("eu"))
                SpecialBuildForEUApplicationRootCaption(leading);
            else if (set) {
                ApplicationInfo->Caption = caption;
                ApplicationInfo->AppFolderName = caption;
            }
        }
        m_document.LifecycleModel = lmDoNotCascade;
        // A stopped read's goes with its document, which is dropped.
        m_document.SetBackboneMergeAhead(std::move(mergeAhead));
    } catch (const std::bad_alloc& e) {
        WriteLog(QStringLiteral("BuildInternalAppInfo raise error, detail:\r\n") + QString::fromUtf8(e.what()));
        AddWarning(QStringLiteral(
            "The application is too large to be read in the memory available; only the sequences read until then are shown."));
    } catch (const std::system_error& e) {
        WriteLog(QStringLiteral("BuildInternalAppInfo raise error, detail:\r\n") + QString::fromUtf8(e.what()));
        AddWarning(
            QStringLiteral(
                "The application could not be read completely (%1); only the sequences read until then are shown.")
                .arg(QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("BuildInternalAppInfo raise error, detail:\r\n") + QString::fromUtf8(e.what()));
    }

    if (BackboneInfoManager->GetBackboneInfoCount() > 1) BackboneInfoManager->BackboneType = btApplication;
    if (BackboneInfoManager->BackboneType == btApplication) ApplicationInfo->SortSubmissions(stSequence);

    if (!ApplicationInfo->AppFolderName.isEmpty()) {
        ApplicationInfo->Caption = ApplicationInfo->AppFolderName;
    } else {
        ApplicationInfo->Caption = ApplicationInfo->PhysicalFolderName;
        ApplicationInfo->AppFolderName = ApplicationInfo->PhysicalFolderName;
    }

    static const QStringList noDates = {"eu", "au", "ch", "gc", "za", "th"};
    const int n = ApplicationInfo->GetSubmissionCount();
    if (!noDates.contains(ApplicationInfo->Region) && n > 0) {
        ApplicationInfo->MaxSeqNum = ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber;
        const QDate min =
            GetSubmissionDate(getFormattedSubmissionDate(ApplicationInfo->GetSubmissionByIndex(n - 1)->SubmissionDate));
        const QDate max =
            GetSubmissionDate(getFormattedSubmissionDate(ApplicationInfo->GetSubmissionByIndex(0)->SubmissionDate));
        BackboneInfoManager->MinSubmissionDate = min.isValid() ? QDateTime(min, QTime(0, 0)) : QDateTime();
        BackboneInfoManager->MaxSubmissionDate = max.isValid() ? QDateTime(max, QTime(0, 0)) : QDateTime();
    }

    ClearDtdCache();
    try {
        ApplicationInfo->LoadAllSubmissionTypes();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("LoadAllSubmissionTypes: ") + QString::fromUtf8(e.what()));
    }
}

bool TApplicationReader::ThinReadBackbones() const
{
    return Options().ThinLeavesWhileReading
        && !(m_catalog.HandshakeMsgProtocolType == ptWWW && m_document.SaveCompiledToc);
}

QString TApplicationReader::DmLangText(const QString& key) const { return LangText(key); }
