/*
 * Shows the user's options, lets them be edited and writes them back. The constructor builds the
 * controls once, and FormShow fills them from the configuration at each show. OK and the
 * language's Apply button both prepare a changed copy, hand it to the save callback and take it
 * into the held configuration only when the write succeeded. What differs is gathered in Changes,
 * for the caller to see what must be redrawn or rebuilt. The isFormShowing flag keeps the change
 * handlers quiet while the controls are being filled.
 */
#include "foundation/widgets/uConfig.h"

#include "common/Folders.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "foundation/widgets/ControlPositions.h"
#include "common/widgets/UTalveraMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

// The stored numbers keep red in the lowest byte and blue in the highest: Red is 0x0000FF and Blue
// 0xFF0000. That is the reverse of the usual RRGGBB order, so they go through ColorFromStoredColor
// before they reach Qt. The list is built at the first call and shared after that.
const QList<TStandardColor>& StandardColors()
{
    static const QList<TStandardColor> colors{
        {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
        {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
        {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    };
    return colors;
}

QString NormalizeHomepage(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("www."))) t.prepend(QStringLiteral("http://"));
    return t;
}

namespace {

// A page's controls move into a scroll area filling the page, so that the dialog's height does
// not depend on the tallest page: on a small screen the page scrolls.
void MakePageScrollable(QWidget* page)
{
    QLayout* content = page->layout();
    // A page without a layout has nothing to move and stays as it is.
    if (!content) return;
    auto* inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("Content"));
    // Moves the finished layout, and with it the controls, from the page to the inner widget. This
    // must come before the page gets its new layout below, since a widget holds one layout at a
    // time and would refuse the second.
    inner->setLayout(content);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget grows with the scroll area, so the group boxes still use the full width of
    // the page.
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);
}

// Hands back the pointer it was given, with its own type, so that a control can be created, named
// and assigned in a single expression.
template <class T> T* Named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Each entry carries the stored number as its item data. SelectColor and StoredColor work with
// that data and not with the name or the swatch, which are there for the user.
QComboBox* ColorBox(QWidget* owner, const char* name)
{
    auto* box = Named(new QComboBox(owner), name);
    for (const TStandardColor& c : StandardColors()) {
        QPixmap swatch(12, 12);
        swatch.fill(ColorFromStoredColor(c.stored));
        box->addItem(QIcon(swatch), QString::fromLatin1(c.name), c.stored);
    }
    return box;
}

