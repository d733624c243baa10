#include "ReviewServer.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/TesselInterface.h"
#include "review/User.h"
#include "review/XmlModule.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/EditReviewStatusSimple.h"
#include "review/widgets/EditTask.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewControls.h"
#include "trees/TreeImages.h"

#include <QAction>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include "foundation/LangModule.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include "support/TestSupport.h"

using reviewserver::ReviewFault;
using reviewserver::ReviewServer;

namespace {

TAnnotatedObject keyFor(const TItemNodeInfo* item)
{
    TAnnotatedObject k;
    k.ectdNum = "123456";
    k.ectdSeqNum = "0001";
    k.eCTDPath = "/apps/123456";
    k.ApplicationRegion = "us";
    if (item->NodeType == ntLeaf) {
        k.objectType = "Leaf";
        k.sectionName = "m2-3-introduction";
        k.leafId = "L1";
        k.relativePath = "0001\\m2\\23-qos\\intro.pdf";
    } else {
        k.objectType = "Section";
        k.sectionName = "m3-2-s-drug-substance_aspirin";
        k.relativePath = "0001\\m3";
    }
    return k;
}

// The main window as the notes and tasks window asks it: one content tab showing `tabRecord` at
// `page`, no focused tree item, the current view, closed items hidden at first.
class NotesTasksTestHost : public TNotesTasksHost {
public:
    NotesTasksTestHost(int& page, int& indicationRefreshes, TItemNodeInfo& tabRecord)
        : m_page(page), m_indicationRefreshes(indicationRefreshes), m_tabRecord(tabRecord)
    { }
    int CurrentPage() override { return m_page; }
    quintptr ActiveTabHandle() override { return quintptr(0x1234); }
    PItemNodeInfo ActiveTabRecord() override { return &m_tabRecord; }
    PItemNodeInfo FocusedTreeItem() override { return nullptr; }
    void RefreshIndications() override { ++m_indicationRefreshes; }
    void SetRefreshTimer(bool) override { }
    bool ShowClosedByDefault() override { return false; }
    bool CumulativeView() override { return false; }

private:
    int& m_page;
    int& m_indicationRefreshes;
    TItemNodeInfo& m_tabRecord;
};

class NotesAndTasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(service.SetServiceURL(server.serviceUrl()));
        logIn("reviewer");
        leaf.NodeType = ntLeaf;
        leaf.EditTexts().displayText = "Introduction";
        leaf.PDFPageCount = 12;
        section.NodeType = ntSection;
        section.EditTexts().displayText = "3.2.S Drug Substance";
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType kind, const TMsgDlgButtons&) {
            messages << msg;
            return kind == mtConfirmation ? mrYes : mrOk;
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        SetReviewUserName(QString());
        SetReviewTimeouts({});
    }

    void logIn(const QString& name, const QString& right = "2")
    {
        user = TUser();
        user.userName = name;
        user.privilege.reviewNote = right;
        user.privilege.createTask = right;
        user.privilege.reviewStatus = right;
        SetReviewUserName(name);
    }

    TReviewContext context()
    {
        TReviewContext c;
        c.Service = &service;
        c.User = [this]() -> const TUser* { return &user; };
        c.UserNames = [] { return QList<TUserNameItem>{{"reviewer", "Rita Reviewer"}, {"author", "Arno Author"}}; };
        c.KeyOf = [this](const TItemNodeInfo* item) -> std::unique_ptr<TAnnotatedObject> {
            if (noKey) return nullptr;
            return std::make_unique<TAnnotatedObject>(keyFor(item));
        };
        return c;
    }

    // The window shown for `item`, its notes and tasks read unless `waitForLists` is false.
    std::unique_ptr<TFrmFlowNotesTasks> pane(TItemNodeInfo* item, TShowWhichType mode, bool waitForLists = true)
    {
        auto p = std::make_unique<TFrmFlowNotesTasks>(context(), host);
        p->ItemNodeInfo = item;
        p->ShowNoteOrTask = mode;
        p->show();
        if (waitForLists) waitForRead(*p);
        return p;
    }

    // Selects a notes-tree node as a click does.
    static void select(TFrmFlowNotesTasks& p, QTreeWidgetItem* node)
    {
        p.VSTNotes->setCurrentItem(node);
        emit p.VSTNotes->itemClicked(node, 0);
    }

    static QTreeWidgetItem* nodeWithText(TFrmFlowNotesTasks& p, const QString& text)
    {
        for (QTreeWidgetItemIterator it(p.VSTNotes); *it; ++it)
            if ((*it)->text(0).contains(text)) return *it;
        return nullptr;
    }

    static void write(TFrmFlowNotesTasks& p, const QString& text)
    {
        ASSERT_TRUE(p.pnNote->isVisible());
        p.MMNote->setPlainText(text);
        p.btnSaveComment->click();
        waitForSave(p);
    }

    // The note is saved on a worker: its answer arrives through the event loop.
    // After it the lists are read again.
    static void waitForSave(TFrmFlowNotesTasks& p)
    {
        ASSERT_TRUE(testsupport::SpinUntil([&p] { return !p.IsSaving() && !p.IsLoading(); }, 10000));
    }

    // So are the other changes (close, reopen, delete).
    static void waitForCall(TFrmFlowNotesTasks& p)
    {
        ASSERT_TRUE(testsupport::SpinUntil([&p] { return !p.IsCallRunning() && !p.IsLoading(); }, 10000));
    }

    // The notes and tasks are read on a worker too.
    static void waitForRead(TFrmFlowNotesTasks& p)
    {
        ASSERT_TRUE(testsupport::SpinUntil([&p] { return !p.IsLoading(); }, 10000));
    }

    // An open note on the leaf (on `page` when given), to be saved on the server.
    TNote leafNote(const QString& comment, const QString& author, const QString& isPublic = "1",
                   const QString& page = {})
    {
        TNote note;
        note.annotatedObject = keyFor(&leaf);
        note.annotatedObject.pageNum = page;
        note.comment = comment;
        note.author = author;
        note.Status = "Open";
        note.isPublic = isPublic;
        return note;
    }

    TNote serverNote(const QString& comment)
    {
        for (const TNote& n : server.notes())
            if (n.comment == comment) return n;
        return TNote();
    }

    ReviewServer server;
    TTesselInterface service;
    TUser user;
    TItemNodeInfo leaf;
    TItemNodeInfo section;
    int page = 3;
    bool noKey = false; // the items have no key on the review server
    int indicationRefreshes = 0;
    // Declared after what it answers from, and before the windows it serves.
    NotesTasksTestHost host{page, indicationRefreshes, leaf};
    QStringList messages;
};

struct LifeCase {
    const char* name;
    bool sectionItem;
    TShowWhichType mode;
    const char* expectedPage;
};

void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class NoteLifeCycleTest : public NotesAndTasksTest, public ::testing::WithParamInterface<LifeCase> { };

