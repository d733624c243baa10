#include "shell/ReviewThreads.h"

#include "foundation/Http.h"
#include "foundation/ProgramLog.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "shell/ReviewIndications.h"
#include "shell/ReviewSession.h"
#include "shell/ReviewStartup.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <exception>
#include <memory>

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A request error that got no HTTP reply: the server cannot be reached.
bool unreachable(const std::exception& e)
{
    const auto* http = dynamic_cast<const EHttpError*>(&e);
    return http && http->StatusCode() == 0;
}

} // namespace

TIndicationReply FetchIndications(const TIndicationRequest& Request)
{
    TIndicationReply reply;
    TTesselInterface ws;
    ws.SetServiceURL(Request.ServiceURL);
    auto failed = [&reply](const QString& what, const std::exception& e) {
        WriteLog(what + messageOf(e));
        if (unreachable(e)) {
            reply.ConnectionFailed = true;
            reply.Error = messageOf(e);
        }
    };
    // The note request logs its own failures and answers nothing.
    if (Request.Notes)
        reply.Notes = ws.GetNoteIndications(Request.Region, Request.ECTDPath, Request.ECTDNum, Request.SeqNum, false);
    if (Request.Tasks) {
        try {
            reply.Tasks =
                ws.GetTaskIndications(Request.Region, Request.ECTDPath, Request.ECTDNum, Request.SeqNum, false);
        } catch (const std::exception& e) {
            failed(QStringLiteral("An error occured when getting task indications: "), e);
        }
    }
    if (Request.Statuses) {
        try {
            reply.Statuses =
                ws.GetReviewStatusIndications(Request.Region, Request.ECTDPath, Request.ECTDNum, Request.SeqNum, false);
        } catch (const std::exception& e) {
            failed(QStringLiteral("An error occured when getting review status indications: "), e);
        }
    }
    // Only notes asked and none came: tell an empty answer from a server that is not there.
    if (Request.Notes && !Request.Tasks && !Request.Statuses && reply.Notes.isEmpty()) {
        try {
            ws.DoTest();
        } catch (const std::exception& e) {
            failed(QStringLiteral("An error occured when getting note indications: "), e);
        }
    }
    return reply;
}

TReviewIndicationJobs::TReviewIndicationJobs(TTesselGlobal& Session, THost Host, QObject* Parent)
    : QObject(Parent), m_session(Session), m_host(std::move(Host))
{ }

TReviewIndicationJobs::~TReviewIndicationJobs()
{
    // The replies of unfinished requests are dropped; each request ends within the time-outs.
    for (const QPointer<QThread>& t : m_threads) {
        if (!t) continue;
        t->disconnect(this);
        t->wait();
        delete t.data();
    }
}

void TReviewIndicationJobs::WatchTree(TVirtualStringTree* Tree, TReviewStatusItemList* List)
{
    if (!Tree || !List) return;
    connect(Tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
            [List](TVirtualNode* node) { List->RemoveNodes(node); });
}

bool TReviewIndicationJobs::Ready() const
{
    return DmParse && DmParse->Current().BackboneInfoManager && !DmParse->HandoffInfo->TesselWebServiceURL.isEmpty()
        && m_session.GlobalUser;
}

TIndicationRequest TReviewIndicationJobs::MakeRequest(const QString& SeqNum) const
{
    TIndicationRequest r;
    r.ServiceURL = m_session.TesselInteface.ServiceURL();
    r.Region = DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    r.ECTDPath = DmParse->HandoffInfo->TesselECTDPath;
    r.ECTDNum = DmParse->HandoffInfo->TesselECTDNum;
    r.SeqNum = SeqNum;
    const TUserPrivilege& p = m_session.GlobalUser->privilege;
    r.Notes = p.reviewNote != QLatin1String("0");
    r.Tasks = p.createTask != QLatin1String("0");
    r.Statuses = p.reviewStatus != QLatin1String("0");
    return r;
}

