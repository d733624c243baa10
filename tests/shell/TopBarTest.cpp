// The regional upper line of the top information bar for a generated sequence of each region
// with an envelope, the EU country list (several countries, the leaf's own country, filling the
// list without redrawing), ATC codes, the labels' hints; the study page a study opens in a tab;
// and the display texts of tree items.

#include "EctdGenerator.h"

#include "documents/DocumentTabs.h"
#include "documents/UFrameStudyInfo.h"
#include "foundation/DisplayLookups.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "shell/DocumentInfo.h"
#include "shell/ItemDisplayText.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// The version is the one handed to the generator together with the region. Both are string
// literals, so a case can be copied freely.
struct RegionCase {
    const char* region;
    const char* version;
};
// GoogleTest finds this function by the type of its argument, so it has to stay in the namespace
// of RegionCase. It makes a failing parameter readable, for example "eu 3.0.1", instead of a dump
// of its bytes.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class TopBarTest : public testsupport::MainWindowFixture {
protected:
    // As a member, the variable is set before a test body opens its window and stays set as long
    // as the fixture object lives.
    ScopedEnv sourceAppDir{"CORVANE_APP_DIR", testsupport::SourceDir()};

    // The inherited settings are changed in the constructor because they have to be in place
    // before a test body calls openWindow().
    TopBarTest()
    {
        windowSize = {};
        confirmWarnings = false;
    }
    // Always writes to the same folder, so it is meant for one call in a test. The test that goes
    // through several regions makes a new temporary folder for each instead.
    std::unique_ptr<TFrmMain> open(const ectdgen::ApplicationDescription& app)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        EXPECT_TRUE(ectdgen::WriteApplication(app, data.filePath("app"), options).ok);
        return openWindow(data.filePath("app"));
    }

    // The first document leaf of a sequence (a PDF that opens in a tab) outside the sections of
    // one country.
    static TItemNodeInfo* FirstLeaf(const char* sequence)
    {
        // The search goes through the global window's shown application, so an application must
        // already be open. An unknown sequence number gives null, just like a sequence without a
        // suitable leaf.
        TSubmissionInfo* s = FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionBySequenceNum(sequence);
        if (!s) return nullptr;
        // The pointers are tested before their fields are read. Leaves with the operation "delete"
        // are passed over because they bring no document to open, and leaves with a country of
        // their own because that country decides which envelope the top line shows.
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->operation != "delete"
                && r->LeafInfo->url.endsWith(".pdf") && r->LeafInfo->Extras().SectionSpecificCountry.isEmpty())
                return r;
        return nullptr;
    }

    // Expected texts are built with the lookup for the current user settings, so the tests do not
    // fix the wording of a country's name.
    static QString Country(const QString& code)
    {
        return GetDestinationCodeDisp(*Services(*FrmMain).Catalog().UserSettings, code);
    }
};

class RegionalTopLine : public TopBarTest, public ::testing::WithParamInterface<RegionCase> { };

} // namespace

