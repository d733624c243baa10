#pragma once
// The review session: the addresses of the review server, the logged-in user with the server's
// user names, and the review status lists. The main window creates it at start and frees it at
// exit. The user logs in after a hand-off open that names a review server (ReviewStartup.h).

#include "review/TesselInterface.h"
#include "review/session/ReviewIndications.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TUser;

class TTesselGlobal : public QObject {
    Q_OBJECT
public:
    explicit TTesselGlobal(QObject* parent = nullptr);
    ~TTesselGlobal() override;

    QString TesselWebServiceURL;
    // Owned by the session; null until a log-in succeeded.
    TUser* GlobalUser = nullptr;
    TTesselInterface TesselInteface;
    bool TesselServiceAvailable = false;
    // The items of the table-of-contents tree (and of the NeeS table of contents), the sequence,
    // regulatory-activity, study outline and study category trees that can carry review
    // information (ReviewIndications.h).
    TReviewStatusItemList ReviewStatusItems;
    TReviewStatusItemList ReviewStatusItemsSeqV;
    TReviewStatusItemList ReviewStatusItemsRAV;
    TReviewStatusItemList ReviewStatusItemsStudy;
    TReviewStatusItemList ReviewStatusItemsCate;
    // The stamps of the last replies to the indication requests of the whole application (or
    // the single sequence): later requests ask only for what changed since. Empty until the
    // first reply.
    QString NoteTimeStamp;
    QString TaskTimeStamp;
    QString ReviewStatusTimeStamp;
    // The connection-failure message was shown: later failures are only logged.
    bool ConnectionFailureShown = false;
    // The server's users, filled by a successful log-in.
    std::optional<QList<TUserNameItem>> UserNameItems;

    bool IsLoggedIn() const { return GlobalUser != nullptr; }
    // Replaces the logged-in user (null: nobody).
    void SetGlobalUser(std::unique_ptr<TUser> user);

    // Log-in through the web service (empty password) or through the user servlet; the user or
    // null. The servlet form lets the request errors through (EHttpError).
    std::unique_ptr<TUser> LoginTessel(const QString& TesselServiceURL, const QString& UserName);
    std::unique_ptr<TUser> LoginServiceServlet(const QString& UserServiceServlet, const QString& UserName);

    // Hides or locks the review controls of `mainWindow` and of the notes and tasks pane (when
    // given) by the user's rights (PrivilegeControlChanges); false when the user has no review
    // right at all. Nothing is shown or enabled here.
    static bool GlobalCtrlWithUserPrivilege(const TUser* AUser, QObject* mainWindow, QObject* notesPane = nullptr);
};

extern TTesselGlobal* TesselGlobalInstance;
