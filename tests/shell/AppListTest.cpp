// The application list: its file (round trip, history, favourites, removals, a damaged file),
// the pane's pages and commands through the menus, "Discover Submissions..." over a generated
// tree (applications, loose sequences, NeeS folders, a symbolic-link loop, an unreadable
// folder) with Stop half-way, and "Add Sequence..." with its refusals and an accepted sequence.

#include "EctdGenerator.h"
#include "foundation/ConfigItem.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "shell/AddSequence.h"
#include "shell/AppListFile.h"
#include "shell/AppListPane.h"
#include "shell/DocumentInfo.h"
#include "documents/DocumentTabs.h"
#include "foundation/OfflineWorkspace.h"
#include "documents/uPrintList.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// One "ectdapp" with the fields given as name/value pairs.
QByteArray Entry(const QList<std::pair<QString, QString>>& fields)
{
    // Names and values go in without XML escaping. The round-trip test uses this to place a
    // sequence element inside a field, so a path passed here must not contain characters that are
    // special in XML.
    QByteArray out = "<ectdapp>";
    for (const auto& [name, value] : fields) out += "<app name=\"" + name.toUtf8() + "\">" + value.toUtf8() + "</app>";
    return out + "</ectdapp>";
}

QByteArray ListFile(const QList<QByteArray>& entries)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ectdapplist>";
    for (const QByteArray& e : entries) out += e;
    return out + "</ectdapplist>";
}

// For the opening time "0" means not opened, and for the favourite flag "0" means no. The ID is
// the same for every entry unless given, so tests tell entries apart by path. No last-modify time
// is written.
QByteArray SimpleEntry(const QString& path, const QString& opened, const QString& fav, const QString& id = "ID")
{
    return Entry({{"format", "eCTD"},
                  {"ID", id},
                  {"description", "d"},
                  {"region", "US"},
                  {"get-app-rurev-msg-url", path},
                  {"openedtime", opened},
                  {"isfavorites", fav}});
}

QStringList Paths(QTreeWidget* view)
{
    QStringList out;
    // The path is read from column 5 on all three pages, so the application, history and
    // favourites lists must keep it in the same column.
    for (int i = 0; i < view->topLevelItemCount(); ++i) out << view->topLevelItem(i)->text(5);
    return out;
}

// Same result for the model or for a list read from the file, in the order of its entries, so
// file, model and pages can be compared with one kind of value.
QStringList Paths(const TAppList& list)
{
    QStringList out;
    for (const auto& a : list) out << a->PathOrURL;
    return out;
}

// A minimal sequence folder: an index.xml naming no regional file.
void WriteSequence(const QString& folder)
{
    WriteFile(folder + "/index.xml", "<?xml version=\"1.0\"?><ectd:ectd xmlns:ectd=\"http://www.ich.org/ectd\"/>");
}

// A NeeS application: its first sub-folder a four-digit folder with ctd-toc.pdf.
void WriteNeeS(const QString& folder)
{
    WriteFile(folder + "/0000/ctd-toc.pdf", "%PDF-1.4");
    WriteFile(folder + "/0000/m1/m1-toc.pdf", "%PDF-1.4");
}

class AppListTest : public testsupport::MainWindowFixture {
protected:
    QStringList folderAnswers; // the folder dialog's answers, in order; Cancel when none is left

