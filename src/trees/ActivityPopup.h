#pragma once
// The items of the activity trees' popup: which show and which are enabled, worked out from the
// focused node of the tree the menu popped up on and the session alone. The menu only shows the
// answer.

#include "foundation/ModelEnums.h"
#include "trees/TocPopup.h"
#include "trees/TreeHost.h"

#include <QString>

#include <array>

enum TActivityPopupItem {
    apOpen,
    apOpenInNewWindow,
    apOpenInDefaultPDFReader,
    apOpenInBrowser,
    apLifecycle,
    apSwitchTo,
    apExpandAll,
    apCollapseAll,
    apSeparatorBeforeCopyLink,
    apCopyLink,
    apProperties,
    apAddToPrintJob,
    apAddToBookmarks,
    apVerifyChecksum,
    apViewThisSectionOnly,
    apLocate,
    apSetReviewStatusDialog,
    apSetReviewStatusMenu,
    apSetRegulatoryStatus,
    apNotes,
    apTasks,
    apAddToDocumentList,
    apItemCount
};

using TActivityPopupState = std::array<TPopupItemState, apItemCount>;

struct TActivityPopupInput {
    bool HasTree = false; // the menu popped up on an activity tree
    bool HasFocusedNode = false;
    TNodeType Kind = ntApplication;
    TBackboneType Backbone = btApplication;
    // The leaf of a leaf, or the document leaf of a study leaf (HasLinkedLeaf).
    bool HasLinkedLeaf = false;
    QString Operation;
    int LifecycleStatus = 0;
    int ImageIndex = -1; // the picture of the leaf's document kind
    bool OriginalUrlIsPdf = false;
    bool Cumulative = false; // the tree shows the cumulative view
    bool SectionOnly = false; // "View this section only" is on for the tree
    bool Handoff = false;
    bool ReviewAddressKnown = false;
    TReviewIndications Review;
};

TActivityPopupState ActivityPopupItems(const TActivityPopupInput& In);
