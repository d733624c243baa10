/*
 * Drives the filter settings dialog with real clicks and check-state changes, then reads back what
 * it leaves in the host, in the user's section settings file and in a newly opened dialog. The
 * fixture writes one small application to disk for its tests, and a Session reads it, fills the
 * host's filter state and opens dialogs on that host. Sections travel from the tree through OK
 * into the file and the host's name list, while the other choices reach the global filter through
 * ApplyToGlobalFilter, which the tests call after OK. The region tests read no application and
 * only set its region.
 */
#include "support/TestParse.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/SectionFilterSettings.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/uFilterSettings.h"

#include "EctdGenerator.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Searches breadth first: items are taken from the front and their children appended at the back,
// so the match nearest the top level wins. Gives nullptr when no item carries the tag, so callers
// that go on to use the item assert on it first.
QTreeWidgetItem* sectionItem(QTreeWidget* tree, const QString& tag)
{
    QList<QTreeWidgetItem*> stack;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) stack << tree->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem* item = stack.takeFirst();
        if (item->data(0, TFrmFiltersSetting::TagNameRole).toString() == tag) return item;
        for (int c = 0; c < item->childCount(); ++c) stack << item->child(c);
    }
    return nullptr;
}

// Matches on the value stored under Qt::UserRole, not on the text shown, so a sequence is found by
// its bare number such as "0001".
QListWidgetItem* listItem(QListWidget* list, const QString& data)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == data) return list->item(i);
    return nullptr;
}

// True only if the item and everything below it has exactly this state; the recursion stops at the
// first difference. A partially checked item fails for both Checked and Unchecked.
bool subtreeIs(QTreeWidgetItem* item, Qt::CheckState state)
{
    if (item->checkState(0) != state) return false;
    for (int c = 0; c < item->childCount(); ++c)
        if (!subtreeIs(item->child(c), state)) return false;
    return true;
}

// Clicks 5 pixels from the left edge at half height, where a check box has its indicator. The
// default position, the widget's centre, can lie beyond the label of a wide check box, and a click
// there does not toggle it.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }

// The title is derived from the id, so "qos" becomes "Document qos".
ectdgen::LeafDescription leaf(const QString& id, const QString& section)
{
    ectdgen::LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = "Document " + id;
    return l;
}

// Two US 2.01 sequences of different dates and types.
QString writeApplication(const QString& folder)
{
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    ectdgen::SequenceDescription s0, s1;
    s0.number = "0000";
    s0.date = "2024-01-15";
    s0.submissionType = "original-application";
    s0.leaves = {leaf("qos", "m2-common-technical-document-summaries/m2-3-quality-overall-summary")};
    s1.number = "0001";
    s1.date = "2024-02-20";
    s1.submissionType = "amendment";
    s1.leaves = {leaf("cover", "m1-regional/m1-2-cover-letters")};
    app.sequences = {s0, s1};
    // The result is an empty string on success and the generator's error text otherwise, so a
    // caller comparing with QString() gets the reason printed when it fails.
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(app, folder, options);
    return written.ok ? QString() : written.error;
}

// An opened application, a host and a per-user folder of its own.
struct Session {
    // The order of the members matters: the folder must exist before APPDATA is set to its path,
    // and both variables must be set before the parse and the host are built. Destruction runs in
    // reverse, so the folder is removed last.
    QTemporaryDir user;
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TTreeHost host;

    // `folder` empty: nothing is read, the application only has the region.
    explicit Session(const QString& folder, const QString& region = "us")
    {
        parse.ReadOptions().ShowWarningInfo = false;
        parse.BackboneInfoManager->BackboneType = btApplication;
        // Without a folder the region is set by hand, since no backbone is read that could supply
        // it.
        if (folder.isEmpty())
            parse.ApplicationInfo->Region = region;
        else
            parse.FillBackboneInfoList(folder);
        // This list names the submission types that are shown, so it starts with every type of the
        // document and a dialog opened on it has them all checked.
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
        LoadSectionFilterSettings(host, parse.Document());
    }

    // Uses show() rather than exec(), so the call returns at once and the test can click in the
    // open dialog. Each call builds a new dialog from the host's state at that moment. The dialog
    // works on this session's host and document, so the session has to outlive it.
    std::unique_ptr<TFrmFiltersSetting> Open()
    {
        auto dlg = std::make_unique<TFrmFiltersSetting>(host, parse.Document());
        dlg->show();
        return dlg;
    }
};

// The application is written once and shared, while saved settings go to the user folder of each
// Session, so a choice confirmed in one test does not reach the next. The shared folder is deleted
// when the suite ends.
class FilterSettingsDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_EQ(writeApplication(s_dir->path()), QString());
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::unique_ptr<QTemporaryDir> s_dir;
};
std::unique_ptr<QTemporaryDir> FilterSettingsDialog::s_dir;

} // namespace

