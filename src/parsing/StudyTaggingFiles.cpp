// Reading study tagging files (DTD versions 2.2 and 1.0) into TSTFLeafInfo, and "study"
// elements of a sequence's XML into TStudySection.
//
// A study tagging file is read as a whole or not at all: the objects made while reading one go
// into the model store only when the file was read; a file that fails leaves nothing behind.

#include "parsing/ApplicationReader.h"

#include "foundation/DisplayLookups.h"

#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/DocumentLocation.h"
#include "parsing/LeafHrefScope.h"
#include "parsing/SequenceReadScope.h"
#include "parsing/ReadingHelpers.h"

#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString kStudyDocuments = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);

// Content blocks nested deeper than this are not read (the XML loader already refuses far
// deeper documents; this keeps the reader's recursion bounded on its own).
constexpr int kMaxContentBlockDepth = 200;

// Objects made while one study tagging file is being read. While a scope is open on this
// thread, new study objects are held here; Commit hands them to the model store, and whatever
// is still held when the scope closes is freed.
class PendingObjects {
public:
    PendingObjects() : m_previous(s_current) { s_current = this; }
    ~PendingObjects() { s_current = m_previous; }
    PendingObjects(const PendingObjects&) = delete;
    PendingObjects& operator=(const PendingObjects&) = delete;

    // A new object, held by the scope open on this thread, else made in `store`.
    template <class T> static T* New(TModelStore& store)
    {
        if (!s_current) return store.New<T>();
        auto object = std::make_unique<T>();
        T* raw = object.get();
        s_current->m_objects.push_back(std::move(object));
        return raw;
    }

    void Commit(TModelStore& store)
    {
        for (auto& object : m_objects) store.Adopt(std::move(object));
        m_objects.clear();
    }

private:
    std::vector<std::unique_ptr<TModelObject>> m_objects;
    PendingObjects* m_previous;
    static thread_local PendingObjects* s_current;
};

thread_local PendingObjects* PendingObjects::s_current = nullptr;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// "ich-e3" is stored as "ich" and "fda" as "us"; other info-types stay as written.
QString normalisedInfoType(const QString& infoType)
{
    if (infoType == QLatin1String("ich-e3")) return QStringLiteral("ich");
    if (infoType == QLatin1String("fda")) return QStringLiteral("us");
    return infoType;
}

// The text directly inside an element, without that of its child elements (a file tag holds
// its value beside its properties).
QString ownText(const xml::Node& node)
{
    QString text;
    for (const xml::Node& child : node.children())
        if (child.isText()) text += child.text();
    return text;
}

QString orStudyDocuments(const QString& text) { return text.isEmpty() ? kStudyDocuments : text; }

// Where a failing element stands, for the error message.
QString elementPlace(const xml::Node& node)
{
    QString place = node.name();
    for (xml::Node p = node.parent(); p && p.isElement(); p = p.parent()) place = p.name() + QLatin1Char('/') + place;
    return place;
}

} // namespace

// ---- Shared element readers --------------------------------------------------------------------

bool isCategoryExitsInCategoryList(const std::vector<TSTFCategory*>& ACategoryList, const TSTFCategory* ACategory)
{
    if (!ACategory) return false;
    for (const TSTFCategory* c : ACategoryList)
        if (c && c->Name == ACategory->Name && c->InfoType == ACategory->InfoType && c->Value == ACategory->Value)
            return true;
    return false;
}

TSTFProperty* TApplicationReader::ParseSTFPropertyNode(const xml::Node& Node)
{
    if (!Node || Node.name() != QLatin1String("property")) return nullptr;
    for (const char* required : {"name", "info-type"})
        if (!Node.hasAttribute(QLatin1String(required)))
            fail(QStringLiteral("Attribute \"%1\" is missing on %2").arg(QLatin1String(required), elementPlace(Node)));
    auto* property = PendingObjects::New<TSTFProperty>(ReadingStore());
    property->Name = Node.attribute(QStringLiteral("name"));
    property->InfoType = Node.attribute(QStringLiteral("info-type"));
    property->Value = Node.text();
    return property;
}

