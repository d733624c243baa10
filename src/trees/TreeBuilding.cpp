#include "trees/TreeBuilding.h"
#include "common/Tasks.h"
#include "common/ThreadCounts.h"

#include "foundation/DisplayLookups.h"
#include "foundation/EventPump.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "parsing/CurrentView.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/LeafRecordsAhead.h"
#include "parsing/Lifecycle.h"
#include "parsing/ApplicationReader.h"
#include "parsing/RecordFields.h"
#include "parsing/RegionalWalks.h"
#include "parsing/SequenceMerge.h"
#include "parsing/USAdmin.h"
#include "parsing/ViewRestructure.h"
#include "trees/ObjectFields.h"
#include "trees/SequenceFilesAhead.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSettings>
#include <QStringBuilder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

TVirtualNode* addMetaNode(TVirtualStringTree* tree, TVirtualNode* parent, TNodeType type, const QString& element,
                          const QString& value, bool withValue)
{
    TVirtualNode* node = AddKindNode(tree, parent, type);
    auto info = std::make_unique<TMetaDataInfo>();
    info->Element = element;
    info->Value = value;
    info->DisplayText = withValue ? QString(element % QLatin1String(": ") % value) : element;
    node->Data.MetaDataInfo = info.get();
    node->OwnedObject = std::move(info);
    return node;
}

// Appends `name` to `list` after ", " unless the list text already contains it.
void appendName(QString& list, const QString& name)
{
    if (list.isEmpty())
        list = name;
    else if (!list.contains(name))
        list += QStringLiteral(", ") + name;
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

void fillProductNames(TApplicationInfo* A, TSubmissionInfo* S, const std::vector<TProductName*>& names)
{
    QString p, e, c, h;
    for (const TProductName* n : names) {
        if (!n) continue;
        if (n->ProdType == QLatin1String("proprietary"))
            appendName(p, n->ProdName);
        else if (n->ProdType == QLatin1String("established"))
            appendName(e, n->ProdName);
        else if (n->ProdType == QLatin1String("code"))
            appendName(c, n->ProdName);
        else if (n->ProdType == QLatin1String("chemical"))
            appendName(h, n->ProdName);
    }
    const QString n = !e.isEmpty() ? e : (!c.isEmpty() ? c : h);
    auto combine = [&p](const QString& other) {
        if (!p.isEmpty() && !other.isEmpty())
            return p.trimmed() != other.trimmed() ? p + QStringLiteral(" (") + other + QStringLiteral(")") : p;
        if (!p.isEmpty()) return p;
        return other;
    };
    S->ProductNameString = combine(n);
    const QString nForDrugs = isBlank(n) ? QString() : n;
    if (p.isEmpty() && nForDrugs.isEmpty())
        A->DrugNames.clear();
    else
        A->DrugNames = combine(nForDrugs);
}

// The captions of a metadata label file ("Class/Field" to caption), read again only when the file
// changes: every sequence's metadata asks the same few files for the same captions.
std::shared_ptr<const QHash<QString, QString>> metadataCaptions(const QString& file)
{
    struct Read {
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<const QHash<QString, QString>> captions;
    };
    static QMutex lock;
    static QHash<QString, Read> files;
    // The file's time is looked at under the lock too: fills on several threads ask at once, and
    // the C library's time zone state, read in making a local time, is not theirs to share.
    const QMutexLocker locked(&lock);
    const QFileInfo info(file);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.exists() ? info.size() : -1;
    Read& read = files[file];
    if (!read.captions || read.modified != modified || read.size != size) {
        QSettings ini(file, QSettings::IniFormat);
        auto captions = std::make_shared<QHash<QString, QString>>();
        for (const QString& key : ini.allKeys()) captions->insert(key, ini.value(key).toString());
        read = {modified, size, std::move(captions)};
    }
    return read.captions;
}

void addFieldNodes(const TModelObject* obj, TVirtualStringTree* tree, const QHash<QString, QString>& ini,
                   TVirtualNode* parent, int depth)
{
    if (!obj || depth > 16) return;
    const QString cls = ObjectClassName(obj);
    if (cls.isEmpty()) return;
    const std::vector<TObjectField> fields = ObjectFields(obj);
    // "Class/Field", the class written once: each field's name replaces the one before.
    QString key = cls + QLatin1Char('/');
    const qsizetype prefix = key.size();
    key.reserve(prefix + 64);
    for (const TObjectField& f : fields) {
        key.truncate(prefix);
        key += f.Name;
        const QString label = ini.value(key);
        const QString itemLabel = label.endsWith(QLatin1Char('s')) ? label.left(label.size() - 1) : label;
        switch (f.kind) {
        case TObjectField::Value:
            if (f.Name == QLatin1String("Country")) break;
            if (!label.isEmpty() && !f.Text.isEmpty()) addMetaNode(tree, parent, ntMetaData, label, f.Text, true);
            break;
        case TObjectField::StringList:
            if (f.Strings.isEmpty() || label.isEmpty()) break;
            {
                TVirtualNode* group = addMetaNode(tree, parent, ntMetaData, label, QString(), false);
                for (const QString& s : f.Strings) addMetaNode(tree, group, ntMetaData, itemLabel, s, true);
            }
            break;
        case TObjectField::ObjectList:
            if (f.Items.empty() || label.isEmpty()) break;
            {
                TVirtualNode* group = addMetaNode(tree, parent, ntMetaData, label, QString(), false);
                for (const TModelObject* item : f.Items) {
                    TVirtualNode* itemNode = addMetaNode(tree, group, ntMetaData, itemLabel, QString(), false);
                    addFieldNodes(item, tree, ini, itemNode, depth + 1);
                }
            }
            break;
        case TObjectField::Object:
            if (!f.Obj || label.isEmpty()) break;
            addFieldNodes(f.Obj, tree, ini, addMetaNode(tree, parent, ntMetaData, label, QString(), false), depth + 1);
            break;
        }
    }
}

double decimalVersion(const QString& text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (ok) return v;
    const double c = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? c : 0.0;
}

bool loadDocument(xml::Document& doc, const QString& path)
{
    const QString resolved = paths::ResolveCaseInsensitive(path);
    xml::ParseError error;
    if (resolved.isEmpty() || !doc.load(resolved, &error))
        throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(path, error.message).toStdString());
    return true;
}

bool fileExists(const QString& path)
{
    const QString resolved = paths::ResolveCaseInsensitive(path);
    return !resolved.isEmpty() && QFileInfo(resolved).isFile();
}

void applyLogicalOrder(const xml::Node& root)
{
    QStringList reorder;
    RestructureSectionLogical(root, reorder, &EventPumpServing());
    ReorderLogicalSection(root, reorder, &EventPumpServing());
}

// The top-level section node of a sequence or of the current view, walked at once.
void addTopSection(TApplicationReader& Parse, TVirtualStringTree* tree, TVirtualNode* parent, const xml::Node& element,
                   TSubmissionInfo* S)
{
    TSectionInfo* section = Parse.CreateSectionInfo(element, S);
    TVirtualNode* node = AddKindNode(tree, parent, ntSection);
    node->Data.SectionInfo = section;
    node->Data.ParentItemNodeInfo = nullptr;
    AddElementChildNodes(Parse, tree, element, &node->Data, section, S, node);
}

void addJPModule1(TApplicationReader& Parse, TVirtualStringTree* tree, TVirtualNode* parent, const xml::Node& module1,
                  int childPosition, TSubmissionInfo* S)
{
    const QList<xml::Node> children = module1.children();
    if (childPosition >= children.size()) return;
    const xml::Node block = children[childPosition];
    TSectionInfo* section = ParseJPContentBlock(Parse, block, S);
    TVirtualNode* node = AddKindNode(tree, parent, ntSection);
    node->Data.SectionInfo = section;
    AddJPRegionalNodes(Parse, tree, block, &node->Data, section, S, node);
}