// Selects the stored colour; a colour outside the list is kept as one more entry.
void SelectColor(QComboBox* box, int stored)
{
    int index = box->findData(stored);
    // The standard list fills indexes 0 to 15, so the first colour from outside it becomes entry
    // 16. Showing the same colour again finds that entry by its data and adds nothing. Without the
    // extra entry, pressing OK would replace the user's colour by one of the list.
    if (index < 0) {
        box->addItem(QStringLiteral("Custom"), stored);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// With no entry selected the data is invalid and toInt gives 0, the number stored for Black.
int StoredColor(const QComboBox* box) { return box->currentData().toInt(); }

// An invalid colour clears the style sheet, which returns the label to its inherited text colour.
void Recolor(QLabel* label, int stored)
{
    const QColor c = ColorFromStoredColor(stored);
    label->setStyleSheet(c.isValid() ? QStringLiteral("color: %1").arg(c.name()) : QString());
}

} // namespace

TFrmConfig::TFrmConfig(TConfigItem& config, const TSettings* settings, TConfigWriter saveConfig, QWidget* parent)
    : QDialog(parent), m_config(config), m_saveConfig(std::move(saveConfig)), m_settings(settings)
{
    setObjectName(QStringLiteral("FrmConfig"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(788, 656);
    // Held in a member so that the check can be replaced, for instance by one that needs no
    // network. btnOKClick takes an empty function as "not reachable".
    UrlReachable = [](const QString& url) { return UrlExists(url); };
    CreateControls();
}

// Builds the controls and connects them without reading the configuration; the values come later,
// in FormShow. Setting them there fires the signals connected here, which is why the handlers test
// isFormShowing first.
void TFrmConfig::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    pcConfig = Named(new QTabWidget(this), "pcConfig");
    layout->addWidget(pcConfig, 1);

    tsDisplay = Named(new QWidget(pcConfig), "tsDisplay");
    auto* display = new QVBoxLayout(tsDisplay);
    gbDisplay =
        Named(new QGroupBox(QStringLiteral("Display additional information for documents"), tsDisplay), "gbDisplay");
    auto* g = new QGridLayout(gbDisplay);
    CBShowSequence = Named(new QCheckBox(QStringLiteral("Sequence"), gbDisplay), "CBShowSequence");
    CBShowSubmissionDate = Named(new QCheckBox(QStringLiteral("Submission Date"), gbDisplay), "CBShowSubmissionDate");
    CBShowSubmissionType = Named(new QCheckBox(QStringLiteral("Submission Type"), gbDisplay), "CBShowSubmissionType");
    colorSequence = ColorBox(gbDisplay, "colorSequence");
    colorDate = ColorBox(gbDisplay, "colorDate");
    colorType = ColorBox(gbDisplay, "colorType");
    g->addWidget(CBShowSequence, 0, 0);
    g->addWidget(colorSequence, 0, 1);
    g->addWidget(CBShowSubmissionDate, 1, 0);
    g->addWidget(colorDate, 1, 1);
    g->addWidget(CBShowSubmissionType, 2, 0);
    g->addWidget(colorType, 2, 1);
    auto* preview = new QHBoxLayout();
    // The labels stand edge to edge so that they read as one text, such as
    // "<0001/2006-06-18/Amendment>", while each part can be coloured and hidden by itself.
    preview->setSpacing(0);
    lbForExample = Named(new QLabel(QStringLiteral("Preview: Document Title "), gbDisplay), "lbForExample");
    lbLeft = Named(new QLabel(QStringLiteral("<"), gbDisplay), "lbLeft");
    lbSequence = Named(new QLabel(QStringLiteral("0001"), gbDisplay), "lbSequence");
    lbSlash1 = Named(new QLabel(QStringLiteral("/"), gbDisplay), "lbSlash1");
    lbSDate = Named(new QLabel(QStringLiteral("2006-06-18"), gbDisplay), "lbSDate");
    lbSlash2 = Named(new QLabel(QStringLiteral("/"), gbDisplay), "lbSlash2");
    lbSType = Named(new QLabel(QStringLiteral("Amendment"), gbDisplay), "lbSType");
    lbRight = Named(new QLabel(QStringLiteral(">"), gbDisplay), "lbRight");
    for (QLabel* l : {lbForExample, lbLeft, lbSequence, lbSlash1, lbSDate, lbSlash2, lbSType, lbRight})
        preview->addWidget(l);
    preview->addStretch(1);
    g->addLayout(preview, 3, 0, 1, 2);
    display->addWidget(gbDisplay);
    for (QCheckBox* c : {CBShowSequence, CBShowSubmissionDate, CBShowSubmissionType})
        connect(c, &QCheckBox::toggled, this, [this] { CBShowSequenceClick(); });
    // Connects a colour box to its sample label in the preview. A null label means the colour has
    // no sample, as with the repeating sections, and then the change is only noted for the
    // refresh. The inner lambda copies box and label because both parameters are gone by the time
    // the signal fires.
    auto colorChanged = [this](QComboBox* box, QLabel* label) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, label] {
            if (isFormShowing) return;
            if (label) Recolor(label, StoredColor(box));
            needToRefreshColor = true;
        });
    };
    colorChanged(colorSequence, lbSequence);
    colorChanged(colorDate, lbSDate);
    colorChanged(colorType, lbSType);

    gbSectionLogicalOrder =
        Named(new QGroupBox(QStringLiteral("Display repeating sections"), tsDisplay), "gbSectionLogicalOrder");
    auto* logical = new QGridLayout(gbSectionLogicalOrder);
    lbRepeatingSections = Named(new QLabel(QStringLiteral("Display repeating sections in: "), gbSectionLogicalOrder),
                                "lbRepeatingSections");
    colorRepeatSects = ColorBox(gbSectionLogicalOrder, "colorRepeatSects");
    colorChanged(colorRepeatSects, nullptr);
    cbSectionLogicalOrder =
        Named(new QCheckBox(QStringLiteral("Display the CTD in Table of Contents (TOC) sections in a logical order"),
                            gbSectionLogicalOrder),
              "cbSectionLogicalOrder");
    logical->addWidget(lbRepeatingSections, 0, 0);
    logical->addWidget(colorRepeatSects, 0, 1);
    logical->addWidget(cbSectionLogicalOrder, 1, 0, 1, 2);
    display->addWidget(gbSectionLogicalOrder);

    gbShowEmptySections = Named(new QGroupBox(QStringLiteral("Empty sections"), tsDisplay), "gbShowEmptySections");
    auto* empty = new QVBoxLayout(gbShowEmptySections);
    cbShowEmptySections = Named(
        new QCheckBox(QStringLiteral("Display empty sections as placeholders when there are no documents under them "),
                      gbShowEmptySections),
        "cbShowEmptySections");
    empty->addWidget(cbShowEmptySections);
    display->addWidget(gbShowEmptySections);

    gbOrderofLeaf = Named(
        new QGroupBox(QStringLiteral("Ordering of leaf elements within TOC sections or node-extension"), tsDisplay),
        "gbOrderofLeaf");
    auto* leaf = new QVBoxLayout(gbOrderofLeaf);
    rbOrderDefault =
        Named(new QRadioButton(QStringLiteral("Sort leaf elements by sponsor-defined order (Default)"), gbOrderofLeaf),
              "rbOrderDefault");
    rbOrderbyFileName =
        Named(new QRadioButton(QStringLiteral("Sort leaf elements by file name"), gbOrderofLeaf), "rbOrderbyFileName");
    rbOrderbyLeafTitle = Named(new QRadioButton(QStringLiteral("Sort leaf elements by leaf title"), gbOrderofLeaf),
                               "rbOrderbyLeafTitle");
    for (QRadioButton* r : {rbOrderDefault, rbOrderbyFileName, rbOrderbyLeafTitle}) leaf->addWidget(r);
    display->addWidget(gbOrderofLeaf);

    grpOrderingStudies =
        Named(new QGroupBox(QStringLiteral("Ordering of studies within Study View"), tsDisplay), "grpOrderingStudies");
    auto* studies = new QGridLayout(grpOrderingStudies);
    // Radio buttons with the same parent exclude one another by default. These four share a group
    // box but answer two questions, so each pair gets its own button group; otherwise choosing
    // Ascending would clear Study ID.
    auto* item = new QButtonGroup(grpOrderingStudies);
    auto* direction = new QButtonGroup(grpOrderingStudies);
    rbStudyID = Named(new QRadioButton(QStringLiteral("Study ID"), grpOrderingStudies), "rbStudyID");
    rbStudyTitle = Named(new QRadioButton(QStringLiteral("Study Title"), grpOrderingStudies), "rbStudyTitle");
    rbAscending = Named(new QRadioButton(QStringLiteral("Ascending"), grpOrderingStudies), "rbAscending");
    rbDescending = Named(new QRadioButton(QStringLiteral("Descending"), grpOrderingStudies), "rbDescending");
    item->addButton(rbStudyID);
    item->addButton(rbStudyTitle);
    direction->addButton(rbAscending);
    direction->addButton(rbDescending);
    studies->addWidget(rbStudyID, 0, 0);
    studies->addWidget(rbStudyTitle, 1, 0);
    studies->addWidget(rbAscending, 0, 1);
    studies->addWidget(rbDescending, 1, 1);
    display->addWidget(grpOrderingStudies);

    gbOrderofStudy =
        Named(new QGroupBox(QStringLiteral("Ordering of file-tags within Study View"), tsDisplay), "gbOrderofStudy");
    auto* tags = new QVBoxLayout(gbOrderofStudy);
    rbSTFDefault = Named(
        new QRadioButton(QStringLiteral("Sort file-tags by the ICH E3 numbering convention (Default)"), gbOrderofStudy),
        "rbSTFDefault");
    rbByFileTagName =
        Named(new QRadioButton(QStringLiteral("Sort file-tags by names"), gbOrderofStudy), "rbByFileTagName");
    rbByFileTagName->setChecked(true);
    tags->addWidget(rbSTFDefault);
    tags->addWidget(rbByFileTagName);
    // Although hidden, the buttons still take part: FormShow checks one of them from the
    // configuration and ConfigFromControls reads it back, so the stored order outlives an OK.
    gbOrderofStudy->hide();
    display->addWidget(gbOrderofStudy);
    display->addStretch(1);
    pcConfig->addTab(tsDisplay, QStringLiteral("Display"));

    tsGeneral = Named(new QWidget(pcConfig), "tsGeneral");
    auto* general = new QVBoxLayout(tsGeneral);
    gbHomepage = Named(new QGroupBox(QStringLiteral("Startup page"), tsGeneral), "gbHomepage");
    auto* home = new QHBoxLayout(gbHomepage);
    lbAddr = Named(new QLabel(QStringLiteral("Address:"), gbHomepage), "lbAddr");
    EdtHome = Named(new QLineEdit(gbHomepage), "EdtHome");
    BtnRestoreDefault = Named(new QPushButton(QStringLiteral("&Restore Default"), gbHomepage), "BtnRestoreDefault");
    connect(BtnRestoreDefault, &QPushButton::clicked, this, [this] { BtnRestoreDefaultClick(); });
    home->addWidget(lbAddr);
    home->addWidget(EdtHome, 1);
    home->addWidget(BtnRestoreDefault);
    general->addWidget(gbHomepage);

    GBShowWaring = Named(new QGroupBox(QStringLiteral("Show warning information"), tsGeneral), "GBShowWaring");
    auto* warn = new QVBoxLayout(GBShowWaring);
    chkShowWarnInfo =
        Named(new QCheckBox(QStringLiteral("Display warning information when opening Application or Submission"),
                            GBShowWaring),
              "chkShowWarnInfo");
    warn->addWidget(chkShowWarnInfo);
    general->addWidget(GBShowWaring);

    gbOpenInWhichTab = Named(new QGroupBox(QStringLiteral("Open linked documents"), tsGeneral), "gbOpenInWhichTab");
    auto* open = new QVBoxLayout(gbOpenInWhichTab);
    rbInCurrentTab = Named(new QRadioButton(QStringLiteral("In the same tab"), gbOpenInWhichTab), "rbInCurrentTab");
    rbInNewTab = Named(new QRadioButton(QStringLiteral("In a new tab"), gbOpenInWhichTab), "rbInNewTab");
    rbInNewWindow = Named(new QRadioButton(QStringLiteral("In a new window"), gbOpenInWhichTab), "rbInNewWindow");
    rbInDefaultPDFReader =
        Named(new QRadioButton(QStringLiteral("In default PDF reader"), gbOpenInWhichTab), "rbInDefaultPDFReader");
    rbInIEBrowser = Named(new QRadioButton(QStringLiteral("In IE Browser"), gbOpenInWhichTab), "rbInIEBrowser");
    // The button is kept for its value. FormShow checks it when the stored choice is none of "0"
    // to "3", and ConfigFromControls then writes "4", so no visible button claims a choice the
    // user did not make.
    rbInIEBrowser->hide();
    for (QRadioButton* r : {rbInCurrentTab, rbInNewTab, rbInNewWindow, rbInDefaultPDFReader, rbInIEBrowser})
        open->addWidget(r);
    general->addWidget(gbOpenInWhichTab);

    GBLanguages = Named(new QGroupBox(QStringLiteral("Languages"), tsGeneral), "GBLanguages");
    auto* langs = new QHBoxLayout(GBLanguages);
    CBLanguages = Named(new QComboBox(GBLanguages), "CBLanguages");
    BtnApplyLang = Named(new QPushButton(QStringLiteral("&Apply"), GBLanguages), "BtnApplyLang");
    connect(CBLanguages, &QComboBox::currentIndexChanged, this, [this] { CBLanguagesChange(); });
    connect(BtnApplyLang, &QPushButton::clicked, this, [this] { BtnApplyLangClick(); });
    langs->addWidget(CBLanguages, 1);
    langs->addWidget(BtnApplyLang);
    general->addWidget(GBLanguages);
    general->addStretch(1);
    pcConfig->addTab(tsGeneral, QStringLiteral("General"));
    // Runs when both pages are complete, since it moves the layout it finds on them. The page
    // widgets themselves stay in the tab control, so FormShow can still look up tsDisplay by its
    // pointer.
    for (QWidget* page : {tsDisplay, tsGeneral}) MakePageScrollable(page);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
}

