// "Add Sequence..." as its own controller: with a stub of the window's services and of the
// window's part of the steps, a refused folder brings the dialog back with the reason, a Cancel
// at the close question ends the command before anything changes, and an accepted folder joins
// the application shown, which the window rebuilds in its steps.

#include "EctdGenerator.h"
#include "foundation/ConfigItem.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ParseModule.h"
#include "shell/AddSequence.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace addsequencetest {

// One object plays both roles the controller needs, so calls on the services and calls on the
// window's part land in the same steps list and one comparison can check their order. The answers
// are plain fields that a test sets before triggering the command. By default the close question
// is answered Yes and the folder dialog is cancelled.
class StubWindow : public TMainWindowServices, public TAddSequenceHost {
public:
    QStringList steps;
    QStringList warnings;
    QStringList shownWarnings;
    int closeAnswer = mrYes;
    int configWrites = 0;
    TConfigItem config;
    QWidget owner;
    // Not owned. The fixture sets it before it creates the controller, and Catalog() dereferences
    // it without a check.
    TDmParse* catalog = nullptr;
    // The application shown.
    TDocumentHub hub;

    // Services.
    void ShowStatusText(const QString& Text) override { steps << "status '" + Text + "'"; }
    void ShowLoading() override { steps << "loading"; }
    // This call, RegisterWorker and DownloadFileFromServer leave no entry in steps, so the
    // assertions cannot see whether they were made.
    void SetLoadingClose(QObject*) override { }
    QWidget* MessageOwner() override { return &owner; }
    TConfigItem& Config() override { return config; }
    void SaveConfig() override { ++configWrites; }
    bool IsHandShakeProtocol() const override { return false; }
    bool DownloadFileFromServer(const QString&, const QString&) override { return false; }
    void RegisterWorker(TWorker*) override { }
    TDmParse& Catalog() override { return *catalog; }
    // The interface asks for a mutable hub from a const method, hence the cast. Writing through
    // the result is defined because the fixture's window is not a const object.
    TDocumentHub& Hub() const override { return const_cast<TDocumentHub&>(hub); }
    TCommandRegistry commands;
    TCommandRegistry& Commands() override { return commands; }

    // The window's part.
    int ConfirmCloseOpenedDocuments() override
    {
        steps << "close documents";
        return closeAnswer;
    }
    // The folders the dialog answers, in turn; then Cancel. The dialog starts where it was left.
    QStringList folderAnswers;
    QStringList dialogStarts;
    bool ChooseFolder(const QString&, QString& Folder) override
    {
        // Recorded before the answer overwrites Folder, so the list holds the start folder that
        // the controller passed in.
        dialogStarts << Folder;
        // False with Folder untouched stands for Cancel. It also ends a command that asks again
        // after every refusal, once the prepared answers are used up.
        if (folderAnswers.isEmpty()) return false;
        Folder = folderAnswers.takeFirst();
        return true;
    }
    QStringList& AddWarnings() override { return warnings; }
    void ShowAddWarnings() override
    {
        steps << "warnings";
        // A copy is kept because the tests expect the live list to be empty again when the command
        // returns.
        shownWarnings = warnings;
    }
    void StopChecksumRun() override { steps << "stop checksum"; }
    void ClearTreesForRebuild() override { steps << "clear trees"; }
    void ShowRebuiltApplication(const QString& Region, qint64) override
    {
        // The count is read at the moment of the call, so "rebuilt us 3" shows that the sequence
        // had joined the application before the window was asked to rebuild.
        steps << "rebuilt " + Region + " " + QString::number(ShownDocument()->ApplicationInfo->GetSubmissionCount());
    }
    void RestartReviewSession() override { steps << "review session"; }
};

// The same three sequence numbers come out for either region. The European 0002 therefore has a
// number the shown US application lacks, and only its region can get it refused.
ectdgen::ApplicationDescription Sequences(const QString& region, const QString& version)
{
    using namespace ectdgen;
    ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    for (const char* number : {"0000", "0001", "0002"}) {
        SequenceDescription s;
        s.number = number;
        LeafDescription l;
        // The number makes each id distinct across the sequences: "0001" gives "leaf-0001".
        l.id = QStringLiteral("leaf-") + number;
        l.section = "m2-common-technical-document-summaries/m2-5-clinical-overview";
        l.title = QStringLiteral("Overview ") + number;
        s.leaves = {l};
        app.sequences.push_back(s);
    }
    return app;
}

