#pragma once
// The state that the navigation trees read and write: the configuration, the view type, the
// filters, the building flags and the review user's rights. The main window keeps one as a part
// of its own and names it the host of the trees inside it (HostOfTree); tests make their own.

#include "foundation/ConfigItem.h"
#include "foundation/DefineUnit.h"
#include "trees/FilteredNodeList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TOpenedApplication;
class TVirtualStringTree;

// What the review session tells the trees about the logged-in user.
struct TReviewIndications {
    bool LoggedIn = false; // a review server address is known and the user is logged in
    QString reviewNote = QStringLiteral("0");
    QString createTask = QStringLiteral("0");
    QString reviewStatus = QStringLiteral("0");
    // The review-status values that get a picture.
    QString NeedAttention;
    QString QCPass;
    QString RegulatoryApproved;
    // The logged-in user's name (compared with the comma-separated names of a node record).
    QString userName;
};

// The five review toggles of the tree toolbars (both copies of each share one state).
struct TReviewToggles {
    bool NotReviewed = false; // tbtnFNotReviewed
    bool HasNote = false; // tbtnHasNote
    bool HasTask = false; // tbtnHasTask
    bool MyAll = false; // tbtnMyAll
    bool Approved = false; // tbtnApprovedView
    bool Any() const { return NotReviewed || HasNote || HasTask || MyAll || Approved; }
};

class TTreeHost {
public:
    virtual ~TTreeHost() = default;

    // The application the trees show (null before any open): its records are what the nodes
    // point at.
    std::shared_ptr<TOpenedApplication> Document;
    TConfigItem ConfigItem;
    TTOCViewType TOCViewType = vtCurrentView;
    TTOCViewType AVViewType = vtCurrentView;
    TGlobalFilter GlobalFilter;
    QStringList FilteredSectionsNameList, FilteredReviewNameList;
    QList<TLeafInfo*> GloLeafList;
    QString AppDisplayInfo;
    bool isUserHasPrivilege = false;
    bool isBuildingHierarchical = false;
    bool isRemovingNonChildNodes = false;
    bool isForFilter = false;
    bool TocViewFiltered = false;
    // Set by the searches for study files below a node when they find one.
    bool HasSTFLeafNodeFlag = false;
    // A walk that expands tree nodes is running.
    bool VSTeCTDExpanding = false;
    // The NeeS table-of-contents PDFs ("ctd-toc.pdf", "m1-toc.pdf" .. "m5-toc.pdf") found in the
    // open folder.
    bool hasTOCPDF = false, hasM1PDF = false, hasM2PDF = false, hasM3PDF = false, hasM4PDF = false, hasM5PDF = false;
    // The study tree in front: the outline or the category view.
    TWhoIsOnTop whoIsOnTop = wiOutline;

    // Filters (see trees/TreeFilters.h).
    // Nodes hidden by the last full pass of the table-of-contents, sequence and activity trees.
    TFilteredNodeList GlobleFilterdList, GlobleFilterdListSV, GlobleFilterdListAV;
    // Nodes hidden by "View this section only".
    TFilteredNodeList aOnlySectionList;
    bool TocSectionOnly = false;
    bool SeqSectionOnly = false;
    bool isBuildingSM = false;
    bool AllFiltersDown = false;
    bool SeqViewFiltered = false;
    bool ActViewFiltered = false;
    TReviewToggles ReviewToggles;

    virtual TReviewIndications ReviewIndications() const { return {}; }
    // The text of the main window's status pane; an empty text clears it.
    virtual void ShowStatusText(const QString& /*Text*/) { }
    // The table-of-contents tree, when the host has one.
    virtual TVirtualStringTree* TocTree() const { return nullptr; }
    // The filter buttons show the filter on or off (the passes call it at their end).
    virtual void SetFilterSettingsBtnStatus(bool /*AONOrOFF*/) { }
    // The loading window around a long fill of a tree: shown, then closed.
    virtual void ShowLoadingWindow(bool /*Show*/) { }
    // The status pane names the view (current or cumulative) of the page in front.
    virtual void ShowViewTypeInStatusBar() { }
};