// A document of sequence 0001 opened in a tab: the upper line names the sequence and, for the
// EU and Swiss envelopes, is built from the envelope record.
TEST_P(RegionalTopLine, UpperLineOfTheEnvelope)
{
    const RegionCase& c = GetParam();
    // The description is kept after writing, since the expected lines below take the application
    // number from it and not from the parsed data.
    const ectdgen::ApplicationDescription app = ectdgen::SmallApplication(c.region, c.version);
    auto w = open(app);
    TItemNodeInfo* leaf = FirstLeaf("0001");
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(leaf, true);
    // When no tab opens, the failure prints the messages the program showed, which usually name
    // the reason.
    ASSERT_EQ(w->Documents().Count(), 1) << messages.join("|").toStdString();
    const QString upper = Named<QLabel>(*w, "LblTop01")->text();
    // isVisibleTo() asks whether the label would show if the window did, so the result does not
    // depend on the window being on the screen.
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->isVisibleTo(w.get()));
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->isVisibleTo(w.get()));
    const TSubmissionInfo* s = leaf->LeafInfo->SubmInfo;
    // Made a std::string so that the comparisons below compare text. With const char* they would
    // compare addresses.
    const std::string region = c.region;
    if (region == "eu") {
        // The agency's record and the stub of the cover letter's country section: a list of both,
        // the first one shown.
        ASSERT_EQ(s->EuEnvelopeList.size(), 2u);
        EXPECT_TRUE(Named<QComboBox>(*w, "CbCountryList")->isVisibleTo(w.get()));
        EXPECT_EQ(Named<QComboBox>(*w, "CbCountryList")->count(), 2);
        const TEuEnvelope* e = s->EuEnvelopeList.front();
        QString expected;
        // The kind of the record decides how the expected line is built, not the version in the
        // parameter. Any other kind must pass the cast to TEU30Envelope or the test stops.
        if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(e)) {
            expected = Country(e20->Country) + " 0001";
            // The dash belongs to the numbers: with "A" and "B" the line goes on as "0001-A,B",
            // and with none the submission type follows "0001" after a single blank.
            if (!e20->ApplicationNumbers.isEmpty()) expected += "-" + e20->ApplicationNumbers.join(",");
            expected += " "
                + GetEUSubmTypeDisp(*Services(*FrmMain).Catalog().UserSettings,
                                    FrmMain->ShownApplication()->ApplicationInfo->GetAllSubmissionTypes(),
                                    e20->SubmissionType);
            expected += ", " + GetProcedureTypeDisp(*Services(*FrmMain).Catalog().UserSettings, e20->ProcedureType);
        } else {
            const auto* e30 = dynamic_cast<const TEU30Envelope*>(e);
            ASSERT_NE(e30, nullptr);
            // This record's line takes one application number, the one from the description, and
            // the submission type comes from the nested Submission instead of the record itself.
            expected = Country(e30->Country) + " 0001-" + app.applicationNumber + " "
                + GetEUSubmTypeDisp(*Services(*FrmMain).Catalog().UserSettings,
                                    FrmMain->ShownApplication()->ApplicationInfo->GetAllSubmissionTypes(),
                                    e30->Submission->SubType)
                + ", " + GetProcedureTypeDisp(*Services(*FrmMain).Catalog().UserSettings, e30->ProcedureType);
            // Records from 3.0 on carry no ATC codes.
            EXPECT_EQ(Named<QLabel>(*w, "LblTop02")->text(), QString());
        }
        EXPECT_EQ(upper, expected);
        // The equality above would also hold if a looked-up text brought double blanks into both
        // strings, so the shown line is examined on its own.
        EXPECT_FALSE(upper.contains("  ")) << upper.toStdString();
        // The lower line is the title alone.
        EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->text(), leaf->LeafInfo->title);
    } else if (region == "ch") {
        EXPECT_FALSE(Named<QComboBox>(*w, "CbCountryList")->isVisibleTo(w.get()));
        ASSERT_FALSE(s->CHEnvelopeList.empty());
        // The line starts with number and sequence, then each submission type follows after a
        // blank. Two types give "<number>-0001 <first> <second>", and a record without types ends
        // after "0001".
        QString expected = app.applicationNumber + "-0001";
        for (const QString& code : s->CHEnvelopeList.front()->SubmissionType)
            expected += " "
                + GetCHSubmTypesDisp(*Services(*FrmMain).Catalog().UserSettings,
                                     FrmMain->ShownApplication()->ApplicationInfo->GetAllSubmissionTypes(), code);
        EXPECT_EQ(upper, expected);
        EXPECT_FALSE(Named<QLabel>(*w, "LblTop02")->isVisibleTo(w.get()));
        // Only the end is compared, so text before the title is allowed here, unlike the EU line,
        // which must be the title alone.
        EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->text().endsWith(leaf->LeafInfo->title));
    } else if (region == "jp") {
        // For this region the line is checked for the application number, while the remaining
        // regions are checked for the sequence number.
        EXPECT_TRUE(upper.contains(app.applicationNumber)) << upper.toStdString();
    } else {
        EXPECT_TRUE(upper.contains("0001")) << upper.toStdString();
    }
}

// Each pair runs as a test of its own with a new fixture and a new data folder. "eu" appears twice
// because the EU branch above builds its expected line differently for the two kinds of envelope
// record.
INSTANTIATE_TEST_SUITE_P(Regions, RegionalTopLine,
                         ::testing::Values(RegionCase{"eu", "2.0"}, RegionCase{"eu", "3.0.1"}, RegionCase{"ch", "1.5"},
                                           RegionCase{"us", "3.3"}, RegionCase{"ca", "2.2"}, RegionCase{"jp", "1.0"},
                                           RegionCase{"gc", "1.1"}, RegionCase{"za", "2.1"}, RegionCase{"au", "3.1"},
                                           RegionCase{"th", "1.0"}, RegionCase{"tw", "1.0"}));

