/*
 * Asks the review server for note, task and status indications on worker threads and writes the
 * answers into the trees' item records on the main thread. UpdateNode and UpdateTrees fill the
 * item lists, build a request and pass it to Start; the worker runs FetchIndications on its own
 * copy, and the finished handler gives the reply to Apply. Apply moves the session's stamps on,
 * has ApplyIndicationReply update each list and repaints the trees. The stamps tie the tree-wide
 * requests together: what one reply leaves in the session, the next request sends. The job count
 * and worker list are touched on the main thread only, so they have no lock.
 */
#include "review/session/ReviewThreads.h"

#include "common/Http.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "review/session/ReviewIndications.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewStartup.h"
#include "common/Worker.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <exception>
#include <memory>
#include <utility>

namespace {

QString threadMessageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A request error that got no HTTP reply: the server cannot be reached.
bool unreachable(const std::exception& e)
{
    // Any other exception type gives a null cast and so false. A status of 500 also gives false,
    // since a server did answer; only status 0 counts as unreachable.
    const auto* http = dynamic_cast<const EHttpError*>(&e);
    return http && http->StatusCode() == 0;
}

} // namespace

// Each kind is asked on its own, so a failed task request still leaves the notes and statuses
// usable. ConnectionFailed is set as soon as one of the failures had no HTTP reply.
TIndicationReply FetchIndications(const TIndicationRequest& Request)
{
    TIndicationReply reply;
    TTesselInterface ws;
    ws.SetServiceURL(Request.ServiceURL);
    ws.SetTimeStamps(Request.NoteStamp, Request.TaskStamp, Request.StatusStamp);
    const bool stamped = Request.WithTimeStamp;
    // Logs each failure it is given, but marks the connection only for an unreachable server; an
    // HTTP error status leaves ConnectionFailed false.
    auto failed = [&reply](const QString& what, const std::exception& e) {
        WriteLog(what + threadMessageOf(e));
        if (unreachable(e)) {
            reply.ConnectionFailed = true;
            reply.Error = threadMessageOf(e);
        }
    };
    // The note request logs its own failures and answers nothing.
    if (Request.Notes)
        reply.Notes = ws.GetNoteIndications(Request.Region, Request.ECTDPath, Request.ECTDNum, Request.SeqNum, stamped);
    if (Request.Tasks) {
        try {
            reply.Tasks =
                ws.GetTaskIndications(Request.Region, Request.ECTDPath, Request.ECTDNum, Request.SeqNum, stamped);
        } catch (const std::exception& e) {
            // Kept apart from ConnectionFailed: it tells ApplyIndicationReply that the empty task
            // list means "no answer" and not "no tasks", so the old flags stay.
            reply.TasksFailed = true;
            failed(QStringLiteral("An error occured when getting task indications: "), e);
        }
    }
    if (Request.Statuses) {
        try {
            reply.Statuses = ws.GetReviewStatusIndications(Request.Region, Request.ECTDPath, Request.ECTDNum,
                                                           Request.SeqNum, stamped);
        } catch (const std::exception& e) {
            reply.StatusesFailed = true;
            failed(QStringLiteral("An error occured when getting review status indications: "), e);
        }
    }
    // Only notes asked and none came: tell an empty answer from a server that is not there.
    if (Request.Notes && !Request.Tasks && !Request.Statuses && reply.Notes.isEmpty()) {
        // When tasks or statuses are asked too, their exceptions already reveal a missing server,
        // so this extra call is needed for notes alone.
        try {
            ws.DoTest();
        } catch (const std::exception& e) {
            failed(QStringLiteral("An error occured when getting note indications: "), e);
        }
    }
    // A stamp is only taken from a reply that came: a failed kind keeps the stamp it was sent.
    reply.NoteStamp = ws.GetNoteTimeStamp();
    reply.TaskStamp = ws.GetTaskTimeStamp();
    reply.StatusStamp = ws.GetReviewStatusTimeStamp();
    return reply;
}

namespace {

// Whether an item's key lies in the scope of a request: the whole application, or one sequence.
bool inScope(const TIndicationRequest& request, const TReviewStatusItem& item)
{
    // The comparison is between texts: a request for "0003" takes items with exactly "0003", not
    // "3".
    return request.SeqNum.isEmpty() || item.AnnotatedObject.ectdSeqNum == request.SeqNum;
}

// The later of two stamps (numbers when both are numbers; else the newer text).
QString laterStamp(const QString& kept, const QString& fresh)
{
    // Replies of overlapping requests can come in any order, so a numeric stamp must not go back:
    // kept "1000" and fresh "900" gives "1000", while kept "900" and fresh "1000" gives "1000"
    // too, which a text comparison would get wrong. An empty kept stamp is no number, so the fresh
    // one is taken.
    if (fresh.isEmpty()) return kept;
    bool a = false, b = false;
    const qlonglong k = kept.toLongLong(&a), f = fresh.toLongLong(&b);
    if (a && b && k > f) return kept;
    return fresh;
}

} // namespace

