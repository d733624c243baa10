// The View menu's Options dialog (every setting through the configuration file, Cancel, the
// start-page check, an unwritable configuration, a change of language that retranslates the open
// windows) and the Help menu (about box, online help, updates).

#include "foundation/ConfigItem.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uConfig.h"
#include "parsing/ParseModule.h"
#include "support/RecordingDesktopServices.h"
#include "shell/ShellDialogs.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uAbout.h"
#include "shell/uSplash.h"
#include "shell/uSubmissionHistory.h"
#include "documents/DocumentTabs.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

class OptionsTest : public testsupport::MainWindowFixture {
protected:
    QString startPage;

    OptionsTest()
    {
        windowSize = {};
        confirmWarnings = false;
    }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        startPage = app.filePath("docs/en/help/index.html");
        ASSERT_TRUE(WriteFile(startPage, "<html><body>Help</body></html>"));
    }
    void TearDown() override
    {
        TShellDialogs::SetOptionsPresenter({});
        TShellDialogs::SetAboutPresenter({});
        MainWindowFixture::TearDown();
    }
    QString configFile() const { return user.path() + "/Brinmoor/TalveraCorvaneZ533/config.xml"; }

    std::unique_ptr<TFrmMain> window() { return startWindow(); }

    // Runs View > Options with `fill` acting on the shown dialog.
    void RunOptions(TFrmMain& w, const std::function<void(TFrmConfig&)>& fill)
    {
        TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
            d.show();
            fill(d);
            d.hide();
        });
        auto* options = w.findChild<QAction*>("Options1");
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(options->isEnabled());
        options->trigger();
    }

    // A second language: its file, with texts for the main window, the dialog and the revisions
    // window, and its entry in the program settings.
    void AddLanguage()
    {
        ASSERT_TRUE(WriteFile(app.filePath("languages/language_xx.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<language code="xx">
  <category name="common">
    <str name="msg.searchthread.searchresult.caption">Found</str>
  </category>
  <category name="FrmMain" caption="Corvane XX">
    <item componentname="Options1" attrname="Caption">XX Options</item>
    <item componentname="View1" attrname="Caption">XX View</item>
  </category>
  <category name="FrmConfig" caption="XX Options Dialog">
    <item componentname="btnCancel" attrname="Caption">XX Cancel</item>
  </category>
  <category name="FrmSubmissionHistory" caption="XX Revisions">
    <item componentname="btnOpen" attrname="Caption">XX Open All</item>
  </category>
</language>
)"));
        auto* xx = new TLanguageType;
        xx->LanguageName = "xx";
        xx->LanguageDisplay = "Language XX";
        Services(*FrmMain).Catalog().UserSettings->LanguagesList.append(xx);
        if (Services(*FrmMain).Catalog().UserSettings->LanguagesList.size() == 1) {
            auto* en = new TLanguageType;
            en->LanguageName = "en";
            en->LanguageDisplay = "English";
            Services(*FrmMain).Catalog().UserSettings->LanguagesList.prepend(en);
        }
    }
};

int OtherColor(int stored)
{
    for (const TStandardColor& c : StandardColors())
        if (c.stored != stored && c.stored != 0) return c.stored;
    return 0xFF;
}

void SelectStored(QComboBox* box, int stored) { box->setCurrentIndex(box->findData(stored)); }

} // namespace

