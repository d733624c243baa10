#pragma once
// The review start-up after a hand-off open that names a review server: log-in (user servlet or
// web service), the user's rights applied to the window, the connection test and the review
// status constants. A failed log-in or a server that cannot be reached switches review off (the
// review address is cleared); only the connection failure is shown to the user. Runs on the
// main thread.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TBackboneInfoManager;
class TTesselConst;
class TTesselGlobal;

struct TReviewStartupHost {
    QObject* mainWindow = nullptr;
    QObject* notesPane = nullptr;
    // The window's review menus shown or hidden as a whole.
    std::function<void(bool)> setTesselMenuOptionsVisible;
    // Receives whether the user has any review right.
    std::function<void(bool)> setUserHasPrivilege;
    // Receives the review statuses the window offers.
    std::function<void(const QStringList&)> setReviewStatusList;
    // The review status constants of the server (may be null).
    TTesselConst* tesselConst = nullptr;
};

// The message shown when the review server cannot be reached.
QString ReviewConnectionFailureText();

void DoInitialTesselUpdate(TTesselGlobal& session, TBackboneInfoManager& handoff, const TReviewStartupHost& host);