TEST_F(TopBarTest, SeveralEuCountriesFillTheCountryListOrFollowTheLeafsCountry)
{
    // Version 2.0 is needed because the test works with TEu20Envelope records, which have the ATC
    // codes and a list of application numbers.
    auto w = open(ectdgen::SmallApplication("eu", "2.0"));
    TItemNodeInfo* leaf = FirstLeaf("0001");
    ASSERT_NE(leaf, nullptr);
    TSubmissionInfo* s = leaf->LeafInfo->SubmInfo;
    ASSERT_EQ(s->EuEnvelopeList.size(), 2u); // the agency's record and a country section's stub
    auto* first = dynamic_cast<TEu20Envelope*>(s->EuEnvelopeList.front());
    ASSERT_NE(first, nullptr);
    // The loaded record is changed in memory only, so the labels do not follow until
    // ShowDocumentTopLine() is called below.
    first->Atcs = QStringList{"L01XE", "L01XX"};
    // The test owns this record and the envelope list receives a bare pointer to it. Submission
    // type and procedure type stay empty, which matters for the expected lines below.
    auto second = std::make_unique<TEu20Envelope>();
    second->Country = "de";
    second->SeqNumber = "0001";
    second->ApplicationNumbers = QStringList{"DE-1", "DE-2"};
    s->EuEnvelopeList.push_back(second.get());
    // Takes the borrowed pointer out of the list again, also when an assertion leaves the test
    // early. It is declared after the window and the record and is therefore destroyed first, so
    // the list never holds a pointer to a freed record. pop_back() removes the last entry, so
    // nothing may be appended after the test's own record.
    struct Restore {
        TSubmissionInfo* s;
        ~Restore() { s->EuEnvelopeList.pop_back(); }
    } restore{s};

    TDocumentInfo& info = *Named<TDocumentInfo>(*w, "DocumentInfo");
    info.ShowDocumentTopLine(leaf);
    // Two records from the generated files and the one added above make three entries, in the
    // order of the envelope list. The added record therefore has index 2.
    ASSERT_EQ(Named<QComboBox>(*w, "CbCountryList")->count(), 3);
    EXPECT_TRUE(Named<QComboBox>(*w, "CbCountryList")->isVisibleTo(w.get()));
    EXPECT_EQ(Named<QComboBox>(*w, "CbCountryList")->itemText(0), first->Country + " - " + Country(first->Country));
    EXPECT_EQ(Named<QComboBox>(*w, "CbCountryList")->itemText(2), "de - " + Country("de"));
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->text().startsWith(Country(first->Country) + " 0001"));
    // The codes of the shown record are joined with a comma and no blank.
    EXPECT_EQ(Named<QLabel>(*w, "LblTop02")->text(), LangText("ectd.atc", "ATC") + ": L01XE,L01XX");

    // Choosing the second country shows its record; it has no ATC codes.
    Named<QComboBox>(*w, "CbCountryList")->setCurrentIndex(2);
    // Changing the index in code sends the same signal as a user's choice. The added record has
    // neither submission type nor procedure type, so the line ends after the numbers, with no
    // blank or comma left over for the empty parts.
    EXPECT_EQ(Named<QLabel>(*w, "LblTop01")->text(), Country("de") + " 0001-DE-1,DE-2");
    EXPECT_EQ(Named<QLabel>(*w, "LblTop02")->text(), QString());
    // Without codes the label is emptied but keeps its place, whereas the Swiss line hides it.
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop02")->isVisibleTo(w.get()));

    // A leaf of one country shows that country's record, without the list.
    leaf->LeafInfo->EditExtras().SectionSpecificCountry = Country("de") + " (national)";
    info.ShowDocumentTopLine(leaf);
    EXPECT_FALSE(Named<QComboBox>(*w, "CbCountryList")->isVisibleTo(w.get()));
    EXPECT_EQ(Named<QLabel>(*w, "LblTop01")->text(), Country("de") + " 0001-DE-1,DE-2");
    // The leaf belongs to the loaded document, so the change is taken back. The labels are not
    // rebuilt and still show the record of "de" in the check below.
    leaf->LeafInfo->EditExtras().SectionSpecificCountry.clear();

    // The hint of a label is its text.
    QEvent enter(QEvent::Enter);
    // The hint is read only after an enter event because it is compared with the text the label
    // has at that moment. sendEvent() delivers directly, without the event loop and without a real
    // mouse.
    QCoreApplication::sendEvent(Named<QLabel>(*w, "LblTop01"), &enter);
    EXPECT_EQ(Named<QLabel>(*w, "LblTop01")->toolTip(), Named<QLabel>(*w, "LblTop01")->text());
}

