// The search dialog on its own: the tri-state "All" boxes, the options it hands on, its refusals.

#include "support/TestParse.h"
#include "common/Folders.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "parsing/ValidValues.h"
#include "search/SearchUnit.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// States go on by position from row 0, and rows past the end of `checks` keep theirs. The list
// needs at least as many entries as `checks`, because QListWidget::item gives null beyond the last
// row.
void setChecks(QListWidget* list, const QList<bool>& checks)
{
    for (int i = 0; i < checks.size(); ++i) list->item(i)->setCheckState(checks[i] ? Qt::Checked : Qt::Unchecked);
}

// A partially checked entry reads as false here, so the result tells fully checked from everything
// else.
QList<bool> checksOf(QListWidget* list)
{
    QList<bool> c;
    for (int i = 0; i < list->count(); ++i) c << (list->item(i)->checkState() == Qt::Checked);
    return c;
}

} // namespace

namespace searchdialogtest {

// The full-text address the dialogs are given: it names the text searched.
QString AddressFor(const QString& text) { return "http://127.0.0.1:9/fulltext?text=" + text; }

} // namespace searchdialogtest

TEST(SearchDialog, TheAllBoxFollowsItsListAndAGrayedBoxIgnoresClicks)
{
    TfrmSearch dialog(searchdialogtest::AddressFor);
    // Three sequences start unchecked, unlike the single one in the next test, so the "All" box
    // starts unchecked too.
    dialog.InitSubmissionList({"0000", "0001", "0002"});
    EXPECT_EQ(dialog.ckbAll->checkState(), Qt::Unchecked);
    struct Case {
        QList<bool> checks;
        Qt::CheckState box;
    };
    // The mixed case stands last on purpose: it leaves the box grayed for the click that follows
    // the loop.
    const Case cases[] = {
        {{true, true, true}, Qt::Checked},
        {{false, false, false}, Qt::Unchecked},
        {{true, false, true}, Qt::PartiallyChecked},
    };
    for (const Case& c : cases) {
        setChecks(dialog.clbSubmissions, c.checks);
        EXPECT_EQ(dialog.ckbAll->checkState(), c.box);
    }
    // Grayed: a click changes nothing.
    dialog.ckbAll->click();
    EXPECT_EQ(dialog.ckbAll->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(checksOf(dialog.clbSubmissions), (QList<bool>{true, false, true}));
    // Checked: a click unchecks every entry; another checks them all.
    setChecks(dialog.clbSubmissions, {true, true, true});
    // The click is made on the box, and both the box and the list are then read: the box must pass
    // its new state down to every entry.
    dialog.ckbAll->click();
    EXPECT_EQ(dialog.ckbAll->checkState(), Qt::Unchecked);
    EXPECT_EQ(checksOf(dialog.clbSubmissions), (QList<bool>{false, false, false}));
    dialog.ckbAll->click();
    EXPECT_EQ(dialog.ckbAll->checkState(), Qt::Checked);
    EXPECT_EQ(checksOf(dialog.clbSubmissions), (QList<bool>{true, true, true}));
}

TEST(SearchDialog, ASingleSequenceIsChecked)
{
    TfrmSearch dialog(searchdialogtest::AddressFor);
    dialog.InitSubmissionList({"0007"});
    // With one sequence there is nothing to choose between, so the entry is checked without a
    // click and the "All" box follows it.
    EXPECT_EQ(checksOf(dialog.clbSubmissions), QList<bool>{true});
    EXPECT_EQ(dialog.ckbAll->checkState(), Qt::Checked);
}

TEST(SearchDialog, TheOptionsFollowTheControls)
{
    TfrmSearch dialog(searchdialogtest::AddressFor);
    dialog.Region = "us";
    dialog.InitSubmissionList({"0000", "0001", "0002"});
    dialog.CheckAllSubmissions();
    dialog.edtSearch->setText(" Cover ");
    // The same options object goes through all three GeneralSearch calls, so each call must also
    // overwrite what the one before it left there.
    TSearchOptions o;
    ASSERT_TRUE(dialog.GeneralSearch(o));
    EXPECT_EQ(o.searchCriteria, " Cover ") << "the pattern is not trimmed";
    EXPECT_FALSE(o.FilterSequences) << "every sequence checked: no sequence filter";
    EXPECT_FALSE(o.IncludeSections);
    EXPECT_TRUE(o.CheckAllModules());
    EXPECT_TRUE(o.DateFrom.isNull());

    // One entry of three is checked, so the filter comes on and carries the text of that entry,
    // "0001".
    setChecks(dialog.clbSubmissions, {false, true, false});
    dialog.chkSections->setChecked(true);
    // Clearing one module box is enough to make CheckAllModules answer false.
    dialog.cbM[0]->setChecked(false);
    dialog.chkDateFrom->setChecked(true);
    // The date counts because its check box is set. The upper date's box is left alone, so DateTo
    // stays null, which stands for an open end.
    dialog.dtpDateFrom->setDate(QDate(2024, 3, 1));
    ASSERT_TRUE(dialog.GeneralSearch(o));
    EXPECT_TRUE(o.FilterSequences);
    EXPECT_EQ(o.CheckedSequences, QSet<QString>{"0001"});
    EXPECT_TRUE(o.IncludeSections);
    EXPECT_FALSE(o.CheckAllModules());
    EXPECT_EQ(o.DateFrom, QDate(2024, 3, 1));
    EXPECT_TRUE(o.DateTo.isNull());

    // None checked: no filter either.
    setChecks(dialog.clbSubmissions, {false, false, false});
    // `o` still has FilterSequences set from the call before, so this also shows that the flag is
    // reset and not just left at its default.
    ASSERT_TRUE(dialog.GeneralSearch(o));
    EXPECT_FALSE(o.FilterSequences);
}

// The full-text address is asked for the text searched, only when the full-text box is offered
// and checked; the options carry it to the search.
TEST(SearchDialog, TheSearchButtonAsksTheFullTextAddressOnlyForAFullTextSearch)
{
    struct Case {
        bool available;
        bool checked;
        bool fullText;
    };
    // The last case has the box checked but not offered: the check alone must not start a
    // full-text search.
    const Case cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offered " << c.available << ", checked " << c.checked);
        QStringList asked;
        // The callback notes each text it is asked for, so the test sees both whether the address
        // was requested and for which text.
        TfrmSearch dialog([&](const QString& text) {
            asked << text;
            return searchdialogtest::AddressFor(text);
        });
        dialog.FullTextAvailable = c.available;
        dialog.InitSubmissionList({"0000"});
        dialog.cbSearchInPDF->setChecked(c.checked);
        dialog.edtSearch->setText("cover letter");
        // An empty optional means the signal never came. The assertion after the click therefore
        // has to stand before the first use of `requested->`.
        std::optional<TSearchOptions> requested;
        QObject::connect(&dialog, &TfrmSearch::searchRequested, [&](const TSearchOptions& o) { requested = o; });
        dialog.btnSearch->click();
        ASSERT_TRUE(requested.has_value());
        EXPECT_EQ(requested->isFullTextSearch, c.fullText);
        EXPECT_EQ(asked, c.fullText ? QStringList{"cover letter"} : QStringList());
        EXPECT_EQ(requested->fullTextSearchCallbackURL,
                  c.fullText ? searchdialogtest::AddressFor("cover letter") : QString());
    }
}

