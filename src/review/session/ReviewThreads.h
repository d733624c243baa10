#pragma once
// The review indications of the trees, asked of the review server on threads of their own: the
// first indications after the log-in and those of each sequence or study file expanded later.
// The main thread fills the tree's item list and names what to ask; a worker (TWorker, one per
// request) asks the server and hands the replies back by a queued call, and the main thread writes them into the records and
// repaints the tree. Painting never waits for the server. A server that cannot be reached gives
// the connection-failure message once per session; later failures are only logged.

#include "review/TesselInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class TWorker;
class TReviewStatusItemList;
class TOpenedApplication;
class TTesselGlobal;
class TVirtualStringTree;
struct TVirtualNode;

// One request for the indications of an application or a sequence.
struct TIndicationRequest {
    QString ServiceURL;
    QString Region;
    QString ECTDPath;
    QString ECTDNum;
    QString SeqNum; // empty: the whole application
    bool Notes = true;
    bool Tasks = true;
    bool Statuses = true;
    // Only what changed since these stamps (an empty stamp: everything of that kind).
    bool WithTimeStamp = false;
    QString NoteStamp;
    QString TaskStamp;
    QString StatusStamp;
    // The reply's stamps become the session's (the requests for the whole application or the
    // single sequence, not those of one expanded node).
    bool KeepStamps = false;

    // Whether the reply of a kind lists every item of the request's scope (no stamp sent).
    bool FullNotes() const { return !WithTimeStamp || NoteStamp.isEmpty(); }
    bool FullTasks() const { return !WithTimeStamp || TaskStamp.isEmpty(); }
    bool FullStatuses() const { return !WithTimeStamp || StatusStamp.isEmpty(); }
};

struct TIndicationReply {
    QList<TNoteIndication> Notes;
    QList<TTaskIndication> Tasks;
    QList<TReviewStatusIndication> Statuses;
    // The server could not be reached (no HTTP reply at all).
    bool ConnectionFailed = false;
    QString Error;
    // The task or status request failed (the note request logs its own failures).
    bool TasksFailed = false;
    bool StatusesFailed = false;
    // The stamps of the replies ("lastModifiedTime"), or those sent when a kind failed.
    QString NoteStamp;
    QString TaskStamp;
    QString StatusStamp;
};

// Writes a reply into the items of `List`. A reply that lists every item of its scope (the
// whole application, or one sequence) first clears the indications of that kind from the
// items of the scope, so that an item whose last note or task is gone loses its flag.
void ApplyIndicationReply(const TIndicationRequest& Request, const TIndicationReply& Reply, TReviewStatusItemList& List,
                          const QString& ShowClosedIndication, const QString& NotReviewed);

// Asks the server (may run on any thread; its own client, no window is touched).
TIndicationReply FetchIndications(const TIndicationRequest& Request);

class TReviewIndicationJobs : public QObject {
    Q_OBJECT
public:
    struct THost {
        // The text of the window's status pane ("" clears it).
        std::function<void(const QString&)> ShowStatusText;
        // The configuration's "ShowClosedIndication".
        std::function<QString()> ShowClosedIndication;
    };

    TReviewIndicationJobs(TTesselGlobal& Session, THost Host, QObject* Parent = nullptr);
    ~TReviewIndicationJobs() override;

    // Keeps `List` free of the records of nodes that `Tree` frees.
    void WatchTree(TVirtualStringTree* Tree, TReviewStatusItemList* List);

    // After the first fill of `Node`: a sequence node asks for its sequence, a study-file
    // composite and the current-view node for the whole application; other kinds ask nothing.
    // Nothing without a logged-in user or a review address. `Document` is the application the
    // trees show (its catalog holds the review server's values). True when a request was started.
    bool UpdateNode(const TOpenedApplication& Document, TVirtualStringTree* Tree, TVirtualNode* Node,
                    TReviewStatusItemList& List);
    // The first indications: every given tree with nodes gets its list filled (when empty), and
    // one request for the application (or the single sequence) serves them all.
    bool UpdateTrees(const TOpenedApplication& Document,
                     const QList<std::pair<TVirtualStringTree*, TReviewStatusItemList*>>& Trees);

    // Requests not answered yet.
    int Running() const { return m_running; }
    // Serves the event loop until every request is answered (or `TimeoutMs` passed).
    bool WaitForAll(int TimeoutMs);

    static QString StatusText() { return QStringLiteral("Processing TESSEL, Please wait..."); }

signals:
    // The replies were written into the records of these trees.
    void indicationsApplied();

private:
    struct TTarget {
        QPointer<TVirtualStringTree> Tree;
        TReviewStatusItemList* List = nullptr;
    };
    bool Ready(const TOpenedApplication& Document) const;
    TIndicationRequest MakeRequest(const TOpenedApplication& Document, const QString& SeqNum) const;
    // `NotReviewed`: the catalog's name of the status of an item without one.
    void Start(const TIndicationRequest& Request, const std::vector<TTarget>& Targets, const QString& NotReviewed);
    void Apply(const TIndicationRequest& Request, const TIndicationReply& Reply, const std::vector<TTarget>& Targets,
               const QString& NotReviewed);

    TTesselGlobal& m_session;
    THost m_host;
    int m_running = 0;
    QList<QPointer<TWorker>> m_workers;
};
