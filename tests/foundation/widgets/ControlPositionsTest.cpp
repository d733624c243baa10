/*
 * Checks how saved control positions are read from an XML file and applied to the widgets of a
 * form. The fixture builds a dialog whose controls start from known geometries, and each test
 * writes position files below a temporary folder, calls RestoreControlPositions and compares the
 * geometries afterwards. The file is found from the language and the form's name, as
 * positions/<language>/<name>.xml. The language provider and the log switch are set through global
 * functions, so the fixture resets both after each test.
 */
#include "common/ProgramLog.h"
#include "foundation/widgets/ControlPositions.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// The controls are children of the form, directly or through the panel, and Qt deletes them with
// it; the raw pointers own nothing.
class ControlPositionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logging is switched on because the test of faulty files counts error lines in the log.
        SetLogEnabledCheck([] { return true; });
        form.setObjectName("FrmTest");
        label = make<QLabel>("Label1");
        button = make<QPushButton>("btnOpen");
        check = make<QCheckBox>("cbShow");
        panel = make<QFrame>("Panel1");
        tree = make<QTreeView>("VSTTree");
        unlisted = make<QLabel>("LabelNotInFile");
        // A control on a panel belongs to the form too.
        combo = new QComboBox(panel);
        combo->setObjectName("cbKind");
        // Relative to the panel, not the form. It differs from the geometry that untouched() looks
        // for, so that check does not suit this control.
        combo->setGeometry(1, 1, 5, 5);
    }
    void TearDown() override
    {
        SetPositionLanguageProvider({});
        SetLogEnabledCheck({});
    }

    // Every control made here starts at 1, 2, 3, 4, the geometry untouched() compares with; change
    // both together.
    template <class W> W* make(const char* name)
    {
        auto* w = new W(&form);
        w->setObjectName(name);
        w->setGeometry(1, 2, 3, 4);
        return w;
    }
    // An ASSERT in a helper ends only the helper, so after a failed write the test itself runs on.
    void writePositions(const QString& language, const QString& formName, const QString& controls)
    {
        ASSERT_TRUE(testsupport::WriteFile(
            dir.filePath("positions/" + language + "/" + formName + ".xml"),
            ("<?xml version=\"1.0\"?>\n<positions>\n<controls>\n" + controls + "\n</controls>\n</positions>\n")
                .toUtf8()));
    }
    QString logText() const
    {
        return QString::fromUtf8(testsupport::ReadFile(
            LogFileNameForDate(dir.filePath("Brinmoor/TalveraCorvaneZ533/logs/"), QDate::currentDate())));
    }
    bool untouched(const QWidget* w) const { return w->geometry() == QRect(1, 2, 3, 4); }

    // Declared before the two environment settings, which take its path: members are constructed
    // in this order and destroyed in reverse.
    QTemporaryDir dir;
    ScopedEnv appDir{"CORVANE_APP_DIR", dir.path()};
    ScopedEnv appData{"APPDATA", dir.path()};
    QDialog form;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QCheckBox* check = nullptr;
    QFrame* panel = nullptr;
    QTreeView* tree = nullptr;
    QLabel* unlisted = nullptr;
    QComboBox* combo = nullptr;
};

// Eight elements and a comment. btnOpen comes twice with different numbers to show which one
// counts, Panel1 and VSTTree name controls of classes that are not moved, and SomethingElse
// matches no control.
const char kControls[] = "<Label1 height=\"20\" left=\"10\" top=\"30\" width=\"200\"/>\n"
                         "<!-- buttons -->\n"
                         "<btnOpen height=\"25\" left=\"300\" top=\"40\" width=\"80\"/>\n"
                         "<btnOpen height=\"99\" left=\"99\" top=\"99\" width=\"99\"/>\n"
                         "<cbShow height=\"18\" left=\"12\" top=\"60\" width=\"120\"/>\n"
                         "<cbKind height=\"22\" left=\"5\" top=\"6\" width=\"90\"/>\n"
                         "<Panel1 height=\"50\" left=\"50\" top=\"50\" width=\"50\"/>\n"
                         "<VSTTree height=\"50\" left=\"50\" top=\"50\" width=\"50\"/>\n"
                         "<SomethingElse height=\"50\" left=\"50\" top=\"50\" width=\"50\"/>";

} // namespace

