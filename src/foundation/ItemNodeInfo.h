#pragma once
// The record every tree node carries, and the per-node objects it points at that belong to no
// sequence: metadata, physical folders and files, the NeeS cumulative levels, annotations.

#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/SparsePart.h"

#include <QString>

#include <memory>
#include <vector>

class TApplicationInfo;
class TSubmissionInfo;
class TSectionInfo;
class TLeafInfo;
class TSTFLeafInfo;
class TStudySection;
struct TItemNodeInfo;
using PItemNodeInfo = TItemNodeInfo*;

struct TCategoryNode {
    QString cgName;
    QString cgInfoType;
    QString cgValue;
};

class TMetaDataInfo : public TModelObject {
public:
    QString Element;
    QString Value;
    QString DisplayText;
};

class TTempLoadingObject : public TModelObject {
public:
    QString DisplayName;
    int ImageIndex = 0;
};

class TPhysicsFolderInfo : public TModelObject {
public:
    QString LongFolderName;
    QString FolderName;
};

class TPhysicsFileInfo : public TModelObject {
public:
    QString LongFileName;
    QString FileName;
    qint64 FileSize = 0;
    bool referSameFile = false;
};

// One folder or file level of the NeeS cumulative view; owns the levels below it.
class TNeESCumulative : public TModelObject {
public:
    QString SequenceNum;
    std::vector<std::unique_ptr<TNeESCumulative>> ChildList;
    QString DisplayString;
    int LevelDepth = 0;
    TLevelType LevelType = ltFolder;
    QString ParentLevelDisplayStr;
    QString RelativePath;
    QString ABSPath;

    // Appends NewLevelObj (taking it over) and answers it, unless it is a folder level equal to
    // a listed child in display string, depth, type, parent display string and relative path
    // (exact texts): then nothing is appended, NewLevelObj stays with the caller and the answer
    // is nullptr. File levels are always appended.
    TNeESCumulative* AddToChildList(std::unique_ptr<TNeESCumulative>& NewLevelObj);
};

class TAnnotationInfo : public TModelObject {
public:
    QString AnnoID;
    QString AnnotationUrl;
    QString AnnotationSearchUrl;
    QString AnnoType;
    QString AppType;
    QString EctdNum;
    QString EctdSeqNum;
    QString LeafID;
    QString LeafTitle;
    QString SectionTitle;
};

class TValidationResult : public TModelObject {
public:
    QString Caption;
    QString ResultXML;
};

// The texts of a tree node record: review indications, the file of a node that stands for no
// leaf, and the parts of the shown text. Empty on nearly every record.
struct TItemNodeTexts {
    QString ReviewStatus;
    QString DocumentReviewStatus;
    QString UserName;
    QString NotLeafInfo;
    QString MyOpenNoteCount;
    QString MyOpenTaskCount;
    QString displayText;
    QString colorSequenceText;
    QString colorSDateText;
    QString colorSTypeText;
    QString nodeDisplayStr;
    QString stfSectionFileTagName;
};

// The data of one tree node. A new record is all empty: null pointers, false flags, zero
// numbers, empty texts. Copying a record copies its pointers, and the copy gets texts of its
// own; model objects are the store's, and the per-node objects (MetaDataInfo,
// PhysicsFolderInfo, PhysicsFileInfo, TempLoadingObject) belong to whoever made the node.
struct TItemNodeInfo : public TModelObject {
    // Grouped by kind so that the record packs without gaps: one is made per node of every tree
    // and per item of every sequence.
    TApplicationInfo* AppInfo = nullptr;
    TSubmissionInfo* SubmInfo = nullptr;
    TSectionInfo* SectionInfo = nullptr;
    TLeafInfo* LeafInfo = nullptr;
    TMetaDataInfo* MetaDataInfo = nullptr;
    TSTFLeafInfo* STFLeafInfo = nullptr;
    TPhysicsFolderInfo* PhysicsFolderInfo = nullptr;
    TPhysicsFileInfo* PhysicsFileInfo = nullptr;
    TTempLoadingObject* TempLoadingObject = nullptr;
    PItemNodeInfo ParentItemNodeInfo = nullptr;
    TStudySection* StudySection = nullptr;
    TAnnotationInfo* AnnotationInfo = nullptr;
    TValidationResult* ValidationResult = nullptr;
    TNeESCumulative* ANeESObj = nullptr;

    TNodeType NodeType = ntApplication;
    int STFDocContentIndex = 0;
    int STFFileTagIndex = 0;
    int PDFPageCount = 0;
    int orderIndex = 0;
    TDocType docType = dtPDF;

    bool NeedFreeManually = false;
    bool HasNotes = false;
    bool HasTasks = false;
    bool HasRegulatoryApproved = false;
    bool DocumentHasNotes = false;
    bool DocumentHasTasks = false;
    bool UnderCurrentView = false;
    bool isUnderCurrentView = false;
    bool isRepeatSection = false;
    bool hasRemovedRedundantLeafs = false;

    // The category a node of the study views stands for; empty on every other node (held apart:
    // few nodes have one).
    const TCategoryNode& CategoryNodeInfo() const;
    void SetCategoryNodeInfo(TCategoryNode category);

    // The node's texts, held apart until one is written: reading costs nothing while none is set;
    // EditTexts makes them, so it is for writing only.
    const TItemNodeTexts& Texts() const { return m_texts.Get(); }
    TItemNodeTexts& EditTexts() { return m_texts.Edit(); }
    bool HasTexts() const { return m_texts.Exists(); }

private:
    std::shared_ptr<const TCategoryNode> m_category;
    TSparsePart<TItemNodeTexts> m_texts;
};
// One record per node of every tree and per item of every sequence: kept within the allocator's
// 224-byte class.
static_assert(sizeof(TItemNodeInfo) <= 224, "TItemNodeInfo grew past the 224-byte allocation class");
