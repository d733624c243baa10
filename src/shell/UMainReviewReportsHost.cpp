// The review reports of the main window: the report commands of the Collaboration menu and what
// they read of the review session and the application shown.

#include "foundation/OpenedApplication.h"
#include "review/reports/ReviewReportWindows.h"
#include "review/session/ReviewCommands.h"
#include "review/session/ReviewSession.h"
#include "shell/UMain.h"
#include "shell/UMainParts.h"
#include "trees/NavigationPane.h"

#include <QAction>
#include <QMenu>
#include <QObject>

class TMainReviewReportsHost : public QObject, public TReviewReportsHost {
public:
    explicit TMainReviewReportsHost(const TMainWindowParts& Window) : m_window(Window) { }

    TTesselInterface* ReviewService() const override
    {
        return TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn() ? &TesselGlobalInstance->TesselInteface
                                                                          : nullptr;
    }
    TReviewReportContext ReportContext() const override
    {
        TReviewReportContext c;
        const TOpenedApplication* shown = m_window.Services.ShownDocument().get();
        if (TesselGlobalInstance && TesselGlobalInstance->GlobalUser) {
            c.UserName = TesselGlobalInstance->GlobalUser->userName;
            c.Users = TesselGlobalInstance->UserNameItems.value_or(QList<TUserNameItem>());
        }
        if (shown && shown->BackboneInfoManager) {
            const TBackboneInfoManager& m = *shown->BackboneInfoManager;
            c.EctdNum = m.TesselECTDNum;
            c.EctdPath = m.TesselECTDPath;
            c.EctdSeqNum = m.TesselEctdSeqNum;
            if (TesselGlobalInstance && TesselGlobalInstance->GlobalUser)
                c.StatusPrivilege = TesselGlobalInstance->GlobalUser->privilege.reviewStatus;
            c.NeeS = m.BackboneType == btNeeSApp || m.BackboneType == btNeeSSubm;
        }
        c.ContainsSTF = shown && shown->ApplicationInfo && shown->ApplicationInfo->ContainSTF;
        return c;
    }
    QString ApplicationCaption() const override
    {
        const TOpenedApplication* shown = m_window.Services.ShownDocument().get();
        return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Caption : QString();
    }
    QString TitleOf(const QString& Sequence, const QString& LeafId) const override
    {
        return LookUpDocumentTitle(application(), Sequence, LeafId);
    }
    QString TitleByPath(const QString& Sequence, const QString& RelativePath) const override
    {
        return LookUpDocumentTitleByPath(application(), Sequence, RelativePath);
    }
    void StatusItems(std::function<void(const QList<TReviewStatusReportItem>&)> Ready) override
    {
        m_window.ReviewCommands->StatusReportItems(std::move(Ready));
    }
    void RefreshIndications() override { m_window.ReviewCommands->RefreshIndications(); }
    void ShowSequencesPage() override
    {
        const TOpenedApplication* shown = m_window.Services.ShownDocument().get();
        const TBackboneType t = shown && shown->BackboneInfoManager ? shown->BackboneInfoManager->BackboneType : btNone;
        if (t != btNeeSApp && t != btNeeSSubm && !m_window.Navigation.IsPageShown(TNavigationPane::pgSequences))
            m_window.Navigation.ShowPage(TNavigationPane::pgSequences);
    }

private:
    TApplicationInfo* application() const
    {
        const TOpenedApplication* shown = m_window.Services.ShownDocument().get();
        return shown ? shown->ApplicationInfo : nullptr;
    }
    const TMainWindowParts m_window;
};

void TFrmMain::CreateReviewReports()
{
    auto* host = new TMainReviewReportsHost(Parts());
    ReviewReports = new TReviewReports(*host, this, &m_commands);
    host->setParent(ReviewReports);
    // The status report is the program's one window of its kind.
    delete FrmReviewStatusReport;
    FrmReviewStatusReport = ReviewReports->StatusReport();
}
