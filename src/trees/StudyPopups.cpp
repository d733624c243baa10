/*
 * Works out which entries of the two study popups show, which are enabled, and their captions and
 * pictures, from a plain description of the focused node. Both popup functions set shared defaults
 * first, then let the node kind switch groups of entries, then narrow that by operation, file
 * picture, review rights and handoff. A later call overrides an earlier one for the same entry, so
 * the order of the steps is part of the rules. The small helpers hold the rules that both popups
 * share. Nothing is kept between calls; the status submenu entries are worked out separately from
 * the list of statuses.
 */
#include "trees/StudyPopups.h"

namespace {

// Collects the answer while the rules run. The setters write straight into the array, so the last
// call for an entry decides. Visible and Enabled are independent: an entry can be enabled here and
// still be hidden.
struct StudyItems {
    TStudyPopupState s;
    TPopupItemState& operator[](TStudyPopupItem i) { return s[size_t(i)]; }
    void show(std::initializer_list<TStudyPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Visible = on;
    }
    void hide(std::initializer_list<TStudyPopupItem> items) { show(items, false); }
    void enable(std::initializer_list<TStudyPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Enabled = on;
    }
    void disable(std::initializer_list<TStudyPopupItem> items) { enable(items, false); }
    void caption(TStudyPopupItem i, const char* key) { s[size_t(i)].CaptionKey = QString::fromLatin1(key); }
};

// The caption names the view the switch leads to, not the one in front: in the cumulative view it
// offers the current view, in any other view the cumulative one.
const char* switchCaption(TTOCViewType view)
{
    return view == vtCumulativeView ? "msg.mainunit.mi.to.current.view" : "msg.mainunit.mi.to.cumulative.view";
}

// A missing operation counts as new. The comparison is case-sensitive, so "New" is neither new nor
// blank.
bool isNewOrBlank(const QString& op) { return op == QLatin1String("new") || op.isEmpty(); }
bool isDelete(const QString& op) { return op == QLatin1String("delete"); }

// Notes, tasks and the review-status submenu of a document, by the user's rights.
void reviewItems(StudyItems& it, const TStudyPopupInput& in)
{
    // For notes and tasks only the text "0" withholds the entry; any other value, an empty one
    // included, shows it. For the status only "2" swaps the dialog entry for the submenu, so the
    // two are not offered together.
    if (!in.ReviewAddressKnown || !in.Review.LoggedIn) return;
    if (in.Review.reviewNote != QLatin1String("0")) it.show({spNotes});
    if (in.Review.createTask != QLatin1String("0")) it.show({spTasks});
    if (in.Review.reviewStatus == QLatin1String("2")) {
        it.hide({spSetReviewStatusDialog});
        it.show({spSetReviewStatusMenu});
    }
}

void pdfRule(StudyItems& it, const TStudyPopupInput& in)
{
    if (in.OriginalUrlIsPdf) it.show({spOpenInDefaultPDFReader});
}

void statusStep(StudyItems& it, const TStudyPopupInput& in)
{
    // Only switches off. With any other status the entry keeps what the caller set before.
    if (in.LifecycleStatus == 21) it.disable({spViewRevisions});
}

// A section without attributes and a study section have no properties to show.
void propertiesOfContainers(StudyItems& it, const TStudyPopupInput& in)
{
    if ((in.Kind == ntSection && !in.SectionHasAttributes) || in.Kind == ntSTFSection) {
        it.disable({spProperties});
        it[spProperties].Image = 0;
    }
}

} // namespace

