#include "parsing/SequenceMerge.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/Settings.h"
#include "parsing/CurrentView.h"
#include "parsing/ParseModule.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QString kLeaf = QStringLiteral("leaf");
const QString kStudyLeaf = QStringLiteral("study-leaf");
const QString kDocContent = QStringLiteral("doc-content");
const QString kContainerFile = QStringLiteral("container_file");
// The same names prepared for the walks that look at every element.
const xml::Name kLeafName(kLeaf);
const xml::Name kStudyLeafName(kStudyLeaf);
const xml::Name kDocContentName(kDocContent);
const xml::Name kContainerFileName(kContainerFile);
const QString kM1Old = QStringLiteral("m1-administrative-information-and-prescribing-information");
const QString kM1New = QStringLiteral("m1-administrative-and-product-information");

bool hasElementChildren(const xml::Node& node) { return node && node.firstChildElement(); }

xml::Node rootWithChildren(const xml::Document* doc)
{
    if (!doc) return {};
    const xml::Node root = doc->documentElement();
    return hasElementChildren(root) ? root : xml::Node();
}

// The child node at `index` counting every kind of node; null beyond the last.
xml::Node childAt(const xml::Node& parent, int index)
{
    if (index < 0) return {};
    xml::Node c = parent.firstChild();
    for (int i = 0; c && i < index; ++i) c = c.nextSibling();
    return c;
}

// The first (or last) child "property" whose attribute "name" is `name`; null when none.
xml::Node propertyChild(const xml::Node& element, const QString& name, bool last)
{
    xml::Node found;
    for (xml::Node p = element.firstChildElement(QStringLiteral("property")); p;
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        if (p.attribute(QStringLiteral("name")) != name) continue;
        found = p;
        if (!last) break;
    }
    return found;
}

// Moves every child node of `from` to the end of `to` (same document).
void moveChildren(const xml::Node& from, xml::Node to)
{
    for (xml::Node c = from.firstChild(); c;) {
        const xml::Node next = c.nextSibling();
        to.insertMovedBefore(c, xml::Node());
        c = next;
    }
}

// What makes two Japanese leaves the same; "" for a leaf without ID, reference or operation.
QString JPLeafKey(const xml::Node& leaf, const QString& containerFile)
{
    const QString id = QStringLiteral("ID"), href = QStringLiteral("xlink:href"), op = QStringLiteral("operation"),
                  modified = QStringLiteral("modified-file");
    if (!leaf.hasAttribute(id) || !leaf.hasAttribute(href) || !leaf.hasAttribute(op)) return {};
    const QChar sep(0x1f);
    QString key =
        leaf.attribute(id) + sep + leaf.attribute(href) + sep + leaf.attribute(op) + sep + containerFile + sep;
    if (leaf.hasAttribute(modified)) key += QLatin1Char('m') + leaf.attribute(modified);
    return key;
}

// A counted attribute of the element equality: name as the newest version spells it, value.
using Attr = std::pair<QString, QString>;

bool isNamespaceDeclaration(const QString& name)
{
    return name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"));
}

// Merges "content-block" children of `block` that share a non-empty "param" into the earliest
// one, then does the same inside each remaining "content-block", last to first. Folding the later
// blocks one by one into the nearest earlier block of their "param", from the last block down,
// ends with the first block of each "param" holding the children of all of them in document
// order: that is done directly, each child moved once.
// The window is served through `serving` every so many blocks (a regional file may hold tens of
// thousands).
constexpr int kBlocksBetweenServing = 1024;

void combineContentBlocks(const xml::Node& block, TWindowServing* serving)
{
    const QString name = QStringLiteral("content-block");
    const QString paramName = QStringLiteral("param");
    const QList<xml::Node> blocks = block.childElements(name);
    QHash<QString, int> firstOfParam;
    std::vector<std::pair<int, int>> folds; // (later block, first block of its "param"), in document order
    for (int i = 0; i < int(blocks.size()); ++i) {
        if (i % kBlocksBetweenServing == kBlocksBetweenServing - 1) ServeWindow(serving);
        const QString param = blocks[i].attribute(paramName);
        if (param.isEmpty()) continue;
        const auto it = firstOfParam.constFind(param);
        if (it == firstOfParam.constEnd())
            firstOfParam.insert(param, i);
        else
            folds.emplace_back(i, it.value());
    }
    for (std::size_t k = 0; k < folds.size(); ++k) {
        if (k % kBlocksBetweenServing == kBlocksBetweenServing - 1) ServeWindow(serving);
        moveChildren(blocks[folds[k].first], blocks[folds[k].second]);
    }
    for (const auto& fold : folds) {
        xml::Node later = blocks[fold.first];
        later.remove();
    }
    ServeWindow(serving);
    const QList<xml::Node> remaining = block.childElements(name);
    for (auto it = remaining.crbegin(); it != remaining.crend(); ++it) combineContentBlocks(*it, serving);
}

