// The study popups' answers for the document cases the generated applications do not reach:
// deleted documents, packages, missing study documents, hand-off mode and the review rights.

#include "trees/StudyPopups.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The table fixes both the order and the wording of what shown() returns, so the expected lists
// below must follow it. Items missing here, such as spSwitchView and spTrackingTable, never appear
// in those lists and need direct checks.
const std::vector<std::pair<TStudyPopupItem, const char*>> kItems{
    {spOpen, "open"},
    {spOpenInNewWindow, "newwindow"},
    {spOpenInDefaultPDFReader, "pdfreader"},
    {spLocate, "locate"},
    {spCopyLink, "copylink"},
    {spViewRevisions, "revisions"},
    {spProperties, "properties"},
    {spExpandAll, "expand"},
    {spAddToPrintJob, "print"},
    {spAddToBookmarks, "bookmarks"},
    {spVerifyChecksum, "checksum"},
    {spAddToDocumentList, "doclist"},
    {spNotes, "notes"},
    {spTasks, "tasks"},
    {spSetReviewStatusMenu, "statusmenu"},
    {spSeparatorBeforeCopyLink, "|"},
};

// Flattens a popup state into tokens: a hidden item is left out and a visible but disabled one
// gets a trailing "-". "print-" thus means shown but greyed, while no "print" at all means hidden.
QStringList shown(const TStudyPopupState& s)
{
    QStringList out;
    for (const auto& [i, name] : kItems)
        if (s[size_t(i)].Visible) out << QString::fromLatin1(name) + (s[size_t(i)].Enabled ? "" : "-");
    return out;
}

// A study leaf whose document exists and has a linked leaf.
TStudyPopupInput studyLeaf(const QString& operation, int status = 16)
{
    TStudyPopupInput in;
    in.HasFocusedNode = true;
    in.Kind = ntSTFLeaf;
    // All three flags start true, so a case only has to clear the ones it is about.
    in.DocumentIndexSet = in.DocumentExists = in.HasLinkedLeaf = true;
    in.Operation = operation;
    in.LifecycleStatus = status;
    // Any case that wants a package overrides this with 11.
    in.ImageIndex = 3;
    return in;
}

// The rights are passed as text, not numbers. In the cases below "2" for all three brings up
// notes, tasks and the status menu, while "1", "0", "0" leaves only notes.
TReviewIndications reviewer(const char* note, const char* task, const char* status)
{
    TReviewIndications r;
    r.LoggedIn = true;
    r.reviewNote = QString::fromLatin1(note);
    r.createTask = QString::fromLatin1(task);
    r.reviewStatus = QString::fromLatin1(status);
    return r;
}

} // namespace

TEST(StudyPopups, DocumentItemsByOperationKindAndMode)
{
    struct Case {
        const char* what;
        // A function rather than a stored value, so each call builds a fresh input and a case can
        // adjust the base leaf in place.
        std::function<TStudyPopupInput()> input;
        QStringList outline;
        QStringList category;
    };
    // Each input goes through both trees, which differ in places. The outline expects the
    // separator in every case, the category tree only in the two review cases, where review items
    // follow it up.
    const std::vector<Case> cases{
        {"deleted study document",
         [] { return studyLeaf("delete", 0); },
         {"open-", "newwindow-", "locate-", "revisions", "properties", "print-", "bookmarks", "checksum-", "|"},
         {"open-", "newwindow-", "locate-", "revisions", "properties", "print-", "bookmarks-", "checksum-"}},
        {"a package: saved, not printed",
         [] {
             TStudyPopupInput in = studyLeaf("replace");
             // The image index alone makes the difference here: printing is greyed in both trees
             // while the link and checksum items stay enabled.
             in.ImageIndex = 11;
             return in;
         },
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print-", "bookmarks", "checksum", "|"},
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print-", "bookmarks", "checksum"}},
        {"a PDF offers the default reader",
         [] {
             // With status 21 revisions are greyed in both trees. The next case keeps "new" but
             // has the default status 16, and there only the outline greys them.
             TStudyPopupInput in = studyLeaf("new", 21);
             in.OriginalUrlIsPdf = true;
             return in;
         },
         {"open", "newwindow", "pdfreader", "locate", "copylink", "revisions-", "properties", "print", "bookmarks",
          "checksum", "|"},
         {"open", "newwindow", "pdfreader", "locate", "copylink", "revisions-", "properties", "print", "bookmarks",
          "checksum"}},
        {"a study document the file does not hold",
         [] {
             TStudyPopupInput in = studyLeaf("new");
             // DocumentIndexSet stays true, and opening, locating and printing are still expected
             // to be enabled.
             in.DocumentExists = in.HasLinkedLeaf = false;
             return in;
         },
         {"open", "newwindow", "locate", "copylink", "revisions-", "properties", "print", "bookmarks", "checksum", "|"},
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum"}},
        {"hand-off mode: nothing to locate or verify",
         [] {
             TStudyPopupInput in = studyLeaf("replace");
             // Locate and checksum must vanish altogether here, not turn grey as they do for a
             // deleted document.
             in.Handoff = true;
             return in;
         },
         {"open", "newwindow", "copylink", "revisions", "properties", "print", "bookmarks", "|"},
         {"open", "newwindow", "copylink", "revisions", "properties", "print", "bookmarks"}},
        {"a reviewer with every right",
         [] {
             TStudyPopupInput in = studyLeaf("replace");
             in.ReviewAddressKnown = true;
             // Full rights also bring the document list, but in the category tree only.
             in.Review = reviewer("2", "2", "2");
             return in;
         },
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum",
          "notes", "tasks", "statusmenu", "|"},
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum",
          "doclist", "notes", "tasks", "statusmenu", "|"}},
        {"a reader: notes only, no document list",
         [] {
             TStudyPopupInput in = studyLeaf("replace");
             in.ReviewAddressKnown = true;
             in.Review = reviewer("1", "0", "0");
             return in;
         },
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum",
          "notes", "|"},
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum",
          "notes", "|"}},
        {"a deleted plain leaf of the outline",
         [] {
             TStudyPopupInput in = studyLeaf("delete", 0);
             // The outline answers as for the deleted study document above, whereas the category
             // tree shrinks to properties and expand.
             in.Kind = ntLeaf;
             in.DocumentIndexSet = in.DocumentExists = false;
             return in;
         },
         {"open-", "newwindow-", "locate-", "revisions", "properties", "print-", "bookmarks", "checksum-", "|"},
         {"properties", "expand"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The streamed text is evaluated only on failure and prints the actual items in the
        // table's tokens. Being EXPECT, a mismatch in the outline does not stop the category check
        // or later cases.
        EXPECT_EQ(shown(StudyOutlinePopupItems(c.input())), c.outline)
            << shown(StudyOutlinePopupItems(c.input())).join(' ').toStdString();
        EXPECT_EQ(shown(StudyCategoryPopupItems(c.input())), c.category)
            << shown(StudyCategoryPopupItems(c.input())).join(' ').toStdString();
    }
}

