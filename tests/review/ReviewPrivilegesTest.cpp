// Which review controls the rights of a user hide or lock.

#include "review/ReviewPrivileges.h"
#include "review/User.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TUser userWith(const char* note, const char* task, const char* status)
{
    TUser u;
    u.privilege.reviewNote = QString::fromLatin1(note);
    u.privilege.createTask = QString::fromLatin1(task);
    u.privilege.reviewStatus = QString::fromLatin1(status);
    return u;
}

QSet<QString> names(const TPrivilegeResult& r, TPrivilegeChange::Kind kind, bool inPane)
{
    QSet<QString> out;
    for (const TPrivilegeChange& c : r.changes)
        if (c.kind == kind && c.inPane == inPane) out.insert(c.objectName);
    return out;
}

QSet<QString> set(std::initializer_list<const char*> list)
{
    QSet<QString> out;
    for (const char* s : list) out.insert(QString::fromLatin1(s));
    return out;
}

} // namespace

TEST(ReviewPrivileges, FullRightsAndUnknownTextsChangeNothing)
{
    for (const char* value : {"2", "3", "", "yes", " 0"}) {
        SCOPED_TRACE(value);
        const TUser u = userWith(value, value, value);
        const TPrivilegeResult r = PrivilegeControlChanges(&u);
        EXPECT_TRUE(r.changes.isEmpty());
        EXPECT_TRUE(r.paneActivePage.isEmpty());
        EXPECT_TRUE(r.hasAnyRight);
    }
}

TEST(ReviewPrivileges, EachRightAlone)
{
    using K = TPrivilegeChange;
    struct Case {
        const char* name;
        TUser user;
        QSet<QString> hidden, disabled, paneHidden, paneDisabled;
        const char* activePage;
    };
    const Case cases[] = {
        {"no notes",
         userWith("0", "2", "2"),
         set({"tbtnHasNote", "tbtnViewNotes", "tbtnAddNotePLV", "tbtnAddNoteDocLV", "miNotes", "Notes1",
              "miReviewCommentReport1", "CommentSearch1"}),
         {},
         set({"tsReviewNotes"}),
         {},
         "tsReviewTasks"},
        {"read-only notes",
         userWith("1", "2", "2"),
         {},
         set({"tbtnAddNotePLV", "tbtnAddNoteDocLV"}),
         {},
         set({"tbtnNew", "tbtnReply", "tbtnEdit", "tbtnDelete"}),
         ""},
        {"no tasks",
         userWith("2", "0", "2"),
         set({"tbtnHasTask", "tbtnViewTasks", "tbtnAddTaskPLV", "tbntAddTaskDocLV", "miTasks", "Tasks1",
              "ReviewTasksReport1"}),
         {},
         set({"tsReviewTasks"}),
         {},
         "tsReviewNotes"},
        {"read-only tasks",
         userWith("2", "1", "2"),
         {},
         set({"tbtnAddTaskPLV", "tbntAddTaskDocLV"}),
         {},
         set({"tbtnAddTask", "tbtnEditTask", "tbtnDelTask"}),
         ""},
        {"no review status",
         userWith("2", "2", "0"),
         set({"tbtnFNotReviewed", "tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady", "miSetReviewStatus",
              "miSetReviewStatusLeaf", "SetReviewStatus1", "miAddToMyDocumentList", "mniAddtoMyDocumentList2",
              "AddtoMyDocumentList1", "miReviewStatusReport", "miMyDocumentList"}),
         {},
         {},
         {},
         ""},
        {"read-only review status",
         userWith("2", "2", "1"),
         set({"miSetReviewStatus", "miSetReviewStatusLeaf", "SetReviewStatus1"}),
         set({"tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady"}),
         {},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPrivilegeResult r = PrivilegeControlChanges(&c.user);
        EXPECT_EQ(names(r, K::Hide, false), c.hidden);
        EXPECT_EQ(names(r, K::Disable, false), c.disabled);
        EXPECT_EQ(names(r, K::Hide, true), c.paneHidden);
        EXPECT_EQ(names(r, K::Disable, true), c.paneDisabled);
        EXPECT_EQ(r.paneActivePage, QString::fromLatin1(c.activePage));
        EXPECT_TRUE(r.hasAnyRight);
        EXPECT_FALSE(names(r, K::Hide, false).contains("Collaboration1"));
    }
}

TEST(ReviewPrivileges, NoRightAtAllOrNoUserLosesTheCollaborationMenuAndTheFilterBars)
{
    const TUser none = userWith("0", "0", "0");
    for (const TUser* u : {&none, static_cast<const TUser*>(nullptr)}) {
        SCOPED_TRACE(u ? "all rights 0" : "no user");
        const TPrivilegeResult r = PrivilegeControlChanges(u);
        EXPECT_FALSE(r.hasAnyRight);
        const QSet<QString> hidden = names(r, TPrivilegeChange::Hide, false);
        for (const char* n : {"Collaboration1", "tlbTOCAnnotation", "tlbSVAnnotation", "tbtnMyAll", "tbtnMyAll2",
                              "miNotes", "miTasks", "miReviewStatusReport"})
            EXPECT_TRUE(hidden.contains(n)) << n;
        EXPECT_TRUE(names(r, TPrivilegeChange::Hide, true).contains("tbarFlowingTool"));
        EXPECT_TRUE(names(r, TPrivilegeChange::Disable, false).isEmpty());
        // Both pages are hidden: no page is brought forward.
        EXPECT_TRUE(r.paneActivePage.isEmpty());
    }
    // Two rights at "0" keep the menu.
    const TUser two = userWith("0", "0", "1");
    EXPECT_TRUE(PrivilegeControlChanges(&two).hasAnyRight);
    EXPECT_FALSE(names(PrivilegeControlChanges(&two), TPrivilegeChange::Hide, false).contains("Collaboration1"));
}
