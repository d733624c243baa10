// The table-of-contents popup: which items show and which are enabled, for every node kind in
// both views, and the folder and NeeS popups.

#include "trees/TocPopup.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

// Shown and Disabled walk this map and nothing else, so a popup item takes part in the comparisons
// only once it has an entry here. The names are what the tables below use.
const std::map<TTocPopupItem, std::string> kNames = {
    {piExportSection, "ExportSection"},
    {piExportBaseline, "ExportBaseline"},
    {piViewThisSectionOnly, "ViewThisSectionOnly"},
    {piRegulatoryActivityView, "ActivityView"},
    {piOpenCoverLetter, "CoverLetter"},
    {piOpenApplicationForm, "ApplicationForm"},
    {piOpenInDefaultPDFReader, "PDFReader"},
    {piOpenInBrowser, "Browser"},
    {piOpenInNewWindow, "NewWindow"},
    {piCopyLink, "CopyLink"},
    {piTrackingTable, "TrackingTable"},
    {piHierarchicalDisplay, "Hierarchical"},
    {piSequentialDisplay, "Sequential"},
    {piSwitchView, "SwitchView"},
    {piLocate, "Locate"},
    {piSetReviewStatusDialog, "ReviewStatusDialog"},
    {piSetReviewStatusMenu, "ReviewStatusMenu"},
    {piSetRegulatoryStatus, "RegulatoryStatus"},
    {piNotes, "Notes"},
    {piTasks, "Tasks"},
    {piAddToDocumentList, "DocumentList"},
    {piSeparatorBeforeCoverLetter, "Separator"},
    {piLeafsReferenceSameFile, "SameFile"},
    {piExportTOC, "ExportTOC"},
    {piExpandAll, "Expand"},
    {piCollapseAll, "Collapse"},
    {piOpen, "Open"},
    {piViewRevisions, "Revisions"},
    {piChronology, "Chronology"},
    {piAddToPrintJob, "PrintJob"},
    {piAddToBookmarks, "Bookmarks"},
    {piVerifyChecksum, "Verify"},
};

using Names = std::set<std::string>;

// The result is a set, so the comparisons cover which items show and not the order in which the
// popup lists them.
Names Shown(const TTocPopupState& s)
{
    Names out;
    for (const auto& [item, name] : kNames)
        if (s[item].Visible) out.insert(name);
    return out;
}

// The shown items that are disabled.
Names Disabled(const TTocPopupState& s)
{
    Names out;
    // An item that is hidden and disabled is left out, so a table row lists in its second set only
    // names that also stand in its first.
    for (const auto& [item, name] : kNames)
        if (s[item].Visible && !s[item].Enabled) out.insert(name);
    return out;
}

std::string Join(const Names& n)
{
    // Names come out in alphabetical order, each followed by a space; an empty set gives an empty
    // string.
    std::string out;
    for (const auto& s : n) out += s + " ";
    return out;
}

// One row of the popup table. setUp changes a ready-made input for a leaf in the current view, and
// shown and disabled are complete sets: an unexpected extra item fails the row just as a missing
// one does.
struct PopupCase {
    const char* name;
    std::function<void(TTocPopupInput&)> setUp;
    Names shown;
    Names disabled;
};
// GoogleTest finds this overload by the argument's namespace, so it has to stay in the same
// namespace as PopupCase. Without it a failing row would be reported as raw bytes instead of by
// its name.
void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

// The common starting point: a focused node in a "us" application, with a "new" operation and a
// PDF as the original file. Fields not set here keep the defaults of TTocPopupInput, and the
// tables depend on those too, for example where a row switches OnTocPage or HasLinkedLeaf to
// false.
TTocPopupInput Base(TNodeType kind, TTOCViewType view)
{
    TTocPopupInput in;
    in.HasFocusedNode = true;
    in.Kind = kind;
    in.View = view;
    in.Backbone = btApplication;
    in.Region = in.SequenceRegion = "us";
    in.Operation = "new";
    in.LifecycleStatus = 21;
    in.ImageIndex = 0;
    in.OriginalUrlIsPdf = true;
    return in;
}

