#include "trees/StudyFileExpansion.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "parsing/Lifecycle.h"
#include "parsing/ApplicationReader.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "parsing/ReadingHelpers.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

const QString kStudyDocuments = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);

// ---- Study leaf records listed in their sequences ------------------------------------------------

// A study leaf record listed in a sequence's ItemNodeInfoList, and the model its node lives in.
struct ListedRecord {
    const QObject* model = nullptr;
    TSubmissionInfo* sequence = nullptr;
};

std::unordered_map<const TItemNodeInfo*, ListedRecord>& listedRecords()
{
    static std::unordered_map<const TItemNodeInfo*, ListedRecord> records;
    return records;
}

// How many listed records each model holds.
std::unordered_map<const QObject*, int>& listedPerModel()
{
    static std::unordered_map<const QObject*, int> counts;
    return counts;
}

// Takes the given records out of their sequences' lists and out of the registry.
void unlist(const std::vector<const TItemNodeInfo*>& gone)
{
    if (gone.empty()) return;
    auto& records = listedRecords();
    std::unordered_map<TSubmissionInfo*, std::unordered_set<const TItemNodeInfo*>> bySequence;
    for (const TItemNodeInfo* r : gone) {
        const auto it = records.find(r);
        if (it == records.end()) continue;
        if (it->second.sequence) bySequence[it->second.sequence].insert(r);
        auto count = listedPerModel().find(it->second.model);
        if (count != listedPerModel().end() && --count->second <= 0) listedPerModel().erase(count);
        records.erase(it);
    }
    for (auto& [sequence, set] : bySequence) {
        auto& list = sequence->ItemNodeInfoList;
        list.erase(std::remove_if(list.begin(), list.end(), [&set](PItemNodeInfo p) { return set.count(p) > 0; }),
                   list.end());
    }
}

void unlistSubtree(const QObject* model, TVirtualNode* node)
{
    auto& records = listedRecords();
    if (!node || !listedPerModel().count(model)) return;
    std::vector<const TItemNodeInfo*> gone;
    std::vector<TVirtualNode*> stack{node};
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        if (records.count(&n->Data)) gone.push_back(&n->Data);
        for (auto& child : n->Children) stack.push_back(child.get());
    }
    unlist(gone);
}

void unlistModel(const QObject* model)
{
    if (!listedPerModel().count(model)) return;
    std::vector<const TItemNodeInfo*> gone;
    for (const auto& entry : listedRecords())
        if (entry.second.model == model) gone.push_back(entry.first);
    unlist(gone);
}

// Lists a study leaf record in its document's sequence for as long as its node exists.
void listInSequence(TVirtualStringTree* tree, TVirtualNode* node, TSubmissionInfo* sequence)
{
    if (!sequence) return;
    TVirtualTreeModel* model = tree->Model();
    static const char* const kWatched = "corvaneStudyRecordsWatched";
    if (!model->property(kWatched).toBool()) {
        model->setProperty(kWatched, true);
        const QObject* key = model;
        QObject::connect(model, &TVirtualTreeModel::nodesAboutToBeDeleted, model,
                         [key](TVirtualNode* gone) { unlistSubtree(key, gone); });
        // The model frees its nodes without announcing them when it goes.
        QObject::connect(model, &QObject::destroyed, [key]() { unlistModel(key); });
    }
    sequence->ItemNodeInfoList.push_back(&node->Data);
    if (listedRecords().emplace(&node->Data, ListedRecord{model, sequence}).second) ++listedPerModel()[model];
}

// ---- File tags -----------------------------------------------------------------------------

// Same tag: equal name and information type, the same number of properties.
bool sameTag(const TSTFFileTag* a, const TSTFFileTag* b)
{
    return a->Name == b->Name && a->InfoType == b->InfoType && a->STFPropertyList.size() == b->STFPropertyList.size();
}