// Captions need their own test because shown() reports only visibility and enabling.
TEST(StudyPopups, CaptionsOfPackagesAndOfTheApplicationNode)
{
    // A package's open item saves it: the outline says so on "Open" for a study document and on
    // "Open in New Window" for a leaf, the category tree on "Open in New Window".
    TStudyPopupInput package = studyLeaf("new");
    package.ImageIndex = 11;
    EXPECT_EQ(StudyOutlinePopupItems(package)[spOpen].CaptionKey, "msg.mainunit.mi.save");
    EXPECT_EQ(StudyCategoryPopupItems(package)[spOpenInNewWindow].CaptionKey, "msg.mainunit.mi.save");
    package.Kind = ntLeaf;
    EXPECT_EQ(StudyOutlinePopupItems(package)[spOpenInNewWindow].CaptionKey, "msg.mainunit.mi.save");
    // For a plain leaf the save caption moves to the other item, so "Open" must keep its ordinary
    // one.
    EXPECT_EQ(StudyOutlinePopupItems(package)[spOpen].CaptionKey, "msg.mainunit.mi.open");

    // Starts from an empty input instead of studyLeaf(), so no document flags are set by the test.
    TStudyPopupInput app;
    app.HasFocusedNode = true;
    app.Kind = ntApplication;
    app.Region = "us";
    app.View = vtCumulativeView;
    const TStudyPopupState outline = StudyOutlinePopupItems(app);
    EXPECT_TRUE(outline[spProperties].Visible);
    EXPECT_EQ(outline[spProperties].CaptionKey, "msg.mainunit.mi.chronology");
    EXPECT_FALSE(outline[spTrackingTable].Visible);
    // The caption names the view to switch to, not the one in use: a cumulative view offers the
    // current view.
    EXPECT_EQ(outline[spSwitchView].CaptionKey, "msg.mainunit.mi.to.current.view");
    // One sequence has no views to switch.
    app.Backbone = btSubmission;
    // The state is computed afresh because outline above was taken before Backbone changed.
    EXPECT_FALSE(StudyOutlinePopupItems(app)[spSwitchView].Visible);
    EXPECT_FALSE(StudyCategoryPopupItems(app)[spSwitchView].Visible);
}

TEST(StudyPopups, TheCategoryTreeLeavesTheRegulatoryStatusOut)
{
    TReviewIndications review = reviewer("2", "2", "2");
    review.NeedAttention = "Need Attention";
    review.QCPass = "Q.C. Pass";
    review.RegulatoryApproved = "Approved";
    const QStringList statuses{"Not Reviewed", "Need Attention", "Q.C. Pass", "APPROVED"};
    // Joins caption and image, as in "Need Attention:46", so one comparison covers order, text and
    // icon.
    const auto captions = [](const QList<TReviewStatusEntry>& entries) {
        QStringList out;
        for (const TReviewStatusEntry& e : entries) out << e.Caption + ":" + QString::number(e.Image);
        return out;
    };
    // "APPROVED" is recognised although the configured name is "Approved", and the caption keeps
    // the spelling of the status list. The expected list is in parentheses because the macro would
    // otherwise split it at its commas.
    EXPECT_EQ(captions(ReviewStatusEntries(statuses, review, "Not Reviewed", true)),
              (QStringList{"Not Reviewed:-1", "Need Attention:46", "Q.C. Pass:47", "APPROVED:0"}));
    // Only the last argument differs from the call above: false drops the approved entry and
    // leaves the other three unchanged.
    EXPECT_EQ(captions(ReviewStatusEntries(statuses, review, "Not Reviewed", false)),
              (QStringList{"Not Reviewed:-1", "Need Attention:46", "Q.C. Pass:47"}));
}