TEST_F(ControlPositionsTest, AppliesPositionsByObjectNameToListedControlClasses)
{
    writePositions("en", "FrmTest", kControls);
    EXPECT_EQ(GetFormPositionFileName(&form), dir.path() + "/positions/en/FrmTest.xml");
    RestoreControlPositions(&form);
    // QRect takes left, top, width, height, while the file lists height, left, top, width: height
    // 20, left 10, top 30, width 200 becomes (10, 30, 200, 20).
    EXPECT_EQ(label->geometry(), QRect(10, 30, 200, 20));
    EXPECT_EQ(button->geometry(), QRect(300, 40, 80, 25)) << "the first of two elements of a name applies";
    EXPECT_EQ(check->geometry(), QRect(12, 60, 120, 18));
    EXPECT_EQ(combo->geometry(), QRect(5, 6, 90, 22));
    EXPECT_TRUE(untouched(panel)) << "panels keep their places";
    EXPECT_TRUE(untouched(tree)) << "trees keep their places";
    EXPECT_TRUE(untouched(unlisted));

    QList<TPositionItem> items;
    ASSERT_TRUE(GetPositionItems(GetFormPositionFileName(&form), items));
    ASSERT_EQ(items.size(), 8) << "the comment is skipped";
    // Index 7 is the eighth element, so the list keeps the second btnOpen and names without a
    // control; the choice is made later, on lookup.
    EXPECT_EQ(items[7].CtrlName, "SomethingElse");
    ASSERT_NE(GetPositionItem("btnOpen", items), nullptr);
    EXPECT_EQ(GetPositionItem("btnOpen", items)->left, 300);
    EXPECT_EQ(GetPositionItem("btnopen", items), nullptr) << "names compare exactly";
}

TEST_F(ControlPositionsTest, LanguageFolders)
{
    writePositions("en", "FrmTest", kControls);
    // A configured language without its own file changes nothing: English is for no language.
    SetPositionLanguageProvider([] { return QStringLiteral("de"); });
    EXPECT_EQ(GetFormPositionFileName(&form), dir.path() + "/positions/de/FrmTest.xml");
    RestoreControlPositions(&form);
    EXPECT_TRUE(untouched(label));

    // Each number is one more than in the English file, so the geometry tells which file was
    // applied.
    writePositions("de", "FrmTest", "<Label1 height=\"21\" left=\"11\" top=\"31\" width=\"201\"/>");
    RestoreControlPositions(&form);
    EXPECT_EQ(label->geometry(), QRect(11, 31, 201, 21));

    // A language of blanks counts as none and leads back to the "en" folder, unlike "de" without a
    // file above.
    SetPositionLanguageProvider([] { return QStringLiteral("  "); });
    RestoreControlPositions(&form);
    EXPECT_EQ(label->geometry(), QRect(10, 30, 200, 20));
}

TEST_F(ControlPositionsTest, FramesAndOtherWidgets)
{
    auto* frame = new QWidget(&form);
    frame->setObjectName("FrameDetail");
    auto* inner = new QLabel(frame);
    inner->setObjectName("LblInner");
    inner->setGeometry(1, 2, 3, 4);
    writePositions("en", "FrameDetail", "<LblInner height=\"7\" left=\"8\" top=\"9\" width=\"10\"/>");

    EXPECT_EQ(GetFormPositionFileName(frame), dir.path() + "/positions/en/.xml") << "not marked: no name";
    RestoreControlPositions(frame);
    EXPECT_TRUE(untouched(inner));

    // Once marked, the widget's object name becomes the file name, so FrameDetail.xml is found and
    // its label moves.
    MarkAsFrame(frame);
    RestoreControlPositions(frame);
    EXPECT_EQ(inner->geometry(), QRect(8, 9, 10, 7));
}

TEST_F(ControlPositionsTest, AFaultyFileIsIgnoredWhole)
{
    struct Case {
        const char* controls;
        bool logged;
    };
    // The first three cases start with a complete Label1 element, so a reader that applied
    // elements as it went would move the label before meeting the fault.
    const Case cases[] = {
        {"<Label1 height=\"20\" left=\"10\" top=\"30\" width=\"200\"/><btnOpen height=\"25\" left=\"300\" top=\"40\"/>",
         true},
        {"<Label1 height=\"20\" left=\"10\" top=\"30\" width=\"200\"/><btnOpen height=\"25\" left=\"3x\" top=\"40\" width=\"1\"/>",
         true},
        {"<Label1 height=\"20\" left=\"10\" top=\"30\" width=\"200\"/> stray text <btnOpen height=\"1\" left=\"1\" top=\"1\" width=\"1\"/>",
         true},
        {"<Label1 height=\"20\" left=\"10\" top=\"30\" width=\"200\">", false}, // not well-formed
    };
    // Runs up over the cases, since they all log to the same file: 1, 2, 3, and still 3 after the
    // case that is not well-formed.
    int expectedLogLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        writePositions("en", "FrmTest", c.controls);
        RestoreControlPositions(&form);
        EXPECT_TRUE(untouched(label));
        EXPECT_TRUE(untouched(button));
        if (c.logged) ++expectedLogLines;
        EXPECT_EQ(logText().count("GetPositionItems() raised an error: "), expectedLogLines);
    }
    // Starts with one item to show that a missing file also empties the caller's list.
    QList<TPositionItem> items{TPositionItem{}};
    EXPECT_FALSE(GetPositionItems(dir.filePath("positions/en/Missing.xml"), items));
    EXPECT_TRUE(items.isEmpty());
}