TEST(SearchDialog, BlankTextsAndNoStudyKindAreRefused)
{
    QStringList messages;
    // The presenter takes the place of the message box: it notes the text and answers mrOk at
    // once, so no dialog waits for a user.
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        messages << msg;
        return int(mrOk);
    });
    TfrmSearch dialog(searchdialogtest::AddressFor);
    bool requested = false;
    QObject::connect(&dialog, &TfrmSearch::searchRequested, [&] { requested = true; });
    // Blanks count as no text when deciding on a refusal, although the pattern of an accepted
    // search is handed on untrimmed.
    dialog.edtSearch->setText("   ");
    dialog.btnSearch->click();
    EXPECT_FALSE(requested);
    EXPECT_EQ(messages.size(), 1);

    dialog.SelectPage(1);
    // The study text is filled in, so the refusal below can come only from both study kinds being
    // unchecked.
    dialog.EdtSearchSTF->setText("EX");
    dialog.CBClinical->setChecked(false);
    dialog.CBNonClinical->setChecked(false);
    dialog.btnSearch->click();
    EXPECT_FALSE(requested);
    // The count runs on from the first refusal: one message for the blank text and one for the
    // study kinds.
    EXPECT_EQ(messages.size(), 2);
    // One of the two kinds is enough for the search to go out; the non-clinical box stays
    // unchecked.
    dialog.CBClinical->setChecked(true);
    dialog.btnSearch->click();
    EXPECT_TRUE(requested);
    // The presenter refers to the local `messages`, so it must be taken out before the test
    // returns. The checks above are EXPECTs, which do not leave early, so this line is reached
    // after a failed one too.
    SetMessageDlgPresenter({});
}

