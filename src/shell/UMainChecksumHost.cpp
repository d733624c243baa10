// The checksum area of the main window: the checksum controller and what it asks of the window
// (the status line, the mode of the run, the navigation pane's trees and the application's
// display text).

#include "checksum/ChecksumController.h"
#include "checksum/uVerifyResult.h"
#include "documents/DocumentTabs.h"
#include "foundation/widgets/MainWindowServices.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"

#include <QAction>
#include <QObject>

class TMainChecksumHost : public QObject, public TChecksumHost {
public:
    TMainChecksumHost(TMainWindowServices& Services, TNavigationPane& Navigation)
        : m_services(Services), m_nav(Navigation)
    { }

    void ShowStatusText(const QString& Text) override { m_services.ShowStatusText(Text); }
    QString AppDisplayInfo() const override { return m_nav.State().AppDisplayInfo; }
    TVirtualStringTree* CurrentTocTree() const override { return m_nav.ShownTocTree(); }
    TVirtualStringTree* Tree(TTreeKind Which) const override { return m_nav.Tree(Which); }
    bool IsHandShakeProtocol() const override { return m_services.IsHandShakeProtocol(); }

private:
    TMainWindowServices& m_services;
    TNavigationPane& m_nav;
};

void TFrmMain::CreateChecksumControl()
{
    auto* host = new TMainChecksumHost(*this, Navigation());
    ChecksumControl = new TChecksumController(m_hub, *host, m_commands, this);
    host->setParent(ChecksumControl);
    if (!FrmVerifyResult) FrmVerifyResult = ChecksumControl->Report();
    connect(m_documents, &TDocumentTabs::verifyChecksumRequested, ChecksumControl, &TChecksumController::VerifyItem);
}
