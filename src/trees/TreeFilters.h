#pragma once
// Filtering the navigation trees by hiding nodes, never by rebuilding them.
//
// The filter state is the host's: GlobalFilter (modules, lifecycle operations, countries,
// sequences, submission dates and types), FilteredSectionsNameList (sections hidden by the
// section filter or a subject-matter category), FilteredReviewNames() (review keys failing the
// review toggles), HiddenBySectionOnly() ("View this section only") and the flags beside them.
//
// A full pass judges every loaded node of one tree; a subtree pass judges the nodes a lazy
// expansion has just added, by the same rules, so a node ends the same whether it was loaded
// before or after the filter was set. Both passes end with the empty-section post-pass: over the
// whole tree after a full pass, over the subtree and then the nodes above it after a subtree pass.
//
// Tree kinds: 0 the table-of-contents tree, 1 the sequence tree, 2 a tree of the activity view.
//
// The passes let the window repaint while they walk (PumpEvents). While one runs, a BusyGuard
// ("filter") is held, so commands that open, close, rebuild or clear a tree must refuse to run
// while BusyGuard::IsBusy() (or IsFilterPassRunning() for the tree) is true; a second pass over
// the same tree is refused. Should a tree lose nodes all the same, the pass stops at once.
//
// Main thread only.

#include "foundation/GlobalFilter.h"
#include "foundation/SubmissionInfo.h"

#include <QString>
#include <QStringList>

class TOpenedApplication;
class TTreeHost;
class TVirtualStringTree;
struct TReviewToggles;
struct TVirtualNode;

enum : int { ftTableOfContents = 0, ftSequences = 1, ftActivity = 2 };

// ---- Passes ----

// Full pass over every loaded node of `Tree`. `IsNeedFullExpand` carries no behaviour. False
// when refused because a pass over the tree is running (nothing is changed then).
// `StatusesStoredBelow`, when given, is a node whose leaves all hold in their Status what the
// application's lifecycle now says (as just after a fill that stored them): the pass takes their
// statuses as they stand.
bool DoAllFilters(TTreeHost& Host, TVirtualStringTree* Tree, int TreeType, bool IsNeedFullExpand,
                  const TVirtualNode* StatusesStoredBelow = nullptr);
// Subtree pass after `ExNode` was expanded (the expansion handlers call it once the node is
// filled): `ExNode` and every node below it; the nodes of the last full pass's list among them
// stay hidden. The rest of the tree is left as the earlier passes made it. False when refused.
bool DoAllFilters(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* ExNode, int TreeType);
// Judges the rows a fill built for a node, before they join the tree (the children of the
// staging node `Rows`, which stands in for that node), as the subtree pass over that node judges
// them: they join shown or hidden as that pass leaves them, so the view is never told of a row
// shown only to be hidden at once. For a fill the subtree pass follows: it still settles the node
// and the rows above it, and finds the joined rows decided. Nothing is done while a filter is on
// (GlobalFilter.Filtered): the pass hides the rows the filter hides once they have joined. False
// when refused (a pass over the tree is running) or cut short; the rows join as they are then.
bool JudgeRowsBeforeJoining(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Rows, int TreeType);
// Whether a pass over `Tree` (null: over any tree) is running.
bool IsFilterPassRunning(const TVirtualStringTree* Tree = nullptr);

// Shows the node and climbs its ancestors, showing applications, current views, sequences and
// sections (through every kind above a study section). A module section whose module is hidden
// is never shown.
void ShowWithAncestors(TTreeHost& Host, TVirtualNode* Node, TVirtualStringTree* Tree);
// Whether the node has a child section whose tag name is not in FilteredSectionsNameList.
bool HasUnfilteredSubsection(const TTreeHost& Host, const TVirtualNode* Node);

// ---- Review list ----

// Fills the host's FilteredReviewNames() with the review keys of the nodes of `Tree` that fail the toggles
// and sets CanBeFiltered on every node (false on the path to each leaf that passes). Empty list
// when no toggle is down.
void FillReviewList(TTreeHost& Host, const TReviewToggles& Toggles, TVirtualStringTree* Tree);
// Whether `name` is one of the comma-separated names of `names` (trimmed, exact).
bool IsNameInNameList(const QString& names, const QString& name);

// ---- Single tests ----

// True when the date filter is off, the date cannot be read, or it lies within the range.
bool IsInSubmissionDateRange(const TGlobalFilter& Filter, const QString& ASubmDate);
// The submission-type test of a sequence for its region (the envelope types for "ch", "za",
// "gc", "eu" and US 3.3; the sequence's own type elsewhere; Taiwan's administrative type).
bool MatchSubmissionTypes(const TGlobalFilter& Filter, const TSubmissionInfo* SubmInfo);
// Date, submission type and sequence number of a sequence all pass.
bool IsSequenceShown(const TGlobalFilter& Filter, const TSubmissionInfo* SubmInfo);
// The sequence number and submission date of a sequence (Taiwan: from its administrative data).
QString SequenceNumberOf(const TSubmissionInfo* SubmInfo);
QString SubmissionDateOf(const TSubmissionInfo* SubmInfo);
// The module flag N (1..5) of the filter.
bool IsModuleHidden(const TGlobalFilter& Filter, int Module);

// ---- State helpers ----

// The "some filter is on" rule of the module buttons and review toggles.
bool IsAnyFilterOn(const TTreeHost& Host);
// The rule used after an application is opened: module flags, operation flags, a filtered
// section, the date filter or a sequence filter.
bool IsFilterOnAfterOpen(const TTreeHost& Host);
// Some entry of FilteredSectionsNameList starts with the text (case-sensitive).
bool IsFilterSectionListContainsMoudle(const TTreeHost& Host, const QString& MoudleNameStr);
// Removes the entries starting with `Prefix` (case-sensitive).
void RemoveSectionFilterPrefix(TTreeHost& Host, const QString& Prefix);
// For every module whose flag is off, removes its entries ("m1-", "form", "pi-doc" for module 1;
// "m2-" .. "m5-").
void PruneSectionFilterByModules(TTreeHost& Host);
// Empties the three lists of nodes hidden by the last full passes.
void ClearGlobalFilteredNodes(TTreeHost& Host);
// The filter state of ResetAllFilters and ResetToCurrentView (the buttons and menu entries are
// the main window's): flags, country text, sections, dates and sequences cleared (the submission
// types and CountryFilter stay); the view back to the current view, "View this section only" off.
void ResetAllFilters(TTreeHost& Host);
void ResetToCurrentView(TTreeHost& Host);

// ---- Lists for the Filter Settings dialog ----

// The distinct submission-type codes of the open sequence or application, sorted.
QStringList GetAllSubmissionTypes(const TOpenedApplication& Parse);
// The country codes offered: EU or GC envelope countries by the region of the open sequence or
// application (an application: the last EU or GC sequence decides); empty for other regions,
// for NeeS folders and for EU module 1 versions above "3.0.4".
QStringList GetAllCountries(const TOpenedApplication& Parse);
QStringList GetAllEUCountries(const TOpenedApplication& Parse);
QStringList GetAllGCCountries(const TOpenedApplication& Parse);