void ApplyIndicationReply(const TIndicationRequest& Request, const TIndicationReply& Reply, TReviewStatusItemList& List,
                          const QString& ShowClosedIndication, const QString& NotReviewed)
{
    // True only when the reply lists everything in scope. A stamped reply holds just the changes,
    // and clearing for it would lose the unchanged indications. With WithTimeStamp set, NoteStamp
    // "500" and TaskStamp empty, the note flags stay and the task flags are cleared before the
    // update.
    const bool notes = Request.Notes && Request.FullNotes() && !Reply.ConnectionFailed;
    const bool tasks = Request.Tasks && Request.FullTasks() && !Reply.ConnectionFailed && !Reply.TasksFailed;
    const bool statuses =
        Request.Statuses && Request.FullStatuses() && !Reply.ConnectionFailed && !Reply.StatusesFailed;
    // A kind whose request failed answers nothing and clears nothing.
    if (notes || tasks || statuses) {
        for (int i = 0; i < List.Count(); ++i) {
            TReviewStatusItem* item = List.Item(i);
            TItemNodeInfo* r = item->ItemNodeInfo;
            // Items without a record have nothing to write to, and a reply for one sequence says
            // nothing about the items of another.
            if (!r || !inScope(Request, *item)) continue;
            TItemNodeTexts& texts = r->EditTexts();
            if (notes) {
                r->HasNotes = false;
                texts.MyOpenNoteCount = QStringLiteral("0");
            }
            if (tasks) {
                r->HasTasks = false;
                texts.MyOpenTaskCount = QStringLiteral("0");
            }
            if (statuses) {
                texts.ReviewStatus = NotReviewed;
                item->userName.clear();
            }
            // The users of an item come from all three kinds: cleared only when all are listed anew.
            if (notes == Request.Notes && tasks == Request.Tasks && statuses == Request.Statuses)
                texts.UserName.clear();
        }
    }
    // The updates come after the clearing, or it would wipe what they had just written. Tasks or
    // Statuses are empty lists when their request threw.
    UpdateNoteIndication(Reply.Notes, List, ShowClosedIndication);
    UpdateTaskIndication(Reply.Tasks, List, ShowClosedIndication);
    UpdateReviewStatusIndication(Reply.Statuses, List);
}

TReviewIndicationJobs::TReviewIndicationJobs(TTesselGlobal& Session, THost Host, QObject* Parent)
    : QObject(Parent), m_session(Session), m_host(std::move(Host))
{ }

TReviewIndicationJobs::~TReviewIndicationJobs()
{
    // The replies of unfinished requests are dropped; each request ends within the time-outs.
    // Every worker is cut off first and waited for without serving events: no reply of one is
    // applied (and no worker freed) while another is waited for.
    const QList<QPointer<TWorker>> workers = std::exchange(m_workers, {});
    // The finished handler captures this object, so it must not run any more once destruction has
    // begun.
    for (const QPointer<TWorker>& w : workers)
        if (w) w->disconnect(this);
    for (const QPointer<TWorker>& w : workers) {
        if (!w) continue;
        w->Abandon();
        // The handler that would have scheduled the deletion is cut off, so the worker is deleted
        // here, while the members still exist.
        delete w.data();
    }
}

// The item lists point to records of tree nodes, so the items must go before the nodes do;
// otherwise a later reply would be written into freed memory. The connection keeps the bare list
// pointer, so the list must live as long as the tree's model or this object, whichever goes first.
void TReviewIndicationJobs::WatchTree(TVirtualStringTree* Tree, TReviewStatusItemList* List)
{
    if (!Tree || !List) return;
    connect(Tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
            [List](TVirtualNode* node) { List->RemoveNodes(node); });
}

namespace {

// The catalog's name of the status of an item without one; `Fallback` without a catalog entry.
QString reviewThreadsNotReviewed(const TOpenedApplication& Document, const QString& Fallback)
{
    const TTesselConst* names = Document.Catalog().TesselConst;
    return names ? names->ReviewRtatusNotReviewed : Fallback;
}

} // namespace