    // Yes is the default answer to questions, so commands that ask go ahead. A test that wants a
    // refusal sets answer to mrNo first.
    AppListTest() { answer = mrYes; }
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. The presenter captures this object
        // and is removed in TearDown before the base part is taken down.
        MainWindowFixture::SetUp();
        SetFolderDialogPresenter([this](const QString&, QString& folder) {
            if (folderAnswers.isEmpty()) return false;
            folder = folderAnswers.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        SetFolderDialogPresenter({});
        MainWindowFixture::TearDown();
    }
    QString listFile() const { return GetAppListFileName(); }
    std::unique_ptr<TFrmMain> window() { return startWindow(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

TEST_F(AppListTest, FileRoundTripKeepsFieldsFavouritesAndOtherSequences)
{
    const QString file = data.filePath("applist.xml");
    // The first entry fills the known fields and adds an unknown one. The second has a field
    // without a name and an ID only, to show what a sparse entry reads as.
    ASSERT_TRUE(WriteFile(file,
                          ListFile({Entry({{"format", "NeeS"},
                                           {"ID", "N-1"},
                                           {"description", "desc"},
                                           {"region", "EU"},
                                           {"get-app-rurev-msg-url", "/a/"},
                                           {"last-modify-datetime", "03-04-2024 10:11:12"},
                                           {"openedtime", "2024-05-06 07:08:09"},
                                           {"isfavorites", "yes"},
                                           {"unknown", "x"},
                                           {"other-sequences", "<sequence seq-num=\"0007\">/b/0007</sequence>"}}),
                                    "<ectdapp><app>no name</app><app name=\"ID\">Z</app></ectdapp>"})));
    // Starts as true so that the false expected below can only come from the reader, which has to
    // write the flag on success too.
    bool damaged = true;
    TAppList list = ReadAppListFile(file, &damaged);
    EXPECT_FALSE(damaged);
    ASSERT_EQ(list.size(), 2u);
    const TProviderApp& a = *list[0];
    EXPECT_EQ(a.Format, "NeeS");
    EXPECT_EQ(a.ID, "N-1");
    EXPECT_EQ(a.Description, "desc");
    EXPECT_EQ(a.Region, "EU");
    EXPECT_EQ(a.PathOrURL, "/a/");
    // The date is read month first: "03-04-2024" is the 4th of March. The opening time, in
    // contrast, stays the text found in the file.
    EXPECT_EQ(a.LastModifyDateTime, QDateTime(QDate(2024, 3, 4), QTime(10, 11, 12)));
    EXPECT_EQ(a.OpenedDatetime, "2024-05-06 07:08:09");
    EXPECT_TRUE(a.IsInFavorites) << "only \"0\" means no favourite";
    ASSERT_EQ(a.MyOtherSequencesList.size(), 1u);
    EXPECT_EQ(a.MyOtherSequencesList[0]->SequenceNum, "0007");
    EXPECT_EQ(a.MyOtherSequencesList[0]->SequencePath, "/b/0007");
    // The sequence element carries only a number and a path. Its application number is taken from
    // the ID of the entry around it.
    EXPECT_EQ(a.MyOtherSequencesList[0]->ApplicationNum, "N-1");
    // The field without a name is skipped and the rest of the entry is still read.
    EXPECT_EQ(list[1]->ID, "Z");
    EXPECT_EQ(list[1]->OpenedDatetime, "") << "a missing opening time stays empty";
    EXPECT_FALSE(list[1]->IsInFavorites);
}

TEST_F(AppListTest, RecordingOpeningsFavouritesAndRemovalsChangeOnlyTheirEntry)
{
    const QString file = data.filePath("applist.xml");
    const QString a = data.filePath("a") + "/", b = data.filePath("b") + "/";
    QDir().mkpath(a);
    QDir().mkpath(b);
    // A new file is started with the opened folder.
    bool ok = false;
    // The return value is the entry that was added, or null when the path is already listed. Null
    // is therefore no sign of failure; ok alone reports whether the file was written.
    auto added = RecordOpenedInAppListFile(file, a, "2024-01-01 00:00:01", &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->PathOrURL, a);
    EXPECT_EQ(added->ID, "a") << "the folder's name stands for a missing application number";
    added = RecordOpenedInAppListFile(file, b, "2024-01-01 00:00:02", &ok);
    ASSERT_NE(added, nullptr);
    // Opening again updates the time only; a path differing in case is another entry.
    EXPECT_EQ(RecordOpenedInAppListFile(file, a, "2024-02-02 00:00:03", &ok), nullptr);
    // Cuts the last two characters, the folder's letter and the separator, and puts the capital in
    // their place, so a path ending in "a/" now ends in "A/".
    const QString upper = a.left(a.size() - 2) + "A/";
    EXPECT_NE(RecordOpenedInAppListFile(file, upper, "2024-02-02 00:00:04", &ok), nullptr);

    TAppList list = ReadAppListFile(file);
    // Opening the first folder again left its entry in place, so the file stays in the order in
    // which folders were first added.
    ASSERT_EQ(Paths(list), (QStringList{a, b, upper}));
    EXPECT_EQ(list[0]->OpenedDatetime, "2024-02-02 00:00:03");
    EXPECT_FALSE(list[0]->LastModifyDateTime.isValid()) << "an opening writes no last-modify time";
    EXPECT_FALSE(QString::fromUtf8(ReadFile(file)).contains("last-modify-datetime"));

    ASSERT_TRUE(SetAppListFileFavorite(file, b));
    // The time is not set to now but reset to "0", which takes the entry out of the viewing
    // history while it stays in the list.
    ASSERT_TRUE(ChangeAppListFileEntry(file, a, optUpdateTime));
    list = ReadAppListFile(file);
    EXPECT_EQ(list[0]->OpenedDatetime, "0");
    EXPECT_TRUE(list[1]->IsInFavorites);
    EXPECT_EQ(list[1]->OpenedDatetime, "2024-01-01 00:00:02");
    // The counterpart of SetAppListFileFavorite: this option clears the flag that was set above.
    ASSERT_TRUE(ChangeAppListFileEntry(file, b, optUpdateFavorites));
    ASSERT_TRUE(ChangeAppListFileEntry(file, a, optRemove));
    list = ReadAppListFile(file);
    ASSERT_EQ(Paths(list), (QStringList{b, upper}));
    // After the removal the entry of b has moved up to index 0.
    EXPECT_FALSE(list[0]->IsInFavorites);
    EXPECT_FALSE(ChangeAppListFileEntry(file, "/nowhere/", optRemove)) << "nothing to change";

    // A missing file stays missing.
    ASSERT_TRUE(DeleteAppListFile(file));
    // Only recording an opening starts a new file. Changing an entry or setting a favourite
    // returns false and creates nothing.
    EXPECT_FALSE(ChangeAppListFileEntry(file, b, optUpdateTime));
    EXPECT_FALSE(SetAppListFileFavorite(file, b));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(AppListTest, ADamagedFileReadsAsEmptyIsLoggedAndIsReplacedByTheNextOpeningKeepingItsBytes)
{
    testsupport::LogCapture log;
    const QString file = data.filePath("applist.xml");
    // The text breaks off inside a field, so the elements are never closed and the XML is not well
    // formed.
    const QByteArray broken = "<?xml version=\"1.0\"?><ectdapplist><ectdapp><app name=\"ID\">cut";
    ASSERT_TRUE(WriteFile(file, broken));
    bool damaged = false;
    EXPECT_TRUE(ReadAppListFile(file, &damaged).empty());
    EXPECT_TRUE(damaged);
    bool logged = false;
    for (const QString& l : log.lines()) logged = logged || l.contains("application list file cannot be read");
    EXPECT_TRUE(logged);
    // A change needs entries it can read, so it is turned down and the bytes stay as they are.
    // Recording an opening, below, is the case that starts afresh.
    EXPECT_FALSE(ChangeAppListFileEntry(file, "/x/", optUpdateTime)) << "a damaged file is not changed";
    EXPECT_EQ(ReadFile(file), broken);

    const QString a = data.filePath("a") + "/";
    QDir().mkpath(a);
    bool ok = false;
    // The damaged content is set aside in a second file with ".damaged" added to the name, and the
    // new list begins with this one entry.
    RecordOpenedInAppListFile(file, a, "2024-01-01 00:00:01", &ok);
    ASSERT_TRUE(ok);
    TAppList list = ReadAppListFile(file, &damaged);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(Paths(list), QStringList{a});
    EXPECT_EQ(ReadFile(file + ".damaged"), broken) << "the unreadable bytes are kept";
}

TEST_F(AppListTest, ADiscoveryWriteAndOpeningsAtTheSameTimeNeverLeaveAnUnreadableFile)
{
    const QString file = data.filePath("applist.xml");
    QStringList folders;
    for (int i = 0; i < 20; ++i) {
        folders << data.filePath(QStringLiteral("d%1").arg(i)) + "/";
        QDir().mkpath(folders.last());
    }
    // Atomic because the main thread polls it while the other thread sets it.
    std::atomic<bool> done{false};
    std::thread discovery([&] {
        for (int i = 0; i < 30; ++i) WriteAppListFile(file, folders);
        done = true;
    });
    int reads = 0;
    bool damagedSeen = false;
    // Goes on while either condition is unmet: the writer is still busy, or fewer than 30 rounds
    // were made. Thus the recordings run beside the writer for as long as it works, even if it is
    // slow.
    while (!done || reads < 30) {
        bool ok = false;
        // The folder is always one that the writer lists as well, in turn by the remainder of 20.
        // Whichever side writes last, the file should end with the same 20 entries, as checked at
        // the end.
        RecordOpenedInAppListFile(file, folders[reads % folders.size()], "2024-01-01 00:00:00", &ok);
        EXPECT_TRUE(ok);
        bool damaged = false;
        ReadAppListFile(file, &damaged);
        damagedSeen = damagedSeen || damaged;
        ++reads;
    }
    // Joined before the final checks, so no write can still be under way when the file is read.
    discovery.join();
    EXPECT_FALSE(damagedSeen);
    // This file would appear if a recording had met a half-written list and set it aside as
    // damaged.
    EXPECT_FALSE(QFileInfo::exists(file + ".damaged"));
    EXPECT_EQ(ReadAppListFile(file).size(), std::size_t(folders.size()));
}

// ---------------------------------------------------------------------------------------------
// The pane

TEST_F(AppListTest, PagesFillFromTheFileHistoryByOpeningTimeAndFavourites)
{
    const QString a = data.filePath("a") + "/", b = data.filePath("b") + "/", c = data.filePath("c") + "/",
                  d = data.filePath("d") + "/";
    // The entries cover the cases the pages must tell apart: a path listed twice, once opened and
    // once not, a favourite never opened, an opened favourite, and an entry whose time is empty.
    ASSERT_TRUE(WriteFile(GetAppListFileName(),
                          ListFile({SimpleEntry(a, "2024-01-02 00:00:00", "0"), SimpleEntry(b, "0", "1"),
                                    SimpleEntry(c, "2024-03-01 00:00:00", "1"), SimpleEntry(a, "0", "0"),
                                    Entry({{"ID", "no time"}, {"get-app-rurev-msg-url", d}, {"openedtime", ""}})})));
    auto w = window();
    // Rows follow the file; the model is sorted by opening time ("0" first).
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), (QStringList{a, b, c, a, d}));
    // Ascending by the text of the time: empty (d), "0" (b and the second a, in file order),
    // January (the first a), March (c).
    EXPECT_EQ(Paths(Named<TAppListPane>(*w, "AppListPane")->Apps()), (QStringList{d, b, a, a, c}));
    EXPECT_TRUE(Named<QFrame>(*w, "pnlApplistHint")->isHidden());

    Named<QAction>(*w, "ViewingHistory1")->trigger();
    EXPECT_EQ(Named<QTabWidget>(*w, "pcApplist")->currentWidget(), Named<QWidget>(*w, "tsViewinghistory"));
    // Most recent first; an empty time counts as opened; two entries of one path give one row.
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), (QStringList{c, a, d}));
    Named<QAction>(*w, "Favorites1")->trigger();
    // The opened favourite comes before the one never opened, the reverse of their order in the
    // model.
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvFavorites")), (QStringList{c, b}));
    Named<QAction>(*w, "ApplicationList1")->trigger();
    EXPECT_EQ(Named<QTabWidget>(*w, "pcApplist")->currentWidget(), Named<QWidget>(*w, "tsApplist"));
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvAppList")->topLevelItemCount(), 5)
        << "filling adds no second row for a shown path";
}

TEST_F(AppListTest, FavouritesAndRemovalsThroughThePopUpMenuPersistAcrossRuns)
{
    const QString a = data.filePath("a") + "/", b = data.filePath("b") + "/";
    QDir().mkpath(a);
    QDir().mkpath(b);
    ASSERT_TRUE(
        WriteFile(GetAppListFileName(),
                  ListFile({SimpleEntry(a, "2024-01-02 00:00:00", "0"), SimpleEntry(b, "2024-01-03 00:00:00", "0")})));
    {
        // The window lives in this block only. The second block starts a new one, which can know
        // of the changes just through what was saved.
        auto w = window();
        TAppListPane& pane = *Named<TAppListPane>(*w, "AppListPane");
        // Nothing selected.
        pane.mniAddAppToFavorites->trigger();
        ASSERT_EQ(messages, QStringList{text("str.nothing.selected")});
        messages.clear();
        Named<QTreeWidget>(*w, "lvAppList")->setCurrentItem(Named<QTreeWidget>(*w, "lvAppList")->topLevelItem(0));
        pane.mniAddAppToFavorites->trigger();
        EXPECT_TRUE(messages.isEmpty());
        // The selection is unchanged, so this asks for the same favourite twice and gets the
        // notice instead of a second entry.
        pane.mniAddAppToFavorites->trigger();
        EXPECT_EQ(messages, QStringList{text("msg.favorites.exists")});

        // "Remove from this list" on the history page keeps the entry elsewhere.
        Named<QAction>(*w, "ViewingHistory1")->trigger();
        // The folder opened on the 3rd comes before the one opened on the 2nd, so row 0, removed
        // next, is b.
        ASSERT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), (QStringList{b, a}));
        Named<QTreeWidget>(*w, "lvViewinghistory")
            ->setCurrentItem(Named<QTreeWidget>(*w, "lvViewinghistory")->topLevelItem(0));
        pane.Removefromlist1->trigger();
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), QStringList{a});
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), (QStringList{a, b}));
    }
    {
        auto w = window();
        Named<QAction>(*w, "Favorites1")->trigger();
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvFavorites")), QStringList{a});
        Named<QAction>(*w, "ViewingHistory1")->trigger();
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), QStringList{a});
        // "Remove from this list" on the application page deletes the entry everywhere.
        Named<QAction>(*w, "ApplicationList1")->trigger();
        // Row 0 is a, which at this point also has rows on the favourites and history pages filled
        // above. All three pages must drop it together with the entry.
        Named<QTreeWidget>(*w, "lvAppList")->setCurrentItem(Named<QTreeWidget>(*w, "lvAppList")->topLevelItem(0));
        Named<TAppListPane>(*w, "AppListPane")->Removefromlist1->trigger();
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), QStringList{b});
        EXPECT_TRUE(Paths(Named<QTreeWidget>(*w, "lvFavorites")).isEmpty()) << "no row keeps the freed entry";
        EXPECT_TRUE(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")).isEmpty());
        EXPECT_EQ(Paths(ReadAppListFile(GetAppListFileName())), QStringList{b});
        // Remove all asks, then deletes the file.
        answer = mrNo;
        // Answering No leaves the file alone, which shows that the question is asked before
        // anything is deleted.
        Named<TAppListPane>(*w, "AppListPane")->tbtnRemoveAll->click();
        EXPECT_TRUE(QFileInfo::exists(GetAppListFileName()));
        answer = mrYes;
        Named<TAppListPane>(*w, "AppListPane")->tbtnRemoveAll->click();
        EXPECT_FALSE(QFileInfo::exists(GetAppListFileName()));
        EXPECT_EQ(Named<QTreeWidget>(*w, "lvAppList")->topLevelItemCount(), 0);
        EXPECT_TRUE(Named<TAppListPane>(*w, "AppListPane")->Apps().empty());
    }
}