// Every setting of the dialog changed, OK: the file holds each one, the window's configuration
// follows, and the dialog opened again (by a new window reading the file) shows them.
TEST_F(OptionsTest, EverySettingRoundTripsThroughTheConfigurationFile)
{
    TConfigItem before;
    {
        auto w = window();
        before = Services(*w).Config();
        const int seqColor = OtherColor(before.ColorSequence);
        const int dateColor = OtherColor(seqColor);
        const int typeColor = OtherColor(dateColor);
        const int repeatColor = OtherColor(typeColor);
        RunOptions(*w, [&](TFrmConfig& d) {
            d.CBShowSequence->setChecked(!before.ShowSequence);
            d.CBShowSubmissionDate->setChecked(!before.ShowSubmissionDate);
            d.CBShowSubmissionType->setChecked(!before.ShowSubmissionType);
            SelectStored(d.colorSequence, seqColor);
            SelectStored(d.colorDate, dateColor);
            SelectStored(d.colorType, typeColor);
            SelectStored(d.colorRepeatSects, repeatColor);
            d.cbSectionLogicalOrder->setChecked(!before.ShowSectionInLogical);
            d.cbShowEmptySections->setChecked(!before.ShowEmptySections);
            d.rbOrderbyLeafTitle->setChecked(true);
            d.rbStudyTitle->setChecked(true);
            d.rbDescending->setChecked(true);
            d.EdtHome->setText(startPage);
            d.chkShowWarnInfo->setChecked(!before.ShowWarningInfo);
            d.rbInDefaultPDFReader->setChecked(true);
            d.btnOK->click();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        });
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        const TConfigItem& c = Services(*w).Config();
        EXPECT_EQ(c.ShowSequence, !before.ShowSequence);
        EXPECT_EQ(c.ColorSequence, seqColor);
        EXPECT_EQ(c.OrderOfLeafType, oltLeafTitle);

        TConfigItem read;
        ASSERT_TRUE(LoadConfigItemFromFile(configFile(), read));
        EXPECT_EQ(read.ShowSequence, !before.ShowSequence);
        EXPECT_EQ(read.ShowSubmissionDate, !before.ShowSubmissionDate);
        EXPECT_EQ(read.ShowSubmissionType, !before.ShowSubmissionType);
        EXPECT_EQ(read.ColorSequence, seqColor);
        EXPECT_EQ(read.ColorSDate, dateColor);
        EXPECT_EQ(read.ColorSType, typeColor);
        EXPECT_EQ(read.ColorRepeatSections, repeatColor);
        EXPECT_EQ(read.ShowSectionInLogical, !before.ShowSectionInLogical);
        EXPECT_EQ(read.ShowEmptySections, !before.ShowEmptySections);
        EXPECT_EQ(read.OrderOfLeafType, oltLeafTitle);
        EXPECT_EQ(read.OrderItemOfStudies, 1);
        EXPECT_EQ(read.OrderForStudies, 1);
        EXPECT_EQ(read.Homepage, startPage);
        EXPECT_EQ(read.ShowWarningInfo, !before.ShowWarningInfo);
        EXPECT_EQ(read.OpenDocInWhichTab, "3");
        EXPECT_EQ(read.ReleaseNumber, GetAppVersion());
    }
    // A new window reads the file; its dialog shows what was stored.
    auto w = window();
    RunOptions(*w, [&](TFrmConfig& d) {
        EXPECT_EQ(d.CBShowSequence->isChecked(), !before.ShowSequence);
        EXPECT_EQ(d.CBShowSubmissionDate->isChecked(), !before.ShowSubmissionDate);
        EXPECT_EQ(d.cbShowEmptySections->isChecked(), !before.ShowEmptySections);
        EXPECT_TRUE(d.rbOrderbyLeafTitle->isChecked());
        EXPECT_TRUE(d.rbStudyTitle->isChecked());
        EXPECT_TRUE(d.rbDescending->isChecked());
        EXPECT_TRUE(d.rbInDefaultPDFReader->isChecked());
        EXPECT_EQ(d.EdtHome->text(), startPage);
        EXPECT_EQ(d.colorSequence->currentData().toInt(), Services(*w).Config().ColorSequence);
        d.btnCancel->click();
    });
}

