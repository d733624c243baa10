#pragma once
// The application a test shows when no window is under test: what the views and the lifecycle
// helpers of the test are asked about. Showing one makes its store the one new records go to,
// as the window does for the application it shows.

#include "foundation/DefineUnit.h"
#include "foundation/OpenedApplication.h"

#include <memory>
#include <utility>

namespace testsupport {

inline std::shared_ptr<TOpenedApplication>& ShownDocumentSlot()
{
    static std::shared_ptr<TOpenedApplication> shown;
    return shown;
}

inline void Show(std::shared_ptr<TOpenedApplication> document)
{
    ShownDocumentSlot() = std::move(document);
    SetCurrentModelStore(ShownDocumentSlot() ? &ShownDocumentSlot()->Store() : nullptr);
}

inline const std::shared_ptr<TOpenedApplication>& ShownDocument() { return ShownDocumentSlot(); }

inline TOpenedApplication& Shown() { return *ShownDocumentSlot(); }

} // namespace testsupport
