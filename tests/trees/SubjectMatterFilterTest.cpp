// The subject-matter category files: how they are read, and the shipped set (five per region
// with a section-title file, naming only sections of that region).

#include "common/FileKinds.h"
#include "foundation/Xml.h"
#include "trees/FilterCommands.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The elements directly below the root are the groups and are skipped. The names below them are
// listed in document order, a parent before its children, so "m1-a" comes before "m1-a-1".
TEST(SubjectMatterFilter, NamesBelowEachGroupAtAnyDepthAreReadButNotTheGroups)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("CMC.xml");
    ASSERT_TRUE(testsupport::WriteFile(file,
                                       "<filter><module-1><m1-a><m1-a-1/></m1-a></module-1>"
                                       "<module-4><m4-x/></module-4></filter>"));
    // The old entry shows that loading replaces the list and does not add to it.
    QStringList list{"stale"};
    LoadSubjectMatterFilter(list, file);
    EXPECT_EQ(list, (QStringList{"m1-a", "m1-a-1", "m4-x"}));
}

TEST(SubjectMatterFilter, AMissingFileEmptiesTheListAndABrokenOneIsLogged)
{
    QTemporaryDir dir;
    QStringList list{"stale"};
    LoadSubjectMatterFilter(list, dir.filePath("none.xml"));
    EXPECT_TRUE(list.isEmpty());
    // Capturing starts after the case of the missing file, so the last line checked below belongs
    // to the broken one.
    testsupport::LogCapture log;
    const QString broken = dir.filePath("broken.xml");
    // The closing tags of the group and the root are missing. "m1-a" stands before the error, yet
    // it must not stay in the list.
    ASSERT_TRUE(testsupport::WriteFile(broken, "<filter><module-1><m1-a/>"));
    list = QStringList{"stale"};
    LoadSubjectMatterFilter(list, broken);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().contains("An error occured when parsing Subject Matter Filter file. Error msg: "));
}

TEST(SubjectMatterFilter, EveryRegionWithSectionTitlesShipsTheFiveCategoriesOfItsOwnSections)
{
    const QDir system(testsupport::SourceDir() + "/system");
    const QStringList titleFiles = system.entryList({"*-NodeTitle.xml"}, QDir::Files);
    // A new title file changes this number and also needs its five category files, as the loop
    // below demands them.
    ASSERT_EQ(titleFiles.size(), 10);
    testsupport::ScopedEnv app("CORVANE_APP_DIR", testsupport::SourceDir());
    for (const QString& titles : titleFiles) {
        // The region is the part of the file name before the first hyphen, in small letters:
        // "XX-NodeTitle.xml" would give "xx".
        const QString region = titles.section('-', 0, 0).toLower();
        SCOPED_TRACE(region.toStdString());
        xml::Document doc;
        ASSERT_TRUE(doc.load(system.filePath(titles)));
        QSet<QString> known;
        for (const xml::Node& e : doc.documentElement().childElements()) known << e.name();
        QSet<QString> hiddenEverywhere;
        bool first = true;
        for (int kind = 0; kind < 5; ++kind) {
            const QString file = GetSubjectMatterFilterFile(region, kind);
            ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
            QStringList names;
            LoadSubjectMatterFilter(names, file);
            ASSERT_FALSE(names.isEmpty());
            for (const QString& n : names) EXPECT_TRUE(known.contains(n)) << n.toStdString();
            const QSet<QString> set(names.begin(), names.end());
            // Keeps the sections that every category so far hides: {a, b} followed by {b, c}
            // leaves {b}. The first set is taken as it is, because an intersection with the empty
            // starting set would stay empty.
            hiddenEverywhere = first ? set : (hiddenEverywhere & set);
            first = false;
            // Every category hides something of module 2 to 5 or of module 1.
            const bool hidesModule3 = set.contains("m3-quality");
            // Kind 1 is the one category that must keep module 3; the other four must hide it.
            EXPECT_EQ(hidesModule3, kind != 1) << "kind " << kind;
        }
        // Each section is kept by some category, apart from the module-2 introduction.
        hiddenEverywhere.remove("m2-2-introduction");
        EXPECT_TRUE(hiddenEverywhere.isEmpty()) << QStringList(hiddenEverywhere.values()).join(",").toStdString();
    }
}