TEST_F(AppListTest, OpeningFromTheListRecordsTheHistoryAndAGoneFolderIsDropped)
{
    ectdgen::WriteResult written =
        ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), data.filePath("apps/app1"));
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    const QString app1 = data.filePath("apps/app1") + "/";
    const QString gone = data.filePath("gone") + "/";
    // The first folder exists and was never opened, so it starts outside the history. The second
    // was never created and is a favourite, so it can be reached through the Favourites page.
    ASSERT_TRUE(WriteFile(GetAppListFileName(), ListFile({SimpleEntry(app1, "0", "0"), SimpleEntry(gone, "0", "1")})));
    auto w = window();
    Named<QTreeWidget>(*w, "lvAppList")->setCurrentItem(Named<QTreeWidget>(*w, "lvAppList")->topLevelItem(0));
    Named<TAppListPane>(*w, "AppListPane")->mniOpenAppList->trigger();
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 2);
    TAppList list = ReadAppListFile(GetAppListFileName());
    ASSERT_EQ(list.size(), 2u);
    // Opening has replaced the "0" by a time, and that is what makes the row appear in the viewing
    // history.
    EXPECT_NE(list[0]->OpenedDatetime, "0");
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), QStringList{app1});

    // A folder that no longer exists: the notice, and the entry leaves file, model and pages.
    Named<QAction>(*w, "Favorites1")->trigger();
    ASSERT_EQ(Paths(Named<QTreeWidget>(*w, "lvFavorites")), QStringList{gone});
    // The row is chosen on the Favourites page, so the command has to act on the page shown and
    // still remove the entry from the others.
    Named<QTreeWidget>(*w, "lvFavorites")->setCurrentItem(Named<QTreeWidget>(*w, "lvFavorites")->topLevelItem(0));
    messages.clear();
    Named<TAppListPane>(*w, "AppListPane")->mniOpenAppList->trigger();
    EXPECT_EQ(messages, QStringList{text("str.application.path.not.exist")});
    EXPECT_EQ(Paths(ReadAppListFile(GetAppListFileName())), QStringList{app1});
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), QStringList{app1});
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvFavorites")->topLevelItemCount(), 0);

    // Opening a folder by the Open road records it too, once the worker has identified it (the
    // window is not held meanwhile); a single sequence is not recorded.
    written = ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "3.0.1"), data.filePath("apps/app2"));
    ASSERT_TRUE(written.ok);
    w->OpenApplicationOrSequence(data.filePath("apps/app2"));
    // The folder of one sequence is opened right after the application. The list read below must
    // contain the application's folder only.
    w->OpenApplicationOrSequence(data.filePath("apps/app2/0000"));
    // Recording goes on after the open call has returned, so file and pages may be read only when
    // the pane reports that it is finished.
    ASSERT_TRUE(
        testsupport::SpinUntil([&] { return !Named<TAppListPane>(*w, "AppListPane")->IsRecordingOpenings(); }, 30000));
    // The new folder is appended, so the file keeps the order of adding even though the history
    // puts the latest opening on top.
    EXPECT_EQ(Paths(ReadAppListFile(GetAppListFileName())), (QStringList{app1, data.filePath("apps/app2") + "/"}));
    // value(0) gives an empty string for an empty list, so a missing row fails the comparison and
    // does not stop the program.
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")).value(0), data.filePath("apps/app2") + "/")
        << "the history shows it first";
}