TEST_F(TopBarTest, AStudyOpensItsStudyPageWhoseRowsOpenTheirDocuments)
{
    auto w = open(ectdgen::SampleUsApplication());
    // Studies show as study pages in the sequence view.
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* toc = w->Navigation().SequenceTree();
    TVirtualNode* study = nullptr;
    // Study nodes appear only after the branches above them have been opened, so each round walks
    // the tree and then opens what was still closed. At most 12 rounds are made, and the loop ends
    // after the round in which a study was found.
    for (int round = 0; round < 12 && !study; ++round) {
        QList<TVirtualNode*> collapsed;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            if (!study && n->Data.NodeType == ntSTFCompositeSection) study = n;
            if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
        });
        // Opened after the walk and not during it, so the walk does not meet a tree that is
        // changing.
        for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
    }
    ASSERT_NE(study, nullptr);
    const TSTFLeafInfo* stf = study->Data.STFLeafInfo;
    ASSERT_NE(stf, nullptr);
    w->Documents().OpenDocFile(&study->Data, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    // A study with the ID "S1" and the title "Toxicity" would have the tab text "<S1> Toxicity".
    EXPECT_EQ(w->Documents().TabText(0), "<" + stf->STFStudyID + "> " + stf->STFTitle);
    auto* page = qobject_cast<TFrameStudy*>(w->Documents().DocumentObjects().value(0));
    // The cast gives null both for a page of another kind and for a missing one, since value(0) of
    // an empty list is null.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LblStudyNumber->toPlainText(), stf->STFStudyID);
    EXPECT_EQ(page->lblTitle1->toPlainText(), stf->STFTitle);
    EXPECT_EQ(page->vleDetail->rowCount(), int(stf->STFCategoryList.size()));
    ASSERT_EQ(page->lvHistory->topLevelItemCount(), int(stf->STFLeafInfoList.size()));
    ASSERT_GT(page->lvHistory->topLevelItemCount(), 0);
    const TLeafInfo* first = stf->STFLeafInfoList.front();
    // The column joins the sequence number and the ID of the leaf. The number is taken from the
    // leaf's own submission, as the documents of one study can come from different sequences.
    EXPECT_EQ(page->lvHistory->topLevelItem(0)->text(2), first->SubmInfo->SequenceNumber + "/" + first->ID);
    EXPECT_EQ(page->lvHistory->topLevelItem(0)->text(3), first->title);
    // The tab is found again by its study.
    EXPECT_TRUE(w->Documents().ActivateTabOf(&study->Data));
    // Finding the tab again must bring the existing one forward, not open a second page for the
    // same study.
    EXPECT_EQ(w->Documents().Count(), 1);

    // Without a selected row the menu offers nothing; "Open" on a row opens its document.
    emit page->pmSTF->aboutToShow();
    EXPECT_FALSE(page->STFOpen1->isVisible());
    page->lvHistory->setCurrentItem(page->lvHistory->topLevelItem(0));
    emit page->pmSTF->aboutToShow();
    EXPECT_TRUE(page->STFOpen1->isVisible());
    ASSERT_NE(TFrameStudy::ItemOfRow(page->lvHistory, 0), nullptr);
    page->STFOpen1->trigger();
    // The study page stays open and the document gets a tab of its own, so the count goes from 1
    // to 2.
    ASSERT_EQ(w->Documents().Count(), 2) << messages.join("|").toStdString();
    // The document's tab belongs to the window's table of contents, where its row is looked for.
    const PItemNodeInfo opened = w->Documents().Entries().at(w->Documents().CurrentIndex());
    // The study was opened from the sequence tree, yet the row of its document is looked for in
    // the table of contents.
    EXPECT_EQ(w->Documents().RowOf(opened).Tree, w->Navigation().TocTree());
}

