#pragma once
// Which review controls a user's rights hide or lock. The three rights are handled each alone:
// "0" hides the controls of that kind, "1" makes them read-only, anything else changes nothing.
// The result names controls by object name, in the main window and in the notes and tasks pane;
// applying it never shows or enables anything.

#include <QList>
#include <QString>

class TUser;

struct TPrivilegeChange {
    enum Kind { Hide, Disable };
    QString objectName;
    Kind kind = Hide;
    bool inPane = false; // a control of the notes and tasks pane

    bool operator==(const TPrivilegeChange&) const = default;
};

struct TPrivilegeResult {
    QList<TPrivilegeChange> changes;
    // The pane page to bring to the front (the other one is hidden); empty for none.
    QString paneActivePage;
    // False when the user has no review right at all.
    bool hasAnyRight = true;
};

// Without a user (null) every right counts as "0".
TPrivilegeResult PrivilegeControlChanges(const TUser* user);
