// The main window's review controls: the review indications of the trees (asked on threads of
// their own), what the trees draw of them, and the review filter buttons, report entries and
// menus shown or hidden by the logged-in user's rights.

#include "shell/UMain.h"

#include "foundation/EventPump.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "review/ReviewStatus.h"
#include "review/User.h"
#include "review/widgets/ReviewControls.h"
#include "review/session/ReviewIndications.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewStartup.h"
#include "review/session/ReviewThreads.h"
#include "common/Worker.h"
#include "review/session/ReviewCommands.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QThread>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace {

const char* const kFilterButtons[] = {"tbtnFNotReviewed", "tbtnHasNote",       "tbtnHasTask",  "tbtnMyAll",
                                      "tbtnApprovedView", "tbtnFNotReviewed2", "tbtnHasNote2", "tbtnHasTask2",
                                      "tbtnMyAll2",       "tbtnApprovedView2"};
const char* const kFilterBars[] = {"tlbTOCAnnotation", "tlbSVAnnotation"};

// The action that shows a control: the control itself, a menu's own action, or the tool bar
// entry that holds a widget.
QAction* actionOf(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o)) return a;
    if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction();
    if (auto* w = qobject_cast<QWidget*>(o))
        if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == w) return a;
    return nullptr;
}

// Every control of that name below `root` shown or hidden; missing names are left alone.
void setNamedVisible(QObject* root, const QString& name, bool visible)
{
    for (QObject* o : root->findChildren<QObject*>(name)) {
        if (QAction* a = actionOf(o))
            a->setVisible(visible);
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setVisible(visible);
    }
}

// Whether a control of that name is shown (false when there is none).
bool namedShown(QObject* root, const QString& name)
{
    for (QObject* o : root->findChildren<QObject*>(name)) {
        if (QAction* a = actionOf(o)) {
            if (a->isVisible()) return true;
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            if (!w->isHidden()) return true;
        }
    }
    return false;
}

bool namedDown(QObject* root, const QString& name)
{
    for (QToolButton* b : root->findChildren<QToolButton*>(name))
        if (b->isChecked()) return true;
    for (QAction* a : root->findChildren<QAction*>(name))
        if (a->isChecked()) return true;
    return false;
}

// The review server's address for the application shown; empty without one.
QString reviewAddressOf(const TOpenedApplication* shown)
{
    return shown && shown->BackboneInfoManager ? shown->Catalog().HandoffInfo->TesselWebServiceURL : QString();
}

} // namespace

void TFrmMain::StartReviewSession()
{
    if (!TesselGlobalInstance || !ShownDocument() || Catalog().HandoffInfo->TesselWebServiceURL.isEmpty()) return;
    TReviewStartupHost host;
    host.mainWindow = this;
    host.notesPane = FrmFlowNotesTasks;
    host.setTesselMenuOptionsVisible = [this](bool visible) { SetTesselMenuOptionsVisible(visible); };
    host.setUserHasPrivilege = [this](bool value) { m_treeState.SetUserHasPrivilege(value); };
    host.setReviewStatusList = [this](const QStringList& list) { ReviewStatusList = list; };
    host.tesselConst = Catalog().TesselConst;
    const std::optional<TTesselStartupRequest> request = BeginTesselStartup(*Catalog().HandoffInfo, host);
    if (!request) {
        PostWindowMessage(this, WM_TESSEL_UPDATE_END);
        return;
    }
    // The server is asked on a worker of its own; the window goes on painting meanwhile and
    // takes the answer when the worker ends.
    auto reply = std::make_shared<TTesselStartupReply>();
    auto* worker = new TWorker(this);
    worker->setObjectName(QString::fromLatin1(kReviewStartupWorkerName));
    connect(worker, &TWorker::finished, this, [this, worker, host, request, reply] {
        worker->deleteLater();
        if (!TesselGlobalInstance || m_destroyed || !ShownDocument()) return;
        FinishTesselStartup(*TesselGlobalInstance, *Catalog().HandoffInfo, host, *request, *reply);
        StartFirstReviewIndications();
        PostWindowMessage(this, WM_TESSEL_UPDATE_END);
    });
    worker->Start([request, reply](TWorker&) { *reply = FetchTesselStartup(*request); });
}

