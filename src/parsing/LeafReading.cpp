// Reading one leaf element into a TLeafInfo, and the path and node helpers the readers share.

#include "parsing/ApplicationReader.h"
#include "common/UrlPaths.h"

#include "foundation/DisplayLookups.h"
#include "common/Paths.h"
#include "foundation/TextAddressMemo.h"
#include "parsing/CurrentView.h"
#include "parsing/DocumentLocation.h"
#include "parsing/LeafRecordsAhead.h"
#include "parsing/SequenceReadScope.h"
#include "parsing/ReadingHelpers.h"
#include "common/FileKinds.h"

#include <QFileInfo>

#include <array>
#include <optional>
#include <memory>
#include <exception>
#include <mutex>

namespace {

QString withoutLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return text.trimmed();
    QString t = WideStrReplace(text, QStringLiteral("\r"), QString(), rfReplaceAll);
    t = WideStrReplace(t, QStringLiteral("\n"), QString(), rfReplaceAll);
    return t.trimmed();
}

bool isCountrySectionName(const QString& name)
{
    return name.compare(QLatin1String("specific"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("pi-doc"), Qt::CaseInsensitive) == 0;
}

bool isCountrySection(const xml::Node& node) { return isCountrySectionName(node.name()); }

// Whether the leaf record a view made holds what the reading's record of the same leaf holds,
// field by field, with nothing set on the reading's record since (a verified checksum, a cross
// reference) that a new record would not have. The lifecycle status and the picture that shows it
// are left out: they are worked out from the leaf's place in the application, the same for both.
// In two parts: what the window may set on the reading's record after the read (the marks, read
// on its thread only) and the rest, which stays as the reading made it.
bool sameReadLeafText(const QString& a, const QString& b)
{
    // Most texts are the record's own, taken from it: compared by address before by content.
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool sameExtrasMarks(const TLeafExtras& a, const TLeafExtras& b)
{
    return a.STFPropertyList == b.STFPropertyList && a.STFFileTagList == b.STFFileTagList
        && sameReadLeafText(a.ActualChecksum, b.ActualChecksum) && sameReadLeafText(a.version, b.version)
        && sameReadLeafText(a.SectionSpecificCountry, b.SectionSpecificCountry);
}

bool sameLeafMarks(const TLeafInfo& made, const TLeafInfo& read)
{
    if (made.ChecksumVerifyStatus != read.ChecksumVerifyStatus || made.ChecksumVerifyItem != read.ChecksumVerifyItem
        || made.referSameFile != read.referSameFile)
        return false;
    if (!made.HasExtras() && !read.HasExtras()) return true;
    return sameExtrasMarks(made.Extras(), read.Extras());
}

// sameLeafMarks of a made record without extras whose marks are `made`.
bool sameMarksAs(const TMadeLeaf::Marks& made, const TLeafInfo& read)
{
    if (made.checksumStatus != read.ChecksumVerifyStatus || made.checksumItem != read.ChecksumVerifyItem
        || made.referSameFile != read.referSameFile)
        return false;
    static const TLeafExtras none;
    return !read.HasExtras() || sameExtrasMarks(none, read.Extras());
}

bool sameLeafAsRead(const TLeafInfo& made, const TLeafInfo& read)
{
    const auto& same = sameReadLeafText;
    if (!same(made.ID, read.ID) || !same(made.operation, read.operation) || !same(made.xlink_href, read.xlink_href)
        || !made.SameChecksumAs(read) || !same(made.title, read.title) || !same(made.modified_file, read.modified_file)
        || !same(made.containerFile, read.containerFile) || !same(made.SectionNodeName, read.SectionNodeName)
        || !same(made.SectionValue, read.SectionValue) || made.SubmInfo != read.SubmInfo
        || !same(made.OwnerFileName, read.OwnerFileName) || !same(made.url, read.url) || !made.SameLocationAs(read)
        || made.StudySection != read.StudySection)
        return false;
    // The recurring texts: shared with the reading's record when they are the same.
    return made.SharesTextsWith(read) || made.SharedTexts() == read.SharedTexts();
}

// The names of `attributes` as written, in their order.
QVarLengthArray<QString, 16> namesOf(const xml::Node::AttributeViews& attributes)
{
    QVarLengthArray<QString, 16> names;
    for (const xml::AttributeView& attribute : attributes) names.append(attribute.name());
    return names;
}

// The attributes of a leaf element its record keeps.
enum LeafAttribute {
    laID,
    laOperation,
    laHref,
    laChecksum,
    laChecksumType,
    laXlinkType,
    laModifiedFile,
    laModifiedLeaf,
    laAbsUrl,
    laApplicationVersion,
    laVersion,
    laFontLibrary,
    laKeywords,
    laXlinkRole,
    laXlinkShow,
    laXlinkActuate,
    laXmlLang,
    laContainerFile,
    laCount
};
constexpr QLatin1StringView kLeafAttributeNames[laCount] = {
    QLatin1StringView("ID"),
    QLatin1StringView("operation"),
    QLatin1StringView("xlink:href"),
    QLatin1StringView("checksum"),
    QLatin1StringView("checksum-type"),
    QLatin1StringView("xlink:type"),
    QLatin1StringView("modified-file"),
    QLatin1StringView("modified-leaf"),
    QLatin1StringView("abs_url"),
    QLatin1StringView("application-version"),
    QLatin1StringView("version"),
    QLatin1StringView("font-library"),
    QLatin1StringView("keywords"),
    QLatin1StringView("xlink:role"),
    QLatin1StringView("xlink:show"),
    QLatin1StringView("xlink:actuate"),
    QLatin1StringView("xml:lang"),
    QLatin1StringView("container_file"),
};

// Which of them an attribute written `name` is (names compared exactly); -1 for none.
int leafAttributeOf(const QString& name)
{
    for (int a = 0; a < laCount; ++a)
        if (name == kLeafAttributeNames[a]) return a;
    return -1;
}

} // namespace

QString GetHrefFolder(const QString& Path)
{
    const QString p = paths::ToDiskPath(Path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

xml::Node FindSectionAncestor(const xml::Node& Node)
{
    if (!Node) return {};
    for (xml::Node p = Node.parent(); p && p.isElement(); p = p.parent())
        if (p.name().compare(QLatin1String("leaf"), Qt::CaseInsensitive) != 0) return p;
    return {};
}

xml::Node TApplicationReader::SectionAncestorOf(const xml::Node& leaf)
{
    if (m_containerChecksKept == 0 || !leaf) return FindSectionAncestor(leaf);
    // As FindSectionAncestor, but every holder passed on the way up is noted with the
    // answer, which is the same for everything it holds.
    thread_local std::vector<const void*> holders;
    holders.clear();
    xml::Node found;
    for (xml::Node p = leaf.parent(); p && p.isElement(); p = p.parent()) {
        if (p.name().compare(QLatin1String("leaf"), Qt::CaseInsensitive) != 0) {
            found = p;
            break;
        }
        if (const auto known = m_sectionOfHolder.constFind(p.raw()); known != m_sectionOfHolder.cend()) {
            found = known.value();
            break;
        }
        holders.push_back(p.raw());
    }
    for (const void* holder : holders) m_sectionOfHolder.insert(holder, found);
    return found;
}

QString ExtractCountryTag(const QString& Text)
{
    static const QString open = QStringLiteral("[country: ");
    const int start = Text.indexOf(open);
    if (start < 0) return {};
    const int from = start + open.size();
    const int end = Text.indexOf(QLatin1Char(']'), from);
    if (end < 0) return {};
    return Text.mid(from, end - from);
}

bool TApplicationReader::ContainerFileExists(const QString& path)
{
    // All leaves of one document name the same container: ask the file system once.
    TSequenceRead* read = TSequenceReadScope::Current();
    if (!read && m_containerChecksKept > 0) {
        const auto known = m_containerExists.constFind(path);
        if (known != m_containerExists.cend()) return *known;
        const bool exists = QFileInfo::exists(paths::ResolveCaseInsensitive(path));
        m_containerExists.insert(path, exists);
        return exists;
    }
    QString& lastPath = read ? read->LastContainerPath : m_lastContainerPath;
    bool& lastExists = read ? read->LastContainerExists : m_lastContainerExists;
    if (path != lastPath) {
        lastPath = path;
        lastExists = QFileInfo::exists(paths::ResolveCaseInsensitive(path));
    }
    return lastExists;
}

TApplicationReader::TLeafFileMemo& TApplicationReader::LeafFileMemo(const QString& text)
{
    // The leaves of one file often come one after the other; their texts are then handed out
    // shared, and the last file is found by address.
    if (m_lastLeafFile && text.constData() == m_lastLeafFileText.constData()
        && text.size() == m_lastLeafFileText.size())
        return *m_lastLeafFile;
    const QString& folder = BackboneInfoManager->BackbonePath;
    const QString& ectdNum = BackboneInfoManager->EctdNum;
    if (folder != m_leafFilesFolder || ectdNum != m_leafFilesEctdNum) {
        m_leafFiles.clear();
        m_leafFilesFolder = folder;
        m_leafFilesEctdNum = ectdNum;
    }
    m_lastLeafFile = &m_leafFiles[text];
    m_lastLeafFileText = text;
    return *m_lastLeafFile;
}

TSubmissionInfo* TApplicationReader::GetSubmissionByContainerFile(const QString& ContainerFileName) const
{
    // A view's walk meets the leaves of each file many times over: the answer is kept per file.
    if (m_containerChecksKept <= 0 || TSequenceReadScope::Current() || !ApplicationInfo)
        return ::GetSubmissionByContainerFile(m_document, ContainerFileName);
    if (m_containerOwnersListVersion != ApplicationInfo->GetSubmissionListVersion()) {
        m_containerOwners.clear();
        m_containerOwnersListVersion = ApplicationInfo->GetSubmissionListVersion();
    }
    const auto known = m_containerOwners.constFind(ContainerFileName);
    if (known != m_containerOwners.cend()) return *known;
    TSubmissionInfo* owner = ::GetSubmissionByContainerFile(m_document, ContainerFileName);
    m_containerOwners.insert(ContainerFileName, owner);
    return owner;
}

TSubmissionInfo* GetSubmissionByContainerFile(const TOpenedApplication& Document, const QString& ContainerFileName)
{
    const TApplicationInfo* ApplicationInfo = Document.ApplicationInfo;
    const TBackboneInfoManager* BackboneInfoManager = Document.BackboneInfoManager;
    const QString relative =
        GetRelativePathFromURL(paths::ToDocumentPath(ContainerFileName), BackboneInfoManager->EctdNum);
    if (relative.isEmpty()) return nullptr;

    // Every leaf asks this while a folder is read: an index of the sequences' own files by their
    // relative paths answers at once. The first sequence in list order wins, as a scan of the
    // list would give. While a folder is read the list only grows at its end: the sequences
    // already indexed stay and only the new ones are added; any other change rebuilds it.
    const auto& list = ApplicationInfo->GetSubmissionList();
    std::lock_guard<std::mutex> lock(Document.ContainerIndexMutex);
    TOpenedApplication::TContainerIndex& index = Document.ContainerIndex;
    auto addFilesOf = [&](TSubmissionInfo* s) {
        if (!s) return;
        auto add = [&](const QString& file) {
            const QString key =
                GetRelativePathFromURL(paths::ToDocumentPath(file), BackboneInfoManager->EctdNum).toLower();
            if (!index.byRelativePath.contains(key)) index.byRelativePath.insert(key, s);
        };
        if (s->BackboneInfo) add(s->BackboneInfo->BackboneUrl);
        if (!s->RegionXmlFileName.isEmpty()) add(s->RegionXmlFileName);
    };
    const bool unchanged =
        index.count == list.size() && (list.empty() || (index.first == list.front() && index.last == list.back()));
    if (!unchanged) {
        const bool grewAtEnd = index.count > 0 && index.count < list.size() && index.first == list.front()
            && index.last == list[index.count - 1];
        std::size_t from = index.count;
        if (!grewAtEnd) {
            index.byRelativePath.clear();
            from = 0;
        }
        for (std::size_t i = from; i < list.size(); ++i) addFilesOf(list[i]);
        index.count = list.size();
        index.first = list.empty() ? nullptr : list.front();
        index.last = list.empty() ? nullptr : list.back();
    }
    return index.byRelativePath.value(relative.toLower(), nullptr);
}

TLeafInfo* TApplicationReader::ParseLeafNode(xml::Node Node, TSubmissionInfo* SubmInfo)
{
    TMadeLeaf made;
    const bool ahead = m_leavesAhead && Node && m_leavesAhead->Take(Node, SubmInfo, made);
    if (!ahead) made = MakeLeafRecord(Node, SubmInfo);
    // A view's leaf that comes out the same as the record the reading made of it shares that
    // record instead of keeping a copy. Made ahead, the copy is freed off this thread.
    if (made.read && (made.readCompared ? made.sameAsRead : sameLeafAsRead(*made.leaf, *made.read))
        && (made.marks ? sameMarksAs(*made.marks, *made.read) : sameLeafMarks(*made.leaf, *made.read))) {
        if (ahead) m_leavesAhead->Drop(std::move(made.leaf));
        return made.read;
    }
    // Answered ahead as the reading's record, which the window has marked since: a record of its
    // own after all.
    if (!made.leaf) made = MakeLeafRecord(Node, SubmInfo);
    return ReadingStore().Adopt(std::move(made.leaf));
}

std::size_t TApplicationReader::TAddressesHash::operator()(const TBareLeafSection& key) const
{
    return qHashMulti(0, key.section, key.madeFor);
}

// A thinned leaf without attributes or title takes every text of its own (ID, operation,
// reference, checksum, title, modified file, location) from the reading's record as it stands.
// Of the rest of its record, the section name and title and the country follow from its section
// and the sequence it is made for, the recurring texts from those of the reading's record and the
// element's name, and the file, owner and location from the file of the reading's record and the
// sequence it is made for: where each is as for a leaf made before whose record came out as its
// reading's, so is the outcome.
std::optional<TApplicationReader::TBareLeafKeys>
TApplicationReader::BareLeafKeys(const xml::Node& Node, const TLeafInfo* read, TSubmissionInfo* SubmInfo)
{
    static const xml::Name kTitle(QStringLiteral("title"));
    // A record with extras, or a study, or without a reference (so without the reading's
    // location), is made.
    if (!read || read->HasExtras() || read->StudySection || read->containerFile.isEmpty()
        || QStringView(read->xlink_href).trimmed().isEmpty() || !Node.isElementWithoutAttributes()
        || Node.firstChildElement(kTitle))
        return std::nullopt;
    // The file's texts are hashed by where they lie: the records of one file's leaves share them.
    // Equal texts apart only miss (the leaf is then made); a hit is compared in full.
    return TBareLeafKeys{TBareLeafSection{SectionAncestorOf(Node).raw(), SubmInfo},
                         qHashMulti(0, SubmInfo, read->SubmInfo, read->containerFile.constData(),
                                    read->containerFile.size(), read->OwnerFileName.constData(),
                                    read->OwnerFileName.size())};
}

bool TApplicationReader::MadeLikeALeafBefore(const xml::Node& Node, TSubmissionInfo* SubmInfo, TMadeLeaf& made)
{
    if (m_bareLeafSections.empty() || m_bareLeafFiles.empty()) return false;
    TLeafInfo* read = ThinnedLeafRecord(Node);
    const auto keys = BareLeafKeys(Node, read, SubmInfo);
    if (!keys) return false;
    const auto file = m_bareLeafFiles.find(keys->file);
    if (file == m_bareLeafFiles.end() || file->second.madeFor != SubmInfo || file->second.owner != read->SubmInfo
        || !sameReadLeafText(read->containerFile, file->second.containerFile)
        || !sameReadLeafText(read->OwnerFileName, file->second.ownerFile))
        return false;
    const auto section = m_bareLeafSections.find(keys->section);
    if (section == m_bareLeafSections.end()) return false;
    const TBareLeafSectionTexts& texts = section->second;
    if (!sameReadLeafText(read->SectionNodeName, texts.sectionName)
        || !sameReadLeafText(read->SectionValue, texts.sectionTitle) || !(read->SharedTexts() == texts.texts)
        || Node.name() != texts.elementName)
        return false;
    made = TMadeLeaf();
    made.read = read;
    made.readCompared = true;
    made.sameAsRead = true;
    made.marks = TMadeLeaf::Marks{};
    return true;
}

void TApplicationReader::NoteMadeLeaf(const xml::Node& Node, TSubmissionInfo* SubmInfo, const TMadeLeaf& made)
{
    const TLeafInfo* read = made.read;
    if (!read || !made.leaf || ThinnedLeafRecord(Node) != read) return;
    const auto keys = BareLeafKeys(Node, read, SubmInfo);
    if (!keys) return;
    // The location taken from the reading's record (of the same file), no extras and the marks of
    // a new record.
    const TLeafInfo& leaf = *made.leaf;
    if (made.sameAsRead && !leaf.HasExtras() && sameReadLeafText(leaf.containerFile, read->containerFile)
        && leaf.ChecksumVerifyStatus == cvsUnverified && leaf.ChecksumVerifyItem == cviLeafFile && !leaf.referSameFile
        && !leaf.StudySection) {
        m_bareLeafSections.insert_or_assign(
            keys->section,
            TBareLeafSectionTexts{Node.name(), read->SectionNodeName, read->SectionValue, read->SharedTexts()});
        m_bareLeafFiles.insert_or_assign(
            keys->file, TBareLeafFile{SubmInfo, read->SubmInfo, read->containerFile, read->OwnerFileName});
    } else {
        // Either may be what differs.
        m_bareLeafSections.erase(keys->section);
        m_bareLeafFiles.erase(keys->file);
    }
}

void CompareWithRead(TMadeLeaf& made)
{
    made.readCompared = made.leaf && made.read;
    made.sameAsRead = made.readCompared && sameLeafAsRead(*made.leaf, *made.read);
    if (made.sameAsRead && !made.leaf->HasExtras())
        made.marks =
            TMadeLeaf::Marks{made.leaf->ChecksumVerifyStatus, made.leaf->ChecksumVerifyItem, made.leaf->referSameFile};
}

TMadeLeaf TApplicationReader::MakeLeafRecord(xml::Node Node, TSubmissionInfo* SubmInfo)
{
    TMadeLeaf made;
    made.leaf = std::make_unique<TLeafInfo>();
    TLeafInfo* leaf = made.leaf.get();
    if (!Node) {
        leaf->SubmInfo = SubmInfo;
        return made;
    }
    const QString& ectdNum = BackboneInfoManager->EctdNum;

    // Every attribute is listed once (namespace declarations first) and read in place: only the
    // values the record keeps become texts.
    xml::Node::AttributeViews attributes = Node.attributeViews();
    QVarLengthArray<QString, 16> names = namesOf(attributes);
    // Each attribute the record keeps, found in one pass: the first one written with its name.
    // Names come shared, the same name at the same address leaf after leaf, so which one a name
    // is, is kept by address.
    // Kept as indexes in `attributes`, which stay valid when an attribute is appended.
    std::array<qsizetype, laCount> kept{};
    const auto findKept = [&names, &kept] {
        kept.fill(-1);
        thread_local TextAddressMemo<int> attributeByAddress;
        for (qsizetype k = 0; k < names.size(); ++k) {
            const int* which = attributeByAddress.find(names[k]);
            if (!which) which = &attributeByAddress.insert(names[k], leafAttributeOf(names[k]));
            if (*which >= 0 && kept[std::size_t(*which)] < 0) kept[std::size_t(*which)] = k;
        }
    };
    findKept();

    // The file that holds the element, asked for only where no container file names it. A leaf
    // copied into another document keeps naming it.
    std::optional<QString> documentFileKnown;
    const auto documentFile = [&documentFileKnown, &Node]() -> const QString& {
        if (!documentFileKnown) documentFileKnown = Node.documentFileName();
        return *documentFileKnown;
    };
    static const xml::Name kContainerFile(QStringLiteral("container_file"));
    static const xml::Name kTitle(QStringLiteral("title"));
    QString containerPath;
    const bool keptChecks = m_containerChecksKept > 0 && !TSequenceReadScope::Current();
    // A thinned leaf carries the reading's record of it, which holds what the element gave up.
    TLeafInfo* const thinned = ThinnedLeafRecord(Node);
    if (thinned && kept[laContainerFile] < 0) {
        containerPath = thinned->containerFile;
    } else if (kept[laContainerFile] >= 0) {
        const xml::AttributeView* container = &attributes[kept[laContainerFile]];
        // The leaves of one file mostly come one after the other: the file met last is compared
        // in place before a text of the name is made.
        const bool sameAsLast = keptChecks && m_lastLeafFile && container->holds(m_lastLeafFileText)
            && BackboneInfoManager->BackbonePath == m_leafFilesFolder
            && BackboneInfoManager->EctdNum == m_leafFilesEctdNum;
        containerPath = sameAsLast ? m_lastLeafFileText : container->repeatedValue();
    } else if (TSequenceRead* read = TSequenceReadScope::Current();
               read && read->ContainersUnwrittenIn && Node.belongsTo(*read->ContainersUnwrittenIn)) {
        containerPath = documentFile();
        read->UnwrittenContainers.push_back(Node.raw());
    } else {
        containerPath = documentFile();
        Node.setAttribute(kContainerFile, containerPath);
        // Written after the attributes listed: only that one is named anew.
        attributes = Node.attributeViews();
        if (attributes.size() == names.size() + 1) {
            // The others keep their places; the new one is the only one so named.
            names.append(attributes.back().name());
            kept[laContainerFile] = attributes.size() - 1;
        } else {
            names = namesOf(attributes);
            findKept();
        }
    }
    // What follows from the file is worked out for the first leaf of it a view's walk meets.
    TLeafFileMemo* memo = keptChecks ? &LeafFileMemo(containerPath) : nullptr;
    bool hasContainer = false;
    if (memo && memo->valid) {
        leaf->containerFile = memo->written;
        hasContainer = memo->hasContainer;
        containerPath = memo->path;
    } else {
        leaf->containerFile = ShareReadValue(containerPath);
        // The sequence the container file belongs to.
        hasContainer = !containerPath.trimmed().isEmpty();
        if (hasContainer && !ContainerFileExists(containerPath))
            containerPath = paths::WithTrailingSlash(BackboneInfoManager->BackbonePath)
                + paths::ToDiskPath(GetRelativePathFromURL(containerPath, ectdNum));
        if (memo) {
            memo->valid = true;
            memo->written = leaf->containerFile;
            memo->hasContainer = hasContainer;
            memo->path = containerPath;
        }
    }
    const auto find = [&kept, &attributes](LeafAttribute attribute) -> const xml::AttributeView* {
        return kept[attribute] >= 0 ? &attributes[kept[attribute]] : nullptr;
    };
    // The values of their own (IDs, references, checksums) are made as they stand.
    const auto value = [&find](LeafAttribute name) {
        const xml::AttributeView* found = find(name);
        return found ? found->value() : QString();
    };
    // The values that repeat from leaf to leaf are held once.
    const auto shared = [&find](LeafAttribute name) {
        const xml::AttributeView* found = find(name);
        return found ? ShareReadValue(*found) : QString();
    };
    leaf->ID = thinned && !find(laID) ? thinned->ID : value(laID);
    TLeafSharedTexts texts;
    GetLeafAttributeSuffix(attributes, names, texts.parentSecProperties);
    texts.parentSecProperties = ShareReadValue(texts.parentSecProperties);
    leaf->operation = thinned && !find(laOperation) ? thinned->operation : shared(laOperation);
    // A thinned leaf (merged from what the reading kept) takes what it gave up from the record the
    // reading made of it; the same document, named the same way.
    TLeafInfo* read = nullptr;
    if (thinned) {
        read = thinned;
    } else if (m_readLeaves && memo) {
        if (memo->readLeavesSet != m_readLeavesSet) {
            memo->readLeavesSet = m_readLeavesSet;
            memo->readLeavesOfFile = m_readLeaves->FileRecords(leaf->containerFile);
        }
        read = memo->readLeavesOfFile ? memo->readLeavesOfFile->value(leaf->ID, nullptr) : nullptr;
    } else if (m_readLeaves) {
        read = m_readLeaves->Find(leaf->containerFile, leaf->ID);
    }
    const xml::AttributeView* href = find(laHref);
    if (read && (read->operation != leaf->operation || (href && !href->holds(read->xlink_href)))) read = nullptr;
    // A text the element holds as the reading's record holds it is taken from the record: no
    // text of its own is made, and the records are then compared by address.
    if (read) leaf->ID = read->ID; // found by it
    const auto asRead = [read](const xml::AttributeView* found, const QString& fromRead,
                               QString (*made)(const xml::AttributeView&)) {
        if (!found) return read ? fromRead : QString();
        return read && found->holds(fromRead) ? fromRead : made(*found);
    };
    const auto madeShared = [](const xml::AttributeView& found) { return ShareReadValue(found); };
    const auto given = [&find, &asRead, &madeShared, read](LeafAttribute name,
                                                           const QString& (TLeafInfo::*field)() const) {
        return asRead(find(name), read ? (read->*field)() : QString(), madeShared);
    };
    leaf->xlink_href = read ? read->xlink_href : href ? href->value() : QString(); // a reference read holds
    if (const xml::AttributeView* checksum = find(laChecksum)) {
        if (const QByteArrayView written = checksum->plainUtf8(); written.data())
            leaf->SetChecksumFromUtf8(written);
        else
            leaf->SetChecksum(checksum->value());
    } else if (read)
        leaf->SetChecksum(read->checksum());
    texts.checksum_type = given(laChecksumType, &TLeafInfo::checksum_type);
    texts.xlink_type = given(laXlinkType, &TLeafInfo::xlink_type);
    const xml::AttributeView* modifiedFile = find(laModifiedFile);
    if (!modifiedFile) modifiedFile = find(laModifiedLeaf);
    leaf->modified_file = modifiedFile && read && modifiedFile->holds(read->modified_file) ? read->modified_file
        : modifiedFile                                                                     ? modifiedFile->value()
        : thinned                                                                          ? thinned->modified_file
                                                                                           : QString();
    leaf->url = value(laAbsUrl);
    const xml::Node title = Node.firstChildElement(kTitle);
    leaf->title = title || !read ? withoutLineBreaks(title.text()) : read->title;
    texts.elementName = ShareReadValue(Node.name());
    texts.application_version = given(laApplicationVersion, &TLeafInfo::application_version);
    // Held apart from the leaf: stored only when there is one, so most leaves get no extras.
    if (QString version = shared(laVersion); !version.isEmpty()) leaf->EditExtras().version = std::move(version);
    TLeafRareAttributes& rare = texts.rare;
    rare.font_library = shared(laFontLibrary);
    rare.keywords = shared(laKeywords);
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString& name = names[k];
        if (!name.isEmpty() && name.back() == QLatin1Char('k')
            && (name == QLatin1String("xlink") || name.endsWith(QLatin1String(":xlink")))) {
            rare.xmlns_xlink = ShareReadValue(attributes[k].repeatedValue());
            break;
        }
    }
    rare.xlink_role = shared(laXlinkRole);
    rare.xlink_show = shared(laXlinkShow);
    rare.xlink_actuate = shared(laXlinkActuate);
    rare.xml_lang = shared(laXmlLang);
    leaf->SetSharedTexts(std::move(texts), read);

    const xml::Node section = SectionAncestorOf(Node);
    const QString sectionName = section.name();
    leaf->SectionNodeName = ShareReadValue(sectionName);

    // The country of a country-specific section.
    try {
        xml::Node countrySection;
        if (section && isCountrySectionName(sectionName))
            countrySection = section;
        else if (section && sectionName == QLatin1String("node-extension")
                 && ApplicationRegionForReader(*this) == QLatin1String("eu") && isCountrySection(section.parent()))
            countrySection = section.parent();
        if (countrySection) {
            const QString country = countrySection.attribute(QStringLiteral("country"));
            if (!country.trimmed().isEmpty())
                leaf->EditExtras().SectionSpecificCountry =
                    ShareReadValue(GetDestinationCodeDisp(*UserSettings, country));
            else if (ApplicationRegionForReader(*this) == QLatin1String("eu"))
                leaf->EditExtras().SectionSpecificCountry =
                    ShareReadValue(ExtractCountryTag(leaf->parentSecProperties()));
        }
    } catch (const std::exception&) {
        if (leaf->HasExtras()) leaf->EditExtras().SectionSpecificCountry.clear();
    }

    QString region;
    if (SubmInfo)
        region = SubmInfo->Region;
    else if (BackboneInfoManager->BackboneType != btApplication)
        region = LastSequenceForReader(*this) ? LastSequenceForReader(*this)->Region : QString();
    else
        region = ApplicationRegionForReader(*this);
    if (memo) {
        TLastSectionTitle& last = m_lastSectionTitle;
        if (!last.set || last.tagName != leaf->SectionNodeName || last.region != region) {
            last.set = true;
            last.tagName = leaf->SectionNodeName;
            last.region = region;
            last.title = GetTitleFromTitleList(leaf->SectionNodeName, region, false);
        }
        leaf->SectionValue = last.title;
    } else {
        leaf->SectionValue = ShareReadValue(GetTitleFromTitleList(leaf->SectionNodeName, region, false));
    }

    // Where the document lies. The location is worked out as written and never opened here.
    if (read && !leaf->xlink_href.trimmed().isEmpty() && !leaf->containerFile.isEmpty()
        && read->containerFile == leaf->containerFile) {
        // Worked out by the reading from the same file and reference: shared with its record.
        leaf->SetLocationOf(*read);
    } else if (!leaf->xlink_href.trimmed().isEmpty()) {
        // Every leaf of a document has the same folder: worked out once for them.
        const QString& holder = leaf->containerFile.isEmpty() ? documentFile() : leaf->containerFile;
        thread_local LastTextMemo<TAbsolutePathBase> lastFolder;
        const TAbsolutePathBase& baseFolder =
            lastFolder.get(holder, [](const QString& path) { return TAbsolutePathBase(GetHrefFolder(path)); });
        // Every leaf keeps them, at their size, for the whole open.
        leaf->url = GetAbsolutePathEx(baseFolder, leaf->xlink_href);
        leaf->url.squeeze();
        leaf->SetOriginalURL(leaf->url);
        leaf->SetRelativePathOfUrl(ectdNum);
    }

    if (memo && read) {
        // The same texts as the reading's record, shared with it: compared at once below.
        if (read->containerFile.constData() != memo->written.constData() && read->containerFile == memo->written)
            memo->written = leaf->containerFile = read->containerFile;
        if (read->OwnerFileName.constData() != memo->path.constData() && read->OwnerFileName == memo->path)
            memo->path = containerPath = read->OwnerFileName;
    }
    leaf->OwnerFileName = memo ? containerPath : ShareReadValue(containerPath);
    if (hasContainer && memo && ApplicationInfo) {
        // As ResolveLeafOwner finds it, for the sequence list as it stands.
        const std::uint64_t listVersion = ApplicationInfo->GetSubmissionListVersion();
        if (!memo->ownerKnown || memo->ownerListVersion != listVersion) {
            memo->owner = GetSubmissionByContainerFile(containerPath);
            memo->ownerListVersion = listVersion;
            memo->ownerKnown = true;
        }
        leaf->SubmInfo = memo->owner ? memo->owner : SubmInfo;
    } else if (hasContainer) {
        ResolveLeafOwner(*this, leaf, containerPath, SubmInfo);
    } else {
        leaf->SubmInfo = SubmInfo;
    }
    leaf->Status = TLeafInfo::StatusNotWorkedOut;
    made.read = read;
    return made;
}

void TApplicationReader::GetLeafAttributeSuffix(const xml::Node& Node, QString& Text)
{
    Text.clear();
    if (!Node) return;
    const xml::Node::AttributeViews attributes = Node.attributeViews();
    const QVarLengthArray<QString, 16> names = namesOf(attributes);
    GetLeafAttributeSuffix(attributes, names, Text);
}

void TApplicationReader::GetLeafAttributeSuffix(const xml::Node::AttributeViews& attributes,
                                                const QVarLengthArray<QString, 16>& names, QString& Text)
{
    Text.clear();
    // Every leaf asks about the same few attribute names: the answers are kept per thread for as
    // long as the settings hold the same list.
    struct LeftOut {
        QStringList list;
        Qt::CaseSensitivity cs = Qt::CaseInsensitive;
        QHash<QString, bool> byName;
        TextAddressMemo<bool> byAddress; // names read from documents come at the same address
    };
    thread_local LeftOut known;
    const StringList& left = UserSettings->LeafAttrList;
    if (known.list != left.items() || known.cs != left.caseSensitivity()) {
        known.list = left.items();
        known.cs = left.caseSensitivity();
        known.byName.clear();
        known.byAddress.clear();
    }
    for (qsizetype k = attributes.size() - 1; k >= 0; --k) {
        const QString& name = names[k];
        const bool* leftOut = known.byAddress.find(name);
        if (!leftOut) {
            auto byName = known.byName.constFind(name);
            if (byName == known.byName.cend()) byName = known.byName.insert(name, left.indexOf(name.toLower()) >= 0);
            leftOut = &known.byAddress.insert(name, *byName);
        }
        if (*leftOut) continue;
        QString value = attributes[k].value();
        if (name.compare(QLatin1String("country"), Qt::CaseInsensitive) == 0)
            value = GetDestinationCodeDisp(*UserSettings, value);
        else if (name.compare(QLatin1String("xml:lang"), Qt::CaseInsensitive) == 0)
            value = GetLanguageDisp(*UserSettings, value);
        Text += QStringLiteral(" [") + name + QStringLiteral(": ") + value + QLatin1Char(']');
    }
}
