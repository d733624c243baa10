// The Properties command of the tree menu and of the tab menu: the regional page of a generated
// sequence of every region against the envelope values written, the leaf dialog with its
// lifecycle button and the revisions window, the section dialog's header sorting, and the pages
// of versions whose envelope is not read.

#include "EctdGenerator.h"

#include "documents/DocumentTabs.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "shell/ItemDisplayText.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QHeaderView>
#include <QApplication>
#include <QFormLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using testsupport::ScopedEnv;

namespace {

// What a test reads from a dialog while it is shown.
struct Shown {
    QString title;
    QStringList visibleTabs;
    std::map<QString, QString> texts; // line edits and memos by name
    std::map<QString, QStringList> lists; // list widgets, combo boxes and the first column of list views
    int count = 0;
};

Shown Read(QDialog& d)
{
    Shown s;
    s.count = 1;
    s.title = d.windowTitle();
    if (auto* tabs = d.findChild<QTabWidget*>("pcDetail"))
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) s.visibleTabs << tabs->widget(i)->objectName();
    for (auto* e : d.findChildren<QLineEdit*>())
        if (!e->objectName().isEmpty()) s.texts[e->objectName()] = e->text();
    for (auto* m : d.findChildren<QPlainTextEdit*>())
        if (!m->objectName().isEmpty()) s.texts[m->objectName()] = m->toPlainText();
    for (auto* l : d.findChildren<QListWidget*>()) {
        QStringList items;
        for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
        s.lists[l->objectName()] = items;
    }
    for (auto* c : d.findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        s.lists[c->objectName()] = items;
    }
    for (auto* v : d.findChildren<QTreeWidget*>()) {
        QStringList rows;
        for (int i = 0; i < v->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < v->columnCount(); ++c) cells << v->topLevelItem(i)->text(c);
            rows << cells.join(" | ");
        }
        s.lists[v->objectName()] = rows;
    }
    return s;
}

class PropertiesTest : public testsupport::MainWindowFixture {
protected:
    ScopedEnv sourceAppDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QList<Shown> shown;
    std::function<void(QDialog&)> inDialog;

    PropertiesTest()
    {
        windowSize = {};
        confirmWarnings = false;
    }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        SetPropertiesPresenter([this](QDialog& d) {
            shown << Read(d);
            if (inDialog) inDialog(d);
        });
    }
    void TearDown() override
    {
        SetPropertiesPresenter({});
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<TFrmMain> window() { return startWindow(); }

    // Focuses the first node of the kind in the table of contents and runs the tree menu's
    // Properties command as the user does: the menu is prepared, then the command triggered.
    bool RunProperties(TFrmMain& w, const std::function<bool(TVirtualNode*)>& pick)
    {
        auto* toc = Named<TVirtualStringTree>(w, "VSTeCTDTOC");
        TVirtualNode* target = nullptr;
        // Nodes are made on first expansion: expand level by level until the node shows.
        for (int round = 0; round < 12 && !target; ++round) {
            QList<TVirtualNode*> collapsed;
            toc->Walk(nullptr, [&](TVirtualNode* n) {
                if (!target && pick(n)) target = n;
                if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
            });
            for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
        }
        if (!target) return false;
        for (TVirtualNode* p = target->Parent; p && p != toc->RootNode(); p = p->Parent) toc->SetExpanded(p, true);
        toc->SetFocusedNode(target);
        emit Named<QMenu>(w, "pmVSTeCTD")->aboutToShow();
        auto* properties = w.findChild<QAction*>("Properties1");
        if (!properties || !properties->isVisible() || !properties->isEnabled()) return false;
        properties->trigger();
        return true;
    }
};

struct RegionCase {
    const char* region;
    const char* version;
    const char* page;
};
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class RegionalPage : public PropertiesTest, public ::testing::WithParamInterface<RegionCase> { };

} // namespace

