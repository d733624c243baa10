#pragma once
// The review start-up after a hand-off open that names a review server: log-in (user servlet or
// web service), the user's rights applied to the window, the connection test and the review
// status constants. A failed log-in or a server that cannot be reached switches review off (the
// review address is cleared); only the connection failure is shown to the user. Runs on the
// main thread.

#include <QString>
#include <QStringList>

#include "review/TesselInterface.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;
class TBackboneInfoManager;
class TTesselConst;
class TTesselGlobal;
class TUser;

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

// The start-up runs in three steps, so that the server is asked on another thread: the first and the
// last on the main thread, the middle one anywhere (it touches neither the session nor a window).
struct TTesselStartupRequest {
    QString TesselWebServiceURL;
    QString UserServiceServlet;
    QString CurrentUserName;
};
struct TTesselStartupReply {
    std::shared_ptr<TUser> User;
    std::optional<QList<TUserNameItem>> UserNames;
    bool Tested = false; // the connection test ran
    bool TestFailed = false;
    QString TestReply;
    QString ConstText; // the review status constants; empty when not fetched
};
// Clears the user's privilege and logs the address; nothing to ask (nullopt) without one.
std::optional<TTesselStartupRequest> BeginTesselStartup(const TBackboneInfoManager& handoff,
                                                        const TReviewStartupHost& host);
// Log-in, user names, connection test and the status constants, asked of the server.
TTesselStartupReply FetchTesselStartup(const TTesselStartupRequest& request);

// The object name of the window's worker that runs FetchTesselStartup.
inline constexpr char kReviewStartupWorkerName[] = "TThreadUpdateTessel";
// The reply applied to the session, the hand-off values and the window.
void FinishTesselStartup(TTesselGlobal& session, TBackboneInfoManager& handoff, const TReviewStartupHost& host,
                         const TTesselStartupRequest& request, TTesselStartupReply reply);
