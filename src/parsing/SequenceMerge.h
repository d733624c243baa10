#pragma once
// Folding the sequences of an application into the current view: one cumulative backbone (all
// "index.xml" files) and one cumulative regional module 1 (all regional XML files). Each call
// folds one newer sequence's document into the cumulative document in place.
//
// Every "leaf" and "study-leaf" element of the merged documents (and every "doc-content"
// element of a Japanese application) carries a "container_file" attribute naming the XML file
// it came from, so that leaves of different files stay apart.
//
// Elements taken over from a newer document are deep copies made in the cumulative document;
// the newer document is only read (apart from its own preparation: container files, the US
// forms, the removed administrative sections) and may be released after the call. A merger told
// that the newer documents are its own to use up moves those elements instead (same result,
// without copying); the newer document must then only be released after the call.
//
// One merger serves one build of the current view: the cumulative documents handed to it stay
// alive between its calls (the leaves already in a cumulative document are walked once, when
// it is first seen). Main thread only; files are never touched.

#include "common/WindowServing.h"
#include "foundation/Xml.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class TDmParse;
class TLeafInfo;
class TApplicationInfo;

class TSequenceMerger {
public:
    // Takes the region, regional DTD version, mixed-DTD flag and folder name of `app`, the
    // region's section-change history and section-title order of `parse`.
    TSequenceMerger(TDmParse& parse, const TApplicationInfo& app);

    // The newer documents handed to the merges are released after them, and elements may be
    // moved out of them instead of copied.
    void SetNewerDocumentsUsedUp(bool usedUp) { m_moveFromNewer = usedUp; }
    // The window is served through `serving` within a merge that walks many elements (the
    // Japanese regional files' content blocks); null: never.
    void SetServing(TWindowServing* serving) { m_serving = serving; }

    // Merges a sequence's backbone into the cumulative backbone; `newer` may be null (a single
    // sequence is still prepared). Returns `cumulative`.
    xml::Document& MergeBackboneXml(xml::Document& cumulative, xml::Document* newer, bool newerPrepared = false);
    // The same for the regional XML of every region except Japan. `cumulative` may be empty or
    // null; the first regional root with children then starts it, with its file name.
    xml::Document& MergeRegionalXml(xml::Document& cumulative, xml::Document* newer, bool newerPrepared = false);

    // The part of those two merges that touches only the newer document (container files; for
    // the regional file the US forms and the administrative sections), done ahead, on any
    // thread and for several documents at once; the merge is then told `newerPrepared`. Not for
    // Japanese applications, where the backbone merge also collects the newer container files.
    void PrepareNewerBackbone(xml::Document& newer) const;
    void PrepareNewerRegional(xml::Document& newer) const;
    // The same for the Japanese regional XML.
    xml::Document& MergeJPRegionalXml(xml::Document& cumulative, xml::Document* newer);

    // The file a leaf element names as the one it modifies: for an "operation" other than "new"
    // (trimmed, any case) its "modified-leaf", else its "modified-file"; "" otherwise. Read from
    // the element's attributes looked up already: the names it reads ("operation",
    // "modified-leaf", "modified-file"), and the answer from the attribute found for each of them
    // (Node::findAttributes; an empty view where there is none).
    // `normalisedOperation`, when given, receives the operation trimmed and in lower case
    // whenever the answer is not "". `thinned`: the record of a thinned leaf (ThinnedLeafRecord),
    // which holds the operation and the modified file the element may have given up.
    static const std::array<const xml::Name*, 3>& ModifiedFileNames();
    static QString ModifiedFileOf(const xml::AttributeView& operation, const xml::AttributeView& modifiedLeaf,
                                  const xml::AttributeView& modifiedFile, QString* normalisedOperation = nullptr,
                                  const TLeafInfo* thinned = nullptr);

