/*
 * Lets a user change the review status of one tree item and, if ticked, of the items below it,
 * while the window stays responsive. Showing the dialog starts a read whose answer fills the list
 * and ReviewStatus. Apply builds the new status from these, collects the keys below from the tree
 * and hands both to a worker, whose posted result closes the dialog. IsLoading and m_saving keep
 * the two phases apart: Apply does nothing during a load, and closing is refused during a save.
 * AnnotatedObject, TreeView and Node have to be set before the dialog is shown.
 */
#include "review/widgets/EditReviewStatus.h"

#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "common/Worker.h"
#include "review/TesselInterface.h"
#include "review/widgets/ReviewReads.h"
#include "trees/VirtualTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <exception>

TFrmEditReviewStatus::TFrmEditReviewStatus(TReviewContext context, QWidget* parent)
    : TReviewStatusDialog({"FrmEditReviewStatus", QSize(400, 131), "lblChangeStatus", "Change the status to", "&Apply"},
                          parent),
      m_context(std::move(context))
{
    cbOnlySection = new QCheckBox(QStringLiteral("Section heading and metadata"), this);
    cbOnlySection->setObjectName(QStringLiteral("cbOnlySection"));
    // Ticked and locked because the item itself is part of every Apply; BtnOKClick does not read
    // this box.
    cbOnlySection->setChecked(true);
    cbOnlySection->setEnabled(false);
    CBUpdateChildren = new QCheckBox(QStringLiteral("All subsections and documents"), this);
    CBUpdateChildren->setObjectName(QStringLiteral("CBUpdateChildren"));
    CBUpdateChildren->setChecked(true);
    lbSaveState = new QLabel(LangText("str.saving.review.status", "Saving the review status..."), this);
    lbSaveState->setObjectName(QStringLiteral("lbSaveState"));
    lbSaveState->hide();
    lbLoadState = new QLabel(this);
    lbLoadState->setObjectName(QStringLiteral("lbLoadState"));
    lbLoadState->hide();
    LayOut({cbOnlySection, CBUpdateChildren}, {lbSaveState, lbLoadState});
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
}

TFrmEditReviewStatus::~TFrmEditReviewStatus()
{
    // Set before the worker is deleted, so that an answer posted meanwhile finds the flag and does
    // not call SaveEnded on a dialog that is being destroyed.
    m_destroying = true;
    delete m_worker;
    // A read under way is stopped; its answer is dropped.
    delete m_reads;
}

void TFrmEditReviewStatus::reject()
{
    // QDialog sends Escape and the window's close button here as well, so disabling Cancel alone
    // would not keep the dialog open during a save.
    if (m_saving) return;
    QDialog::reject();
}

void TFrmEditReviewStatus::FormShow()
{
    m_shown = true;
    ShowStatuses({});
    // Without a service the list stays empty and loadEnded is not emitted, so a caller must not
    // wait for the signal then.
    if (!m_context.Service) return;
    ReviewStatus.reset();
    // The status names and the item's status are read on a worker through a copy of the session's
    // client; the list and Apply wait for them.
    if (!m_reads) m_reads = new TReviewReads(this);
    struct Read {
        QStringList statuses;
        std::unique_ptr<TReviewStatus> status;
    };
    // Both lambdas run after this method has returned, so the result and the inputs are held by
    // shared pointers. The key is a copy, which keeps the worker away from AnnotatedObject.
    auto read = std::make_shared<Read>();
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    std::shared_ptr<const TAnnotatedObject> key =
        AnnotatedObject ? std::make_shared<TAnnotatedObject>(*AnnotatedObject) : nullptr;
    ShowLoading(true);
    m_reads->Start(
        [read, service, key] {
            read->statuses = service->GetAllReviewStatus();
            if (!key) return;
            // Caught here so that the names read just before still reach the list; the item is
            // then treated as having no status yet.
            try {
                read->status = service->GetReviewStatus(*key);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("GetReviewStatus failed: ") + QString::fromUtf8(e.what()));
            }
        },
        [this, read](const QString& error) {
            if (!error.isEmpty()) WriteLog(QStringLiteral("Review Status: the server did not answer: ") + error);
            // This enables the list and Apply whatever the user's right is, so it has to come
            // before the check below that locks them again.
            ShowLoading(false, error);
            ShowStatuses(read->statuses);
            ReviewStatus = std::move(read->status);
            if (ReviewStatus && AnnotatedObject) {
                ReviewStatus->annotatedObject = *AnnotatedObject;
                // A status the list does not hold gives index -1, which leaves nothing selected
                // rather than a wrong entry.
                CBReviewStatus->setCurrentIndex(CBReviewStatus->findText(ReviewStatus->status));
            }
            // Only a user with the full status right may change a status, whether the item has one
            // yet or not.
            if (m_context.StatusPrivilege() != QLatin1String("2")) {
                CBReviewStatus->setEnabled(false);
                BtnOK->setEnabled(false);
            }
            // Emitted last, when the entries, the selection and the locks are final.
            emit loadEnded();
        });
}

bool TFrmEditReviewStatus::IsLoading() const { return m_reads && m_reads->IsLoading(); }

void TFrmEditReviewStatus::ShowLoading(bool loading, const QString& error)
{
    ShowReviewReadState(lbLoadState, loading, error);
    CBReviewStatus->setEnabled(!loading);
    BtnOK->setEnabled(!loading);
}