TEST_F(FilterSettingsDialog, OkWritesTheChosenSectionsAndTheHiddenList)
{
    Session s(s_dir->path());
    {
        auto dlg = s.Open();
        QTreeWidgetItem* qos = sectionItem(dlg->VSTSectionSet, "m2-3-quality-overall-summary");
        ASSERT_NE(qos, nullptr);
        ASSERT_TRUE(subtreeIs(qos, Qt::Checked));
        qos->setCheckState(0, Qt::Unchecked);
        EXPECT_TRUE(subtreeIs(qos, Qt::Unchecked)) << "the subsections follow";
        // A parent stays fully checked as long as something below it is shown; it does not become
        // partially checked.
        EXPECT_EQ(qos->parent()->checkState(0), Qt::Checked) << "other subsections of module 2 stay shown";
        click(dlg->btnOk);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
    }
    const QString file = GetUserSectionFilterSettingsFileName(s.parse.Document());
    const QStringList hidden = ReadFilteredSectionNames(file);
    // The list names each hidden section separately: the unchecked summary and its subsection are
    // both in it, but module 2 is not, because other parts of it remain shown.
    EXPECT_TRUE(hidden.contains("m2-3-quality-overall-summary"));
    EXPECT_TRUE(hidden.contains("m2-3-s-drug-substance"));
    EXPECT_FALSE(hidden.contains("m2-common-technical-document-summaries"));
    EXPECT_EQ(s.host.FilteredSectionsNameList, hidden) << "the host's list is rebuilt from the dialog";

    // The next dialog, and the next opening of the application, start from the saved choice.
    auto again = s.Open();
    EXPECT_TRUE(subtreeIs(sectionItem(again->VSTSectionSet, "m2-3-quality-overall-summary"), Qt::Unchecked));
    again->reject();
    // A new host starts without this session's name list, so what it holds after loading can only
    // come from the saved file.
    TTreeHost fresh;
    LoadSectionFilterSettings(fresh, s.parse.Document());
    EXPECT_EQ(fresh.FilteredSectionsNameList, hidden);
}