// Keeps only the first "block-title" of `block` and of every "content-block" below it.
void dropRepeatedTitles(const xml::Node& block, TWindowServing* serving)
{
    const QList<xml::Node> titles = block.childElements(QStringLiteral("block-title"));
    for (int i = 1; i < titles.size(); ++i) {
        xml::Node t = titles[i];
        t.remove();
    }
    int served = 0;
    for (const xml::Node& child : block.childElements(QStringLiteral("content-block"))) {
        if (++served % kBlocksBetweenServing == 0) ServeWindow(serving);
        dropRepeatedTitles(child, serving);
    }
}

} // namespace

TSequenceMerger::TSequenceMerger(TDmParse& parse, const TApplicationInfo& app)
    : m_isJP(app.Region == QLatin1String("jp")), m_appFolderName(app.AppFolderName),
      m_regionDtdVersion(app.RegionDtdVersion), m_isMixedDtd(app.IsMixedDtd)
{
    // The section-change history of the region, reduced once to a look-up of the changes that
    // apply to the application's regional version.
    const QList<TeCTDSpec*>* history = nullptr;
    if (TSettings* s = parse.UserSettings) {
        const QString& r = app.Region;
        if (r == QLatin1String("ch"))
            history = &s->CHeCTDSpecUniqueList;
        else if (r == QLatin1String("us"))
            history = &s->USeCTDSpecUniqueList;
        else if (r == QLatin1String("za"))
            history = &s->ZAeCTDSpecUniqueList;
        else if (r == QLatin1String("gc"))
            history = &s->GCeCTDSpecUniqueList;
        else if (r == QLatin1String("th"))
            history = &s->THeCTDSpecUniqueList;
        else if (r == QLatin1String("ca"))
            history = &s->CAeCTDSpecUniqueList;
        else if (r == QLatin1String("au"))
            history = &s->AUeCTDSpecUniqueList;
        else if (r == QLatin1String("eu"))
            history = &s->EUeCTDSpecUniqueList;
    }
    if (history) {
        for (const TeCTDSpec* change : *history) {
            if (!change) continue;
            const bool applies = QString::compare(m_regionDtdVersion, change->ToVersion) >= 0
                || QString::compare(m_regionDtdVersion, change->FromVersion) > 0;
            if (applies && !m_latestNames.contains(change->preVerSpecName))
                m_latestNames.insert(change->preVerSpecName, change->currVerSpecName);
        }
    }
    for (auto it = m_latestNames.cbegin(); it != m_latestNames.cend(); ++it)
        m_olderNames[it.value().trimmed()].append(it.key());

    if (const StringList* titles = parse.TitleListOf(app.Region)) {
        for (int i = 0; i < titles->count(); ++i) {
            const QString key = titles->nameAt(i).toLower();
            if (!m_sectionOrder.contains(key)) m_sectionOrder.insert(key, i);
        }
    }
}

bool TSequenceMerger::MergesBackbonesAs(const TSequenceMerger& other) const
{
    return m_isJP == other.m_isJP && m_latestNames == other.m_latestNames && m_sectionOrder == other.m_sectionOrder;
}

bool TSequenceMerger::MergesRegionalsAs(const TSequenceMerger& other, bool readFolderName, bool readVersions) const
{
    return MergesBackbonesAs(other) && (!readFolderName || m_appFolderName == other.m_appFolderName)
        && (!readVersions || (m_regionDtdVersion == other.m_regionDtdVersion && m_isMixedDtd == other.m_isMixedDtd));
}

bool TSequenceMerger::NamesSectionByVersion(const xml::Node& regionalRoot)
{
    return regionalRoot && regionalRoot.name() == QLatin1String("hcsc:ectd");
}

bool TSequenceMerger::ShowsFormsOfFolder(const xml::Node& regionalRoot)
{
    return regionalRoot && regionalRoot.name() == QLatin1String("fda-regional:fda-regional")
        && regionalRoot.attribute(QStringLiteral("dtd-version")) == QLatin1String("3.3");
}

QString TSequenceMerger::GetLatestSpecSectionName(const QString& preVerSpecName) const
{
    return m_latestNames.value(preVerSpecName, preVerSpecName);
}

QString TSequenceMerger::LatestName(const xml::Node& node) const
{
    return GetLatestSpecSectionName(node.name()).trimmed();
}

int TSequenceMerger::SectionOrder(const QString& latestName) const
{
    return m_sectionOrder.value(latestName.toLower(), -1);
}

const std::array<const xml::Name*, 3>& TSequenceMerger::ModifiedFileNames()
{
    // Asked of every child of every section: the names are prepared once.
    static const xml::Name operation(QStringLiteral("operation"));
    static const xml::Name modifiedLeaf(QStringLiteral("modified-leaf"));
    static const xml::Name modifiedFile(QStringLiteral("modified-file"));
    static const std::array<const xml::Name*, 3> names{&operation, &modifiedLeaf, &modifiedFile};
    return names;
}

