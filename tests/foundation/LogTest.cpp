/*
 * Checks the program log and the Delphi-style date functions. WriteLog writes only while the
 * function given to SetLogEnabledCheck returns true, and it puts its lines into a file named after
 * the day, below the folder in APPDATA. The fixture points APPDATA at a temporary folder and
 * clears the check after each test, since the check outlives the test that set it.
 */
#include "common/DateFormat.h"
#include "common/ProgramLog.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

class LogTest : public ::testing::Test {
protected:
    // Declared before appData, whose initialiser needs the path. Members are destroyed in reverse
    // order, so the folder outlives the changed variable.
    QTemporaryDir dir;
    ScopedEnv appData{"APPDATA", dir.path()};
    QString logDir() const { return dir.filePath("Brinmoor/TalveraCorvaneZ533/logs/"); }
    void TearDown() override { SetLogEnabledCheck({}); }
};

TEST_F(LogTest, NothingIsWrittenBeforeTheMainWindowOrWithLogOff)
{
    SetLogEnabledCheck({});
    WriteLog("before");
    SetLogEnabledCheck([] { return false; });
    WriteLog("off");
    EXPECT_FALSE(QFileInfo::exists(logDir())) << "no folder is created either";
}

TEST_F(LogTest, LineFormatFileNameAndMaskedSessionIds)
{
    SetLogEnabledCheck([] { return true; });
    WriteLog(QString::fromUtf8("first ü line"));
    WriteLog("get-toc http://h/x;jsessionid=ABC123?name=1 Cookie:JSESSIONID=XYZ;");
    const QString file = LogFileNameForDate(logDir(), QDate::currentDate());
    EXPECT_TRUE(file.endsWith("log4d_" + QDate::currentDate().toString("yyyyMMdd") + ".log"));
    const QString content = QString::fromUtf8(testsupport::ReadFile(file));
    // Lines end in CR LF, so splitting leaves an empty piece after the last one, which is dropped
    // here.
    const QStringList lines = content.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    static const QRegularExpression re("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} - ");
    EXPECT_TRUE(re.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(" - first ü line")));
    EXPECT_FALSE(content.contains("ABC123"));
    EXPECT_FALSE(content.contains("XYZ"));
    // The mask stops at the "?", so the rest of the address stays readable in the log.
    EXPECT_TRUE(lines[1].contains("jsessionid=***?name=1"));
}

TEST_F(LogTest, FolderThatCannotBeCreatedIsReportedOnce)
{
    // A file where the per-user folder should be makes folder creation fail.
    testsupport::WriteFile(dir.filePath("Brinmoor/TalveraCorvaneZ533/logs"), "not a folder");
    int reports = 0;
    QString message;
    SetLogFolderErrorReporter([&](const QString& m) {
        ++reports;
        message = m;
    });
    SetLogEnabledCheck([] { return true; });
    WriteLog("a");
    WriteLog("b");
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(message.startsWith("Error occured when trying to create logs directorty, error msg: "));
    // The reporter refers to two local variables. It has to be removed before they go out of
    // scope, or a later report would write to dead memory.
    SetLogFolderErrorReporter({});
}

TEST(DateFormat, DelphiTokensTranslate)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(FormatDelphiDateTime(t, "yyyy-mm-dd hh:nn:ss"), "2026-03-04 05:06:07");
    EXPECT_EQ(FormatDelphiDateTime(t, "yyyymmdd"), "20260304");
    // "mm" alone means the month, as in the first pattern, while "nn" means minutes in any place.
    EXPECT_EQ(FormatDelphiDateTime(t, "hh:mm"), "05:06") << "mm after an hour means minutes";
    EXPECT_EQ(FormatMDYDateTime(t), "03-04-2026 05:06:07");
    // At midnight the time is left out altogether. The parser accepts the short form too, so such
    // a value can still be read back.
    EXPECT_EQ(FormatMDYDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0))), "03-04-2026");
    EXPECT_EQ(ParseMDYDateTime("03-04-2026 05:06:07"), t);
    EXPECT_EQ(ParseMDYDateTime("03-04-2026").date(), QDate(2026, 3, 4));
}
