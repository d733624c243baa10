/*
 * Works out what the popup of an activity tree offers, from a plain input record and without
 * touching a menu. The captions that depend on the view are set first, then the kind of the
 * focused node decides which items show, and for a leaf its lifecycle operation and document kind
 * narrow them further. The backbone and the user's review rights come last and only hide, so they
 * overrule what the earlier steps showed. The caller copies the returned array, one entry per
 * item, onto its menu actions.
 */
#include "trees/ActivityPopup.h"

#include "parsing/Lifecycle.h"

namespace {

// Visible and Enabled are changed separately, so an item can be greyed without being shown. A
// later call overrides an earlier one for the same item.
struct Items {
    TActivityPopupState s;
    TPopupItemState& operator[](TActivityPopupItem i) { return s[size_t(i)]; }
    void show(std::initializer_list<TActivityPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Visible = on;
    }
    void hide(std::initializer_list<TActivityPopupItem> items) { show(items, false); }
    void enable(std::initializer_list<TActivityPopupItem> items, bool on = true)
    {
        for (auto i : items) s[size_t(i)].Enabled = on;
    }
    void disable(std::initializer_list<TActivityPopupItem> items) { enable(items, false); }
};

// Notes, tasks and the review-status submenu of a document, by the user's rights.
void reviewStatusItems(Items& it, const TActivityPopupInput& in)
{
    // Notes and tasks are offered for any right other than "0", an empty text included, while the
    // status submenu needs exactly "2".
    if (!in.ReviewAddressKnown || !in.Review.LoggedIn) return;
    if (in.Review.reviewNote != QLatin1String("0")) it.show({apNotes});
    if (in.Review.createTask != QLatin1String("0")) it.show({apTasks});
    if (in.Review.reviewStatus == QLatin1String("2")) it.show({apSetReviewStatusMenu});
}

} // namespace

TActivityPopupState ActivityPopupItems(const TActivityPopupInput& in)
{
    Items it;
    it[apSwitchTo].CaptionKey =
        QString::fromLatin1(in.Cumulative ? "msg.mainunit.mi.to.current.view" : "msg.mainunit.mi.to.cumulative.view");
    it[apViewThisSectionOnly].Tag = in.SectionOnly ? 1 : 0;
    it[apViewThisSectionOnly].CaptionKey =
        QString::fromLatin1(in.SectionOnly ? "str.view.all.sections" : "str.view.this.section.only");
    // Without a focused node the result carries only the captions and the tag set above.
    if (!in.HasTree || !in.HasFocusedNode) return it.s;
    it.show({apSeparatorBeforeCopyLink});

    switch (in.Kind) {
    case ntCurrent:
    case ntApplication:
        if (in.Backbone == btApplication) it.show({apSwitchTo});
        break;
    case ntSection:
        it.show({apExpandAll, apCollapseAll, apViewThisSectionOnly});
        break;
    case ntSTFCompositeSection:
    case ntSTFSection:
        it.show({apExpandAll, apCollapseAll});
        break;
    case ntLeaf:
    case ntSTFLeaf: {
        // This leaves the switch, not the function: the hiding at the end still runs.
        if (!in.HasLinkedLeaf) break;
        it.show({apOpen, apOpenInNewWindow, apLifecycle, apCopyLink, apProperties, apAddToPrintJob, apAddToBookmarks,
                 apVerifyChecksum, apLocate, apAddToDocumentList});
        if (in.Operation == QLatin1String("new")) {
            if (in.LifecycleStatus == lsCurrent) it.disable({apLifecycle});
            reviewStatusItems(it, in);
            if (in.OriginalUrlIsPdf) it.show({apOpenInDefaultPDFReader});
        } else if (in.Operation == QLatin1String("delete")) {
            // The items for a deleted document stay visible but greyed, except the link, which
            // goes. Lifecycle and properties remain usable.
            it.disable({apOpen, apOpenInNewWindow, apOpenInDefaultPDFReader, apAddToPrintJob, apAddToBookmarks,
                        apVerifyChecksum, apLocate, apAddToDocumentList});
            it.hide({apCopyLink});
        } else {
            reviewStatusItems(it, in);
            if (in.OriginalUrlIsPdf) it.show({apOpenInDefaultPDFReader});
        }
        if (in.ImageIndex == 11) {
            it[apOpenInNewWindow].CaptionKey = QStringLiteral("msg.mainunit.mi.save");
            it.disable({apAddToPrintJob});
        } else {
            it[apOpenInNewWindow].CaptionKey = QStringLiteral("msg.mainunit.mi.open.in.new.window");
        }
        if (in.Handoff) it.hide({apLocate, apVerifyChecksum});
        break;
    }
    default:
        break;
    }

    if (in.Backbone == btNeeSApp || in.Backbone == btNeeSSubm) it.hide({apViewThisSectionOnly});
    // Has to follow the switch: for a leaf with operation "new" and nobody logged in, the switch
    // has shown the document list item, and the separator was shown before it; both are taken back
    // here.
    if (!in.ReviewAddressKnown || !in.Review.LoggedIn)
        it.hide({apNotes, apTasks, apSetReviewStatusDialog, apSetReviewStatusMenu, apAddToDocumentList,
                 apSeparatorBeforeCopyLink});
    else if (in.Review.reviewStatus == QLatin1String("0"))
        it.hide({apSetReviewStatusDialog, apSetReviewStatusMenu, apSetRegulatoryStatus, apAddToDocumentList});
    return it.s;
}
