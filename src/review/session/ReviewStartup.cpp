/*
 * Logs the user in to the review server and sets up the session, the hand-off values and the
 * window from the outcome. BeginTesselStartup copies the hand-off values into a request,
 * FetchTesselStartup asks the server through a client of its own and gathers results and failures
 * in a reply, and FinishTesselStartup applies that reply. Failed server calls are logged and
 * become empty or flagged reply fields, so the last step can decide without knowing the
 * exceptions. The request has to reach the last step together with its reply, because the servlet
 * address in it selects the branch there too.
 */
#include "review/session/ReviewStartup.h"

#include "foundation/BackboneInfo.h"
#include "foundation/EventPump.h"
#include "foundation/ReviewRecords.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/User.h"
#include "review/session/ReviewSession.h"

#include <exception>
#include <memory>

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The result starts as false, so an exception while the controls are adjusted reaches the host as
// "no review right". The host is told in either case.
void applyPrivileges(TTesselGlobal& session, const TReviewStartupHost& host)
{
    bool has = false;
    try {
        has = TTesselGlobal::GlobalCtrlWithUserPrivilege(session.GlobalUser, host.mainWindow, host.notesPane);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("An error occured in GlobalCtrlWithUserPrivilege(). Err info: ") + messageOf(e));
    }
    if (host.setUserHasPrivilege) host.setUserHasPrivilege(has);
    PumpEventsNow();
}

} // namespace

QString ReviewConnectionFailureText()
{
    return QStringLiteral(
        "The Talvera Corvnae Glimmer is unable to connect to the Annotation Service at this time. The Annotation "
        "Server may be down or there are network issues. Annotations, including comments and tasks, associated with "
        "the submissions will not be displayed in Talvera Corvnae Glimmer.");
}

// The privilege is reset before the address is looked at, so opening an application without a
// review server also takes back rights reported for an earlier one.
std::optional<TTesselStartupRequest> BeginTesselStartup(const TBackboneInfoManager& handoff,
                                                        const TReviewStartupHost& host)
{
    if (host.setUserHasPrivilege) host.setUserHasPrivilege(false);
    WriteLog(QStringLiteral("Tessel Web Service URL: ") + handoff.TesselWebServiceURL);
    if (handoff.TesselWebServiceURL.isEmpty()) {
        WriteLog(QStringLiteral("finished get TESSEL initial info."));
        return std::nullopt;
    }
    WriteLog(QStringLiteral("begin - TESSEL Login"));
    return TTesselStartupRequest{handoff.TesselWebServiceURL, handoff.UserServiceServlet, handoff.CurrentUserName};
}

TTesselStartupReply FetchTesselStartup(const TTesselStartupRequest& request)
{
    TTesselStartupReply reply;
    // The trimmed name serves the emptiness test only; the log-in sends the name as handed over. A
    // name of blanks returns the default reply: no user, no test, no constants.
    const QString userName = request.CurrentUserName.trimmed();
    if (userName.isEmpty()) return reply;
    TTesselInterface ws;
    ws.SetServiceURL(request.TesselWebServiceURL);
    if (!request.UserServiceServlet.isEmpty()) {
        try {
            std::unique_ptr<TUser> user = ws.VerfiyLogin(request.UserServiceServlet, request.CurrentUserName);
            // Names are asked only for a user that was found. The user enters the reply after both
            // calls returned, so a failed name request counts as a failed log-in.
            if (user) reply.UserNames = ws.GetAllUserNames(request.UserServiceServlet);
            reply.User = std::move(user);
        } catch (const std::exception& e) {
            reply.User.reset();
            WriteLog(QStringLiteral("An error occured in LoginServiceServlet(). Err info: ") + messageOf(e));
        }
        // The servlet may answer while the annotation service itself cannot be reached.
        reply.Tested = true;
        // Runs even when the log-in gave no user, so TestFailed and a null User can occur
        // together.
        try {
            reply.TestReply = ws.DoTest();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Annotation service test failed: ") + messageOf(e));
            reply.TestFailed = true;
        }
    } else {
        // No connection test follows on this path: Tested and TestFailed both stay false.
        try {
            std::unique_ptr<TUser> user =
                ws.VerfiyLogin(request.TesselWebServiceURL, request.CurrentUserName, QString());
            if (user) reply.UserNames = ws.GetAllUserNames();
            reply.User = std::move(user);
        } catch (const std::exception& e) {
            reply.User.reset();
            WriteLog(QStringLiteral("An error occured in LoginTessel(). Err info: ") + messageOf(e));
        }
    }
    if (reply.User && !reply.TestFailed) {
        try {
            // A failure here does not undo the log-in: ConstText stays empty and
            // FinishTesselStartup leaves the host's constants as they are.
            reply.ConstText = ws.GetAnnoFlagConst();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Tessel const string from service exception:") + messageOf(e));
        }
    }
    return reply;
}

