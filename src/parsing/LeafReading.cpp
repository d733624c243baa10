// Reading one leaf element into a TLeafInfo, and the path and node helpers the readers share.

#include "parsing/ParseModule.h"

#include "foundation/DisplayLookups.h"
#include "foundation/Paths.h"
#include "parsing/DocumentLocation.h"

#include <QFileInfo>

#include <exception>

namespace {

QString withoutLineBreaks(const QString& text)
{
    QString t = TDmParse::WideStrReplace(text, QStringLiteral("\r"), QString(), rfReplaceAll);
    t = TDmParse::WideStrReplace(t, QStringLiteral("\n"), QString(), rfReplaceAll);
    return t.trimmed();
}

bool isCountrySection(const xml::Node& node)
{
    const QString name = node.name().toLower();
    return name == QLatin1String("specific") || name == QLatin1String("pi-doc");
}

} // namespace

QString TDmParse::GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath)
{
    QString base = BasePath;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString reference = RelativePath;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));

    static const QString up = QStringLiteral("../");
    const int climbs = reference.count(up);
    if (climbs > 0) {
        base.chop(1);
        for (int i = 0; i < climbs; ++i) {
            const int slash = base.lastIndexOf(QLatin1Char('/'));
            if (slash < 0) break;
            base.truncate(slash);
        }
        base += QLatin1Char('/');
    }
    reference.remove(up);
    QString result = base + reference;
    result.remove(QStringLiteral("./"));
    return result;
}