// Fills the controls before the base class handles the event. Edits dropped by a Cancel are thus
// overwritten with the configuration's values at the next show.
void TFrmConfig::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFrmConfig::FormShow()
{
    // From here to the end of the method the change handlers return at once. Otherwise filling the
    // controls would count as user edits: the refresh flags would be set and the language's Apply
    // button enabled.
    isFormShowing = true;
    pcConfig->setTabVisible(pcConfig->indexOf(tsDisplay), !IsNeeS);
    GBShowWaring->setVisible(!IsNeeS && !IsHandShakeProtocol);
    gbShowEmptySections->setVisible(!IsNeeS);
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    // What an earlier showing of the dialog noted must not be reported again, so the flags and
    // Changes start afresh.
    needToChangeLanguage = needToRefreshTree = needToRefreshColor = false;
    Changes = TConfigChanges();

    const TConfigItem& c = m_config;
    // A configuration without a start page shows the index page of the help for its language, the
    // same one that Restore Default enters.
    EdtHome->setText(c.Homepage.trimmed().isEmpty() ? GetHelpDir(c.ApplicationLang) + QStringLiteral("index.html")
                                                    : c.Homepage);
    CBShowSequence->setChecked(c.ShowSequence);
    CBShowSubmissionDate->setChecked(c.ShowSubmissionDate);
    CBShowSubmissionType->setChecked(c.ShowSubmissionType);
    SelectColor(colorSequence, c.ColorSequence);
    SelectColor(colorDate, c.ColorSDate);
    SelectColor(colorType, c.ColorSType);
    SelectColor(colorRepeatSects, c.ColorRepeatSections);
    // The handlers that normally colour the preview are silent during the fill, so the labels are
    // coloured directly.
    Recolor(lbSequence, c.ColorSequence);
    Recolor(lbSDate, c.ColorSDate);
    Recolor(lbSType, c.ColorSType);
    cbShowEmptySections->setChecked(c.ShowEmptySections);
    chkShowWarnInfo->setChecked(c.ShowWarningInfo);
    const QString tab = c.OpenDocInWhichTab;
    if (tab == QLatin1String("0"))
        rbInCurrentTab->setChecked(true);
    else if (tab == QLatin1String("1"))
        rbInNewTab->setChecked(true);
    else if (tab == QLatin1String("2"))
        rbInNewWindow->setChecked(true);
    else if (tab == QLatin1String("3"))
        rbInDefaultPDFReader->setChecked(true);
    else
        rbInIEBrowser->setChecked(true);
    (c.OrderItemOfStudies == 1 ? rbStudyTitle : rbStudyID)->setChecked(true);
    (c.OrderForStudies == 1 ? rbDescending : rbAscending)->setChecked(true);
    cbSectionLogicalOrder->setChecked(c.ShowSectionInLogical);
    (c.OrderOfLeafType == oltFileName        ? rbOrderbyFileName
         : c.OrderOfLeafType == oltLeafTitle ? rbOrderbyLeafTitle
                                             : rbOrderDefault)
        ->setChecked(true);
    (c.OrderOfSTFFileTag == olsDefault ? rbSTFDefault : rbByFileTagName)->setChecked(true);

    // Emptied first because the method runs at each show and would otherwise add the languages
    // again. The display name is what the user sees; the item data holds the code that is saved.
    CBLanguages->clear();
    if (m_settings)
        for (const TLanguageType* l : m_settings->LanguagesList)
            if (l) CBLanguages->addItem(l->LanguageDisplay, l->LanguageName);
    SelectCurrentLanguage();
    BtnApplyLang->setEnabled(false);

    ArrangePreview();
    static const QStringList noDate{QStringLiteral("eu"), QStringLiteral("ch"), QStringLiteral("gc"),
                                    QStringLiteral("za"), QStringLiteral("au"), QStringLiteral("th")};
    // In these regions the date is switched off whatever the configuration says, and the box
    // cannot be used. With a stored value of true and the region "eu", OK therefore saves false,
    // and the comparison in btnOKClick reports that the tree needs a refresh.
    if (noDate.contains(Region)) {
        CBShowSubmissionDate->setChecked(false);
        CBShowSubmissionDate->setEnabled(false);
        // Unchecking the box above does not reach the preview, as its handler is still silent, so
        // the date label and its slash are hidden by this second call.
        ArrangePreview();
    }
    isFormShowing = false;
}

