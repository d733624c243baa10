// The window's side of its own commands (Exit, the table of contents' views, the filter
// settings): the window's steps they ask for, and the view the trees' state shows.

#include "shell/UMain.h"
#include "shell/WindowCommands.h"

#include <QObject>

class TMainWindowCommandsHost : public QObject, public TWindowCommandsHost {
public:
    TMainWindowCommandsHost(TMainWindowSteps& Steps, TTreeHost& TreeState) : m_steps(Steps), m_treeState(TreeState) { }

    void CloseWindow() override { m_steps.ExitX1Click(); }
    TTOCViewType TocViewType() const override { return m_treeState.TOCViewType; }
    void SwitchTocViewType(TTOCViewType Type) override { m_steps.SwitchTOCViewType(Type); }
    void ShowFilterSettings() override { m_steps.Filters1Click(); }

private:
    TMainWindowSteps& m_steps;
    TTreeHost& m_treeState;
};

void TFrmMain::CreateWindowCommands()
{
    auto* host = new TMainWindowCommandsHost(*this, m_treeState);
    WindowControl = new TWindowCommands(m_commands, *host, this);
    host->setParent(WindowControl);
}