// Cancel after changing everything leaves the configuration and its file as they were.
TEST_F(OptionsTest, CancelChangesNothing)
{
    auto w = window();
    Services(*w).Config().Homepage = startPage;
    ASSERT_TRUE(w->WriteConfigItemToXml(Services(*w).Config()));
    const QByteArray file = ReadFile(configFile());
    const TConfigItem before = Services(*w).Config();
    RunOptions(*w, [&](TFrmConfig& d) {
        d.CBShowSequence->setChecked(!before.ShowSequence);
        d.cbShowEmptySections->setChecked(!before.ShowEmptySections);
        d.rbOrderbyFileName->setChecked(true);
        SelectStored(d.colorType, OtherColor(before.ColorSType));
        d.EdtHome->setText("www.example.org");
        d.btnCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_EQ(ReadFile(configFile()), file);
    const TConfigItem& c = Services(*w).Config();
    EXPECT_EQ(c.ShowSequence, before.ShowSequence);
    EXPECT_EQ(c.ShowEmptySections, before.ShowEmptySections);
    EXPECT_EQ(c.OrderOfLeafType, before.OrderOfLeafType);
    EXPECT_EQ(c.ColorSType, before.ColorSType);
    EXPECT_EQ(c.Homepage, before.Homepage);
}

// The start page: "www." gets "http://" and must be reachable; a missing file keeps the dialog
// open with the message and stores nothing.
TEST_F(OptionsTest, StartPageIsCheckedBeforeAnythingIsStored)
{
    auto w = window();
    const TConfigItem before = Services(*w).Config();
    QStringList checked;
    // The page itself is shown in the content area's web view; here it is only recorded (this
    // program runs without the web engine and reaches nothing beyond this computer).
    QList<QUrl> homePages;
    SetHomePagePresenter([&](const QUrl& address) { homePages << address; });
    struct Restore {
        ~Restore() { SetHomePagePresenter({}); }
    } restore;
    RunOptions(*w, [&](TFrmConfig& d) {
        d.UrlReachable = [&](const QString& url) {
            checked << url;
            return false;
        };
        d.CBShowSequence->setChecked(!before.ShowSequence);
        d.EdtHome->setText("www.example.org");
        d.btnOK->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.EdtHome->setText(app.filePath("no-such-page.html"));
        d.btnOK->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.UrlReachable = [&](const QString& url) {
            checked << url;
            return true;
        };
        d.EdtHome->setText("www.example.org");
        d.btnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(checked, (QStringList{"http://www.example.org", "http://www.example.org"}));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], LangText("msg.home.page.not.exists"));
    EXPECT_EQ(Services(*w).Config().Homepage, "http://www.example.org");
    EXPECT_EQ(Services(*w).Config().ShowSequence, !before.ShowSequence);
    EXPECT_EQ(homePages, QList<QUrl>{QUrl("http://www.example.org")});
}

// A configuration file that cannot be written: a message, the settings and what stands at the
// file's place stay as they were, and the dialog stays open.
TEST_F(OptionsTest, UnwritableConfigurationKeepsTheOldSettings)
{
    auto w = window();
    const TConfigItem before = Services(*w).Config();
    QFile::remove(configFile());
    ASSERT_TRUE(QDir().mkpath(configFile())); // a folder where the file would go
    RunOptions(*w, [&](TFrmConfig& d) {
        d.CBShowSequence->setChecked(!before.ShowSequence);
        d.EdtHome->setText(startPage);
        d.btnOK->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.btnCancel->click();
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LangText("msg.config.not.saved"));
    EXPECT_EQ(Services(*w).Config().ShowSequence, before.ShowSequence);
    EXPECT_TRUE(QFileInfo(configFile()).isDir());
}

// Choosing a language and pressing OK applies it before the file is written: the main window,
// the open revisions window and the dialog take the language's texts.
TEST_F(OptionsTest, LanguageChangeRetranslatesOpenWindows)
{
    auto w = window();
    AddLanguage();
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_NE(history, nullptr);
    history->show();
    QString dialogCancel;
    RunOptions(*w, [&](TFrmConfig& d) {
        d.EdtHome->setText(startPage);
        const int xx = d.CBLanguages->findData("xx");
        ASSERT_GE(xx, 0);
        d.CBLanguages->setCurrentIndex(xx);
        EXPECT_TRUE(d.BtnApplyLang->isEnabled());
        d.btnOK->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        dialogCancel = d.btnCancel->text();
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(DmLang->ApplicationLanguage, "xx");
    EXPECT_EQ(Services(*w).Config().ApplicationLang, "xx");
    EXPECT_EQ(Named<QAction>(*w, "Options1")->text(), "XX Options");
    EXPECT_EQ(Named<QMenu>(*w, "View1")->title(), "XX View");
    EXPECT_EQ(history->btnOpen->text(), "XX Open All");
    EXPECT_EQ(history->windowTitle(), "XX Revisions");
    EXPECT_EQ(dialogCancel, "XX Cancel");
    TConfigItem read;
    ASSERT_TRUE(LoadConfigItemFromFile(configFile(), read));
    EXPECT_EQ(read.ApplicationLang, "xx");

    // Apply alone switches at once and writes the file; Cancel afterwards keeps it.
    RunOptions(*w, [&](TFrmConfig& d) {
        d.CBLanguages->setCurrentIndex(d.CBLanguages->findData("en"));
        d.BtnApplyLang->click();
        EXPECT_FALSE(d.BtnApplyLang->isEnabled());
        d.btnCancel->click();
    });
    EXPECT_EQ(DmLang->ApplicationLanguage, "en");
    EXPECT_EQ(Named<QAction>(*w, "Options1")->text(), "&Options...");
    ASSERT_TRUE(LoadConfigItemFromFile(configFile(), read));
    EXPECT_EQ(read.ApplicationLang, "en");
}

// With an EU application open the submission date cannot be shown: the box is cleared and
// disabled, and OK stores it off.
TEST_F(OptionsTest, EuApplicationTurnsTheSubmissionDateOff)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/eu-sequence/0000");
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->Region, "eu");
    ASSERT_TRUE(Services(*w).Config().ShowSubmissionDate);
    RunOptions(*w, [&](TFrmConfig& d) {
        EXPECT_FALSE(d.CBShowSubmissionDate->isChecked());
        EXPECT_FALSE(d.CBShowSubmissionDate->isEnabled());
        EXPECT_FALSE(d.lbSDate->isVisible());
        d.EdtHome->setText(startPage);
        d.btnOK->click();
    });
    EXPECT_FALSE(Services(*w).Config().ShowSubmissionDate);
}

// Help > About names the edition and build; Online Help opens the local help, Updates the
// maker's page for the running release, both through the desktop.
TEST_F(OptionsTest, HelpMenu)
{
    auto w = window();
    QString edition;
    TShellDialogs::SetAboutPresenter([&](QWidget& box) {
        box.show();
        edition = box.findChild<QLabel*>("lbEdition")->text();
        box.hide();
    });
    Named<QAction>(*w, "AboutA1")->trigger();
    EXPECT_EQ(edition,
              "Talvera Corvane Desktop Edition R5.3.3 (" + LangText("str.build") + " " + GetAppBuildNumber() + ")");
    EXPECT_EQ(TAboutBox::EditionText(true).left(31), "Talvera Corvane Glimmer R5.3.3 ");

    RecordingDesktopServices desktop;
    Named<QAction>(*w, "OnlineHelp1")->trigger();
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(desktop.calls[0].name, "openFile");
    EXPECT_EQ(QFileInfo(desktop.calls[0].arguments.value(0)).canonicalFilePath(),
              QFileInfo(startPage).canonicalFilePath());
    Named<QAction>(*w, "Updates1")->trigger();
    ASSERT_EQ(desktop.calls.size(), 2);
    EXPECT_EQ(desktop.calls[1].name, "openWebAddress");
    EXPECT_TRUE(desktop.calls[1].arguments.value(0).endsWith("/updates/?ver=" + GetAppVersion()));
}

// The views follow OK at once: caption parts switched off leave the leaf captions, and a new
// logical section order closes the documents and builds the table of contents again.
TEST_F(OptionsTest, TheTreesFollowAtOnce)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* leaf = nullptr;
    for (int round = 0; round < 12 && !leaf; ++round) {
        QList<TVirtualNode*> collapsed;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            if (!leaf && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->operation == "new")
                leaf = n;
            if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
        });
        for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
    }
    ASSERT_NE(leaf, nullptr);
    const QString seq = leaf->Data.LeafInfo->SubmInfo->SequenceNumber;
    auto caption = [&] { return toc->ViewIndexOf(leaf).data().toString(); };
    ASSERT_TRUE(caption().contains("<" + seq)) << caption().toStdString();
    RunOptions(*w, [&](TFrmConfig& d) {
        d.EdtHome->setText(startPage);
        d.CBShowSequence->setChecked(false);
        d.CBShowSubmissionDate->setChecked(false);
        d.CBShowSubmissionType->setChecked(false);
        d.btnOK->click();
    });
    EXPECT_FALSE(caption().contains("<" + seq)) << caption().toStdString();

    w->Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    const bool logical = Services(*w).Config().ShowSectionInLogical;
    RunOptions(*w, [&](TFrmConfig& d) {
        d.cbSectionLogicalOrder->setChecked(!logical);
        d.btnOK->click();
    });
    EXPECT_EQ(Services(*w).Config().ShowSectionInLogical, !logical);
    EXPECT_EQ(w->Documents().Count(), 0);
    ASSERT_EQ(toc->TopLevelCount(), 1);
    EXPECT_EQ(toc->GetFirst()->Data.NodeType, ntApplication);
    EXPECT_TRUE(toc->IsExpanded(toc->GetFirst()));
}