TEST_F(AppListTest, RefreshWithoutADiscoveryFolderDropsOnlyTheRowsOfGoneFolders)
{
    const QString a = data.filePath("a") + "/", gone = data.filePath("gone") + "/";
    QDir().mkpath(a);
    // The two entries are alike except that one folder exists. Whether a row stays can therefore
    // depend only on the folder.
    ASSERT_TRUE(WriteFile(
        GetAppListFileName(),
        ListFile({SimpleEntry(gone, "2024-01-01 00:00:00", "1"), SimpleEntry(a, "2024-01-01 00:00:00", "1")})));
    auto w = window();
    // Without a configured discovery folder the work is finished when the click returns, so the
    // results are checked without waiting.
    Named<TAppListPane>(*w, "AppListPane")->tbtnRefresh->click();
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), QStringList{a});
    TAppList list = ReadAppListFile(GetAppListFileName());
    ASSERT_EQ(Paths(list), QStringList{a});
    // The surviving entry keeps its favourite flag and opening time, unlike after a discovery,
    // which replaces the whole list.
    EXPECT_TRUE(list[0]->IsInFavorites);
    EXPECT_EQ(list[0]->OpenedDatetime, "2024-01-01 00:00:00");
    EXPECT_FALSE(Named<TAppListPane>(*w, "AppListPane")->IsDiscovering());
}

// ---------------------------------------------------------------------------------------------
// Discovery

namespace {

// root/
//   0009/index.xml          (root itself holds a sequence: it is an application folder)
//   apps/us1/0000,0001      (an application)
//   apps/us1/0001/deep/0002/index.xml (the walk goes into sequence folders too)
//   loose/0004/index.xml    (a lone sequence folder: its parent counts)
//   seqonly/index.xml       (a sequence folder not named by digits: nothing)
//   nees/NA/0000/ctd-toc.pdf (a NeeS application)
//   nees/notes/0000/readme.txt (four digits, but neither eCTD nor NeeS)
//   loop/back -> root       (a symbolic link: not followed)
//   locked/hidden/0000/index.xml (chmod 000: skipped where permissions hold)
struct Tree {
    QString root;
    // In the order of the walk, each path with a separator at its end, so it can be compared
    // directly with the result of a search.
    QStringList expected;
};

// The locked folder is optional because its contents are found when the tests run as root and
// skipped otherwise. A caller that asks for it must give the permissions back, or the temporary
// folder cannot be removed.
Tree MakeTree(const QString& root, bool withLocked)
{
    Tree t{root + "/", {}};
    WriteSequence(root + "/0009");
    WriteSequence(root + "/apps/us1/0000");
    WriteSequence(root + "/apps/us1/0001");
    WriteSequence(root + "/apps/us1/0001/deep/0002");
    WriteSequence(root + "/loose/0004");
    WriteSequence(root + "/seqonly");
    WriteNeeS(root + "/nees/NA");
    WriteFile(root + "/nees/notes/0000/readme.txt", "x");
    QDir().mkpath(root + "/loop");
    // The link leads back to the root, so a walk that followed it would find the same folders
    // again and again.
    QFile::link(root, root + "/loop/back");
    if (withLocked) {
        WriteSequence(root + "/locked/hidden/0000");
        // Done after the sequence inside has been written, since nothing can be created below the
        // folder once its permissions are gone.
        QFile(root + "/locked").setPermissions(QFileDevice::Permissions());
    }
    // A folder comes before what lies below it, and neighbours come by name. For example
    // "apps/us1/" is followed by the folder nested in its second sequence, and only then by
    // "loose/".
    t.expected = {t.root, t.root + "apps/us1/", t.root + "apps/us1/0001/deep/", t.root + "loose/", t.root + "nees/NA/"};
    return t;
}

} // namespace

