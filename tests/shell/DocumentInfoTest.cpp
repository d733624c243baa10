// The bookmarks of the document shown, with a stub of the window's services and a document of the
// test's own (no global): the bookmarks file is the shown application's or sequence's, and a leaf
// bookmarked lands in that file and in the pane's rows.

#include "foundation/widgets/CommandRegistry.h"
#include "foundation/ConfigItem.h"
#include "foundation/OfflineWorkspace.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "shell/DocumentInfo.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace documentinfotest {

// The hub starts empty, and Catalog() follows the shown document without a check, so a document
// has to be placed in the hub before anything asks for the catalog.
class StubServices : public TMainWindowServices {
public:
    QWidget owner;
    TConfigItem config;
    // The application shown.
    TDocumentHub hub;
    void ShowStatusText(const QString&) override { }
    void ShowLoading() override { }
    void SetLoadingClose(QObject*) override { }
    QWidget* MessageOwner() override { return &owner; }
    TConfigItem& Config() override { return config; }
    void SaveConfig() override { }
    bool IsHandShakeProtocol() const override { return false; }
    bool DownloadFileFromServer(const QString&, const QString&) override { return false; }
    void RegisterWorker(TWorker*) override { }
    TDmParse& Catalog() override { return ShownDocument()->Catalog(); }
    // The method is const, which makes the member const inside it, yet the interface wants a
    // changeable hub. The cast bridges the two.
    TDocumentHub& Hub() const override { return const_cast<TDocumentHub&>(hub); }
    TCommandRegistry commands;
    TCommandRegistry& Commands() override { return commands; }
};

class DocumentInfoTest : public ::testing::Test {
protected:
    QTemporaryDir user, data;
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    // Points the per-user folder at a temporary one, so the bookmarks file that the pane writes
    // does not land among the real user's data.
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    TestParse parse;
    StubServices services;
    QWidget holder; // holds the pane's list and top bar, as the window does
    std::unique_ptr<TDocumentInfo> info;
    QTreeWidget& offline() const { return *info->BookmarksList(); }

    void SetUp() override
    {
        // The bookmarks reach the application through the services alone.
        services.hub.Replace(parse.Shared());
        // This name is the first part from which the bookmarks file name is built. It is set
        // before the pane is created, as the pane may look for its file from then on.
        services.ShownDocument()->ApplicationInfo->AppFolderName = QStringLiteral("app-one");
        info = std::make_unique<TDocumentInfo>(services, &holder, nullptr);
    }
    void TearDown() override
    {
        info->ClearRows();
        info.reset();
    }
};

} // namespace documentinfotest

using namespace documentinfotest;

TEST_F(DocumentInfoTest, TheBookmarksFileIsThatOfTheShownApplicationOrSequence)
{
    auto* sequence = services.ShownDocument()->Store().New<TSubmissionInfo>();
    sequence->SequenceNumber = QStringLiteral("0003");
    services.ShownDocument()->SubmissionInfo = sequence;
    struct Case {
        const char* what;
        TBackboneType backbone;
        QString expected;
    };
    // The sequence 0003 stays set in the document for the three cases and only the backbone type
    // changes. The application case therefore shows that a present sequence is ignored, and the
    // NeeS case that no file name results at all.
    const std::vector<Case> cases{
        {"an application", btApplication, GetOfflineInfoFileName("app-one", "")},
        {"a single sequence", btSubmission, GetOfflineInfoFileName("app-one", "0003")},
        {"a NeeS folder", btNeeSApp, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.ShownDocument()->BackboneInfoManager->BackboneType = c.backbone;
        EXPECT_EQ(info->OfflineInfoFileName(), c.expected);
        EXPECT_EQ(TDocumentInfo::OfflineInfoFileName(services.ShownDocument().get()), c.expected);
    }
    // With no document in the hub the pane must give an empty name instead of following a null
    // pointer.
    services.hub.Replace(nullptr);
    EXPECT_TRUE(info->OfflineInfoFileName().isEmpty());
}

TEST_F(DocumentInfoTest, ABookmarkedLeafLandsInTheShownApplicationsFileAndRows)
{
    services.ShownDocument()->BackboneInfoManager->BackboneType = btApplication;
    const QString file = data.filePath("app-one/0000/m1/cover.pdf");
    ASSERT_TRUE(testsupport::WriteFile(file, "%PDF-1.4"));
    auto* sequence = services.ShownDocument()->Store().New<TSubmissionInfo>();
    sequence->SequenceNumber = QStringLiteral("0000");
    auto* leaf = services.ShownDocument()->Store().New<TLeafInfo>();
    leaf->operation = QStringLiteral("new");
    leaf->title = QStringLiteral("Cover letter");
    // The leaf's url is the absolute file, while the original url is the relative reference. The
    // stored bookmark is expected to carry the absolute one as its local file name.
    leaf->url = file;
    leaf->SetOriginalURL(QStringLiteral("m1/cover.pdf"));
    leaf->SubmInfo = sequence;
    TItemNodeInfo record;
    record.NodeType = ntLeaf;
    record.LeafInfo = leaf;

    info->AddToOfflineList(&record);
    ASSERT_EQ(offline().topLevelItemCount(), 1);
    EXPECT_EQ(offline().topLevelItem(0)->text(1), "0000");
    EXPECT_EQ(offline().topLevelItem(0)->text(2), "Cover letter");
    // Reads the bookmarks back from disk under the name expected for the whole application. This
    // proves the write itself, where the rows above prove only what the pane shows.
    const auto stored = LoadOfflineNodeInfos(GetOfflineInfoFileName("app-one", ""));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front()->DocumentTitle, "Cover letter");
    EXPECT_EQ(stored.front()->LocalFileName, file);
}
