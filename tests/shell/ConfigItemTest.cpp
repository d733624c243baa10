/*
 * Checks how a TConfigItem travels to and from an XML file. One test writes an item and loads it
 * into a fresh one, another loads hand-written XML with odd values and then saves over it, and the
 * last gives the loader files it must refuse. Each test works in its own temporary folder, so they
 * share no state and can run in any order.
 */
#include "foundation/ConfigItem.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WriteFile;

TEST(ConfigItem, RoundTripKeepsEveryStoredField)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("config.xml");
    TConfigItem c;
    c.Homepage = QString::fromUtf8("/home/ü/index.html");
    c.ShowSequence = false;
    c.NeedLog = false;
    c.ApplicationLang = "de";
    c.USLifecycleModel = lmCascade;
    c.OrderOfLeafType = oltLeafTitle;
    c.OrderOfSTFFileTag = olsDefault;
    c.ColorSequence = 0x00FF8040;
    c.ReopenList = {"/a", "/b"};
    c.ShowSectionInLogical = true;
    c.DiscoverSubmissionsDir = "/disc";
    ModuleFilterFlags flags;
    flags.Module[2] = true;
    // The flags are an input here, and the write also copies them into the item: Module is
    // zero-based, so Module[2] turns on Module3Filter, although the test never sets that field
    // itself.
    ASSERT_TRUE(WriteConfigItemToFile(file, c, &flags));
    EXPECT_TRUE(c.Module3Filter);

    TConfigItem back;
    ModuleFilterFlags backFlags;
    ASSERT_TRUE(LoadConfigItemFromFile(file, back, &backFlags));
    EXPECT_EQ(back.Homepage, c.Homepage);
    EXPECT_FALSE(back.ShowSequence);
    EXPECT_FALSE(back.NeedLog);
    EXPECT_EQ(back.ApplicationLang, "de");
    EXPECT_EQ(back.USLifecycleModel, lmCascade);
    // Never set on c, so this and UseOnlineHelp below check that defaults survive the trip too.
    EXPECT_EQ(back.EULifecycleModel, lmDoNotCascade);
    EXPECT_EQ(back.OrderOfLeafType, oltLeafTitle);
    EXPECT_EQ(back.OrderOfSTFFileTag, olsDefault);
    EXPECT_EQ(back.ColorSequence, 0x00FF8040);
    EXPECT_EQ(back.ReopenList, (QStringList{"/a", "/b"}));
    EXPECT_TRUE(back.ShowSectionInLogical);
    EXPECT_TRUE(back.UseOnlineHelp);
    EXPECT_TRUE(backFlags.Module[2]);
    EXPECT_FALSE(backFlags.Module[0]);
    EXPECT_EQ(back.DiscoverSubmissionsDir, "/disc");
}

TEST(ConfigItem, ValueFormsAndHandEditedFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("config.xml");
    WriteFile(file, R"(<?xml version="1.0"?>
<config>
    <general>
        <need-log>true</need-log>
        <show-section-in-logical></show-section-in-logical>
        <order-of-leaf-type>7</order-of-leaf-type>
        <color-sdate>blue</color-sdate>
        <app-language></app-language>
        <open-doc-in-which-tab>   </open-doc-in-which-tab>
        <unknown-key>x</unknown-key>
        <reopen-applications>
            <reopen>/1</reopen><reopen>/2</reopen><reopen>/3</reopen><reopen>/4</reopen><reopen>/5</reopen><reopen>/6</reopen>
            <reopen>/7</reopen><reopen>/8</reopen><reopen>/9</reopen><reopen>/10</reopen><reopen>/11</reopen><reopen>/12</reopen>
        </reopen-applications>
    </general>
    <extra keep="yes"/>
</config>)");
    TConfigItem c;
    // Starts at a nonzero value so that the 0 expected below proves the unreadable "blue" was
    // stored as 0, unlike the unknown leaf order 7, which leaves its field alone.
    c.ColorSDate = 5;
    ASSERT_TRUE(LoadConfigItemFromFile(file, c));
    EXPECT_FALSE(c.NeedLog) << "only \"1\" means on";
    EXPECT_TRUE(c.ShowSectionInLogical) << "empty reads as true";
    EXPECT_EQ(c.OrderOfLeafType, oltDefault) << "unknown value leaves the field";
    EXPECT_EQ(c.ColorSDate, 0);
    EXPECT_EQ(c.ApplicationLang, "en");
    EXPECT_EQ(c.OpenDocInWhichTab, "0");
    EXPECT_EQ(c.ReopenList.size(), 12) << "no limit when reading";

    // Saves over the hand-written file, not a new one, so the writer has to replace the existing
    // general element and carry the rest along.
    ASSERT_TRUE(WriteConfigItemToFile(file, c));
    const QString written = QString::fromUtf8(testsupport::ReadFile(file));
    EXPECT_EQ(written.count("<general>"), 1);
    EXPECT_TRUE(written.contains(R"(<extra keep="yes"/>)")) << "other elements are kept";
    EXPECT_LT(written.indexOf("<general>"), written.indexOf("<extra")) << "general stays first, where it is read";
    TConfigItem again;
    ASSERT_TRUE(LoadConfigItemFromFile(file, again));
    // All twelve entries come back, so writing does not shorten the list either.
    EXPECT_EQ(again.ReopenList, c.ReopenList);
}

TEST(ConfigItem, FileWithAnotherFirstElementIsNotRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("config.xml");
    WriteFile(file, "<config><other/><general><need-log>0</need-log></general></config>");
    TConfigItem c;
    EXPECT_FALSE(LoadConfigItemFromFile(file, c));
    // The file's need-log of 0 would have turned this off; still true means a refused file changes
    // nothing here.
    EXPECT_TRUE(c.NeedLog);
    EXPECT_FALSE(LoadConfigItemFromFile(dir.filePath("missing.xml"), c));
}