TEST_F(AppListTest, FindApplicationFoldersWalksDepthFirstWithoutFollowingLinks)
{
    const Tree t = MakeTree(data.filePath("tree"), true);
    QStringList found;
    // The callback collects the folders as they are reported, and the test later expects the same
    // list, in the same order, as the one returned.
    const QStringList result = FindApplicationFolders(t.root, nullptr, [&](const QString& f) { found << f; });
    // Restored before the first assertion, so the temporary folder can be removed whatever the
    // checks say.
    QFile(data.filePath("tree/locked"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0) {
        // Root reads the locked folder anyway.
        QStringList expected = t.expected;
        // Index 3 lies between the nested folder of "apps" and "loose/", because "locked" sorts
        // before "loose".
        expected.insert(3, t.root + "locked/hidden/");
        EXPECT_EQ(result, expected);
    } else {
        EXPECT_EQ(result, t.expected);
    }
    EXPECT_EQ(found, result);
    // A folder that does not exist gives an empty result, not an error.
    EXPECT_TRUE(FindApplicationFolders(data.filePath("missing")).isEmpty());
    // A trailing separator or none: the same walk.
    const QStringList apps{t.root + "apps/us1/", t.root + "apps/us1/0001/deep/"};
    EXPECT_EQ(FindApplicationFolders(data.filePath("tree/apps")), apps);
    // Two separators at the end are reduced to one in the paths returned.
    EXPECT_EQ(FindApplicationFolders(data.filePath("tree/apps") + "//"), apps);
}

TEST_F(AppListTest, DiscoverSubmissionsRebuildsTheListInTheBackgroundAndRefreshRunsItAgain)
{
    // Left without the locked folder, so the expected list is the same for root and for an
    // ordinary user.
    const Tree t = MakeTree(data.filePath("tree"), false);
    ectdgen::WriteResult written =
        ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), data.filePath("tree/apps/gen"));
    ASSERT_TRUE(written.ok);
    // Lies outside the tree to be scanned and is a favourite with an opening time, so the test can
    // show that a discovery carries over neither the entry nor its flags.
    const QString outside = data.filePath("outside") + "/";
    ASSERT_TRUE(WriteFile(GetAppListFileName(), ListFile({SimpleEntry(outside, "2024-01-01 00:00:00", "1")})));
    // Kept to show afterwards that the chosen folder was saved to the configuration file and not
    // just held in memory.
    const QByteArray configBefore = ReadFile(GetConfigFileName());

    auto w = window();
    ASSERT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), QStringList{outside});
    QStringList statuses;
    Named<TAppListPane>(*w, "AppListPane")->OnDiscoveryStatus = [&](const QString& s) {
        statuses << s;
        // No second discovery beside a running one.
        if (!s.isEmpty()) {
            EXPECT_FALSE(Named<QAction>(*w, "FindNew1")->isEnabled());
            EXPECT_FALSE(Named<TAppListPane>(*w, "AppListPane")->RunDiscoverSubmissionsThd(t.root));
        }
    };
    folderAnswers = {data.filePath("tree")};
    // Taken after the whole tree has been generated, so any difference found later must come from
    // the discovery.
    const QByteArray treeBefore = testsupport::ListFilesRecursive(data.filePath("tree")).join("\n").toUtf8();
    Named<QAction>(*w, "FindNew1")->trigger();
    // The walk runs in the background, so the pages are compared only when the pane says that the
    // discovery is over.
    ASSERT_TRUE(
        testsupport::SpinUntil([&] { return !Named<TAppListPane>(*w, "AppListPane")->IsDiscovering(); }, 20000));
    QStringList expected = t.expected;
    // "gen" sorts before "us1", so the generated application takes the place right after the root.
    expected.insert(1, t.root + "apps/gen/");
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), expected);
    EXPECT_TRUE(statuses.contains("Discovering Submissions..."));
    EXPECT_EQ(statuses.last(), "");
    EXPECT_TRUE(Named<QAction>(*w, "FindNew1")->isEnabled());
    EXPECT_EQ(Services(*w).Config().DiscoverSubmissionsDir, t.root);
    EXPECT_NE(ReadFile(GetConfigFileName()), configBefore);
    // Nothing was written inside the scanned tree.
    EXPECT_EQ(testsupport::ListFilesRecursive(data.filePath("tree")).join("\n").toUtf8(), treeBefore);

    // The list is replaced: no favourite, nothing opened, the outside entry gone.
    TAppList list = ReadAppListFile(GetAppListFileName());
    EXPECT_EQ(Paths(list), expected);
    for (const auto& e : list) {
        EXPECT_EQ(e->OpenedDatetime, "0");
        EXPECT_FALSE(e->IsInFavorites);
        EXPECT_TRUE(e->LastModifyDateTime.isValid());
    }
    // Index 1 is the generated application, the one folder here with real contents, so its number
    // and region can be read from its files. The region "us" is listed as "US".
    EXPECT_EQ(list[1]->ID, "123456");
    EXPECT_EQ(list[1]->Region, "US");
    // With the generated application inserted, index 4 is "loose/" and index 5 is "nees/NA/".
    EXPECT_EQ(list[4]->Format, "eCTD");
    EXPECT_EQ(list[5]->Format, "NeeS");
    Named<QAction>(*w, "Favorites1")->trigger();
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvFavorites")->topLevelItemCount(), 0);

    // Refresh runs the discovery of the configured folder again: a new application appears.
    written = ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "3.0.1"), data.filePath("tree/zz"));
    ASSERT_TRUE(written.ok);
    Named<QAction>(*w, "ApplicationList1")->trigger();
    Named<TAppListPane>(*w, "AppListPane")->tbtnRefresh->click();
    // Checked straight after the click. The button stays disabled as long as the discovery runs
    // and is enabled again at its end.
    EXPECT_FALSE(Named<TAppListPane>(*w, "AppListPane")->tbtnRefresh->isEnabled());
    ASSERT_TRUE(
        testsupport::SpinUntil([&] { return !Named<TAppListPane>(*w, "AppListPane")->IsDiscovering(); }, 20000));
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")).last(), t.root + "zz/");
    EXPECT_TRUE(Named<TAppListPane>(*w, "AppListPane")->tbtnRefresh->isEnabled());
}

TEST_F(AppListTest, StoppingADiscoveryHalfWayKeepsTheEarlierList)
{
    const Tree t = MakeTree(data.filePath("tree"), false);
    const QString a = data.filePath("a") + "/";
    ASSERT_TRUE(WriteFile(GetAppListFileName(), ListFile({SimpleEntry(a, "2024-01-01 00:00:00", "1")})));
    // The whole file is compared byte by byte later, which covers the favourite flag and the
    // opening time as well as the path.
    const QByteArray before = ReadFile(GetAppListFileName());
    auto w = window();
    int shown = 0;
    Named<TAppListPane>(*w, "AppListPane")->OnDiscoveryStatus = [&](const QString& s) {
        // The empty status that ends a discovery must neither be counted nor lead to another click
        // on Stop.
        if (s.isEmpty()) return;
        ++shown;
        // The user clicks Stop at the first folder found: the walk has not waited, but the new list
        // takes the old one's place only on the main thread, after this.
        EXPECT_TRUE(Named<TAppListPane>(*w, "AppListPane")->tbtnStopDiscovery->isVisible());
        // Clicking from inside the callback makes the moment of the stop the same in every run,
        // without depending on how fast the walk is.
        Named<TAppListPane>(*w, "AppListPane")->tbtnStopDiscovery->click();
    };
    folderAnswers = {data.filePath("tree")};
    Named<QAction>(*w, "FindNew1")->trigger();
    ASSERT_TRUE(
        testsupport::SpinUntil([&] { return !Named<TAppListPane>(*w, "AppListPane")->IsDiscovering(); }, 20000));
    // One text was shown before the click and none after it, so a stopped discovery reports no
    // further progress.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ReadFile(GetAppListFileName()), before);
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvAppList")), QStringList{a});
    // The Stop button is there only while a discovery runs, and the menu command becomes available
    // again after a stop too.
    EXPECT_FALSE(Named<TAppListPane>(*w, "AppListPane")->tbtnStopDiscovery->isVisible());
    EXPECT_TRUE(Named<QAction>(*w, "FindNew1")->isEnabled());
}

TEST_F(AppListTest, WriteAppListFileGivesUSApplicationsTheirSequencesFoundElsewhere)
{
    // Application B holds a US 3.3 sequence that declares application A; A is found too.
    ectdgen::ApplicationDescription appA = ectdgen::SmallApplication("us", "3.3");
    // A number of its own, so that the ID read back below can be traced to this application's
    // files.
    appA.applicationNumber = "111111";
    ASSERT_TRUE(ectdgen::WriteApplication(appA, data.filePath("root/A")).ok);
    const QString file = data.filePath("list.xml");
    ASSERT_TRUE(WriteAppListFile(file, {data.filePath("root/A") + "/", data.filePath("root/A") + "/"}));
    TAppList list = ReadAppListFile(file);
    ASSERT_EQ(list.size(), 1u) << "a folder listed twice gives one entry";
    EXPECT_EQ(list[0]->ID, "111111");
    // Set before the call, so the function meets the stop request from the start. It returns false
    // and the earlier file remains byte for byte.
    std::atomic<bool> stop{true};
    const QByteArray before = ReadFile(file);
    EXPECT_FALSE(WriteAppListFile(file, {data.filePath("root/A") + "/"}, &stop));
    EXPECT_EQ(ReadFile(file), before);
}

