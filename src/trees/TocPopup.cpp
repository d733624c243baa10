/*
 * Turns a plain description of the focused row, its view and the user's review rights into the
 * state of each item of a tree popup. Both entry points build a fresh state array, return it by
 * value and keep nothing between calls, so equal input gives equal menus. The table-of-contents
 * one works in layers: common defaults, then a switch on the node kind, then rules that hold for
 * every kind. A later write replaces an earlier one, so moving a step between layers changes the
 * result. The folder one is a shorter chain that ends early for anything but a file.
 */
#include "trees/TocPopup.h"

namespace {

// Wraps the state array so that the rules read as lists of items. Visible and Enabled are written
// separately: showing an item does not enable it, and a disabled item can still show, greyed.
// Items start hidden and enabled, as TPopupItemState has them.
struct TocItems {
    TTocPopupState s;
    TPopupItemState& operator[](TTocPopupItem i) { return s[size_t(i)]; }
    // `on` is written as given, so passing a condition also takes the items off when it is false,
    // whereas `if (x) show(...)` leaves them as they were.
    void show(std::initializer_list<TTocPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Visible = on;
    }
    void hide(std::initializer_list<TTocPopupItem> items) { show(items, false); }
    void enable(std::initializer_list<TTocPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Enabled = on;
    }
    void disable(std::initializer_list<TTocPopupItem> items) { enable(items, false); }
    // Enabled of Open, Open in New Window, View Revisions, Expand All, Collapse All, Verify.
    void enableSet(bool o, bool n, bool r, bool e, bool c, bool v)
    {
        // All six flags are overwritten, so a false here undoes an earlier enable. Single
        // exceptions, such as disabling View Revisions for some leaves, must therefore come after
        // the call. For example, (true, true, true, false, false, true) leaves just the two expand
        // items disabled.
        s[piOpen].Enabled = o;
        s[piOpenInNewWindow].Enabled = n;
        s[piViewRevisions].Enabled = r;
        s[piExpandAll].Enabled = e;
        s[piCollapseAll].Enabled = c;
        s[piVerifyChecksum].Enabled = v;
    }
};

// The comparison is exact and the codes are lower case: "us" matches, while "US", "jp" and an
// empty region do not.
bool IsCoverLetterRegion(const QString& r)
{
    for (const char* c : {"us", "ch", "au", "eu", "gc", "ca", "th", "tw", "za"})
        if (r == QLatin1String(c)) return true;
    return false;
}

// Notes, tasks and the review-status dialog, as the node kinds share them.
void ReviewItems(TocItems& it, const TTocPopupInput& in)
{
    // Without a login the items stay hidden, as they started. Notes and tasks need any value but
    // "0", the status dialog exactly "2". The review address is not looked at here: the closing
    // rules of TocPopupItems hide these items again when it is not known.
    if (!in.Review.LoggedIn) return;
    if (in.Review.reviewNote != QLatin1String("0")) it.show({piNotes});
    if (in.Review.createTask != QLatin1String("0")) it.show({piTasks});
    if (in.Review.reviewStatus == QLatin1String("2")) it.show({piSetReviewStatusDialog});
}

// The review-status submenu of documents.
void ReviewStatusItems(TocItems& it, const TTocPopupInput& in)
{
    if (!in.ReviewAddressKnown || !in.Review.LoggedIn) return;
    if (in.Review.reviewNote != QLatin1String("0")) it.show({piNotes});
    if (in.Review.createTask != QLatin1String("0")) it.show({piTasks});
    if (in.Review.reviewStatus == QLatin1String("2")) {
        // Documents get the submenu in place of the dialog that ReviewItems offers, so the two do
        // not show together.
        it.hide({piSetReviewStatusDialog});
        it.show({piSetReviewStatusMenu});
    }
}

} // namespace