bool TReviewIndicationJobs::UpdateNode(TVirtualStringTree* Tree, TVirtualNode* Node, TReviewStatusItemList& List)
{
    if (!Tree || !Node || !Ready()) return false;
    QString seq;
    const TNodeType kind = Node->Data.NodeType;
    if (kind == ntSubmission && Node->Data.SubmInfo)
        seq = Node->Data.SubmInfo->SequenceNumber;
    else if (kind != ntSTFCompositeSection && kind != ntCurrent)
        return false;
    const TReviewKeyContext ctx = TReviewKeyContext::FromDocument(DmParse->Current());
    const QString notReviewed = DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusNotReviewed : QString();
    try {
        FillInReviewStatusItemList(ctx, Tree, Node, List, notReviewed);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Free indication list error: ") + messageOf(e));
        return false;
    }
    TIndicationRequest request = MakeRequest(seq);
    if (!request.Notes && !request.Tasks && !request.Statuses) return false;
    Start(request, {TTarget{Tree, &List}});
    return true;
}

bool TReviewIndicationJobs::UpdateTrees(const QList<std::pair<TVirtualStringTree*, TReviewStatusItemList*>>& Trees)
{
    if (!Ready()) return false;
    const TBackboneType type = DmParse->Current().BackboneInfoManager->BackboneType;
    QString seq;
    if (type == btSubmission || type == btNeeSSubm)
        seq = DmParse->HandoffInfo->TesselEctdSeqNum;
    else if (type != btApplication && type != btNeeSApp)
        return false;
    const TReviewKeyContext ctx = TReviewKeyContext::FromDocument(DmParse->Current());
    const QString notReviewed = DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusNotReviewed : QString();
    std::vector<TTarget> targets;
    for (const auto& [tree, list] : Trees) {
        if (!tree || !list || !tree->GetFirst()) continue;
        try {
            if (list->IsEmpty()) FillInReviewStatusItemList(ctx, tree, *list, notReviewed);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("UpdateItemNodeInfoIndicationInfo list error: ") + messageOf(e));
            continue;
        }
        targets.push_back({tree, list});
    }
    if (targets.empty()) return false;
    const TIndicationRequest request = MakeRequest(seq);
    if (!request.Notes && !request.Tasks && !request.Statuses) return false;
    Start(request, targets);
    return true;
}

void TReviewIndicationJobs::Start(const TIndicationRequest& Request, const std::vector<TTarget>& Targets)
{
    auto reply = std::make_shared<TIndicationReply>();
    QThread* thread = QThread::create([Request, reply] { *reply = FetchIndications(Request); });
    thread->setObjectName(QStringLiteral("TUpdateTreeTesselThd"));
    ++m_running;
    if (m_host.ShowStatusText) m_host.ShowStatusText(StatusText());
    // The finished signal comes to this object's (the main) thread as a queued call.
    connect(thread, &QThread::finished, this, [this, thread, reply, Targets] {
        m_threads.removeAll(thread);
        thread->deleteLater();
        --m_running;
        Apply(*reply, Targets);
        if (m_running == 0 && m_host.ShowStatusText) m_host.ShowStatusText(QString());
    });
    m_threads << thread;
    if (m_host.RegisterThread) m_host.RegisterThread(thread);
    thread->start();
}

void TReviewIndicationJobs::Apply(const TIndicationReply& Reply, const std::vector<TTarget>& Targets)
{
    const QString showClosed = m_host.ShowClosedIndication ? m_host.ShowClosedIndication() : QString();
    for (const TTarget& t : Targets) {
        // A tree that is gone took its items along.
        if (!t.Tree || !t.List) continue;
        try {
            UpdateNoteIndication(Reply.Notes, *t.List, showClosed);
            UpdateTaskIndication(Reply.Tasks, *t.List, showClosed);
            UpdateReviewStatusIndication(Reply.Statuses, *t.List);
        } catch (const std::exception& e) {
            WriteLog(t.Tree->objectName() + QStringLiteral(" TUpdateTreeTesselThd.DoUpdateTreeViewTessel exception: ")
                     + messageOf(e));
        }
        t.Tree->viewport()->update();
    }
    emit indicationsApplied();
    if (Reply.ConnectionFailed && !m_session.ConnectionFailureShown) {
        m_session.ConnectionFailureShown = true;
        TalveraMessageDlg(ReviewConnectionFailureText(), QStringLiteral("Talvera Corvane"), mtWarning, {mbOK}, true);
    }
}

bool TReviewIndicationJobs::WaitForAll(int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (m_running > 0 && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return m_running == 0;
}