QString TSequenceMerger::ModifiedFileOf(const xml::AttributeView& operation, const xml::AttributeView& modifiedLeaf,
                                        const xml::AttributeView& modifiedFile, QString* normalisedOperation,
                                        const TLeafInfo* thinned)
{
    if (thinned && !operation && !thinned->operation.isEmpty()) {
        // What the element gave up, from its record.
        QString op = thinned->operation.trimmed().toLower();
        if (op == QLatin1String("new")) return {};
        QString reference = modifiedLeaf ? modifiedLeaf.value()
            : modifiedFile               ? modifiedFile.value()
                                         : thinned->modified_file;
        if (normalisedOperation && !reference.isEmpty()) *normalisedOperation = std::move(op);
        return reference;
    }
    if (!operation) return {};
    // Most leaves are new, written so: compared in place, without making a text of it.
    if (operation.holds(u"new")) return {};
    // The few other operations ("replace", "append") repeat from leaf to leaf.
    QString op = operation.repeatedValue().trimmed().toLower();
    if (op == QLatin1String("new")) return {};
    // A "modified-leaf" written empty still stands: "modified-file" is then not read.
    QString reference = modifiedLeaf ? modifiedLeaf.value()
        : modifiedFile               ? modifiedFile.value()
        : thinned                    ? thinned->modified_file
                                     : QString();
    if (normalisedOperation && !reference.isEmpty()) *normalisedOperation = std::move(op);
    return reference;
}

// ------------------------------------------------------------------ container files

void TSequenceMerger::SetContainerFile(const xml::Node& element, const QString& fileName, QSet<QString>* seen) const
{
    for (xml::Node child = element.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement()) continue;
        if (child.is(kLeafName) || child.is(kStudyLeafName) || (m_isJP && child.is(kDocContentName))) {
            if (const TLeafInfo* thinned = ThinnedLeafRecord(child);
                thinned && !child.hasAttribute(kContainerFileName)) {
                // Its record names its file.
                if (seen) seen->insert(thinned->containerFile);
            } else if (!child.hasAttribute(kContainerFileName)) {
                child.setAttribute(kContainerFileName, fileName);
                if (seen) seen->insert(fileName);
            } else if (seen) {
                seen->insert(child.attribute(kContainerFileName));
            }
        } else {
            SetContainerFile(child, fileName, seen);
        }
    }
}

void TSequenceMerger::PrepareCumulativeContainers(xml::Document& cumulative, xml::Node& preparedRoot,
                                                  QSet<QString>* seen)
{
    const xml::Node root = cumulative.documentElement();
    if (!root || root == preparedRoot) return; // every leaf in it was given its file before
    SetContainerFile(root, cumulative.fileName(), seen);
    if (seen) seen->insert(cumulative.fileName());
    preparedRoot = root;
}

// ------------------------------------------------------------------ backbone

void TSequenceMerger::PrepareNewerBackbone(xml::Document& newer) const
{
    if (const xml::Node root = newer.documentElement()) SetContainerFile(root, newer.fileName());
}

void TSequenceMerger::PrepareNewerRegional(xml::Document& newer) const
{
    if (const xml::Node root = rootWithChildren(&newer)) PrepareRegionalRoot(root, newer.fileName());
}

xml::Document& TSequenceMerger::MergeBackboneXml(xml::Document& cumulative, xml::Document* newer, bool newerPrepared)
{
    QSet<QString> newerContainers;
    QSet<QString>* cumulativeSeen = m_isJP ? &m_cumulativeContainers : nullptr;
    QSet<QString>* newerSeen = m_isJP ? &newerContainers : nullptr;
    PrepareCumulativeContainers(cumulative, m_preparedBackboneRoot, cumulativeSeen);
    const xml::Node newerRoot = newer ? newer->documentElement() : xml::Node();
    if (newerRoot && !(newerPrepared && !m_isJP)) {
        SetContainerFile(newerRoot, newer->fileName(), newerSeen);
        newerContainers.insert(newer->fileName());
    }

    const xml::Node cumulativeRoot = cumulative.documentElement();
    if (hasElementChildren(cumulativeRoot) && hasElementChildren(newerRoot)) {
        m_jpLeafIndexUsable = m_isJP && !newerContainers.intersects(m_cumulativeContainers);
        BeginNewer(newerRoot);
        const QList<xml::Node> children = newerRoot.childElements();
        for (auto it = children.crbegin(); it != children.crend(); ++it) MergeElement(cumulativeRoot, *it);
        DropSiblingIndexes();
        m_jpLeafIndexUsable = false;
        m_jpLeavesOfThisMerge.clear();
        m_copiesOfThisMerge.clear();
    }
    if (m_isJP) m_cumulativeContainers.unite(newerContainers);
    m_preparedBackboneRoot = cumulative.documentElement();
    return cumulative;
}

// ------------------------------------------------------------------ regional (all but Japan)