// The Sequences page names each document's place with "/" between folders, as every path the
// program shows; the model keeps the submission's form.
TEST_F(TopBarTest, TheSequenceTreeShowsDocumentPathsWithSlashes)
{
    auto w = open(ectdgen::SampleUsApplication());
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = w->Navigation().SequenceTree();
    ASSERT_NE(sequences->GetFirst(), nullptr);
    // Opening the sequences fills their branches, so that the walk below has leaves to visit.
    for (const auto& s : sequences->GetFirst()->Children) sequences->SetExpanded(s.get(), true);
    int shown = 0;
    sequences->Walk(nullptr, [&](TVirtualNode* n) {
        const TLeafInfo* leaf = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        // Leaves with the operation "delete" and leaves without a path have no place to show, so
        // they are neither checked nor counted.
        if (!leaf || leaf->operation == "delete" || leaf->RelativePath().isEmpty()) return;
        const QString text = sequences->Display()->GetText(sequences, n);
        SCOPED_TRACE(text.toStdString());
        // Makes sure there is something to convert: for a path stored without back-slashes the
        // next check would pass without proving anything. A failure here leaves only this call of
        // the lambda, and the walk goes on with the next node.
        ASSERT_TRUE(leaf->RelativePath().contains('\\')) << "stored with back-slashes";
        EXPECT_FALSE(text.contains('\\'));
        // A path stored as "m2\23-qos\qos.pdf" must appear as " <m2/23-qos/qos.pdf>". The path is
        // copied first because replace() changes the string it is called on.
        EXPECT_TRUE(text.contains(" <" + QString(leaf->RelativePath()).replace('\\', '/') + ">"));
        ++shown;
    });
    // If the walk met no suitable leaf, none of the checks above would run and the test would pass
    // empty. The counter prevents that.
    EXPECT_GT(shown, 10);
}

TEST_F(TopBarTest, DisplayTextsOfTreeItems)
{
    auto w = open(ectdgen::SampleUsApplication());
    TApplicationInfo* app = FrmMain->ShownApplication()->ApplicationInfo;
    TItemNodeInfo* leaf = FirstLeaf("0000");
    ASSERT_NE(leaf, nullptr);
    QString text, link;

    // The items are built by hand with just the node type and the matching info pointer, which is
    // all these display texts need. AppInfo points into the window's document and is not a copy.
    TItemNodeInfo appItem;
    appItem.NodeType = ntApplication;
    appItem.AppInfo = app;
    EXPECT_FALSE(GetDisplayText(&appItem, text, link));
    // Drug names are added after a blank only if they hold more than blanks: "C" with "D" gives "C
    // D", while "C" with "  " stays "C".
    EXPECT_EQ(text, app->DrugNames.trimmed().isEmpty() ? app->Caption : app->Caption + " " + app->DrugNames);
    // The region is changed on the application the window is showing, so it is saved here and put
    // back before the leaf and the sequence are examined.
    const QString savedRegion = app->Region;
    app->Region = "au";
    GetDisplayText(&appItem, text, link);
    EXPECT_EQ(text, LangText("ectd.ectd", "eCTD"));
    app->Region = "eu";
    TDisplayTextContext filtered;
    // With a country filter the text is the application's folder name followed by the country code
    // in angle brackets, in place of the caption.
    filtered.CountryFilter = "de";
    GetDisplayText(&appItem, text, link, filtered);
    EXPECT_EQ(text, app->AppFolderName + " <de>");
    app->Region = savedRegion;

    // Emptied so that the URL found below must have been written by this call.
    link.clear();
    EXPECT_TRUE(GetDisplayText(leaf, text, link));
    EXPECT_EQ(text, leaf->LeafInfo->title);
    EXPECT_EQ(link, leaf->LeafInfo->url);

    TItemNodeInfo sequence;
    sequence.NodeType = ntSubmission;
    sequence.SubmInfo = leaf->LeafInfo->SubmInfo;
    TDisplayTextContext ofShown;
    // The caption of a sequence is formatted with the help of its document, so the document is
    // passed along in the context.
    ofShown.Document = w->ShownDocument().get();
    EXPECT_FALSE(GetDisplayText(&sequence, text, link, ofShown));
    EXPECT_EQ(text, GetFormatSubmissionCaption(*w->ShownDocument(), sequence.SubmInfo));
    EXPECT_FALSE(text.isEmpty());

    // A plain file of the folder view has no NeeS node: no link.
    TPhysicsFileInfo file;
    file.FileName = "x.pdf";
    TItemNodeInfo plain;
    plain.NodeType = ntPhysicsFile;
    plain.PhysicsFileInfo = &file;
    // Filled beforehand to show that the call empties the link when there is none, instead of
    // leaving the caller's old value in place.
    link = "stale";
    // The result is true although the link stays empty, so a caller cannot take it as a sign that
    // there is a link.
    EXPECT_TRUE(GetDisplayText(&plain, text, link));
    EXPECT_EQ(text, "x.pdf");
    EXPECT_EQ(link, QString());
    // Once this text is set it takes the place of the file name, while the file record itself is
    // unchanged.
    plain.EditTexts().NotLeafInfo = "/tmp/linked.pdf";
    EXPECT_TRUE(GetDisplayText(&plain, text, link));
    EXPECT_EQ(text, "/tmp/linked.pdf");
}

