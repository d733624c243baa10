#pragma once
// The "Study View" page: the documents of modules 4 and 5 grouped by study, in two trees. The
// outline ("VSTSTF") repeats the module structure of the current view (or of the one open
// sequence) keeping only the branches that lead to studies; the category tree
// ("VSTSTFCategoryView") regroups the studies under the categories their study tagging files
// declare.
//
// Every node shows a record of its own: the category tree works on copies of the outline's
// records, and a study shown under a category has a study record of its own, so that merging
// versions into it or expanding it changes nothing the outline shows.
//
// Main thread only.

#include "trees/TocDisplay.h"

#include <QObject>
#include <QString>

#include <QList>

#include <functional>

class QTabWidget;
class TApplicationInfo;
class TOpenedApplication;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

// What the study trees show: the table-of-contents rules with the study view's own texts for
// the application, sequence, leaf, backbone study, category and detail nodes, and its order of
// studies, study sections and study leaves.
class TStudyViewDisplay : public TTocDisplay {
public:
    // `building` (may be null) is set while a study tree is built: every pair then compares equal.
    TStudyViewDisplay(TTreeHost* host, std::shared_ptr<TOpenedApplication> document = nullptr,
                      const bool* building = nullptr);

    QString GetText(TVirtualStringTree* tree, TVirtualNode* node) override;
    QString GetHint(TVirtualStringTree* tree, TVirtualNode* node) override;
    int GetStateImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) override;
    int CompareNodes(TVirtualStringTree* tree, TVirtualNode* a, TVirtualNode* b) override;
    // The table-of-contents colours, with the study trees' review marks: on documents only (a
    // task underlines, "need attention" and "QC pass" get their picture, a note is drawn blue on
    // yellow); sequences are drawn plainly.
    TNodePaint GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected) override;

private:
    TTreeHost* m_studyHost;
    const bool* m_building;
};

// Whether the application holds a sequence of the US regional DTD 3.3: its outline is then made
// from the backbone's study sections.
bool HoldsUS33Sequence(const TApplicationInfo* App);

// Builds the outline of the studies of the table of contents `Toc` into `Outline` (emptied
// first). With `Is33` the backbone study sections are copied; when the application has none, its
// study tagging files make the outline as for the other applications. An outline without any
// study is left empty.
void BuildSTFViewTree(TTreeHost& Host, TOpenedApplication& Parse, TVirtualStringTree* Toc, TVirtualStringTree* Outline,
                      bool Is33);
// Builds the category tree from the outline `Source` into `Dest` (emptied first).
void BuildSTFTreeCategoryView(TOpenedApplication& Doc, TVirtualStringTree* Source, TVirtualStringTree* Dest);

// The leaves among the nodes of a study tree that name the file of another leaf of that tree
// (another sequence number or ID): of the leaf or study leaf record `Asked`, or, when null, of
// every leaf and study leaf node of the tree; each leaf once (by ID, sequence and location).
// Marks each found leaf (`referSameFile`) and sets its record's `displayText` to the
// cross-reference suffix.
void BuildStudyViewCRList(const TOpenedApplication& Doc, TVirtualStringTree* Tree, QList<PItemNodeInfo>& ALeafList,
                          PItemNodeInfo Asked);

// The outline of an application in its current view shows documents in their latest state: the
// leaves and study documents below `Within` (null: the whole tree) that are replaced, deleted or
// delete operations are hidden, and the containers left without a shown child follow
// ConfigItem.ShowEmptySections. Other views and single sequences keep every node.
void HideOutdatedOutlineDocuments(TTreeHost& Host, TVirtualStringTree* Outline, TVirtualNode* Within = nullptr);

// The page's controller: builds the trees when they are first needed, the tab switch, the trees'
// expansion and opening.
class TStudyViews : public QObject {
    Q_OBJECT
public:
    TStudyViews(TTreeHost& Host, TVirtualStringTree* Toc, TVirtualStringTree* Outline, TVirtualStringTree* Category,
                QTabWidget* Pages, QObject* Parent);

    // The study page was shown: builds the outline when it is empty or `LoadSTFView` asks for it
    // (the flag is cleared), then focuses its first node. The study tagging files that could not
    // be read are listed anew by each build. True when the outline was built.
    bool PageShown(bool& LoadSTFView);
    // The outline and category tabs: the category tree is built on its first showing.
    void pcStudyViewChange();
    // Expand All and Collapse All of the category tree's focused node.
    void ExpandCurClick();
    void CollapseCurClick();

    bool BuildingStudyView = false;
    // The next showing rebuilds both trees.
    bool needToRefreshSTF = false;

signals:
    // A node's document is to be opened (double click or Enter on a leaf, study leaf or study).
    void nodeOpenRequested(TVirtualStringTree* Tree, TVirtualNode* Node);
    // An outline build starts (true) or has ended (false), also after a failure.
    void buildProgress(bool Starting);

protected:
    // A double click on a study opens its file and leaves the node as it was.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Expanded(TVirtualStringTree* Tree, TVirtualNode* Node);

    TTreeHost& m_host;
    TVirtualStringTree* VSTeCTDTOC;
    TVirtualStringTree* VSTSTF;
    TVirtualStringTree* VSTSTFCategoryView;
    QTabWidget* pcStudyView;
    std::shared_ptr<TStudyViewDisplay> m_display;
};
