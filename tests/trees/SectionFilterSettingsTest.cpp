/*
 * Checks how section filter settings are read from XML, saved back, found for a region and loaded
 * into a tree host, and that the shipped settings agree with the node-title files. The first tests
 * work on a file in a temporary directory and judge a save by reading the file again. The loading
 * tests point the environment at temporary or source folders before asking a parse object's
 * document for its file names. A load leaves the hidden element names in the host's
 * FilteredSectionsNameList, and a failed one also leaves a status text. The last test walks the
 * shipped XML itself, without the settings reader.
 */
#include "support/TestParse.h"
#include "common/Folders.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/SectionFilterSettings.h"
#include "trees/TreeHost.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the cases the reader must tell apart: "filtered" missing, "1", "0" and a value that is
// neither ("yes"), a hidden section inside another hidden one, a former name in "changefrom", and
// a comment between elements.
const QByteArray kSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<section-filter-settings>
  <!-- sections of module 1 -->
  <m1-regional filtered="1" title="1 Administrative Information">
    <m1-2-cover-letters title="1.2 Cover letters"/>
    <m1-3-new-name filtered="0" title="1.3 Renamed" changefrom="m1-3-old-name"/>
  </m1-regional>
  <m2-common-technical-document-summaries filtered="yes" title="2 Summaries">
    <m2-3-quality-overall-summary filtered="0" title="2.3 QOS">
      <m2-3-s-drug-substance filtered="0" title="2.3.S Drug Substance"/>
    </m2-3-quality-overall-summary>
  </m2-common-technical-document-summaries>
</section-filter-settings>
)";

// Searches depth first, an entry before its children, and gives the first match or null. The
// pointer leads into the vector passed in, so it holds only until that vector is changed in size
// or destroyed.
const TSectionFilterEntry* find(const std::vector<TSectionFilterEntry>& entries, const QString& tag)
{
    for (const TSectionFilterEntry& e : entries) {
        if (e.TagName == tag) return &e;
        if (const TSectionFilterEntry* below = find(e.Children, tag)) return below;
    }
    return nullptr;
}

// The static_cast picks the const overload; without it this function would call itself without
// end. Casting const away again is sound because the entries came in as non-const.
TSectionFilterEntry* find(std::vector<TSectionFilterEntry>& entries, const QString& tag)
{
    return const_cast<TSectionFilterEntry*>(find(static_cast<const std::vector<TSectionFilterEntry>&>(entries), tag));
}

// Keeps each status text in order, so that a test can tell one message from none or several.
class StatusHost : public TTreeHost {
public:
    QStringList texts;
    void ShowStatusText(const QString& text) override { texts << text; }
};

// A parser object that has "opened" an application of a region, without reading anything.
struct RegionParse {
    // Stands before parse because members are built in the order of declaration: the folder is in
    // the environment before TestParse is constructed, and app outlives parse.
    testsupport::ScopedEnv app;
    TestParse parse;
    RegionParse(const QString& appDir, const QString& region, const QString& encoding = {})
        : app("CORVANE_APP_DIR", appDir)
    {
        parse.BackboneInfoManager->BackboneType = btApplication;
        // Matters to the file name for "tw", where "Big5" leads to the -TW file and "UTF-8" to the
        // -EN one; the other regions are tested with it empty.
        parse.BackboneInfoManager->BackboneEncoding = encoding;
        parse.ApplicationInfo->Region = region;
    }
};

// Names of the elements below root, parents before children and root itself left out. Repeated
// names stay in the list, which is what lets its size be compared with that of a set.
QStringList elementNames(const xml::Node& root)
{
    QStringList names;
    // A std::function rather than auto, since the lambda has to name itself to recurse.
    std::function<void(const xml::Node&)> walk = [&](const xml::Node& e) {
        for (xml::Node c = e.firstChildElement(); c; c = c.nextSiblingElement()) {
            names << c.name();
            walk(c);
        }
    };
    walk(root);
    return names;
}

} // namespace

