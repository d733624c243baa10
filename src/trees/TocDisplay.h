#pragma once
// What the table-of-contents tree and the trees that share its rules (sequence view, activity
// views) show for each node: text, tooltip, pictures, coloured parts, review indications and the
// order of siblings; and the lifecycle pass that works out the state of every leaf below a node
// and hides, in the current view, the versions that are no longer in force.

#include "trees/VirtualTree.h"

#include <QStringView>
#include <memory>

class TOpenedApplication;
class TTreeHost;

// The most characters of a title a row shows.
inline constexpr qsizetype kShownTitleLength = 1000;
// Whether a row shows a title cut: it runs over more than one line or over kShownTitleLength
// characters (blanks at either end aside).
bool IsTitleCut(QStringView title);
// The title as a row shows it: the title itself when it is not cut; else its first line, at
// most kShownTitleLength characters, and an ellipsis. The record keeps the whole title (the
// Properties dialog shows it).
QString ShownTitle(QStringView title);

class TTocDisplay : public TTreeDisplay {
public:
    // Shows the records of `document`; null: of the document the host's trees show.
    explicit TTocDisplay(TTreeHost* host, std::shared_ptr<TOpenedApplication> document = nullptr);

    QString GetText(TVirtualStringTree* tree, TVirtualNode* node) override;
    QString GetHint(TVirtualStringTree* tree, TVirtualNode* node) override;
    int GetImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) override;
    int GetStateImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) override;
    TNodePaint GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected) override;
    int CompareNodes(TVirtualStringTree* tree, TVirtualNode* a, TVirtualNode* b) override;

    // The activity trees follow the activity view type (AVViewType) instead of the table of
    // contents' one.
    void SetFollowsActivityView(bool On) { m_activity = On; }
    TTOCViewType ViewType() const;
    bool IsCumulative() const;

    // Works out the lifecycle state of every leaf and study leaf at and below `node` (null: the
    // whole tree), stores it in the leaf records, and shows or hides the leaves as the view
    // type asks. Run after each fill and each view switch. False when the display is idle and
    // nothing was stored.
    bool RefreshLifecycleStates(TVirtualStringTree* tree, TVirtualNode* node);

    // Whether `node` lies below a current-view node.
    static bool IsUnderCurrentView(const TVirtualNode* node);
    // "m1-" ... "m5-" of the nearest section above the node; "" when none.
    static QString GetParentModuleName(const TVirtualNode* node);

    // The document whose records the tree shows; null when none is open (nothing is shown).
    TOpenedApplication* Document() const;

private:
    // The document, when there is one (behind Idle()).
    TOpenedApplication& Parse() const;
    QString LeafText(TVirtualStringTree* tree, TVirtualNode* node, bool forHint);
    QString MetaDataText(TVirtualNode* node);
    QString SectionText(TVirtualStringTree* tree, TVirtualNode* node, bool forHint);
    QString ApplicationText(bool forHint);
    // Nothing to show now: the tree is being rebuilt, or no document is open.
    bool Idle() const;

    TTreeHost* m_host;
    std::shared_ptr<TOpenedApplication> m_document;
    bool m_activity = false;
};
