#pragma once
// What the review windows need of the review session: the facade, the logged-in user, the
// server's user names and the key of a tree item. The main window hands one to each window.

#include "review/TesselInterface.h"
#include "review/User.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TDmParse;
class TOpenedApplication;
struct TItemNodeInfo;

struct TReviewContext {
    TTesselInterface* Service = nullptr;
    // The logged-in user; null when nobody is logged in.
    std::function<const TUser*()> User;
    // The server's users (names and display names).
    std::function<QList<TUserNameItem>()> UserNames;
    // The program's catalog (the review server's values); null: the defaults.
    TDmParse* Catalog = nullptr;
    // The application shown; the keys of tree items are built from it.
    std::function<std::shared_ptr<TOpenedApplication>()> Document;
    // The key of a tree item; null when it has none. Unset: GetReviewItemKey of `Document`.
    std::function<std::unique_ptr<TAnnotatedObject>(const TItemNodeInfo*)> KeyOf;
    // The user servlet the users a task may be assigned to are read from, asked on the window's
    // thread before the read; empty or unset: the web service's list.
    std::function<QString()> TaskUserServlet;

    const TUser* CurrentUser() const { return User ? User() : nullptr; }
    QString UserName() const;
    // "0", "1" or "2"; "0" without a user.
    QString NotePrivilege() const;
    QString TaskPrivilege() const;
    QString StatusPrivilege() const;
    // The display name of a user name; the name itself when the server does not know it.
    QString DisplayName(const QString& userName) const;
    std::unique_ptr<TAnnotatedObject> KeyOfItem(const TItemNodeInfo* item) const;
};