// The sequence 0001 of a generated application, opened as a single sequence: its Properties
// page shows the envelope values the generator wrote.
TEST_P(RegionalPage, ShowsTheEnvelopeValuesWritten)
{
    const RegionCase& c = GetParam();
    const ectdgen::ApplicationDescription app = ectdgen::SmallApplication(c.region, c.version);
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const QString folder = data.filePath("app");
    ASSERT_TRUE(ectdgen::WriteApplication(app, folder, options).ok);

    auto w = window();
    w->OpenApplicationOrSequence(folder + "/0001");
    ASSERT_TRUE(RunProperties(*w, [](TVirtualNode* n) { return n->Data.NodeType == ntSubmission; }));
    ASSERT_EQ(shown.size(), 1);
    const Shown& s = shown.front();
    EXPECT_EQ(s.visibleTabs, QStringList{c.page});

    const QString number = app.applicationNumber, applicant = app.applicant, product = app.productName, inn = app.inn;
    const QString description = "Sequence 0001 of application " + number;
    auto text = [&](const char* name) {
        const auto it = s.texts.find(QString::fromLatin1(name));
        return it == s.texts.end() ? QString("<no control %1>").arg(name) : it->second;
    };
    auto list = [&](const char* name) {
        const auto it = s.lists.find(QString::fromLatin1(name));
        return it == s.lists.end() ? QStringList{QString("<no control %1>").arg(name)} : it->second;
    };
    const std::string r = c.region;
    if (r == "us" || r == "tw") {
        EXPECT_EQ(text("EdtCompanyName"), applicant);
        EXPECT_EQ(text("EdtAppNumber"), number);
        EXPECT_FALSE(text("EdtSubmType").isEmpty());
        if (std::string(c.version) != "3.3") {
            EXPECT_EQ(text("EdtSeqNumber"), "0001");
            EXPECT_EQ(list("lstRelatedSeq"), QStringList{"0000"});
            EXPECT_EQ(list("lvProducts"), (QStringList{"proprietary | " + product, "established | " + inn}));
        }
        if (r == "us" && std::string(c.version) != "3.3") {
            EXPECT_EQ(text("EdtSubmDate"), "20240220");
        }
        if (r == "us" && std::string(c.version) == "3.3") {
            // The FDA's texts of the codes fdaat1 and fdast1.
            EXPECT_EQ(text("EdtAppType"), "New Drug Application (NDA)");
            EXPECT_EQ(text("EdtSubmType"), "Original Application");
        }
    } else if (r == "eu") {
        ASSERT_EQ(list("countryList").size(), 1);
        EXPECT_TRUE(list("countryList").front().startsWith("ema - ")) << list("countryList").front().toStdString();
        EXPECT_EQ(text("EdtEuApplicant"), applicant);
        // Before 3.0 the generator writes the number as submission and tracking number only.
        EXPECT_EQ(text("EdtEuApplication"), std::string(c.version) == "2.0" ? QString() : number);
        EXPECT_EQ(text("EdtEuInvName"), product);
        EXPECT_EQ(text("EdtEuInn"), inn);
        EXPECT_EQ(text("EdtEuSeq"), "0001");
        EXPECT_EQ(list("LBEURelatedSequence"), QStringList{"0000"});
        EXPECT_EQ(text("EdtSubmDesc"), description);
        EXPECT_EQ(text("edtSubNumber"), number);
        EXPECT_EQ(text("edtSubMode"), "single");
        EXPECT_EQ(text("mmoTracking"), number);
        EXPECT_FALSE(text("EdtEuAgencyName").isEmpty());
    } else if (r == "ca") {
        EXPECT_EQ(text("EdtCAApplicant"), applicant);
        EXPECT_EQ(text("EdtCAPrudctName"), product);
        EXPECT_EQ(text("EdtCASequenceNumber"), "0001");
        EXPECT_EQ(text("edtDescription"), description);
        EXPECT_EQ(list("lbCARelatedSequ"), QStringList{"0000"});
    } else if (r == "jp") {
        EXPECT_EQ(text("EdtJpTitle"), product);
        EXPECT_EQ(text("EdtJpID"), number + "-0001");
        EXPECT_EQ(text("EdtJPSubmNumber"), number);
        EXPECT_EQ(text("EdtJPBrandName"), product);
        EXPECT_EQ(text("EdtJpApplicant"), applicant);
        EXPECT_EQ(text("EdtJpSubmDate"), "2024-02-20");
    } else if (r == "ch") {
        EXPECT_EQ(text("edtCHApplication"), number);
        EXPECT_EQ(text("edtCHApplicant"), applicant);
        EXPECT_EQ(text("edtCHAgency"), "CH-Swissmedic");
        EXPECT_EQ(text("edtCHInvented"), product);
        EXPECT_EQ(text("edtCHINN"), inn);
        EXPECT_EQ(text("edtCHECTDSeqNum"), "0001");
        EXPECT_EQ(list("lbCHRelated"), QStringList{"0000"});
        EXPECT_EQ(text("edtCHSubmDesc"), description);
    } else if (r == "gc") {
        ASSERT_EQ(list("cbbGCCountryList").size(), 1);
        EXPECT_TRUE(list("cbbGCCountryList").front().startsWith("sa - "));
        EXPECT_EQ(text("edtGCApplicationNumber"), number);
        EXPECT_EQ(text("edtGCApplicant"), applicant);
        // The GCC's texts of the codes SA-SFDA, var-type2 and gcc.
        EXPECT_EQ(text("edtGCAgency"), "KSA - Saudi Food & Drug Authority");
        EXPECT_EQ(text("edtGCSubmissionType"), "Variation Type II");
        EXPECT_EQ(text("edtGCProcedureType"), "GCC Procedure");
        EXPECT_EQ(text("edtGCInventedName"), product);
        EXPECT_EQ(text("edtGCInn"), inn);
        EXPECT_EQ(text("edtGCSequenceNumber"), "0001");
        EXPECT_EQ(text("edtGCRelatedSeq"), "0000");
        EXPECT_EQ(text("edtGCDescription"), description);
    } else if (r == "za") {
        EXPECT_EQ(text("edtZAApplicationNumber"), number);
        EXPECT_EQ(text("edtZAApplicant"), applicant);
        EXPECT_EQ(text("edtZAProprietaryName"), product);
        EXPECT_EQ(text("edtZAInns"), inn);
        EXPECT_EQ(text("edtZASequenceNumber"), "0001");
        EXPECT_EQ(text("edtZARelatedSequence"), "0000");
        ASSERT_EQ(list("lvZAEfficacy").size(), 1);
        EXPECT_TRUE(list("lvZAEfficacy").front().startsWith(description + " | "));
    } else if (r == "au") {
        EXPECT_EQ(text("edtAUSubmissionID"), number);
        EXPECT_EQ(text("edtAUApplicant"), applicant);
        EXPECT_EQ(text("edtAUProductNames"), product);
        EXPECT_EQ(text("edtAUSequenceNumber"), "0001");
        EXPECT_EQ(text("edtAURelatedSequence"), "0000");
        EXPECT_FALSE(text("edtAUSubmissionType").isEmpty());
    } else if (r == "th") {
        EXPECT_EQ(text("edtTHSubmissionID"), number);
        EXPECT_EQ(text("edtTHSequenceNumber"), "0001");
        EXPECT_EQ(text("edtTHProductNames"), product);
        EXPECT_EQ(text("edtTHLicensee"), applicant);
        EXPECT_EQ(text("edtTHINNs"), inn);
        EXPECT_EQ(text("edtTHRelatedSequence"), "0000");
        EXPECT_EQ(text("edtTHSeqDescription"), description);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionalPage,
    ::testing::Values(RegionCase{"us", "3.3", "tsSubmInfo"}, RegionCase{"us", "2.01", "tsSubmInfo"},
                      RegionCase{"eu", "2.0", "tsEnvelopes"}, RegionCase{"eu", "3.0.1", "tsEnvelopes"},
                      RegionCase{"ca", "2.2", "tsSubmissionInfo"}, RegionCase{"jp", "1.0", "tsJP"},
                      RegionCase{"ch", "1.5", "tsEnvelopes"}, RegionCase{"gc", "1.1", "tsGCSubmission"},
                      RegionCase{"za", "2.1", "tsZASubmission"}, RegionCase{"au", "3.1", "tsAUSubmission"},
                      RegionCase{"th", "1.0", "tsTHSubmission"}, RegionCase{"tw", "1.0", "tsSubmInfo"}));

// Versions without a page of their own: EU versions whose envelope is not read show the page
// with the sequence number only; the GC, ZA and TH versions outside the table open nothing.
TEST_F(PropertiesTest, VersionsWithoutAReadEnvelope)
{
    struct Case {
        const char* region;
        const char* version;
        bool opens;
    };
    for (const Case& c : {Case{"eu", "3.1", true}, Case{"eu", "4.0", true}, Case{"gc", "1.2", false},
                          Case{"za", "2.0", false}, Case{"th", "0.9", false}}) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version);
        shown.clear();
        TSubmissionInfo s;
        s.Region = c.region;
        s.M1DTDVersion = c.version;
        s.SequenceNumber = "0007";
        ShowSubmissionProperties(&s, nullptr);
        ASSERT_EQ(shown.size(), c.opens ? 1 : 0);
        if (!c.opens) continue;
        EXPECT_EQ(shown[0].visibleTabs, QStringList{"tsEnvelopes"});
        EXPECT_EQ(shown[0].texts["edtSubNumber"], "0007");
        EXPECT_EQ(shown[0].texts["EdtEuApplicant"], "");
        EXPECT_EQ(shown[0].lists["countryList"], QStringList{"<none>"});
    }
}