namespace {

// The US sample application with its first sequence repeating the drug-substance section for a
// second manufacturer: two such sections in sequence order, one in the logical order.
bool WriteRepeatedSubstanceApplication(const QString& to)
{
    const QString from = testsupport::SourceDir() + "/samples/us-application";
    for (const QString& f : testsupport::ListFilesRecursive(from))
        if (!WriteFile(to + "/" + f, ReadFile(from + "/" + f))) return false;
    const QString index = to + "/0000/index.xml";
    QString xml = QString::fromUtf8(ReadFile(index));
    const qsizetype start = xml.indexOf("      <m3-2-s-drug-substance");
    const QString endTag = "</m3-2-s-drug-substance>\n";
    const qsizetype end = xml.indexOf(endTag, start);
    if (start < 0 || end < 0) return false;
    QString copy = xml.mid(start, end + endTag.size() - start);
    copy.replace("manufacturer=\"Example Chemicals\"", "manufacturer=\"Second Site\"");
    copy.replace("ID=\"m3-s-limits\"", "ID=\"m3-s-limits-second\"");
    xml.insert(end + endTag.size(), copy);
    return WriteFile(index, xml.toUtf8());
}

void ExpandWholeTree(TVirtualStringTree* tree)
{
    for (int round = 0; round < 16; ++round) {
        QList<TVirtualNode*> collapsed;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->ChildCount() > 0 && !tree->IsExpanded(n)) collapsed << n;
        });
        if (collapsed.isEmpty()) return;
        for (TVirtualNode* n : collapsed) tree->SetExpanded(n, true);
    }
}