TEST_F(FilterSettingsDialog, CheckStatesPropagateAndModuleBoxesFollowTheModules)
{
    Session s(s_dir->path());
    auto dlg = s.Open();
    QTreeWidgetItem* qos = sectionItem(dlg->VSTSectionSet, "m2-3-quality-overall-summary");
    ASSERT_NE(qos, nullptr);
    QTreeWidgetItem* module2 = qos->parent();
    ASSERT_EQ(module2, dlg->VSTSectionSet->topLevelItem(1));

    // Unchecking every subsection of module 2 unchecks the module and its box.
    for (int i = 0; i < module2->childCount(); ++i) {
        // Checked before each step, so the box has to hold until the last subsection goes and may
        // not drop at an earlier one.
        EXPECT_TRUE(dlg->cbM2->isChecked()) << "a subsection is still shown";
        module2->child(i)->setCheckState(0, Qt::Unchecked);
    }
    EXPECT_EQ(module2->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(dlg->cbM2->isChecked());

    // Checking one deep subsection checks its ancestors up to the module, not its siblings.
    QTreeWidgetItem* substance = sectionItem(dlg->VSTSectionSet, "m2-3-s-drug-substance");
    ASSERT_NE(substance, nullptr);
    // At this point all of module 2 is unchecked, so the checks that follow can only come from
    // this item: they rise through the quality summary to the module, while the drug product
    // section beside it stays unchecked.
    substance->setCheckState(0, Qt::Checked);
    EXPECT_EQ(qos->checkState(0), Qt::Checked);
    EXPECT_EQ(module2->checkState(0), Qt::Checked);
    EXPECT_TRUE(dlg->cbM2->isChecked());
    EXPECT_EQ(sectionItem(dlg->VSTSectionSet, "m2-3-p-drug-product")->checkState(0), Qt::Unchecked);

    // A module box sets the whole module.
    QTreeWidgetItem* module5 = dlg->VSTSectionSet->topLevelItem(4);
    // The box starts checked, so the first click hides the whole module and the second shows it
    // again.
    click(dlg->cbM5);
    EXPECT_FALSE(dlg->cbM5->isChecked());
    EXPECT_TRUE(subtreeIs(module5, Qt::Unchecked));
    click(dlg->cbM5);
    EXPECT_TRUE(subtreeIs(module5, Qt::Checked));
}

TEST_F(FilterSettingsDialog, ModuleFlagsDecideTheModuleNodesWhenTheDialogOpens)
{
    Session s(s_dir->path());
    // The file hides all of module 2 and module 4.
    {
        // The session has already loaded its settings, so changing the file now affects what the
        // dialog reads but not the host's list, which is set by hand below.
        const QString file = GetUserSectionFilterSettingsFileName(s.parse.Document());
        std::vector<TSectionFilterEntry> modules;
        ASSERT_TRUE(ReadSectionFilterSettings(file, modules));
        // A std::function because the lambda calls itself by name to reach every level of
        // children.
        std::function<void(TSectionFilterEntry&)> hide = [&](TSectionFilterEntry& e) {
            e.Shown = false;
            for (auto& c : e.Children) hide(c);
        };
        hide(modules[1]);
        hide(modules[3]);
        ASSERT_TRUE(SaveSectionFilterSettings(file, modules));
    }
    // Three cases meet here. Module 2 has no flag and no name in the list, so it opens shown
    // although the file hides it. Module 3 has its flag set, so it opens hidden although the file
    // shows it. Module 4 has no flag but one name in the list, so the file decides and all of it
    // is hidden.
    s.host.GlobalFilter.Module3Filter = true;
    s.host.FilteredSectionsNameList = {"m4-2-study-reports"};
    auto dlg = s.Open();
    QTreeWidget* t = dlg->VSTSectionSet;
    EXPECT_TRUE(subtreeIs(t->topLevelItem(1), Qt::Checked)) << "module 2 shown, no section of it filtered";
    EXPECT_TRUE(subtreeIs(t->topLevelItem(2), Qt::Unchecked)) << "module 3 hidden by its flag";
    EXPECT_TRUE(subtreeIs(t->topLevelItem(3), Qt::Unchecked)) << "module 4 keeps what the file says";
    EXPECT_TRUE(dlg->cbM2->isChecked());
    EXPECT_FALSE(dlg->cbM3->isChecked());
    EXPECT_FALSE(dlg->cbM4->isChecked());
}

TEST_F(FilterSettingsDialog, ConfirmedChoicesBecomeTheGlobalFilter)
{
    Session s(s_dir->path());
    auto dlg = s.Open();
    EXPECT_FALSE(dlg->GBEUCountry->isVisible()) << "countries only for EU and GCC applications";
    EXPECT_TRUE(dlg->gbSubmissionDateRange->isVisible());
    ASSERT_EQ(dlg->clbSequencesFilter->count(), 2);
    ASSERT_EQ(dlg->clbST->count(), 2);
    EXPECT_EQ(dlg->cbAll2->checkState(), Qt::Checked);
    EXPECT_EQ(dlg->InternalSTList.size(), 2);

    // One of the two sequences is now unchecked, which puts the "all" box in its partial state.
    listItem(dlg->clbSequencesFilter, "0001")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dlg->cbAll2->checkState(), Qt::PartiallyChecked);
    listItem(dlg->clbST, "amendment")->setCheckState(Qt::Unchecked);
    dlg->dtpDateFrom->SetChecked(true);
    dlg->dtpDateFrom->SetDate(QDate(2024, 2, 1));
    click(dlg->cbM4);
    click(dlg->btnOk);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    // Accepting the dialog is a separate step from this call, which carries the confirmed choices
    // into the host's global filter.
    dlg->ApplyToGlobalFilter();

    const TGlobalFilter& f = s.host.GlobalFilter;
    // The two lists have opposite senses: SequenceFilters holds the sequences that were unchecked,
    // SubmissionTypeFilters the types still checked. Unchecking "0001" therefore adds it to the
    // first, and unchecking "amendment" leaves only "original-application" in the second.
    EXPECT_EQ(f.SequenceFilters, QStringList{"0001"});
    EXPECT_EQ(f.SubmissionTypeFilters, QStringList{"original-application"});
    EXPECT_TRUE(f.SubmissionDateFilter);
    EXPECT_EQ(f.SubmDateFrom, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_EQ(f.SubmDateTo, s.parse.BackboneInfoManager->MaxSubmissionDate) << "an unchecked end takes the latest date";
    // The module flags mean hidden, so the single box clicked off gives the single flag that is
    // true.
    EXPECT_TRUE(f.Module4Filter);
    EXPECT_FALSE(f.Module1Filter || f.Module2Filter || f.Module3Filter || f.Module5Filter);
    EXPECT_FALSE(f.OperationNewFilter || f.OperationDeleteFilter) << "the hidden operation boxes stay checked";
    EXPECT_TRUE(f.Filtered);
    EXPECT_TRUE(s.host.FilteredSectionsNameList.contains("m4-nonclinical-study-reports"));

    // Reopened, the dialog shows the range in force, and confirming it keeps it.
    auto again = s.Open();
    EXPECT_TRUE(again->dtpDateFrom->Checked());
    EXPECT_EQ(again->dtpDateFrom->Date(), QDate(2024, 2, 1));
    EXPECT_EQ(listItem(again->clbSequencesFilter, "0001")->checkState(), Qt::Unchecked);
    EXPECT_EQ(listItem(again->clbST, "amendment")->checkState(), Qt::Unchecked);
    // Since f refers to the host's filter itself, the checks below see what this second
    // confirmation wrote.
    click(again->btnOk);
    again->ApplyToGlobalFilter();
    EXPECT_TRUE(f.SubmissionDateFilter);
    EXPECT_EQ(f.SubmDateFrom, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
}

TEST_F(FilterSettingsDialog, AStartAfterTheEndIsRefused)
{
    Session s(s_dir->path());
    QStringList messages;
    // Stands in for the message box, which would otherwise wait for a user in the middle of the
    // click; it records the text and answers OK.
    SetMessageDlgPresenter([&](const QString& msg, const QString& title, TMsgDlgType, const TMsgDlgButtons&) {
        messages << title + ": " + msg;
        return int(mrOk);
    });
    auto dlg = s.Open();
    dlg->dtpDateFrom->SetChecked(true);
    dlg->dtpDateFrom->SetDate(QDate(2024, 3, 1));
    dlg->dtpDateTo->SetChecked(true);
    dlg->dtpDateTo->SetDate(QDate(2024, 2, 1));
    click(dlg->btnOk);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith(TalveraCaption()));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    // Moving the end to 1 March makes both ends equal, the smallest range accepted. The same
    // dialog is used again, as the refusal left it open.
    dlg->dtpDateTo->SetDate(QDate(2024, 3, 1));
    click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted) << "the same day at both ends is a range";
    // The presenter refers to the local message list, so it must be removed before that list goes
    // out of scope.
    SetMessageDlgPresenter({});
}

