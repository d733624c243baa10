/*
 * Answers for the logged-in user and the shown application by calling the context's callbacks
 * afresh each time, so a new login or another document counts from the next call on. An unset
 * `User` or `UserNames` gives a plain fallback: an empty name, privilege "0" or the user name as
 * passed in.
 */
#include "review/widgets/ReviewContext.h"

#include "review/widgets/ReviewItemKey.h"

QString TReviewContext::UserName() const
{
    const TUser* u = CurrentUser();
    return u ? u->userName : QString();
}

QString TReviewContext::NotePrivilege() const
{
    const TUser* u = CurrentUser();
    return u ? u->privilege.reviewNote : QStringLiteral("0");
}

QString TReviewContext::TaskPrivilege() const
{
    const TUser* u = CurrentUser();
    return u ? u->privilege.createTask : QStringLiteral("0");
}

QString TReviewContext::StatusPrivilege() const
{
    const TUser* u = CurrentUser();
    return u ? u->privilege.reviewStatus : QStringLiteral("0");
}

QString TReviewContext::DisplayName(const QString& userName) const
{
    if (UserNames)
        for (const TUserNameItem& item : UserNames())
            if (item.userName == userName) return item.displayname.isEmpty() ? userName : item.displayname;
    return userName;
}

std::unique_ptr<TAnnotatedObject> TReviewContext::KeyOfItem(const TItemNodeInfo* item) const
{
    if (KeyOf) return KeyOf(item);
    // Holding the shared pointer keeps the application alive while the key is read from its
    // records.
    const std::shared_ptr<TOpenedApplication> shown = Document ? Document() : nullptr;
    return GetReviewItemKey(shown.get(), item);
}