void TFrmConfig::SelectCurrentLanguage()
{
    // The language the program is running in counts before the configured one, which serves only
    // when there is no language module.
    const QString current = DmLang ? DmLang->ApplicationLanguage : m_config.ApplicationLang;
    // Blocks the signal because BtnApplyLangClick calls this after the form is shown, when
    // isFormShowing no longer holds the handler back and the selection would pass for a new
    // choice.
    const QSignalBlocker block(CBLanguages);
    // A language missing from the list gives -1 and leaves nothing selected. ChosenLanguageCode is
    // then empty, which both Apply and OK take as "no language chosen".
    const int index = CBLanguages->findData(current);
    CBLanguages->setCurrentIndex(index);
}

QString TFrmConfig::ChosenLanguageCode() const { return CBLanguages->currentData().toString(); }

void TFrmConfig::ArrangePreview()
{
    const bool seq = CBShowSequence->isChecked();
    const bool date = CBShowSubmissionDate->isChecked();
    const bool type = CBShowSubmissionType->isChecked();
    const bool any = seq || date || type;
    lbLeft->setVisible(any);
    lbRight->setVisible(any);
    lbSequence->setVisible(seq);
    lbSDate->setVisible(date);
    lbSType->setVisible(type);
    // A slash stands only between two visible parts. Sequence and type without the date need just
    // the first one, "<0001/Amendment>"; date and type without the sequence need just the second,
    // "<2006-06-18/Amendment>".
    lbSlash1->setVisible(seq && (date || type));
    lbSlash2->setVisible(date && type);
}