// The tags a document carries: its own, or those of its content block when it has none of its own.
const std::vector<TSTFFileTag*>* tagsOf(const TSTFDocContent* d)
{
    if (!d->STFFileTagList.empty()) return &d->STFFileTagList;
    if (d->ParentContentBlock) return &d->ParentContentBlock->STFFileTagList;
    return nullptr;
}

bool hasTag(const TSTFDocContent* d, const TSTFFileTag* t)
{
    const auto* tags = tagsOf(d);
    if (!tags) return false;
    for (const TSTFFileTag* own : *tags)
        if (own && own->Name == t->Name && own->InfoType == t->InfoType) return true;
    return false;
}

TSTFFileTag* newDefaultTag(TModelStore& store)
{
    auto* tag = store.New<TSTFFileTag>();
    tag->Name = tag->InfoType = tag->Value = kStudyDocuments;
    return tag;
}

// The distinct tags of the documents, in name order (ignoring case). Each tag met carries the
// index of its document; each tag taken carries its index in the list it came from. A document
// without tags of its own or of its block gets the default tag. With `linkedOnly`, documents
// without a backbone leaf take no part.
std::vector<TSTFFileTag*> distinctTags(TModelStore& store, const std::vector<TSTFDocContent*>& docs, bool linkedOnly)
{
    std::vector<TSTFFileTag*> tags;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        TSTFDocContent* d = docs[i];
        if (!d || (linkedOnly && !d->LinkLeafInfo)) continue;
        const std::vector<TSTFFileTag*>* list = tagsOf(d);
        if (!list || list->empty()) {
            d->STFFileTagList.push_back(newDefaultTag(store));
            list = &d->STFFileTagList;
        }
        for (std::size_t j = 0; j < list->size(); ++j) {
            TSTFFileTag* t = (*list)[j];
            if (!t) continue;
            t->STFDocContentIndex = int(i);
            const bool known =
                std::any_of(tags.begin(), tags.end(), [t](const TSTFFileTag* x) { return sameTag(x, t); });
            if (!known) {
                t->STFFileTagIndex = int(j);
                tags.push_back(t);
            }
        }
    }
    std::stable_sort(tags.begin(), tags.end(), [](const TSTFFileTag* a, const TSTFFileTag* b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    return tags;
}

// ---- Nodes ---------------------------------------------------------------------------------

TVirtualNode* addSectionNode(TVirtualStringTree* tree, TVirtualNode* composite, const TSTFFileTag* tag, TSTFLeafInfo* L,
                             PItemNodeInfo P)
{
    TVirtualNode* node = AddKindNode(tree, composite, ntSTFSection);
    node->Data.STFDocContentIndex = tag->STFDocContentIndex;
    node->Data.STFFileTagIndex = tag->STFFileTagIndex;
    node->Data.STFLeafInfo = L;
    node->Data.EditTexts().stfSectionFileTagName = tag->Name;
    node->Data.ParentItemNodeInfo = P;
    return node;
}

TVirtualNode* addLeafNode(TVirtualStringTree* tree, TVirtualNode* parent, int docIndex, TSTFLeafInfo* L,
                          PItemNodeInfo P)
{
    TVirtualNode* node = AddKindNode(tree, parent, ntSTFLeaf);
    node->Data.STFDocContentIndex = docIndex;
    node->Data.STFLeafInfo = L;
    node->Data.ParentItemNodeInfo = P;
    return node;
}

QString leafSequenceOf(const TLeafInfo* leaf)
{
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
}

// ---- Lifecycle nesting of the multi-version form -------------------------------------------

// A study leaf of one section while the section is put together: the document and the study
// leaves nested in it.
struct StudyPlaced {
    int doc = 0;
    StudyPlaced* parent = nullptr;
    std::vector<StudyPlaced*> children;
};

void detach(StudyPlaced* item, std::vector<StudyPlaced*>& top)
{
    std::vector<StudyPlaced*>& list = item->parent ? item->parent->children : top;
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    item->parent = nullptr;
}

void nestFirst(StudyPlaced* item, StudyPlaced* under, std::vector<StudyPlaced*>& top)
{
    detach(item, top);
    item->parent = under;
    under->children.insert(under->children.begin(), item);
}

bool sameLeaf(const TLeafInfo* a, const TLeafInfo* b)
{
    return a && b && a->ID == b->ID && a->operation == b->operation && a->url == b->url
        && leafSequenceOf(a) == leafSequenceOf(b);
}

bool isModifying(const QString& operation)
{
    return operation == QLatin1String("append") || operation == QLatin1String("replace")
        || operation == QLatin1String("delete");
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSTFVersionsOptions STFVersionsOptionsFor(TSTFExpansionMember Member, const TTreeHost* Host,
                                          const TApplicationInfo* App, const QStringList& ActivitySequences)
{
    TSTFVersionsOptions o;
    o.Member = Member;
    const TTOCViewType tocView = Host ? Host->TOCViewType : vtCurrentView;
    switch (Member) {
    case semTableOfContents:
        o.Cumulative = tocView != vtCurrentView;
        break;
    case semStudyViews: {
        const bool severalSequences = App && App->GetSubmissionCount() > 1;
        o.Cumulative = tocView != vtCurrentView || !severalSequences;
        o.NestLifecycle = severalSequences;
        break;
    }
    case semActivity:
        o.Cumulative = Host && Host->AVViewType == vtCumulativeView;
        o.ActivitySequences = ActivitySequences;
        break;
    }
    return o;
}

bool ExpandSTFCompositeSingleFile(TOpenedApplication& Doc, TVirtualStringTree* Tree, TVirtualNode* Composite)
{
    if (!Tree || !Composite || Composite->Data.NodeType != ntSTFCompositeSection || !HasLoadingChild(Composite))
        return false;
    TVirtualNode* placeholder = Composite->FirstChild();
    TItemNodeInfo& R = Composite->Data;
    TTreeUpdateScope update(Tree);

    TSTFLeafInfo* old = R.STFLeafInfo;
    TSTFLeafInfo* L = old ? TApplicationReader(Doc).ParseSTFLeafInfo(old->STFFileName, false) : nullptr;
    if (L) {
        // The file's own contents replace the header read when the node was made; what the tree
        // knows about the study leaf stays.
        L->LeafID = old->LeafID;
        L->LeafOperation = old->LeafOperation;
        L->LeafIndex = old->LeafIndex;
        L->STFLeafInfoList = old->STFLeafInfoList;
        L->ParentSectAttr = old->ParentSectAttr;
        L->Section = old->Section;
        R.STFLeafInfo = L;

        const PItemNodeInfo P = R.ParentItemNodeInfo;
        const std::vector<TSTFDocContent*>& docs = L->STFDocContentList;
        for (TSTFFileTag* tag : distinctTags(Doc.Store(), docs, true)) {
            TVirtualNode* section = addSectionNode(Tree, Composite, tag, L, P);
            for (int i = int(docs.size()) - 1; i >= 0; --i) {
                const TSTFDocContent* d = docs[std::size_t(i)];
                if (d && d->LinkLeafInfo && hasTag(d, tag)) addLeafNode(Tree, section, i, L, P);
            }
        }
        L->GotDetailInfo = true;
    }
    Tree->DeleteNode(placeholder);
    return true;
}

bool ExpandSTFCompositeMultiVersion(TOpenedApplication& Doc, TVirtualStringTree* Tree, TVirtualNode* Composite,
                                    const TSTFVersionsOptions& Options)
{
    if (!Tree || !Composite || Composite->Data.NodeType != ntSTFCompositeSection || !HasLoadingChild(Composite))
        return false;
    TVirtualNode* placeholder = Composite->FirstChild();
    TItemNodeInfo& R = Composite->Data;
    if (!R.STFLeafInfo) {
        Tree->DeleteNode(placeholder);
        return true;
    }
    // The merge rewrites the study record: the node works on a copy of its own, so that a node
    // of another tree sharing the record (a copy made for the category view, another view of
    // the same study) keeps what it shows.
    TSTFLeafInfo* L = Doc.Store().New<TSTFLeafInfo>(*R.STFLeafInfo);
    R.STFLeafInfo = L;
    TTreeUpdateScope update(Tree);

    const bool activity = Options.Member == semActivity;
    const auto inActivity = [&](const TLeafInfo* leaf) {
        return !activity || (leaf && Options.ActivitySequences.contains(leafSequenceOf(leaf)));
    };

    // The documents of every version of the study file, newest version first.
    L->STFCategoryList.clear();
    L->STFDocContentList.clear();
    std::vector<TSTFDocContent*>& docs = L->STFDocContentList;
    const auto listed = [&docs](const TLeafInfo* leaf) {
        return std::any_of(docs.begin(), docs.end(),
                           [leaf](const TSTFDocContent* d) { return d->LinkLeafInfo == leaf; });
    };
    const std::vector<TLeafInfo*> versions = L->STFLeafInfoList;
    TApplicationReader reader(Doc);
    bool firstVisited = true;
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        TLeafInfo* V = *it;
        if (!V || !inActivity(V)) continue;
        TSTFLeafInfo* F = reader.ParseSTFLeafInfo(V->url, false);
        if (!F) break;
        F->ParentSectAttr = L->ParentSectAttr;
        if (firstVisited) L->STFTitle = F->STFTitle;
        if (!activity || firstVisited) {
            for (TSTFCategory* c : F->STFCategoryList)
                if (c && !isCategoryExitsInCategoryList(L->STFCategoryList, c)) L->STFCategoryList.push_back(c);
        }
        for (TSTFDocContent* D : F->STFDocContentList) {
            TLeafInfo* K = D ? D->LinkLeafInfo : nullptr;
            if (!K || !inActivity(K)) continue;
            // The study's section attributes, when it has any, stand for the document's.
            if (!F->ParentSectAttr.isEmpty()) K->SetParentSecProperties(F->ParentSectAttr);
            bool keep = true;
            if (!Options.Cumulative) {
                if (K->operation == QLatin1String("replace") || K->operation == QLatin1String("delete")) {
                    if (const TLeafInfo* before = GetPredecessorLeaf(Doc, K)) {
                        const auto old = std::find_if(docs.begin(), docs.end(), [before](const TSTFDocContent* x) {
                            return x->LinkLeafInfo && leafSequenceOf(x->LinkLeafInfo) == leafSequenceOf(before)
                                && x->LinkLeafInfo->ID == before->ID;
                        });
                        if (old != docs.end()) docs.erase(old);
                    }
                }
                const std::uint8_t status = GetLeafLifecycleStatus(Doc, K);
                keep = K->operation != QLatin1String("delete") && status != lsDeleted && status != lsReplaced;
            }
            // A document that several versions list is shown once, as the newest version lists it.
            if (keep && !listed(K)) docs.push_back(D);
        }
        firstVisited = false;
    }

    // Activity trees: a stand-in category.
    if (activity) L->AddStandInCategory(Doc.Store());

    // The documents in sequence order (then by ID in the study views).
    const bool byId = Options.Member == semStudyViews;
    std::stable_sort(docs.begin(), docs.end(), [byId](const TSTFDocContent* a, const TSTFDocContent* b) {
        const int bySequence =
            leafSequenceOf(a->LinkLeafInfo).compare(leafSequenceOf(b->LinkLeafInfo), Qt::CaseInsensitive);
        if (bySequence != 0) return bySequence < 0;
        return byId && a->LinkLeafInfo->ID.compare(b->LinkLeafInfo->ID, Qt::CaseInsensitive) < 0;
    });

    // One section per distinct tag, its documents nested by lifecycle.
    const PItemNodeInfo P = R.ParentItemNodeInfo;
    for (TSTFFileTag* tag : distinctTags(Doc.Store(), docs, false)) {
        TVirtualNode* section = addSectionNode(Tree, Composite, tag, L, P);
        std::vector<std::unique_ptr<StudyPlaced>> items;
        std::vector<StudyPlaced*> top;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            const TSTFDocContent* D = docs[i];
            TLeafInfo* K = D->LinkLeafInfo;
            if (!hasTag(D, tag)) continue;
            TLeafInfo* partner = nullptr;
            bool isPredecessor = false;
            if (Options.NestLifecycle && K) {
                if (isModifying(K->operation)) {
                    partner = GetPredecessorLeaf(Doc, K);
                    isPredecessor = true;
                } else {
                    const std::uint8_t status = GetLeafLifecycleStatus(Doc, K);
                    if (status == lsDeleted || status == lsAppendedTo || status == lsAppendAppendedTo
                        || status == lsReplaced)
                        partner = GetSuccessorLeaf(Doc, K);
                }
                if (partner && !inActivity(partner)) partner = nullptr;
            }
            StudyPlaced* X = nullptr;
            if (partner)
                for (StudyPlaced* candidate : top)
                    if (sameLeaf(docs[std::size_t(candidate->doc)]->LinkLeafInfo, partner)) {
                        X = candidate;
                        break;
                    }
            items.push_back(std::make_unique<StudyPlaced>());
            StudyPlaced* N = items.back().get();
            N->doc = int(i);
            if (X && isPredecessor) {
                top.push_back(N);
                if (K->operation == QLatin1String("replace"))
                    nestFirst(X, N, top);
                else
                    nestFirst(N, X, top);
            } else if (X) {
                N->parent = X;
                X->children.push_back(N);
            } else {
                top.push_back(N);
            }
        }
        // The nodes, in the order put together.
        struct Pending {
            StudyPlaced* item;
            TVirtualNode* parent;
        };
        std::vector<Pending> pending;
        for (auto it = top.rbegin(); it != top.rend(); ++it) pending.push_back({*it, section});
        while (!pending.empty()) {
            const Pending p = pending.back();
            pending.pop_back();
            TVirtualNode* node = addLeafNode(Tree, p.parent, p.item->doc, L, P);
            listInSequence(Tree, node, docs[std::size_t(p.item->doc)]->LinkLeafInfo->SubmInfo);
            for (auto it = p.item->children.rbegin(); it != p.item->children.rend(); ++it)
                pending.push_back({*it, node});
        }
    }

    // The study file is expanded: its placeholder child goes.
    L->GotDetailInfo = true;
    Tree->DeleteNode(placeholder);
    return true;
}