// A section's relative path by the tree node it is added under: its tag name below a sequence
// node, the parent section's path + "/" + its path name below a section node, else empty.
void setRelativePathBelow(TVirtualStringTree* tree, TVirtualNode* parentNode, TSectionInfo* section)
{
    if (!parentNode || parentNode == tree->RootNode()) return;
    const TItemNodeInfo& parent = parentNode->Data;
    if (parent.NodeType == ntSubmission)
        section->RelativePath = section->TagName;
    else if (parent.NodeType == ntSection && parent.SectionInfo)
        section->RelativePath = parent.SectionInfo->RelativePath % QLatin1Char('/') % GetSectionPathName(section);
}

bool isTocTree(const TVirtualStringTree* tree)
{
    return tree->objectName().compare(QLatin1String("VSTeCTDTOC"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TVirtualNode* AddLoadingNode(TVirtualStringTree* TreeView, TVirtualNode* ParentNode, const QString& suffix)
{
    TVirtualNode* node = AddKindNode(TreeView, ParentNode, ntTempLoading);
    auto loading = std::make_unique<TTempLoadingObject>();
    loading->DisplayName = LangTextOrKey("str.loading") + suffix;
    node->Data.TempLoadingObject = loading.get();
    node->OwnedObject = std::move(loading);
    return node;
}

bool HasLoadingChild(TVirtualNode* Node)
{
    TVirtualNode* first = Node ? Node->FirstChild() : nullptr;
    return first && first->Data.NodeType == ntTempLoading;
}

void FillApplicationCaption(TApplicationInfo* A, TSubmissionInfo* S)
{
    if (!A || !S) return;
    A->Caption = S->ApplicationNumber;
    if (S->Region == QLatin1String("tw") && S->TWSubmInfo) A->Caption = S->TWSubmInfo->ApplicationNum;
    A->Region = S->Region;
    const QString& r = A->Region;
    if (r == QLatin1String("us")) {
        fillProductNames(A, S, S->ProductNameList);
    } else if (r == QLatin1String("tw")) {
        if (S->TWSubmInfo) {
            std::vector<TProductName*> names;
            for (const auto& item : S->TWSubmInfo->ProductNameList) names.push_back(item.get());
            fillProductNames(A, S, names);
        }
    } else if (r == QLatin1String("ca")) {
        A->Caption = A->AppFolderName;
        A->DrugNames = S->ProductNameString;
    } else if (r == QLatin1String("au")) {
        QString names;
        for (const TAU30Envelope* e : S->AUEnvelopeList)
            if (e)
                for (const QString& n : e->ProductNames) appendName(names, n);
        A->DrugNames = names;
    } else if (r == QLatin1String("th")) {
        QString names;
        const bool v09 = S->M1DTDVersion == QLatin1String("0.91") || S->M1DTDVersion == QLatin1String("0.92");
        for (const TTHEnvelope* e : S->THEnvelopeList) {
            if (v09) {
                if (auto* e09 = dynamic_cast<const TTH092Envelope*>(e))
                    for (const QString& n : e09->ProductNames) appendName(names, n);
            } else if (auto* e10 = dynamic_cast<const TTH10Envelope*>(e)) {
                for (const QString& n : e10->ProductNames) appendName(names, n);
            }
        }
        A->DrugNames = names;
    }
}

void AddApplicationToTreeView(TOpenedApplication& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode)
{
    TreeView->Clear();
    TVirtualNode* app = AddKindNode(TreeView, ParentNode, ntApplication);
    app->Data.AppInfo = Parse.ApplicationInfo;
    TVirtualNode* current = AddKindNode(TreeView, app, ntCurrent);
    AddLoadingNode(TreeView, current);
    PumpEventsNow();
    if (!Parse.ApplicationInfo) return;
    const auto& list = Parse.ApplicationInfo->GetSubmissionList();
    if (!list.empty()) FillApplicationCaption(Parse.ApplicationInfo, list.back());
    TreeView->RepaintNode(app);
}

void AddSingleSubmissionToTreeView(TOpenedApplication& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode)
{
    TreeView->Clear();
    if (Parse.ApplicationInfo) Parse.ApplicationInfo->Caption = LangTextOrKey("str.loading.please");
    TVirtualNode* app = AddKindNode(TreeView, ParentNode, ntApplication);
    app->Data.AppInfo = Parse.ApplicationInfo;
    if (!Parse.SubmissionInfo) return;
    FillApplicationCaption(Parse.ApplicationInfo, Parse.SubmissionInfo);
    TVirtualNode* seq = AddKindNode(TreeView, app, ntSubmission);
    seq->Data.SubmInfo = Parse.SubmissionInfo;
    AddLoadingNode(TreeView, seq);
}

// ---- Japanese sequences from the parsed model ----

namespace {

void addChildObjects(TVirtualStringTree* tree, TVirtualNode* parent, const TChildeCTDList& children)
{
    for (const TChildeCTDObj& entry : children) {
        TVirtualNode* node = AddKindNode(tree, parent, entry.objType);
        switch (entry.objType) {
        case ntSection:
            if (auto* section = entry.As<TSectionInfo>()) {
                node->Data.SectionInfo = section;
                addChildObjects(tree, node, section->ChildECTDsList);
            }
            break;
        case ntStudySection:
            if (auto* study = entry.As<TStudySection>()) {
                node->Data.StudySection = study;
                addChildObjects(tree, node, study->ChildECTDsList);
            }
            break;
        case ntLeaf:
            node->Data.LeafInfo = entry.As<TLeafInfo>();
            break;
        default:
            break;
        }
    }
}

} // namespace

void AddSubNodesToSubmissionNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode)
{
    if (!ParentNode || ParentNode->Data.NodeType != ntSubmission) return;
    TTreeUpdateScope update(TreeView);
    TSubmissionInfo* S = ParentNode->Data.SubmInfo;
    if (!S) return;
    // The sections follow the order now set: a sequence the open read in the other order is read
    // again, once; the node's record keeps the sequence it was made with.
    if (Doc.Options.ShowSectionInLogical != Doc.SectionsReadInLogicalOrder && S->BackboneInfo) {
        TSubmissionInfo* again = Doc.SectionsInOtherOrder.value(S);
        if (!again) {
            again =
                TApplicationReader(Doc, nullptr, &EventPumpServing()).GetSubmissionInfoByBackboneInfo(S->BackboneInfo);
            if (again) Doc.SectionsInOtherOrder.insert(S, again);
        }
        if (again) S = again;
    }
    if (!S->M1DTDVersion.trimmed().isEmpty()) AddMetaDataNodes(Doc, TreeView, S, ParentNode);
    addChildObjects(TreeView, ParentNode, S->SectionsList);
}

// ---- Metadata ----

void AddObjectFieldNodes(const TModelObject* Obj, TVirtualStringTree* TreeView, const QString& IniFileName,
                         TVirtualNode* ParentNode)
{
    // Without a captions file no field has a caption, and only captioned fields are shown.
    if (!Obj || IniFileName.isEmpty()) return;
    try {
        addFieldNodes(Obj, TreeView, *metadataCaptions(IniFileName), ParentNode, 0);
    } catch (const std::exception& e) {
        // The nodes made so far stay.
        WriteLog(QStringLiteral("Metadata of %1 not shown completely: %2")
                     .arg(ObjectClassName(Obj), QString::fromUtf8(e.what())));
    }
}

void AddMetaDataNodes(const TOpenedApplication& Doc, TVirtualStringTree* TreeView, TSubmissionInfo* S,
                      TVirtualNode* ParentNode)
{
    if (!S) return;
    const QString region = S->Region;
    const QString version = S->M1DTDVersion;
    addMetaNode(TreeView, ParentNode, ntMetadataRoot, LangTextOrKey("str.metadata"), QString(), false);
    TVirtualNode* root = ParentNode->LastChild();

    const char* captionKey = "str.envelope";
    if (region == QLatin1String("us") || region == QLatin1String("ca") || region == QLatin1String("tw"))
        captionKey = "str.admin.info";
    else if (region == QLatin1String("jp"))
        captionKey = "msg.mainunit.jpheader.caption";
    const bool known = QStringList{"us", "ca", "tw", "jp", "eu", "ch", "gc", "au", "th", "za"}.contains(region);
    if (!known) return;
    TVirtualNode* caption = addMetaNode(
        TreeView, root, ntMetaData, region.toUpper() + QLatin1Char(' ') + LangTextOrKey(captionKey), QString(), false);

    auto regionIni = [&](const QString& r) { return GetRegionMetaDataIniFileName(r); };
    auto versionIni = [&](const QString& r, const QString& v) { return GetMetaDataIniFileName(r, v); };
    auto perEnvelope = [&](const QString& ini) {
        for (TEnvelopeBase* e : S->EnvelopeList) {
            if (!e) continue;
            QString country;
            if (const TFieldDesc* field = FindRecordField(e->Fields(), QStringLiteral("Country")); field && field->Text)
                country = *field->Text(*e);
            TVirtualNode* envelope =
                addMetaNode(TreeView, caption, ntMetaData, LangTextOrKey("str.envelope"), country, true);
            AddObjectFieldNodes(e, TreeView, ini, envelope);
        }
    };
    auto firstEnvelope = [&](const QString& ini) {
        if (!S->EnvelopeList.empty()) AddObjectFieldNodes(S->EnvelopeList.front(), TreeView, ini, caption);
    };

    if (region == QLatin1String("us")) {
        if (S->USAdmin) {
            const TModelObject* admin = decimalVersion(version) < 3.3
                ? static_cast<const TModelObject*>(S->USAdmin->US20Admin.get())
                : static_cast<const TModelObject*>(S->USAdmin->US33Admin.get());
            AddObjectFieldNodes(admin, TreeView, regionIni(region), caption);
        }
    } else if (region == QLatin1String("ca")) {
        AddObjectFieldNodes(S->CAAdmin, TreeView, regionIni(region), caption);
    } else if (region == QLatin1String("tw")) {
        AddObjectFieldNodes(S->TWSubmInfo, TreeView, regionIni(region), caption);
    } else if (region == QLatin1String("jp")) {
        AddObjectFieldNodes(S->JPHeader, TreeView, regionIni(region), caption);
    } else if (region == QLatin1String("eu")) {
        if (version < QLatin1String("3.0"))
            perEnvelope(regionIni(region));
        else if (!EU30MapVersion(version).isEmpty())
            perEnvelope(versionIni(region, EU30MapVersion(version)));
    } else if (region == QLatin1String("ch")) {
        perEnvelope(regionIni(region));
    } else if (region == QLatin1String("gc")) {
        if (version == QLatin1String("1.0"))
            perEnvelope(regionIni(region));
        else if (version == QLatin1String("1.1"))
            perEnvelope(versionIni(region, version));
    } else if (region == QLatin1String("au") || region == QLatin1String("th")) {
        firstEnvelope(versionIni(region, version));
    } else if (region == QLatin1String("za")) {
        if (version == QLatin1String("1.0"))
            firstEnvelope(regionIni(region));
        else if (version == QLatin1String("2.1"))
            firstEnvelope(versionIni(region, version));
    }
}

// ---- Sections below a tree node ----

TSectionInfo* CreateChildSectionInfo(TApplicationReader& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                                     TSubmissionInfo* SubmInfo, const xml::Node& Node)
{
    TSectionInfo* section = Parse.CreateSectionInfo(Node, SubmInfo);
    setRelativePathBelow(TreeView, ParentNode, section);
    return section;
}

TSectionInfo* CreateJPSectionWithPath(TApplicationReader& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                                      TSubmissionInfo* SubmInfo, const xml::Node& Node)
{
    TSectionInfo* section = ParseJPContentBlock(Parse, Node, SubmInfo);
    setRelativePathBelow(TreeView, ParentNode, section);
    return section;
}

namespace {

// An element whose children's rows are being added: the next child, and the record, section and
// node their rows go below.
struct TRowLevel {
    xml::Node child;
    PItemNodeInfo parentRecord;
    TSectionInfo* section;
    TVirtualNode* parentNode;
    int orderIndex = 1;
};

// Walks the elements from `first` on, depth first with a stack of the levels entered, not by
// recursion: the leaves of a merged view, and documents grouped with the versions that modify
// them, nest as deep as their chain. `step(level, child)` adds the row of `child` at `level` and
// answers the level of the child's own children when they are to be walked. The window is served
// between rows; a cancelled open stops at the next one (what is built so far is dropped with it).
template <class Step> void walkRowLevels(TApplicationReader& Parse, const TRowLevel& first, Step&& step)
{
    std::vector<TRowLevel> levels{first};
    while (!levels.empty()) {
        TRowLevel& level = levels.back();
        const xml::Node child = level.child;
        if (!child) {
            levels.pop_back();
            continue;
        }
        PumpEvents();
        if (Parse.OpenStopped()) return;
        const std::optional<TRowLevel> below = step(level, child);
        level.child = child.nextSiblingElement();
        if (below) levels.push_back(*below);
    }
}

// AddElementChildNodes with the tree the rows are added through: null when they are built outside
// the tree (below a stand-in node), so that no row asks for its way up to the tree's root (rows
// nested as deep as a long chain of versions).
void addElementChildNodes(TApplicationReader& Parse, TVirtualStringTree* TreeView, TVirtualStringTree* RowsTree,
                          bool sequenceView, const xml::Node& Element, PItemNodeInfo ParentRecord,
                          TSectionInfo* OwnerSection, TSubmissionInfo* SubmInfo, TVirtualNode* ParentNode)
{
    if (!Element) return;
    const TRowLevel first{Element.firstChildElement(), ParentRecord, OwnerSection, ParentNode};
    walkRowLevels(Parse, first, [&](TRowLevel& level, const xml::Node& child) -> std::optional<TRowLevel> {
        const PItemNodeInfo parentRecord = level.parentRecord;
        TSectionInfo* const ownerSection = level.section;
        TVirtualNode* const parentNode = level.parentNode;
        const QString name = child.name();
        if (name == QLatin1String("leaf")) {
            TLeafInfo* leaf = Parse.ParseLeafNode(child, SubmInfo);
            TVirtualNode* node = nullptr;
            bool deletedStudyFile = false;
            if (sequenceView && IsSTFLeaf(leaf) && SubmInfo && SubmInfo->Region != QLatin1String("eu")) {
                TSTFLeafInfo* stf = Parse.ParseSTFLeafInfo(leaf->url, true);
                if (!stf) {
                    deletedStudyFile = true;
                } else {
                    stf->LeafID = leaf->ID;
                    stf->LeafOperation = leaf->operation;
                    stf->STFLeafInfoList = GetLeafVersionList(Parse.Document(), leaf);
                    stf->Section = ownerSection;
                    node = AddKindNode(RowsTree, parentNode, ntSTFCompositeSection);
                    node->Data.STFLeafInfo = stf;
                    node->Data.ParentItemNodeInfo = parentRecord;
                    node->Data.STFDocContentIndex = -1;
                    AddLoadingNode(RowsTree, node, QStringLiteral("..."));
                }
            } else {
                node = AddKindNode(RowsTree, parentNode, ntLeaf);
                node->Data.LeafInfo = leaf;
                node->Data.ParentItemNodeInfo = parentRecord;
                node->Data.orderIndex = level.orderIndex++;
            }
            leaf->Section = ownerSection;
            if (ownerSection) ownerSection->ChildECTDsList.push_back({ntLeaf, leaf});
            // The leaves nested in it (its later versions) go below its row.
            if (!deletedStudyFile && node) return TRowLevel{child.firstChildElement(), parentRecord, nullptr, node};
        } else if (name == QLatin1String("title")) {
        } else if (name == QLatin1String("study")) {
            TStudySection* study = Parse.ParseStudySection(child, SubmInfo);
            TVirtualNode* node = AddKindNode(RowsTree, parentNode, ntStudySection);
            node->Data.StudySection = study;
            node->Data.ParentItemNodeInfo = parentRecord;
            if (ownerSection) ownerSection->ChildECTDsList.push_back({ntStudySection, study});
            if (study) {
                for (TLeafInfo* leaf : study->StudyLeafList) {
                    TVirtualNode* leafNode = AddKindNode(RowsTree, node, ntLeaf);
                    leafNode->Data.LeafInfo = leaf;
                    leafNode->Data.ParentItemNodeInfo = &node->Data;
                    study->ChildECTDsList.push_back({ntLeaf, leaf});
                }
            }
        } else {
            TSectionInfo* section = CreateChildSectionInfo(Parse, TreeView, parentNode, SubmInfo, child);
            section->parentSectionInfo = ownerSection;
            if (ownerSection && section->EmptySection) ownerSection->HasEmptySection = true;
            TVirtualNode* node = AddKindNode(RowsTree, parentNode, ntSection);
            node->Data.SectionInfo = section;
            node->Data.ParentItemNodeInfo = parentRecord;
            if (ownerSection) ownerSection->ChildECTDsList.push_back({ntSection, section});
            return TRowLevel{child.firstChildElement(), &node->Data, section, node};
        }
        return std::nullopt;
    });
}

} // namespace

void AddElementChildNodes(TApplicationReader& Parse, TVirtualStringTree* TreeView, const xml::Node& Element,
                          PItemNodeInfo ParentRecord, TSectionInfo* OwnerSection, TSubmissionInfo* SubmInfo,
                          TVirtualNode* ParentNode)
{
    if (!Element) return;
    TVirtualStringTree* rows = !ParentNode || TreeView->Model()->IsAttached(ParentNode) ? TreeView : nullptr;
    addElementChildNodes(Parse, TreeView, rows, TreeView->objectName() == QLatin1String("VSTeCTDSV"), Element,
                         ParentRecord, OwnerSection, SubmInfo, ParentNode);
}

void AddJPRegionalNodes(TApplicationReader& Parse, TVirtualStringTree* TreeView, const xml::Node& Element,
                        PItemNodeInfo ParentRecord, TSectionInfo* SectionInfo, TSubmissionInfo* SubmInfo,
                        TVirtualNode* ParentNode)
{
    if (!Element) return;
    const TRowLevel first{Element.firstChildElement(), ParentRecord, SectionInfo, ParentNode};
    walkRowLevels(Parse, first, [&](TRowLevel& level, const xml::Node& child) -> std::optional<TRowLevel> {
        const QString name = child.name();
        if (name == QLatin1String("doc-content")) {
            TLeafInfo* leaf = ParseJPDocContent(Parse, child, SubmInfo);
            leaf->url = leaf->xlink_href;
            ResolveJPDocContentUrl(Parse, leaf, child);
            TVirtualNode* node = AddKindNode(TreeView, level.parentNode, ntLeaf);
            node->Data.LeafInfo = leaf;
            node->Data.orderIndex = level.orderIndex++;
            node->Data.ParentItemNodeInfo = level.parentRecord;
            leaf->Section = level.section;
            if (level.section) level.section->ChildECTDsList.push_back({ntLeaf, leaf});
            return TRowLevel{child.firstChildElement(), level.parentRecord, level.section, node};
        }
        if (name == QLatin1String("content-block")) {
            TSectionInfo* section = CreateJPSectionWithPath(Parse, TreeView, level.parentNode, SubmInfo, child);
            section->parentSectionInfo = level.section;
            if (level.section && section->EmptySection) level.section->HasEmptySection = true;
            TVirtualNode* node = AddKindNode(TreeView, level.parentNode, ntSection);
            node->Data.SectionInfo = section;
            node->Data.ParentItemNodeInfo = level.parentRecord;
            if (level.section) level.section->ChildECTDsList.push_back({ntSection, section});
            return TRowLevel{child.firstChildElement(), &node->Data, section, node};
        }
        return std::nullopt;
    });
}

// ---- Module 1 of the regional XML ----

xml::Node FindModule1Element(const xml::Node& RegionalRoot, int* position)
{
    if (!RegionalRoot) return {};
    const QString root = RegionalRoot.name();
    QStringList names;
    if (root == QLatin1String("eu:eu-backbone"))
        names = {QStringLiteral("m1-eu")};
    else if (root == QLatin1String("hcsc:ectd") || root == QLatin1String("hcsc_ectd"))
        names = {QStringLiteral("m1-administrative-information-and-prescribing-information"),
                 QStringLiteral("m1-administrative-and-product-information")};
    else if (root == QLatin1String("universal"))
        names = {QStringLiteral("document")};
    else if (root == QLatin1String("ch:ch-backbone"))
        names = {QStringLiteral("m1-ch")};
    else if (root == QLatin1String("mcc:za-backbone"))
        names = {QStringLiteral("m1-za")};
    else if (root == QLatin1String("gc:gc-backbone"))
        names = {QStringLiteral("m1-gc")};
    else if (root == QLatin1String("tga_ectd"))
        names = {QStringLiteral("m1-au")};
    else if (root == QLatin1String("th_ectd"))
        names = {QStringLiteral("m1-th")};
    else if (root == QLatin1String("doh:doh"))
        names = {QStringLiteral("m1-tw-regional")};
    else
        names = {QStringLiteral("m1-regional")};

    const QList<xml::Node> children = RegionalRoot.children();
    int pos = -1;
    if (children.size() == 1)
        pos = 0;
    else if (children.size() >= 2)
        pos = 1;
    if (pos < 0 || !names.contains(children[pos].name())) return {};
    if (position) *position = pos;
    return children[pos];
}

void MoveUS33FormsToModule1(const xml::Node& R, const QString& AppFolderName)
{
    if (!R || !R.hasAttribute(QStringLiteral("dtd-version"))
        || R.attribute(QStringLiteral("dtd-version")) != QLatin1String("3.3"))
        return;
    xml::Node forms = R.selectSingleNode(QStringLiteral("./m1-regional/m1-1-forms"));
    if (!forms) {
        xml::Node regional = R.selectSingleNode(QStringLiteral("./m1-regional"));
        if (regional) {
            const xml::Node first = regional.firstChild();
            forms = first ? regional.insertElementBefore(QStringLiteral("m1-1-forms"), first)
                          : regional.appendElement(QStringLiteral("m1-1-forms"));
        }
    }
    if (!forms) return;
    for (const xml::Node& application : R.selectNodes(QStringLiteral("./admin/application-set/application"))) {
        const QString number = application.selectText(QStringLiteral("./application-information/application-number"));
        if (number.isEmpty() || !AppFolderName.contains(number, Qt::CaseInsensitive)) continue;
        for (xml::Node form : application.selectNodes(QStringLiteral("./submission-information/./form"))) {
            forms.appendCopyOf(form);
            form.remove();
        }
    }
}

// ---- Sequence node from its files ----

bool PrepareSequenceBackbone(const xml::Node& Root, const StringList* leafAttributes, const QString& AppRegion,
                             const TSubmissionInfo& S, TReadLeafIndex& readLeaves)
{
    xml::RemoveXMLComments(Root);
    if (!Root || !leafAttributes || AppRegion.isEmpty() || AppRegion == QLatin1String("jp")) return false;
    static const xml::Name kLeaf(QStringLiteral("leaf"));
    static const xml::Name kContainer(QStringLiteral("container_file"));
    const QString file = Root.documentFileName();
    std::vector<xml::Node> pending{Root};
    while (!pending.empty()) {
        const xml::Node element = pending.back();
        pending.pop_back();
        for (xml::Node c = element.firstChildElement(); c; c = c.nextSiblingElement()) pending.push_back(c);
        if (element.is(kLeaf) && !element.hasAttribute(kContainer)) xml::Node(element).setAttribute(kContainer, file);
    }
    const bool thinned =
        ThinReadLeaves(Root, S, S.Region == AppRegion,
                       [leafAttributes](const QString& name) { return leafAttributes->indexOf(name) >= 0; })
        > 0;
    if (thinned) readLeaves.Add(S, file);
    return thinned;
}

void PrepareSequenceRegional(const xml::Node& R, const QString& AppRegion, const QString& AppFolderName,
                             const TSubmissionInfo* S, TReadLeafIndex* readLeaves)
{
    xml::RemoveXMLComments(R);
    if (S && readLeaves && R) readLeaves->Add(*S, R.documentFileName());
    if (AppRegion != QLatin1String("us")) return;
    int position = 0;
    if (FindModule1Element(R, &position) && R.children().size() > position) MoveUS33FormsToModule1(R, AppFolderName);
}

void AddSubNodesToNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode)
{
    if (!ParentNode || ParentNode->Data.NodeType != ntSubmission) return;
    TApplicationReader Parse(Doc);
    TTreeUpdateScope update(TreeView);
    TSubmissionInfo* S = ParentNode->Data.SubmInfo;
    if (!S || !S->BackboneInfo) return;
    // The leaves of one file are worked out once for the whole file (its existence, its
    // sequence, the records of its leaves), not again for each leaf.
    TContainerCheckScope containerChecks(Parse);
    const QString appRegion = Parse.ApplicationInfo ? Parse.ApplicationInfo->Region : S->Region;
    const bool japanese = appRegion == QLatin1String("jp");
    const QString appFolder = Parse.ApplicationInfo ? Parse.ApplicationInfo->AppFolderName : QString();

    // Loaded ahead when an Expand All fills the sequences one after the other, and made ready
    // there for this document's fill (files made ready for another document's are of no use).
    TSequenceFilesAhead::Files ahead = TSequenceFilesAhead::Take(S);
    if (ahead.PreparedFor && ahead.PreparedFor != &Doc) ahead = {};
    const bool prepared = ahead.PreparedFor != nullptr;
    xml::Document backbone;
    const bool backboneAhead = ahead.HasBackbone && ahead.BackbonePath == S->BackboneInfo->BackboneUrl;
    if (backboneAhead)
        backbone = std::move(ahead.Backbone);
    else
        loadDocument(backbone, S->BackboneInfo->BackboneUrl);
    const xml::Node B = backbone.documentElement();

    xml::Document regional;
    QString regionalFile;
    TReadLeafIndex readLeaves;
    struct ReadLeavesReset {
        TApplicationReader& parse;
        ~ReadLeavesReset() { parse.SetReadLeafIndex(nullptr); }
    } readLeavesReset{Parse};
    // Made ready ahead or here. The module 1 leaf, read first, keeps what it holds (the reading
    // makes no record of it); were it thinned, it would take the rest from its record, as every
    // row does.
    bool thinned = false;
    if (backboneAhead && prepared) {
        thinned = ahead.Thinned;
        readLeaves = std::move(ahead.ReadLeaves);
    } else {
        const TSettings* settings = Doc.Catalog().UserSettings;
        const bool thin = settings && Doc.Options.ThinLeavesWhileReading;
        thinned = PrepareSequenceBackbone(B, thin ? &settings->LeafAttrList : nullptr, appRegion, *S, readLeaves);
    }
    if (thinned) Parse.SetReadLeafIndex(&readLeaves);
    // The leaves' records made with the files are taken as the walk meets their elements; those
    // not kept are freed with the documents.
    std::unique_ptr<TLeafRecordsAhead> recordsAhead;
    struct RecordsAheadReset {
        TApplicationReader& parse;
        std::unique_ptr<TLeafRecordsAhead>& ahead;
        ~RecordsAheadReset()
        {
            parse.SetLeafRecordsAhead(nullptr);
            if (!ahead) return;
            TSequenceFilesAhead::NoteRecordsTaken(ahead->Taken());
            TSequenceFilesAhead::FreeLater(std::move(ahead));
        }
    } recordsAheadReset{Parse, recordsAhead};
    // The same for the section records made with the files.
    struct SectionsAheadReset {
        TApplicationReader& parse;
        const std::unique_ptr<TSectionsAhead>& ahead;
        ~SectionsAheadReset()
        {
            parse.SetSectionsAhead(nullptr);
            if (ahead) TSequenceFilesAhead::NoteSectionsTaken(ahead->Taken);
        }
    } sectionsAheadReset{Parse, ahead.Sections};
    if (backboneAhead && prepared && ahead.Sections) Parse.SetSectionsAhead(ahead.Sections.get());
    if (backboneAhead && prepared && !ahead.Records.empty()) {
        recordsAhead = std::make_unique<TLeafRecordsAhead>(Doc, S, 1, nullptr);
        recordsAhead->AddMade(0, std::move(ahead.Records));
        recordsAhead->Enter(0);
        Parse.SetLeafRecordsAhead(recordsAhead.get());
    }
    // The answer the loader found is taken only with the document it loaded right after: a
    // regional file the fill loads itself is checked again now.
    regionalFile = Parse.getModule1FileName(
        B, S, nullptr,
        backboneAhead && ahead.HasRegional && ahead.RegionalReference ? &*ahead.RegionalReference : nullptr);
    const bool regionalAhead =
        ahead.HasRegional && !regionalFile.isEmpty() && ahead.RegionalReference->File == regionalFile;
    if (regionalAhead || (!regionalFile.isEmpty() && fileExists(regionalFile))) {
        if (regionalAhead)
            regional = std::move(ahead.Regional);
        else
            loadDocument(regional, regionalFile);
        const xml::Node R = regional.documentElement();
        if (!(regionalAhead && prepared)) {
            PrepareSequenceRegional(R, appRegion, appFolder, thinned ? S : nullptr, thinned ? &readLeaves : nullptr);
            if (thinned) Parse.SetReadLeafIndex(&readLeaves);
        }
        int position = 0;
        const xml::Node module1 = FindModule1Element(R, &position);
        if (!S->M1DTDVersion.trimmed().isEmpty()) {
            // Made with the files when they were made ready for this document.
            if (prepared && ahead.Metadata) {
                TreeView->Model()->AdoptChildren(ParentNode, ahead.Metadata.get());
                TSequenceFilesAhead::NoteMetadataTaken();
            } else {
                AddMetaDataNodes(Doc, TreeView, S, ParentNode);
            }
        }
        if (module1) {
            if (!japanese) {
                if (R.children().size() > position) {
                    if (Doc.Options.ShowSectionInLogical) applyLogicalOrder(R);
                    // The logical order may have replaced the element: look it up again.
                    const xml::Node m1 = FindModule1Element(R, &position);
                    if (m1) addTopSection(Parse, TreeView, ParentNode, m1, S);
                }
            } else {
                addJPModule1(Parse, TreeView, ParentNode, module1, 1, S);
            }
        }
    }
    if (Doc.Options.ShowSectionInLogical) applyLogicalOrder(B);
    const QList<xml::Node> sections = B.children();
    for (int i = 1; i < sections.size(); ++i)
        if (sections[i].isElement()) addTopSection(Parse, TreeView, ParentNode, sections[i], S);
    // Filled one after the other (an Expand All), the sequences' documents are freed on a thread of
    // the walk while the next one fills.
    TSequenceFilesAhead::FreeLater(std::move(regional));
    TSequenceFilesAhead::FreeLater(std::move(backbone));
}

// ---- The current view ----

namespace {

// How often, at most, the window is served while the view waits for work on another thread.
constexpr std::chrono::milliseconds kWaitServingPause{10};

// Waits for work done on another thread while the window is served.
void waitServingWindow(std::future<void>& work)
{
    while (work.wait_for(kWaitServingPause) != std::future_status::ready) PumpEvents();
}

// The restructuring of the merged documents' top sections, done on threads of their own (one on a
// machine of two cores, up to three on larger ones) in the order their rows are made, while the
// rows of the sections before are made. A section's restructure changes only nodes inside it.
class TTopRestructures {
public:
    explicit TTopRestructures(std::size_t count) : m_items(count) { }

    // `work` is done on a thread before the rows of top section `index` are made (the others
    // are left as they are). It must change nothing the window's thread, or the work of another
    // section, reads meanwhile.
    void Add(std::size_t index, std::function<void()> work) { m_items[index] = std::move(work); }

    void Start()
    {
        const std::size_t withWork = std::size_t(
            std::count_if(m_items.begin(), m_items.end(), [](const std::function<void()>& w) { return bool(w); }));
        if (withWork == 0) return;
        // The window's thread and the threads of the leaves' records ahead keep two cores busy.
        const int threads =
            int(std::min<std::size_t>(withWork, std::size_t(ThreadsFor(TParallelStep::ViewRestructures))));
        const int first =
            int(std::find_if(m_items.begin(), m_items.end(), [](const std::function<void()>& w) { return bool(w); })
                - m_items.begin());
        m_work =
            std::make_unique<TOrderedWork<bool>>(0, int(m_items.size()), threads, 0, [this, first](int index, int&) {
                // The first section restructured is the first the rows wait for; the others are waited
                // for later. Their threads (and those of their rounds) give way to it, to its records
                // made ahead and to the window meanwhile. The threads end with this step.
                if (index > first) LowerThisThreadPriority();
                if (const std::function<void()>& work = m_items[std::size_t(index)]) work();
                return true;
            });
    }

    // Waits, serving the window, until top section `index` is restructured (asked in ascending
    // order); rethrows what its restructure threw.
    void WaitFor(std::size_t index)
    {
        if (m_work && m_items[index]) m_work->Take(int(index), &EventPumpServing(), kWaitServingPause);
    }

private:
    std::vector<std::function<void()>> m_items;
    // Stopped when the step ends early: the workers end after the sections they are restructuring.
    std::unique_ptr<TOrderedWork<bool>> m_work; // last: ends first
};

// The comments that are children of `element` go (not those further down).
void removeChildComments(const xml::Node& element)
{
    for (xml::Node c = element.firstChild(); c;) {
        xml::Node next = c.nextSibling();
        if (c.isComment()) c.remove();
        c = next;
    }
}

// The merged documents made ready to be shown as the current view of `A` and kept for the
// exports: comments removed, the regional sections under their newest names, the logical order
// when asked for, the lifecycle nesting made (the backbone's only at its root when `backboneInParts`,
// and so the regional document's, but a Japanese one, when `regionalInParts`: each child then gets
// its own step; the backbone's comments then only at its root, unless the logical order is asked
// for: each child element then has its own removed before its step). The regional root to show;
// null when there is none.
xml::Node prepareViewDocuments(TOpenedApplication& Doc, const TApplicationInfo& A, TMergedView& view,
                               bool backboneInParts, bool regionalInParts = false)
{
    const bool japanese = A.Region == QLatin1String("jp");
    const xml::Node B = view.Backbone.isNull() ? xml::Node() : view.Backbone.documentElement();
    if (B) {
        if (backboneInParts && !Doc.Options.ShowSectionInLogical)
            removeChildComments(B);
        else
            xml::RemoveXMLComments(B);
    }
    xml::Node R;
    if (!view.Regional.isNull()) {
        R = view.Regional.documentElement();
        if (R && !R.firstChild()) R = xml::Node();
        if (R) xml::RemoveXMLComments(R);
    }

    if (A.GetSubmissionCount() > 1 && R) {
        TSequenceMerger merger(Doc.Catalog(), A);
        UpdateLatestSpecSectionName(
            R, [&merger](const QString& name) { return merger.GetLatestSpecSectionName(name); }, &EventPumpServing());
    }
    if (Doc.Options.ShowSectionInLogical) {
        try {
            if (B) applyLogicalOrder(B);
            if (R && !japanese) applyLogicalOrder(R);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("An error was occured when reset section logical: ") + QString::fromUtf8(e.what()));
        }
    }
    PumpEvents();
    if (B) {
        if (backboneInParts)
            RestructureMergedXMLRoot(B, japanese, &EventPumpServing());
        else
            RestructureMergedXML(B, japanese, &EventPumpServing());
    }
    if (R) {
        if (japanese)
            RestructureMergedJPRegionXML(R);
        else if (regionalInParts)
            RestructureMergedXMLRoot(R, false, &EventPumpServing());
        else
            RestructureMergedXML(R, false, &EventPumpServing());
    }
    return R;
}

} // namespace