TSTFFileTag* TApplicationReader::ParseSTFFileTagNode(const xml::Node& Node)
{
    if (!Node) return nullptr;
    const QString name = Node.name();
    if (name != QLatin1String("file-tag") && name != QLatin1String("leaf-tag")) return nullptr;
    auto* tag = PendingObjects::New<TSTFFileTag>(ReadingStore());
    tag->Name = Node.attribute(QStringLiteral("name"));
    tag->InfoType = Node.hasAttribute(QStringLiteral("info-type"))
        ? normalisedInfoType(Node.attribute(QStringLiteral("info-type")))
        : kStudyDocuments;
    tag->Value = ownText(Node);
    for (const xml::Node& child : Node.childElements(QStringLiteral("property")))
        tag->STFPropertyList.push_back(ParseSTFPropertyNode(child));
    return tag;
}

TSTFCategory* TApplicationReader::ParseSTFCategoryNode(const xml::Node& Node)
{
    if (!Node || Node.name() != QLatin1String("category")) return nullptr;
    auto attributeOrStandIn = [&](const QString& attribute) {
        return Node.hasAttribute(attribute) ? Node.attribute(attribute) : kStudyDocuments;
    };
    auto* category = PendingObjects::New<TSTFCategory>(ReadingStore());
    category->Name = attributeOrStandIn(QStringLiteral("name"));
    category->InfoType = attributeOrStandIn(QStringLiteral("info-type"));
    category->Value = Node.text();
    return category;
}

// ---- Study tagging files -----------------------------------------------------------------------

void TApplicationReader::ParseDocContentNode(const xml::Node& Node, std::vector<TSTFDocContent*>& DocContentList,
                                             TSTFContentBlock* ParentContentBlock)
{
    if (!Node || Node.name() != QLatin1String("doc-content")) return;
    auto* content = PendingObjects::New<TSTFDocContent>(ReadingStore());
    if (Node.hasAttribute(QStringLiteral("xlink:href"))) {
        const QString href = Node.attribute(QStringLiteral("xlink:href"));
        content->LinkHref = href;
        content->RelativeLinkHref = href;
        const QString owner = Node.documentFileName();
        content->LinkLeafInfo = GetLeafInfoByHref(owner, href);
        if (!content->LinkLeafInfo && !href.trimmed().isEmpty())
            WriteLog(QStringLiteral("STF document reference not found: \"%1\" in %2").arg(href, owner));
    }
    for (const xml::Node& child : Node.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("title"))
            content->title = child.text();
        else if (name == QLatin1String("property"))
            content->STFPropertyList.push_back(ParseSTFPropertyNode(child));
        else if (name == QLatin1String("file-tag"))
            content->STFFileTagList.push_back(ParseSTFFileTagNode(child));
    }
    content->ParentContentBlock = ParentContentBlock;
    DocContentList.push_back(content);
}

namespace {

// The reader of one "content-block" element and, depth first, of the blocks inside it.
void readContentBlock(TApplicationReader& parser, const xml::Node& node,
                      std::vector<TSTFContentBlock*>& ContentBlockList, std::vector<TSTFDocContent*>& DocContentList,
                      int depth)
{
    if (!node || node.name() != QLatin1String("content-block")) return;
    if (depth > kMaxContentBlockDepth) {
        WriteLog(QStringLiteral("STF content blocks nested deeper than %1 levels are not read: %2")
                     .arg(kMaxContentBlockDepth)
                     .arg(node.documentFileName()));
        return;
    }
    auto* block = PendingObjects::New<TSTFContentBlock>(parser.ReadingStore());
    for (const xml::Node& child : node.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("block-title"))
            block->BlockTitle = child.text();
        else if (name == QLatin1String("property"))
            block->STFPropertyList.push_back(parser.ParseSTFPropertyNode(child));
        else if (name == QLatin1String("file-tag"))
            block->STFFileTagList.push_back(parser.ParseSTFFileTagNode(child));
        else if (name == QLatin1String("doc-content"))
            parser.ParseDocContentNode(child, DocContentList, block);
        else if (name == QLatin1String("content-block"))
            readContentBlock(parser, child, ContentBlockList, DocContentList, depth + 1);
    }
    // After its children: a nested block stands before the block that encloses it.
    ContentBlockList.push_back(block);
}

// The identifier and document parts shared by both versions.
struct VersionNames {
    QLatin1String identifier;
    QLatin1String studyId;
    QLatin1String document;
    bool normaliseCategoryInfoType;
};