// Callers must pass this test before MakeRequest, which dereferences the logged-in user unchecked.
bool TReviewIndicationJobs::Ready(const TOpenedApplication& Document) const
{
    return Document.BackboneInfoManager && !Document.Catalog().HandoffInfo->TesselWebServiceURL.isEmpty()
        && m_session.GlobalUser;
}

TIndicationRequest TReviewIndicationJobs::MakeRequest(const TOpenedApplication& Document, const QString& SeqNum) const
{
    const TBackboneInfoManager& handoff = *Document.Catalog().HandoffInfo;
    TIndicationRequest r;
    // Taken from the client and not from the session's TesselWebServiceURL, which holds the
    // servlet address after a servlet log-in.
    r.ServiceURL = m_session.TesselInteface.ServiceURL();
    r.Region = Document.ApplicationInfo ? Document.ApplicationInfo->Region : QString();
    r.ECTDPath = handoff.TesselECTDPath;
    r.ECTDNum = handoff.TesselECTDNum;
    r.SeqNum = SeqNum;
    const TUserPrivilege& p = m_session.GlobalUser->privilege;
    // Only the exact text "0" denies a kind; any other value, an empty one included, asks for it.
    // Both callers start nothing when all three are denied.
    r.Notes = p.reviewNote != QLatin1String("0");
    r.Tasks = p.createTask != QLatin1String("0");
    r.Statuses = p.reviewStatus != QLatin1String("0");
    return r;
}

bool TReviewIndicationJobs::UpdateNode(const TOpenedApplication& Document, TVirtualStringTree* Tree, TVirtualNode* Node,
                                       TReviewStatusItemList& List)
{
    if (!Tree || !Node || !Ready(Document)) return false;
    QString seq;
    const TNodeType kind = Node->Data.NodeType;
    // A sequence node without its record falls through to the next test and is refused. For the
    // two other accepted kinds the sequence stays empty, which means the whole application.
    if (kind == ntSubmission && Node->Data.SubmInfo)
        seq = Node->Data.SubmInfo->SequenceNumber;
    else if (kind != ntSTFCompositeSection && kind != ntCurrent)
        return false;
    const TReviewKeyContext ctx = TReviewKeyContext::FromDocument(Document);
    try {
        // The list is filled before the request starts, because the reply is written into its
        // items. If filling fails, nothing is asked.
        FillInReviewStatusItemList(ctx, Tree, Node, List, reviewThreadsNotReviewed(Document, QString()));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Free indication list error: ") + threadMessageOf(e));
        return false;
    }
    // WithTimeStamp and KeepStamps stay false: a newly expanded node needs everything, and its
    // reply must not move the session's stamps, since the other trees have not received the
    // changes up to then.
    TIndicationRequest request = MakeRequest(Document, seq);
    if (!request.Notes && !request.Tasks && !request.Statuses) return false;
    Start(request, {TTarget{Tree, &List}}, reviewThreadsNotReviewed(Document, QStringLiteral("Not Reviewed")));
    return true;
}

bool TReviewIndicationJobs::UpdateTrees(const TOpenedApplication& Document,
                                        const QList<std::pair<TVirtualStringTree*, TReviewStatusItemList*>>& Trees)
{
    if (!Ready(Document)) return false;
    const TBackboneType type = Document.BackboneInfoManager->BackboneType;
    QString seq;
    // For a single opened sequence the request is limited to that sequence; for an application the
    // number stays empty and covers all of them.
    if (type == btSubmission || type == btNeeSSubm)
        seq = Document.Catalog().HandoffInfo->TesselEctdSeqNum;
    else if (type != btApplication && type != btNeeSApp)
        return false;
    const TReviewKeyContext ctx = TReviewKeyContext::FromDocument(Document);
    const QString notReviewed = reviewThreadsNotReviewed(Document, QString());
    std::vector<TTarget> targets;
    bool filled = false;
    for (const auto& [tree, list] : Trees) {
        if (!tree || !list || !tree->GetFirst()) continue;
        try {
            // A list serving several trees (the activity groups') is filled for each of them.
            if (list->IsEmpty() || !list->HoldsTree(tree)) {
                FillInReviewStatusItemList(ctx, tree, *list, notReviewed);
                // One newly filled list is enough to make the shared request a full one, for the
                // trees with older lists as well.
                filled = true;
            }
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("UpdateItemNodeInfoIndicationInfo list error: ") + threadMessageOf(e));
            // A tree whose list could not be filled is left out of the targets; the others are
            // still served.
            continue;
        }
        targets.push_back({tree, list});
    }
    if (targets.empty()) return false;
    TIndicationRequest request = MakeRequest(Document, seq);
    if (!request.Notes && !request.Tasks && !request.Statuses) return false;
    // After the first reply only the changes since are asked, unless a list was just made: its
    // items need everything.
    request.KeepStamps = true;
    request.WithTimeStamp = !filled;
    // The stamps are sent along even for a full request: a kind that fails hands its own back, so
    // the session's value survives.
    request.NoteStamp = m_session.NoteTimeStamp;
    request.TaskStamp = m_session.TaskTimeStamp;
    request.StatusStamp = m_session.ReviewStatusTimeStamp;
    Start(request, targets, reviewThreadsNotReviewed(Document, QStringLiteral("Not Reviewed")));
    return true;
}