// ---------------------------------------------------------------------------------------------
// Add Sequence

namespace {

// Sequence 0000 brings the leaf "a-qos", 0001 an unrelated one, and 0002 replaces "a-qos". The
// lifecycle of that leaf thus depends on whether 0002 is part of the application, which the tests
// below use by moving that folder out or leaving it in.
ectdgen::ApplicationDescription ThreeSequences(const QString& region = "us", const QString& version = "3.3")
{
    using namespace ectdgen;
    ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    const QString qos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
    const QString co = "m2-common-technical-document-summaries/m2-5-clinical-overview";
    SequenceDescription s0;
    s0.number = "0000";
    LeafDescription l0;
    l0.id = "a-qos";
    l0.section = qos;
    l0.title = "Quality overall summary";
    s0.leaves = {l0};
    SequenceDescription s1;
    s1.number = "0001";
    LeafDescription l1;
    l1.id = "b-co";
    l1.section = co;
    l1.title = "Clinical overview";
    s1.leaves = {l1};
    SequenceDescription s2;
    s2.number = "0002";
    LeafDescription l2;
    l2.operation = Operation::Replace;
    // The leaf has an id of its own and names its target by id and sequence. Both are needed
    // because the target lies in another sequence.
    l2.id = "c-qos";
    l2.modifiedId = "a-qos";
    l2.modifiedSequence = "0000";
    s2.leaves = {l2};
    app.sequences = {s0, s1, s2};
    return app;
}

// Searches all sequences of the application shown and returns the first match, or null. This is
// clear for ThreeSequences, whose ids are unique. Empty records and records without leaf data are
// passed over. The pointer belongs to the application and should be looked up again after a
// change.
TLeafInfo* LeafById(const QString& id)
{
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id) return r->LeafInfo;
    return nullptr;
}

} // namespace

TEST_F(AppListTest, AddSequenceRefusesFoldersThenAddsASequenceThatTakesPartInTheLifecycle)
{
    ASSERT_TRUE(ectdgen::WriteApplication(ThreeSequences(), data.filePath("app")).ok);
    ASSERT_TRUE(QDir().mkpath(data.filePath("prep")));
    // Without 0002 the application opens with two sequences, and nothing in it replaces "a-qos"
    // yet.
    ASSERT_TRUE(QDir().rename(data.filePath("app/0002"), data.filePath("prep/0002")));
    ASSERT_TRUE(ectdgen::WriteApplication(ThreeSequences("eu", "3.0.1"), data.filePath("euapp")).ok);
    QDir().mkpath(data.filePath("empty"));

    auto w = window();
    w->OpenApplicationOrSequence(data.filePath("app"));
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 2);
    ASSERT_NE(LeafById("a-qos"), nullptr);
    // The state before the command, to compare with lsReplaced after the sequence has been added.
    EXPECT_EQ(GetLeafLifecycleStatus(*FrmMain->ShownApplication(), LeafById("a-qos")), lsCurrent);
    ASSERT_TRUE(Named<QAction>(*w, "AddInprogressSequence1")->isEnabled());

    // Each refusal shows its warning and brings the dialog back; the last answer is Cancel.
    messages.clear();
    // The three answers meet three different refusals. The fourth time the list is empty, which
    // counts as Cancel and ends the command.
    folderAnswers = {data.filePath("empty"), data.filePath("app/0001"), data.filePath("euapp/0002")};
    Named<QAction>(*w, "AddInprogressSequence1")->trigger();
    EXPECT_EQ(messages,
              (QStringList{text("msg.mainunit.reselect.sequence.folder").replace("%s", data.filePath("empty")),
                           text("msg.mainunit.select.sequence.exists"),
                           text("msg.mainunit.select.sequence.incorrect.region")}));
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 2);
    // A refused folder must leave no backbone behind either, even though it had to be looked at
    // before it was refused.
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->GetBackboneInfoCount(), 2);
    EXPECT_TRUE(warningWindows.isEmpty()) << warningWindows.join("|").toStdString();

    // Accepted: given with a trailing separator, the sequence number still comes from its name.
    messages.clear();
    folderAnswers = {data.filePath("prep/0002") + "/"};
    Named<QAction>(*w, "AddInprogressSequence1")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 3);
    TSubmissionInfo* added = nullptr;
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        if (s->SequenceNumber == "0002") added = s;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->InProcessType, iptInProcess);
    // The folder was given with a separator at its end but is saved without one.
    EXPECT_EQ(Services(*w).Config().LastInProcessPath, data.filePath("prep/0002"));
    // The replacement in the added sequence replaces the leaf of the open application.
    ASSERT_NE(LeafById("a-qos"), nullptr);
    // The status has changed from current to replaced, so the lifecycle was worked out again over
    // old and new sequences together.
    EXPECT_EQ(GetLeafLifecycleStatus(*FrmMain->ShownApplication(), LeafById("a-qos")), lsReplaced);
    // The table of contents still has a single root: the tree was rebuilt, not added a second time
    // beside the old one.
    EXPECT_EQ(w->Navigation().TocTree()->TopLevelCount(), 1);
    // The Folder View shows the application's folder and, below it, the folder added.
    w->Navigation().ShowPage(TNavigationPane::pgFolders);
    TVirtualStringTree* folders = w->Navigation().FolderTree();
    QStringList shownFolders;
    folders->Walk(nullptr, [&](TVirtualNode* n) {
        // Other kinds of nodes are skipped, as only folder nodes with folder data have a path to
        // collect. cleanPath removes a separator at the end, so paths from different sources can
        // be compared.
        if (n->Data.NodeType == ntPhysicsFolder && n->Data.PhysicsFolderInfo)
            shownFolders << QDir::cleanPath(n->Data.PhysicsFolderInfo->LongFolderName);
    });
    EXPECT_TRUE(shownFolders.contains(QDir::cleanPath(data.filePath("prep/0002"))))
        << shownFolders.join("|").toStdString();
    EXPECT_TRUE(shownFolders.contains(QDir::cleanPath(Services(*w).Config().LastOpenedPath)))
        << shownFolders.join("|").toStdString();
    w->Navigation().ShowPage(TNavigationPane::pgTOC);

    // The same folder again: already there.
    messages.clear();
    // Now that 0002 belongs to the application, the folder accepted a moment ago is refused like
    // 0001 was. The empty answer list then cancels the dialog.
    folderAnswers = {data.filePath("prep/0002")};
    Named<QAction>(*w, "AddInprogressSequence1")->trigger();
    EXPECT_EQ(messages, QStringList{text("msg.mainunit.select.sequence.exists")});
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 3);
}