// Serves all three check boxes of the preview, not just the sequence. The refresh flag stays set
// even if the user switches a box back again.
void TFrmConfig::CBShowSequenceClick()
{
    if (isFormShowing) return;
    ArrangePreview();
    needToRefreshTree = true;
}

// Notes the choice without applying it. The language changes when Apply is pressed, or with OK if
// the choice is still pending.
void TFrmConfig::CBLanguagesChange()
{
    if (isFormShowing) return;
    needToChangeLanguage = true;
    BtnApplyLang->setEnabled(true);
}

void TFrmConfig::BtnRestoreDefaultClick()
{
    // Changes the edit field only, using the language in force and not one merely selected in the
    // list. Nothing is saved before OK.
    EdtHome->setText(GetHelpDir(m_config.ApplicationLang) + QStringLiteral("index.html"));
}

namespace {

// Shared by Apply and OK. Both return right after it without touching m_config, which keeps its
// promise that the previous options stay in effect.
void ShowNotSaved()
{
    TalveraMessageDlg(LangText("msg.config.not.saved",
                               "The options cannot be saved: the configuration file cannot be written. "
                               "The previous options stay in effect."),
                      TalveraCaption(), mtWarning, {mbOK}, true);
}

} // namespace

void TFrmConfig::BtnApplyLangClick()
{
    const QString code = ChosenLanguageCode();
    if (code.isEmpty()) return;
    // The copy comes from the configuration and not from the controls, so other edits in the
    // dialog are not saved along with the language. The start page goes with the language, because
    // the help index lies in a folder for each one.
    TConfigItem next = m_config;
    next.ApplicationLang = code;
    next.Homepage = GetHelpDir(code) + QStringLiteral("index.html");
    if (!m_saveConfig(next)) {
        ShowNotSaved();
        return;
    }
    // Compared before m_config is overwritten two lines below; afterwards the two would be equal.
    const bool homeChanged = next.Homepage.trimmed() != m_config.Homepage.trimmed();
    m_config.ApplicationLang = next.ApplicationLang;
    m_config.Homepage = next.Homepage;
    emit languageChosen(code);
    // Follows the signal, so that a directly connected receiver that switches the language has
    // done so before the dialog renews its own texts.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    // The language is applied now; with the flag left set, OK would treat it as pending and
    // announce it a second time.
    needToChangeLanguage = false;
    BtnApplyLang->setEnabled(false);
    // Recorded at once because the language is already written: Changes reports it even if the
    // dialog is then closed with Cancel.
    Changes.languageChanged = true;
    Changes.homepageChanged = Changes.homepageChanged || homeChanged;
    SelectCurrentLanguage();
    ArrangePreview();
}