TEST_P(NoteLifeCycleTest, AddReplyEditCloseReopenDeleteThroughTheButtons)
{
    const LifeCase c = GetParam();
    auto p = pane(c.sectionItem ? &section : &leaf, c.mode);
    ASSERT_TRUE(p->tbtnNew->isEnabled());

    // Add.
    p->tbtnNew->click();
    EXPECT_TRUE(p->IsOperating());
    EXPECT_TRUE(p->rbDocLV->isChecked());
    // A document shown page by page offers its current page.
    EXPECT_EQ(p->rbPageLV->isEnabled(), c.mode == swNote);
    if (c.mode == swNote) {
        p->rbPageLV->click();
        EXPECT_EQ(p->edtPageNum->text(), "3");
    }
    write(*p, "First remark & <check>");
    EXPECT_FALSE(p->pnNote->isVisible());
    ASSERT_EQ(server.notes().size(), 1);
    const TNote first = serverNote("First remark & <check>");
    EXPECT_EQ(first.author, "reviewer");
    EXPECT_EQ(first.annotatedObject.pageNum, c.expectedPage);
    EXPECT_EQ(first.annotatedObject.objectType, keyFor(c.sectionItem ? &section : &leaf).objectType);
    EXPECT_EQ(first.isPublic, "1");
    EXPECT_GT(indicationRefreshes, 0);

    // Reply.
    QTreeWidgetItem* node = nodeWithText(*p, "First remark");
    ASSERT_NE(node, nullptr);
    select(*p, node);
    ASSERT_TRUE(p->tbtnReply->isEnabled());
    p->tbtnReply->click();
    write(*p, "An answer");
    const TNote reply = serverNote("An answer");
    EXPECT_EQ(reply.pid, first.id);
    EXPECT_EQ(reply.annotatedObject.pageNum, c.expectedPage);
    QTreeWidgetItem* replyNode = nodeWithText(*p, "An answer");
    ASSERT_NE(replyNode, nullptr);
    EXPECT_TRUE(replyNode->parent()->text(0).contains("First remark")) << "a reply sits under its note";

    // Edit.
    select(*p, nodeWithText(*p, "First remark"));
    ASSERT_TRUE(p->tbtnEdit->isEnabled());
    p->tbtnEdit->click();
    EXPECT_EQ(p->MMNote->toPlainText(), "First remark & <check>");
    write(*p, "First remark, revised");
    EXPECT_EQ(server.notes().size(), 2);
    EXPECT_EQ(serverNote("First remark, revised").id, first.id);

    // Close: the popup offers it to the author; a closed note is hidden unless asked for.
    select(*p, nodeWithText(*p, "First remark, revised"));
    p->pmNotesTreePopup();
    ASSERT_TRUE(p->miCloseNote->isVisible());
    EXPECT_FALSE(p->miReopenNote->isVisible());
    p->miCloseNote->trigger();
    waitForCall(*p);
    EXPECT_EQ(serverNote("First remark, revised").Status, "Closed");
    EXPECT_EQ(nodeWithText(*p, "First remark, revised"), nullptr);
    EXPECT_EQ(nodeWithText(*p, "An answer"), nullptr) << "the reply of a hidden note is not shown";
    p->cbShowClosed->click();
    waitForRead(*p);
    ASSERT_NE(nodeWithText(*p, "First remark, revised"), nullptr);

    // A closed note can be neither answered, edited nor deleted.
    select(*p, nodeWithText(*p, "First remark, revised"));
    EXPECT_FALSE(p->tbtnReply->isEnabled());
    EXPECT_FALSE(p->tbtnEdit->isEnabled());
    EXPECT_FALSE(p->tbtnDelete->isEnabled());
    p->tbtnDeleteClick();
    EXPECT_EQ(server.notes().size(), 2) << "a closed note is left alone";

    // Reopen.
    p->pmNotesTreePopup();
    ASSERT_TRUE(p->miReopenNote->isVisible());
    p->miReopenNote->trigger();
    waitForCall(*p);
    EXPECT_EQ(serverNote("First remark, revised").Status, "Open");

    // Delete, after the confirmation: the note goes with its reply.
    select(*p, nodeWithText(*p, "First remark, revised"));
    ASSERT_TRUE(p->tbtnDelete->isEnabled());
    messages.clear();
    p->tbtnDelete->click();
    waitForCall(*p);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(server.notes().isEmpty());
    EXPECT_EQ(nodeWithText(*p, "First remark"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Items, NoteLifeCycleTest,
                         ::testing::Values(LifeCase{"document", false, swNoteWithoutDoc, ""},
                                           LifeCase{"page", false, swNote, "3"},
                                           LifeCase{"treeItem", true, swNoteWithoutDoc, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotesAndTasksTest, AnotherUsersNoteCannotBeChangedAndTheirPrivateNotesAreNeverShown)
{
    service.SaveNote(leafNote("Their public note", "author"));
    service.SaveNote(leafNote("Their private note", "author", "0"));
    service.SaveNote(leafNote("My private note", "reviewer", "0"));

    auto p = pane(&leaf, swNoteWithoutDoc);
    EXPECT_EQ(nodeWithText(*p, "Their private note"), nullptr);
    ASSERT_NE(nodeWithText(*p, "My private note"), nullptr);
    QTreeWidgetItem* node = nodeWithText(*p, "Their public note");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->text(0).contains("Arno Author"));
    select(*p, node);
    EXPECT_TRUE(p->tbtnReply->isEnabled());
    EXPECT_FALSE(p->tbtnEdit->isEnabled());
    EXPECT_FALSE(p->tbtnDelete->isEnabled());
    p->pmNotesTreePopup();
    EXPECT_FALSE(p->miCloseNote->isVisible());

    // The handlers ask again, even when a button was left enabled.
    for (QToolButton* b : {p->tbtnEdit, p->tbtnDelete}) {
        b->setEnabled(true);
        b->click();
    }
    p->SetNoteClosed(true);
    EXPECT_FALSE(p->IsOperating());
    EXPECT_FALSE(p->pnNote->isVisible());
    EXPECT_EQ(server.notes().size(), 3);
    EXPECT_EQ(serverNote("Their public note").Status, "Open");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NotesAndTasksTest, AFailingSaveKeepsWhatWasTypedAndSaysSo)
{
    auto p = pane(&leaf, swNoteWithoutDoc);
    server.setFault("saveNoteWS", ReviewFault::SoapFault);
    p->tbtnNew->click();
    p->rbPrivate->click();
    write(*p, "Typed with care");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("kept"));
    EXPECT_TRUE(p->pnNote->isVisible());
    EXPECT_TRUE(p->IsOperating());
    EXPECT_EQ(p->MMNote->toPlainText(), "Typed with care");
    EXPECT_TRUE(p->rbPrivate->isChecked());
    EXPECT_TRUE(p->btnSaveComment->isEnabled());
    EXPECT_TRUE(server.notes().isEmpty());

    server.clearFaults();
    p->btnSaveComment->click();
    waitForSave(*p);
    EXPECT_FALSE(p->IsOperating());
    ASSERT_EQ(server.notes().size(), 1);
    EXPECT_EQ(server.notes()[0].comment, "Typed with care");
    EXPECT_EQ(server.notes()[0].isPublic, "0");

    // Saved again the moment the failure is told, before the run behind it has wound down.
    server.setFault("saveNoteWS", ReviewFault::SoapFault);
    p->tbtnNew->click();
    const QMetaObject::Connection retry =
        QObject::connect(p.get(), &TFrmFlowNotesTasks::noteSaveEnded, [this, &p](bool saved) {
            if (saved) return;
            server.clearFaults();
            p->btnSaveComment->click();
        });
    write(*p, "Sent twice");
    QObject::disconnect(retry);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(p->IsOperating());
    EXPECT_EQ(serverNote("Sent twice").comment, "Sent twice");
}

namespace notesandtaskstest {

// A review address on 127.0.0.1 that takes connections and never answers: the listening
// socket's backlog completes the connection, nothing reads the request.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    QString serviceUrl() const { return QStringLiteral("http://127.0.0.1:%1/Tessel/AnnotationWS").arg(m_port); }
    bool listening() const { return m_port != 0; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace notesandtaskstest

// Save runs on a worker: while the server takes its time the editor says so, its buttons wait,
// the text stays, and the window keeps serving events.
TEST_F(NotesAndTasksTest, SavingANoteKeepsTheWindowServingAndShowsThatItIsUnderWay)
{
    struct Case {
        const char* name;
        bool answers; // the server answers late (else it never answers)
    };
    const Case cases[] = {{"slow server", true}, {"server that does not answer", false}};
    notesandtaskstest::SilentServer silent;
    ASSERT_TRUE(silent.listening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slow answer comes well within the time-out; the silent server's time-out is short.
        SetReviewTimeouts({1000, c.answers ? 10000 : 800});
        messages.clear();
        server.clearFaults();
        if (c.answers) server.setFault("saveNoteWS", ReviewFault::Delay, 2000);
        auto p = pane(&leaf, swNoteWithoutDoc);
        p->tbtnNew->click();
        ASSERT_TRUE(p->pnNote->isVisible());
        if (!c.answers) {
            ASSERT_TRUE(service.SetServiceURL(silent.serviceUrl()));
        }
        QList<bool> ended;
        QObject::connect(p.get(), &TFrmFlowNotesTasks::noteSaveEnded, [&ended](bool saved) { ended << saved; });
        const QString text = QStringLiteral("Written during %1").arg(c.name);
        const qsizetype before = server.notes().size();
        p->MMNote->setPlainText(text);
        p->btnSaveComment->click();

        // Under way: said so, Save and Cancel wait, the text stays, the cursor is busy.
        ASSERT_TRUE(p->IsSaving());
        EXPECT_TRUE(p->lbSaveState->isVisible());
        EXPECT_TRUE(p->lbSaveState->text().contains("Saving"));
        EXPECT_FALSE(p->btnSaveComment->isEnabled());
        EXPECT_FALSE(p->btnCancelComm->isEnabled());
        EXPECT_TRUE(p->MMNote->isReadOnly());
        EXPECT_EQ(p->pnNote->cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A second click on Save (its shortcut) sends nothing more.
        p->btnSaveComment->click();
        p->btnSaveCommentClick();
        p->btnCancelCommClick();
        EXPECT_TRUE(p->pnNote->isVisible());
        // The window thread is free: a timer set now fires before the server has answered.
        bool served = false;
        QTimer::singleShot(20, [&served] { served = true; });
        ASSERT_TRUE(testsupport::SpinUntil([&] { return served; }, 10000));
        EXPECT_TRUE(p->IsSaving());
        EXPECT_TRUE(ended.isEmpty());

        waitForSave(*p);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended[0], c.answers);
        EXPECT_FALSE(p->lbSaveState->isVisible());
        EXPECT_EQ(p->pnNote->cursor().shape(), Qt::ArrowCursor);
        if (c.answers) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
            EXPECT_FALSE(p->IsOperating());
            EXPECT_FALSE(p->pnNote->isVisible());
            EXPECT_EQ(server.notes().size(), before + 1);
            EXPECT_EQ(serverNote(text).comment, text);
            EXPECT_TRUE(std::any_of(p->AllNotes().begin(), p->AllNotes().end(),
                                    [&text](const TNote& n) { return n.comment == text; }));
        } else {
            // Clear message, the note kept in the editor, ready to be sent again.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains("kept")) << messages[0].toStdString();
            EXPECT_TRUE(p->IsOperating());
            EXPECT_TRUE(p->pnNote->isVisible());
            EXPECT_EQ(p->MMNote->toPlainText(), text);
            EXPECT_FALSE(p->MMNote->isReadOnly());
            EXPECT_TRUE(p->btnSaveComment->isEnabled());
            EXPECT_TRUE(p->btnCancelComm->isEnabled());
            // Once the server is back, the same text goes with the next Save.
            EXPECT_EQ(server.notes().size(), before);
            ASSERT_TRUE(service.SetServiceURL(server.serviceUrl()));
            p->btnSaveComment->click();
            waitForSave(*p);
            EXPECT_EQ(server.notes().size(), before + 1);
            EXPECT_EQ(serverNote(text).comment, text);
            EXPECT_FALSE(p->IsOperating());
        }
    }
    SetReviewTimeouts({});
}

// Closing the window while a save runs waits for it and drops its answer.
TEST_F(NotesAndTasksTest, AWindowClosedDuringASaveDropsTheAnswer)
{
    server.setFault("saveNoteWS", ReviewFault::Delay, 300);
    auto p = pane(&leaf, swNoteWithoutDoc);
    bool ended = false;
    QObject::connect(p.get(), &TFrmFlowNotesTasks::noteSaveEnded, [&ended](bool) { ended = true; });
    p->tbtnNew->click();
    p->MMNote->setPlainText("Going away");
    p->btnSaveComment->click();
    ASSERT_TRUE(p->IsSaving());
    p.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ended);
    // The server took it all the same.
    EXPECT_EQ(serverNote("Going away").comment, "Going away");
}

// Closing, reopening and deleting a note, saving and deleting a task: each goes to the server on
// a worker. While a slow server takes its time the window says what is under way, its note and
// task commands wait (a second request sends nothing), and its events keep being served; then the
// answer lands in the window. A refused change says so and leaves the window as it was.
TEST_F(NotesAndTasksTest, ChangesGoToTheServerOffTheWindowThreadAndTheirAnswerLands)
{
    struct Case {
        const char* name;
        const char* operation;
        ReviewFault fault;
        bool taskTab;
        const char* busyText;
        std::function<void(TFrmFlowNotesTasks&)> act; // as the user does it
        std::function<void(TFrmFlowNotesTasks&)> landed; // checked after the answer
    };
    auto selectNote = [](TFrmFlowNotesTasks& p) {
        QTreeWidgetItem* node = nodeWithText(p, "Kept under review");
        ASSERT_NE(node, nullptr);
        select(p, node);
    };
    auto selectTask = [](TFrmFlowNotesTasks& p) {
        ASSERT_EQ(p.LVTasks->topLevelItemCount(), 1);
        p.LVTasks->setCurrentItem(p.LVTasks->topLevelItem(0));
    };
    const Case cases[] = {
        {"close note", "saveNoteWS", ReviewFault::Delay, false, "Closing the note",
         [&](TFrmFlowNotesTasks& p) {
             selectNote(p);
             p.pmNotesTreePopup();
             ASSERT_TRUE(p.miCloseNote->isVisible());
             p.miCloseNote->trigger();
         },
         [this](TFrmFlowNotesTasks& p) {
             EXPECT_EQ(serverNote("Kept under review").Status, "Closed");
             EXPECT_EQ(nodeWithText(p, "Kept under review"), nullptr) << "a closed note is hidden";
         }},
        {"delete note", "deleteNoteWS", ReviewFault::Delay, false, "Deleting the note",
         [&](TFrmFlowNotesTasks& p) {
             selectNote(p);
             p.tbtnDelete->click();
         },
         [this](TFrmFlowNotesTasks& p) {
             EXPECT_TRUE(server.notes().isEmpty());
             EXPECT_EQ(nodeWithText(p, "Kept under review"), nullptr);
         }},
        {"refused delete", "deleteNoteWS", ReviewFault::SoapFault, false, "Deleting the note",
         [&](TFrmFlowNotesTasks& p) {
             selectNote(p);
             p.tbtnDelete->click();
         },
         [this](TFrmFlowNotesTasks& p) {
             EXPECT_EQ(server.notes().size(), 1);
             EXPECT_NE(nodeWithText(p, "Kept under review"), nullptr);
             ASSERT_EQ(messages.size(), 2) << "the confirmation, then the refusal";
             EXPECT_TRUE(messages[1].contains("did not accept")) << messages[1].toStdString();
         }},
        {"save task", "saveTaskWS", ReviewFault::Delay, true, "Saving the task",
         [&](TFrmFlowNotesTasks& p) {
             selectTask(p);
             p.TaskDialogPresenter = [](TFrmEditTask& dlg) {
                 dlg.MMJobDesc->setPlainText("Check it again");
                 dlg.BtnOK->click();
             };
             p.tbtnEditTask->click();
         },
         [this](TFrmFlowNotesTasks& p) {
             ASSERT_EQ(server.tasks().size(), 1);
             EXPECT_EQ(server.tasks()[0].jobDescription, "Check it again");
             ASSERT_EQ(p.LVTasks->topLevelItemCount(), 1);
             EXPECT_EQ(p.LVTasks->topLevelItem(0)->text(1), "Check it again");
         }},
        {"delete task", "deleteTaskWS", ReviewFault::Delay, true, "Deleting the task",
         [&](TFrmFlowNotesTasks& p) {
             selectTask(p);
             p.tbtnDelTask->click();
         },
         [this](TFrmFlowNotesTasks& p) {
             EXPECT_TRUE(server.tasks().isEmpty());
             EXPECT_EQ(p.LVTasks->topLevelItemCount(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left on the server goes first.
        server.clearFaults();
        for (const TNote& n : server.notes()) service.DeleteNote(n);
        for (const TTask& t : server.tasks()) service.DeleteTask(t);
        ASSERT_TRUE(server.notes().isEmpty() && server.tasks().isEmpty());
        messages.clear();
        service.SaveNote(leafNote("Kept under review", "reviewer"));
        TTask task;
        task.AnnotatedObject = keyFor(&leaf);
        task.taskCategory = "Review";
        task.jobDescription = "Check the batch data";
        task.createdBy = "reviewer";
        task.status = "New";
        task.isPublic = "1";
        service.SaveTask(task);
        server.setFault(c.operation, c.fault, c.fault == ReviewFault::Delay ? 2000 : 0);
        server.clearRequests();

        auto p = pane(&leaf, c.taskTab ? swTaskWithoutDoc : swNoteWithoutDoc);
        QList<bool> ended;
        QObject::connect(p.get(), &TFrmFlowNotesTasks::reviewCallEnded, [&ended](bool done) { ended << done; });
        // Looked at from a timer, which fires only while the window thread serves events: once the
        // change is with the server (or, refused at once, back already), however long the task
        // dialog's lists, read before it opens, take to come.
        struct Seen {
            bool fired = false;
            bool running = false;
            bool labelShown = false;
            QString label;
            Qt::CursorShape cursor = Qt::ArrowCursor;
            bool noteBarEnabled = true;
            bool taskBarEnabled = true;
            qsizetype endedSoFar = -1;
        } seen;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, p.get(), [&] {
            if (seen.fired || (!p->IsCallRunning() && ended.isEmpty())) return;
            look.stop();
            seen.fired = true;
            seen.running = p->IsCallRunning();
            seen.labelShown = p->lbCallState->isVisible();
            seen.label = p->lbCallState->text();
            seen.cursor = p->cursor().shape();
            seen.noteBarEnabled = p->ToolBarNote->isEnabled();
            seen.taskBarEnabled = p->ToolBarTask->isEnabled();
            seen.endedSoFar = ended.size();
            if (!seen.running) return;
            // Every command that writes waits for the answer.
            p->SetNoteClosed(true);
            p->tbtnDeleteClick();
            p->tbtnEditTaskClick();
            p->tbtnDelTaskClick();
        });
        look.start();
        c.act(*p);
        ASSERT_TRUE(testsupport::SpinUntil([&] { return seen.fired && !p->IsCallRunning(); }, 30000));
        // The lists are read again after a change.
        waitForRead(*p);

        // A slow answer leaves the call under way when the timer fires (a refusal may be back already).
        if (c.fault == ReviewFault::Delay) {
            EXPECT_TRUE(seen.running);
            EXPECT_TRUE(seen.labelShown);
            EXPECT_TRUE(seen.label.contains(c.busyText)) << seen.label.toStdString();
            EXPECT_EQ(seen.cursor, Qt::BusyCursor);
            EXPECT_FALSE(seen.noteBarEnabled);
            EXPECT_FALSE(seen.taskBarEnabled);
            EXPECT_EQ(seen.endedSoFar, 0);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended[0], c.fault == ReviewFault::Delay);
        const auto sent = server.requests();
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [&c](const reviewserver::ReviewRequest& r) { return r.operation == c.operation; }),
                  1);
        EXPECT_FALSE(p->lbCallState->isVisible());
        EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(p->ToolBarNote->isEnabled());
        EXPECT_TRUE(p->ToolBarTask->isEnabled());
        c.landed(*p);
    }
}

// The notes and the tasks of an item are read off the window's thread: the window says so and keeps
// serving events until the answer lands; an answer for an item the user has left is dropped; a
// server that does not answer is shown; a window destroyed meanwhile does not wait for the server.
TEST_F(NotesAndTasksTest, ListsAreReadOffTheWindowThreadAndOnlyTheItemShownIsFilled)
{
    const struct {
        const char* name;
        TShowWhichType mode;
        const char* operation;
    } cases[] = {{"notes", swNoteWithoutDoc, "getNotesByQueryWS"}, {"tasks", swTaskWithoutDoc, "getTaskByQueryWS"}};
    for (const TItemNodeInfo* item : {&leaf, &section}) {
        const QString text = item == &leaf ? "Leaf entry" : "Section entry";
        TNote note;
        note.annotatedObject = keyFor(item);
        note.comment = text;
        note.author = "author";
        note.Status = "Open";
        service.SaveNote(note);
        TTask task;
        task.AnnotatedObject = keyFor(item);
        task.jobDescription = text;
        task.createdBy = "author";
        task.assignedTo = "reviewer";
        task.status = "Open";
        service.SaveTask(task);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool notes = c.mode == swNoteWithoutDoc;
        auto shown = [notes](TFrmFlowNotesTasks& p) {
            QStringList texts;
            for (QTreeWidgetItemIterator it(notes ? p.VSTNotes : p.LVTasks); *it; ++it)
                texts << (*it)->text(notes ? 0 : 1);
            return texts.join("|");
        };
        server.setFault(c.operation, ReviewFault::Delay, 2000);
        server.clearRequests();
        auto p = pane(&leaf, c.mode, false);
        int landed = 0;
        QObject::connect(p.get(), &TFrmFlowNotesTasks::readEnded, p.get(), [&] { ++landed; });
        ASSERT_TRUE(p->IsLoading());
        EXPECT_TRUE(p->lbReadState->isVisible());
        EXPECT_EQ(p->lbReadState->text(), "Loading...");
        bool tickedWhileLoading = false;
        QTimer::singleShot(50, p.get(), [&] { tickedWhileLoading = p->IsLoading(); });

        // The user moves on to another item before the first answer came.
        ASSERT_TRUE(testsupport::SpinUntil([&] { return tickedWhileLoading; }, 10000));
        p->ItemNodeInfo = &section;
        p->AnnotatedObject.reset();
        p->preHandle = 0;
        p->RefreshPane();
        EXPECT_TRUE(p->IsLoading());
        waitForRead(*p);
        EXPECT_EQ(landed, 1) << "the answer for the item left is dropped";
        EXPECT_FALSE(p->lbReadState->isVisible());
        EXPECT_TRUE(shown(*p).contains("Section entry")) << shown(*p).toStdString();
        EXPECT_FALSE(shown(*p).contains("Leaf entry")) << shown(*p).toStdString();
        int asked = 0;
        for (const auto& r : server.requests()) asked += r.operation == c.operation;
        EXPECT_EQ(asked, 2);
        // The dropped answer does not turn up later either.
        QTest::qWait(100);
        EXPECT_FALSE(shown(*p).contains("Leaf entry"));

        // A server that does not answer: the list stays empty and the window says so.
        server.setFault(c.operation, ReviewFault::Http500);
        p->preHandle = 0;
        p->RefreshPane();
        waitForRead(*p);
        EXPECT_EQ(shown(*p), "");
        EXPECT_TRUE(p->lbReadState->isVisible());
        EXPECT_EQ(p->lbReadState->text(), "The review server did not answer.");

        // Destroyed (the program ends) while a read runs: it goes without waiting for the server.
        server.setFault(c.operation, ReviewFault::Delay, 3000);
        p->preHandle = 0;
        p->RefreshPane();
        ASSERT_TRUE(p->IsLoading());
        QElapsedTimer closing;
        closing.start();
        p.reset();
        EXPECT_LT(closing.elapsed(), 2000);
        server.clearFaults();
    }
}

// The task dialog's lists (categories, users, statuses) are read off the window's thread before it
// opens: the window says "Loading..." and keeps serving events, the task commands wait (a second
// click opens no second dialog), the dialog opens with the server's lists, a list the server does
// not give is said as the other reads say it, and a window destroyed meanwhile opens nothing.
TEST_F(NotesAndTasksTest, TheTaskDialogOpensWithTheListsReadOffTheWindowThread)
{
    server.setTaskCategories({"Stability", "Labeling"});
    server.setTaskStatuses({"Open", "New", "Waiting"});
    TTask task;
    task.AnnotatedObject = keyFor(&leaf);
    task.taskCategory = "Labeling";
    task.jobDescription = "Check the carton text";
    task.createdBy = "reviewer";
    task.assignedTo = "author";
    task.status = "Waiting";
    task.isPublic = "1";
    service.SaveTask(task);
    const struct {
        const char* name;
        std::function<void(TFrmFlowNotesTasks&)> click;
        const char* category; // what the dialog shows chosen: a new task gets the first category and "New"
        const char* status;
        const char* assignee;
    } cases[] = {
        {"new task button", [](TFrmFlowNotesTasks& p) { p.tbtnAddTask->click(); }, "Stability", "New", ""},
        {"new task menu item", [](TFrmFlowNotesTasks& p) { p.miNewTask->trigger(); }, "Stability", "New", ""},
        {"edit task button",
         [](TFrmFlowNotesTasks& p) {
             p.LVTasks->clearSelection();
             p.LVTasks->setCurrentItem(p.LVTasks->topLevelItem(0));
             ASSERT_TRUE(p.tbtnEditTask->isEnabled());
             p.tbtnEditTask->click();
         },
         "Labeling", "Waiting", "author"},
    };
    struct Opened {
        QStringList categories;
        QStringList statuses;
        QStringList users;
        QString category;
        QString status;
        QString assignee;
    };
    auto items = [](QComboBox* box, bool data) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << (data ? box->itemData(i).toString() : box->itemText(i));
        return out;
    };
    const auto asked = [this](const char* operation) {
        int n = 0;
        for (const auto& r : server.requests()) n += r.operation == QLatin1String(operation);
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        auto p = pane(&leaf, swTaskWithoutDoc);
        ASSERT_EQ(p->LVTasks->topLevelItemCount(), 1);
        QList<Opened> opened;
        p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
            opened << Opened{items(dlg.CBTaskCategory, false), items(dlg.CBStatus, false),
                             items(dlg.CBAssignTo, true),      dlg.CBTaskCategory->currentText(),
                             dlg.CBStatus->currentText(),      dlg.CBAssignTo->currentData().toString()};
            dlg.reject();
        };

        // A slow server: the window serves events and says it is loading until the lists come.
        server.setFault("getAllTaskStatusesWS", ReviewFault::Delay, 2000);
        server.clearRequests();
        c.click(*p);
        ASSERT_TRUE(p->IsLoading());
        EXPECT_TRUE(p->lbReadState->isVisible());
        EXPECT_EQ(p->lbReadState->text(), "Loading...");
        EXPECT_TRUE(opened.isEmpty());
        bool tickedWhileLoading = false;
        QTimer::singleShot(50, p.get(), [&] {
            tickedWhileLoading = p->IsLoading() && opened.isEmpty();
            // Clicked again meanwhile (the buttons wait, their handlers too): no second read, no
            // second dialog.
            EXPECT_FALSE(p->tbtnAddTask->isEnabled());
            p->tbtnAddTask->click();
            p->tbtnAddTaskClick();
            p->tbtnEditTaskClick();
        });
        waitForRead(*p);
        EXPECT_TRUE(tickedWhileLoading);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].categories, (QStringList{"Stability", "Labeling"}));
        EXPECT_EQ(opened[0].statuses, (QStringList{"Open", "New", "Waiting"}));
        EXPECT_EQ(opened[0].users, (QStringList{"reviewer", "author", "reader"})) << "the guest may not have tasks";
        EXPECT_EQ(opened[0].category, c.category);
        EXPECT_EQ(opened[0].status, c.status);
        EXPECT_EQ(opened[0].assignee, c.assignee);
        EXPECT_EQ(asked("getAllTaskStatusesWS"), 1);
        EXPECT_EQ(asked("getAllTaskCategoryWS"), 1);
        EXPECT_EQ(asked("getAllReviewTaskUsersWS"), 1);
        EXPECT_FALSE(p->lbReadState->isVisible());
        EXPECT_TRUE(p->ToolBarTask->isEnabled());
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

        // A list the server does not give: the dialog opens with the others, the window says so.
        server.clearFaults();
        server.setFault("getAllTaskCategoryWS", ReviewFault::Http500);
        c.click(*p);
        waitForRead(*p);
        ASSERT_EQ(opened.size(), 2);
        EXPECT_TRUE(opened[1].categories.isEmpty());
        EXPECT_EQ(opened[1].statuses, (QStringList{"Open", "New", "Waiting"}));
        EXPECT_EQ(opened[1].users.size(), 3);
        EXPECT_TRUE(p->lbReadState->isVisible());
        EXPECT_EQ(p->lbReadState->text(), "The review server did not answer.");

        // Destroyed (the program ends) while the lists are read: no dialog, no wait for the server.
        server.setFault("getAllTaskCategoryWS", ReviewFault::Delay, 3000);
        c.click(*p);
        ASSERT_TRUE(p->IsLoading());
        QElapsedTimer closing;
        closing.start();
        p.reset();
        EXPECT_LT(closing.elapsed(), 2000);
        QTest::qWait(50);
        EXPECT_EQ(opened.size(), 2);
        server.clearFaults();
    }
}

