#pragma once
// Study tagging files: the record of one file, its categories, properties, file tags, document
// contents and content blocks, and the study section a study's leaves are listed in.

#include "foundation/ModelStore.h"
#include "foundation/SectionInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

class TLeafInfo;
class TSTFContentBlock;

class TSTFCategory : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
};

class TSTFProperty : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
};

class TSTFFileTag : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
    std::vector<TSTFProperty*> STFPropertyList;
    int STFDocContentIndex = 0;
    int STFFileTagIndex = 0;
};

class TSTFDocContent : public TModelObject {
public:
    QString title;
    QString LinkHref;
    QString RelativeLinkHref;
    int FileTagIndex = 0;
    TLeafInfo* LinkLeafInfo = nullptr;
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    TSTFFileTag* ActiveSTFFileTag = nullptr;
    TSTFContentBlock* ParentContentBlock = nullptr;
};

class TSTFContentBlock : public TModelObject {
public:
    QString BlockTitle;
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    std::vector<TSTFDocContent*> STFDocContentList;
    std::vector<TSTFContentBlock*> STFContentBlockList;
};

class TSTFLeafInfo : public TModelObject {
public:
    // Name, type and value of the category that stands in for a file without categories.
    static constexpr char StandInCategoryText[] = "Study Documents";

    QString LeafID;
    QString LeafOperation;
    int LeafIndex = 0;
    QString STFTitle;
    QString STFStudyID;
    std::vector<TSTFCategory*> STFCategoryList;
    std::vector<TSTFDocContent*> STFDocContentList;
    std::vector<TSTFContentBlock*> STFContentBlockList;
    std::vector<TLeafInfo*> STFLeafInfoList;
    bool GotDetailInfo = false;
    QString STFFileName;
    QString ParentSectAttr;
    // The section the study tagging file is listed in; null when it is not known.
    TSectionInfo* Section = nullptr;

    // When the category list is empty, adds one category made in `store` whose name, type and
    // value are all "Study Documents"; answers whether it did.
    bool AddStandInCategory(TModelStore& store);
};

class TStudySection : public TModelObject {
public:
    QString StudyID;
    QString StudyTitle;
    std::vector<TSTFCategory*> STFCategoryList;
    QStringList RelatedStudyList;
    std::vector<TLeafInfo*> StudyLeafList;
    TChildeCTDList ChildECTDsList;
};