void TSequenceMerger::PrepareRegionalRoot(const xml::Node& root, const QString& fileName) const
{
    if (!fileName.isNull()) SetContainerFile(root, fileName);

    // US module 1 version 3.3: the forms of the application in the folder's name are shown
    // under "m1-1-forms".
    if (ShowsFormsOfFolder(root)) {
        const QString formsName = QStringLiteral("m1-1-forms");
        xml::Node forms = root.selectSingleNode(QStringLiteral("./m1-regional/m1-1-forms"));
        xml::Node m1Regional = root.selectSingleNode(QStringLiteral("./m1-regional"));
        if (!forms && m1Regional) forms = m1Regional.insertElementBefore(formsName, m1Regional.firstChild());
        for (const xml::Node& app : root.selectNodes(QStringLiteral("./admin/application-set/application"))) {
            const QString number =
                app.selectText(QStringLiteral("./application-information/application-number")).trimmed();
            if (number.isEmpty() || !m_appFolderName.contains(number, Qt::CaseInsensitive)) continue;
            xml::Node form = app.selectSingleNode(QStringLiteral("./submission-information/form"));
            if (form && forms) {
                forms.appendCopyOf(form);
                form.remove();
            }
        }
    }

    // The administrative parts never reach the merged view (a file repeating one loses every copy).
    for (const QString& removed : {QStringLiteral("admin"), QStringLiteral("introduction"),
                                   QStringLiteral("ectd-regulatory-transaction-information")}) {
        for (xml::Node child = root.firstChildElement(); child;) {
            xml::Node next = child.nextSiblingElement();
            if (LatestName(child) == removed) child.remove();
            child = next;
        }
    }

    // Canada: an application mixing module 1 versions shows the newer section name.
    if (NamesSectionByVersion(root) && m_isMixedDtd
        && QString::compare(m_regionDtdVersion, QLatin1String("2.2")) >= 0) {
        if (xml::Node old = root.firstChildElement(kM1Old)) old.setName(kM1New);
    }
}

void TSequenceMerger::AdoptNewerRoot(xml::Document& cumulative, xml::Document* newer)
{
    if (hasElementChildren(cumulative.documentElement())) return;
    const xml::Node newerRoot = rootWithChildren(newer);
    if (!newerRoot) return;
    cumulative.createRootCopyOf(newerRoot);
    cumulative.setFileName(newer->fileName());
}

xml::Document& TSequenceMerger::MergeRegionalXml(xml::Document& cumulative, xml::Document* newer, bool newerPrepared)
{
    xml::Node cumulativeRoot = cumulative.documentElement();
    // A root prepared before (by an earlier merge, or in the newer document it came from) stays
    // so: the merges bring it no child that the preparation would remove or change.
    if (hasElementChildren(cumulativeRoot) && cumulativeRoot != m_preparedRegionalRoot) {
        PrepareCumulativeContainers(cumulative, m_preparedRegionalRoot);
        PrepareRegionalRoot(cumulativeRoot, QString()); // container files were set just above
    }
    const xml::Node newerRoot = rootWithChildren(newer);
    if (newerRoot && !newerPrepared) PrepareRegionalRoot(newerRoot, newer->fileName());

    if (hasElementChildren(cumulativeRoot) && hasElementChildren(newerRoot)) {
        BeginNewer(newerRoot);
        for (const xml::Node& child : newerRoot.childElements()) MergeElement(cumulativeRoot, child);
        DropSiblingIndexes();
    }
    AdoptNewerRoot(cumulative, newer);
    // The adopted root was prepared in the newer document.
    m_preparedRegionalRoot = cumulative.documentElement();
    return cumulative;
}

// ------------------------------------------------------------------ Japanese regional

void TSequenceMerger::PrepareJPRegionalRoot(const xml::Node& root, const QString& fileName)
{
    if (!fileName.isNull()) SetContainerFile(root, fileName);
    if (xml::Node id = root.firstChildElement(QStringLiteral("document-identifier"))) id.remove();
    if (const xml::Node document = root.firstChildElement(QStringLiteral("document"))) {
        for (xml::Node block : document.childElements(QStringLiteral("content-block"))) {
            if (block.attribute(QStringLiteral("param")).toLower() == QLatin1String("admin")) {
                block.remove();
                break;
            }
        }
    }
}

xml::Document& TSequenceMerger::MergeJPRegionalXml(xml::Document& cumulative, xml::Document* newer)
{
    const xml::Node cumulativeRoot = cumulative.documentElement();
    if (hasElementChildren(cumulativeRoot)) {
        PrepareCumulativeContainers(cumulative, m_preparedRegionalRoot);
        PrepareJPRegionalRoot(cumulativeRoot, QString());
    }
    const xml::Node newerRoot = rootWithChildren(newer);
    if (newerRoot) PrepareJPRegionalRoot(newerRoot, newer->fileName());

    if (hasElementChildren(cumulativeRoot) && hasElementChildren(newerRoot)) {
        const QString path = QStringLiteral("./document/content-block");
        xml::Node cumulativeBlock = cumulativeRoot.selectSingleNode(path);
        const xml::Node newerBlock = newerRoot.selectSingleNode(path);
        if (cumulativeBlock) {
            if (newerBlock) {
                int copied = 0;
                for (const xml::Node& child : newerBlock.children()) {
                    if (++copied % kBlocksBetweenServing == 0) ServeWindow(m_serving);
                    cumulativeBlock.appendCopyOf(child);
                }
            }
            combineContentBlocks(cumulativeBlock, m_serving);
            dropRepeatedTitles(cumulativeBlock, m_serving);
        }
    }
    AdoptNewerRoot(cumulative, newer);
    m_preparedRegionalRoot = cumulative.documentElement();
    return cumulative;
}