    // Whether this merger folds backbones exactly as `other` does (the same region kind, names
    // and section order); the regional merges may still differ.
    bool MergesBackbonesAs(const TSequenceMerger& other) const;
    // Whether its regional merges are exactly those of `other` as well: besides the above, the
    // same folder name when a merged root read it (`readFolderName`), the same regional version
    // and mixed-version flag when one read those (`readVersions`).
    bool MergesRegionalsAs(const TSequenceMerger& other, bool readFolderName, bool readVersions) const;
    // Whether preparing a regional root reads the folder name: a US module 1 of version 3.3,
    // whose forms of the application in the folder's name are shown.
    static bool ShowsFormsOfFolder(const xml::Node& regionalRoot);
    // Whether it reads the application's regional version and mixed-version flag: a Canadian
    // module 1, whose section name depends on them.
    static bool NamesSectionByVersion(const xml::Node& regionalRoot);
    // The folder name the regional merges compare application numbers with, for a merger made
    // before the application's own is known.
    void SetAppFolderName(const QString& name) { m_appFolderName = name; }

    // The element name as the newest regional module 1 spells it, from the region's
    // section-change history; the name itself when no change applies.
    QString GetLatestSpecSectionName(const QString& preVerSpecName) const;

private:
    // Gives every "leaf" / "study-leaf" (JP: also "doc-content") below `element` without a
    // "container_file" one naming `fileName`; leaves are not entered. Adds the container file of
    // every such element to `seen` when given.
    void SetContainerFile(const xml::Node& element, const QString& fileName, QSet<QString>* seen = nullptr) const;
    void PrepareCumulativeContainers(xml::Document& cumulative, xml::Node& preparedRoot, QSet<QString>* seen = nullptr);
    void PrepareRegionalRoot(const xml::Node& root, const QString& fileName) const;
    void PrepareJPRegionalRoot(const xml::Node& root, const QString& fileName);
    // The cumulative document takes over the newer root when it has none with children.
    void AdoptNewerRoot(xml::Document& cumulative, xml::Document* newer);

    void MergeElement(const xml::Node& parent, const xml::Node& element);
    // `name`: the element's name as written.
    xml::Node FindMatchingNode(const xml::Node& parent, const xml::Node& element, const QString& name);
    // An element of a newer document as the searches for its equal compare it, each part worked
    // out once for all the children compared.
    struct NewerElement {
        NewerElement(const TSequenceMerger& merger, const xml::Node& element, const QString& name);
        xml::Node node;
        QString name;
        QString latest; // its newest name, trimmed
        // The names a cumulative element may be written with to have the same newest name.
        const std::vector<xml::Name>* sameLatest = nullptr;
        // Its attributes that count, without and with those a product-information document counts.
        const QList<std::pair<QString, QString>>& Counted(const TSequenceMerger& merger, bool piDoc) const;

    private:
        mutable QList<std::pair<QString, QString>> m_counted[2];
        mutable bool m_countedMade[2] = {false, false};
    };
    bool NodesMatch(const xml::Node& cumulative, const NewerElement& newer) const;
    bool AttributesMatch(const xml::Node& cumulative, const NewerElement& newer) const;
    // The attributes of `node` that tell sections apart (see AttributesMatch).
    QList<std::pair<QString, QString>> CountedAttributes(const xml::Node& node, bool piDoc) const;
    // The child of `parent` before which a copy of the section `element` goes: the first of the
    // children that the region's title list places nearest after it; null for the end.
    xml::Node FindSectionInsertPosition(const xml::Node& parent, const xml::Node& element);
    // Index among the child nodes of `parent` of the "doc-content" that `element` modifies;
    // -1 when none.
    int FindModifiedDocumentPosition(const xml::Node& parent, const xml::Node& element) const;
    // The first child of `parent` (JP) that carries the identifying attributes of `leaf`.
    xml::Node FindSameJPLeaf(const xml::Node& parent, const xml::Node& leaf, const QString& containerFile) const;
    // Whether `node` lies inside a section copied whole during the current backbone merge.
    bool InsideCopyOfThisMerge(const xml::Node& node) const;