// The request, targets and status name are copied into the handlers, because the caller's
// variables are gone by the time the reply arrives.
void TReviewIndicationJobs::Start(const TIndicationRequest& Request, const std::vector<TTarget>& Targets,
                                  const QString& NotReviewed)
{
    // Shared by the worker's function, which fills it, and the finished handler, which reads it
    // afterwards; it lives until both are gone.
    auto reply = std::make_shared<TIndicationReply>();
    auto* worker = new TWorker(this);
    worker->setObjectName(QStringLiteral("TUpdateTreeTesselThd"));
    ++m_running;
    if (m_host.ShowStatusText) m_host.ShowStatusText(StatusText());
    // `finished` comes to this object's (the main) thread as a queued call.
    connect(worker, &TWorker::finished, this, [this, worker, Request, reply, Targets, NotReviewed] {
        // The worker leaves the list before its deferred deletion, and the count drops before
        // Apply, so receivers of indicationsApplied no longer see this request in Running().
        m_workers.removeAll(worker);
        worker->deleteLater();
        --m_running;
        Apply(Request, *reply, Targets, NotReviewed);
        // Tested after Apply, so the text stays while another request is open: with two running,
        // the first to finish leaves the count at 1 and only the second clears the pane.
        if (m_running == 0 && m_host.ShowStatusText) m_host.ShowStatusText(QString());
    });
    m_workers << worker;
    // Started last: the handler is connected and the worker listed by now, so even a very quick
    // finish is noticed.
    worker->Start([Request, reply](TWorker&) { *reply = FetchIndications(Request); });
}

void TReviewIndicationJobs::Apply(const TIndicationRequest& Request, const TIndicationReply& Reply,
                                  const std::vector<TTarget>& Targets, const QString& notReviewed)
{
    const QString showClosed = m_host.ShowClosedIndication ? m_host.ShowClosedIndication() : QString();
    // An unreachable server leaves the stamps alone, so the next request covers the same span
    // again.
    if (Request.KeepStamps && !Reply.ConnectionFailed) {
        m_session.NoteTimeStamp = laterStamp(m_session.NoteTimeStamp, Reply.NoteStamp);
        m_session.TaskTimeStamp = laterStamp(m_session.TaskTimeStamp, Reply.TaskStamp);
        m_session.ReviewStatusTimeStamp = laterStamp(m_session.ReviewStatusTimeStamp, Reply.StatusStamp);
    }
    for (const TTarget& t : Targets) {
        // A tree that is gone took its items along.
        if (!t.Tree || !t.List) continue;
        // Caught per tree, so that one failing list does not keep the others from being updated
        // and repainted.
        try {
            ApplyIndicationReply(Request, Reply, *t.List, showClosed, notReviewed);
        } catch (const std::exception& e) {
            WriteLog(t.Tree->objectName() + QStringLiteral(" TUpdateTreeTesselThd.DoUpdateTreeViewTessel exception: ")
                     + threadMessageOf(e));
        }
        t.Tree->viewport()->update();
    }
    // Sent for failed replies as well, and before the message box, so receivers do not wait for
    // the user to close it.
    emit indicationsApplied();
    if (Reply.ConnectionFailed && !m_session.ConnectionFailureShown) {
        // Set before the box opens, so another failed reply applied in the meantime does not open
        // a second one.
        m_session.ConnectionFailureShown = true;
        TalveraMessageDlg(ReviewConnectionFailureText(), QStringLiteral("Talvera Corvane"), mtWarning, {mbOK}, true);
    }
}

// Has to run on the main thread, whose event loop delivers the finished calls; replies are
// therefore applied inside this loop. A time-out returns false and leaves the open requests
// running. With 0 the loop is skipped and only the current state is reported.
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