TTocPopupState TocPopupItems(const TTocPopupInput& in)
{
    TocItems it;
    // Nothing is visible in this answer, yet Enabled is still true in each item: Enabled alone
    // does not tell whether an item is offered.
    if (!in.HasFocusedNode) return it.s;

    // Every item starts from its shown, enabled and captioned default.
    it.show({piExportTOC, piExpandAll, piCollapseAll, piOpen, piViewRevisions, piChronology, piAddToPrintJob,
             piAddToBookmarks, piVerifyChecksum, piSeparatorBeforeCoverLetter});
    // These begin disabled as well as hidden, so a kind that offers one must both show and enable
    // it. Shown only, it appears greyed.
    it.disable({piOpenCoverLetter, piOpenApplicationForm, piLeafsReferenceSameFile});
    it[piExpandAll].Image = 18;
    it[piOpen].CaptionKey = QStringLiteral("msg.mainunit.mi.open");
    it[piChronology].CaptionKey = QStringLiteral("msg.mainunit.mi.properties");
    it[piChronology].Image = 23;
    it.enableSet(false, false, false, false, false, true);

    // What the tree shows decides the section-only item.
    it[piViewThisSectionOnly].Tag = in.SectionOnly ? 1 : 0;
    it[piViewThisSectionOnly].CaptionKey =
        QString::fromLatin1(in.SectionOnly ? "str.view.all.sections" : "str.view.this.section.only");
    const bool application = in.Backbone == btApplication;
    const bool ucv = in.UnderCurrentView;
    const bool jp = in.Region == QLatin1String("jp");

    // The items the kind of the focused node offers.
    switch (in.Kind) {
    case ntApplication:
        it[piChronology].CaptionKey = QStringLiteral("msg.mainunit.mi.chronology");
        it[piChronology].Image = 0;
        it.hide({piOpen, piViewRevisions, piExpandAll, piCollapseAll});
        it.enableSet(false, false, false, true, true, true);
        // For this region the chronology item gives way to the tracking table, which only an
        // application backbone gets.
        if (in.Region == QLatin1String("eu")) {
            if (application) {
                it.hide({piChronology});
                it.show({piTrackingTable});
            } else {
                it.hide({piChronology, piTrackingTable});
            }
        }
        it.disable({piAddToPrintJob, piAddToBookmarks});
        break;
    case ntCurrent:
        it.hide({piOpen, piViewRevisions, piExpandAll, piCollapseAll});
        it.enableSet(false, false, false, true, true, true);
        if (application) {
            it.show({piSwitchView});
            // Names the view to switch to, not the one on show.
            it[piSwitchView].CaptionKey = QString::fromLatin1(
                in.View == vtCumulativeView ? "msg.mainunit.mi.to.current.view" : "msg.mainunit.mi.to.cumulative.view");
        }
        it.disable({piChronology});
        it[piChronology].Image = 0;
        it.show({piExportBaseline});
        break;
    case ntSubmission:
        if (application) it.show({piViewThisSectionOnly});
        it.hide({piOpen, piViewRevisions, piExpandAll, piCollapseAll});
        it[piChronology].CaptionKey = QStringLiteral("msg.mainunit.mi.subm.info");
        it[piChronology].Image = 0;
        it.enableSet(false, false, false, true, true, true);
        // Asks the region of this sequence, not the application's, as the cover letter test below
        // does.
        if (application && in.SequenceRegion != QLatin1String("jp")) it.show({piRegulatoryActivityView});
        if (IsCoverLetterRegion(in.SequenceRegion)) {
            it.show({piOpenCoverLetter});
            // In these regions the item shows for every sequence; the flag only decides whether it
            // is greyed.
            it.enable({piOpenCoverLetter}, in.ShowCoverLetterMenu);
        }
        it.show({piOpenApplicationForm});
        it.enable({piOpenApplicationForm});
        if (in.OnTocPage) it.show({piExportBaseline});
        ReviewItems(it, in);
        break;
    case ntSection:
        it.show({piViewThisSectionOnly});
        it.hide({piOpen, piViewRevisions});
        it.enableSet(false, false, false, true, true, true);
        if (!in.IsModuleNode) it.show({piAddToDocumentList});
        // Module 1 offers its sequence's information and forms, as the sequence node does. Below
        // the current view these are left out.
        if (in.IsModule1Node) {
            it[piChronology].CaptionKey = QStringLiteral("msg.mainunit.mi.subm.info");
            it[piChronology].Image = 0;
            if (ucv) {
                it.hide({piChronology});
            } else {
                if (IsCoverLetterRegion(in.SequenceRegion)) {
                    it.show({piOpenCoverLetter});
                    it.enable({piOpenCoverLetter}, in.ShowCoverLetterMenu);
                }
                it.show({piOpenApplicationForm});
                it.enable({piOpenApplicationForm});
            }
        } else if (!in.SectionHasAttributes) {
            // Other sections keep the Properties caption, greyed when there are no attributes to
            // show.
            it.disable({piChronology});
            it[piChronology].Image = 0;
        }
        if (in.OnTocPage) it.show({piExportSection});
        if (ucv)
            it.hide({piNotes, piTasks, piSetReviewStatusDialog, piSetReviewStatusMenu});
        else
            ReviewItems(it, in);
        break;
    case ntLeaf: {
        it.show({piLeafsReferenceSameFile, piOpenInNewWindow, piLocate, piAddToDocumentList});
        it.hide({piExpandAll, piCollapseAll, piExportTOC});
        const bool deleted = in.Operation == QLatin1String("delete");
        if (!deleted) {
            it.show({piCopyLink});
            it.enableSet(true, true, true, false, false, true);
            it.enable({piLocate, piAddToDocumentList});
            ReviewStatusItems(it, in);
            if (in.OriginalUrlIsPdf) it.show({piOpenInDefaultPDFReader});
        } else {
            // Of these six, a deleted leaf keeps only View Revisions. Copy Link, the PDF reader
            // and the review items are not shown for it at all.
            it.enableSet(false, false, true, false, false, false);
            it.disable({piAddToPrintJob, piLocate, piAddToBookmarks, piAddToDocumentList});
        }
        if (!application) it.hide({piViewRevisions});
        // Placed after the operation branch, so that printing goes off for leaves that are not
        // deleted too.
        if (in.ImageIndex == 11) {
            it[piOpenInNewWindow].CaptionKey = QStringLiteral("msg.mainunit.mi.save");
            it.disable({piAddToPrintJob});
        } else {
            it[piOpenInNewWindow].CaptionKey = QStringLiteral("msg.mainunit.mi.open.in.new.window");
        }
        // Japanese applications also count "NEW" or an empty operation as new; elsewhere only the
        // exact "new" does. With status 21 and an empty operation, View Revisions is thus disabled
        // for "jp" but stays enabled for "us".
        const bool isNew = in.Operation == QLatin1String("new")
            || (jp && (in.Operation.compare(QLatin1String("new"), Qt::CaseInsensitive) == 0 || in.Operation.isEmpty()));
        if (isNew && in.LifecycleStatus == 21) it.disable({piViewRevisions});
        if (in.ReferSameFile && !jp) it.enable({piLeafsReferenceSameFile});
        // Comes after the operation branch because Locate was shown for every leaf above.
        if (in.Handoff) it.hide({piLocate});
        break;
    }
    case ntSTFCompositeSection:
        it.enableSet(false, false, false, true, true, false);
        if (!ucv) ReviewItems(it, in);
        it.hide({piOpen, piOpenInNewWindow});
        break;
    case ntSTFSection:
        it.hide({piChronology});
        it.enableSet(false, false, false, true, true, false);
        if (!ucv) ReviewItems(it, in);
        break;
    case ntSTFLeaf:
        it.show({piLeafsReferenceSameFile, piOpenInNewWindow, piLocate, piAddToDocumentList, piCopyLink});
        it.hide({piExpandAll, piCollapseAll, piExportTOC});
        it.enableSet(true, true, true, false, false, true);
        it[piOpenInNewWindow].CaptionKey = QStringLiteral("msg.mainunit.mi.open.in.new.window");
        // Both start off and come back only when a leaf stands behind the study leaf, depending on
        // its operation.
        it.disable({piLocate, piAddToDocumentList});
        if (in.HasLinkedLeaf) {
            it.enable({piLocate});
            if (in.ReferSameFile && !jp) it.enable({piLeafsReferenceSameFile});
            if (in.Operation == QLatin1String("new")) {
                if (in.LifecycleStatus == 21) it.disable({piViewRevisions});
                it.enable({piAddToDocumentList});
                ReviewStatusItems(it, in);
                if (in.OriginalUrlIsPdf) it.show({piOpenInDefaultPDFReader});
            } else if (in.Operation == QLatin1String("delete")) {
                it.disable({piAddToPrintJob, piLocate, piAddToBookmarks, piAddToDocumentList});
            } else {
                // Other operations get what "new" gets, without the rule on status 21.
                it.enable({piAddToDocumentList});
                ReviewStatusItems(it, in);
                if (in.OriginalUrlIsPdf) it.show({piOpenInDefaultPDFReader});
            }
        }
        if (in.Handoff) it.hide({piLocate});
        break;
    case ntStudySection:
        it.hide({piOpen, piViewRevisions});
        it.enableSet(false, false, false, true, true, true);
        it.show({piAddToPrintJob, piAddToBookmarks, piAddToDocumentList});
        if (ucv) it.hide({piNotes, piTasks, piSetReviewStatusDialog, piSetReviewStatusMenu});
        break;
    case ntMetadataRoot:
    case ntMetaData:
        // Expand All and Collapse All are already visible from the defaults; a row without
        // children shows them greyed.
        it.enable({piExpandAll, piCollapseAll}, in.HasChildren);
        it.hide(
            {piAddToPrintJob, piAddToBookmarks, piVerifyChecksum, piExportTOC, piChronology, piOpen, piViewRevisions});
        break;
    // Kinds without a case keep the defaults: Open, for example, shows but is disabled.
    default:
        break;
    }

    // Review, display and checksum items, whatever the kind. The document list belongs to the
    // status right: without a user, or for one whose status right is "0", it is not offered.
    if (!in.ReviewAddressKnown)
        it.hide({piNotes, piTasks, piSetReviewStatusDialog, piSetReviewStatusMenu, piAddToDocumentList,
                 piSeparatorBeforeCoverLetter});
    else if (!in.Review.LoggedIn || in.Review.reviewStatus == QLatin1String("0"))
        it.hide({piAddToDocumentList});
    it.hide({piHierarchicalDisplay, piSequentialDisplay});
    // Overrides the section case, which shows the item whatever the backbone.
    if (in.Backbone == btNeeSApp || in.Backbone == btNeeSSubm) it.hide({piViewThisSectionOnly});
    // Must follow the switch, since most cases set this flag again through enableSet.
    if (in.Verifying) it.disable({piVerifyChecksum});
    if (in.Handoff) it.hide({piVerifyChecksum});
    return it.s;
}