// ------------------------------------------------------------------ element merge

void TSequenceMerger::BeginNewer(const xml::Node& newerRoot)
{
    m_newerFileName = newerRoot.documentFileName();
    m_newerIsCanadianRegional = m_newerFileName.contains(QLatin1String("ca-regional.xml"));
}

void TSequenceMerger::MergeElement(const xml::Node& parent, const xml::Node& element)
{
    // Every element merged comes from the newer document BeginNewer was told of. Most are
    // leaves, told apart without making a text of their name.
    const QString name = element.is(kLeafName) ? kLeaf : element.name();
    if (const xml::Node match = FindMatchingNode(parent, element, name)) {
        // The next child is taken first: a child may be moved out of the newer document.
        for (xml::Node child = element.firstChildElement(); child;) {
            const xml::Node next = child.nextSiblingElement();
            MergeElement(match, child);
            child = next;
        }
        return;
    }

    const QString& fileName = m_newerFileName;
    const bool hasContainerFile = element.hasAttribute(kContainerFileName) || ThinnedLeafRecord(element);
    // Only the Japanese merge tells leaves apart by their file.
    const QString containerFile = !m_isJP ? QString()
        : hasContainerFile                ? element.attribute(kContainerFileName)
                                          : fileName;

    xml::Node target = parent; // the copy goes before `before` (null: at the end)
    xml::Node before;
    xml::Node replaced;
    if (name == kM1Old || name == kM1New || name == QLatin1String("admin") || name == QLatin1String("eu-envelope")
        || name == QLatin1String("introduction")) {
        before = parent.firstChild();
    } else if (name == kLeaf) {
        if (m_isJP) replaced = FindSameJPLeaf(parent, element, containerFile);
        before = replaced ? replaced : parent.firstChild();
    } else if (name == kStudyLeaf) {
        return;
    } else if (m_isJP && name == kDocContent) {
        const int index = FindModifiedDocumentPosition(parent, element);
        before = index < 0 ? parent.firstChild() : childAt(parent, index);
    } else {
        // Every other section, in a Japanese application too: a section that only a later
        // sequence has belongs to the current view as much as in any other region.
        before = FindSectionInsertPosition(parent, element);
    }

    const QString jpKey = m_jpLeafIndexUsable && name == kLeaf ? JPLeafKey(element, containerFile) : QString();
    xml::Node copy =
        m_moveFromNewer ? target.insertMovedBefore(element, before) : target.insertCopyBefore(element, before);
    if (!copy) return;
    NoteChildAdded(target, copy);
    if (replaced) {
        // Found by its attributes: should it be no leaf, it may be one of the section places.
        if (!replaced.is(kLeafName)) m_sectionPlaces.remove(parent.raw());
        replaced.remove();
    }
    if (m_jpLeafIndexUsable) {
        if (name == kLeaf) {
            if (!jpKey.isEmpty()) m_jpLeavesOfThisMerge[parent.raw()].insert(jpKey, copy);
        } else {
            m_copiesOfThisMerge.insert(copy.raw());
        }
    }
    if ((name == kLeaf || name == kStudyLeaf) && !hasContainerFile) // the copy has the element's attributes
        copy.setAttribute(kContainerFileName, fileName);
    else
        SetContainerFile(copy, fileName);
}

bool TSequenceMerger::InsideCopyOfThisMerge(const xml::Node& node) const
{
    for (xml::Node n = node; n; n = n.parent())
        if (m_copiesOfThisMerge.contains(n.raw())) return true;
    return false;
}

xml::Node TSequenceMerger::FindSameJPLeaf(const xml::Node& parent, const xml::Node& leaf,
                                          const QString& containerFile) const
{
    const QString id = QStringLiteral("ID"), href = QStringLiteral("xlink:href"), op = QStringLiteral("operation"),
                  modified = QStringLiteral("modified-file");
    for (const QString& a : {id, href, op})
        if (!leaf.hasAttribute(a)) return {};
    if (m_jpLeafIndexUsable && !InsideCopyOfThisMerge(parent)) {
        const auto section = m_jpLeavesOfThisMerge.constFind(parent.raw());
        return section == m_jpLeavesOfThisMerge.cend() ? xml::Node() : section->value(JPLeafKey(leaf, containerFile));
    }
    const QString leafId = leaf.attribute(id);
    const bool leafHasModified = leaf.hasAttribute(modified);
    for (xml::Node child = parent.firstChildElement(); child; child = child.nextSiblingElement()) {
        if (!child.hasAttribute(id) || child.attribute(id) != leafId) continue;
        if (!child.hasAttribute(href) || child.attribute(href) != leaf.attribute(href)) continue;
        if (!child.hasAttribute(op) || child.attribute(op) != leaf.attribute(op)) continue;
        if (child.attribute(kContainerFileName) != containerFile) continue;
        if (child.hasAttribute(modified) != leafHasModified) continue;
        if (leafHasModified && child.attribute(modified) != leaf.attribute(modified)) continue;
        return child;
    }
    return {};
}

