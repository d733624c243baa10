#pragma once
// The reads of the review windows (the notes and tasks of an item, the lists of the reports) run
// on a worker, one at a time: a read asked for while one runs starts when that one has ended, and
// only the answer of the read asked for last reaches the window; the answers of the others are
// dropped (the user moved on). When the owner goes, the read under way is stopped at once
// (TReviewCallStop) and its end waited for without serving events; no answer follows.

#include <QObject>

#include <functional>

class QLabel;
class TWorker;

// What a review window's state label says of its reads: "Loading..." while one runs, that the
// server did not answer after one failed (`error` not empty), nothing (hidden) otherwise.
void ShowReviewReadState(QLabel* label, bool loading, const QString& error);

class TReviewReads : public QObject {
    Q_OBJECT
public:
    explicit TReviewReads(QObject* parent = nullptr);
    ~TReviewReads() override; // shuts down

    // `read` runs on the worker (what it raises is the error); `shown(error)` follows on the main
    // thread, `error` empty when the read worked, unless another read was started, Cancel called
    // or the reads shut down meanwhile.
    void Start(std::function<void()> read, std::function<void(const QString& error)> shown);
    // The answer of the read under way, and the read waiting for its turn, are dropped.
    void Cancel();
    // A read whose answer is wanted has not answered yet.
    bool IsLoading() const { return m_loading; }
    // Stops the read under way and waits for its end (serving no events); nothing is shown any
    // more.
    void Shutdown();

private:
    void startWaiting();

    TWorker* m_worker = nullptr;
    quint64 m_ticket = 0; // the read whose answer is wanted
    std::function<void()> m_waiting;
    bool m_loading = false;
    bool m_down = false;
};