void TFrmMain::CreateReviewJobs()
{
    DestroyReviewJobs();
    if (!TesselGlobalInstance) return;
    TReviewIndicationJobs::THost host;
    host.ShowStatusText = [this](const QString& text) { ShowStatusText(text); };
    host.ShowClosedIndication = [this] { return m_treeState.ConfigItem.ShowClosedIndication; };
    ReviewJobs = new TReviewIndicationJobs(*TesselGlobalInstance, host, this);
    ReviewJobs->setObjectName(QStringLiteral("ReviewJobs"));
    TTesselGlobal& s = *TesselGlobalInstance;
    ReviewJobs->WatchTree(m_nav->TocTree(), &s.ReviewStatusItems);
    ReviewJobs->WatchTree(m_nav->NeeSTree(), &s.ReviewStatusItems);
    ReviewJobs->WatchTree(m_nav->SequenceTree(), &s.ReviewStatusItemsSeqV);
    ReviewJobs->WatchTree(m_nav->StudyOutlineTree(), &s.ReviewStatusItemsStudy);
    ReviewJobs->WatchTree(m_nav->StudyCategoryTree(), &s.ReviewStatusItemsCate);
    connect(m_nav, &TNavigationPane::nodeFilled, ReviewJobs, [this](TVirtualStringTree* tree, TVirtualNode* node) {
        const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
        if (!TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !shown) return;
        TReviewStatusItemList& list = tree == m_nav->SequenceTree() ? TesselGlobalInstance->ReviewStatusItemsSeqV
                                                                    : TesselGlobalInstance->ReviewStatusItems;
        ReviewJobs->UpdateNode(*shown, tree, node, list);
    });
}

void TFrmMain::DestroyReviewJobs()
{
    delete ReviewJobs;
    ReviewJobs = nullptr;
}

void TFrmMain::StartFirstReviewIndications()
{
    const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
    if (!ReviewJobs || !TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !shown
        || !shown->BackboneInfoManager)
        return;
    TTesselGlobal& s = *TesselGlobalInstance;
    const TBackboneType type = shown->BackboneInfoManager->BackboneType;
    if (type == btNeeSApp || type == btNeeSSubm || type == btNone)
        ReviewJobs->UpdateTrees(*shown, {{m_nav->NeeSTree(), &s.ReviewStatusItems}});
    else
        // The table of contents is filled before the log-in: its first indications come here too.
        ReviewJobs->UpdateTrees(
            *shown, {{m_nav->TocTree(), &s.ReviewStatusItems}, {m_nav->SequenceTree(), &s.ReviewStatusItemsSeqV}});
}

void TFrmMain::StartSequenceTreeReviewIndications()
{
    const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
    if (!ReviewJobs || !TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !shown) return;
    ReviewJobs->UpdateTrees(*shown, {{m_nav->SequenceTree(), &TesselGlobalInstance->ReviewStatusItemsSeqV}});
}

TReviewIndications TFrmMain::ReviewIndications() const
{
    TReviewIndications r;
    const TUser* user = TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr;
    const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
    if (!user || reviewAddressOf(shown.get()).isEmpty()) return r;
    r.LoggedIn = true;
    r.reviewNote = user->privilege.reviewNote;
    r.createTask = user->privilege.createTask;
    r.reviewStatus = user->privilege.reviewStatus;
    r.userName = user->userName;
    if (const TTesselConst* names = shown->Catalog().TesselConst) {
        r.NeedAttention = names->ReviewRtatusNeedAttention;
        r.QCPass = names->ReviewRtatusQCPass;
        r.RegulatoryApproved = names->RegulatoryApproved;
    }
    return r;
}

void TFrmMain::HideReviewFilterControls()
{
    for (const char* n : kFilterButtons) setNamedVisible(this, QString::fromLatin1(n), false);
    for (const char* n : kFilterBars) setNamedVisible(this, QString::fromLatin1(n), false);
    setNamedVisible(this, QStringLiteral("Collaboration1"), false);
}

void TFrmMain::SetReviewFilterButtonsByPrivilege()
{
    const TUser* user = TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr;
    if (!user) {
        for (const char* n : kFilterButtons) setNamedVisible(this, QString::fromLatin1(n), false);
        for (const char* n : kFilterBars) setNamedVisible(this, QString::fromLatin1(n), false);
        return;
    }
    // The review toggles wait hidden until a user is logged in; the rights then take away what
    // the user may not use.
    for (const char* n : kFilterButtons) setNamedVisible(this, QString::fromLatin1(n), true);
    for (const char* n : kFilterBars) setNamedVisible(this, QString::fromLatin1(n), true);
    auto hide = [this](std::initializer_list<const char*> names) {
        for (const char* n : names) setNamedVisible(this, QString::fromLatin1(n), false);
    };
    const TUserPrivilege& p = user->privilege;
    if (p.reviewNote == QLatin1String("0")) hide({"tbtnHasNote", "tbtnHasNote2", "miReviewCommentReport1"});
    if (p.createTask == QLatin1String("0")) hide({"tbtnHasTask", "tbtnHasTask2", "ReviewTasksReport1"});
    if (p.reviewStatus == QLatin1String("0"))
        hide({"tbtnFNotReviewed", "tbtnFNotReviewed2", "miReviewStatusReport", "miMyDocumentList", "tbtnApprovedView",
              "tbtnApprovedView2"});
    const bool noteOrTask =
        namedShown(this, QStringLiteral("tbtnHasNote")) || namedShown(this, QStringLiteral("tbtnHasTask"));
    if (!(noteOrTask && namedShown(this, QStringLiteral("tbtnFNotReviewed")))) {
        hide({"tbtnMyAll", "tbtnMyAll2", "Collaboration1"});
        // The review filter tool bars go, and with them every review toggle on them.
        for (const char* n : kFilterBars) setNamedVisible(this, QString::fromLatin1(n), false);
        for (const char* n : kFilterButtons) setNamedVisible(this, QString::fromLatin1(n), false);
    }
}