class AddSequenceTest : public ::testing::Test {
protected:
    // Declared before the two environment overrides, which are initialised from these paths.
    // Members are destroyed in reverse order, so the overrides go while the folders still exist.
    QTemporaryDir app, user, data;
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = nullptr;
    std::unique_ptr<TDmParse> catalog;
    StubWindow window;
    QAction* command = nullptr; // the File menu's "Add Sequence...", the controller's own
    std::unique_ptr<TAddSequence> add;
    QStringList messages;

    void SetUp() override
    {
        ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
        // DmLang is a global that will point at an object owned by this fixture. The old pointer
        // is put back in TearDown so that no later test meets a dangling one.
        savedLang = DmLang;
        lang = std::make_unique<TDmLang>();
        lang->LoadLanguageFile(testsupport::SourceDir() + "/languages/language_en.xml");
        DmLang = lang.get();
        catalog = std::make_unique<TDmParse>();
        window.catalog = catalog.get();
        // Takes the place of the message box, so the command does not wait for a user. The lambda
        // captures this fixture, which is why TearDown has to remove it.
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
        // The stub is passed twice, once as the services and once as the window's part of the
        // steps.
        add = std::make_unique<TAddSequence>(window, window, nullptr);
        command = window.commands.Action(QStringLiteral("File.AddSequence"));
        ASSERT_NE(command, nullptr);
        // Being a child of the controller, the action is deleted with it, so command must not be
        // used after add is reset.
        EXPECT_EQ(command->parent(), add.get());
        EXPECT_EQ(command->objectName(), "AddInprogressSequence1");
        EXPECT_EQ(command->text(), "&Add Sequence...");
    }
    void TearDown() override
    {
        // The controller goes first, while the window it refers to is intact. The hub then lets go
        // of the document, and the language is switched back last.
        add.reset();
        window.hub.Replace(nullptr);
        SetMessageDlgPresenter({});
        DmLang = savedLang;
    }
    QString text(const char* key) const
    {
        const QString shown = lang->GetCommonStr(QString::fromLatin1(key));
        // Without this check a missing key could let a comparison of two empty strings pass.
        EXPECT_FALSE(shown.isEmpty()) << key;
        return shown;
    }

    // "app" holds 0000 and 0001 (shown), "prep/0002" the sequence to add, "euapp" another region.
    void showApplication()
    {
        ASSERT_TRUE(ectdgen::WriteApplication(Sequences("us", "3.3"), data.filePath("app")).ok);
        ASSERT_TRUE(QDir().mkpath(data.filePath("prep")));
        // Moving the folder leaves two sequences in "app" and a complete third one outside it.
        // "prep" is created first because a rename does not create the target's parent.
        ASSERT_TRUE(QDir().rename(data.filePath("app/0002"), data.filePath("prep/0002")));
        ASSERT_TRUE(ectdgen::WriteApplication(Sequences("eu", "3.0.1"), data.filePath("euapp")).ok);
        ASSERT_TRUE(QDir().mkpath(data.filePath("empty")));
        TApplicationReader reader(catalog->NewDocument());
        window.hub.Replace(reader.ReadApplication(data.filePath("app"), btApplication));
        ASSERT_TRUE(window.ShownDocument() && window.ShownDocument()->ApplicationInfo);
        ASSERT_EQ(window.ShownDocument()->ApplicationInfo->GetSubmissionCount(), 2);
    }
};

