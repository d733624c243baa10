#pragma once
// The state that the navigation trees read and write: the configuration, the view type, the
// filters, the building flags and the review user's rights. The navigation pane owns one
// (TNavigationPane::State), which the main window names the host of the trees inside it
// (HostOfTree); tests make their own.

#include "foundation/ConfigItem.h"
#include "foundation/GlobalFilter.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/DocumentHub.h"
#include "trees/FilteredNodeList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <memory>

class TOpenedApplication;
class TVirtualStringTree;
struct TVirtualNode;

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
    // `Hub`: the hub of the application the trees show; without one they show none.
    explicit TTreeHost(TDocumentHub* Hub = nullptr) : m_hub(Hub) { }
    virtual ~TTreeHost() = default;
    TTreeHost(const TTreeHost&) = delete;
    TTreeHost& operator=(const TTreeHost&) = delete;

    // The hub of the application the trees show: its records are what the nodes point at, and
    // whoever holds nodes or records of it drops them when it is about to be replaced. Null for a
    // host of no application.
    TDocumentHub* Hub() const { return m_hub; }
    // The application the trees show (null before any open).
    std::shared_ptr<TOpenedApplication> Document() const { return m_hub ? m_hub->Current() : nullptr; }
    // Forgets what the state holds of the nodes and records of the application shown (the nodes
    // hidden by filters and by "View this section only", the leaves found sharing a file): done
    // when that application is about to be replaced.
    void ForgetShownRecords()
    {
        ClearHiddenByFilters();
        m_hiddenBySectionOnly.Clear();
        m_crossReferencedLeaves.clear();
    }

    TConfigItem ConfigItem;
    TTOCViewType TOCViewType = vtCurrentView;
    TTOCViewType AVViewType = vtCurrentView;
    TGlobalFilter GlobalFilter;
    QStringList FilteredSectionsNameList;
    QString AppDisplayInfo;
    bool isForFilter = false;
    // The tree node a document was last opened from (null: none): the document stepping walks on
    // from it. The window forgets it when its tree removes it.
    TVirtualNode* JumpToNode = nullptr;

    // Filters (see trees/TreeFilters.h).
    // The nodes hidden by the last full filter pass of the table of contents (0), the sequence tree
    // (1) and the activity trees (2), the tree kinds of TreeFilters.h; any other kind reads 0.
    TFilteredNodeList& HiddenByFilters(int Kind) { return m_hiddenByFilters[Kind == 1 || Kind == 2 ? Kind : 0]; }
    const TFilteredNodeList& HiddenByFilters(int Kind) const
    {
        return m_hiddenByFilters[Kind == 1 || Kind == 2 ? Kind : 0];
    }
    void ClearHiddenByFilters()
    {
        for (TFilteredNodeList& list : m_hiddenByFilters) list.Clear();
    }
    // The nodes hidden by "View this section only".
    TFilteredNodeList& HiddenBySectionOnly() { return m_hiddenBySectionOnly; }
    const TFilteredNodeList& HiddenBySectionOnly() const { return m_hiddenBySectionOnly; }
    // The leaves that share their file with another leaf, found by the last cross-reference run.
    const QList<TLeafInfo*>& CrossReferencedLeaves() const { return m_crossReferencedLeaves; }
    void SetCrossReferencedLeaves(const QList<TLeafInfo*>& Leaves) { m_crossReferencedLeaves = Leaves; }
    void ClearCrossReferencedLeaves() { m_crossReferencedLeaves.clear(); }

    // The review toggles of the tree tool bars.
    const TReviewToggles& ReviewToggles() const { return m_reviewToggles; }
    void SetReviewToggles(const TReviewToggles& Toggles) { m_reviewToggles = Toggles; }
    // The review keys of the nodes that fail the review toggles (TreeFilters.h, FillReviewList).
    const QStringList& FilteredReviewNames() const { return m_filteredReviewNames; }
    void ClearFilteredReviewNames() { m_filteredReviewNames.clear(); }
    // Adds `Key` once.
    void AddFilteredReviewName(const QString& Key)
    {
        if (!m_filteredReviewNames.contains(Key)) m_filteredReviewNames << Key;
    }

    // The review user may set review statuses (the status pictures of the trees show).
    bool UserHasPrivilege() const { return m_userHasPrivilege; }
    void SetUserHasPrivilege(bool Value) { m_userHasPrivilege = Value; }
    // "View this section only" is on for the table of contents (`Toc`) or the sequence tree.
    bool IsSectionOnly(bool Toc) const { return Toc ? m_tocSectionOnly : m_seqSectionOnly; }
    void SetSectionOnly(bool Toc, bool On) { (Toc ? m_tocSectionOnly : m_seqSectionOnly) = On; }
    // A subject-matter category is being applied, or the one applied left module 2 partly shown.
    bool IsBuildingSM() const { return m_buildingSM; }
    void SetBuildingSM(bool Value) { m_buildingSM = Value; }

    // A hierarchical tree is being built: the displays and the handlers of the trees wait.
    bool IsBuildingHierarchical() const { return m_buildingHierarchical; }
    void SetBuildingHierarchical(bool Value) { m_buildingHierarchical = Value; }
    // Nodes outside the section shown alone are being removed: the trees' handlers wait.
    bool IsRemovingNonChildNodes() const { return m_removingNonChildNodes; }
    void SetRemovingNonChildNodes(bool Value) { m_removingNonChildNodes = Value; }
    // The filters were applied to the table of contents, the sequence tree and the activity trees
    // since they last changed.
    bool IsTocFiltered() const { return m_tocFiltered; }
    void SetTocFiltered(bool Value) { m_tocFiltered = Value; }
    bool IsSequencesFiltered() const { return m_sequencesFiltered; }
    void SetSequencesFiltered(bool Value) { m_sequencesFiltered = Value; }
    bool IsActivitiesFiltered() const { return m_activitiesFiltered; }
    void SetActivitiesFiltered(bool Value) { m_activitiesFiltered = Value; }

    // The NeeS table-of-contents PDFs found in the open folder: "ctd-toc.pdf" (0) and "m1-toc.pdf"
    // .. "m5-toc.pdf" (1-5).
    bool HasNeeSTocPdf(int Index) const { return Index >= 0 && Index < 6 && m_neesTocPdfs[Index]; }
    bool HasAnyNeeSTocPdf() const
    {
        return std::find(std::begin(m_neesTocPdfs), std::end(m_neesTocPdfs), true) != std::end(m_neesTocPdfs);
    }
    bool HasEveryNeeSTocPdf() const
    {
        return std::find(std::begin(m_neesTocPdfs), std::end(m_neesTocPdfs), false) == std::end(m_neesTocPdfs);
    }
    // Notes a file of the folder: true when its name (in any letter case) is one of those PDFs.
    bool NoteNeeSTocPdf(const QString& FileName)
    {
        static const char* const names[] = {"ctd-toc.pdf", "m1-toc.pdf", "m2-toc.pdf",
                                            "m3-toc.pdf",  "m4-toc.pdf", "m5-toc.pdf"};
        for (int i = 0; i < 6; ++i)
            if (FileName.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
                m_neesTocPdfs[i] = true;
                return true;
            }
        return false;
    }
    void ForgetNeeSTocPdfs() { std::fill(std::begin(m_neesTocPdfs), std::end(m_neesTocPdfs), false); }

    // Set by the searches for study files below a node when they find one.
    bool StudyLeafFound() const { return m_studyLeafFound; }
    void SetStudyLeafFound(bool Found) { m_studyLeafFound = Found; }

    // The study tree in front: the outline or the category view.
    TWhoIsOnTop StudyTreeInFront() const { return m_studyTreeInFront; }
    void SetStudyTreeInFront(TWhoIsOnTop Tree) { m_studyTreeInFront = Tree; }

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
    // Whether the program runs in server hand-off mode (the documents are the server's).
    virtual bool IsHandoff() const { return false; }

private:
    TDocumentHub* const m_hub;
    TFilteredNodeList m_hiddenByFilters[3];
    TFilteredNodeList m_hiddenBySectionOnly;
    QList<TLeafInfo*> m_crossReferencedLeaves;
    TReviewToggles m_reviewToggles;
    QStringList m_filteredReviewNames;
    bool m_buildingHierarchical = false;
    bool m_removingNonChildNodes = false;
    bool m_tocFiltered = false;
    bool m_sequencesFiltered = false;
    bool m_activitiesFiltered = false;
    bool m_userHasPrivilege = false;
    bool m_tocSectionOnly = false;
    bool m_seqSectionOnly = false;
    bool m_buildingSM = false;
    bool m_neesTocPdfs[6] = {};
    bool m_studyLeafFound = false;
    TWhoIsOnTop m_studyTreeInFront = wiOutline;
};
