#include "shell/ReviewStartup.h"

#include "foundation/DefineUnit.h"
#include "foundation/EventPump.h"
#include "foundation/ProgramLog.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "review/User.h"
#include "shell/ReviewSession.h"

#include <exception>
#include <memory>

namespace {

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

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

void DoInitialTesselUpdate(TTesselGlobal& session, TBackboneInfoManager& handoff, const TReviewStartupHost& host)
{
    if (host.setUserHasPrivilege) host.setUserHasPrivilege(false);
    WriteLog(QStringLiteral("Tessel Web Service URL: ") + handoff.TesselWebServiceURL);
    if (handoff.TesselWebServiceURL.isEmpty()) {
        WriteLog(QStringLiteral("finished get TESSEL initial info."));
        return;
    }

    WriteLog(QStringLiteral("begin - TESSEL Login"));
    session.TesselWebServiceURL = handoff.TesselWebServiceURL;
    session.TesselInteface.SetServiceURL(handoff.TesselWebServiceURL);
    try {
        if (host.setReviewStatusList) host.setReviewStatusList(session.TesselInteface.GetAllReviewStatus());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("An error occured in GetAllReviewStatus(). Err info: ") + messageOf(e));
    }
    PumpEventsNow();

    const QString userName = handoff.CurrentUserName.trimmed();
    if (!handoff.UserServiceServlet.isEmpty()) {
        session.TesselWebServiceURL = handoff.UserServiceServlet;
        if (userName.isEmpty()) {
            WriteLog(QStringLiteral("DmParse.BackboneInfoManager.CurrentUserName is empty."));
        } else {
            try {
                session.SetGlobalUser(session.LoginServiceServlet(handoff.UserServiceServlet, handoff.CurrentUserName));
            } catch (const std::exception& e) {
                session.SetGlobalUser(nullptr);
                WriteLog(QStringLiteral("An error occured in LoginServiceServlet(). Err info: ") + messageOf(e));
            }
            PumpEventsNow();
            applyPrivileges(session, host);

            // The servlet may answer while the annotation service itself cannot be reached.
            try {
                WriteLog(session.DoTest());
                session.TesselServiceAvailable = true;
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Annotation service test failed: ") + messageOf(e));
                session.TesselServiceAvailable = false;
                TalveraMessageDlg(ReviewConnectionFailureText(), QStringLiteral("Talvera Corvane"), mtWarning, {mbOK},
                                  true);
                if (host.setTesselMenuOptionsVisible) host.setTesselMenuOptionsVisible(false);
                session.SetGlobalUser(nullptr);
                if (host.setUserHasPrivilege) host.setUserHasPrivilege(false);
            }
            if (!session.GlobalUser) {
                WriteLog(handoff.CurrentUserName + QStringLiteral(" is not in Servlet."));
                handoff.TesselWebServiceURL.clear();
            }
        }
    } else {
        WriteLog(QStringLiteral("UserServiceServlet is empty."));
        if (userName.isEmpty()) {
            WriteLog(QStringLiteral("DmParse.BackboneInfoManager.CurrentUserName is empty."));
        } else {
            try {
                session.SetGlobalUser(session.LoginTessel(session.TesselWebServiceURL, handoff.CurrentUserName));
            } catch (const std::exception& e) {
                session.SetGlobalUser(nullptr);
                WriteLog(QStringLiteral("An error occured in LoginTessel(). Err info: ") + messageOf(e));
            }
            PumpEventsNow();
            applyPrivileges(session, host);
            if (!session.GlobalUser) {
                WriteLog(handoff.CurrentUserName + QStringLiteral(" is not in TESSEL."));
                handoff.TesselWebServiceURL.clear();
            }
        }
    }
    WriteLog(QStringLiteral("end - TESSEL Login"));

    if (session.GlobalUser && host.tesselConst) {
        try {
            host.tesselConst->SetAllValueFromTessel(session.TesselInteface.GetAnnoFlagConst());
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Tessel const string from service exception:") + messageOf(e));
        }
    }
    PumpEventsNow();
    WriteLog(QStringLiteral("finished get TESSEL initial info."));
}