    // What element equality compares, as one text: the newest name, the titles of node
    // extensions and studies, and the attributes that count (in order of name and value).
    // Elements that are equal have equal keys. False for an element whose equality this cannot
    // stand for (a renamed name, two attributes of one newest name, a Japanese document); such
    // elements are compared one by one.
    bool MatchKey(const xml::Node& node, QString& key) const;
    // The first child of `parent` equal to `element`, found through an index of the children by
    // key when `parent` has many.
    xml::Node FindEqualChild(const xml::Node& parent, const xml::Node& element, const QString& name);
    // Tells the indexes of `parent` (when it has them) that `child` was added to it.
    void NoteChildAdded(const xml::Node& parent, const xml::Node& child);
    void DropSiblingIndexes()
    {
        m_siblingIndexes.clear();
        m_sectionPlaces.clear();
    }

    // The element's newest name, trimmed.
    QString LatestName(const xml::Node& node) const;
    // The newest name, trimmed, of an element written with `name`, and the names an element may
    // be written with to share it: looked up once per name for the whole merger.
    struct LatestOfName {
        QString latest;
        std::shared_ptr<const std::vector<xml::Name>> sameLatest;
        int sectionOrder = -1; // SectionOrder(latest)
    };
    const LatestOfName& LatestOf(const QString& name) const;
    // Starts the merge of a newer document whose elements come from `newerRoot`'s document.
    void BeginNewer(const xml::Node& newerRoot);
    // Position of a section name in the region's title list; -1 when not listed.
    int SectionOrder(const QString& latestName) const;

    bool m_isJP = false;
    bool m_moveFromNewer = false;
    TWindowServing* m_serving = nullptr;
    QString m_appFolderName;
    QString m_regionDtdVersion;
    bool m_isMixedDtd = false;
    QHash<QString, QString> m_latestNames; // older name -> newest name, first applicable change
    QHash<QString, QStringList> m_olderNames; // newest name, trimmed -> the older names given it
    // Newest name, trimmed -> the names an element may be written with to have it (but leaves),
    // made when first asked for.
    mutable QHash<QString, std::shared_ptr<const std::vector<xml::Name>>> m_namesOfLatest;
    mutable QHash<QString, LatestOfName> m_latestOfName; // written name -> its newest name
    // The file of the newer document being merged, and whether it is a Canadian regional file
    // (whose module 1 section merges like any other).
    QString m_newerFileName;
    bool m_newerIsCanadianRegional = false;
    QHash<QString, int> m_sectionOrder; // lower-case title-list name -> first position
    xml::Node m_preparedBackboneRoot; // cumulative roots whose leaves carry container files
    xml::Node m_preparedRegionalRoot;

    // Japanese leaves: a newer leaf replaces an equal one of the same XML file. While the newer
    // file's container names differ from every one already in the cumulative backbone, the only
    // leaves it can meet in an existing section are those this merge put there, so they are
    // looked up by key instead of comparing every child of the section.
    QSet<QString> m_cumulativeContainers;
    mutable bool m_jpLeafIndexUsable = false;
    QHash<const void*, QHash<QString, xml::Node>> m_jpLeavesOfThisMerge; // section -> key -> leaf
    QSet<const void*> m_copiesOfThisMerge; // sections copied whole

    // The children of the cumulative sections searched during one merge, by key: a section with
    // many children is indexed when first searched and kept up to date while the merge adds to
    // it. Dropped at the end of each merge and whenever the merge removes an element.
    struct SiblingIndex {
        int children = 0; // element children counted (up to the size worth an index)
        bool built = false;
        QHash<QString, QList<xml::Node>> byKey; // in document order
        QList<xml::Node> unkeyed; // children without a key, in document order
    };
    QHash<const void*, SiblingIndex> m_siblingIndexes;

    // The sections among the children of a cumulative section by their place in the title list:
    // for each place, the first child (in document order) listed there, and those firsts in
    // document order. Made when a merge first looks for where a new section of the parent goes,
    // kept up to date while the merge adds to it, dropped with the sibling indexes: every new
    // section then finds its place without a walk over its siblings.
    struct SectionPlaces {
        std::map<int, xml::Node> firstAt; // place -> first child listed there
        std::vector<xml::Node> firstsInOrder; // the values of firstAt, in document order
    };
    QHash<const void*, SectionPlaces> m_sectionPlaces;
    SectionPlaces& SectionPlacesOf(const xml::Node& parent);
    // The place of an element's name in the title list; -1 for leaves and unlisted names.
    int SectionPlace(const xml::Node& element) const;
};