// Every node kind, each checked in the current and in the cumulative view.
struct KindRow {
    const char* name;
    TNodeType kind;
    // May be left empty, as most rows do; the test checks it before calling, since calling an
    // empty std::function throws.
    std::function<void(TTocPopupInput&)> more;
    Names shown;
    Names disabled;
};

// Rows for the same kind are best read against each other. The current leaf shows eleven items;
// with the operation "delete" it loses CopyLink and PDFReader, and of the remaining nine only
// Revisions and Chronology stay enabled. The metadata rows differ in HasChildren: with children
// Expand and Collapse are enabled, without them both still show but are disabled. A study leaf
// without a linked document loses PDFReader and has Locate disabled.
const KindRow kKinds[] = {
    {"application",
     ntApplication,
     {},
     {"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify"},
     {"PrintJob", "Bookmarks"}},
    {"sequence",
     ntSubmission,
     {},
     {"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly", "ActivityView",
      "CoverLetter", "ApplicationForm", "ExportBaseline"},
     {"CoverLetter"}},
    {"section",
     ntSection,
     {},
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly",
      "ExportSection"},
     {"Chronology"}},
    {"current leaf",
     ntLeaf,
     {},
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader"},
     {"SameFile", "Revisions"}},
    {"deleting leaf",
     ntLeaf,
     [](TTocPopupInput& in) { in.Operation = "delete"; },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate"},
     {"Open", "NewWindow", "SameFile", "PrintJob", "Locate", "Bookmarks", "Verify"}},
    {"composite",
     ntSTFCompositeSection,
     {},
     {"ExportTOC", "Expand", "Collapse", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify"},
     {"Revisions", "Verify"}},
    {"study section",
     ntSTFSection,
     {},
     {"ExportTOC", "Expand", "Collapse", "Open", "Revisions", "PrintJob", "Bookmarks", "Verify"},
     {"Open", "Revisions", "Verify"}},
    {"study leaf",
     ntSTFLeaf,
     [](TTocPopupInput& in) { in.Operation = "append"; },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader"},
     {"SameFile"}},
    {"study leaf without document",
     ntSTFLeaf,
     [](TTocPopupInput& in) { in.HasLinkedLeaf = false; },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink"},
     {"SameFile", "Locate"}},
    {"backbone study section",
     ntStudySection,
     {},
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify"},
     {}},
    {"metadata root", ntMetadataRoot, [](TTocPopupInput& in) { in.HasChildren = true; }, {"Expand", "Collapse"}, {}},
    {"metadata without children", ntMetaData, {}, {"Expand", "Collapse"}, {"Expand", "Collapse"}},
    {"placeholder (other kinds)",
     ntTempLoading,
     {},
     {"ExportTOC", "Expand", "Collapse", "Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify"},
     {"Open", "Revisions", "Expand", "Collapse"}},
};

// The first parameter is an index into kKinds, the second the view to build the input for.
class EveryKindInBothViews : public ::testing::TestWithParam<std::tuple<int, TTOCViewType>> { };

} // namespace

TEST_P(EveryKindInBothViews, ShowsTheItemsOfItsKind)
{
    const KindRow& row = kKinds[std::get<0>(GetParam())];
    TTocPopupInput in = Base(row.kind, std::get<1>(GetParam()));
    // Runs after Base so that the row's own values win over the common ones.
    if (row.more) row.more(in);
    const TTocPopupState s = TocPopupItems(in);
    // The generated test name holds just a number, so the trace is what names the failing row.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Shown(s), row.shown) << Join(Shown(s));
    EXPECT_EQ(Disabled(s), row.disabled) << Join(Disabled(s));
}

// Range leaves out its upper end, so the indexes run from 0 to the last row and a row added to
// kKinds is picked up by itself. The thirteen rows in two views make 26 tests.
INSTANTIATE_TEST_SUITE_P(Table, EveryKindInBothViews,
                         ::testing::Combine(::testing::Range(0, int(std::size(kKinds))),
                                            ::testing::Values(vtCurrentView, vtCumulativeView)));