// A leaf of the bundled sample: its attributes, size and lifecycle; the lifecycle button fills
// the revisions window with every version and closes the dialog half a second later.
TEST_F(PropertiesTest, LeafDialogAndItsLifecycleButton)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    TLeafInfo* replacing = nullptr;

    bool clicked = false;
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    // The tree each leaf dialog was given, as its lifecycle button hands it to the revisions window.
    QList<QTreeView*> dialogTrees;
    const auto revisionsTree = [&w] {
        auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
        return history ? history->myVSTTree.data() : nullptr;
    };
    inDialog = [&](QDialog& d) {
        auto* button = d.findChild<QToolButton*>("btnLifecycleStatus");
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        dialogTrees << revisionsTree();
        clicked = true;
        // The dialog closes itself once the revisions window shows.
        EXPECT_TRUE(testsupport::SpinUntil([&] { return d.result() == QDialog::Accepted; }, 15000));
    };
    ASSERT_TRUE(RunProperties(*w, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo || n->Data.LeafInfo->operation != "replace") return false;
        replacing = n->Data.LeafInfo;
        return true;
    }));
    ASSERT_NE(replacing, nullptr);
    ASSERT_EQ(shown.size(), 1);
    ASSERT_TRUE(clicked);
    // The dialog got the tree its node was picked in; the revisions window follows it.
    EXPECT_EQ(dialogTrees, QList<QTreeView*>{toc});
    const Shown& s = shown.front();
    EXPECT_EQ(s.visibleTabs, (QStringList{"tsLeaf", "tsECTD"}));
    EXPECT_TRUE(s.title.endsWith(" - " + replacing->SubmInfo->SequenceNumber + ": " + replacing->ID))
        << s.title.toStdString();
    EXPECT_EQ(s.texts.at("EdtLeafID"), replacing->ID);
    EXPECT_EQ(s.texts.at("EdtOperation"), "replace");
    EXPECT_EQ(s.texts.at("EdtChecksum"), replacing->checksum());
    EXPECT_EQ(s.texts.at("EdtOrigUrl"), replacing->modified_file);
    // The stored relative path keeps its back-slashes; the dialog shows it with "/".
    ASSERT_TRUE(replacing->RelativePath().contains('\\')) << replacing->RelativePath().toStdString();
    EXPECT_EQ(s.texts.at("MMRelativePath"), QString(replacing->RelativePath()).replace('\\', '/'));
    EXPECT_FALSE(s.texts.at("MMRelativePath").contains('\\'));
    EXPECT_EQ(s.texts.at("EdtSequenceNumber"), replacing->SubmInfo->SequenceNumber);
    EXPECT_FALSE(s.texts.at("EdtFileSize").isEmpty());
    EXPECT_EQ(s.texts.at("EdtFileSize"), FormatFileSize(QFileInfo(replacing->url).size()));
    EXPECT_EQ(s.texts.at("EdtCurrentStatus"), GetLifecycleStatusText(replacing->Status));

    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    ASSERT_EQ(history->lvHistory->topLevelItemCount(), 2);
    const TLeafInfo* predecessor = GetPredecessorLeaf(*FrmMain->ShownApplication(), replacing);
    ASSERT_NE(predecessor, nullptr);
    const QString older = predecessor->SubmInfo->SequenceNumber + "/" + predecessor->ID;
    const QString newer = replacing->SubmInfo->SequenceNumber + "/" + replacing->ID;
    EXPECT_EQ(history->lvHistory->topLevelItem(0)->text(2), older);
    EXPECT_EQ(history->lvHistory->topLevelItem(1)->text(2), newer);
    EXPECT_EQ(history->lvHistory->topLevelItem(1)->text(5), older) << "the modified file of the replacement";
    EXPECT_EQ(history->lvHistory->currentItem(), history->lvHistory->topLevelItem(1));

    // The "Title" header sorts by the shared list rule, ignoring case: ascending, then descending.
    {
        QTreeWidget* list = history->lvHistory;
        const QString savedTitles[2] = {list->topLevelItem(0)->text(3), list->topLevelItem(1)->text(3)};
        list->topLevelItem(0)->setText(3, "Banana");
        list->topLevelItem(1)->setText(3, "apple");
        auto titles = [list] { return QStringList{list->topLevelItem(0)->text(3), list->topLevelItem(1)->text(3)}; };
        emit list->header()->sectionClicked(3);
        EXPECT_EQ(titles(), (QStringList{"apple", "Banana"}));
        emit list->header()->sectionClicked(3);
        EXPECT_EQ(titles(), (QStringList{"Banana", "apple"}));
        // The icon columns do not sort.
        emit list->header()->sectionClicked(0);
        EXPECT_EQ(titles(), (QStringList{"Banana", "apple"}));
        // Back in sequence order for what follows.
        list->sortItems(2, Qt::AscendingOrder);
        for (int i = 0; i < 2; ++i)
            list->topLevelItem(i)->setText(3, savedTitles[list->topLevelItem(i)->text(2) == older ? 0 : 1]);
        list->setCurrentItem(list->topLevelItem(1));
        ASSERT_EQ(list->topLevelItem(0)->text(2), older);
    }

    // Double-clicking a version opens it in a tab and hides the window.
    const int before = w->Documents().Count();
    history->lvHistory->setCurrentItem(history->lvHistory->topLevelItem(0));
    history->lvHistoryDblClick();
    ASSERT_EQ(w->Documents().Count(), before + 1);
    EXPECT_FALSE(history->isVisible());
    EXPECT_TRUE(messages.isEmpty());
    // The tab keeps the revisions window's tree as its row's tree.
    const PItemNodeInfo opened = w->Documents().Entries().at(w->Documents().CurrentIndex());
    EXPECT_EQ(w->Documents().RowOf(opened).Tree, toc);

    // The tab menu's Properties shows the leaf of the tab in front, with the tab's tree.
    shown.clear();
    dialogTrees.clear();
    history->myVSTTree = nullptr;
    inDialog = [&](QDialog& d) {
        auto* button = d.findChild<QToolButton*>("btnLifecycleStatus");
        ASSERT_NE(button, nullptr);
        button->click();
        dialogTrees << revisionsTree();
    };
    emit w->Documents().TabMenu()->aboutToShow();
    auto* pageProperties = w->findChild<QAction*>("miPageProperties");
    ASSERT_NE(pageProperties, nullptr);
    ASSERT_TRUE(pageProperties->isEnabled());
    pageProperties->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].texts["EdtLeafID"], predecessor->ID);
    EXPECT_EQ(dialogTrees, QList<QTreeView*>{toc});
}