TEST(CheckBackboneFileTest, ReportsMissingAndBrokenFilesWithoutChangingThem)
{
    QTemporaryDir d;
    TDmParse catalog;
    const std::shared_ptr<TOpenedApplication> document = catalog.NewDocument();
    QStringList report;
    TBackboneInfo missing;
    // Nothing has been written to this path yet, so the first check runs against a file that does
    // not exist.
    missing.BackboneUrl = d.filePath("0000/index.xml");
    missing.BackboneRootUrl = d.filePath("0000") + "/";
    EXPECT_FALSE(CheckBackboneFile(*document, &missing, report));
    // Each problem takes two lines in the report, the message and an empty line that separates it
    // from the next.
    ASSERT_EQ(report.size(), 2);
    EXPECT_TRUE(report[0].endsWith(missing.BackboneUrl));
    EXPECT_EQ(report[1], "");
    report.clear();
    // The same record is checked again, now with a file that exists but is not well-formed XML.
    WriteFile(missing.BackboneUrl, "<broken");
    EXPECT_FALSE(CheckBackboneFile(*document, &missing, report));
    ASSERT_EQ(report.size(), 2);
    // The path is followed by a full stop and a space, which the report for a missing file does
    // not have, because there the path is the end of the line.
    EXPECT_TRUE(report[0].contains(missing.BackboneUrl + ". "));
    EXPECT_EQ(ReadFile(missing.BackboneUrl), "<broken");
    // A null backbone is answered with false, like a file that cannot be used.
    EXPECT_FALSE(CheckBackboneFile(*document, nullptr, report));
}

// A sequence to add whose regional file lies outside its folder is reported, and the outside
// file is not read; one that climbs out of its folder and back in is fine.
TEST(CheckBackboneFileTest, ReportsARegionalFileOutsideTheSequenceFolder)
{
    QTemporaryDir d;
    TDmParse catalog;
    const std::shared_ptr<TOpenedApplication> document = catalog.NewDocument();
    const QByteArray regional =
        "<fda-regional:fda-regional xmlns:fda-regional=\"http://www.ich.org/fda\" dtd-version=\"3.3\"/>";
    // Builds an index.xml with a single leaf in the module 1 section. Its link is the way a
    // sequence names its regional file, so the tests vary nothing but that link.
    auto backboneNaming = [](const char* href) {
        return QByteArray(
                   "<ectd:ectd xmlns:ectd=\"http://www.ich.org/ectd\" xmlns:xlink=\"http://www.w3c.org/1999/xlink\">"
                   "<m1-administrative-information-and-prescribing-information><leaf xlink:href=\"")
            + href + "\"/></m1-administrative-information-and-prescribing-information></ectd:ectd>";
    };
    // The same content is written outside and inside the sequence folder, so the result of a check
    // can depend only on where the link leads.
    WriteFile(d.filePath("elsewhere/us-regional.xml"), regional);
    WriteFile(d.filePath("0000/m1/us/us-regional.xml"), regional);
    TBackboneInfo b;
    b.BackboneUrl = d.filePath("0000/index.xml");
    b.BackboneRootUrl = d.filePath("0000") + "/";

    QStringList report;
    WriteFile(b.BackboneUrl, backboneNaming("....//elsewhere/us-regional.xml"));
    EXPECT_FALSE(CheckBackboneFile(*document, &b, report));
    ASSERT_EQ(report.size(), 2);
    // In the path reported, the doubled separator has become a single one, while the four dots
    // remain as they were written.
    EXPECT_TRUE(report[0].endsWith(d.filePath("0000/..../elsewhere/us-regional.xml"))) << report[0].toStdString();

    report.clear();
    // Starting in "0000", the link goes up one level and down into "0000" again, so it ends at the
    // file inside the folder. What counts is where the path arrives, not whether it contains "..".
    WriteFile(b.BackboneUrl, backboneNaming("../0000/m1/us/us-regional.xml"));
    EXPECT_TRUE(CheckBackboneFile(*document, &b, report));
    EXPECT_TRUE(report.isEmpty()) << report.join("|").toStdString();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and print-list entries

namespace {

// The same search as LeafById, but it returns the record around the leaf, which is what opening,
// bookmarking and printing a document take.
TItemNodeInfo* RecordById(const QString& id)
{
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id) return r;
    return nullptr;
}

} // namespace