// "Open Cover Letter" and "Open Application Form" from the tree menu on a sequence of the
// sequences page (the application item does not offer them).
TEST_F(TopBarTest, CoverLetterAndApplicationFormOpenTheirRegionsDocuments)
{
    for (const RegionCase& c :
         {RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"}, RegionCase{"ca", "2.2"}, RegionCase{"ch", "1.5"}}) {
        SCOPED_TRACE(c.region);
        // Every region gets an empty folder of its own, so no files of the previous region are
        // mixed in. The window is declared later and thus closed before the folder is removed at
        // the end of the round.
        QTemporaryDir fresh;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(
            ectdgen::WriteApplication(ectdgen::SmallApplication(c.region, c.version), fresh.path(), options).ok);
        auto w = openWindow(fresh.path());
        w->Navigation().ShowPage(TNavigationPane::pgSequences);
        TVirtualStringTree* sequences = w->Navigation().SequenceTree();
        ASSERT_NE(sequences->GetFirst(), nullptr);
        TVirtualNode* sequence = nullptr;
        sequences->Walk(nullptr, [&sequence](TVirtualNode* n) {
            if (!sequence && n->Data.NodeType == ntSubmission) sequence = n;
        });
        ASSERT_NE(sequence, nullptr);
        sequences->SetFocusedNode(sequence);
        // Sent by hand after the focus was set, so that the menu's items are brought up to date
        // for the focused sequence without a popup on the screen.
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        auto* cover = w->findChild<QAction*>("OpenCoverLetter1");
        auto* form = w->findChild<QAction*>("OpenApplicationForm1");
        ASSERT_NE(cover, nullptr);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(cover->isVisible());
        ASSERT_TRUE(cover->isEnabled());
        cover->trigger();
        // A region may open more than one cover letter, so the number is noted and used as the
        // base for the checks below instead of being fixed at 1.
        const int covers = w->Documents().Count();
        ASSERT_GE(covers, 1) << messages.join("|").toStdString();
        QStringList titles;
        for (PItemNodeInfo e : w->Documents().Entries()) {
            ASSERT_NE(e->LeafInfo, nullptr);
            titles << e->LeafInfo->url;
            EXPECT_TRUE(e->LeafInfo->url.contains("cover", Qt::CaseInsensitive)) << e->LeafInfo->url.toStdString();
        }
        // Each document once, also when asked again.
        EXPECT_EQ(titles.size(), QSet<QString>(titles.begin(), titles.end()).size());
        cover->trigger();
        EXPECT_EQ(w->Documents().Count(), covers);

        // The form is examined for these two regions only. For the others nothing is said about
        // the item.
        if (std::string(c.region) == "us" || std::string(c.region) == "ca") {
            // Opening the cover letter may have moved the focus, so the sequence is focused again
            // and the menu's items are renewed before they are read.
            sequences->SetFocusedNode(sequence);
            emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
            ASSERT_TRUE(form->isVisible());
            ASSERT_TRUE(form->isEnabled());
            form->trigger();
            // The cover letters are still open, so the form must add at least one tab to their
            // number.
            EXPECT_GT(w->Documents().Count(), covers) << messages.join("|").toStdString();
        }
    }
}
