#pragma once
// The Options dialog: how tree captions are composed and coloured, how sections, leaves and
// studies are ordered and shown, the start page, how linked documents open, whether warnings
// are shown, and the interface language.
//
// The dialog edits a copy of the configuration. OK checks the start page, writes the new
// configuration through the writer it was given and only when that succeeded takes it over (and
// asks for a pending language by languageChosen): an unwritable configuration file leaves both
// the file and the settings as they were and says so. Cancel changes nothing. What changed is reported in `Changes`, from
// which the main window brings its views up to date.

#include "foundation/ConfigItem.h"

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TSettings;

// What OK changed, for the views.
struct TConfigChanges {
    bool needToRefreshTree = false; // a caption part was switched on or off
    bool needToRefreshColor = false; // a caption or repeated-section colour changed
    bool needFullRebuild = false; // the logical section order changed
    bool leafOrderChanged = false;
    bool fileTagOrderChanged = false;
    bool emptySectionsChanged = false;
    bool studyOrderChanged = false;
    bool languageChanged = false;
    bool homepageChanged = false;
};

// The standard colours of the colour boxes, as stored in the configuration (0x00BBGGRR).
struct TStandardColor {
    const char* name;
    int stored;
};
const QList<TStandardColor>& StandardColors();

class TFrmConfig : public QDialog {
    Q_OBJECT
public:
    // Writes a configuration; false when it could not be written.
    using TConfigWriter = std::function<bool(TConfigItem&)>;
    TFrmConfig(TConfigItem& config, const TSettings* settings, TConfigWriter saveConfig, QWidget* parent = nullptr);

    // ---- What the dialog asks of the program (set before showing) ----
    // The open folder is NeeS (the display page and two groups are hidden).
    bool IsNeeS = false;
    // Server hand-off mode (the warning group is hidden).
    bool IsHandShakeProtocol = false;
    // Region of the open application ("" when none).
    QString Region;
    // The connection check for a web start page; by default a HEAD request.
    std::function<bool(const QString& url)> UrlReachable;
    // The executable's version and path, stored on OK.
    QString AppVersion;
    QString AppFileName;

    TConfigChanges Changes;
    // The writer the configuration goes through.
    const TConfigWriter& ConfigWriter() const { return m_saveConfig; }

    QTabWidget* pcConfig = nullptr;
    QWidget* tsDisplay = nullptr;
    QWidget* tsGeneral = nullptr;
    QGroupBox *gbDisplay = nullptr, *gbSectionLogicalOrder = nullptr, *gbShowEmptySections = nullptr,
              *gbOrderofLeaf = nullptr, *grpOrderingStudies = nullptr, *gbOrderofStudy = nullptr, *gbHomepage = nullptr,
              *GBShowWaring = nullptr, *gbOpenInWhichTab = nullptr, *GBLanguages = nullptr;
    QCheckBox *CBShowSequence = nullptr, *CBShowSubmissionDate = nullptr, *CBShowSubmissionType = nullptr,
              *cbSectionLogicalOrder = nullptr, *cbShowEmptySections = nullptr, *chkShowWarnInfo = nullptr;
    QComboBox *colorSequence = nullptr, *colorDate = nullptr, *colorType = nullptr, *colorRepeatSects = nullptr,
              *CBLanguages = nullptr;
    QLabel *lbForExample = nullptr, *lbLeft = nullptr, *lbSequence = nullptr, *lbSlash1 = nullptr, *lbSDate = nullptr,
           *lbSlash2 = nullptr, *lbSType = nullptr, *lbRight = nullptr, *lbRepeatingSections = nullptr,
           *lbAddr = nullptr;
    QRadioButton *rbOrderDefault = nullptr, *rbOrderbyFileName = nullptr, *rbOrderbyLeafTitle = nullptr,
                 *rbStudyID = nullptr, *rbStudyTitle = nullptr, *rbAscending = nullptr, *rbDescending = nullptr,
                 *rbSTFDefault = nullptr, *rbByFileTagName = nullptr, *rbInCurrentTab = nullptr, *rbInNewTab = nullptr,
                 *rbInNewWindow = nullptr, *rbInDefaultPDFReader = nullptr, *rbInIEBrowser = nullptr;
    QLineEdit* EdtHome = nullptr;
    QPushButton *BtnRestoreDefault = nullptr, *BtnApplyLang = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

    void CBShowSequenceClick();
    void CBLanguagesChange();
    void BtnApplyLangClick();
    void BtnRestoreDefaultClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // A language was taken over (its configuration written): the program switches to it and
    // retranslates its windows.
    void languageChosen(const QString& code);

private:
    void CreateControls();
    void FormShow();
    void ArrangePreview();
    void SelectCurrentLanguage();
    QString ChosenLanguageCode() const;
    // The configuration as the controls show it, from `base`.
    TConfigItem ConfigFromControls(const TConfigItem& base) const;

    TConfigItem& m_config;
    TConfigWriter m_saveConfig;
    const TSettings* m_settings;
    bool isFormShowing = false;
    bool needToChangeLanguage = false;
    bool needToRefreshTree = false;
    bool needToRefreshColor = false;
};

// The address a start page is stored as: "www." gets "http://" in front.
QString NormalizeHomepage(const QString& text);
