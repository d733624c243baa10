/*
 * Adds children to a tree level without repeating folders, and gives items a category that reads
 * as an empty one until it is set.
 */
#include "foundation/ItemNodeInfo.h"

#include <memory>
#include <utility>

TNeESCumulative* TNeESCumulative::AddToChildList(std::unique_ptr<TNeESCumulative>& NewLevelObj)
{
    if (!NewLevelObj) return nullptr;
    // Only folders are checked for duplicates; other levels are added even when equal.
    if (NewLevelObj->LevelType == ltFolder) {
        for (const auto& child : ChildList) {
            if (child->DisplayString == NewLevelObj->DisplayString && child->LevelDepth == NewLevelObj->LevelDepth
                && child->LevelType == NewLevelObj->LevelType
                && child->ParentLevelDisplayStr == NewLevelObj->ParentLevelDisplayStr
                && child->RelativePath == NewLevelObj->RelativePath)
                return nullptr;
        }
    }
    // Ownership moves only here: after a refused duplicate the caller still holds the object.
    ChildList.push_back(std::move(NewLevelObj));
    return ChildList.back().get();
}

const TCategoryNode& TItemNodeInfo::CategoryNodeInfo() const
{
    // One shared empty object lets the getter return a reference when no category was set.
    static const TCategoryNode none;
    return m_category ? *m_category : none;
}

void TItemNodeInfo::SetCategoryNodeInfo(TCategoryNode category)
{
    m_category = std::make_shared<const TCategoryNode>(std::move(category));
}