TEST_F(AppListTest, BookmarksFromTheTabMenuAreStoredPerApplicationAndComeBackOnTheNextOpen)
{
    ASSERT_TRUE(ectdgen::WriteApplication(ThreeSequences(), data.filePath("app")).ok);
    auto w = window();
    w->OpenApplicationOrSequence(data.filePath("app"));
    TItemNodeInfo* qos = RecordById("a-qos");
    ASSERT_NE(qos, nullptr);
    // The command acts on the document of the open tab, so one has to be open before the menu is
    // used.
    w->Documents().OpenDocFile(qos, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    QAction* add = w->findChild<QAction*>("miAddToBookmarks");
    ASSERT_NE(add, nullptr);
    // The signal is sent by hand because the menu is not really opened here. Its entries are
    // brought up to date when it is about to show.
    emit w->Documents().TabMenu()->aboutToShow();
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1) << messages.join("|").toStdString();
    QTreeWidgetItem* row = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0);
    EXPECT_EQ(row->text(1), "0000");
    EXPECT_EQ(row->text(2), "Quality overall summary");
    // The expected text is worked out from the leaf's actual status, so the test does not depend
    // on the wording of the language file.
    EXPECT_EQ(row->text(3),
              GetLifecycleStatusText(GetLeafLifecycleStatus(*FrmMain->ShownApplication(), qos->LeafInfo)));
    EXPECT_EQ(row->text(4), qos->LeafInfo->url);
    const QString file = GetOfflineInfoFileName(FrmMain->ShownApplication()->ApplicationInfo->AppFolderName, "");
    // Both ways of finding the name must agree. Otherwise the checks below would read another file
    // than the one the bookmark was stored in.
    ASSERT_EQ(file, TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get()));
    EXPECT_EQ(LoadOfflineNodeInfos(file).size(), 1u);

    // The same document again: the notice with its relative path, nothing stored.
    messages.clear();
    add->trigger();
    ASSERT_EQ(messages.size(), 1);
    // The notice is followed by a line break and the document's path in square brackets.
    EXPECT_TRUE(messages[0].startsWith(text("msg.bookmark.exists") + "\r\n[")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("]"));
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);
    EXPECT_EQ(LoadOfflineNodeInfos(file).size(), 1u);

    // Another application (Yes to the close question bookmarks the open document, already
    // there), then this one again: its bookmarks come back.
    ectdgen::ApplicationDescription other = ectdgen::SmallApplication("us", "3.3");
    other.applicationNumber = "777777";
    ASSERT_TRUE(ectdgen::WriteApplication(other, data.filePath("other")).ok);
    w->OpenApplicationOrSequence(data.filePath("other"));
    // The list belongs to the application shown, so opening another one empties the view while the
    // stored bookmarks of the first stay in their file.
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 0);
    w->OpenApplicationOrSequence(data.filePath("app"));
    ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0)->text(2), "Quality overall summary");

    Named<TDocumentInfo>(*w, "DocumentInfo")->ClearOfflineList();
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 0);
    EXPECT_TRUE(LoadOfflineNodeInfos(file).empty());
    // Clearing empties the file but does not delete it.
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(AppListTest, PrintListTakesEachPresentDocumentOnce)
{
    ASSERT_TRUE(ectdgen::WriteApplication(ThreeSequences(), data.filePath("app")).ok);
    auto w = window();
    w->OpenApplicationOrSequence(data.filePath("app"));
    TDocumentInfo& info = *Named<TDocumentInfo>(*w, "DocumentInfo");
    ASSERT_NE(FrmPrintList, nullptr);
    QTreeWidget& print = *FrmPrintList->lvPrintList;
    TItemNodeInfo* qos = RecordById("a-qos");
    // The leaf of sequence 0002, whose file is deleted further down to stand for a document
    // missing on disk.
    TItemNodeInfo* replacement = RecordById("c-qos");
    ASSERT_NE(qos, nullptr);
    ASSERT_NE(replacement, nullptr);
    info.AddToPrintList({qos});
    // A repeated document is recognised both within one call and from the call before, and an
    // empty entry in the list is passed over.
    info.AddToPrintList({qos, nullptr, qos});
    ASSERT_EQ(print.topLevelItemCount(), 1);
    EXPECT_EQ(print.topLevelItem(0)->text(1), "0000");
    EXPECT_EQ(print.topLevelItem(0)->text(3), qos->LeafInfo->url);
    EXPECT_FALSE(print.topLevelItem(0)->text(3).contains('\\')) << "paths are shown with \"/\"";
    EXPECT_FALSE(print.topLevelItem(0)->text(4).isEmpty());
    // A document missing on disk is not added.
    ASSERT_TRUE(QFile::remove(replacement->LeafInfo->url));
    info.AddToPrintList({replacement});
    EXPECT_EQ(print.topLevelItemCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Top information bar

TEST_F(AppListTest, TopLineShowsTheLeafOfTheActiveTabWithItsLifecycleAndFilesByTheirPath)
{
    ASSERT_TRUE(ectdgen::WriteApplication(ThreeSequences(), data.filePath("app")).ok);
    auto w = window();
    w->OpenApplicationOrSequence(data.filePath("app"));
    TItemNodeInfo* qos = RecordById("a-qos");
    TItemNodeInfo* replacement = RecordById("c-qos");
    ASSERT_NE(qos, nullptr);
    ASSERT_NE(replacement, nullptr);

    // A replaced leaf: its picture, the lower line in red; a US 3.3 application hides the date.
    w->Documents().OpenDocFile(qos, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->text(), text("msg.mainunit.upper.title") + ": Quality overall summary");
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->styleSheet().contains("red"));
    EXPECT_TRUE(Named<QLabel>(*w, "imgStatus")->isVisible());
    EXPECT_EQ(qos->LeafInfo->Status, lsReplaced);
    // Read from the application, so the line can be compared without repeating the generator's
    // number here. It is joined to the sequence number by a hyphen, and a space follows.
    const QString number = qos->LeafInfo->SubmInfo->ApplicationNumber;
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->text().startsWith(number + "-0000 "))
        << Named<QLabel>(*w, "LblTop01")->text().toStdString();
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->isVisible());
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop02")->isVisible());

    // The current replacement in a new tab: no picture, default colour.
    w->Documents().OpenDocFile(replacement, true);
    // The bar has moved on from "0000" to "0002" with the new tab, without a separate call to
    // refresh it.
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->text().startsWith(number + "-0002 "));
    EXPECT_FALSE(Named<QLabel>(*w, "imgStatus")->isVisible());
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop03")->styleSheet().contains("red"));

    // Files without leaf data: the backbone shows its path, any other file is orphaned.
    TItemNodeInfo file;
    // Built by hand with a path and no leaf data, the way a file on disk that no leaf names would
    // look.
    file.NodeType = ntLeaf;
    file.EditTexts().NotLeafInfo = data.filePath("app/0000/index.xml");
    Named<TDocumentInfo>(*w, "DocumentInfo")->ShowDocumentTopLine(&file);
    EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->text(), file.Texts().NotLeafInfo);
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop01")->isVisible());
    EXPECT_FALSE(Named<QLabel>(*w, "imgStatus")->isVisible());
    // No such file is written. The line is chosen from the path alone: it is not the backbone, so
    // the file counts as orphaned.
    file.EditTexts().NotLeafInfo = data.filePath("app/0000/m2/stray.pdf");
    Named<TDocumentInfo>(*w, "DocumentInfo")->ShowDocumentTopLine(&file);
    EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->text(), text("str.orphaned.file"));
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->styleSheet().contains("red"));
    EXPECT_TRUE(Named<QLabel>(*w, "imgStatus")->isVisible());
    // Another kind of item hides the bar; none changes nothing.
    TItemNodeInfo section;
    section.NodeType = ntSection;
    Named<TDocumentInfo>(*w, "DocumentInfo")->ShowDocumentTopLine(&section);
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop03")->isVisible());
    // The bar was hidden by the section just before, and an empty item leaves it that way.
    Named<TDocumentInfo>(*w, "DocumentInfo")->ShowDocumentTopLine(nullptr);
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop03")->isVisible());
}

// Each opening puts its application at the top of the Viewing History: at once for a folder the
// list knows, once the worker has identified it for a new one, in the order of the openings.
TEST_F(AppListTest, TheViewingHistoryReordersWithEachOpening)
{
    QStringList folders;
    for (const char* name : {"apps/first", "apps/second", "apps/third"}) {
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), data.filePath(name)).ok);
        // The separator at the end matches the form in which the list keeps its paths, so these
        // strings can be compared with the rows as they are.
        folders << data.filePath(name) + "/";
    }
    auto w = window();
    const QString first = folders[0], second = folders[1], third = folders[2];
    // What to open, and the complete history expected after it, most recent first.
    struct Step {
        QString open;
        QStringList history;
    };
    const Step steps[] = {
        {first, {first}},
        {second, {second, first}},
        {third, {third, second, first}},
        {first, {first, third, second}},
        {second, {second, first, third}},
        {second, {second, first, third}},
    };
    for (const Step& s : steps) {
        // Adds the folder of the current step to a failure message, as all steps share the same
        // assertions.
        SCOPED_TRACE(s.open.toStdString());
        w->OpenApplicationOrSequence(s.open);
        // A folder new to the list is recorded only after it has been identified, so each step
        // waits before it looks at the history.
        ASSERT_TRUE(testsupport::SpinUntil(
            [&] { return !Named<TAppListPane>(*w, "AppListPane")->IsRecordingOpenings(); }, 30000));
        Named<QAction>(*w, "ViewingHistory1")->trigger();
        EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), s.history);
    }
    // Openings recorded while an earlier one is still being identified keep their order.
    QStringList more;
    for (const char* name : {"apps/fourth", "apps/fifth"}) {
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), data.filePath(name)).ok);
        more << data.filePath(name) + "/";
    }
    // The first and third folders are new and have to be identified, while the second is already
    // listed and could be recorded at once. It must still wait its turn, or it would end up below
    // the fourth.
    Named<TAppListPane>(*w, "AppListPane")->RecordApplicationOpened(more[0]);
    Named<TAppListPane>(*w, "AppListPane")->RecordApplicationOpened(first);
    Named<TAppListPane>(*w, "AppListPane")->RecordApplicationOpened(more[1]);
    ASSERT_TRUE(
        testsupport::SpinUntil([&] { return !Named<TAppListPane>(*w, "AppListPane")->IsRecordingOpenings(); }, 30000));
    // The history was second, first, third before. Recording fourth, first and fifth in this order
    // puts fifth on top, then first, then fourth, and leaves second and third below.
    EXPECT_EQ(Paths(Named<QTreeWidget>(*w, "lvViewinghistory")), (QStringList{more[1], first, more[0], second, third}));
}
