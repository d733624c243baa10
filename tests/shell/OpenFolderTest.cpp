// The open of a folder as its own controller: with a stub of the window's services and of the
// window's part of the steps, the steps run in their order for each kind of folder, the reopen
// list and the configuration follow the mode, and a kept document ends the open before anything
// changes.

#include "foundation/widgets/CommandRegistry.h"
#include "support/TestParse.h"
#include "foundation/ConfigItem.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "shell/OpenFolder.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using testsupport::WriteFile;

namespace {

class StubWindow : public TMainWindowServices, public TOpenFolderHost {
public:
    QStringList steps;
    QStringList statusTexts;
    bool handoff = false;
    bool keepDocuments = false;
    int configWrites = 0;
    TConfigItem config;
    QWidget owner;
    TDmParse* catalog = nullptr;
    // The application shown.
    TDocumentHub hub;

    // Services.
    void ShowStatusText(const QString& Text) override { statusTexts << Text; }
    void ShowLoading() override { steps << "loading"; }
    void SetLoadingClose(QObject*) override { }
    QWidget* MessageOwner() override { return &owner; }
    TConfigItem& Config() override { return config; }
    void SaveConfig() override { ++configWrites; }
    bool IsHandShakeProtocol() const override { return handoff; }
    bool DownloadFileFromServer(const QString&, const QString&) override { return false; }
    void RegisterWorker(TWorker*) override { }
    TDmParse& Catalog() override { return *catalog; }
    TDocumentHub& Hub() const override { return const_cast<TDocumentHub&>(hub); }
    TCommandRegistry commands;
    TCommandRegistry& Commands() override { return commands; }

    // The window's part of the steps.
    bool CloseDocumentsBeforeOpen() override
    {
        steps << "close documents";
        return !keepDocuments;
    }
    void ResetWindowForOpen() override { steps << "reset window"; }
    void ShowOpenModeLook(bool Handoff) override { steps << (Handoff ? "hand-off look" : "local look"); }
    void CloseDocumentsOfPreviousFolder() override { steps << "close NeeS documents"; }
    void ResetToCurrentView() override { steps << "current view"; }
    void ShowFolderKind(TBackboneType Kind) override { steps << QStringLiteral("kind %1").arg(int(Kind)); }
    // Called as the read is about to start (a Cancel while the folder is read).
    std::function<void()> beforeRead;
    TReadOptions ReadOptionsForOpen() override
    {
        steps << "options";
        // A copy runs: the hook may clear itself.
        if (const std::function<void()> hook = beforeRead) hook();
        return {};
    }
    // The document read, by the name of the folder it was read from.
    void TakeReadDocument(TOpenedApplication& Document) override
    {
        steps << "read " + QDir(Document.BackboneInfoManager->BackbonePath).dirName();
    }
    void PrepareForReading() override { steps << "prepare"; }
    void ShowReadingResult() override { steps << "result"; }
    // Called as the table of contents is built (a Cancel then).
    std::function<void()> duringBuild;
    void BuildTableOfContents(const QString&, qint64) override
    {
        steps << "toc";
        if (const std::function<void()> hook = duringBuild) hook();
    }
    void ApplyFiltersAfterOpen() override { steps << "filters"; }
    void ReportOpenWarnings() override { steps << "warnings"; }
    void FinishOpen(const QString&) override { steps << "finish"; }
    void ServeCloseRequestedWhileBusy() override { steps << "served"; }
    void SetShownDocument(std::shared_ptr<TOpenedApplication> Document) override
    {
        hub.Replace(Document ? std::move(Document) : catalog->NewDocument());
    }
};

class OpenFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir, app;
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    std::unique_ptr<TestParse> parse;
    StubWindow window;
    std::unique_ptr<TOpenFolder> open;

    void SetUp() override
    {
        parse = std::make_unique<TestParse>();
        window.catalog = &parse->Catalog();
        window.hub.Replace(parse->Shared());
        open = std::make_unique<TOpenFolder>(window, window, nullptr);
    }
    void TearDown() override
    {
        open.reset();
        window.hub.Replace(nullptr);
    }
    QString sequenceFolder(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path + "/index.xml", "<ectd/>"));
        return path;
    }
    QString plainFolder(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
};

} // namespace