TStudyPopupState StudyOutlinePopupItems(const TStudyPopupInput& in)
{
    StudyItems it;
    // Without a focused node the untouched initial state goes back, before any caption or default
    // is set.
    if (!in.HasFocusedNode) return it.s;
    // Every item starts from its shown, enabled and captioned default.
    it.disable({spViewCrossReferences});
    it.show({spProperties, spSeparatorBeforeCopyLink});
    it[spProperties].Image = 23;
    it.caption(spProperties, "msg.mainunit.mi.properties");
    it.caption(spOpen, "msg.mainunit.mi.open");
    it.caption(spOpenInNewWindow, "msg.mainunit.mi.open.in.new.window");

    // Enables the document entries as well as showing them, so it has to run before the rules that
    // grey them out. Locate is not in this set; both leaf kinds show and enable it themselves.
    const auto documentSet = [&it] {
        it.hide({spExpandAll, spCollapseAll});
        it.show({spOpen, spOpenInNewWindow, spAddToPrintJob, spVerifyChecksum});
        it.enable({spOpen, spOpenInNewWindow, spAddToPrintJob, spVerifyChecksum});
        it.show({spViewRevisions, spAddToBookmarks, spCopyLink});
    };
    // A deleted document keeps its entries in sight but greyed; only the copy-link entry
    // disappears.
    const auto deleteSet = [&it] {
        it.disable({spOpenInNewWindow, spOpen, spVerifyChecksum, spAddToPrintJob, spLocate});
        it.hide({spCopyLink});
    };

    // The items the kind of the focused node offers.
    switch (in.Kind) {
    case ntSTFLeaf:
        documentSet();
        it.show({spLocate});
        it.enable({spLocate});
        // The document rules need an index, an existing document and a linked leaf. With an index
        // but no document only the revisions entry is greyed; without an index the set from above
        // stays as it is.
        if (in.DocumentIndexSet) {
            if (in.DocumentExists && in.HasLinkedLeaf) {
                if (isNewOrBlank(in.Operation)) statusStep(it, in);
                if (isDelete(in.Operation)) {
                    deleteSet();
                } else {
                    reviewItems(it, in);
                    pdfRule(it, in);
                }
                if (in.ImageIndex == 11) {
                    it.caption(spOpen, "msg.mainunit.mi.save");
                    it.disable({spAddToPrintJob});
                }
            } else if (!in.DocumentExists) {
                it.disable({spViewRevisions});
            }
        }
        // Has to come last, because the steps above show both entries again.
        if (in.Handoff) it.hide({spVerifyChecksum, spLocate});
        break;
    case ntLeaf:
        it.show({spLocate});
        it.enable({spLocate});
        documentSet();
        if (isNewOrBlank(in.Operation)) statusStep(it, in);
        if (isDelete(in.Operation)) deleteSet();
        if (in.ImageIndex == 11) {
            it.caption(spOpenInNewWindow, "msg.mainunit.mi.save");
            it.disable({spAddToPrintJob});
        }
        if (!isDelete(in.Operation)) {
            reviewItems(it, in);
            pdfRule(it, in);
        }
        if (in.Handoff) it.hide({spVerifyChecksum, spLocate});
        break;
    default:
        it.show({spExpandAll, spCollapseAll});
        // Containers offer no document entries. What follows adjusts only the properties entry
        // and, on the application node, the entries for the application.
        it.hide({spOpen, spViewRevisions, spAddToPrintJob, spAddToBookmarks, spVerifyChecksum, spOpenInNewWindow,
                 spOpenInDefaultPDFReader, spOpenInBrowser, spCopyLink});
        propertiesOfContainers(it, in);
        if (in.Kind == ntApplication) {
            it.show({spStudies});
            it.caption(spProperties, "msg.mainunit.mi.chronology");
            it[spProperties].Image = 0;
            const bool application = in.Backbone == btApplication;
            // Takes back the chronology entry captioned just above. Example: for an "eu"
            // application in the current view, properties is hidden, the tracking table shows, and
            // the switch entry offers the cumulative view.
            if (in.Region == QLatin1String("eu")) {
                it.hide({spProperties});
                if (application) it.show({spTrackingTable});
            }
            if (application) {
                it.show({spSwitchView});
                it.caption(spSwitchView, switchCaption(in.View));
            }
        }
        break;
    }
    return it.s;
}