// Walks the tree below Node in order and asks the context for the key of each item. A branch whose
// first child is an ntTempLoading placeholder has not been filled yet and is expanded so that the
// walk meets its real items. As this changes the tree widget, it must run on the GUI thread.
QList<TAnnotatedObject> TFrmEditReviewStatus::descendantKeys()
{
    QList<TAnnotatedObject> keys;
    if (!TreeView || !Node) return keys;
    auto placeholderFirst = [](TVirtualNode* n) {
        return n->FirstChild() && n->FirstChild()->Data.NodeType == ntTempLoading;
    };
    // The loop starts below Node, so Node's own placeholder is dealt with here; Node stays
    // expanded.
    if ((Node->Data.NodeType == ntSubmission || Node->Data.NodeType == ntSTFCompositeSection) && placeholderFirst(Node))
        TreeView->SetExpanded(Node, true);
    for (TVirtualNode* child = TVirtualStringTree::GetNext(Node, Node); child;
         child = TVirtualStringTree::GetNext(child, Node)) {
        // Done before GetNext moves on, so that the walk continues into the loaded children; the
        // branch is then collapsed again to look as it did.
        if (child->Data.NodeType == ntSTFCompositeSection && !TreeView->IsExpanded(child) && placeholderFirst(child)) {
            TreeView->SetExpanded(child, true);
            TreeView->SetExpanded(child, false);
        }
        std::unique_ptr<TAnnotatedObject> key = m_context.KeyOfItem(&child->Data);
        // Placeholders and other nodes the server keeps nothing for are passed over.
        if (!key || key->objectType.isEmpty()) continue;
        keys.append(*key);
    }
    return keys;
}

void TFrmEditReviewStatus::BtnOKClick()
{
    // This method is public and can be called without the button, so the states that disable the
    // button are tested again.
    if (m_saving || IsLoading() || !m_context.Service || !AnnotatedObject) return;
    // The right is asked again here, not only when the dialog was filled.
    if (m_context.StatusPrivilege() != QLatin1String("2")) return;
    const QString status = CBReviewStatus->currentText();
    if (status.isEmpty()) return;
    // Starting from the status that was read keeps its other fields, the user name included; only
    // a new status takes the current user's name. The items below are handled the same way on the
    // worker.
    TReviewStatus own = ReviewStatus ? *ReviewStatus : TReviewStatus();
    if (!ReviewStatus) own.username = m_context.UserName();
    own.annotatedObject = *AnnotatedObject;
    own.status = status;
    m_saved = false;
    // The tree is read here; the server is asked on the worker.
    const QList<TAnnotatedObject> below = CBUpdateChildren->isChecked() ? descendantKeys() : QList<TAnnotatedObject>();
    const bool withChildren = CBUpdateChildren->isChecked();
    const QString userName = m_context.UserName();
    if (!m_worker) {
        m_worker = new TWorker(this);
        m_worker->setObjectName(QStringLiteral("ReviewStatusWorker"));
    }
    if (m_worker->IsRunning()) m_worker->Shutdown();
    // Comes before Start, so that closing is already refused when the worker begins; it is undone
    // below if the worker does not start, since no answer would then release the controls.
    ShowSaving(true);
    TTesselInterface* service = m_context.Service;
    // The statuses, keys and names are captured by value, so the worker reads no widget; it uses
    // the dialog pointer only in the posted function.
    const bool started = m_worker->Start([this, service, own, below, withChildren, userName, status](TWorker& w) {
        bool saved = false;
        try {
            service->SaveReviewStatus(own);
            saved = true;
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("SaveReviewStatus failed: ") + QString::fromUtf8(e.what()));
        }
        // The items below are changed only once the item's own status is stored.
        if (saved && withChildren) {
            QList<TReviewStatus> list;
            for (const TAnnotatedObject& key : below) {
                if (w.StopRequested()) break;
                std::unique_ptr<TReviewStatus> existing;
                try {
                    existing = service->GetReviewStatus(key);
                } catch (const std::exception& e) {
                    WriteLog(QStringLiteral("GetReviewStatus failed: ") + QString::fromUtf8(e.what()));
                }
                TReviewStatus s = existing ? *existing : TReviewStatus();
                if (!existing) s.username = userName;
                s.status = status;
                s.annotatedObject = key;
                list.append(s);
            }
            try {
                // An empty list sends no request and leaves the result true. A refusal or an
                // exception here makes the whole Apply count as not saved, even though the item's
                // own status has been stored.
                if (!list.isEmpty() && !service->UpdateReviewStatusList(list)) saved = false;
            } catch (const std::exception&) {
                WriteLog(QStringLiteral("an error occurred when calling "
                                        "TesselGlobalInstance.TesselInteface.UpdateReviewStatusList(List)."));
                saved = false;
            }
        }
        w.Post([this, saved] {
            if (!m_destroying) SaveEnded(saved);
        });
    });
    if (!started) ShowSaving(false);
}

void TFrmEditReviewStatus::ShowSaving(bool saving)
{
    m_saving = saving;
    lbSaveState->setVisible(saving);
    BtnOK->setEnabled(!saving);
    BtnCancel->setEnabled(!saving);
    CBReviewStatus->setEnabled(!saving);
    CBUpdateChildren->setEnabled(!saving);
    if (saving)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// The dialog closes as accepted after a failed save too; the caller tells the two cases apart with
// Saved().
void TFrmEditReviewStatus::SaveEnded(bool saved)
{
    ShowSaving(false);
    m_saved = saved;
    accept();
}