TEST_F(OpenFolderTest, TheStepsRunInOrderForEachKindOfFolder)
{
    const QString kindSequence = QStringLiteral("kind %1").arg(int(btSubmission));
    const QString sequence = sequenceFolder("0000");
    open->OpenApplicationOrSequence(sequence);
    EXPECT_EQ(window.steps,
              (QStringList{"close documents", "loading", "options", "reset window", "local look", "current view",
                           kindSequence, "prepare", "read 0000", "result", "toc", "filters", "warnings", "finish",
                           "served"}));
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackbonePath, sequence);
    EXPECT_EQ(window.config.LastOpenedPath, sequence);
    EXPECT_EQ(window.config.ReopenList.value(0), sequence + "/");
    EXPECT_GE(window.configWrites, 2) << "the reopen list and the last folder are written";

    // A folder that is no sequence and no application is a NeeS folder: no reading, and the
    // next open closes its documents.
    window.steps.clear();
    const QString nees = plainFolder("nees");
    ASSERT_TRUE(WriteFile(nees + "/0001/m1/cover.pdf", "%PDF-1.4"));
    open->OpenApplicationOrSequence(nees);
    const QString kindNeeS =
        QStringLiteral("kind %1").arg(int(window.ShownDocument()->BackboneInfoManager->BackboneType));
    EXPECT_TRUE(window.ShownDocument()->BackboneInfoManager->BackboneType == btNeeSApp
                || window.ShownDocument()->BackboneInfoManager->BackboneType == btNeeSSubm);
    EXPECT_EQ(window.steps,
              (QStringList{"close documents", "reset window", "local look", "current view", kindNeeS, "served"}));
    EXPECT_EQ(window.config.LastOpenedPath, nees);

    window.steps.clear();
    open->OpenApplicationOrSequence(sequence);
    EXPECT_TRUE(window.steps.contains("close NeeS documents"));
    EXPECT_EQ(window.config.ReopenList.mid(0, 2), (QStringList{sequence + "/", nees + "/"}));
}

// An open stopped while its folder is read changes nothing of the window: the application shown
// stays the one shown, and the next open reads and shows its folder.
TEST_F(OpenFolderTest, AStoppedReadLeavesTheShownApplicationAsItWas)
{
    const QString first = sequenceFolder("0000");
    open->OpenApplicationOrSequence(first);
    const std::shared_ptr<TOpenedApplication> shown = window.ShownDocument();
    ASSERT_EQ(shown->BackboneInfoManager->BackbonePath, first);
    const QStringList reopen = window.config.ReopenList;

    window.steps.clear();
    window.beforeRead = [this] { open->StopOpen(); };
    const QString second = sequenceFolder("0001");
    open->OpenApplicationOrSequence(second);
    EXPECT_EQ(window.steps, (QStringList{"close documents", "loading", "options", "served"}));
    EXPECT_EQ(window.ShownDocument(), shown);
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackbonePath, first);
    EXPECT_EQ(window.config.ReopenList, reopen) << "a folder that was not opened is not offered again";
    EXPECT_EQ(window.config.LastOpenedPath, first);
    EXPECT_FALSE(shown->OpenStopped()) << "the stop was the stopped open's, not the shown application's";
    EXPECT_FALSE(open->IsOpening());

    window.steps.clear();
    window.beforeRead = nullptr;
    open->OpenApplicationOrSequence(second);
    EXPECT_TRUE(window.steps.contains("read 0001")) << window.steps.join("|").toStdString();
    EXPECT_NE(window.ShownDocument(), shown);
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackbonePath, second);
}

namespace {

// What the test learns of the freeing of a record, shared with the record.
struct Freeing {
    std::promise<void> letGo;
    std::shared_future<void> letGoSeen = letGo.get_future().share();
    std::promise<std::thread::id> freedOn;
    std::future<std::thread::id> freed = freedOn.get_future();
    std::atomic<int> frees{0};
};

// A record of the document being built that tells where and how often it is freed; its freeing
// waits until the test lets it go (or a far safety net passes), so that the open can be seen to
// end meanwhile.
struct FreeingWitness {
    explicit FreeingWitness(std::shared_ptr<Freeing> freeing) : freeing(std::move(freeing)) { }
    FreeingWitness(const FreeingWitness&) = delete;
    FreeingWitness& operator=(const FreeingWitness&) = delete;
    ~FreeingWitness()
    {
        if (++freeing->frees > 1) return;
        freeing->letGoSeen.wait_for(std::chrono::seconds(30));
        freeing->freedOn.set_value(std::this_thread::get_id());
    }
    std::shared_ptr<Freeing> freeing;
};

} // namespace