TEST(TocPopup, TheCurrentViewNodeOffersTheOtherView)
{
    for (TTOCViewType view : {vtCurrentView, vtCumulativeView}) {
        const TTocPopupState s = TocPopupItems(Base(ntCurrent, view));
        EXPECT_EQ(
            Shown(s),
            (Names{"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify", "SwitchView", "ExportBaseline"}));
        EXPECT_EQ(Disabled(s), Names{"Chronology"});
        // The caption names the view the item leads to, not the one on display: in the current
        // view it is the key for the cumulative view.
        EXPECT_EQ(s[piSwitchView].CaptionKey,
                  view == vtCurrentView ? "msg.mainunit.mi.to.cumulative.view" : "msg.mainunit.mi.to.current.view");
    }
    // A single sequence has one view only.
    TTocPopupInput single = Base(ntCurrent, vtCurrentView);
    single.Backbone = btSubmission;
    EXPECT_FALSE(TocPopupItems(single)[piSwitchView].Visible);
}

TEST(TocPopup, NothingShowsWithoutAFocusedNode)
{
    TTocPopupInput in = Base(ntLeaf, vtCurrentView);
    in.HasFocusedNode = false;
    // The same input with a focused node shows eleven items, so the empty result comes from
    // HasFocusedNode alone.
    EXPECT_TRUE(Shown(TocPopupItems(in)).empty());
}