TEST_F(NotesAndTasksTest, NoteEditorRefusesBadPagesAndOverlongTexts)
{
    auto p = pane(&leaf, swNote);
    struct Case {
        const char* page;
        int length;
        const char* message;
    };
    const Case cases[] = {{"", 5, "page number"}, {"13", 5, "valid page"}, {"12", 2001, "2000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        messages.clear();
        p->tbtnNew->click();
        p->rbPageLV->click();
        p->edtPageNum->setText(c.page);
        write(*p, QString(c.length, 'x'));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.message)) << messages[0];
        EXPECT_TRUE(p->pnNote->isVisible());
        p->btnCancelComm->click();
    }
    EXPECT_TRUE(server.notes().isEmpty());
    p->tbtnNew->click();
    p->rbPageLV->click();
    p->edtPageNum->setText("12");
    write(*p, QString(2000, 'x'));
    ASSERT_EQ(server.notes().size(), 1);
    EXPECT_EQ(server.notes()[0].annotatedObject.pageNum, "12");
}

TEST_F(NotesAndTasksTest, ATaskWithADueDateRoundTripsAndOnlyItsCreatorDeletesIt)
{
    auto p = pane(&leaf, swTaskWithoutDoc);
    ASSERT_EQ(p->pcNotesAndTasks->currentWidget(), p->tsReviewTasks);
    ASSERT_TRUE(p->tbtnAddTask->isEnabled());
    int shown = 0;
    p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        ++shown;
        EXPECT_FALSE(dlg.rbPageLV->isChecked()) << "a tree item's task has no page";
        dlg.CBTaskCategory->setCurrentIndex(0);
        dlg.MMJobDesc->setPlainText("Check the batch data");
        dlg.CBAssignTo->setCurrentIndex(dlg.CBAssignTo->findData("author"));
        dlg.DTPDueDate->setDate(QDate(2027, 3, 15));
        dlg.BtnOK->click();
    };
    p->tbtnAddTask->click();
    waitForRead(*p);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(server.tasks().size(), 1);
    const TTask saved = server.tasks()[0];
    EXPECT_EQ(saved.dueDate, "03-15-2027");
    EXPECT_EQ(saved.assignedTo, "author");
    EXPECT_EQ(saved.createdBy, "reviewer");
    EXPECT_EQ(saved.AnnotatedObject.pageNum, "");
    ASSERT_EQ(p->LVTasks->topLevelItemCount(), 1);
    QTreeWidgetItem* row = p->LVTasks->topLevelItem(0);
    EXPECT_TRUE(row->text(4).startsWith("2027-03-15"));
    EXPECT_EQ(row->text(3), "Arno Author");

    // Opened again, the dialog shows what the server holds.
    p->LVTasks->setCurrentItem(row);
    ASSERT_TRUE(p->tbtnEditTask->isEnabled());
    ASSERT_TRUE(p->tbtnDelTask->isEnabled());
    p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        EXPECT_EQ(dlg.DTPDueDate->date(), QDate(2027, 3, 15));
        EXPECT_EQ(dlg.MMJobDesc->toPlainText(), "Check the batch data");
        EXPECT_EQ(dlg.CBAssignTo->currentData().toString(), "author");
        dlg.DTPDueDate->setDate(QDate(2027, 4, 1));
        dlg.BtnOK->click();
    };
    p->tbtnEditTask->click();
    waitForRead(*p);
    ASSERT_EQ(server.tasks().size(), 1);
    EXPECT_EQ(server.tasks()[0].dueDate, "04-01-2027");

    // The assignee may edit but not delete.
    logIn("author");
    p->RefreshPane();
    p->LVTasks->setCurrentItem(p->LVTasks->topLevelItem(0));
    EXPECT_TRUE(p->tbtnEditTask->isEnabled());
    EXPECT_FALSE(p->tbtnDelTask->isEnabled());
    p->tbtnDelTask->setEnabled(true);
    p->tbtnDelTask->click();
    EXPECT_EQ(server.tasks().size(), 1);

    logIn("reviewer");
    p->LVTasks->clearSelection();
    p->LVTasks->setCurrentItem(p->LVTasks->topLevelItem(0));
    ASSERT_TRUE(p->tbtnDelTask->isEnabled());
    p->tbtnDelTask->click();
    waitForCall(*p);
    EXPECT_TRUE(server.tasks().isEmpty());
}