xml::Node TSequenceMerger::FindMatchingNode(const xml::Node& parent, const xml::Node& element, const QString& name)
{
    if (name == kLeaf || name == kStudyLeaf) return {};

    if (!m_newerIsCanadianRegional) {
        if (name == kM1Old || name == kM1New) {
            // The newer sequence's module 1 section replaces the cumulative one whole.
            const QString latest = LatestName(element);
            for (xml::Node child = parent.firstChildElement(); child; child = child.nextSiblingElement()) {
                if (LatestName(child) == latest) {
                    DropSiblingIndexes(); // the indexes may name the removed element or its children
                    child.remove();
                    break;
                }
            }
            return {};
        }
        if (m_isJP) {
            const QString container = element.attribute(kContainerFileName);
            const bool inModule1 =
                container.contains(QLatin1String("\\m1\\")) || container.contains(QLatin1String("/m1/"));
            if (element.hasAttribute(kContainerFileName) && inModule1
                && propertyChild(element, QStringLiteral("modified"), false))
                return {};
        }
    }
    return FindEqualChild(parent, element, name);
}

bool TSequenceMerger::MatchKey(const xml::Node& node, QString& key) const
{
    const QString name = node.name();
    if (m_isJP && name == kDocContent) return false;
    if (LatestOf(name).latest != name) return false;
    const QChar sep(0x1f);
    key = name;
    auto addChildText = [&](const QString& childName) {
        const xml::Node c = node.firstChildElement(childName);
        key += sep;
        if (c) key += QLatin1Char('=') + c.text(); // without one the element equals nothing
    };
    if (name == QLatin1String("node-extension")) addChildText(QStringLiteral("title"));
    if (name == QLatin1String("study")) {
        addChildText(QStringLiteral("title"));
        addChildText(QStringLiteral("study-id"));
    }
    // The attributes every comparison counts: "xml:" and "xlink:" ones count only on some
    // elements, and equal elements agree on the others whatever they are.
    QList<Attr> counted;
    for (const auto& [attrName, value] : node.attributes()) {
        if (attrName == kContainerFile || isNamespaceDeclaration(attrName)) continue;
        if (attrName.contains(QLatin1String("xml:"), Qt::CaseInsensitive)
            || attrName.contains(QLatin1String("xlink:"), Qt::CaseInsensitive))
            continue;
        counted.append({GetLatestSpecSectionName(attrName), value});
    }
    std::sort(counted.begin(), counted.end());
    for (qsizetype i = 1; i < counted.size(); ++i)
        if (counted[i] == counted[i - 1]) return false;
    for (const Attr& a : counted) key += sep + a.first + QLatin1Char('=') + a.second;
    return true;
}

xml::Node TSequenceMerger::FindEqualChild(const xml::Node& parent, const xml::Node& element, const QString& name)
{
    // Below this many children a search compares them one by one.
    constexpr int kChildrenWorthAnIndex = 16;
    // Counted when first searched in this merge; NoteChildAdded counts what the merge adds.
    const qsizetype known = m_siblingIndexes.size();
    SiblingIndex& index = m_siblingIndexes[parent.raw()];
    if (m_siblingIndexes.size() != known) {
        for (xml::Node c = parent.firstChildElement(); c && index.children <= kChildrenWorthAnIndex;
             c = c.nextSiblingElement())
            ++index.children;
    }
    QString key;
    if (index.children > kChildrenWorthAnIndex && !index.built) {
        for (xml::Node c = parent.firstChildElement(); c; c = c.nextSiblingElement()) {
            const QString name = c.name();
            if (name == kLeaf || name == kStudyLeaf) continue; // never equal to anything
            if (MatchKey(c, key))
                index.byKey[key].append(c);
            else
                index.unkeyed.append(c);
        }
        index.built = true;
    }
    const NewerElement newer(*this, element, name);
    if (!index.built || !MatchKey(element, key)) {
        for (xml::Node child = parent.firstChildElement(); child; child = child.nextSiblingElement())
            if (NodesMatch(child, newer)) return child;
        return {};
    }
    // The first equal child with the same key and the first equal child without a key: the
    // earlier of the two in the document.
    xml::Node keyed, unkeyed;
    if (const auto it = index.byKey.constFind(key); it != index.byKey.constEnd())
        for (const xml::Node& c : it.value())
            if (NodesMatch(c, newer)) {
                keyed = c;
                break;
            }
    for (const xml::Node& c : index.unkeyed)
        if (NodesMatch(c, newer)) {
            unkeyed = c;
            break;
        }
    if (!keyed || !unkeyed) return keyed ? keyed : unkeyed;
    for (xml::Node c = parent.firstChildElement(); c; c = c.nextSiblingElement()) {
        if (c == keyed) return keyed;
        if (c == unkeyed) return unkeyed;
    }
    return keyed;
}