TEST(SectionFilterSettingsFile, ReadsEntriesAndHiddenNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.xml");
    ASSERT_TRUE(testsupport::WriteFile(file, kSettings));

    std::vector<TSectionFilterEntry> modules;
    ASSERT_TRUE(ReadSectionFilterSettings(file, modules));
    ASSERT_EQ(modules.size(), 2u) << "the comment is not an entry";
    EXPECT_EQ(modules[0].TagName, "m1-regional");
    EXPECT_EQ(modules[0].Title, "1 Administrative Information");
    ASSERT_EQ(modules[0].Children.size(), 2u);
    EXPECT_TRUE(modules[0].Children[0].Shown) << "no \"filtered\": shown";
    EXPECT_FALSE(modules[0].Children[1].Shown);
    EXPECT_EQ(modules[0].Children[1].ChangeFrom, "m1-3-old-name");
    EXPECT_TRUE(modules[1].Shown) << "a value other than \"0\": shown";

    // The names come in document order, and a hidden child is listed beside its hidden parent:
    // m2-3-s-drug-substance follows m2-3-quality-overall-summary.
    EXPECT_EQ(ReadFilteredSectionNames(file),
              (QStringList{"m1-3-new-name", "m2-3-quality-overall-summary", "m2-3-s-drug-substance"}))
        << "only element names, never the former names";
}

TEST(SectionFilterSettingsFile, SavingWritesTheShownStatesAndDropsComments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.xml");
    ASSERT_TRUE(testsupport::WriteFile(file, kSettings));
    std::vector<TSectionFilterEntry> modules;
    ASSERT_TRUE(ReadSectionFilterSettings(file, modules));
    // The changes go both ways: one entry without a "filtered" attribute is hidden and two with
    // "0" are shown. The last keeps its hidden parent, so a child's state must be saved apart from
    // its parent's.
    find(modules, "m1-2-cover-letters")->Shown = false;
    find(modules, "m1-3-new-name")->Shown = true;
    find(modules, "m2-3-s-drug-substance")->Shown = true;

    ASSERT_TRUE(SaveSectionFilterSettings(file, modules));
    const QByteArray written = testsupport::ReadFile(file);
    EXPECT_FALSE(written.contains("<!--"));
    EXPECT_TRUE(written.contains("\n  <m1-regional")) << "written indented";

    std::vector<TSectionFilterEntry> again;
    ASSERT_TRUE(ReadSectionFilterSettings(file, again));
    for (const char* tag :
         {"m1-regional", "m1-2-cover-letters", "m1-3-new-name", "m2-common-technical-document-summaries",
          "m2-3-quality-overall-summary", "m2-3-s-drug-substance"}) {
        SCOPED_TRACE(tag);
        const TSectionFilterEntry* before = find(modules, tag);
        const TSectionFilterEntry* after = find(again, tag);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->Shown, before->Shown);
        EXPECT_EQ(after->Title, before->Title);
        EXPECT_EQ(after->ChangeFrom, before->ChangeFrom);
    }
    EXPECT_EQ(ReadFilteredSectionNames(file), (QStringList{"m1-2-cover-letters", "m2-3-quality-overall-summary"}));

    // Entries are paired with elements by position; where the entries end, the file stays.
    std::vector<TSectionFilterEntry> firstOnly{again[0]};
    // One entry now stands against two modules in the file. The copy brings its children along, so
    // m1-2-cover-letters stays hidden under the newly hidden m1-regional, while module 2 has no
    // entry and its quality summary keeps its "0". That makes the three names expected below.
    firstOnly[0].Shown = false;
    ASSERT_TRUE(SaveSectionFilterSettings(file, firstOnly));
    EXPECT_EQ(ReadFilteredSectionNames(file),
              (QStringList{"m1-regional", "m1-2-cover-letters", "m2-3-quality-overall-summary"}));
}

TEST(SectionFilterSettingsFile, MissingOrBrokenFilesReadAsNothingAndAreNotWritten)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* content; // null: no file
    };
    const Case cases[] = {{"missing", nullptr}, {"not XML", "<section-filter-settings><m1-regional"}, {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".xml");
        if (c.content) {
            ASSERT_TRUE(testsupport::WriteFile(file, c.content));
        }
        // Starts with one entry, so that finding it empty afterwards proves a failed read clears
        // the caller's vector.
        std::vector<TSectionFilterEntry> modules{TSectionFilterEntry{}};
        EXPECT_FALSE(ReadSectionFilterSettings(file, modules));
        EXPECT_TRUE(modules.empty());
        EXPECT_TRUE(ReadFilteredSectionNames(file).isEmpty());
        // Saving needs a file that can already be read, even when there are entries to write.
        EXPECT_FALSE(SaveSectionFilterSettings(file, {TSectionFilterEntry{}}));
        EXPECT_EQ(QFile::exists(file), c.content != nullptr) << "nothing is created";
    }
}

