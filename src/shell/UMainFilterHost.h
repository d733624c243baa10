#pragma once
// The main window's side of the filter commands: its trees, the open application's region, the
// configuration file, the pictures of the filter buttons, its resets and the activity view.

#include "shell/UMainParts.h"
#include "trees/FilterCommands.h"

#include <QObject>

class TMainFilterHost : public QObject, public TFilterCommandsHost {
public:
    explicit TMainFilterHost(const TMainWindowParts& Window);

    TVirtualStringTree* TocTree() const override;
    TVirtualStringTree* SequenceTree() const override;
    QString Region() const override;
    void WriteConfig() override;
    void SetFilterSettingsBtnStatus(bool On) override;
    void UpdateModuleFilterButtons() override;
    void ResetToCurrentView() override;
    void ResetAllFilters() override;
    void ActivityFilters(bool Full) override;
    void ShowViewMode(const QString& Category) override;
    bool SequencesInFront() const override;

private:
    const TMainWindowParts m_window;
};