TStudyPopupState StudyCategoryPopupItems(const TStudyPopupInput& in)
{
    StudyItems it;
    if (!in.HasFocusedNode) return it.s;
    // Every item starts from its shown, enabled and captioned default.
    it.show({spProperties, spSeparatorBeforeCopyLink});
    it[spProperties].Image = 23;
    it.caption(spProperties, "msg.mainunit.mi.properties");
    it.caption(spOpen, "msg.mainunit.mi.open");
    it.caption(spOpenInNewWindow, "msg.mainunit.mi.open.in.new.window");
    // The list's elements live as long as this local, so it can be passed to several calls in the
    // switch below.
    const std::initializer_list<TStudyPopupItem> documentItems{
        spOpen, spViewRevisions, spAddToPrintJob, spAddToBookmarks, spVerifyChecksum, spOpenInNewWindow, spCopyLink};

    // The items the kind of the focused node offers.
    switch (in.Kind) {
    case ntSTFLeaf:
        it.hide({spExpandAll, spCollapseAll});
        it.show(documentItems);
        it.show({spLocate, spAddToDocumentList});
        it.enable({spOpen, spAddToPrintJob, spAddToBookmarks, spVerifyChecksum, spOpenInNewWindow, spLocate,
                   spAddToDocumentList});
        if (in.DocumentIndexSet && in.DocumentExists && in.HasLinkedLeaf) {
            // Unlike in the outline, a blank operation does not count as new here: it takes the
            // second branch, which adds the review and PDF entries without looking at the
            // lifecycle status.
            if (in.Operation == QLatin1String("new")) {
                statusStep(it, in);
                reviewItems(it, in);
                pdfRule(it, in);
            } else if (!isDelete(in.Operation)) {
                reviewItems(it, in);
                pdfRule(it, in);
            } else {
                it.disable({spOpen, spVerifyChecksum, spOpenInNewWindow, spOpenInDefaultPDFReader, spAddToPrintJob,
                            spLocate, spAddToBookmarks, spAddToDocumentList});
                it.hide({spCopyLink});
            }
            if (in.ImageIndex == 11) {
                it.caption(spOpenInNewWindow, "msg.mainunit.mi.save");
                it.disable({spAddToPrintJob});
            }
        }
        if (in.Handoff) it.hide({spLocate, spVerifyChecksum});
        break;
    case ntCategory:
    case ntCategoryDetail:
        it.disable({spProperties});
        it[spProperties].Image = 0;
        it.show({spExpandAll, spCollapseAll});
        it.enable({spExpandAll});
        it.hide(documentItems);
        break;
    default:
        it.show({spExpandAll, spCollapseAll});
        it.hide(documentItems);
        propertiesOfContainers(it, in);
        if (in.Kind == ntApplication) {
            // Reverses the line at the top of this case: of the nodes that get here, the
            // application node alone has no expand and collapse entries.
            it.hide({spExpandAll, spCollapseAll});
            it.caption(spProperties, "msg.mainunit.mi.chronology");
            it[spProperties].Image = 0;
            if (in.Backbone == btApplication) {
                it.show({spSwitchView});
                it.caption(spSwitchView, switchCaption(in.View));
            }
        }
        break;
    }

    // The user's rights: without them (or without a review server) no review item and no
    // document list.
    if (in.ReviewAddressKnown) {
        // Runs after the switch because a study leaf has already shown the document list entry;
        // this takes it back when the user is not logged in or the status right is "0".
        if (!in.Review.LoggedIn || in.Review.reviewStatus == QLatin1String("0")) it.hide({spAddToDocumentList});
    } else {
        it.hide({spNotes, spTasks, spSetReviewStatusDialog, spSetReviewStatusMenu, spAddToDocumentList,
                 spSeparatorBeforeCopyLink});
    }
    return it.s;
}

QList<TReviewStatusEntry> ReviewStatusEntries(const QStringList& Statuses, const TReviewIndications& Review,
                                              const QString& NotReviewed, bool WithApproved)
{
    QList<TReviewStatusEntry> entries;
    for (const QString& status : Statuses) {
        // An empty approved text must not filter, or blank statuses would be dropped. Example:
        // with "Approved" configured, "APPROVED" is left out unless WithApproved is set. The
        // picture tests below do distinguish case.
        if (!WithApproved && !Review.RegulatoryApproved.isEmpty()
            && status.toUpper() == Review.RegulatoryApproved.toUpper())
            continue;
        TReviewStatusEntry e;
        e.Caption = status;
        // The first match wins, so a status that is both "not reviewed" and one of the review
        // marks gets -1.
        if (status == NotReviewed)
            e.Image = -1;
        else if (status == Review.NeedAttention)
            e.Image = 46;
        else if (status == Review.QCPass)
            e.Image = 47;
        else
            e.Image = 0;
        entries << e;
    }
    return entries;
}