// After the task dialog closes the list is refreshed: the row the user had selected stays selected
// (read again when the list is) and "Edit task" and "Delete task" follow it, so a click on that
// same row, which sends no selection signal, finds them usable.
TEST_F(NotesAndTasksTest, AfterTheTaskDialogTheTaskButtonsFollowTheRowStillSelected)
{
    server.setTaskCategories({"Labeling", "Stability"});
    server.setTaskStatuses({"New", "Open"});
    const auto addTask = [this](const QString& description) {
        TTask task;
        task.AnnotatedObject = keyFor(&leaf);
        task.taskCategory = "Labeling";
        task.jobDescription = description;
        task.createdBy = "reviewer";
        task.assignedTo = "author";
        task.status = "Open";
        task.isPublic = "1";
        service.SaveTask(task);
    };
    addTask("Check the carton text");
    const struct {
        const char* name;
        bool rowSelected; // a row is selected before the dialog opens
        bool edit; // "Edit task" on the selected row, else "New task"
        bool accept;
        const char* description; // what the dialog writes
    } cases[] = {
        {"edit accepted", true, true, true, "Check the carton text again"},
        {"edit cancelled", true, true, false, "Not kept"},
        {"new task with a row selected", true, false, true, "Check the label"},
        {"new task without a selected row", false, false, true, "Check the insert"},
    };
    const auto rowWithText = [](TFrmFlowNotesTasks& p, const QString& text) -> QTreeWidgetItem* {
        for (int i = 0; i < p.LVTasks->topLevelItemCount(); ++i)
            if (p.LVTasks->topLevelItem(i)->text(1) == text) return p.LVTasks->topLevelItem(i);
        return nullptr;
    };
    const auto clickRow = [](TFrmFlowNotesTasks& p, QTreeWidgetItem* row) {
        p.LVTasks->scrollToItem(row);
        QTest::mouseClick(p.LVTasks->viewport(), Qt::LeftButton, {}, p.LVTasks->visualItemRect(row).center());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case chooses a task of its own; those of the cases before are listed too.
        const QString chosen = QStringLiteral("Check the leaflet (%1)").arg(QString::fromLatin1(c.name));
        addTask(chosen);
        auto p = pane(&leaf, swTaskWithoutDoc);
        const int rowsBefore = p->LVTasks->topLevelItemCount();
        ASSERT_GE(rowsBefore, 2);
        QString selectedText;
        if (c.rowSelected) {
            QTreeWidgetItem* row = rowWithText(*p, chosen);
            ASSERT_NE(row, nullptr);
            clickRow(*p, row);
            ASSERT_EQ(p->LVTasks->selectedItems(), QList<QTreeWidgetItem*>{row});
            ASSERT_TRUE(p->tbtnEditTask->isEnabled());
            ASSERT_TRUE(p->tbtnDelTask->isEnabled());
            selectedText = c.edit && c.accept ? QString::fromLatin1(c.description) : row->text(1);
        }
        int shown = 0;
        p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
            ++shown;
            dlg.CBTaskCategory->setCurrentIndex(0);
            dlg.MMJobDesc->setPlainText(QString::fromLatin1(c.description));
            if (c.accept)
                dlg.BtnOK->click();
            else
                dlg.BtnCancel->click();
        };
        (c.edit ? p->tbtnEditTask : p->tbtnAddTask)->click();
        waitForRead(*p);
        ASSERT_EQ(shown, 1);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(p->LVTasks->topLevelItemCount(), rowsBefore + (c.accept && !c.edit ? 1 : 0));
        EXPECT_TRUE(p->tbtnAddTask->isEnabled());
        if (!c.rowSelected) {
            EXPECT_TRUE(p->LVTasks->selectedItems().isEmpty());
            EXPECT_FALSE(p->tbtnEditTask->isEnabled());
            EXPECT_FALSE(p->tbtnDelTask->isEnabled());
            continue;
        }
        QTreeWidgetItem* row = rowWithText(*p, selectedText);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(p->LVTasks->selectedItems(), QList<QTreeWidgetItem*>{row}) << "the task chosen stays chosen";
        EXPECT_TRUE(p->tbtnEditTask->isEnabled());
        EXPECT_TRUE(p->tbtnDelTask->isEnabled());

        // The user clicks the row that is still selected: the buttons stay usable.
        clickRow(*p, row);
        EXPECT_TRUE(p->tbtnEditTask->isEnabled());
        EXPECT_TRUE(p->tbtnDelTask->isEnabled());
        // Without a selected row they are off.
        p->LVTasks->clearSelection();
        EXPECT_FALSE(p->tbtnEditTask->isEnabled());
        EXPECT_FALSE(p->tbtnDelTask->isEnabled());
    }
}