TSTFLeafInfo* readStudyFile(TApplicationReader& parser, const xml::Node& rootNode, bool HeaderOnly,
                            const VersionNames& names)
{
    auto* info = PendingObjects::New<TSTFLeafInfo>(parser.ReadingStore());
    for (const xml::Node& part : rootNode.childElements()) {
        const QString partName = part.name();
        if (partName == names.identifier) {
            for (const xml::Node& child : part.childElements()) {
                const QString name = child.name();
                if (name == QLatin1String("title")) {
                    info->STFTitle = child.text();
                } else if (name == names.studyId) {
                    info->STFStudyID = child.text();
                } else if (name == QLatin1String("category")) {
                    for (const char* required : {"name", "info-type"})
                        if (!child.hasAttribute(QLatin1String(required)))
                            fail(QStringLiteral("Attribute \"%1\" is missing on %2")
                                     .arg(QLatin1String(required), elementPlace(child)));
                    TSTFCategory candidate;
                    candidate.Name = orStudyDocuments(child.attribute(QStringLiteral("name")).trimmed());
                    QString infoType = child.attribute(QStringLiteral("info-type")).trimmed();
                    if (names.normaliseCategoryInfoType) infoType = normalisedInfoType(infoType);
                    candidate.InfoType = orStudyDocuments(infoType);
                    candidate.Value = orStudyDocuments(child.text().trimmed());
                    if (isCategoryExitsInCategoryList(info->STFCategoryList, &candidate)) continue;
                    auto* category = PendingObjects::New<TSTFCategory>(parser.ReadingStore());
                    *category = candidate;
                    info->STFCategoryList.push_back(category);
                }
            }
        } else if (partName == names.document && !HeaderOnly) {
            for (const xml::Node& child : part.childElements()) {
                const QString name = child.name();
                if (name == QLatin1String("doc-content"))
                    parser.ParseDocContentNode(child, info->STFDocContentList, nullptr);
                else if (name == QLatin1String("content-block"))
                    parser.ParseContentBlockNode(child, info->STFContentBlockList, info->STFDocContentList);
            }
        }
    }
    if (info->STFCategoryList.empty()) {
        auto* category = PendingObjects::New<TSTFCategory>(parser.ReadingStore());
        category->Name = category->InfoType = category->Value = kStudyDocuments;
        info->STFCategoryList.push_back(category);
    }
    return info;
}

} // namespace

void TApplicationReader::ParseContentBlockNode(const xml::Node& Node, std::vector<TSTFContentBlock*>& ContentBlockList,
                                               std::vector<TSTFDocContent*>& DocContentList)
{
    readContentBlock(*this, Node, ContentBlockList, DocContentList, 0);
}

TSTFLeafInfo* TApplicationReader::ParseSTFLeafInfo22(const xml::Node& rootNode, bool HeaderOnly)
{
    static const VersionNames names{QLatin1String("study-identifier"), QLatin1String("study-id"),
                                    QLatin1String("study-document"), true};
    return readStudyFile(*this, rootNode, HeaderOnly, names);
}

TSTFLeafInfo* TApplicationReader::ParseSTFLeafInfo10(const xml::Node& rootNode, bool HeaderOnly)
{
    static const VersionNames names{QLatin1String("document-identifier"), QLatin1String("doc-id"),
                                    QLatin1String("document"), false};
    return readStudyFile(*this, rootNode, HeaderOnly, names);
}

