#include "shell/ConfigSaver.h"

#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ConfigSaverTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("user/config.xml"); }

    TConfigItem configIn(const QString& language)
    {
        TConfigItem c;
        c.ApplicationLang = language;
        c.ReopenList = {"/apps/" + language};
        return c;
    }

    void save(TConfigSaver& saver, const QString& language)
    {
        TConfigItem c = configIn(language);
        saver.Save(file(), c, nullptr);
    }

    // The window served until the saves have reached the file (what a saver's worker hands back
    // arrives through the window's events).
    static void serveUntilWritten(const TConfigSaver& saver)
    {
        QDeadlineTimer deadline(30000);
        while (saver.Pending() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(saver.Pending()) << "the saves never reached the file";
    }

    TConfigItem onDisk()
    {
        TConfigItem c;
        EXPECT_TRUE(LoadConfigItemFromFile(file(), c));
        return c;
    }

    bool fileHolds(const QString& element)
    {
        xml::Document doc;
        return doc.load(file()) && doc.documentElement().firstChildElement(element);
    }
};

} // namespace

// Saves asked for one after the other, while the first is being written, reach the file in their
// order: the last one is what the file holds, and what else the file held stays.
TEST_F(ConfigSaverTest, SavesReachTheFileInTheirOrderAndKeepItsOtherElements)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("user")));
    ASSERT_TRUE(testsupport::WriteFile(file(), "<config><other>kept</other></config>"));
    TConfigSaver saver;
    for (const char* language : {"de", "fr", "it"}) save(saver, language);
    serveUntilWritten(saver);
    const TConfigItem c = onDisk();
    EXPECT_EQ(c.ApplicationLang, "it");
    EXPECT_EQ(c.ReopenList, QStringList{"/apps/it"});
    EXPECT_TRUE(fileHolds("other"));
}

// Flush (before the file is read or written otherwise, and as the saver goes) writes what waits,
// without the window being served.
TEST_F(ConfigSaverTest, FlushAndTheSaversEndWriteWhatIsPending)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the saver's end" : "flush");
        QFile::remove(file());
        auto saver = std::make_unique<TConfigSaver>();
        save(*saver, "de");
        save(*saver, destroyed ? "nl" : "fr");
        if (destroyed) {
            saver.reset();
        } else {
            saver->Flush();
            EXPECT_FALSE(saver->Pending());
        }
        EXPECT_EQ(onDisk().ApplicationLang, destroyed ? "nl" : "fr");
    }
}

// After a flush the file may be written otherwise (a dialog writes it at once): the next save
// keeps what that write put there instead of the text it saved last.
TEST_F(ConfigSaverTest, SaveAfterAFlushStartsFromTheFileAsItStands)
{
    TConfigSaver saver;
    save(saver, "de");
    saver.Flush();
    xml::Document doc;
    ASSERT_TRUE(doc.load(file()));
    doc.documentElement().appendElement(QStringLiteral("added"));
    ASSERT_TRUE(doc.save(file(), true));
    save(saver, "fr");
    saver.Flush();
    EXPECT_EQ(onDisk().ApplicationLang, "fr");
    EXPECT_TRUE(fileHolds("added"));
}

// A file that cannot be written (a folder stands where it would go) leaves the saver with
// nothing pending, and the folder as it was.
TEST_F(ConfigSaverTest, FileThatCannotBeWrittenEndsTheSave)
{
    ASSERT_TRUE(QDir().mkpath(file()));
    TConfigSaver saver;
    save(saver, "de");
    save(saver, "fr");
    serveUntilWritten(saver);
    EXPECT_TRUE(QFileInfo(file()).isDir());
}