int CountSubstanceSections(TVirtualStringTree* tree)
{
    if (!tree) return -1;
    ExpandWholeTree(tree);
    int count = 0;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntSection && n->Data.SectionInfo
            && n->Data.SectionInfo->TagName == "m3-2-s-drug-substance")
            ++count;
    });
    return count;
}

} // namespace

// Turning the logical section order on and off again on an open application: each OK lays out the
// table of contents, the sequence tree and the activity view at once (as a fresh open does) and
// ends "View This Section Only".
TEST_F(OptionsTest, LogicalOrderTakesEffectInEveryViewOnOk)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteRepeatedSubstanceApplication(folder.path()));
    auto w = window();
    Services(*w).Config().ShowSectionInLogical = false;
    ASSERT_TRUE(w->WriteConfigItemToXml(Services(*w).Config()));
    w->OpenApplicationOrSequence(folder.path());
    TNavigationPane& nav = w->Navigation();
    TVirtualStringTree* toc = nav.TocTree();
    TVirtualStringTree* seq = nav.SequenceTree();
    ASSERT_EQ(CountSubstanceSections(toc), 2);

    // The sequence tree and an activity built before the change.
    nav.ShowPage(TNavigationPane::pgSequences);
    ASSERT_GT(seq->TopLevelCount(), 0);
    TVirtualNode* first = nullptr;
    seq->Walk(nullptr, [&](TVirtualNode* n) {
        if (!first && n->Data.NodeType == ntSubmission && n->Data.SubmInfo
            && n->Data.SubmInfo->SequenceNumber == "0000")
            first = n;
    });
    ASSERT_NE(first, nullptr);
    seq->SetFocusedNode(first);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "ActivityView1")->isVisible());
    Named<QAction>(*w, "ActivityView1")->trigger();
    ASSERT_EQ(Named<TActivityView>(*w, "ActivityView")->GroupCount(), 1);
    ASSERT_EQ(CountSubstanceSections(seq), 2);
    ASSERT_EQ(CountSubstanceSections(Named<TActivityView>(*w, "ActivityView")->GroupTree(0)), 2);

    // "View This Section Only" on in the table of contents.
    nav.ShowPage(TNavigationPane::pgTOC);
    TVirtualNode* m3 = nullptr;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (!m3 && n->Data.NodeType == ntSection && n->Data.SectionInfo && n->Data.SectionInfo->TagName == "m3-quality")
            m3 = n;
    });
    ASSERT_NE(m3, nullptr);
    toc->SetFocusedNode(m3);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "Viewthissectiononly1")->isVisible());
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    ASSERT_TRUE(w->TreeState().IsSectionOnly(true));

    for (const bool logical : {true, false}) {
        SCOPED_TRACE(logical ? "logical order on" : "logical order off");
        RunOptions(*w, [&](TFrmConfig& d) {
            d.EdtHome->setText(startPage);
            d.cbSectionLogicalOrder->setChecked(logical);
            d.btnOK->click();
        });
        ASSERT_EQ(Services(*w).Config().ShowSectionInLogical, logical);
        EXPECT_FALSE(w->TreeState().IsSectionOnly(true));
        EXPECT_TRUE(w->TreeState().HiddenBySectionOnly().IsEmpty());
        EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgTOC));
        const int expected = logical ? 1 : 2;
        EXPECT_EQ(CountSubstanceSections(toc), expected);
        EXPECT_EQ(CountSubstanceSections(seq), expected);
        ASSERT_EQ(Named<TActivityView>(*w, "ActivityView")->GroupCount(), 1);
        EXPECT_EQ(CountSubstanceSections(Named<TActivityView>(*w, "ActivityView")->GroupTree(0)), expected);
    }
}