// The revisions window refuses to open documents once the window of its tree is closed.
// A leaf whose title runs to millions of characters: its row in the tree shows the start of the
// title, its Properties dialog the whole title.
TEST_F(PropertiesTest, AHugeLeafTitleShowsWholeInTheDialogAndCutInTheRow)
{
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    ectdgen::LeafDescription l;
    l.id = "huge";
    l.section = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
    l.title = "Huge title " + QString(3'000'000, QChar('h'));
    l.file = "m2/huge.pdf";
    s0.leaves = {l};
    app.sequences = {s0};
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const QString folder = data.filePath("app");
    ASSERT_TRUE(ectdgen::WriteApplication(app, folder, options).ok);

    auto w = window();
    w->OpenApplicationOrSequence(folder);
    TVirtualNode* node = nullptr;
    ASSERT_TRUE(RunProperties(*w, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo || n->Data.LeafInfo->ID != "huge") return false;
        node = n;
        return true;
    }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().texts.at("MMFolderTitle"), l.title);
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    const QString row = toc->Model()->data(toc->Model()->IndexOf(node), Qt::DisplayRole).toString();
    EXPECT_TRUE(row.startsWith("Huge title hhhh")) << row.left(40).toStdString();
    EXPECT_LT(row.size(), 2000);
}