bool UsesSingleFileForm(const TVirtualStringTree* Tree)
{
    return Tree && Tree->objectName().compare(QLatin1String("VSTeCTDSV"), Qt::CaseInsensitive) == 0;
}

bool ExpandSTFCompositeNode(TOpenedApplication& Doc, const TTreeHost* Host, TVirtualStringTree* Tree,
                            TVirtualNode* Composite)
{
    if (!Tree) return false;
    if (UsesSingleFileForm(Tree)) return ExpandSTFCompositeSingleFile(Doc, Tree, Composite);
    const QString name = Tree->objectName();
    const bool studyTree = name.compare(QLatin1String("VSTSTF"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("VSTSTFCategoryView"), Qt::CaseInsensitive) == 0;
    // A tree whose root is a current view over an application of its own (an activity) shows
    // only that application's sequences.
    const TVirtualNode* root = Tree->GetFirst();
    const TApplicationInfo* own = root && root->Data.NodeType == ntCurrent ? root->Data.AppInfo : nullptr;
    if (own && own != Doc.ApplicationInfo) {
        QStringList sequences;
        for (const TSubmissionInfo* s : own->GetSubmissionList())
            if (s) sequences << s->SequenceNumber;
        return ExpandSTFCompositeMultiVersion(Doc, Tree, Composite,
                                              STFVersionsOptionsFor(semActivity, Host, own, sequences));
    }
    const TSTFVersionsOptions options =
        STFVersionsOptionsFor(studyTree ? semStudyViews : semTableOfContents, Host, Doc.ApplicationInfo);
    return ExpandSTFCompositeMultiVersion(Doc, Tree, Composite, options);
}