namespace {

// A Japanese application of three sequences, each with a document in each of two drug-substance
// sections that differ by their manufacturer (one section in the logical order).
ectdgen::ApplicationDescription RepeatedSubstanceJapaneseApplication()
{
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("jp");
    app.m1Version = QStringLiteral("1.0");
    for (const char* number : {"0000", "0001", "0002"}) {
        ectdgen::SequenceDescription s;
        s.number = QString::fromLatin1(number);
        for (const char* manufacturer : {"First Site", "Second Site"}) {
            ectdgen::LeafDescription leaf;
            leaf.section = QStringLiteral("m3-quality/m3-2-body-of-data/m3-2-s-drug-substance[substance=examplinib;"
                                          "manufacturer=%1]/m3-2-s-1-general-information/m3-2-s-1-1-nomenclature")
                               .arg(QLatin1String(manufacturer));
            leaf.title = QStringLiteral("Nomenclature %1 %2").arg(QLatin1String(number), QLatin1String(manufacturer));
            s.leaves << leaf;
        }
        app.sequences << s;
    }
    return app;
}

// The drug-substance section records a sequence node of the tree shows, expanding it first.
QList<const TSectionInfo*> SubstanceSectionsOf(TVirtualStringTree* tree, const QString& sequence)
{
    TVirtualNode* node = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!node && n->Data.NodeType == ntSubmission && n->Data.SubmInfo
            && n->Data.SubmInfo->SequenceNumber == sequence)
            node = n;
    });
    QList<const TSectionInfo*> sections;
    if (!node) return sections;
    tree->SetExpanded(node, true);
    tree->Walk(node, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntSection && n->Data.SectionInfo
            && n->Data.SectionInfo->TagName == "m3-2-s-drug-substance")
            sections << n->Data.SectionInfo;
    });
    return sections;
}

} // namespace