TEST(SectionFilterSettingsFile, TheUsersCopyIsMadeFromTheProgramsOnFirstUse)
{
    struct Case {
        const char* region;
        const char* encoding;
        const char* fileName;
    };
    const Case cases[] = {
        {"us", "", "US_FiltersSettings.xml"},        {"eu", "", "EU_FiltersSettings.xml"},
        {"ca", "", "CA_FiltersSettings.xml"},        {"jp", "", "JP_FiltersSettings.xml"},
        {"tw", "Big5", "TW_FiltersSettings-TW.xml"}, {"tw", "UTF-8", "TW_FiltersSettings-EN.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.encoding);
        QTemporaryDir user;
        // Each case has a fresh user folder, so each one goes through the first use. The parse
        // object is made after this, with the variable already set.
        testsupport::ScopedEnv appData("APPDATA", user.path());
        RegionParse r(testsupport::SourceDir(), c.region, c.encoding);
        const QString mine = GetUserSectionFilterSettingsFileName(r.parse.Document());
        EXPECT_EQ(mine, GetConfigFileDir() + c.fileName);
        EXPECT_EQ(GetDefaultSectionFilterSettingsFileName(r.parse.Document()),
                  GetSectionFilterSettingsDir() + c.fileName);
        // Without this the comparison with the shipped file below could pass on a copy that was
        // there before the load.
        ASSERT_FALSE(QFile::exists(mine));

        StatusHost host;
        // A leftover name shows that loading replaces the list instead of adding to it.
        host.FilteredSectionsNameList = {"stale"};
        ASSERT_TRUE(LoadSectionFilterSettings(host, r.parse.Document()));
        EXPECT_TRUE(host.FilteredSectionsNameList.isEmpty()) << "the shipped files hide nothing";
        EXPECT_EQ(testsupport::ReadFile(mine),
                  testsupport::ReadFile(GetDefaultSectionFilterSettingsFileName(r.parse.Document())));

        // The user's copy is the one read and kept from then on.
        std::vector<TSectionFilterEntry> modules;
        ASSERT_TRUE(ReadSectionFilterSettings(mine, modules));
        ASSERT_EQ(modules.size(), 5u);
        // Makes the user's copy differ from the shipped file. If the second load copied the
        // shipped file again, the list would come out empty instead of holding this one name.
        modules[1].Shown = false;
        ASSERT_TRUE(SaveSectionFilterSettings(mine, modules));
        ASSERT_TRUE(LoadSectionFilterSettings(host, r.parse.Document()));
        EXPECT_EQ(host.FilteredSectionsNameList, QStringList{modules[1].TagName});
        EXPECT_TRUE(host.texts.isEmpty());
    }
}

TEST(SectionFilterSettingsFile, WithoutAnyCopyTheListStaysEmptyAndTheStatusBarSaysSo)
{
    // Both folders are empty, so there is neither a user's copy nor a program's file to make it
    // from.
    QTemporaryDir user, program;
    testsupport::ScopedEnv appData("APPDATA", user.path());
    RegionParse r(program.path(), "eu");
    StatusHost host;
    host.FilteredSectionsNameList = {"stale"};
    EXPECT_FALSE(LoadSectionFilterSettings(host, r.parse.Document()));
    EXPECT_TRUE(host.FilteredSectionsNameList.isEmpty());
    ASSERT_EQ(host.texts.size(), 1);
    EXPECT_FALSE(host.texts.first().isEmpty());
    EXPECT_FALSE(QFile::exists(GetUserSectionFilterSettingsFileName(r.parse.Document())));
}

// The shipped files are made from the node-title files: every section element of a region's
// node-title file is in its file, under its own name or as the former name of its successor,
// with the same title.
TEST(SectionFilterSettingsFile, ShippedFilesListEverySectionOfTheirRegion)
{
    struct Case {
        const char* region;
        const char* file;
        const char* module1;
    };
    // The two TW files are both held against the one TW node-title file, each expected to carry
    // its own share of the names.
    const Case cases[] = {
        {"US", "US_FiltersSettings.xml", "m1-regional"},
        {"EU", "EU_FiltersSettings.xml", "m1-eu"},
        {"CH", "CH_FiltersSettings.xml", "m1-ch"},
        {"ZA", "ZA_FiltersSettings.xml", "m1-za"},
        {"GC", "GC_FiltersSettings.xml", "m1-gc"},
        {"CA", "CA_FiltersSettings.xml", "m1-administrative-and-product-information"},
        {"JP", "JP_FiltersSettings.xml", "m1"},
        {"AU", "AU_FiltersSettings.xml", "m1-au"},
        {"TH", "TH_FiltersSettings.xml", "m1-th"},
        {"TW", "TW_FiltersSettings-TW.xml", "m1-tw-regional"},
        {"TW", "TW_FiltersSettings-EN.xml", "m1-tw-regional"},
    };
    // Picks the section names out of the node titles: "m1" and "m1-eu" match, "m10" does not, and
    // names outside the pattern are not required in the settings file.
    const QRegularExpression section("^(m[1-5](-|$)|form$|pi-doc$|specific$)");
    // One character in this range of ideographs is enough to count a name as Chinese.
    const QRegularExpression chinese("[\\x{3400}-\\x{9fff}]");
    const QString ichModule1 = "m1-administrative-information-and-prescribing-information";
    const QString system = testsupport::SourceDir() + "/system/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        xml::Document titles, filters;
        ASSERT_TRUE(titles.load(system + c.region + "-NodeTitle.xml"));
        ASSERT_TRUE(filters.load(system + "SectionFilterSettingsFile/" + c.file));
        const xml::Node root = filters.documentElement();

        const QList<xml::Node> modules = root.childElements();
        ASSERT_EQ(modules.size(), 5);
        EXPECT_EQ(modules[0].name(), c.module1);
        for (int m = 0; m < 5; ++m) EXPECT_TRUE(modules[m].attribute("title").startsWith(QString::number(m + 1)));

        QHash<QString, QString> titleOf;
        for (xml::Node t = titles.documentElement().firstChildElement(); t; t = t.nextSiblingElement())
            titleOf.insert(t.name(), t.text().trimmed());

        QSet<QString> listed, former;
        std::function<void(const xml::Node&)> walk = [&](const xml::Node& e) {
            for (xml::Node x = e.firstChildElement(); x; x = x.nextSiblingElement()) {
                listed << x.name();
                if (x.hasAttribute("changefrom")) former << x.attribute("changefrom");
                // Written out as "1" on each element, not left to the default for a missing
                // attribute.
                EXPECT_EQ(x.attribute("filtered"), "1") << x.name().toStdString();
                EXPECT_EQ(x.attribute("title"), titleOf.value(x.name())) << x.name().toStdString();
                walk(x);
            }
        };
        walk(root);
        // A set drops repeats and the list keeps them, so a section listed twice makes the sizes
        // differ.
        EXPECT_EQ(listed.size(), elementNames(root).size()) << "each section once";

        const bool chineseFile = QString(c.file).endsWith("-TW.xml");
        for (auto it = titleOf.cbegin(); it != titleOf.cend(); ++it) {
            const QString& name = it.key();
            if (!section.match(name).hasMatch()) continue;
            // The general module 1 element may be missing where the region's file opens with a
            // module 1 element of its own, as EU does with m1-eu.
            if (name == ichModule1 && name != c.module1 && !former.contains(name)) continue;
            if (QString(c.region) == "TW" && name.startsWith("m1-") && name != c.module1) {
                // Module-1 sections known under both names appear in the language of the file.
                const bool isChinese = chinese.match(name).hasMatch();
                // In the -EN file a name with Chinese characters must be absent, and in the -TW
                // file a name without them; a name in the file's own language goes on to the check
                // below.
                if (isChinese != chineseFile) {
                    EXPECT_FALSE(listed.contains(name)) << name.toStdString();
                    continue;
                }
            }
            // A renamed section counts as present when its old name stands in some element's
            // "changefrom".
            EXPECT_TRUE(listed.contains(name) || former.contains(name)) << name.toStdString();
        }
    }
}
