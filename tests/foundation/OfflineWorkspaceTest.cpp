// The offline workspace file of the bookmarks: its place under the per-user folder, appending
// items in order, an existing root kept, clearing, and names from submission data that cannot
// leave the bookmarks folder.

#include "foundation/OfflineWorkspace.h"
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// Every test gets its own temporary folder as APPDATA, so the workspace files are written there
// and not into the real profile. The order of the two members matters: members are initialised in
// the order they are declared, and appData reads user.path(), so user has to come first.
class OfflineWorkspaceTest : public ::testing::Test {
protected:
    QTemporaryDir user;
    ScopedEnv appData{"APPDATA", user.path()};
    // Spelled out as a literal, not asked of the code under test. The closing slash makes a prefix
    // check match the whole folder name, so a sibling such as "bookmarks2" would not pass.
    QString bookmarks() const { return user.path() + "/Brinmoor/TalveraCorvaneZ533/bookmarks/"; }
};

// Fills each field with a fixed value and lets only the title and the original URL vary, so two
// records differ just where a test wants them to.
TOfflineNodeInfo Record(const QString& title, const QString& original = "m2/qos.pdf")
{
    TOfflineNodeInfo r;
    r.SectionName = "m2-3";
    r.SequenceNumber = "0001";
    r.DocumentTitle = title;
    r.LocalFileName = "/apps/a/0001/m2/qos.pdf";
    r.FileSize = "1.0 KB";
    r.LifecycleStatus = "Current";
    // A number here but text in the file, so the round trip has to convert it both ways: 7 is
    // written as "7" and read back as 7.
    r.DocImageIndex = 7;
    r.Location = "";
    r.OriginalURL = original;
    return r;
}

// One bookmark appended, as adding one from the tree does.
void Append(const QString& file, const TOfflineNodeInfo& record) { SaveOfflineNodeInfos(file, {&record}); }

} // namespace

TEST_F(OfflineWorkspaceTest, FileNamesByApplicationAndSequence)
{
    // An empty sequence adds no folder level; the file then sits directly in the application's
    // folder.
    EXPECT_EQ(GetOfflineInfoFileName("123456", ""), bookmarks() + "123456/offline-info.xml");
    EXPECT_EQ(GetOfflineInfoFileName("123456", "0003"), bookmarks() + "123456/0003/offline-info.xml");
    EXPECT_TRUE(QFileInfo(bookmarks() + "123456/0003").isDir()) << "the folders are made";
    // Names from submission data stay inside the bookmarks folder.
    for (const char* hostile : {"..", "../../etc", "a/b", "EMEA\\H\\C\\1", ""}) {
        SCOPED_TRACE(hostile);
        // The sequence is ".." in each round, so both arguments are tried with a name that would
        // climb.
        const QString file = GetOfflineInfoFileName(QString::fromUtf8(hostile), "..");
        // The path is cleaned first, because "bookmarks/../x" would pass a plain prefix check
        // although it leads out.
        EXPECT_TRUE(QDir::cleanPath(file).startsWith(bookmarks())) << file.toStdString();
        // Exactly three more slashes means application folder, sequence folder, file name. So
        // "a/b" has to end up as one folder name, and an empty application still needs a level of
        // its own.
        EXPECT_EQ(QDir::cleanPath(file).count('/') - QDir::cleanPath(bookmarks()).count('/'), 3);
    }
}

TEST_F(OfflineWorkspaceTest, ItemsAreAppendedInOrderWithEveryFieldAndReadBack)
{
    const QString file = GetOfflineInfoFileName("app", "");
    Append(file, Record("First"));
    Append(file, Record("Second", ""));
    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    EXPECT_EQ(doc.documentElement().name(), "workspace");
    const QList<xml::Node> items = doc.documentElement().childElements("workspace-item");
    ASSERT_EQ(items.size(), 2);
    QStringList names;
    // The names are gathered in document order, so the comparison below fixes the order of the
    // elements as well as their presence.
    for (const xml::Node& n : items[0].childElements()) names << n.name();
    EXPECT_EQ(names,
              (QStringList{"section-name", "sequence-number", "document-title", "local-file-name", "file-size",
                           "lifecycle-status", "doc-image-index", "file-location", "Leaf-OrginalURL"}));
    EXPECT_EQ(items[0].firstChildElement("doc-image-index").text(), "7");
    EXPECT_TRUE(items[1].firstChildElement("Leaf-OrginalURL")) << "written even when empty";

    const auto loaded = LoadOfflineNodeInfos(file);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->DocumentTitle, "First");
    EXPECT_EQ(loaded[0]->SectionName, "m2-3");
    EXPECT_EQ(loaded[0]->SequenceNumber, "0001");
    EXPECT_EQ(loaded[0]->LocalFileName, "/apps/a/0001/m2/qos.pdf");
    EXPECT_EQ(loaded[0]->FileSize, "1.0 KB");
    EXPECT_EQ(loaded[0]->LifecycleStatus, "Current");
    EXPECT_EQ(loaded[0]->DocImageIndex, 7);
    EXPECT_EQ(loaded[0]->OriginalURL, "m2/qos.pdf");
    EXPECT_EQ(loaded[1]->DocumentTitle, "Second");
    EXPECT_EQ(loaded[1]->OriginalURL, "");
}