// The window hidden and shown again refreshes without reading the notes again: the note chosen
// stays chosen, and the buttons follow it as a click on it would have set them.
TEST_F(NotesAndTasksTest, AfterARefreshTheNoteButtonsFollowTheNoteStillSelected)
{
    service.SaveNote(leafNote("Their public note", "author"));
    service.SaveNote(leafNote("My note", "reviewer"));
    const struct {
        const char* name;
        const char* note; // the note clicked; none: the selection is cleared
        bool reply, edit;
    } cases[] = {
        {"own note", "My note", true, true},
        {"another user's note", "Their public note", true, false},
        {"no note selected", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pane(&leaf, swNoteWithoutDoc);
        if (c.note) {
            QTreeWidgetItem* node = nodeWithText(*p, QString::fromLatin1(c.note));
            ASSERT_NE(node, nullptr);
            p->VSTNotes->scrollToItem(node);
            QTest::mouseClick(p->VSTNotes->viewport(), Qt::LeftButton, {}, p->VSTNotes->visualItemRect(node).center());
            ASSERT_TRUE(node->isSelected());
        } else {
            p->VSTNotes->clearSelection();
        }
        const bool clickedReply = p->tbtnReply->isEnabled(), clickedEdit = p->tbtnEdit->isEnabled();
        EXPECT_EQ(clickedReply, c.reply);
        EXPECT_EQ(clickedEdit, c.edit);

        p->close();
        p->show();
        waitForRead(*p);
        if (c.note) {
            QTreeWidgetItem* node = nodeWithText(*p, QString::fromLatin1(c.note));
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->isSelected()) << "the note chosen stays chosen";
        }
        EXPECT_TRUE(p->tbtnNew->isEnabled());
        EXPECT_EQ(p->tbtnReply->isEnabled(), c.reply);
        EXPECT_EQ(p->tbtnEdit->isEnabled(), c.edit);
        EXPECT_EQ(p->tbtnDelete->isEnabled(), c.edit);
    }
}

