#pragma once
// The "Review Status" dialog of a tree item: sets the item's review status and, with "All
// subsections and documents", that of everything below it in one request. Apply sends the change
// on a worker thread: meanwhile the dialog says so, its buttons wait and it stays open; it closes
// when the server has answered.

#include "review/ReviewStatus.h"
#include "review/widgets/ReviewContext.h"
#include "review/widgets/ReviewStatusDialog.h"

#include <memory>

class QCheckBox;
class TVirtualStringTree;
struct TVirtualNode;
class TReviewReads;
class TWorker;

class TFrmEditReviewStatus : public TReviewStatusDialog {
    Q_OBJECT
public:
    explicit TFrmEditReviewStatus(TReviewContext context, QWidget* parent = nullptr);
    ~TFrmEditReviewStatus() override; // waits for a change under way and drops its answer

    // Set by the caller before showing.
    std::unique_ptr<TAnnotatedObject> AnnotatedObject;
    TVirtualStringTree* TreeView = nullptr;
    TVirtualNode* Node = nullptr;
    // The item's status as the server holds it; fetched when shown (FormShow).
    std::unique_ptr<TReviewStatus> ReviewStatus;

    QCheckBox* cbOnlySection = nullptr;
    QCheckBox* CBUpdateChildren = nullptr;
    QLabel* lbSaveState = nullptr; // "Saving the review status..." while the server is asked
    QLabel* lbLoadState = nullptr; // "Loading..." while the list is read, or why it was not

    // Fills the list and selects the item's status; locks it without the right to change it. The
    // server is asked on a worker: the list and Apply wait, and loadEnded follows, on the answer.
    void FormShow() override;
    bool IsLoading() const;
    void BtnOKClick();
    // Whether the last Apply reached the server.
    bool Saved() const { return m_saved; }
    // An Apply is with the server (its answer has not arrived).
    bool IsSaving() const { return m_saving; }

    // The dialog stays open while a change is under way.
    void reject() override;

signals:
    void loadEnded();

private:
    // The keys of the items below Node the server keeps a status for (read from the tree).
    QList<TAnnotatedObject> descendantKeys();
    void ShowSaving(bool saving);
    void ShowLoading(bool loading, const QString& error = QString());
    void SaveEnded(bool saved);

    TReviewContext m_context;
    bool m_saved = false;
    bool m_saving = false;
    bool m_destroying = false;
    TWorker* m_worker = nullptr;
    TReviewReads* m_reads = nullptr;
};