// Each label of the leaf dialog's pages sits on the line of its field (the field of a line that
// holds more than one control too), at the dialog's first size.
TEST_F(PropertiesTest, EveryLabelOfTheLeafDialogSitsBesideItsField)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    int rows = 0;
    inDialog = [&](QDialog& d) {
        d.show();
        auto* pages = d.findChild<QTabWidget*>("pcDetail");
        ASSERT_NE(pages, nullptr);
        for (int p = 0; p < pages->count(); ++p) {
            if (!pages->isTabVisible(p)) continue;
            pages->setCurrentIndex(p);
            for (int i = 0; i < 3; ++i) {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
            }
            for (auto* form : pages->widget(p)->findChildren<QFormLayout*>())
                for (int r = 0; r < form->rowCount(); ++r) {
                    QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
                    QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
                    if (!label || !field || !label->widget() || !field->widget()) continue;
                    const auto* text = qobject_cast<QLabel*>(label->widget());
                    if (!text || !text->isVisible()) continue;
                    const QRect l = label->geometry(), f = field->geometry();
                    SCOPED_TRACE(text->text().toStdString());
                    ++rows;
                    EXPECT_GE(l.center().y(), f.top());
                    EXPECT_LE(l.top(), f.top() + text->fontMetrics().height()) << "the label lies above its field";
                    EXPECT_LE(f.height(), std::max(field->widget()->sizeHint().height(), l.height()) + 2)
                        << "the field grew beyond its line";
                }
        }
        d.accept();
    };
    ASSERT_TRUE(RunProperties(*w, [](TVirtualNode* n) { return n->Data.NodeType == ntLeaf && n->Data.LeafInfo; }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_GE(rows, 10);
}

TEST_F(PropertiesTest, RevisionsWindowWithoutItsTreeSaysSo)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_NE(history, nullptr);
    TLeafInfo* leaf = nullptr;
    for (PItemNodeInfo r : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionByIndex(0)->ItemNodeInfoList)
        if (!leaf && r && r->LeafInfo && r->LeafInfo->operation != "delete") leaf = r->LeafInfo;
    ASSERT_NE(leaf, nullptr);
    history->FillVersions(leaf, nullptr);
    ASSERT_GE(history->lvHistory->topLevelItemCount(), 1);
    history->lvHistory->setCurrentItem(history->lvHistory->topLevelItem(0));
    const int before = w->Documents().Count();
    history->lvHistoryDblClick();
    history->btnOpenClick();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(w->Documents().Count(), before);
}