void FinishTesselStartup(TTesselGlobal& session, TBackboneInfoManager& handoff, const TReviewStartupHost& host,
                         const TTesselStartupRequest& request, TTesselStartupReply reply)
{
    session.TesselWebServiceURL = request.TesselWebServiceURL;
    session.TesselInteface.SetServiceURL(request.TesselWebServiceURL);
    // Asked through the session's own client, so its address must be set first. A failure leaves
    // the host's list unset here and the log-in goes on.
    try {
        if (host.setReviewStatusList) host.setReviewStatusList(session.TesselInteface.GetAllReviewStatus());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("An error occured in GetAllReviewStatus(). Err info: ") + messageOf(e));
    }

    const QString userName = request.CurrentUserName.trimmed();
    // The session owns its user alone while the reply shares its own, hence the copy. A null user
    // in the reply logs the session out.
    auto takeUser = [&session, &reply] {
        session.SetGlobalUser(reply.User ? std::make_unique<TUser>(*reply.User) : nullptr);
        if (reply.User) session.UserNameItems = reply.UserNames;
    };
    if (!request.UserServiceServlet.isEmpty()) {
        // Only this field changes to the servlet address; TesselInteface keeps the service
        // address, which MakeRequest reads for the indication requests.
        session.TesselWebServiceURL = request.UserServiceServlet;
        if (userName.isEmpty()) {
            WriteLog(QStringLiteral("The hand-off user name is empty."));
        } else {
            takeUser();
            applyPrivileges(session, host);
            if (reply.TestFailed) {
                session.TesselServiceAvailable = false;
                // Set before the message opens, so that TReviewIndicationJobs::Apply does not show
                // the same text again.
                session.ConnectionFailureShown = true;
                TalveraMessageDlg(ReviewConnectionFailureText(), QStringLiteral("Talvera Corvane"), mtWarning, {mbOK},
                                  true);
                if (host.setTesselMenuOptionsVisible) host.setTesselMenuOptionsVisible(false);
                // The log-in may have succeeded and its rights been reported just above; both are
                // taken back, and the null user leads into the check below.
                session.SetGlobalUser(nullptr);
                if (host.setUserHasPrivilege) host.setUserHasPrivilege(false);
            } else {
                WriteLog(reply.TestReply);
                session.TesselServiceAvailable = true;
            }
            // Reached with a null user in two cases: the log-in found nobody, or the failed test
            // dropped the user. Both clear the address.
            if (!session.GlobalUser) {
                WriteLog(request.CurrentUserName + QStringLiteral(" is not in Servlet."));
                handoff.TesselWebServiceURL.clear();
            }
        }
    } else {
        WriteLog(QStringLiteral("UserServiceServlet is empty."));
        if (userName.isEmpty()) {
            WriteLog(QStringLiteral("The hand-off user name is empty."));
        } else {
            takeUser();
            applyPrivileges(session, host);
            if (!session.GlobalUser) {
                WriteLog(request.CurrentUserName + QStringLiteral(" is not in TESSEL."));
                handoff.TesselWebServiceURL.clear();
            }
        }
    }
    WriteLog(QStringLiteral("end - TESSEL Login"));

    // The session's user is tested rather than the reply's, because a failed connection test
    // removes only the former.
    if (session.GlobalUser && host.tesselConst && !reply.ConstText.isEmpty())
        host.tesselConst->SetAllValueFromTessel(reply.ConstText);
    WriteLog(QStringLiteral("finished get TESSEL initial info."));
}
