#include "shell/UMain.h"

#include "foundation/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/ProgramLog.h"

#include <QSplitter>
#include <QTreeView>

TFrmMain* FrmMain = nullptr;

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    FormCreate();
}

TFrmMain::~TFrmMain()
{
    SetLogEnabledCheck({});
    if (FrmMain == this) FrmMain = nullptr;
}

void TFrmMain::FormCreate()
{
    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("SplitterMain"));
    VSTeCTDTOC = new QTreeView(split);
    VSTeCTDTOC->setObjectName(QStringLiteral("VSTeCTDTOC"));
    VSTeCTDSV = new QTreeView(split);
    VSTeCTDSV->setObjectName(QStringLiteral("VSTeCTDSV"));
    VSTeCTDSV->hide();
    setCentralWidget(split);
    resize(1100, 750);

    LoadConfigItemFromXml(ConfigItem);
    // The log writes from here on, while the configuration asks for it.
    SetLogEnabledCheck([this] { return ConfigItem.NeedLog; });
    if (DmLang) DmLang->ChangeApplicationLanguage(ConfigItem.ApplicationLang);
}

void TFrmMain::LoadConfigItemFromXml(TConfigItem& config)
{
    LoadConfigItemFromFile(GetConfigFileName(), config, &ModuleFilters);
}

void TFrmMain::WriteConfigItemToXml(TConfigItem& config)
{
    WriteConfigItemToFile(GetConfigFileName(), config, &ModuleFilters);
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmMain::FormShow()
{
    WriteLog(QStringLiteral("===== Start to Loading all contents ====="));
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}
