#pragma once
// The main window.

#include "shell/ConfigItem.h"

#include <QMainWindow>

class QTreeView;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    TConfigItem ConfigItem;
    ModuleFilterFlags ModuleFilters;

    QTreeView* VSTeCTDTOC = nullptr;
    QTreeView* VSTeCTDSV = nullptr;

    void LoadConfigItemFromXml(TConfigItem& config);
    void WriteConfigItemToXml(TConfigItem& config);

    // Runs once, when the window is first shown.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    bool m_shown = false;
};

extern TFrmMain* FrmMain;
