#include "review/ReviewPrivileges.h"

#include "review/User.h"

namespace {

void add(TPrivilegeResult& r, TPrivilegeChange::Kind kind, bool inPane, std::initializer_list<const char*> names)
{
    for (const char* n : names) r.changes.append({QString::fromLatin1(n), kind, inPane});
}

} // namespace

TPrivilegeResult PrivilegeControlChanges(const TUser* user)
{
    TUserPrivilege none;
    none.reviewNote = none.createTask = none.reviewStatus = QStringLiteral("0");
    const TUserPrivilege& p = user ? user->privilege : none;
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");
    using K = TPrivilegeChange;

    TPrivilegeResult r;
    if (p.reviewNote == zero) {
        add(r, K::Hide, false,
            {"tbtnHasNote", "tbtnViewNotes", "tbtnAddNotePLV", "tbtnAddNoteDocLV", "miNotes", "Notes1",
             "miReviewCommentReport1", "CommentSearch1"});
        add(r, K::Hide, true, {"tsReviewNotes"});
        r.paneActivePage = QStringLiteral("tsReviewTasks");
    } else if (p.reviewNote == one) {
        add(r, K::Disable, false, {"tbtnAddNotePLV", "tbtnAddNoteDocLV"});
        add(r, K::Disable, true, {"tbtnNew", "tbtnReply", "tbtnEdit", "tbtnDelete"});
    }

    if (p.createTask == zero) {
        add(r, K::Hide, false,
            {"tbtnHasTask", "tbtnViewTasks", "tbtnAddTaskPLV", "tbntAddTaskDocLV", "miTasks", "Tasks1",
             "ReviewTasksReport1"});
        add(r, K::Hide, true, {"tsReviewTasks"});
        r.paneActivePage = QStringLiteral("tsReviewNotes");
    } else if (p.createTask == one) {
        add(r, K::Disable, false, {"tbtnAddTaskPLV", "tbntAddTaskDocLV"});
        add(r, K::Disable, true, {"tbtnAddTask", "tbtnEditTask", "tbtnDelTask"});
    }

    if (p.reviewStatus == zero) {
        add(r, K::Hide, false,
            {"tbtnFNotReviewed", "tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady", "miSetReviewStatus",
             "miSetReviewStatusLeaf", "SetReviewStatus1", "miAddToMyDocumentList", "mniAddtoMyDocumentList2",
             "AddtoMyDocumentList1", "miReviewStatusReport", "miMyDocumentList"});
    } else if (p.reviewStatus == one) {
        add(r, K::Disable, false, {"tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady"});
        add(r, K::Hide, false, {"miSetReviewStatus", "miSetReviewStatusLeaf", "SetReviewStatus1"});
    }

    if (p.reviewNote == zero && p.createTask == zero && p.reviewStatus == zero) {
        add(r, K::Hide, false, {"tbtnMyAll", "tbtnMyAll2", "tlbTOCAnnotation", "tlbSVAnnotation", "Collaboration1"});
        add(r, K::Hide, true, {"tbarFlowingTool"});
        r.hasAnyRight = false;
    }
    // With both pages hidden there is no page to bring forward.
    if (p.reviewNote == zero && p.createTask == zero) r.paneActivePage.clear();
    return r;
}
