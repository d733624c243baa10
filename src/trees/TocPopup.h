#pragma once
// The items of the table-of-contents popup (shared by the table-of-contents and sequence trees):
// which show, which are enabled, and their captions and pictures, worked out from the focused
// node and the view alone. The menu only shows the answer.

#include "foundation/ModelEnums.h"
#include "trees/TreeHost.h"

#include <QString>

#include <array>

enum TTocPopupItem {
    piExportSection,
    piExportBaseline,
    piViewThisSectionOnly,
    piRegulatoryActivityView,
    piOpenCoverLetter,
    piOpenApplicationForm,
    piOpenInDefaultPDFReader,
    piOpenInBrowser,
    piOpenInNewWindow,
    piCopyLink,
    piTrackingTable,
    piHierarchicalDisplay,
    piSequentialDisplay,
    piSwitchView,
    piLocate,
    piSetReviewStatusDialog,
    piSetReviewStatusMenu,
    piSetRegulatoryStatus,
    piNotes,
    piTasks,
    piAddToDocumentList,
    piSeparatorBeforeCoverLetter,
    piLeafsReferenceSameFile,
    piExportTOC,
    piExpandAll,
    piCollapseAll,
    piOpen,
    piViewRevisions,
    piChronology,
    piAddToPrintJob,
    piAddToBookmarks,
    piVerifyChecksum,
    piItemCount
};

struct TPopupItemState {
    bool Visible = false;
    bool Enabled = true;
    // The language key of the caption; empty: the item's own caption.
    QString CaptionKey;
    int Image = -1; // -1: the item's own picture
    int Tag = 0;
    bool operator==(const TPopupItemState&) const = default;
};

using TTocPopupState = std::array<TPopupItemState, piItemCount>;

// What the popup needs to know of the focused node and the view.
struct TTocPopupInput {
    bool HasFocusedNode = false;
    TNodeType Kind = ntApplication;
    bool OnTocPage = true; // the table-of-contents page (else the sequence page)
    bool SectionOnly = false; // "view this section only" is on for the popup's tree
    bool UnderCurrentView = false; // the node lies below the current-view node
    TBackboneType Backbone = btApplication;
    QString Region; // the application's region
    QString SequenceRegion; // the region of the node's sequence
    TTOCViewType View = vtCurrentView;
    bool ShowCoverLetterMenu = false; // of the node's sequence
    bool IsModuleNode = false; // a section directly below a sequence or the current view
    bool IsModule1Node = false;
    bool SectionHasAttributes = false;
    bool HasChildren = false;
    // A leaf, or the leaf behind a study leaf (HasLinkedLeaf).
    bool HasLinkedLeaf = true;
    QString Operation;
    int LifecycleStatus = 0;
    int ImageIndex = -1; // the picture of the document kind by its file ending
    bool ReferSameFile = false;
    bool OriginalUrlIsPdf = false;
    bool Handoff = false;
    bool ReviewAddressKnown = false;
    TReviewIndications Review;
    bool Verifying = false; // a checksum validation runs
};

TTocPopupState TocPopupItems(const TTocPopupInput& In);

// The items of the folder-view and NeeS popups.
enum TFolderPopupItem {
    fpOpen,
    fpOpenInNewWindow,
    fpOpenInDefaultPDFReader,
    fpOpenInBrowser,
    fpLocate,
    fpLeafsReferenceSameFile,
    fpExpandAll,
    fpCollapseAll,
    fpNotes,
    fpTasks,
    fpSetReviewStatusDialog,
    fpSetReviewStatusMenu,
    fpItemCount
};
using TFolderPopupState = std::array<TPopupItemState, fpItemCount>;

struct TFolderPopupInput {
    bool HasFocusedNode = false;
    bool NeeS = false; // the NeeS view (else the folder view)
    TNodeType Kind = ntPhysicsFolder;
    QString FileName; // a file's full name
    int ImageIndex = -1;
    bool ReferSameFile = false;
    QString Region;
    bool Handoff = false;
    bool ReviewAddressKnown = false;
    TReviewIndications Review;
};

TFolderPopupState FolderPopupItems(const TFolderPopupInput& In);