TEST(SearchDialog, CategoryChecksFollowTheirValues)
{
    TfrmSearch dialog(searchdialogtest::AddressFor);
    // Each item is made checkable and checked as it is created, so the category and both values
    // start out checked.
    auto checkable = [](QTreeWidgetItem* item) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        return item;
    };
    QTreeWidgetItem* category = checkable(new QTreeWidgetItem(dialog.VSTCategory, QStringList{"type-of-control"}));
    QTreeWidgetItem* a = checkable(new QTreeWidgetItem(category, QStringList{"[ich]placebo"}));
    QTreeWidgetItem* b = checkable(new QTreeWidgetItem(category, QStringList{"[ich]active"}));
    // The category stays checked until its last checked value goes, with no partial state between:
    // after `a` it is still checked, after `b` it is not.
    a->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(category->checkState(0), Qt::Checked) << "a sibling is still checked";
    b->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(category->checkState(0), Qt::Unchecked);
    // Checking one value brings the category back, but that change must not run down again to `b`.
    a->setCheckState(0, Qt::Checked);
    EXPECT_EQ(category->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Unchecked) << "checking one value leaves the others";
    // A category passes its state to every value.
    category->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    EXPECT_EQ(b->checkState(0), Qt::Unchecked);
    category->setCheckState(0, Qt::Checked);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
}

// The values follow the open application: an application with older study tagging files uses
// their file, the next application the general one (they are not kept from the first reading).
TEST(SearchDialog, TheValidValuesFollowTheOpenApplication)
{
    // Declared first, so the variable is set before the parser is built and before GetSystemDir is
    // asked for the files.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TApplicationInfo& info = *parse.ApplicationInfo;
    // What a file offers: its category names and values.
    auto offered = [](const TValidValueObject* object) {
        QStringList values;
        // A null object gives an empty list. If neither file could be read, both lists would be
        // equal and the ASSERT_NE below would stop the test.
        if (object)
            for (const auto& category : object->ValidValueCategoryList)
                for (const auto& item : category->ValidValueItemList) values << category->name + ":" + item->Value;
        return values;
    };
    const QStringList general = offered(parse.ParseValidValueObjectExt(GetSystemDir() + "STF-Valid-Values.xml").get());
    const QStringList older =
        offered(parse.ParseValidValueObjectExt(GetSystemDir() + "STF-Valid-Values-1.0a.xml").get());
    ASSERT_NE(general, older) << "the fixture needs two files that differ";

    TfrmSearch dialog(searchdialogtest::AddressFor);
    // This flag stays false for both loads, so the version text is the one thing that changes
    // between them.
    info.ContainsUS33Sequence = false;
    parse.Document().STFFileVersion = "1.0";
    dialog.LoadValidValues(parse.Document());
    EXPECT_EQ(offered(dialog.ValidValueObject()), older);
    // The same dialog loads a second time: values kept from the older file would fail the next
    // check.
    parse.Document().STFFileVersion = "2.2";
    dialog.LoadValidValues(parse.Document());
    EXPECT_EQ(offered(dialog.ValidValueObject()), general);
}
