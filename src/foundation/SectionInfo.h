#pragma once
// The sections of a sequence: the section record, its property values, and the child entry a
// section, a study or a sequence's top level lists its children by.

#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"

#include <QString>

#include <vector>

class TSubmissionInfo;
class TLeafInfo;

class TPropertyValueObject : public TModelObject {
public:
    QString PropertyName;
    QString DisplayName;
    QString Value;
};

// One child of a section, a study or a sequence's top level: what it is and the object itself.
// Held by value in its list (the list owns the entry, the store owns the object).
struct TChildeCTDObj {
    TNodeType objType = ntSection;
    TModelObject* objeCTD = nullptr;

    template <class T> T* As() const { return dynamic_cast<T*>(objeCTD); }
};
using TChildeCTDList = std::vector<TChildeCTDObj>;

class TSectionInfo : public TModelObject {
public:
    QString TagName;
    QString FriendlyName;
    QString CompositeName;
    std::vector<TPropertyValueObject*> PropertyValueObjectList;
    TSubmissionInfo* SubmInfo = nullptr;
    bool IsM1SectionNode = false;
    bool EmptySection = false;
    bool HasEmptySection = false;
    QString RelativePath;
    TSectionInfo* parentSectionInfo = nullptr;
    TChildeCTDList ChildECTDsList;
    std::vector<TLeafInfo*> LeafNodesInStudyLvlList;
};