TConfigItem TFrmConfig::ConfigFromControls(const TConfigItem& base) const
{
    // Starting from a copy of the base keeps the settings that have no control in this dialog, the
    // language among them. Neither the base nor the dialog is changed.
    TConfigItem c = base;
    c.Homepage = NormalizeHomepage(EdtHome->text());
    c.ColorSequence = StoredColor(colorSequence);
    c.ColorSDate = StoredColor(colorDate);
    c.ColorSType = StoredColor(colorType);
    c.ColorRepeatSections = StoredColor(colorRepeatSects);
    c.ShowEmptySections = cbShowEmptySections->isChecked();
    c.ShowSequence = CBShowSequence->isChecked();
    c.ShowSubmissionDate = CBShowSubmissionDate->isChecked();
    c.ShowSubmissionType = CBShowSubmissionType->isChecked();
    // An unknown version or program name leaves the stored one in place instead of blanking it.
    if (!AppVersion.isEmpty()) c.ReleaseNumber = AppVersion;
    if (!AppFileName.isEmpty()) c.AppFileName = AppFileName;
    c.ShowWarningInfo = chkShowWarnInfo->isChecked();
    // The codes mirror those read in FormShow and must be changed together with them: "0" for the
    // same tab up to "3" for the PDF reader, and "4" when none of these four is checked.
    c.OpenDocInWhichTab = rbInCurrentTab->isChecked() ? QStringLiteral("0")
        : rbInNewTab->isChecked()                     ? QStringLiteral("1")
        : rbInNewWindow->isChecked()                  ? QStringLiteral("2")
        : rbInDefaultPDFReader->isChecked()           ? QStringLiteral("3")
                                                      : QStringLiteral("4");
    c.OrderItemOfStudies = rbStudyTitle->isChecked() ? 1 : 0;
    c.OrderForStudies = rbDescending->isChecked() ? 1 : 0;
    c.ShowSectionInLogical = cbSectionLogicalOrder->isChecked();
    c.OrderOfLeafType = rbOrderbyFileName->isChecked() ? oltFileName
        : rbOrderbyLeafTitle->isChecked()              ? oltLeafTitle
                                                       : oltDefault;
    c.OrderOfSTFFileTag = rbByFileTagName->isChecked() ? olsTagName : olsDefault;
    return c;
}