// An open stopped while its table of contents is built shows no folder, and lets go of the
// half-built document without waiting for it to be freed: that happens once, on another thread,
// while the window goes on.
TEST_F(OpenFolderTest, AStoppedBuildFreesItsDocumentOffTheWindowsThread)
{
    const auto freeing = std::make_shared<Freeing>();
    // Only watched: a reference taken here could make this thread the one that frees it.
    std::weak_ptr<TOpenedApplication> halfBuilt;
    const TOpenedApplication* halfBuiltAt = nullptr;
    window.duringBuild = [&] {
        halfBuilt = window.ShownDocument();
        halfBuiltAt = window.ShownDocument().get();
        window.ShownDocument()->Store().New<FreeingWitness>(freeing);
        open->StopOpen();
    };
    const QString sequence = sequenceFolder("0000");
    open->OpenApplicationOrSequence(sequence);
    window.duringBuild = nullptr;
    EXPECT_FALSE(open->IsOpening());
    EXPECT_EQ(window.steps.mid(window.steps.indexOf("toc")), (QStringList{"toc", "reset window", "finish", "served"}))
        << "nothing of a finished open follows: " << window.steps.join("|").toStdString();
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackboneType, btNone);
    EXPECT_NE(halfBuiltAt, nullptr);
    EXPECT_NE(window.ShownDocument().get(), halfBuiltAt);

    // The window serves what is posted to it while the document is still being freed.
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    EXPECT_TRUE(testsupport::SpinUntil([&] { return served; }, 20000));
    EXPECT_EQ(freeing->freed.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the document was freed before the window went on";

    freeing->letGo.set_value();
    ASSERT_EQ(freeing->freed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_NE(freeing->freed.get(), std::this_thread::get_id());
    EXPECT_TRUE(testsupport::SpinUntil([&] { return halfBuilt.expired(); }, 20000));
    EXPECT_EQ(freeing->frees.load(), 1);

    // The next open reads and shows its folder.
    window.steps.clear();
    open->OpenApplicationOrSequence(sequence);
    EXPECT_TRUE(window.steps.contains("finish")) << window.steps.join("|").toStdString();
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_FALSE(window.ShownDocument()->OpenStopped());
}

// An open asked for while a folder is read follows that read; the opens are told to have ended
// once, after the last of them, with its application shown.
TEST_F(OpenFolderTest, OpensAskedForWhileReadingEndTogetherAfterTheLast)
{
    const QString first = sequenceFolder("0000");
    const QString second = sequenceFolder("0001");
    std::vector<std::pair<bool, QString>> ends; // running, the folder shown
    QObject::connect(open.get(), &TOpenFolder::opensEnded, [&] {
        ends.emplace_back(open->IsRunning(), window.ShownDocument()->BackboneInfoManager->BackbonePath);
    });
    bool readingWhenAsked = false;
    bool runningWhenAsked = false;
    window.beforeRead = [&] {
        window.beforeRead = nullptr;
        // Asked once the worker reads the first folder.
        QTimer::singleShot(0, open.get(), [&] {
            readingWhenAsked = open->IsReading();
            runningWhenAsked = open->IsRunning();
            open->OpenApplicationOrSequence(second);
            EXPECT_TRUE(ends.empty()) << "queued, nothing has ended";
        });
    };
    EXPECT_FALSE(open->IsRunning());
    open->OpenApplicationOrSequence(first);
    EXPECT_TRUE(readingWhenAsked);
    EXPECT_TRUE(runningWhenAsked);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].first);
    EXPECT_EQ(ends[0].second, second);
    EXPECT_FALSE(window.steps.contains("read 0000")) << window.steps.join("|").toStdString();
    EXPECT_TRUE(window.steps.contains("read 0001")) << window.steps.join("|").toStdString();
    EXPECT_FALSE(open->IsRunning());

    // A refused folder ends too.
    QStringList boxes;
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        boxes << msg;
        return int(mrOk);
    });
    ends.clear();
    open->OpenApplicationOrSequence(dir.filePath("missing"));
    SetMessageDlgPresenter({});
    EXPECT_EQ(boxes.size(), 1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].first);
    EXPECT_EQ(ends[0].second, second);
}