// The edit dialog takes its caption from the language file's "FrmEditTask" form.
TEST_F(NotesAndTasksTest, TheEditTaskDialogIsTitledByTheLanguageFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("language_xx.xml"),
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language code=\"xx\">"
                                       "<category name=\"common\"><str name=\"str.new.task\">New task (xx)</str>"
                                       "</category><category name=\"FrmEditTask\" caption=\"Edit task (xx)\">"
                                       "<item componentname=\"BtnOK\" attrname=\"Caption\">OK (xx)</item>"
                                       "</category></language>"));
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("language_xx.xml"));
    TDmLang* previous = DmLang;
    DmLang = &lang;
    auto p = pane(&leaf, swTaskWithoutDoc);
    QStringList titles;
    p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        titles << dlg.windowTitle();
        dlg.CBTaskCategory->setCurrentIndex(0);
        dlg.MMJobDesc->setPlainText("Check");
        dlg.BtnOK->click();
    };
    p->tbtnAddTask->click();
    waitForRead(*p);
    ASSERT_EQ(server.tasks().size(), 1);
    p->LVTasks->setCurrentItem(p->LVTasks->topLevelItem(0));
    p->tbtnEditTask->click();
    waitForRead(*p);
    DmLang = previous;
    EXPECT_EQ(titles, (QStringList{"New task (xx)", "Edit task (xx)"}));
}

TEST_F(NotesAndTasksTest, AFailingTaskSaveShowsTheDialogAgainWithTheText)
{
    auto p = pane(&leaf, swTaskWithoutDoc);
    server.setFault("saveTaskWS", ReviewFault::SoapFault);
    QStringList seen;
    p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        seen << dlg.MMJobDesc->toPlainText();
        if (seen.size() == 1) {
            dlg.CBTaskCategory->setCurrentIndex(0);
            dlg.MMJobDesc->setPlainText("Long careful description");
        } else {
            server.clearFaults();
        }
        dlg.BtnOK->click();
    };
    p->tbtnAddTask->click();
    waitForRead(*p);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], "Long careful description");
    EXPECT_EQ(messages.size(), 1);
    ASSERT_EQ(server.tasks().size(), 1);
    EXPECT_EQ(server.tasks()[0].jobDescription, "Long careful description");
}

TEST_F(NotesAndTasksTest, AReadOnlyUserSeesTasksAndNotesButCannotWrite)
{
    TTask t;
    t.AnnotatedObject = keyFor(&leaf);
    t.taskCategory = "Review";
    t.jobDescription = "Existing";
    t.createdBy = "reader";
    t.status = "New";
    // The task was written while the reader still had the task right.
    QList<reviewserver::ReviewServerUser> users = reviewserver::DefaultReviewUsers();
    users[2].createTask = "2";
    server.setUsers(users);
    service.SaveTask(t);
    server.setUsers(reviewserver::DefaultReviewUsers());
    logIn("reader", "1");
    auto p = pane(&leaf, swTaskWithoutDoc);
    ASSERT_EQ(p->LVTasks->topLevelItemCount(), 1);
    p->LVTasks->setCurrentItem(p->LVTasks->topLevelItem(0));
    for (QToolButton* b : {p->tbtnAddTask, p->tbtnEditTask, p->tbtnDelTask}) EXPECT_FALSE(b->isEnabled());
    p->tbtnAddTaskClick();
    p->pcNotesAndTasks->setCurrentWidget(p->tsReviewNotes);
    EXPECT_FALSE(p->tbtnNew->isEnabled());
    p->tbtnNewClick();
    EXPECT_FALSE(p->IsOperating());
    EXPECT_EQ(server.tasks().size(), 1);
}

TEST_F(NotesAndTasksTest, EditTaskDialogChecksItsInputs)
{
    struct Case {
        bool pageLevel;
        const char* page;
        const char* category;
        QString description;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {true, "", "Review", "x", "page number"},
        {true, "13", "Review", "x", "valid page"},
        {false, "", "", "x", "category"},
        {false, "", "Review", "  ", "description"},
        {false, "", "Review", QString(2001, 'x'), "2000"},
        // The limit counts bytes: 1001 two-byte letters are 2002 bytes, 1000 are exactly 2000.
        {false, "", "Review", QString(1001, QChar(0xe9)), "2000"},
        {false, "", "Review", QString(1000, QChar(0xe9)), ""},
        // Line breaks do not count.
        {false, "", "Review", QString(1000, 'x') + "\n\n" + QString(1000, 'y'), ""},
        {true, "12", "Review", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        TFrmEditTask dlg;
        dlg.ItemNodeInfo = &leaf;
        dlg.CBTaskCategory->addItems({"", "Review"});
        dlg.CBTaskCategory->setCurrentIndex(dlg.CBTaskCategory->findText(c.category));
        dlg.CBStatus->addItem("New");
        dlg.MMJobDesc->setPlainText(c.description);
        dlg.rbPageLV->setEnabled(true);
        if (c.pageLevel) dlg.rbPageLV->setChecked(true);
        dlg.edtPageNum->setText(c.page);
        dlg.BtnOK->click();
        EXPECT_EQ(dlg.IsOK, QString(c.message).isEmpty());
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(c.message)) << messages[0];
            EXPECT_TRUE(dlg.BtnOK->isEnabled());
        }
    }
}