void TSequenceMerger::NoteChildAdded(const xml::Node& parent, const xml::Node& child)
{
    if (const auto placed = m_sectionPlaces.find(parent.raw()); placed != m_sectionPlaces.end()) {
        SectionPlaces& places = placed.value();
        const int place = SectionPlace(child);
        if (place >= 0) {
            // Where the child stands among the firsts: before the one right after it, first of all,
            // or last. Anywhere else (before a child that is no first) the places are made again
            // when next asked for.
            std::vector<xml::Node>& firsts = places.firstsInOrder;
            const xml::Node next = child.nextSibling();
            std::size_t at = firsts.size();
            if (!child.previousSibling())
                at = 0;
            else if (next)
                at = std::size_t(std::find(firsts.begin(), firsts.end(), next) - firsts.begin());
            if (next && child.previousSibling() && at == firsts.size()) {
                m_sectionPlaces.erase(placed);
            } else {
                const auto [first, added] = places.firstAt.emplace(place, child);
                if (!added) {
                    const auto was = std::find(firsts.begin(), firsts.end(), first->second);
                    // An earlier first of its place stays; a later one gives way to the child.
                    if (std::size_t(was - firsts.begin()) >= at) {
                        firsts.erase(was);
                        first->second = child;
                        firsts.insert(firsts.begin() + std::ptrdiff_t(at), child);
                    }
                } else {
                    firsts.insert(firsts.begin() + std::ptrdiff_t(at), child);
                }
            }
        }
    }
    const auto it = m_siblingIndexes.find(parent.raw());
    if (it == m_siblingIndexes.end()) return;
    SiblingIndex& index = it.value();
    if (!index.built) {
        ++index.children;
        return;
    }
    const QString name = child.name();
    if (name == kLeaf || name == kStudyLeaf) return;
    // An equal child would have been found instead of adding this one, so within its key it is
    // the only one a search can find, wherever it stands: appended, the lists keep their order
    // for every search.
    QString key;
    if (MatchKey(child, key)) {
        index.byKey[key].append(child);
        return;
    }
    // Without a key its place among the others without one matters.
    QList<xml::Node>& list = index.unkeyed;
    if (list.isEmpty()) {
        list.append(child);
        return;
    }
    qsizetype at = list.size();
    for (xml::Node c = child.nextSiblingElement(); c && at == list.size(); c = c.nextSiblingElement()) {
        const qsizetype found = list.indexOf(c);
        if (found >= 0) at = found;
    }
    list.insert(at, child);
}

TSequenceMerger::NewerElement::NewerElement(const TSequenceMerger& merger, const xml::Node& element,
                                            const QString& writtenName)
    : node(element), name(writtenName)
{
    const LatestOfName& of = merger.LatestOf(writtenName);
    latest = of.latest;
    sameLatest = of.sameLatest.get();
}

const TSequenceMerger::LatestOfName& TSequenceMerger::LatestOf(const QString& name) const
{
    const auto known = m_latestOfName.constFind(name);
    if (known != m_latestOfName.cend()) return known.value();
    LatestOfName of;
    of.latest = GetLatestSpecSectionName(name).trimmed();
    of.sectionOrder = SectionOrder(of.latest);
    const QString& latest = of.latest;
    std::shared_ptr<const std::vector<xml::Name>>& names = m_namesOfLatest[latest];
    if (!names) {
        // A name no change applies to is its own newest name (names hold no blanks); a leaf is
        // never equal to anything.
        auto made = std::make_shared<std::vector<xml::Name>>();
        auto add = [&made](const QString& written) {
            if (written != kLeaf && written != kStudyLeaf) made->emplace_back(written);
        };
        if (!m_latestNames.contains(latest)) add(latest);
        for (const QString& o : m_olderNames.value(latest)) add(o);
        names = std::move(made);
    }
    of.sameLatest = names;
    return m_latestOfName.insert(name, std::move(of)).value();
}

const QList<std::pair<QString, QString>>& TSequenceMerger::NewerElement::Counted(const TSequenceMerger& merger,
                                                                                 bool piDoc) const
{
    if (!m_countedMade[piDoc]) {
        m_counted[piDoc] = merger.CountedAttributes(node, piDoc);
        m_countedMade[piDoc] = true;
    }
    return m_counted[piDoc];
}

bool TSequenceMerger::NodesMatch(const xml::Node& cumulative, const NewerElement& newer) const
{
    // Only an element written with one of the names that share the newer one's newest name can
    // match: compared as written, without making texts of the names.
    if (!std::any_of(newer.sameLatest->begin(), newer.sameLatest->end(),
                     [&cumulative](const xml::Name& n) { return cumulative.is(n); }))
        return false;

    auto sameChildText = [&](const QString& childName) {
        const xml::Node a = newer.node.firstChildElement(childName);
        const xml::Node b = cumulative.firstChildElement(childName);
        return a && b && a.text() == b.text();
    };
    if (newer.name == QLatin1String("node-extension") && !sameChildText(QStringLiteral("title"))) return false;
    if (newer.name == QLatin1String("study")
        && (!sameChildText(QStringLiteral("title")) || !sameChildText(QStringLiteral("study-id"))))
        return false;
    return AttributesMatch(cumulative, newer);
}