TEST_F(AddSequenceTest, RefusedFoldersBringTheDialogBackAndChangeNothing)
{
    showApplication();
    window.config.LastInProcessPath = data.filePath("prep");
    // One folder for each reason to refuse: no sequence in it, number 0001 already shown, and a
    // sequence of another region.
    window.folderAnswers = {data.filePath("empty"), data.filePath("app/0001"), data.filePath("euapp/0002")};
    command->trigger();
    EXPECT_EQ(messages,
              (QStringList{text("msg.mainunit.reselect.sequence.folder").replace("%s", data.filePath("empty")),
                           text("msg.mainunit.select.sequence.exists"),
                           text("msg.mainunit.select.sequence.incorrect.region")}));
    // Each round asks about the open documents first; the fourth dialog was cancelled.
    EXPECT_EQ(window.steps, QStringList(4, "close documents"));
    EXPECT_EQ(window.dialogStarts, QStringList(4, data.filePath("prep")))
        << "each dialog starts where the last add was";
    EXPECT_EQ(window.ShownDocument()->ApplicationInfo->GetSubmissionCount(), 2);
    // Submissions and backbones are counted separately, so a refusal that left only one of the two
    // behind would be noticed.
    EXPECT_EQ(window.ShownDocument()->BackboneInfoManager->GetBackboneInfoCount(), 2);
    EXPECT_TRUE(window.warnings.isEmpty()) << window.warnings.join("|").toStdString();
    EXPECT_EQ(window.configWrites, 0);

    // Cancel at the close question: no dialog at all.
    window.steps.clear();
    window.closeAnswer = mrCancel;
    window.folderAnswers = {data.filePath("prep/0002")};
    command->trigger();
    EXPECT_EQ(window.steps, QStringList{"close documents"});
    // ChooseFolder removes each answer it gives, so an answer still in the list proves it was not
    // called.
    EXPECT_EQ(window.folderAnswers.size(), 1) << "the folder dialog did not show";
    EXPECT_EQ(window.ShownDocument()->ApplicationInfo->GetSubmissionCount(), 2);
}

TEST_F(AddSequenceTest, AnAcceptedFolderJoinsTheShownApplicationWhichTheWindowRebuilds)
{
    showApplication();
    // Holding a share keeps the old document alive, so a new document cannot appear at the same
    // address and pass the comparison below.
    const std::shared_ptr<TOpenedApplication> before = window.ShownDocument();
    // The separator at the end must not reach the configuration: the path saved below has none.
    window.folderAnswers = {data.filePath("prep/0002") + "/"};
    command->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // The whole list is compared, so this also shows that neither a warning nor a review session
    // step took place.
    EXPECT_EQ(window.steps,
              (QStringList{"close documents", "stop checksum", "clear trees", "loading", "rebuilt us 3", "status ''"}));
    EXPECT_EQ(window.ShownDocument(), before) << "the sequence joins the document shown";
    TSubmissionInfo* added = nullptr;
    for (TSubmissionInfo* s : window.ShownDocument()->ApplicationInfo->GetSubmissionList())
        if (s->SequenceNumber == "0002") added = s;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->InProcessType, iptInProcess);
    EXPECT_EQ(window.config.LastInProcessPath, data.filePath("prep/0002"));
    EXPECT_EQ(window.configWrites, 1);
    EXPECT_TRUE(window.warnings.isEmpty()) << "the warnings told are cleared after the rebuild";
}

// A sequence whose regional file is missing is added, and the problem is told once the table of
// contents is rebuilt.
TEST_F(AddSequenceTest, ProblemsOfTheAddedSequenceAreToldAfterTheRebuild)
{
    showApplication();
    const QString regional = data.filePath("prep/0002/m1/us/us-regional.xml");
    ASSERT_TRUE(QFile::exists(regional));
    // Only the regional file goes. The sequence's index.xml stays, so the folder is still accepted
    // as a sequence.
    ASSERT_TRUE(QFile::remove(regional));
    window.folderAnswers = {data.filePath("prep/0002")};
    command->trigger();
    ASSERT_TRUE(window.steps.contains("warnings")) << window.steps.join("|").toStdString();
    EXPECT_GT(window.steps.indexOf("warnings"), window.steps.indexOf("rebuilt us 3"));
    EXPECT_TRUE(window.shownWarnings.join("\n").contains(regional)) << window.shownWarnings.join("|").toStdString();
    EXPECT_TRUE(window.warnings.isEmpty());
}

} // namespace addsequencetest