// Apply sends the status on a worker: the dialog stays open and says so while the server takes its
// time, ignores Cancel and Escape meanwhile, and closes with the answer.
TEST_F(NotesAndTasksTest, TheReviewStatusDialogWaitsForTheServerWithoutHoldingTheWindow)
{
    const struct {
        const char* name;
        ReviewFault fault;
        bool saved;
        const char* status;
    } cases[] = {{"slow server", ReviewFault::Delay, true, "Q.C. Pass"},
                 {"refusing server", ReviewFault::SoapFault, false, "Need Attention"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        server.setFault("updateReviewStatusWS", c.fault, c.fault == ReviewFault::Delay ? 2000 : 0);
        TFrmEditReviewStatus dlg(context());
        dlg.AnnotatedObject = std::make_unique<TAnnotatedObject>(keyFor(&leaf));
        dlg.CBUpdateChildren->setChecked(false);
        dlg.show();
        ASSERT_TRUE(testsupport::SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
        dlg.CBReviewStatus->setCurrentIndex(dlg.CBReviewStatus->findText(c.status));
        dlg.BtnOK->click();
        ASSERT_TRUE(dlg.IsSaving());
        EXPECT_TRUE(dlg.lbSaveState->isVisible());
        EXPECT_FALSE(dlg.BtnOK->isEnabled());
        EXPECT_FALSE(dlg.BtnCancel->isEnabled());
        EXPECT_EQ(dlg.cursor().shape(), Qt::BusyCursor);
        dlg.reject();
        dlg.BtnOKClick();
        EXPECT_TRUE(dlg.isVisible());
        bool served = false;
        QTimer::singleShot(20, [&served] { served = true; });
        ASSERT_TRUE(testsupport::SpinUntil([&] { return served; }, 10000));
        ASSERT_TRUE(testsupport::SpinUntil([&dlg] { return !dlg.IsSaving(); }, 10000));
        EXPECT_EQ(dlg.Saved(), c.saved);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.lbSaveState->isVisible());
        const auto sent = server.requests();
        EXPECT_EQ(
            std::count_if(sent.begin(), sent.end(),
                          [](const reviewserver::ReviewRequest& r) { return r.operation == "updateReviewStatusWS"; }),
            1);
        server.clearRequests();
        const QList<TReviewStatus> statuses = server.reviewStatuses();
        const bool stored = std::any_of(statuses.begin(), statuses.end(),
                                        [&c](const TReviewStatus& s) { return s.status == c.status; });
        EXPECT_EQ(stored, c.saved);
    }
}

// The review status dialog reads the status names and the item's status off the window thread: the
// list and Apply wait for them while the dialog serves events; one destroyed meanwhile does not
// wait for the server.
TEST_F(NotesAndTasksTest, TheReviewStatusDialogReadsTheItemsStatusWithoutHoldingTheWindow)
{
    TReviewStatus stored;
    stored.annotatedObject = keyFor(&leaf);
    stored.status = "Need Attention";
    stored.username = "reviewer";
    ASSERT_TRUE(service.UpdateReviewStatusList({stored}));
    server.setFault("getSingleReviewStatus", ReviewFault::Delay, 2000);
    server.clearRequests();
    {
        TFrmEditReviewStatus dlg(context());
        dlg.AnnotatedObject = std::make_unique<TAnnotatedObject>(keyFor(&leaf));
        dlg.CBUpdateChildren->setChecked(false);
        dlg.show();
        ASSERT_TRUE(dlg.IsLoading());
        EXPECT_TRUE(dlg.lbLoadState->isVisible());
        EXPECT_EQ(dlg.lbLoadState->text(), "Loading...");
        EXPECT_FALSE(dlg.BtnOK->isEnabled());
        EXPECT_FALSE(dlg.CBReviewStatus->isEnabled());
        dlg.BtnOKClick();
        EXPECT_FALSE(dlg.IsSaving()) << "nothing is sent before the status is known";
        bool tickedWhileLoading = false;
        QTimer::singleShot(50, &dlg, [&] { tickedWhileLoading = dlg.IsLoading(); });
        ASSERT_TRUE(testsupport::SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
        EXPECT_TRUE(tickedWhileLoading);
        EXPECT_FALSE(dlg.lbLoadState->isVisible());
        EXPECT_EQ(dlg.CBReviewStatus->count(), 3);
        EXPECT_EQ(dlg.CBReviewStatus->currentText(), "Need Attention");
        EXPECT_TRUE(dlg.BtnOK->isEnabled());
        EXPECT_TRUE(dlg.CBReviewStatus->isEnabled());
    }
    for (const auto& r : server.requests()) EXPECT_NE(r.operation, "updateReviewStatusWS");

    server.setFault("getSingleReviewStatus", ReviewFault::Delay, 10000);
    QElapsedTimer closing;
    closing.start();
    {
        TFrmEditReviewStatus dlg(context());
        dlg.AnnotatedObject = std::make_unique<TAnnotatedObject>(keyFor(&leaf));
        dlg.show();
        ASSERT_TRUE(testsupport::SpinUntil([&] { return closing.elapsed() > 100; }, 1000));
        ASSERT_TRUE(dlg.IsLoading());
    }
    EXPECT_LT(closing.elapsed(), 5000) << "well before the server's 10 s";
}

TEST_F(NotesAndTasksTest, ReviewStatusDialogSetsTheItemAndLocksWithoutTheRight)
{
    {
        TFrmEditReviewStatus dlg(context());
        dlg.AnnotatedObject = std::make_unique<TAnnotatedObject>(keyFor(&leaf));
        dlg.CBUpdateChildren->setChecked(false);
        dlg.FormShow();
        ASSERT_TRUE(testsupport::SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
        EXPECT_EQ(dlg.CBReviewStatus->count(), 3);
        EXPECT_EQ(dlg.CBReviewStatus->currentIndex(), -1);
        dlg.CBReviewStatus->setCurrentIndex(dlg.CBReviewStatus->findText("Need Attention"));
        dlg.BtnOK->click();
        ASSERT_TRUE(testsupport::SpinUntil([&dlg] { return !dlg.IsSaving(); }, 10000));
        EXPECT_TRUE(dlg.Saved());
    }
    ASSERT_EQ(server.reviewStatuses().size(), 1);
    EXPECT_EQ(server.reviewStatuses()[0].status, "Need Attention");

    logIn("reader", "1");
    TFrmEditReviewStatus locked(context());
    locked.AnnotatedObject = std::make_unique<TAnnotatedObject>(keyFor(&leaf));
    locked.FormShow();
    ASSERT_TRUE(testsupport::SpinUntil([&locked] { return !locked.IsLoading(); }, 10000));
    EXPECT_EQ(locked.CBReviewStatus->currentText(), "Need Attention");
    EXPECT_FALSE(locked.BtnOK->isEnabled());
    locked.CBReviewStatus->setCurrentIndex(locked.CBReviewStatus->findText("Q.C. Pass"));
    locked.BtnOKClick();
    EXPECT_EQ(server.reviewStatuses()[0].status, "Need Attention");

    TFrmEditReviewStatusSimple simple(&service);
    simple.FormShow();
    EXPECT_EQ(simple.CBReviewStatus->currentIndex(), -1);
    simple.CBReviewStatus->setCurrentIndex(2);
    simple.BtnOK->click();
    EXPECT_EQ(simple.result(), QDialog::Accepted);
    EXPECT_EQ(simple.ChosenStatus(), "Q.C. Pass");
}

} // namespace

// A document shown page by page: "Show Current Page Notes" lists the notes of the page in the tab
// that the user may see (public ones, and private ones the user wrote), "Show All Notes" those of
// every page; another user's private note never shows.
TEST_F(NotesAndTasksTest, CurrentPageAndAllNotesShowWhatTheUserMaySee)
{
    const struct {
        const char* comment;
        const char* author;
        const char* isPublic;
        const char* page;
        bool onPage3;
        bool inAll;
    } notes[] = {
        {"Public on three", "author", "1", "3", true, true},
        {"Mine private on three", "reviewer", "0", "3", true, true},
        {"Their private on three", "author", "0", "3", false, false},
        {"Public on four", "author", "1", "4", false, true},
        {"Public on thirty", "author", "1", "30", false, true},
    };
    for (const auto& n : notes) {
        service.SaveNote(leafNote(n.comment, n.author, n.isPublic, n.page));
    }
    auto p = pane(&leaf, swNote);
    // A click on the choice, then the refresh the timer runs for a PDF page.
    p->rbShowCurrent->click();
    p->RefreshNotesTree();
    for (const auto& n : notes)
        EXPECT_EQ(nodeWithText(*p, n.comment) != nullptr, n.onPage3) << "current page: " << n.comment;

    p->rbShowAll->click();
    p->RefreshNotesTree();
    for (const auto& n : notes)
        EXPECT_EQ(nodeWithText(*p, n.comment) != nullptr, n.inAll) << "all pages: " << n.comment;
}

// A document the review server keeps no key for shows no notes: those of the document shown
// before are not left in the tree.
TEST_F(NotesAndTasksTest, ADocumentWithoutAKeyKeepsNoNotesOfTheOneBefore)
{
    service.SaveNote(leafNote("On the document before", "author"));
    auto p = pane(&leaf, swNote);
    ASSERT_NE(nodeWithText(*p, "On the document before"), nullptr);
    noKey = true;
    p->preHandle = 0; // another document in front
    p->RefreshNotesTree();
    EXPECT_FALSE(p->IsLoading());
    EXPECT_EQ(p->VSTNotes->topLevelItemCount(), 0);
    EXPECT_TRUE(p->AllNotes().isEmpty());
}

TEST(ReviewControlsTest, GetParentNodeFindsTheNodeHoldingTheNoteIdExactly)
{
    QTreeWidget tree;
    auto add = [](QTreeWidgetItem* item, int kind, const QString& id) {
        item->setData(0, NotesTreeKindRole, kind);
        if (!id.isNull()) item->setData(0, NotesTreeIdRole, id);
        return item;
    };
    QTreeWidgetItem* page = add(new QTreeWidgetItem(&tree, {"Page 1"}), nkPage, QString());
    QTreeWidgetItem* ten = add(new QTreeWidgetItem(page, {"ten"}), nkNote, "10");
    QTreeWidgetItem* reply = add(new QTreeWidgetItem(ten, {"reply"}), nkReply, "11");
    QTreeWidgetItem* one = add(new QTreeWidgetItem(&tree, {"one"}), nkNote, "1");
    add(new QTreeWidgetItem(&tree, {"one again"}), nkNote, "1");
    const struct {
        const char* id;
        QTreeWidgetItem* expected;
    } cases[] = {{"10", ten}, {"11", reply}, {"1", one}, {"", nullptr}, {"01", nullptr}, {"12", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(GetParentNode(&tree, c.id), c.expected) << c.id;
    EXPECT_EQ(GetParentNode(nullptr, "1"), nullptr);
}

TEST(ReviewControlsTest, NotesListsByPageAndUser)
{
    QList<TNote> all;
    const struct {
        const char* id;
        const char* author;
        const char* isPublic;
        const char* page;
    } rows[] = {{"a", "me", "1", "3"},     {"b", "me", "0", "3"}, {"c", "other", "0", "3"},
                {"d", "other", "1", "03"}, {"e", "", "0", "3"},   {"f", "other", "1", "4"}};
    for (const auto& r : rows) {
        TNote n;
        n.id = r.id;
        n.author = r.author;
        n.isPublic = r.isPublic;
        n.annotatedObject.pageNum = r.page;
        n.hasAddedToTree = true;
        all << n;
    }
    QList<TNote> current;
    const QList<int> at = GetCurrentNotesList(all, current, 3, "me");
    QStringList ids;
    for (const TNote& n : current) ids << n.id;
    EXPECT_EQ(ids, (QStringList{"a", "b"}));
    EXPECT_EQ(at, (QList<int>{0, 1}));
    EXPECT_FALSE(all[0].hasAddedToTree);
    EXPECT_TRUE(all[2].hasAddedToTree) << "a note left out keeps its flag";

    InitAllNotesList(all, "me");
    QString hidden;
    for (const TNote& n : all)
        if (n.hasAddedToTree) hidden += n.id;
    EXPECT_EQ(hidden, "ce");
}

// The drop-down list of a combo box: a width wider than the box is taken as it is; a narrower one
// grows to the widest item, and 10 pixels are added.
TEST(ReviewControlsTest, ComboDropDownWidth)
{
    QComboBox box;
    box.resize(150, 24);
    const QString longText(60, QChar('W'));
    box.addItems({"short", longText});
    const int widest = QFontMetrics(box.font()).horizontalAdvance(longText);
    ASSERT_GT(widest, 150);
    SetComboDropDownWidth(&box, 400);
    EXPECT_EQ(box.view()->minimumWidth(), 400);
    SetComboDropDownWidth(&box, 100);
    EXPECT_EQ(box.view()->minimumWidth(), widest + 10);
    QComboBox narrow;
    narrow.resize(150, 24);
    narrow.addItem("x");
    SetComboDropDownWidth(&narrow, 120);
    EXPECT_EQ(narrow.view()->minimumWidth(), 130);
}

// "Add Task": the "Assign To" list of the dialog opens at least 200 pixels wide.
TEST_F(NotesAndTasksTest, AssignToListOfTheTaskDialogIsWidened)
{
    auto p = pane(&leaf, swTaskWithoutDoc);
    int width = -1;
    int boxWidth = -1;
    p->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        width = dlg.CBAssignTo->view()->minimumWidth();
        boxWidth = dlg.CBAssignTo->width();
        dlg.reject();
    };
    ASSERT_TRUE(p->tbtnAddTask->isEnabled());
    p->tbtnAddTask->click();
    waitForRead(*p);
    ASSERT_GT(boxWidth, 0) << "the dialog was shown";
    EXPECT_GE(width, 200);
    if (boxWidth <= 200) {
        EXPECT_EQ(width, 200);
    }
}

// A note's comment is refused by its bytes: 1001 letters of two bytes are over the limit though
// they are 1001 UTF-16 units; 1000 of them are saved.
TEST_F(NotesAndTasksTest, TheNoteLimitCountsBytes)
{
    auto p = pane(&leaf, swNoteWithoutDoc);
    p->tbtnNew->click();
    write(*p, QString(1001, QChar(0xe9)));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("2000")) << messages[0];
    EXPECT_TRUE(server.notes().isEmpty());
    p->btnCancelComm->click();
    messages.clear();
    p->tbtnNew->click();
    write(*p, QString(1000, QChar(0xe9)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(server.notes().size(), 1);
    EXPECT_EQ(server.notes()[0].comment, QString(1000, QChar(0xe9)));
}

// "Collapse All" of the notes tree's popup collapses the focused node and every node below it;
// "Expand All" opens them all again.
// Every node of the notes tree shows its picture: open and closed notes and replies, the page and
// document-level nodes, and at the root the item: the kind of a leaf's document (none for a
// "delete" leaf), a section that opens and closes.
TEST_F(NotesAndTasksTest, EveryNodeOfTheNotesTreeShowsItsPicture)
{
    const auto save = [this](const char* comment, const QString& parent, bool closed, const QString& page,
                             const TItemNodeInfo& item) {
        TNote note = leafNote(comment, "reviewer", "1", page);
        note.annotatedObject = keyFor(&item);
        note.annotatedObject.pageNum = page;
        note.pid = parent;
        if (closed) note.Status = "Closed";
        return service.SaveNote(note);
    };
    const QString open = save("Open on page two", {}, false, "2", leaf);
    save("Answer to the open one", open, false, "2", leaf);
    const QString closed = save("Closed on the document", {}, true, {}, leaf);
    save("Answer to the closed one", closed, true, {}, leaf);
    save("On the section", {}, false, {}, section);

    TLeafInfo document;
    document.url = "/apps/123456/0001/m2/23-qos/intro.DOCX";
    document.operation = "replace";
    leaf.LeafInfo = &document;
    auto p = pane(&leaf, swNoteWithoutDoc);
    p->cbShowClosed->click();
    waitForRead(*p);
    const auto picture = [](const QTreeWidgetItem* node) { return node ? node->icon(0).cacheKey() : 0; };
    const auto image = [](int index) { return NotesPaneImage(index).cacheKey(); };
    ASSERT_EQ(p->VSTNotes->topLevelItemCount(), 1);
    EXPECT_EQ(picture(p->VSTNotes->topLevelItem(0)), image(11)) << "a word-processor document";
    const struct {
        const char* text;
        int note;
        int parent;
    } nodes[] = {{"Open on page two", 0, 22},
                 {"Answer to the open one", 1, 0},
                 {"Closed on the document", 26, 23},
                 {"Answer to the closed one", 27, 26}};
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.text);
        QTreeWidgetItem* node = nodeWithText(*p, n.text);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(picture(node), image(n.note));
        EXPECT_EQ(picture(node->parent()), image(n.parent));
    }

    document.operation = "delete";
    p = pane(&leaf, swNoteWithoutDoc);
    ASSERT_EQ(p->VSTNotes->topLevelItemCount(), 1);
    EXPECT_TRUE(p->VSTNotes->topLevelItem(0)->icon(0).isNull());
    leaf.LeafInfo = nullptr;

    p = pane(&section, swNoteWithoutDoc);
    ASSERT_EQ(p->VSTNotes->topLevelItemCount(), 1);
    QTreeWidgetItem* root = p->VSTNotes->topLevelItem(0);
    ASSERT_NE(nodeWithText(*p, "On the section"), nullptr);
    EXPECT_EQ(picture(root), image(9)) << "an open section";
    root->setExpanded(false);
    EXPECT_EQ(picture(root), image(8)) << "a closed section";
    root->setExpanded(true);
    EXPECT_EQ(picture(root), image(9));
}

TEST_F(NotesAndTasksTest, CollapseAllCollapsesEveryNodeBelowTheFocusedOne)
{
    // Notes on two pages and on the whole document, one of them with a reply with its own reply.
    QString parentId;
    const struct {
        const char* comment;
        const char* page;
        bool replyToLast;
    } notes[] = {{"On page two", "2", false},
                 {"Answer", "2", true},
                 {"Answer to the answer", "2", true},
                 {"On page five", "5", false},
                 {"On the document", "", false}};
    for (const auto& n : notes) {
        TNote note = leafNote(n.comment, "reviewer", "1", n.page);
        if (n.replyToLast) note.pid = parentId;
        parentId = service.SaveNote(note);
    }
    auto p = pane(&leaf, swNoteWithoutDoc);
    ASSERT_EQ(p->VSTNotes->topLevelItemCount(), 1);
    QTreeWidgetItem* root = p->VSTNotes->topLevelItem(0);
    const auto allBelow = [](QTreeWidgetItem* top) {
        QList<QTreeWidgetItem*> out;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
            for (int i = 0; i < n->childCount(); ++i) {
                out << n->child(i);
                walk(n->child(i));
            }
        };
        walk(top);
        return out;
    };
    const auto withChildren = [&](QTreeWidgetItem* top) {
        QList<QTreeWidgetItem*> out{top};
        for (QTreeWidgetItem* n : allBelow(top))
            if (n->childCount() > 0) out << n;
        return out;
    };
    // The root, two page nodes, the document-level node and two notes with replies.
    ASSERT_EQ(withChildren(root).size(), 6);

    const auto choose = [&p](QAction* item) {
        p->pmNotesTreePopup();
        ASSERT_TRUE(item->isVisible());
        item->trigger();
    };
    p->VSTNotes->setCurrentItem(root);
    choose(p->miExpandAll);
    for (QTreeWidgetItem* n : withChildren(root)) EXPECT_TRUE(n->isExpanded()) << n->text(0).toStdString();
    choose(p->miCollapseAll);
    for (QTreeWidgetItem* n : withChildren(root)) EXPECT_FALSE(n->isExpanded()) << n->text(0).toStdString();

    // From a page node only that page's nodes collapse.
    choose(p->miExpandAll);
    QTreeWidgetItem* page2 = nodeWithText(*p, "On page two");
    ASSERT_NE(page2, nullptr);
    page2 = page2->parent();
    p->VSTNotes->setCurrentItem(page2);
    choose(p->miCollapseAll);
    const QList<QTreeWidgetItem*> collapsed = withChildren(page2);
    EXPECT_EQ(collapsed.size(), 3);
    for (QTreeWidgetItem* n : collapsed) EXPECT_FALSE(n->isExpanded()) << n->text(0).toStdString();
    for (QTreeWidgetItem* n : withChildren(root)) {
        if (!collapsed.contains(n)) {
            EXPECT_TRUE(n->isExpanded()) << n->text(0).toStdString();
        }
    }
}