QString TDmParse::GetHrefFolder(const QString& Path)
{
    const QString p = paths::ToDiskPath(Path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

QString TDmParse::GetNodeAttributeText(const xml::Node& Node, const QString& AttrName)
{
    if (!Node) return {};
    return Node.attribute(AttrName);
}

QString TDmParse::GetNodeTextByName(const xml::Node& Node, const QString& Name)
{
    if (!Node) return {};
    if (Name.trimmed().isEmpty() || Node.name().compare(Name, Qt::CaseInsensitive) == 0) return Node.text();
    return {};
}

xml::Node TDmParse::FindSectionAncestor(const xml::Node& Node)
{
    if (!Node) return {};
    for (xml::Node p = Node.parent(); p && p.isElement(); p = p.parent())
        if (p.name().toLower() != QLatin1String("leaf")) return p;
    return {};
}

QString TDmParse::ExtractCountryTag(const QString& Text)
{
    static const QString open = QStringLiteral("[country: ");
    const int start = Text.indexOf(open);
    if (start < 0) return {};
    const int from = start + open.size();
    const int end = Text.indexOf(QLatin1Char(']'), from);
    if (end < 0) return {};
    return Text.mid(from, end - from);
}

bool TDmParse::ContainerFileExists(const QString& path) const
{
    // All leaves of one document name the same container: ask the file system once.
    if (path != m_lastContainerPath) {
        m_lastContainerPath = path;
        m_lastContainerExists = QFileInfo::exists(paths::ResolveCaseInsensitive(path));
    }
    return m_lastContainerExists;
}

TSubmissionInfo* TDmParse::GetSubmissionByContainerFile(const QString& ContainerFileName) const
{
    if (!ApplicationInfo) return nullptr;
    const QString relative =
        GetRelativePathFromURL(paths::ToDocumentPath(ContainerFileName), BackboneInfoManager->EctdNum);
    if (relative.isEmpty()) return nullptr;

    // Every leaf asks this while a folder is read: an index of the sequences' own files by their
    // relative paths answers at once. It is rebuilt whenever the sequence list has changed.
    const auto& list = ApplicationInfo->GetSubmissionList();
    ContainerIndex& index = m_containerIndex;
    const bool stale = index.count != list.size() || (!list.empty() && (index.first != list.front() || index.last != list.back()));
    if (stale) {
        index.byRelativePath.clear();
        for (TSubmissionInfo* s : list) {
            if (!s) continue;
            // The first sequence in list order wins, as a scan of the list would give.
            if (s->BackboneInfo)
                index.byRelativePath.insert(
                    GetRelativePathFromURL(paths::ToDocumentPath(s->BackboneInfo->BackboneUrl), BackboneInfoManager->EctdNum).toLower(), s);
            if (!s->RegionXmlFileName.isEmpty())
                index.byRelativePath.insert(
                    GetRelativePathFromURL(paths::ToDocumentPath(s->RegionXmlFileName), BackboneInfoManager->EctdNum).toLower(), s);
        }
        // QHash::insert replaces: walk again backwards so earlier sequences win.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            TSubmissionInfo* s = *it;
            if (!s) continue;
            if (s->BackboneInfo)
                index.byRelativePath.insert(
                    GetRelativePathFromURL(paths::ToDocumentPath(s->BackboneInfo->BackboneUrl), BackboneInfoManager->EctdNum).toLower(), s);
            if (!s->RegionXmlFileName.isEmpty())
                index.byRelativePath.insert(
                    GetRelativePathFromURL(paths::ToDocumentPath(s->RegionXmlFileName), BackboneInfoManager->EctdNum).toLower(), s);
        }
        index.count = list.size();
        index.first = list.empty() ? nullptr : list.front();
        index.last = list.empty() ? nullptr : list.back();
    }
    return index.byRelativePath.value(relative.toLower(), nullptr);
}

TLeafInfo* TDmParse::GetLeafInfoByLeafNode(xml::Node leafNode)
{
    return ParseLeafNode(leafNode, nullptr);
}

TLeafInfo* TDmParse::ParseLeafNode(xml::Node Node, TSubmissionInfo* SubmInfo)
{
    auto* leaf = ModelStore().New<TLeafInfo>();
    if (!Node) {
        leaf->SubmInfo = SubmInfo;
        return leaf;
    }
    const QString ectdNum = BackboneInfoManager->EctdNum;

    // The file that holds the element. A leaf copied into another document keeps naming it.
    const QString documentFile = Node.documentFileName();
    QString containerPath;
    if (Node.hasAttribute(QStringLiteral("container_file"))) {
        containerPath = Node.attribute(QStringLiteral("container_file"));
    } else {
        containerPath = documentFile;
        Node.setAttribute(QStringLiteral("container_file"), containerPath);
    }
    leaf->containerFile = containerPath;

    // The sequence the container file belongs to.
    TSubmissionInfo* owner = SubmInfo;
    if (!containerPath.trimmed().isEmpty()) {
        if (!ContainerFileExists(containerPath))
            containerPath = paths::WithTrailingSlash(BackboneInfoManager->BackbonePath)
                            + paths::ToDiskPath(GetRelativePathFromURL(containerPath, ectdNum));
        if (TSubmissionInfo* found = GetSubmissionByContainerFile(containerPath)) owner = found;
    }

    leaf->ID = Node.attribute(QStringLiteral("ID"));
    GetLeafAttributeSuffix(Node, leaf->parentSecProperties);
    leaf->checksum = Node.attribute(QStringLiteral("checksum"));
    leaf->checksum_type = Node.attribute(QStringLiteral("checksum-type"));
    leaf->operation = Node.attribute(QStringLiteral("operation"));
    leaf->xlink_href = Node.attribute(QStringLiteral("xlink:href"));
    leaf->xlink_type = Node.attribute(QStringLiteral("xlink:type"));
    leaf->modified_file = Node.hasAttribute(QStringLiteral("modified-file"))
                              ? Node.attribute(QStringLiteral("modified-file"))
                              : Node.attribute(QStringLiteral("modified-leaf"));
    leaf->url = Node.attribute(QStringLiteral("abs_url"));
    leaf->title = withoutLineBreaks(Node.firstChildElement(QStringLiteral("title")).text());
    leaf->elementName = Node.name();
    leaf->application_version = Node.attribute(QStringLiteral("application-version"));
    leaf->version = Node.attribute(QStringLiteral("version"));
    leaf->font_library = Node.attribute(QStringLiteral("font-library"));
    leaf->keywords = Node.attribute(QStringLiteral("keywords"));
    for (const auto& [name, value] : Node.attributes()) {
        if (name == QLatin1String("xlink") || name.endsWith(QLatin1String(":xlink"))) {
            leaf->xmlns_xlink = value;
            break;
        }
    }
    leaf->xlink_role = Node.attribute(QStringLiteral("xlink:role"));
    leaf->xlink_show = Node.attribute(QStringLiteral("xlink:show"));
    leaf->xlink_actuate = Node.attribute(QStringLiteral("xlink:actuate"));

    const xml::Node section = FindSectionAncestor(Node);
    leaf->SectionNodeName = section.name();

    // The country of a country-specific section.
    try {
        const QString appRegion = ApplicationInfo ? ApplicationInfo->Region : QString();
        xml::Node countrySection;
        if (section && isCountrySection(section))
            countrySection = section;
        else if (section && section.name() == QLatin1String("node-extension") && appRegion == QLatin1String("eu")
                 && isCountrySection(section.parent()))
            countrySection = section.parent();
        if (countrySection) {
            const QString country = countrySection.attribute(QStringLiteral("country"));
            if (!country.trimmed().isEmpty())
                leaf->SectionSpecificCountry = GetDestinationCodeDisp(*UserSettings, country);
            else if (appRegion == QLatin1String("eu"))
                leaf->SectionSpecificCountry = ExtractCountryTag(leaf->parentSecProperties);
        }
    } catch (const std::exception&) {
        leaf->SectionSpecificCountry.clear();
    }

    QString region;
    if (SubmInfo)
        region = SubmInfo->Region;
    else if (BackboneInfoManager->BackboneType != btApplication)
        region = SubmissionInfo ? SubmissionInfo->Region : QString();
    else
        region = ApplicationInfo ? ApplicationInfo->Region : QString();
    leaf->SectionValue = GetTitleFromTitleList(leaf->SectionNodeName, region, false);

    // Where the document lies. The location is worked out as written and never opened here.
    if (!leaf->xlink_href.trimmed().isEmpty()) {
        const QString baseFolder = GetHrefFolder(leaf->containerFile.isEmpty() ? documentFile : leaf->containerFile);
        leaf->url = GetAbsolutePathEx(baseFolder, leaf->xlink_href);
        leaf->OriginalURL = leaf->url;
        leaf->relativePath = GetRelativePathFromURL(leaf->url, ectdNum);
    }

    leaf->OwnerFileName = containerPath;
    leaf->SubmInfo = owner;
    leaf->Status = TLeafInfo::StatusNotWorkedOut;
    return leaf;
}

void TDmParse::GetLeafAttributeSuffix(const xml::Node& Node, QString& Text)
{
    Text.clear();
    if (!Node) return;
    const auto attributes = Node.attributes();
    for (auto it = attributes.crbegin(); it != attributes.crend(); ++it) {
        const QString& name = it->first;
        const QString lower = name.toLower();
        if (UserSettings->LeafAttrList.indexOf(lower) >= 0) continue;
        QString value = it->second;
        if (lower == QLatin1String("country"))
            value = GetDestinationCodeDisp(*UserSettings, value);
        else if (lower == QLatin1String("xml:lang"))
            value = GetLanguageDisp(*UserSettings, value);
        Text += QStringLiteral(" [") + name + QStringLiteral(": ") + value + QLatin1Char(']');
    }
}