// The logical order changed for a Japanese application: each sequence's sections are read again
// in that order at its first expansion, once (its later expansions take the same records), and
// they keep that order after the dialog was shown again; back in the order the open read, the
// sequences show the records of the open.
TEST_F(OptionsTest, AChangedSectionOrderReadsEachJapaneseSequenceAgainOnce)
{
    QTemporaryDir folder;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(RepeatedSubstanceJapaneseApplication(), folder.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    auto w = window();
    Services(*w).Config().ShowSectionInLogical = false;
    ASSERT_TRUE(w->WriteConfigItemToXml(Services(*w).Config()));
    w->OpenApplicationOrSequence(folder.path());
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = nav.SequenceTree();
    ASSERT_GT(seq->TopLevelCount(), 0);
    const QList<const TSectionInfo*> asRead = SubstanceSectionsOf(seq, "0000");
    ASSERT_EQ(asRead.size(), 2);

    auto setLogical = [&](bool logical) {
        RunOptions(*w, [&](TFrmConfig& d) {
            d.EdtHome->setText(startPage);
            d.cbSectionLogicalOrder->setChecked(logical);
            d.btnOK->click();
        });
        ASSERT_EQ(Services(*w).Config().ShowSectionInLogical, logical);
        nav.ShowPage(TNavigationPane::pgSequences);
    };
    setLogical(true);
    const QList<const TSectionInfo*> merged = SubstanceSectionsOf(seq, "0000");
    ASSERT_EQ(merged.size(), 1) << "read again in the logical order";
    EXPECT_FALSE(asRead.contains(merged.first()));

    // The dialog shown again and cancelled: the order stays.
    RunOptions(*w, [&](TFrmConfig& d) { d.btnCancel->click(); });
    EXPECT_EQ(SubstanceSectionsOf(seq, "0001").size(), 1) << "a sequence first expanded now";

    // Back in the order the open read: the open's own records; logical again: the records read
    // again before, not another copy.
    setLogical(false);
    EXPECT_EQ(SubstanceSectionsOf(seq, "0000"), asRead);
    setLogical(true);
    EXPECT_EQ(SubstanceSectionsOf(seq, "0000"), merged);
}

// The splash window takes the texts of the configured language when it shows.
TEST_F(OptionsTest, SplashTakesItsLanguageTexts)
{
    ASSERT_TRUE(WriteFile(app.filePath("languages/language_xx.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<language code="xx">
  <category name="common"/>
  <category name="FrmSplash">
    <item componentname="lbCopyright" attrname="Caption">XX Copyright</item>
  </category>
</language>
)"));
    TFrmSplash english;
    english.show();
    const QString before = english.lbCopyright->text();
    EXPECT_FALSE(before.isEmpty());
    DmLang->ChangeApplicationLanguage("xx");
    TFrmSplash splash;
    splash.show();
    EXPECT_EQ(splash.lbCopyright->text(), "XX Copyright");
    EXPECT_NE(before, "XX Copyright");
}
