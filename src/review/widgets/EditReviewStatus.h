#pragma once
// The "Review Status" dialog of a tree item: sets the item's review status and, with "All
// subsections and documents", that of everything below it in one request.

#include "review/ReviewStatus.h"
#include "review/widgets/ReviewContext.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class TVirtualStringTree;
struct TVirtualNode;

class TFrmEditReviewStatus : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEditReviewStatus(TReviewContext context, QWidget* parent = nullptr);

    // Set by the caller before showing.
    std::unique_ptr<TAnnotatedObject> AnnotatedObject;
    TVirtualStringTree* TreeView = nullptr;
    TVirtualNode* Node = nullptr;
    // The item's status as the server holds it; fetched when shown (FormShow).
    std::unique_ptr<TReviewStatus> ReviewStatus;

    QComboBox* CBReviewStatus = nullptr;
    QCheckBox* cbOnlySection = nullptr;
    QCheckBox* CBUpdateChildren = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Fills the list and selects the item's status; locks it without the right to change it.
    void FormShow();
    void BtnOKClick();
    // Whether the last Apply reached the server.
    bool Saved() const { return m_saved; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<TReviewStatus> descendantStatuses(const QString& status);

    TReviewContext m_context;
    bool m_shown = false;
    bool m_saved = false;
};