TEST_F(OpenFolderTest, AFolderWithoutSequencesOpensAsNeeSAndOnlyAMissingOneIsRefused)
{
    QStringList boxes;
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        boxes << msg;
        return int(mrOk);
    });
    const QString sequence = sequenceFolder("0000");
    open->OpenApplicationOrSequence(sequence);
    ASSERT_EQ(window.ShownDocument()->BackboneInfoManager->BackboneType, btSubmission);

    // A folder that is not there: a message, and the open folder stays.
    window.steps.clear();
    open->OpenApplicationOrSequence(dir.filePath("missing"));
    EXPECT_EQ(boxes, QStringList{"Select an eCTD application or sequence folder"});
    EXPECT_TRUE(window.steps.isEmpty()) << window.steps.join("|").toStdString();
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackboneType, btSubmission) << "the open folder stays";
    EXPECT_EQ(window.config.LastOpenedPath, sequence);

    // Folders without any sequence folder, even an empty one, take the NeeS road.
    const QString empty = plainFolder("empty");
    const QString loose = plainFolder("loose");
    ASSERT_TRUE(WriteFile(loose + "/notes.txt", "x"));
    const QString docsOnly = plainFolder("docsonly");
    ASSERT_TRUE(WriteFile(docsOnly + "/Docs/a.pdf", "%PDF-1.4"));
    for (const QString& folder : {empty, loose, docsOnly}) {
        SCOPED_TRACE(folder.toStdString());
        window.steps.clear();
        boxes.clear();
        open->OpenApplicationOrSequence(folder);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        const TBackboneType kind = window.ShownDocument()->BackboneInfoManager->BackboneType;
        EXPECT_TRUE(kind == btNeeSApp || kind == btNeeSSubm) << int(kind);
        // After the first NeeS folder, its documents are closed without a question.
        QStringList expected{
            "close documents", "reset window", "local look", "current view", QStringLiteral("kind %1").arg(int(kind)),
            "served"};
        if (folder != empty) expected.insert(3, "close NeeS documents");
        EXPECT_EQ(window.steps, expected);
        EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->BackbonePath, folder);
        EXPECT_EQ(window.config.LastOpenedPath, folder);
        EXPECT_EQ(window.config.ReopenList.value(0), folder + "/");
    }
    SetMessageDlgPresenter({});
}

TEST_F(OpenFolderTest, KeptDocumentsEndTheOpenAndHandOffModeKeepsNoReopenList)
{
    window.keepDocuments = true;
    open->OpenApplicationOrSequence(sequenceFolder("0001"));
    EXPECT_EQ(window.steps, QStringList{"close documents"});
    EXPECT_TRUE(window.config.ReopenList.isEmpty());
    EXPECT_EQ(window.configWrites, 0);

    window.keepDocuments = false;
    window.handoff = true;
    window.steps.clear();
    const QString cached = sequenceFolder("cache");
    open->OpenApplicationOrSequence(cached);
    EXPECT_TRUE(window.steps.contains("hand-off look"));
    EXPECT_TRUE(window.steps.contains("read cache"));
    EXPECT_TRUE(window.config.ReopenList.isEmpty()) << "a server package is not offered again";
    EXPECT_TRUE(window.config.LastOpenedPath.isEmpty());
}

TEST_F(OpenFolderTest, TheReopenMenuListsTheConfiguredFoldersBetweenItsSeparators)
{
    QMenu file;
    file.addAction("Open");
    QAction* first = file.addSeparator();
    QAction* last = file.addSeparator();
    file.addAction("Exit");
    open->AttachReopenMenu(&file, first, last);
    const QString a = sequenceFolder("a&b");
    window.config.ReopenList = QStringList{a + "/", dir.filePath("gone") + "/"};
    open->RebuildReopenMenu();
    QStringList texts;
    for (QAction* x : file.actions()) texts << (x->isSeparator() ? "-" : x->text());
    EXPECT_EQ(texts,
              (QStringList{"Open", "-", "1. " + QString(a).replace("&", "&&") + "/", "2. " + dir.filePath("gone") + "/",
                           "-", "Exit"}));

    // Choosing an entry opens its folder.
    file.findChild<QAction*>("ReopenItem1")->trigger();
    EXPECT_TRUE(window.steps.contains("read a&b")) << window.steps.join("|").toStdString();
}
