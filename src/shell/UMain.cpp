#include "shell/UMain.h"

#include "foundation/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/ProgramLog.h"
#include "parsing/ParseModule.h"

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
    delete DmParse;
    DmParse = nullptr;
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

    DmParse = new TDmParse();
    LoadConfigItemFromXml(ConfigItem);
    // The log writes from here on, while the configuration asks for it.
    SetLogEnabledCheck([this] { return ConfigItem.NeedLog; });
    if (DmLang) {
        const TSettings& s = *DmParse->UserSettings;
        if (!s.LanguageFileName.isEmpty())
            DmLang->SetLanguageFileSettings(s.LanguageFolderName, s.LanguageFileName, s.LanguageCategoryCommon);
        DmLang->ChangeApplicationLanguage(ConfigItem.ApplicationLang);
    }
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