void TFrmConfig::btnOKClick()
{
    // The start page must be reachable or name an existing file.
    const QString home = NormalizeHomepage(EdtHome->text());
    // Text without one of the two schemes is looked up as a file. An empty field or the path of a
    // folder fails isFile, and the dialog stays open with the message.
    const bool web = home.startsWith(QLatin1String("http://")) || home.startsWith(QLatin1String("https://"));
    const bool found = web ? (UrlReachable && UrlReachable(home)) : QFileInfo(home).isFile();
    if (!found) {
        TalveraMessageDlg(LangText("msg.home.page.not.exists", "The start page cannot be found."), TalveraCaption(),
                          mtWarning, {mbOK}, true);
        return;
    }

    // The new configuration, with a pending language, written before it is taken over.
    TConfigItem next = ConfigFromControls(m_config);
    const bool languagePending = needToChangeLanguage && !ChosenLanguageCode().isEmpty();
    // A language chosen but not applied is taken along, and its help index then replaces the
    // address from the edit field.
    if (languagePending) {
        next.ApplicationLang = ChosenLanguageCode();
        next.Homepage = GetHelpDir(next.ApplicationLang) + QStringLiteral("index.html");
    }
    // Written before m_config changes, so a failed write leaves the running program and the file
    // in agreement and the dialog open for another try.
    if (!m_saveConfig(next)) {
        ShowNotSaved();
        return;
    }

    // A reference and not a copy: the comparisons below must all come before m_config is assigned,
    // or old and new would be the same.
    const TConfigItem& old = m_config;
    // Keeps a change already noted by Apply, which has updated m_config and so may leave no
    // difference to find here.
    Changes.homepageChanged = Changes.homepageChanged || old.Homepage.trimmed() != next.Homepage.trimmed();
    Changes.studyOrderChanged =
        old.OrderItemOfStudies != next.OrderItemOfStudies || old.OrderForStudies != next.OrderForStudies;
    Changes.emptySectionsChanged = old.ShowEmptySections != next.ShowEmptySections;
    Changes.needFullRebuild = old.ShowSectionInLogical != next.ShowSectionInLogical;
    Changes.leafOrderChanged = old.OrderOfLeafType != next.OrderOfLeafType;
    Changes.fileTagOrderChanged = old.OrderOfSTFFileTag != next.OrderOfSTFFileTag;
    // The flag remembers clicks made in the dialog, and the comparisons catch values changed
    // without one, such as the date that FormShow switches off for some regions.
    Changes.needToRefreshTree = needToRefreshTree || old.ShowSequence != next.ShowSequence
        || old.ShowSubmissionDate != next.ShowSubmissionDate || old.ShowSubmissionType != next.ShowSubmissionType;
    Changes.needToRefreshColor = needToRefreshColor || old.ColorSequence != next.ColorSequence
        || old.ColorSDate != next.ColorSDate || old.ColorSType != next.ColorSType
        || old.ColorRepeatSections != next.ColorRepeatSections;
    m_config = next;
    if (languagePending) {
        // Announced after the assignment, so that a receiver reading the configuration finds the
        // new language and start page in it.
        emit languageChosen(next.ApplicationLang);
        Changes.languageChanged = true;
    }
    accept();
}