namespace {

// Each row starts from Base for a leaf in the current view. A row that does not set Kind is
// therefore about a leaf, and one that does still keeps the other base values, such as the "us"
// region and the "new" operation.
const PopupCase kCases[] = {
    {"eu application: tracking table instead of chronology",
     [](TTocPopupInput& in) {
         in.Kind = ntApplication;
         in.Region = "eu";
     },
     {"ExportTOC", "TrackingTable", "PrintJob", "Bookmarks", "Verify"},
     {"PrintJob", "Bookmarks"}},
    {"eu single sequence: neither",
     [](TTocPopupInput& in) {
         in.Kind = ntApplication;
         in.Region = "eu";
         // This is the one difference from the row above, and it takes the tracking table away
         // without bringing Chronology back.
         in.Backbone = btSubmission;
     },
     {"ExportTOC", "PrintJob", "Bookmarks", "Verify"},
     {"PrintJob", "Bookmarks"}},
    {"jp sequence of a single sequence: no activity view, no cover letter, no section-only",
     [](TTocPopupInput& in) {
         in.Kind = ntSubmission;
         // Base sets both regions to "us", so both are changed together; otherwise the input would
         // mix two regions.
         in.Region = in.SequenceRegion = "jp";
         in.Backbone = btSubmission;
         in.OnTocPage = false;
     },
     {"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify", "ApplicationForm"},
     {}},
    {"sequence with a cover letter",
     [](TTocPopupInput& in) {
         in.Kind = ntSubmission;
         // Against the plain sequence row in kKinds, this turns CoverLetter from disabled to
         // enabled, while leaving the contents page drops ExportBaseline.
         in.ShowCoverLetterMenu = true;
         in.OnTocPage = false;
     },
     {"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly", "ActivityView",
      "CoverLetter", "ApplicationForm"},
     {}},
    {"module-1 section below a sequence",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         // The plain section row in kKinds has Chronology disabled and neither CoverLetter nor
         // ApplicationForm. With the module flags and the cover letter flag set, all three show
         // and are enabled.
         in.IsModuleNode = in.IsModule1Node = true;
         in.ShowCoverLetterMenu = true;
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly",
      "ExportSection", "CoverLetter", "ApplicationForm"},
     {}},
    {"module-1 section below the current view",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         in.IsModuleNode = in.IsModule1Node = true;
         // Chronology, CoverLetter and ApplicationForm are gone here, although the node is still
         // marked as Module 1. ShowCoverLetterMenu is left at its default in this row.
         in.UnderCurrentView = true;
     },
     {"ExportTOC", "Expand", "Collapse", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly", "ExportSection"},
     {}},
    {"section with attributes on the sequence page",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         // Attributes are what enables Chronology: the rows further down that are also off the
         // contents page, but set no attributes, have it disabled. ExportSection is missing in all
         // of them.
         in.SectionHasAttributes = true;
         in.OnTocPage = false;
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly"},
     {}},
    {"section of a NeeS folder: no section-only",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         in.Backbone = btNeeSApp;
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ExportSection"},
     {"Chronology"}},
    {"leaf of a single sequence: no revisions",
     [](TTocPopupInput& in) {
         // Revisions is hidden here, not merely disabled as it is for a new leaf of an
         // application.
         in.Backbone = btSubmission;
         in.LifecycleStatus = 0;
     },
     {"Open", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate", "CopyLink",
      "PDFReader"},
     {"SameFile"}},
    {"transport file leaf: saved, not printed",
     [](TTocPopupInput& in) {
         // PrintJob stays visible but disabled, and PDFReader is hidden because the original is
         // not a PDF. The operation "replace" enables Revisions, which "new" leaves disabled.
         in.ImageIndex = 11;
         in.OriginalUrlIsPdf = false;
         in.Operation = "replace";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink"},
     {"SameFile", "PrintJob"}},
    {"shared leaf outside jp",
     [](TTocPopupInput& in) {
         // Sharing the file enables SameFile, and "append" enables Revisions, so nothing is left
         // disabled.
         in.ReferSameFile = true;
         in.Operation = "append";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader"},
     {}},
    {"shared leaf in jp, operation written in capitals",
     [](TTocPopupInput& in) {
         in.Region = in.SequenceRegion = "jp";
         // In "jp" a shared file does not enable SameFile, unlike in the row above. "NEW" disables
         // Revisions just as "new" does, so the operation is compared without regard to case.
         in.ReferSameFile = true;
         in.Operation = "NEW";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader"},
     {"SameFile", "Revisions"}},
    {"leaf in hand-off mode during a checksum run",
     [](TTocPopupInput& in) {
         // Hand-off mode hides Locate and Verify. With Verify hidden, the running check adds
         // nothing to the disabled set; the next row shows the same check without hand-off, where
         // Verify is visible and disabled.
         in.Handoff = true;
         in.Verifying = true;
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "SameFile", "NewWindow", "CopyLink", "PDFReader"},
     {"SameFile", "Revisions"}},
    {"leaf during a checksum run",
     [](TTocPopupInput& in) { in.Verifying = true; },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader"},
     {"SameFile", "Revisions", "Verify"}},
    {"leaf with a reviewer who sets statuses",
     [](TTocPopupInput& in) {
         // The rights are strings, and they count here together with a known address and a login.
         // A note right of "1" brings Notes, and a status right of "2" brings the status menu and
         // the document list. The task right is not set, and Tasks does not show.
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         in.Review.reviewNote = "1";
         in.Review.reviewStatus = "2";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader", "Notes", "ReviewStatusMenu", "DocumentList", "Separator"},
     {"SameFile", "Revisions"}},
    {"section below the current view with a reviewer",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         // The position below the current view outweighs the rights: notes, tasks and status are
         // all granted, yet the separator is the only review item that shows.
         in.UnderCurrentView = true;
         in.IsModuleNode = true;
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         in.Review.reviewNote = in.Review.createTask = "1";
         in.Review.reviewStatus = "2";
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly",
      "ExportSection", "Separator"},
     {"Chronology"}},
    // A user without the status right ("0", as a guest) keeps no document list: the item is not
    // offered, on a section, a document or a deleted document alike; a reader ("1") keeps it.
    {"section with a user without the status right",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         in.OnTocPage = false;
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         // With all three rights at "0" the separator still shows, though no review item follows
         // from them.
         in.Review.reviewNote = in.Review.createTask = in.Review.reviewStatus = "0";
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly",
      "Separator"},
     {"Chronology"}},
    {"leaf with a user without the status right",
     [](TTocPopupInput& in) {
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         in.Review.reviewNote = in.Review.createTask = in.Review.reviewStatus = "0";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "CopyLink", "PDFReader", "Separator"},
     {"SameFile", "Revisions"}},
    {"deleting leaf with a user without the status right",
     [](TTocPopupInput& in) {
         // The disabled set is the same as for a deleting leaf without a login; being logged in
         // adds just the separator.
         in.Operation = "delete";
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         in.Review.reviewNote = in.Review.createTask = in.Review.reviewStatus = "0";
     },
     {"Open", "Revisions", "Chronology", "PrintJob", "Bookmarks", "Verify", "SameFile", "NewWindow", "Locate",
      "Separator"},
     {"Open", "NewWindow", "SameFile", "PrintJob", "Locate", "Bookmarks", "Verify"}},
    {"section with a reader",
     [](TTocPopupInput& in) {
         in.Kind = ntSection;
         in.OnTocPage = false;
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         // A status right of "1" is enough for the document list but brings no item for setting a
         // status; that takes "2", as in the leaf and sequence rows.
         in.Review.reviewNote = in.Review.createTask = in.Review.reviewStatus = "1";
     },
     {"ExportTOC", "Expand", "Collapse", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly",
      "DocumentList", "Separator", "Notes", "Tasks"},
     {"Chronology"}},
    {"sequence with a reviewer",
     [](TTocPopupInput& in) {
         in.Kind = ntSubmission;
         in.OnTocPage = false;
         in.ReviewAddressKnown = in.Review.LoggedIn = true;
         in.Review.createTask = "1";
         // A sequence gets the status dialog where a leaf with the same right gets the status
         // menu, and it has no document list.
         in.Review.reviewStatus = "2";
     },
     {"ExportTOC", "Chronology", "PrintJob", "Bookmarks", "Verify", "ViewThisSectionOnly", "ActivityView",
      "CoverLetter", "ApplicationForm", "Tasks", "ReviewStatusDialog", "Separator"},
     {"CoverLetter"}},
};

class PopupTable : public ::testing::TestWithParam<PopupCase> { };

} // namespace

TEST_P(PopupTable, ShowsWhatTheNodeAllows)
{
    const PopupCase& c = GetParam();
    TTocPopupInput in = Base(ntLeaf, vtCurrentView);
    // Called without a check, so a row of kCases must always supply a function, unlike a row of
    // kKinds.
    c.setUp(in);
    const TTocPopupState s = TocPopupItems(in);
    EXPECT_EQ(Shown(s), c.shown) << Join(Shown(s));
    EXPECT_EQ(Disabled(s), c.disabled) << Join(Disabled(s));
}

INSTANTIATE_TEST_SUITE_P(Table, PopupTable, ::testing::ValuesIn(kCases));

TEST(TocPopup, CaptionsFollowTheNode)
{
    TTocPopupInput in = Base(ntApplication, vtCurrentView);
    EXPECT_EQ(TocPopupItems(in)[piChronology].CaptionKey, "msg.mainunit.mi.chronology");
    // The same input is reused with just the kind changed, so the different keys for one item come
    // from the kind.
    in.Kind = ntSubmission;
    EXPECT_EQ(TocPopupItems(in)[piChronology].CaptionKey, "msg.mainunit.mi.subm.info");
    in.Kind = ntLeaf;
    TTocPopupState s = TocPopupItems(in);
    EXPECT_EQ(s[piChronology].CaptionKey, "msg.mainunit.mi.properties");
    EXPECT_EQ(s[piOpenInNewWindow].CaptionKey, "msg.mainunit.mi.open.in.new.window");
    EXPECT_EQ(s[piOpen].CaptionKey, "msg.mainunit.mi.open");
    in.Kind = ntSection;
    // Once the view is limited to one section, the item offers the way back: its caption turns to
    // all sections and its Tag is 1.
    in.SectionOnly = true;
    s = TocPopupItems(in);
    EXPECT_EQ(s[piViewThisSectionOnly].CaptionKey, "str.view.all.sections");
    EXPECT_EQ(s[piViewThisSectionOnly].Tag, 1);
}

// ---- Folder and NeeS popups ----

namespace {

// These rows compare visibility only; whether a shown item is enabled is not looked at.
struct FolderCase {
    const char* name;
    std::function<void(TFolderPopupInput&)> setUp;
    std::set<TFolderPopupItem> shown;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// The first row changes nothing, so it also fixes what the default input stands for: a folder
// outside NeeS, with just the expand and collapse items.
const FolderCase kFolderCases[] = {
    {"folder-view folder", [](TFolderPopupInput&) {}, {fpExpandAll, fpCollapseAll}},
    {"folder-view PDF",
     [](TFolderPopupInput& in) {
         in.Kind = ntPhysicsFile;
         // The ending is in capitals on purpose of the check: the PDF reader item must appear for
         // ".PDF" as it does for ".pdf" in the NeeS row below.
         in.FileName = "/a/b/doc.PDF";
     },
     {fpOpen, fpOpenInNewWindow, fpLocate, fpOpenInDefaultPDFReader}},
    {"folder-view shared text file",
     [](TFolderPopupInput& in) {
         in.Kind = ntPhysicsFile;
         in.FileName = "/a/b/doc.txt";
         in.ReferSameFile = true;
         in.Region = "eu";
     },
     {fpOpen, fpOpenInNewWindow, fpLocate, fpLeafsReferenceSameFile}},
    {"folder-view shared file in jp, hand-off mode",
     [](TFolderPopupInput& in) {
         in.Kind = ntPhysicsFile;
         in.FileName = "/a/b/doc.txt";
         in.ReferSameFile = true;
         // Against the row above, "jp" and hand-off mode together take away the shared-file item
         // and Locate.
         in.Region = "jp";
         in.Handoff = true;
     },
     {fpOpen, fpOpenInNewWindow}},
    {"NeeS root",
     [](TFolderPopupInput& in) {
         in.NeeS = true;
         in.Kind = ntPhysicalNeES;
     },
     {fpExpandAll, fpCollapseAll}},
    {"NeeS PDF",
     [](TFolderPopupInput& in) {
         in.NeeS = true;
         in.Kind = ntPhysicsFile;
         in.FileName = "/n/0000/m1/m1-toc.pdf";
     },
     {fpOpen, fpOpenInNewWindow, fpOpenInDefaultPDFReader, fpOpenInBrowser, fpLocate}},
    {"NeeS text file",
     [](TFolderPopupInput& in) {
         in.NeeS = true;
         in.Kind = ntPhysicsFile;
         // Compared with the NeeS PDF, a text file loses the new-window item as well as the PDF
         // reader. Outside NeeS a text file keeps the new window and has no browser item.
         in.FileName = "/n/0000/readme.txt";
     },
     {fpOpen, fpOpenInBrowser, fpLocate}},
};

class FolderPopupTable : public ::testing::TestWithParam<FolderCase> { };

} // namespace

TEST_P(FolderPopupTable, ShowsWhatTheNodeAllows)
{
    const FolderCase& c = GetParam();
    TFolderPopupInput in;
    // Set before setUp runs, so a row has to name only what differs from a focused default node.
    in.HasFocusedNode = true;
    c.setUp(in);
    const TFolderPopupState s = FolderPopupItems(in);
    std::set<TFolderPopupItem> shown;
    // Walks the item numbers up to fpItemCount instead of a table of names, so an item added
    // before that end marker is checked without further changes.
    for (int i = 0; i < fpItemCount; ++i)
        if (s[size_t(i)].Visible) shown.insert(TFolderPopupItem(i));
    EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, FolderPopupTable, ::testing::ValuesIn(kFolderCases));