// The section dialog sorts by a title press; the direction flips on the next press of the same
// column, also after a press on a data cell, and carries over to the next dialog.
TEST_F(PropertiesTest, SectionDialogSortsByItsTitleRow)
{
    TSectionInfo section;
    section.FriendlyName = "3.2.S Drug Substance";
    std::vector<std::unique_ptr<TPropertyValueObject>> values;
    for (const char* v : {"b", "c", "a"}) {
        values.push_back(std::make_unique<TPropertyValueObject>());
        values.back()->DisplayName = QString::fromLatin1(v);
        values.back()->Value = QString("value ") + v;
        section.PropertyValueObjectList.push_back(values.back().get());
    }
    auto column = [](QTableWidget* t) {
        QStringList out;
        for (int r = 1; r < t->rowCount(); ++r) out << t->item(r, 0)->text();
        return out;
    };
    // A left press on a cell of the grid, as the user makes it.
    auto press = [](QTableWidget* t, int row, int col) {
        const QRect cell = t->visualRect(t->model()->index(row, col));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    };
    QStringList first, second, third;
    inDialog = [&](QDialog& d) {
        d.show();
        auto* title = d.findChild<QLabel*>("lblTitle");
        auto* grid = d.findChild<QTableWidget*>("GridPropList");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(title->text(), section.FriendlyName);
        press(grid, 0, 0);
        first = column(grid);
        press(grid, 0, 0);
        second = column(grid);
    };
    ShowSectionProperties(&section);
    EXPECT_EQ(first, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(second, (QStringList{"c", "b", "a"}));
    // The next dialog: after a press on a data cell of the sorted column, the title press sorts
    // in the same direction as the last sort.
    inDialog = [&](QDialog& d) {
        d.show();
        auto* grid = d.findChild<QTableWidget*>("GridPropList");
        ASSERT_NE(grid, nullptr);
        press(grid, 2, 0);
        press(grid, 0, 0);
        third = column(grid);
    };
    ShowSectionProperties(&section);
    EXPECT_EQ(third, (QStringList{"c", "b", "a"}));
}

// "View Revisions" of the tree menu lists the versions of the focused leaf; a leaf that nothing
// modified ("new" and current) has no revisions to show.
TEST_F(PropertiesTest, ViewRevisionsOfTheTreeMenu)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* revisions = w->findChild<QAction*>("ViewRevisions1");
    ASSERT_NE(revisions, nullptr);
    TLeafInfo* appended = nullptr;
    // RunProperties focuses the node; the menu is prepared again below for the revisions item.
    inDialog = [](QDialog&) {};
    ASSERT_TRUE(RunProperties(*w, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo || n->Data.LeafInfo->operation != "append") return false;
        appended = n->Data.LeafInfo;
        return true;
    }));
    w->resize(1600, 900);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(revisions->isVisible());
    ASSERT_TRUE(revisions->isEnabled());
    revisions->trigger();
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_TRUE(history->isVisible());
    // With room for it, the window opens beside the navigation pane's pages, not over them, and
    // below the pane's top.
    const auto* pages = w->findChild<QWidget*>("pcLeft");
    const auto* pane = w->findChild<QWidget*>("pnlAllLeft");
    ASSERT_TRUE(pages && pane);
    ASSERT_GT(pages->width(), 0);
    const QPoint at = history->pos() - w->mapToGlobal(QPoint(0, 0));
    EXPECT_GT(at.x(), pages->width());
    EXPECT_GE(at.y(), pane->y() + 150);
    ASSERT_EQ(history->lvHistory->topLevelItemCount(),
              int(GetLeafVersionList(*FrmMain->ShownApplication(), appended).size()));
    ASSERT_GE(history->lvHistory->topLevelItemCount(), 2);
    EXPECT_EQ(history->lvHistory->topLevelItem(history->lvHistory->topLevelItemCount() - 1)->text(4), "append");

    // A new leaf without successor.
    history->hide();
    TLeafInfo* alone = nullptr;
    ASSERT_TRUE(RunProperties(*w, [&](TVirtualNode* n) {
        const TLeafInfo* l = n->Data.LeafInfo;
        if (n->Data.NodeType != ntLeaf || !l || l->operation != "new"
            || GetLeafLifecycleStatus(*FrmMain->ShownApplication(), l) != lsCurrent)
            return false;
        alone = n->Data.LeafInfo;
        return true;
    }));
    ASSERT_NE(alone, nullptr);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_FALSE(revisions->isEnabled());
}

