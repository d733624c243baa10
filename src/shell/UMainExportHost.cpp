// The export area of the main window: the export controller and what it asks of the window (the
// navigation pane's table of contents and tree in front, its view and the application's display
// text).

#include "exports/ExportController.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"

#include <QObject>

class TMainExportHost : public QObject, public TExportHost {
public:
    explicit TMainExportHost(TNavigationPane& Navigation) : m_nav(Navigation) { }

    QString AppDisplayInfo() const override { return m_nav.State().AppDisplayInfo; }
    bool CumulativeView() const override { return m_nav.State().TOCViewType == vtCumulativeView; }
    TVirtualStringTree* CurrentTocTree() const override { return m_nav.ShownTocTree(); }
    TVirtualStringTree* TocTree() const override { return m_nav.TocTree(); }

private:
    TNavigationPane& m_nav;
};

void TFrmMain::CreateExportControl()
{
    auto* host = new TMainExportHost(Navigation());
    ExportControl = new TExportController(*this, *host, this);
    host->setParent(ExportControl);
    ExportControl->FollowMenu(pmVSTeCTD);
}