// Only Visible and two captions are set here; Enabled keeps its default of true, so an item is
// either offered or absent, never greyed.
TFolderPopupState FolderPopupItems(const TFolderPopupInput& in)
{
    TFolderPopupState s;
    if (!in.HasFocusedNode) return s;
    auto set = [&s](std::initializer_list<TFolderPopupItem> items, bool on) {
        for (auto i : items) s[size_t(i)].Visible = on;
    };
    // Goes by the name's ending alone, in any letter case: "Report.PDF" counts.
    const bool pdf = in.FileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // Every item starts shown; the open items are taken off again for folders below.
    set({fpOpen, fpOpenInNewWindow, fpOpenInDefaultPDFReader, fpOpenInBrowser}, true);
    set({fpExpandAll, fpCollapseAll}, true);
    s[fpOpen].CaptionKey = QStringLiteral("msg.mainunit.mi.open");
    if (!in.NeeS) set({fpLeafsReferenceSameFile, fpOpenInDefaultPDFReader, fpOpenInBrowser}, false);
    const bool file = in.Kind == ntPhysicsFile;
    if (!file) {
        // A folder (or the NeeS root) has nothing to open.
        set({fpOpen, fpOpenInNewWindow, fpOpenInDefaultPDFReader, fpOpenInBrowser}, false);
        // Leaves before the review rules, so a folder offers Expand All and Collapse All and no
        // notes, tasks or status.
        return s;
    }
    // A file opens; it has nothing to expand.
    set({fpExpandAll, fpCollapseAll}, false);
    s[fpOpenInNewWindow].CaptionKey =
        QString::fromLatin1(in.ImageIndex == 11 ? "msg.mainunit.mi.save" : "msg.mainunit.mi.open.in.new.window");
    set({fpOpen, fpLocate}, true);
    // For "a.txt" the NeeS view offers Open, the browser and Locate; the folder view offers Open,
    // a new window and Locate. A PDF adds the default reader in both, and the new window in NeeS.
    if (in.NeeS) {
        set({fpOpenInNewWindow, fpOpenInDefaultPDFReader}, pdf);
        set({fpOpenInBrowser}, true);
    } else {
        set({fpOpenInNewWindow}, true);
        set({fpLeafsReferenceSameFile}, in.ReferSameFile && in.Region != QLatin1String("jp"));
        set({fpOpenInDefaultPDFReader}, pdf);
    }
    // Has to follow the line that shows Locate for every file.
    if (in.Handoff) set({fpLocate}, false);
    if (in.ReviewAddressKnown && in.Review.LoggedIn) {
        set({fpNotes}, in.Review.reviewNote != QLatin1String("0"));
        set({fpTasks}, in.Review.createTask != QLatin1String("0"));
        if (in.Review.reviewStatus == QLatin1String("2")) set({fpSetReviewStatusMenu}, true);
    }
    return s;
}