void TFrmMain::TimerTesselTimer()
{
    TimerTessel->SetEnabled(false);
    if (!reviewAddressOf(ShownDocument().get()).isEmpty()) {
        SetReviewFilterButtonsByPrivilege();
        const TUser* user = TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr;
        const char* const entries[] = {"miNotes", "miTasks", "miReviewStatusReport", "miSetReviewStatus"};
        if (user) {
            for (const char* n : entries) setNamedVisible(this, QString::fromLatin1(n), true);
            const TUserPrivilege& p = user->privilege;
            auto hide = [this](std::initializer_list<const char*> names) {
                for (const char* n : names) setNamedVisible(this, QString::fromLatin1(n), false);
            };
            if (p.reviewNote == QLatin1String("0")) hide({"miNotes", "Notes1", "CommentSearch1"});
            if (p.createTask == QLatin1String("0")) hide({"miTasks", "Tasks1"});
            if (p.reviewStatus == QLatin1String("0")) hide({"miReviewStatusReport", "miSetReviewStatus"});
        } else {
            WriteLog(QStringLiteral("GlobalUser is null."));
            for (const char* n : entries) setNamedVisible(this, QString::fromLatin1(n), false);
            HideReviewFilterControls();
        }
        for (const char* n : {"tbtnFNotReviewed", "tbtnHasNote", "tbtnHasTask", "tbtnMyAll"})
            if (namedDown(this, QString::fromLatin1(n))) {
                WriteLog(QStringLiteral("TESSEL filters is on."));
                break;
            }
    } else {
        // Without a review server (or after a refused log-in) no review control stays.
        HideReviewFilterControls();
    }
    WriteLog(QStringLiteral("finished get TESSEL initial info."));
}

void TFrmMain::SetReviewStatusMenuClick(const QString& Caption)
{
    const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
    if (!TesselGlobalInstance || !shown || !shown->BackboneInfoManager) return;
    TVirtualStringTree* tree = nullptr;
    if (m_nav->IsPageShown(TNavigationPane::pgTOC))
        tree = m_nav->TocTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgSequences))
        tree = m_nav->SequenceTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgStudies))
        tree = m_treeState.StudyTreeInFront() == wiOutline ? m_nav->StudyOutlineTree() : m_nav->StudyCategoryTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgNeeS))
        tree = m_nav->NeeSTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgFolders))
        tree = m_nav->FolderTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgActivities) && ActivityControl)
        tree = ActivityControl->PopupTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    std::unique_ptr<TAnnotatedObject> key = GetAnnotatedObject(TReviewKeyContext::FromDocument(*shown), node->Data);
    if (!key) return;
    key->eCTDPath = Catalog().HandoffInfo->TesselECTDPath;
    QString status = Caption;
    status.remove(QLatin1Char('&'));
    if (!ReviewControl) return;
    // The server is asked on the review commands' worker; once it took the status, the trees'
    // indications are asked again.
    ReviewControl->SendTreeNodeStatus(tree, node, *key, status, [this] {
        const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
        if (!TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !ReviewJobs || !shown
            || !shown->BackboneInfoManager)
            return;
        TTesselGlobal& session = *TesselGlobalInstance;
        const TBackboneType type = shown->BackboneInfoManager->BackboneType;
        if (type == btNeeSApp || type == btNeeSSubm)
            ReviewJobs->UpdateTrees(*shown, {{m_nav->NeeSTree(), &session.ReviewStatusItems}});
        else if (type == btApplication || type == btSubmission)
            ReviewJobs->UpdateTrees(
                *shown,
                {{m_nav->TocTree(), &session.ReviewStatusItems},
                 {m_nav->SequenceTree(), &session.ReviewStatusItemsSeqV},
                 {ActivityControl ? ActivityControl->GetAVTreeInOpened() : nullptr, &session.ReviewStatusItemsRAV},
                 {m_nav->StudyOutlineTree(), &session.ReviewStatusItemsStudy},
                 {m_nav->StudyCategoryTree(), &session.ReviewStatusItemsCate}});
    });
}