QList<std::pair<QString, QString>> TSequenceMerger::CountedAttributes(const xml::Node& node, bool piDoc) const
{
    QList<Attr> out;
    for (const auto& [attrName, value] : node.attributes()) {
        if (attrName == kContainerFile || isNamespaceDeclaration(attrName)) continue;
        if (!piDoc
            && (attrName.contains(QLatin1String("xml:"), Qt::CaseInsensitive)
                || attrName.contains(QLatin1String("xlink:"), Qt::CaseInsensitive)))
            continue;
        out.append({GetLatestSpecSectionName(attrName), value});
    }
    return out;
}

bool TSequenceMerger::AttributesMatch(const xml::Node& cumulative, const NewerElement& newerElement) const
{
    const xml::Node& newer = newerElement.node;
    const QString cumulativeName = cumulative.name();
    const QString href = QStringLiteral("xlink:href");
    if (m_isJP && cumulativeName == kDocContent && newerElement.name == kDocContent && cumulative.hasAttribute(href)
        && newer.hasAttribute(href)) {
        const xml::Node opD = propertyChild(cumulative, QStringLiteral("operation"), false);
        const xml::Node opE = propertyChild(newer, QStringLiteral("operation"), false);
        const bool match = opD && opE && opD.text().trimmed() == opE.text().trimmed()
            && opE.text().trimmed() == QLatin1String("new") && cumulative.attribute(href) == newer.attribute(href);
        if (match && cumulative.hasAttribute(kContainerFileName) && newer.hasAttribute(kContainerFileName)) {
            xml::Node(cumulative).setAttribute(kContainerFileName, newer.attribute(kContainerFileName));
            m_jpLeafIndexUsable = false; // an element of the cumulative now names the newer file
        }
        return match;
    }

    // The attributes that tell sections apart: not the container file, not namespace
    // declarations and, except on product-information documents, no xml: or xlink: attribute.
    const bool piDoc = cumulativeName.trimmed().compare(QLatin1String("pi-doc"), Qt::CaseInsensitive) == 0;
    const QList<Attr>& e = newerElement.Counted(*this, piDoc);
    // Most sections have no attributes at all: nothing of theirs to list.
    if (cumulative.attributeViews().isEmpty()) return e.isEmpty();
    const QList<Attr> d = CountedAttributes(cumulative, piDoc);
    // Every counted attribute of either element must be on the other with the same value.
    if (d.size() != e.size()) return false;
    for (const Attr& a : e)
        if (!d.contains(a)) return false;
    return true;
}

int TSequenceMerger::SectionPlace(const xml::Node& element) const
{
    if (m_sectionOrder.isEmpty() || !element.isElement() || element.is(kLeafName) || element.is(kStudyLeafName))
        return -1;
    return LatestOf(element.name()).sectionOrder;
}

TSequenceMerger::SectionPlaces& TSequenceMerger::SectionPlacesOf(const xml::Node& parent)
{
    const qsizetype known = m_sectionPlaces.size();
    SectionPlaces& places = m_sectionPlaces[parent.raw()];
    if (m_sectionPlaces.size() == known) return places;
    for (xml::Node child = parent.firstChildElement(); child; child = child.nextSiblingElement()) {
        const int place = SectionPlace(child);
        if (place >= 0 && places.firstAt.emplace(place, child).second) places.firstsInOrder.push_back(child);
    }
    return places;
}

xml::Node TSequenceMerger::FindSectionInsertPosition(const xml::Node& parent, const xml::Node& element)
{
    const int k = SectionPlace(element);
    if (k < 0) return {};
    // Before the first existing section that the list places after the element: the child with
    // the lowest later place, the first such child when several share it.
    const SectionPlaces& places = SectionPlacesOf(parent);
    const auto after = places.firstAt.upper_bound(k);
    return after == places.firstAt.end() ? xml::Node() : after->second;
}

int TSequenceMerger::FindModifiedDocumentPosition(const xml::Node& parent, const xml::Node& element) const
{
    const xml::Node property = propertyChild(element, QStringLiteral("modified"), true);
    const QString dotDot = QStringLiteral("../");
    const QString target = property ? property.text().remove(dotDot) : QString();
    if (target.isEmpty()) return -1;

    // Whether a "doc-content" below `node` has the target as its reference.
    std::function<bool(const xml::Node&)> holds = [&](const xml::Node& node) {
        for (xml::Node c = node.firstChildElement(); c; c = c.nextSiblingElement()) {
            if (c.name() == kDocContent) {
                if (c.attribute(QStringLiteral("xlink:href")).remove(dotDot) == target) return true;
            } else if (holds(c)) {
                return true;
            }
        }
        return false;
    };

    int nested = -1;
    int index = 0;
    for (xml::Node child = parent.firstChild(); child; child = child.nextSibling(), ++index) {
        if (!child.isElement()) continue;
        if (child.name() == kDocContent) {
            if (child.attribute(QStringLiteral("xlink:href")).remove(dotDot) == target) return index;
        } else if (nested < 0 && holds(child)) {
            nested = index; // before the part that holds the modified document
        }
    }
    return nested;
}
