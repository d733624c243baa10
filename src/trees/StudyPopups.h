#pragma once
// The items of the two study-view popups (the outline's and the category tree's): which show,
// which are enabled, their captions and pictures, worked out from the focused node alone. The
// menus only show the answer.

#include "foundation/ModelEnums.h"
#include "trees/TocPopup.h"
#include "trees/TreeHost.h"

#include <QString>
#include <QStringList>

#include <array>

enum TStudyPopupItem {
    spOpen,
    spOpenInNewWindow,
    spOpenInDefaultPDFReader,
    spOpenInBrowser,
    spLocate,
    spViewRevisions,
    spViewCrossReferences, // the outline only
    spProperties,
    spSwitchView,
    spStudies, // the outline only
    spTrackingTable, // the outline only
    spExpandAll,
    spCollapseAll,
    spAddToPrintJob,
    spAddToBookmarks,
    spVerifyChecksum,
    spAddToDocumentList, // the category tree only
    spSeparatorBeforeCopyLink,
    spCopyLink,
    spNotes,
    spTasks,
    spSetReviewStatusDialog,
    spSetReviewStatusMenu,
    spItemCount
};

using TStudyPopupState = std::array<TPopupItemState, spItemCount>;

// What the popups need to know of the focused node.
struct TStudyPopupInput {
    bool HasFocusedNode = false;
    TNodeType Kind = ntApplication;
    TBackboneType Backbone = btApplication;
    QString Region; // the application's region
    TTOCViewType View = vtCurrentView;
    bool SectionHasAttributes = false; // a section with attributes
    // A study leaf: its document index is not -1, the document exists, it has a linked leaf.
    bool DocumentIndexSet = false;
    bool DocumentExists = false;
    // A leaf, or the leaf behind a study leaf.
    bool HasLinkedLeaf = false;
    QString Operation;
    int LifecycleStatus = 0;
    int ImageIndex = -1; // the picture of the document kind by its file ending
    bool OriginalUrlIsPdf = false;
    bool Handoff = false;
    bool ReviewAddressKnown = false;
    TReviewIndications Review;
};

TStudyPopupState StudyOutlinePopupItems(const TStudyPopupInput& In);
TStudyPopupState StudyCategoryPopupItems(const TStudyPopupInput& In);

// The entries of the "Set Review Status" submenu: every status offered, the regulatory-approved
// one only where `WithApproved` (compared upper-cased), each with its picture (-1 for "not
// reviewed", 46 need attention, 47 QC pass, 0 any other).
struct TReviewStatusEntry {
    QString Caption;
    int Image = 0;
};
QList<TReviewStatusEntry> ReviewStatusEntries(const QStringList& Statuses, const TReviewIndications& Review,
                                              const QString& NotReviewed, bool WithApproved);
