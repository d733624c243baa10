/*
 * Covers three text helpers: TDmLang, which loads an XML language file into a list and answers
 * look-ups from it, SplitToList, and StringList with its name=value entries. LangTest writes
 * kLangFile to a temporary folder and loads it in SetUp, so each of its tests starts from the same
 * items and may then load something else. The other two are tested without a fixture.
 */
#include "foundation/LangModule.h"
#include "foundation/SplitFns.h"
#include "foundation/StringList.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Categories are recognised by their element name, but their entries by attributes: "str", "item"
// and, in the German text further down, "s" are all accepted. The entries marked as skipped lack
// the attribute they would be found by.
const char* kLangFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<language>
  <category name="common">
    <str name="str.back">Back</str>
    <str name="msg.mainunit.file.cannot.open">Cannot open %s</str>
    <str>no name: skipped</str>
  </category>
  <category name="FrmMain" caption="Main Caption">
    <item componentname="btnOpen" attrname="Caption">&amp;Open</item>
    <item componentname="btnOpen" attrname="Hint">Open a folder</item>
    <item attrname="Caption">no component: skipped</item>
  </category>
  <category name="FrmNoCaption">
    <item componentname="Label1" attrname="Caption">L1</item>
  </category>
  <category name="FrmEmpty" caption="Never seen"/>
  <category caption="no name"/>
  <other name="common"><str name="str.forward">ignored</str></other>
</language>)";

} // namespace

class LangTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TDmLang lang;
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::WriteFile(dir.filePath("language_en.xml"), kLangFile));
        lang.LoadLanguageFile(dir.filePath("language_en.xml"));
    }
};

TEST_F(LangTest, CommonTextsCompareKeysExactly)
{
    EXPECT_EQ(lang.GetCommonStr("str.back"), "Back");
    EXPECT_EQ(lang.GetCommonStr("STR.BACK"), "") << "common keys are case-sensitive";
    EXPECT_EQ(lang.GetCommonStr("str.forward"), "") << "only 'category' children are read";
    // Two common texts, two entries of btnOpen and one of Label1. The entries without a name or
    // component, the empty categories and the "other" element add nothing.
    EXPECT_EQ(lang.Items().size(), 5);
}

TEST_F(LangTest, FormLookupsIgnoreCase)
{
    EXPECT_EQ(lang.GetFormCaption("frmmain"), "Main Caption");
    // The XML parser has already turned "&amp;" into a plain "&".
    EXPECT_EQ(lang.GetFormStr("FRMMAIN", "BTNOPEN", "caption"), "&Open");
    EXPECT_EQ(lang.GetFormStr("FrmMain", "btnOpen", "Text"), "");
    EXPECT_EQ(lang.GetFormCaption("FrmNoCaption"), "");
    EXPECT_EQ(lang.GetFormCaption("FrmEmpty"), "") << "a category without component entries yields no item";
}

TEST_F(LangTest, MissingFileEmptiesTheList)
{
    lang.LoadLanguageFile(dir.filePath("language_xx.xml"));
    EXPECT_TRUE(lang.Items().isEmpty());
    EXPECT_EQ(lang.GetCommonStr("str.back"), "");
}

TEST_F(LangTest, ChangingLanguageUsesTheFilePatternAndSignals)
{
    // Has to be set before the language is changed, because the name of the language file is built
    // from this folder at that moment.
    testsupport::ScopedEnv app("CORVANE_APP_DIR", dir.path());
    testsupport::WriteFile(dir.filePath("languages/language_de.xml"),
                           R"(<l><category name="common"><s name="str.back">Zurück</s></category></l>)");
    // Made after SetUp has loaded the English file, so the count covers ChangeApplicationLanguage
    // only. It is compared before the second change.
    QSignalSpy spy(&lang, &TDmLang::languageChanged);
    lang.ChangeApplicationLanguage("de");
    EXPECT_EQ(lang.ApplicationLanguage, "de");
    EXPECT_EQ(lang.GetLangFileName(), dir.filePath("languages/language_de.xml"));
    EXPECT_EQ(lang.GetCommonStr("str.back"), QString::fromUtf8("Zurück"));
    EXPECT_EQ(spy.count(), 1);
    lang.ChangeApplicationLanguage("");
    EXPECT_EQ(lang.ApplicationLanguage, "de") << "an empty code reloads the current language";
}

TEST(SplitFns, NoEmptyPieces)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a|b|c", {"a", "b", "c"}}, {"|a||b|", {"a", "b"}}, {"|||", {}}, {"", {}}, {"one", {"one"}},
    };
    for (const Case& c : cases) {
        // The list starts with one entry to show that SplitToList appends to what is there and
        // does not clear it.
        QStringList list{"keep"};
        SplitToList(QString::fromUtf8(c.text), '|', list);
        EXPECT_EQ(list, QStringList{"keep"} + c.expected) << c.text;
    }
}

TEST(StringList, NameValueRules)
{
    StringList l;
    l.setValue("m1-2-applvar", "Application");
    l.setValue("m1-3-pi", "Product Information");
    // Names ignore case by default, so this hits the first entry. The entry keeps its place but
    // takes over the new spelling of the name.
    l.setValue("M1-2-APPLVAR", "Replaced");
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l[0], "M1-2-APPLVAR=Replaced") << "replaced in place";
    EXPECT_EQ(l.value("m1-3-PI"), "Product Information");
    // Setting an empty value removes the entry, so a name with an empty value cannot be stored
    // this way.
    l.setValue("m1-2-applvar", "");
    EXPECT_EQ(l.count(), 1);
    EXPECT_EQ(l.indexOfName("m1-2-applvar"), -1);
    l.setValue("new", "");
    EXPECT_EQ(l.count(), 1) << "an empty value adds nothing";

    StringList cs(Qt::CaseSensitive);
    cs.add("Code=Display");
    EXPECT_EQ(cs.value("code"), "");
    EXPECT_EQ(cs.value("Code"), "Display");
    EXPECT_EQ(cs.valueFromIndex(0), "Display");
    // The first "=" ends the name, and later ones belong to the value.
    cs.add("a=b=c");
    EXPECT_EQ(cs.value("a"), "b=c");
}