TSTFLeafInfo* TApplicationReader::ParseSTFLeafInfo(const QString& FileName, bool HeaderOnly)
{
    // How the file is named to the user in the list of study files that could not be read.
    const QString location = WarningLocation(FileName);
    const QString diskName = paths::ResolveCaseInsensitive(paths::ToDiskPath(FileName));

    if (FileName.trimmed().isEmpty() || !QFileInfo(diskName).isFile()) {
        m_document.STFFileNameList.append(location);
        WriteLog(QStringLiteral("STF file not found: ") + location);
        return nullptr;
    }
    // Only a file of the open application is read, also where links lead (with nothing open,
    // a file is read where it is named).
    const paths::ReadBounds& bounds = OpenReadBounds();
    if (QString why; !bounds.IsEmpty() && !bounds.Admits(diskName, &why)) {
        m_document.STFFileNameList.append(location);
        WriteLog(QStringLiteral("STF file not read, %1: %2").arg(why, diskName));
        const QString warning = QStringLiteral("The study tagging file %1 is not read: %2.").arg(location, why);
        if (!m_document.BrokenSubmissionsInfoList.contains(warning)) AddWarning(warning);
        return nullptr;
    }
    if (!FileName.toLower().trimmed().endsWith(QLatin1String(".xml"))) {
        WriteLog(QStringLiteral("Invalid STF name: ") + FileName);
        return nullptr;
    }

    try {
        // Every document reference of the file is looked up in one index of the leaves.
        const TLeafHrefScope hrefs;
        xml::Document doc;
        xml::ParseError error;
        if (!doc.load(diskName, &error)) {
            fail(error.line > 0 ? QStringLiteral("%1 (line %2)").arg(error.message).arg(error.line) : error.message);
        }
        // References inside the file are resolved against the name the caller knows it by.
        doc.setFileName(FileName);
        const xml::Node root = doc.documentElement();
        if (!root || root.localName() != QLatin1String("study")) {
            // Referenced as a study tagging file but something else: the user is told with the
            // files that could not be read.
            m_document.STFFileNameList.append(location);
            WriteLog(QStringLiteral("Not a study tagging file (root element \"%1\"): %2").arg(root.name(), FileName));
            return nullptr;
        }
        if (!root.firstChild() || !root.hasAttribute(QStringLiteral("dtd-version"))) {
            WriteLog(QStringLiteral("STF file without content or without dtd-version, not read: ") + FileName);
            return nullptr;
        }

        const QString version = root.attribute(QStringLiteral("dtd-version"));
        const double number = VersionNumber(version);
        m_document.STFFileVersion = version;
        if (!m_document.STFFileVersionList.contains(version)) m_document.STFFileVersionList.append(version);
        if (number == 0.0) {
            WriteLog(QStringLiteral("STF file with unusable dtd-version \"%1\", not read: %2").arg(version, FileName));
            return nullptr;
        }

        PendingObjects pending;
        TSTFLeafInfo* info = nullptr;
        if (version == QLatin1String("2.2"))
            info = ParseSTFLeafInfo22(root, HeaderOnly);
        else if (version < QLatin1String("2.2"))
            info = ParseSTFLeafInfo10(root, HeaderOnly);
        else
            fail(QStringLiteral("dtd-version \"%1\" is not supported").arg(version));
        info->STFFileName = FileName;
        pending.Commit(ReadingStore());
        return info;
    } catch (const std::exception& e) {
        m_document.STFFileNameList.append(location);
        WriteLog(QStringLiteral("ParseSTFLeafInfo raise errors: ") + QString::fromUtf8(e.what()) + QStringLiteral(" [")
                 + FileName + QLatin1Char(']'));
        return nullptr;
    }
}

// ---- Study sections of a sequence's XML --------------------------------------------------------

TLeafInfo* TApplicationReader::ParseStudyLeaf(const xml::Node& Node, TSubmissionInfo* SubmInfo)
{
    TLeafInfo* leaf = ParseLeafNode(Node, SubmInfo);
    if (!Node) return leaf;
    for (const xml::Node& child : Node.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("title"))
            leaf->title = child.text();
        else if (name == QLatin1String("property"))
            leaf->EditExtras().STFPropertyList.push_back(ParseSTFPropertyNode(child));
        else if (name == QLatin1String("leaf-tag"))
            leaf->EditExtras().STFFileTagList.push_back(ParseSTFFileTagNode(child));
    }
    if (leaf->xlink_href.trimmed().isEmpty()) return leaf;

    // Joined as text, without resolving "../"; the model keeps file-system paths with "/".
    const QString owner = leaf->containerFile.trimmed().isEmpty() ? Node.documentFileName() : leaf->containerFile;
    leaf->url = paths::ToDiskPath(GetHrefFolder(owner) + leaf->xlink_href);
    leaf->SetOriginalURL(leaf->url);
    leaf->SetRelativePathOfUrl(BackboneInfoManager->EctdNum);
    return leaf;
}

TStudySection* TApplicationReader::ParseStudySection(const xml::Node& StudyNode, TSubmissionInfo* SubmInfo)
{
    auto* section = ReadingStore().New<TStudySection>();
    if (!StudyNode) return section;
    for (const xml::Node& child : StudyNode.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("title")) {
            section->StudyTitle = child.text();
        } else if (name == QLatin1String("study-id")) {
            section->StudyID = child.text();
        } else if (name == QLatin1String("category")) {
            section->STFCategoryList.push_back(ParseSTFCategoryNode(child));
        } else if (name == QLatin1String("related-study")) {
            section->RelatedStudyList.append(child.text());
        } else if (name == QLatin1String("study-leaf")) {
            TLeafInfo* leaf = ParseStudyLeaf(child, SubmInfo);
            leaf->StudySection = section;
            section->StudyLeafList.push_back(leaf);
        }
    }
    return section;
}
