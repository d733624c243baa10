#include "foundation/StudyTagging.h"

bool TSTFLeafInfo::AddStandInCategory(TModelStore& store)
{
    if (!STFCategoryList.empty()) return false;
    auto* category = store.New<TSTFCategory>();
    category->Name = category->InfoType = category->Value = QString::fromLatin1(StandInCategoryText);
    STFCategoryList.push_back(category);
    return true;
}