TMergedView BuildCurrentViewDocuments(TOpenedApplication& Doc)
{
    TMergedView view = BuildMergedView(Doc, nullptr, &EventPumpServing());
    prepareViewDocuments(Doc, *Doc.ApplicationInfo, view, false);
    return view;
}

void AddSubNodesToCurrentNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                              TApplicationInfo* SpecialAppInfo, const TCurrentViewParts* Parts)
{
    if (!ParentNode || ParentNode->Data.NodeType != ntCurrent) return;
    // The open's Cancel stops the build: what is built so far is dropped with the open.
    TApplicationReader Parse(Doc, &Doc.StopFlag());
    if (Parse.OpenStopped()) return;
    // Built in parts, the rows are made outside the tree and the window paints the parts that
    // joined it; otherwise the tree holds its painting back until the end.
    std::unique_ptr<TTreeUpdateScope> update;
    if (!Parts) update = std::make_unique<TTreeUpdateScope>(TreeView);
    TApplicationInfo* A = SpecialAppInfo ? SpecialAppInfo : Parse.ApplicationInfo;
    if (!A) return;
    A->SortSubmissions(stSequence);
    const auto& sequences = A->GetSubmissionList();
    if (sequences.empty()) return;
    // The lifecycle index of the open application is made on another thread while the view is
    // merged: the rows' states are ready to be worked out when the rows are. (The model stays as
    // it is until the end of this step; the index is kept for the states asked later.) An
    // activity's rows take their states from the same index: the application's.
    std::optional<TTaskAhead<std::shared_ptr<const TLifecycleIndex>>> lifecycleIndex;
    if (Parts) lifecycleIndex.emplace([&Doc] { return LifecycleIndexOf(Doc); });
    // Then the states of the sequences' leaves, which the rows share, are worked out there while
    // the rows are made; stopped when this step ends.
    std::atomic<bool> statesAheadStop{false};
    std::optional<TTaskAhead<void>> statesAhead;
    struct StatesAheadScope {
        std::atomic<bool>& stop;
        ~StatesAheadScope() { stop = true; }
    } statesAheadScope{statesAheadStop};
    TSubmissionInfo* S0 = sequences.back();
    const bool japanese = A->Region == QLatin1String("jp");
    const bool allSequences =
        Parse.ApplicationInfo && A->GetSubmissionCount() == Parse.ApplicationInfo->GetSubmissionCount();
    const bool www = Doc.Catalog().HandshakeMsgProtocolType == ptWWW;

    TContainerCheckScope containerChecks(Parse);
    // Shared: built in parts, the documents go with the text of the merged backbone to the thread
    // that keeps it, and are freed there.
    auto viewHolder = std::make_shared<TMergedView>();
    TMergedView& view = *viewHolder;
    // A build the open's Cancel stopped hands its documents, once nothing below reads them any
    // more, to the application's compressing thread to be freed there, as a finished build does:
    // freeing a large merged view here would hold the window.
    struct StoppedViewScope {
        TApplicationReader& parse;
        TApplicationInfo* app;
        std::shared_ptr<TMergedView>& documents;
        ~StoppedViewScope()
        {
            if (!documents || !parse.OpenStopped()) return;
            app->SaveMergedXMLToStream([documents = std::move(documents)]() mutable {
                documents.reset();
                return QByteArray();
            });
        }
    } stoppedViewScope{Parse, A, viewHolder};
    bool cached = false;
    if (allSequences && www) {
        const QFileInfo index(Doc.CompiledToCIndexFileName), reg(Doc.CompiledToCRegionalFileName);
        if (!Doc.CompiledToCIndexFileName.isEmpty() && !Doc.CompiledToCRegionalFileName.isEmpty() && index.isFile()
            && reg.isFile() && index.size() > 0 && reg.size() > 0) {
            xml::ParseError e1, e2;
            if (view.Backbone.load(index.filePath(), &e1) && view.Regional.load(reg.filePath(), &e2)) {
                cached = true;
                Doc.TakeBackboneMergeAhead(); // not needed: its memory goes now
            } else {
                WriteLog(QStringLiteral("The compiled table of contents cannot be read, it is merged again: %1")
                             .arg(e1.message.isEmpty() ? e2.message : e1.message));
                view = TMergedView();
            }
        }
    }
    if (!cached) {
        // Saved as the compiled table of contents, the merged backbone must be whole.
        view = BuildMergedView(Doc, *A, !(allSequences && www && Doc.SaveCompiledToc), &Parse.StopFlag(),
                               &EventPumpServing());
        // A merge cut short by the open's Cancel is neither kept as the compiled table of
        // contents nor shown.
        if (Parse.OpenStopped()) return;
        if (allSequences && www && Doc.SaveCompiledToc) {
            if (!Doc.CompiledToCIndexFileName.trimmed().isEmpty() && !view.Backbone.isNull())
                view.Backbone.save(Doc.CompiledToCIndexFileName, true);
            if (!Doc.CompiledToCRegionalFileName.trimmed().isEmpty() && !view.Regional.isNull())
                view.Regional.save(Doc.CompiledToCRegionalFileName, true);
        }
    }

    // The leaves thinned while the sequences were read take the rest from the reading's records
    // (indexed before the first rows with leaves). Built in parts, the index is made on another
    // thread meanwhile: it reads the sequences' records, which nothing changes before the rows.
    std::unique_ptr<TReadLeafIndex> readLeaves;
    struct ReadLeavesScope {
        TApplicationReader& parse;
        ~ReadLeavesScope() { parse.SetReadLeafIndex(nullptr); }
    } readLeavesScope{Parse};
    std::optional<TTaskAhead<std::unique_ptr<TReadLeafIndex>>> readLeavesMade;
    if (Parts && view.ThinLeaves())
        readLeavesMade.emplace(
            [&view, stop = &Parse.StopFlag()] { return std::make_unique<TReadLeafIndex>(view, stop); });
    auto indexReadLeaves = [&] {
        if (!view.ThinLeaves() || readLeaves) return;
        if (readLeavesMade) {
            readLeaves = readLeavesMade->Take(&EventPumpServing(), kWaitServingPause);
            readLeavesMade.reset();
        } else {
            readLeaves = std::make_unique<TReadLeafIndex>(view);
        }
        Parse.SetReadLeafIndex(readLeaves.get());
    };
    PumpEvents();
    const xml::Node B = view.Backbone.isNull() ? xml::Node() : view.Backbone.documentElement();
    if (!B) return;
    // The merged view kept for the exports: the regional part now (module 1 changes below), the
    // backbone, which the walk only reads, once the rows are made (built in parts). A backbone of
    // thinned leaves is not kept: the exports merge the sequences themselves, the regional part
    // with them, so that is not kept either (writing it out held the first rows back).
    const bool keepView = isTocTree(TreeView) && Parse.ApplicationInfo;
    const bool keepBackbone = keepView && !view.ThinLeaves();
    // Built in parts, each top section of the backbone is restructured when its rows are made:
    // the first level shows without waiting for the whole backbone. So is the regional document
    // below its root (but a Japanese one), with module 1's rows, unless it is kept as it stands
    // before the US forms move.
    const bool regionalInParts = Parts && !japanese && !keepBackbone;
    // Built in parts, each child element of the backbone's root has its comments removed with its
    // restructure, unless the logical order, which reads them all, is asked for.
    const bool backboneCommentsInParts = Parts && !Doc.Options.ShowSectionInLogical;
    const xml::Node R = prepareViewDocuments(Doc, *A, view, Parts != nullptr, regionalInParts);
    PumpEvents();
    if (Parse.OpenStopped()) return;
    if (!Parts) indexReadLeaves();
    if (keepView && !keepBackbone) {
        // What an earlier view kept goes: the exports must not take it with this view's backbone.
        Parse.ApplicationInfo->SaveMergedRegionalXMLToStream([] { return QByteArray(); });
    } else if (keepView) {
        if (!Parts) {
            Parse.ApplicationInfo->SaveMergedXMLToStream(B);
            Parse.ApplicationInfo->SaveMergedRegionalXMLToStream(R);
        } else if (R) {
            // Written out on the compressing thread while the window is served; nothing here
            // changes the document until it is.
            std::promise<void> written;
            std::future<void> done = written.get_future();
            Parse.ApplicationInfo->SaveMergedRegionalXMLToStream([root = xml::Node(R), &written]() {
                QByteArray text;
                try {
                    text = root.toUtf8(false);
                } catch (...) {
                    written.set_value();
                    throw;
                }
                written.set_value();
                return text;
            });
            waitServingWindow(done);
        }
        PumpEvents();
    }

    if (!Parts) {
        if (R) {
            int position = 0;
            const xml::Node module1 = FindModule1Element(R, &position);
            if (module1) {
                if (!japanese) {
                    if (R.children().size() > position) {
                        if (A->Region == QLatin1String("us")) MoveUS33FormsToModule1(R, A->AppFolderName);
                        addTopSection(Parse, TreeView, ParentNode, module1, S0);
                    }
                } else {
                    addJPModule1(Parse, TreeView, ParentNode, module1, 0, S0);
                }
            }
        }
        const QList<xml::Node> sections = B.children();
        for (int i = 1; i < sections.size(); ++i) {
            PumpEvents();
            if (Parse.OpenStopped()) return;
            if (sections[i].isElement()) addTopSection(Parse, TreeView, ParentNode, sections[i], S0);
        }
        return;
    }

    // In parts: the top sections first (the same records, in the same order), then the rows
    // below each of them.
    struct TopSection {
        xml::Node element;
        TVirtualNode* node;
        bool japanese;
        bool backbone; // a child of the merged backbone's root, restructured when its rows are made
    };
    std::vector<TopSection> tops;
    auto addTop = [&](const xml::Node& element, TSectionInfo* section, bool jp, bool backbone) {
        TVirtualNode* node = AddKindNode(TreeView, ParentNode, ntSection);
        node->Data.SectionInfo = section;
        node->Data.ParentItemNodeInfo = nullptr;
        tops.push_back({element, node, jp, backbone});
    };
    // The regional document's rest, done on the thread of the restructures before module 1's
    // rows (which wait for it) when it is built in parts; its root is not changed there.
    std::function<void()> regionalRest;
    std::size_t regionalTop = 0;
    if (R) {
        int position = 0;
        const xml::Node module1 = FindModule1Element(R, &position);
        if (module1) {
            if (!japanese) {
                if (R.children().size() > position) {
                    const bool us = A->Region == QLatin1String("us");
                    if (!regionalInParts) {
                        if (us) MoveUS33FormsToModule1(R, A->AppFolderName);
                        addTop(module1, Parse.CreateSectionInfo(module1, S0), false, false);
                    } else {
                        // Module 1's record is made now, from its name and attributes, which
                        // neither step changes; whether it is empty is known after the forms move.
                        regionalTop = tops.size();
                        addTop(module1, Parse.CreateSectionInfo(module1, S0), false, false);
                        regionalRest = [root = xml::Node(R), us, folder = A->AppFolderName, stop = &Parse.StopFlag()] {
                            // Module 1's rows are made first: its sections are restructured
                            // at once.
                            RestructureMergedXMLChildrenInParts(root, false, stop);
                            if (us && !*stop) MoveUS33FormsToModule1(root, folder);
                        };
                    }
                }
            } else {
                const QList<xml::Node> children = module1.children();
                if (!children.isEmpty()) addTop(children[0], ParseJPContentBlock(Parse, children[0], S0), true, false);
            }
        }
    }
    const QList<xml::Node> sections = B.children();
    for (int i = 1; i < sections.size(); ++i)
        if (sections[i].isElement()) addTop(sections[i], Parse.CreateSectionInfo(sections[i], S0), false, true);
    // The leaves' records are made on threads of their own, a top section's once it is
    // restructured, while the rows are made here (which then take them).
    std::unique_ptr<TLeafRecordsAhead> leavesAhead;
    if (Parts->LeafRecordsAhead)
        leavesAhead =
            std::make_unique<TLeafRecordsAhead>(Doc, S0, tops.size(), &Parse.StopFlag(), Parts->LeafRecordThreads);
    struct LeavesAheadScope {
        TApplicationReader& parse;
        ~LeavesAheadScope() { parse.SetLeafRecordsAhead(nullptr); }
    } leavesAheadScope{Parse};
    // The backbone's top sections are restructured on other threads, in the order their rows
    // are made, while the rows of those before them are made here; so is the regional document
    // below its root, before module 1's rows, while the first level joins the view. A top
    // section's restructure moves only nodes inside it, and its rows are made once it is done;
    // nothing else reads the documents meanwhile. It stops (and is waited for) when this step
    // ends early. Each top section's leaves are listed there for the records made ahead once it
    // is ready (a section with nothing to restructure at once).
    TTopRestructures restructures(tops.size());
    // A leaf's row names its file on its element where the merge did not (ParseLeafNode) while
    // those threads work on other sections of the same document, and so do the threads that
    // make records ahead: the name is in the documents' dictionaries before they start, so that
    // nothing adds to them meanwhile.
    static const xml::Name kContainerFileName(QStringLiteral("container_file"));
    view.Backbone.holdName(kContainerFileName);
    if (!view.Regional.isNull()) view.Regional.holdName(kContainerFileName);
    TLeafRecordsAhead* const ahead = leavesAhead.get();
    const bool regionalDeferred = bool(regionalRest);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const xml::Node element = tops[i].element;
        const auto listAhead = [ahead, i, element, stop = &Parse.StopFlag()] {
            if (ahead && !*stop) ahead->List(i, element);
        };
        if (regionalDeferred && i == regionalTop)
            restructures.Add(i, [rest = std::move(regionalRest), listAhead] {
                rest();
                listAhead();
            });
        else if (tops[i].backbone)
            restructures.Add(i, [element, japanese, backboneCommentsInParts, listAhead, stop = &Parse.StopFlag()] {
                if (backboneCommentsInParts) xml::RemoveXMLComments(element);
                RestructureMergedXMLChildInParts(element, japanese, stop);
                listAhead();
            });
        else if (ahead && !tops[i].japanese)
            restructures.Add(i, listAhead);
    }
    restructures.Start();

    // The nodes keep their identity when they join the tree: the list stays good.
    if (Parse.OpenStopped()) return;
    if (Parts->FirstLevel) Parts->FirstLevel(ParentNode);

    // The rows' states need the lifecycle index, taken once it is made or, at the latest, when the
    // first rows are: the rows may be made meanwhile (of the reading's records they share they set
    // only the section, which the index does not read). The records made ahead from then on work
    // out their states.
    std::shared_ptr<const TLifecycleIndex> index;
    const auto takeLifecycleIndex = [&] {
        if (!lifecycleIndex) return;
        index = lifecycleIndex->Take(&EventPumpServing(), kWaitServingPause);
        lifecycleIndex.reset();
        if (!index) return;
        if (ahead) ahead->SetStatuses(index);
        statesAhead.emplace([index, sequences, &statesAheadStop] {
            for (const TSubmissionInfo* s : sequences) {
                if (statesAheadStop) return;
                index->WorkOutStatusesOf(s, &statesAheadStop);
            }
        });
    };
    indexReadLeaves();
    if (Parse.OpenStopped()) return;
    if (lifecycleIndex && lifecycleIndex->Done()) takeLifecycleIndex();
    if (ahead) {
        ahead->Start(readLeaves.get(), index);
        Parse.SetLeafRecordsAhead(ahead);
    }
    for (std::size_t t = 0; t < tops.size(); ++t) {
        const TopSection& top = tops[t];
        PumpEvents();
        if (Parse.OpenStopped()) return; // the open is dropped with what is built so far
        // The rows are made below a stand-in for the section node; they point at its record.
        TVirtualNode staging;
        staging.Staging = true;
        staging.Parent = top.node->Parent;
        staging.Row = top.node->Row;
        staging.Data = top.node->Data;
        TSectionInfo* section = top.node->Data.SectionInfo;
        restructures.WaitFor(t);
        if (ahead) {
            if (Parts->LeafRecordsAheadFirst) ahead->WaitForPart(t);
            ahead->Enter(t);
        }
        // A section's record was made before the comments and forms moved on that thread: whether
        // it is empty is known now.
        if ((regionalDeferred && t == regionalTop) || (backboneCommentsInParts && top.backbone))
            section->EmptySection = !top.element.firstChild();
        if (top.japanese)
            AddJPRegionalNodes(Parse, TreeView, top.element, &top.node->Data, section, S0, &staging);
        else
            AddElementChildNodes(Parse, TreeView, top.element, &top.node->Data, section, S0, &staging);
        if (Parse.OpenStopped()) return; // the section's rows, cut short, never join
        takeLifecycleIndex();
        if (Parse.OpenStopped()) return;
        if (Parts->SectionRows) Parts->SectionRows(top.node, &staging);
    }
    // Every leaf is read: the threads end before the documents change again or go.
    if (ahead) {
        if (Parts->LeafRecordsTakenAhead) *Parts->LeafRecordsTakenAhead = ahead->Taken();
        Parse.SetLeafRecordsAhead(nullptr);
        leavesAhead.reset();
    }
    // Nothing reads the index of the read leaves any more: it goes with the documents, to be
    // freed off the window's thread (its tables hold a text per leaf).
    Parse.SetReadLeafIndex(nullptr);
    std::shared_ptr<TReadLeafIndex> readLeavesUsed(std::move(readLeaves));
    const auto freeOnCompressingThread = [&](TApplicationInfo* app) {
        app->SaveMergedXMLToStream([documents = std::move(viewHolder), leaves = std::move(readLeavesUsed)]() mutable {
            leaves.reset();
            documents.reset();
            return QByteArray();
        });
    };
    if (keepBackbone) {
        // Every child of the backbone's root but the first is a top section, restructured with
        // its rows; the first, the backbone's own module 1 (the regional file's leaf), is not.
        if (!sections.isEmpty()) {
            if (backboneCommentsInParts) xml::RemoveXMLComments(sections.first());
            RestructureMergedXMLChild(sections.first(), japanese, &EventPumpServing());
        }
        Parse.ApplicationInfo->SaveMergedXMLToStream(
            [documents = std::move(viewHolder), root = xml::Node(B)]() mutable {
                QByteArray text = root.toUtf8(false);
                root = xml::Node();
                documents.reset();
                return text;
            });
    } else if (keepView && view.ThinLeaves()) {
        // Nothing is kept; the documents are freed on the compressing thread all the same.
        freeOnCompressingThread(Parse.ApplicationInfo);
    } else if (!keepView && SpecialAppInfo && SpecialAppInfo != Parse.ApplicationInfo) {
        // The view of an application of its own (an activity) keeps nothing of its merge, which
        // nothing else reads: its documents are freed on that application's compressing thread
        // rather than here.
        freeOnCompressingThread(SpecialAppInfo);
    }
}