TEST_F(OfflineWorkspaceTest, AnExistingRootIsKeptAndADamagedFileIsReportedUnchanged)
{
    const QString file = GetOfflineInfoFileName("app", "0000");
    // The root has a foreign name and one item already; after the append it keeps that name and
    // holds 1 + 1 = 2 children.
    ASSERT_TRUE(WriteFile(file, "<other><workspace-item/></other>"));
    Append(file, Record("T"));
    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    EXPECT_EQ(doc.documentElement().name(), "other");
    EXPECT_EQ(doc.documentElement().childElementCount(), 2);

    // Neither element is closed, so this does not parse. Appending has to throw before it writes,
    // while loading the same file gives an empty list instead of an exception.
    const QByteArray broken = "<workspace><workspace-item>";
    ASSERT_TRUE(WriteFile(file, broken));
    EXPECT_THROW(Append(file, Record("T")), std::runtime_error);
    EXPECT_EQ(ReadFile(file), broken);
    EXPECT_TRUE(LoadOfflineNodeInfos(file).empty());
}

TEST_F(OfflineWorkspaceTest, ClearingEmptiesTheRootAndLeavesAMissingFileMissing)
{
    const QString file = GetOfflineInfoFileName("app", "");
    // False means there was no file to clear, and the call must not create one as a side effect.
    EXPECT_FALSE(ClearOfflineInfoFile(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    Append(file, Record("A"));
    Append(file, Record("B"));
    EXPECT_TRUE(ClearOfflineInfoFile(file));
    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    EXPECT_EQ(doc.documentElement().name(), "workspace");
    EXPECT_EQ(doc.documentElement().childElementCount(), 0);
    EXPECT_TRUE(LoadOfflineNodeInfos(file).empty());
}

TEST_F(OfflineWorkspaceTest, RemovingTakesTheMatchingEntryWhereverItStands)
{
    const QString file = GetOfflineInfoFileName("app", "");
    // Several bookmarks added at once keep their order.
    std::vector<TOfflineNodeInfo> records;
    for (const char* t : {"first", "second", "third"}) records.push_back(Record(t, QString("m2/%1.pdf").arg(t)));
    // The pointers are taken only after the last push_back, since a growing vector moves its
    // elements and would leave earlier pointers dangling.
    SaveOfflineNodeInfos(file, {&records[0], &records[1], &records[2]});
    // The records as read back from the file, the last and the first removed.
    std::vector<std::unique_ptr<TOfflineNodeInfo>> read = LoadOfflineNodeInfos(file);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->DocumentTitle, "first");
    EXPECT_EQ(read[2]->DocumentTitle, "third");
    // The records in read are separate objects from the file, so read[0] can still be used after
    // the third entry has been removed from it.
    EXPECT_TRUE(RemoveOfflineNodeInfo(file, *read[2]));
    EXPECT_TRUE(RemoveOfflineNodeInfo(file, *read[0]));
    read = LoadOfflineNodeInfos(file);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->DocumentTitle, "second");
    // A record that matches nothing leaves the file as it is.
    TOfflineNodeInfo other = Record("second", "m2/elsewhere.pdf");
    // The title equals that of the remaining entry, but its URL is m2/second.pdf, so a match on
    // the title alone would wrongly remove it. Comparing bytes also catches a needless rewrite.
    const QByteArray before = ReadFile(file);
    EXPECT_FALSE(RemoveOfflineNodeInfo(file, other));
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_FALSE(RemoveOfflineNodeInfo(GetOfflineInfoFileName("none", ""), other));
}