TEST(FilterSettingsDialogRegions, GroupsFollowTheRegion)
{
    struct Case {
        const char* region;
        bool countries;
        bool dates;
        bool enabled;
    };
    // Columns are countries, dates and enabled. "eu" and "gc" show countries instead of the date
    // range, "ch" shows neither, and "jp" shows the dates but has its sequence and submission type
    // groups disabled.
    const Case cases[] = {
        {"us", false, true, true},  {"eu", true, false, true}, {"gc", true, false, true},
        {"ch", false, false, true}, {"ca", false, true, true}, {"jp", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        Session s(QString(), c.region);
        auto dlg = s.Open();
        // isVisible() is true only when the parents are shown too, so these checks depend on
        // Open() having shown the dialog.
        EXPECT_EQ(dlg->GBEUCountry->isVisible(), c.countries);
        EXPECT_EQ(dlg->gbSubmissionDateRange->isVisible(), c.dates);
        EXPECT_FALSE(dlg->GBOperations->isVisible());
        EXPECT_EQ(dlg->gbSequencesToDisp->isEnabled(), c.enabled);
        EXPECT_EQ(dlg->gbSubmType->isEnabled(), c.enabled);
        EXPECT_EQ(dlg->clbST->isEnabled(), c.enabled);
        EXPECT_EQ(dlg->VSTSectionSet->topLevelItemCount(), 5) << "the region's own sections";
    }
}

TEST(FilterSettingsDialogRegions, ARenamedSectionIsHiddenUnderBothNames)
{
    // Declared outside the block so that the user folder, and the settings file saved by OK, still
    // exist when the fresh host loads them after the dialog is gone.
    Session s(QString(), "ca");
    {
        auto dlg = s.Open();
        QTreeWidgetItem* module1 = dlg->VSTSectionSet->topLevelItem(0);
        // The test needs a section that carries a former name; for this region module 1 has one in
        // ChangeFromRole, beside its own tag name.
        ASSERT_EQ(module1->data(0, TFrmFiltersSetting::ChangeFromRole).toString(),
                  "m1-administrative-information-and-prescribing-information");
        click(dlg->cbM1);
        EXPECT_TRUE(subtreeIs(module1, Qt::Unchecked));
        click(dlg->btnOk);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
    }
    // Right after OK the host's list holds the element's own name and the former one, so a section
    // is matched under either.
    EXPECT_TRUE(s.host.FilteredSectionsNameList.contains("m1-administrative-and-product-information"));
    EXPECT_TRUE(s.host.FilteredSectionsNameList.contains("m1-administrative-information-and-prescribing-information"));
    // Read back at the next opening, only the element's own name is listed.
    TTreeHost fresh;
    LoadSectionFilterSettings(fresh, s.parse.Document());
    EXPECT_TRUE(fresh.FilteredSectionsNameList.contains("m1-administrative-and-product-information"));
    EXPECT_FALSE(fresh.FilteredSectionsNameList.contains("m1-administrative-information-and-prescribing-information"));
}
