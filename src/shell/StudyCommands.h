#pragma once
// The main window's commands of the "Study View" page: the popups of the outline ("PMSTF") and
// of the category tree ("PMCategoryView") with their items worked out by StudyPopups.h, the
// revisions and cross-reference commands of the study trees, the page's change (the outline
// built when needed, the "Parsing STF Error" window, the studies list asked for by "Studies...")
// and the timer that shows that list.

#include "trees/StudyPopups.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class TFrmMain;
class TVirtualStringTree;
struct TVirtualNode;

class TStudyCommands : public QObject {
    Q_OBJECT
public:
    explicit TStudyCommands(TFrmMain& Window);

    QMenu* PMSTF = nullptr;
    QMenu* PMCategoryView = nullptr;
    // The item of a popup for each entry of the answer; null where the popup has no such item.
    QAction* OutlineItem(TStudyPopupItem Item) const { return m_outline[size_t(Item)]; }
    QAction* CategoryItem(TStudyPopupItem Item) const { return m_category[size_t(Item)]; }

    // The popups' answers for the focused nodes, applied to their items.
    void PMSTFPopup();
    void PMCategoryViewPopup();
    // The input of the popups for a node of a study tree.
    TStudyPopupInput PopupInputFor(TVirtualNode* Node) const;

    // The page shown: the outline is built when needed; the study tagging files that could not
    // be read are reported (outside hand-off mode), and a studies list asked for is armed.
    void StudyPageShown();
    // "Studies..." (Report menu and outline popup): the study page first, the list after it.
    void DisplayStudyList();
    void TimerBuildStudyListTimer();

    // "&View Revisions" of the outline (leaf and study leaf) and of the category tree (study leaf).
    void miSTFSLifecycleClick();
    void miCVLifecycleClick();
    // "View Cross-references" of the outline.
    void ViewCrossreferences1Click();
    // The switch items: the other view, the study trees built anew for it.
    void mniSwitchtoViewSTFClick();
    void mniCVSwitchtoViewClick();

    // Shows a window modally (tests look at it here instead).
    std::function<void(QDialog& Window)> ShowModal;
    // The empty-result notice of "View Cross-references" (tests take it here instead).
    std::function<void(const QString& Caption, const QString& Text)> ShowInformation;

private:
    void CreateMenu(bool Outline);
    void ApplyPopup(bool Outline, const TStudyPopupState& State);
    TVirtualStringTree* Tree(bool Outline) const;
    PItemNodeInfo FocusedRecord(bool Outline) const;
    void ShowVersions(bool Outline);
    void SwitchView(bool Outline);
    void ShowSTFErrors();
    void showModal(QDialog& Window);

    TFrmMain& m_window;
    std::array<QAction*, spItemCount> m_outline{};
    std::array<QAction*, spItemCount> m_category{};
    QPointer<QDialog> m_wait; // the "Please wait..." window while the outline is built
};
