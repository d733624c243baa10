#pragma once
// Lifecycle questions about the application the test opened (the one it shows with
// testsupport::Show, or its window shows), for tests that check a window's rows against the model.

#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/ShownDocument.h"

#include <functional>
#include <optional>
#include <vector>

namespace testsupport {
// Where the lifecycle questions find the application: the one the test showed,
// unless a window test points them at the application its window shows.
inline std::function<TOpenedApplication*()> ShownLifecycleSource;
} // namespace testsupport

inline TOpenedApplication& ShownForTest()
{
    if (testsupport::ShownLifecycleSource) return *testsupport::ShownLifecycleSource();
    return testsupport::Shown();
}
inline void InvalidateLifecycleIndex() { InvalidateLifecycleIndex(ShownForTest()); }
inline TLeafInfo* GetPredecessorLeaf(const TLeafInfo* Leaf) { return GetPredecessorLeaf(ShownForTest(), Leaf); }
inline std::optional<std::vector<TLeafInfo*>> GetSuccessorLeaves(const TLeafInfo* Leaf)
{
    return GetSuccessorLeaves(ShownForTest(), Leaf);
}
inline TLeafInfo* GetSuccessorLeaf(const TLeafInfo* Leaf) { return GetSuccessorLeaf(ShownForTest(), Leaf); }
inline TLeafInfo* GetModifiedBaseLeaf(const TLeafInfo* Leaf) { return GetModifiedBaseLeaf(ShownForTest(), Leaf); }
inline std::uint8_t GetLeafLifecycleStatus(const TLeafInfo* Leaf)
{
    return GetLeafLifecycleStatus(ShownForTest(), Leaf);
}
inline void StoreLeafLifecycleStatuses(const std::vector<TLeafInfo*>& Leaves, bool AlsoImageIndex)
{
    StoreLeafLifecycleStatuses(ShownForTest(), Leaves, AlsoImageIndex);
}
inline std::vector<TLeafInfo*> GetLeafVersionList(TLeafInfo* Leaf) { return GetLeafVersionList(ShownForTest(), Leaf); }
inline PItemNodeInfo FindItemNodeInfoByFileName(const QString& Path)
{
    return DmParse ? FindItemNodeInfoByFileName(ShownForTest(), Path) : nullptr;
}
inline PItemNodeInfo FindItemNodeInfoByFileName(const QString& Path, bool HandOffMode,
                                                const THandshakeMsg* HandshakeMsg)
{
    return DmParse ? FindItemNodeInfoByFileName(ShownForTest(), Path, HandOffMode, HandshakeMsg) : nullptr;
}