// The dialog takes the application from its caller, not from a global: a file of the folder
// without leaf data is shown below the folder of the document handed in, with none handed in as
// its whole path.
TEST_F(PropertiesTest, AFilesPlaceFollowsTheDocumentHandedToTheDialog)
{
    TestParse parse;
    parse.Shared()->BackboneInfoManager->BackbonePath = data.filePath("app/0000");
    const QString file = data.filePath("app/0000/m1/cover.pdf");
    ASSERT_TRUE(testsupport::WriteFile(file, "%PDF-1.4"));
    TPhysicsFileInfo info;
    info.LongFileName = file;
    TItemNodeInfo record;
    record.NodeType = ntPhysicsFile;
    record.PhysicsFileInfo = &info;
    struct Case {
        const char* what;
        std::shared_ptr<TOpenedApplication> document;
        QString root;
        QString relative;
    };
    for (const Case& c : {Case{"the application's document", parse.Shared(), data.filePath("app") + "/",
                               PathAsShown("0000/m1/cover.pdf")},
                          Case{"no document", nullptr, QString(), PathAsShown(file)}}) {
        SCOPED_TRACE(c.what);
        shown.clear();
        ShowItemProperties(&record, QStringLiteral("the application"), c.document);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].texts["MMRootPath"], c.root);
        EXPECT_EQ(shown[0].texts["MMRelativePath"], c.relative);
        EXPECT_EQ(shown[0].texts["EdtFileSize"], FormatFileSize(8));
    }
}
