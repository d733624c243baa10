/*
 * Checks what the display object supplies for tree nodes: captions, tooltips, pictures, colours
 * and sibling order. The tests build a Fixture, fill in nodes by hand and call the display
 * directly, or reach it through the tree's sorting and tooltip data. Host and parse data are
 * shared with the display, so a test can change a region, a setting or the view type between two
 * calls and expect the next answer to follow. Nodes hold plain pointers to model objects that the
 * fixture owns.
 */
#include "foundation/LangModule.h"
#include "parsing/ParseModule.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/TocDisplay.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Members are constructed in the order written: the environment variable is set before the parse
// data is built, and host and parse exist before the display is given them.
struct Fixture {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TTreeHost host;
    TVirtualStringTree tree;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    // Objects are allocated one by one, so the pointers stored in node data stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<TModelObject>> owned;

    Fixture() { tree.SetDisplay(display); }

    template <class T> T* make()
    {
        owned.push_back(std::make_unique<T>());
        return static_cast<T*>(owned.back().get());
    }
    TVirtualNode* section(TVirtualNode* parent, const QString& tag, const QString& title)
    {
        auto* s = make<TSectionInfo>();
        s->TagName = tag;
        s->FriendlyName = s->CompositeName = title;
        TVirtualNode* n = tree.AddChild(parent);
        n->Data.NodeType = ntSection;
        n->Data.SectionInfo = s;
        return n;
    }
    TVirtualNode* leaf(TVirtualNode* parent, const QString& title, int order)
    {
        auto* l = make<TLeafInfo>();
        l->title = title;
        // The title becomes the file name: "doc" gives C:\app\0000\m2\doc.pdf. The picture test
        // relies on the .pdf ending.
        l->url = "C:\\app\\0000\\m2\\" + title + ".pdf";
        TVirtualNode* n = tree.AddChild(parent);
        n->Data.NodeType = ntLeaf;
        n->Data.LeafInfo = l;
        n->Data.orderIndex = order;
        return n;
    }
    QStringList texts(TVirtualNode* parent)
    {
        QStringList out;
        for (auto& c : parent->Children) out << display->GetText(&tree, c.get());
        return out;
    }
};

} // namespace

TEST(TocDisplay, JapaneseModule1SectionsShowTheirTagExceptInTheTooltip)
{
    Fixture f;
    f.parse.ApplicationInfo->Region = "jp";
    TVirtualNode* m1 = f.section(nullptr, "m1", "Module 1");
    TVirtualNode* m12 = f.section(m1, "m1-2", "Cover letter");
    TVirtualNode* m2 = f.section(nullptr, "m2-3", "Quality overall summary");
    EXPECT_EQ(f.display->GetText(&f.tree, m1), "1. Module 1");
    EXPECT_EQ(f.display->GetText(&f.tree, m12), "[m1-2] Cover letter");
    EXPECT_EQ(f.display->GetHint(&f.tree, m12), "Cover letter");
    EXPECT_EQ(f.display->GetText(&f.tree, m2), "Quality overall summary");
    // The same node answers differently after this without being rebuilt: the region is read when
    // the text is asked for.
    f.parse.ApplicationInfo->Region = "us";
    EXPECT_EQ(f.display->GetText(&f.tree, m12), "Cover letter");
}

TEST(TocDisplay, SiblingOrderFollowsTheConfiguredRules)
{
    Fixture f;
    TVirtualNode* s = f.section(nullptr, "m2-3", "QOS");
    // The order indexes run against the numbers in the titles, so the two settings give opposite
    // results. The titles also need a numeric comparison: as plain text, "1.10" would come before
    // "1.2".
    f.leaf(s, "1.10 Later", 1);
    f.leaf(s, "1.9 Earlier", 2);
    f.leaf(s, "1.2 First", 3);
    f.host.ConfigItem.OrderOfLeafType = oltDefault;
    f.tree.Sort(s);
    EXPECT_EQ(f.texts(s), (QStringList{"1.10 Later", "1.9 Earlier", "1.2 First"}));
    f.host.ConfigItem.OrderOfLeafType = oltLeafTitle;
    f.tree.Sort(s);
    EXPECT_EQ(f.texts(s), (QStringList{"1.2 First", "1.9 Earlier", "1.10 Later"}));

    // Module-1 sections by their numbered parts; other sections keep their order.
    TVirtualNode* m1 = f.section(nullptr, "m1-regional", "Module 1");
    // The parts 10, 2 and 1 must end as 1, 2, 10; compared as text, m1-10-x would come before
    // m1-2-x.
    f.section(m1, "m1-10-x", "Ten");
    f.section(m1, "m1-2-x", "Two");
    f.section(m1, "m1-1-x", "One");
    TVirtualNode* m3 = f.section(nullptr, "m3", "Module 3");
    // S is added before P, against the alphabet, so a sort by tag or title would show.
    f.section(m3, "m3-2-s", "S");
    f.section(m3, "m3-2-p", "P");
    f.tree.Sort(nullptr);
    EXPECT_EQ(f.texts(m1), (QStringList{"One", "Two", "Ten"}));
    EXPECT_EQ(f.texts(m3), (QStringList{"S", "P"}));
}

TEST(TocDisplay, ApplicationAndViewNodes)
{
    // Every row feeds in the same caption, drug name, folder and country filter; the region
    // decides which of them are combined. For "us" it is caption and drug name, for "eu" folder
    // and country in angle brackets, for "jp" the caption alone.
    struct Case {
        const char* region;
        bool croatia;
        const char* text;
        int state;
    };
    const Case cases[] = {
        {"us", false, "123456 Exampla", 39}, {"eu", false, "eu-folder <de>", 40},
        {"eu", true, "eu-folder <de>", 48},  {"ca", false, "eu-folder Exampla", 41},
        {"jp", false, "123456", 42},         {"ch", false, "eu-folder <de>", 44},
        {"th", false, "123456 Exampla", 58},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.parse.ApplicationInfo->Region = c.region;
        f.parse.ApplicationInfo->Caption = "123456";
        f.parse.ApplicationInfo->DrugNames = "Exampla";
        f.parse.ApplicationInfo->AppFolderName = "eu-folder";
        f.parse.BackboneInfoManager->isCroatia = c.croatia;
        f.host.GlobalFilter.CountryFilterStr = "de";
        TVirtualNode* app = f.tree.AddChild(nullptr);
        app->Data.NodeType = ntApplication;
        EXPECT_EQ(f.display->GetText(&f.tree, app), c.text) << c.region;
        // GetText also leaves the application's text in the host, so this check has to follow the
        // call above.
        EXPECT_EQ(f.host.AppDisplayInfo, c.text);
        EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, app, false), c.state) << c.region;
    }
    Fixture f;
    TVirtualNode* current = f.tree.AddChild(nullptr);
    current->Data.NodeType = ntCurrent;
    EXPECT_EQ(f.display->GetText(&f.tree, current), "ectd.current.view");
    f.host.TOCViewType = vtCumulativeView;
    EXPECT_EQ(f.display->GetText(&f.tree, current), "ectd.cumulative.view");
    f.host.TOCViewType = vtHierarchicView;
    // The hierarchic view blanks the caption, but the tooltip still has a text.
    EXPECT_EQ(f.display->GetText(&f.tree, current), "");
    EXPECT_EQ(f.display->GetHint(&f.tree, current), "ectd.cumulative.view");
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, current, true), 28);
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, current, false), 27);
}

TEST(TocDisplay, LeafPicturesAndFlashOnce)
{
    Fixture f;
    TVirtualNode* s = f.section(nullptr, "m2-3", "QOS");
    TVirtualNode* l = f.leaf(s, "doc", 1);
    TLeafInfo* leaf = l->Data.LeafInfo;
    EXPECT_EQ(f.display->GetImageIndex(&f.tree, l, false), 2) << "a PDF";
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, l, false), -1) << "status not worked out yet";
    leaf->operation = "new";
    // Both fields get the same number, so the expectation holds whichever of them the display
    // reads.
    leaf->Status = leaf->ImageIndex = 21;
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, l, false), -1) << "a current new leaf shows no state";
    leaf->operation = "replace";
    leaf->Status = leaf->ImageIndex = 17;
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, l, false), 17);
    leaf->operation = "delete";
    // The stored status is still 17: a "delete" operation overrides it with 18 and also takes away
    // the file picture.
    EXPECT_EQ(f.display->GetStateImageIndex(&f.tree, l, false), 18);
    EXPECT_EQ(f.display->GetImageIndex(&f.tree, l, false), -1);

    // One flash request highlights exactly one painting, of that node only.
    EXPECT_FALSE(f.display->GetPaint(&f.tree, l, false, false).Background.isValid()) << "nothing requested";
    f.tree.FlashNode(l);
    // Painting the section must not use up the leaf's request. The first painting of the leaf
    // takes it, and the second finds none, so the order of these three calls matters.
    EXPECT_FALSE(f.display->GetPaint(&f.tree, s, false, false).Background.isValid());
    EXPECT_EQ(f.display->GetPaint(&f.tree, l, false, false).Background, QColor(255, 255, 0));
    EXPECT_FALSE(f.display->GetPaint(&f.tree, l, false, false).Background.isValid());

    // A node that goes takes its request with it: a node made later at the same place in memory
    // is not highlighted.
    f.tree.FlashNode(l);
    // Kept as an address to compare and must not be read through: deleting the section deletes the
    // leaf below it as well.
    const TVirtualNode* gone = l;
    f.tree.DeleteNode(s);
    EXPECT_FALSE(f.tree.TakeFlashRequest(gone));
}

TEST(TocDisplay, RepeatedSectionsAreMarkedAndMetadataValuesShownApart)
{
    Fixture f;
    f.host.ConfigItem.ColorRepeatSections = 0x0000FF; // red, stored as blue-green-red
    TVirtualNode* a = f.section(nullptr, "m3-2-s-drug-substance", "3.2.S <A>");
    TVirtualNode* b = f.section(nullptr, "m3-2-s-drug-substance", "3.2.S <B>");
    // The two sections share a tag and differ in title. Painting the first one is enough to mark
    // both.
    const TNodePaint paint = f.display->GetPaint(&f.tree, a, false, false);
    EXPECT_TRUE(a->Data.isRepeatSection);
    EXPECT_TRUE(b->Data.isRepeatSection);
    ASSERT_FALSE(paint.Parts.empty());
    EXPECT_EQ(paint.Parts.front().Color, QColor(255, 0, 0));

    auto* meta = f.make<TMetaDataInfo>();
    meta->Element = "Applicant";
    meta->Value = "Example Pharma";
    meta->DisplayText = "Applicant: Example Pharma";
    TVirtualNode* m = f.tree.AddChild(nullptr);
    m->Data.NodeType = ntMetaData;
    m->Data.MetaDataInfo = meta;
    EXPECT_EQ(f.display->GetText(&f.tree, m), "Applicant: Example Pharma");
    const TNodePaint mp = f.display->GetPaint(&f.tree, m, false, false);
    ASSERT_EQ(mp.Parts.size(), 2u);
    // The caption is split after the element name: the colon belongs to the second part, which
    // carries the value's colour.
    EXPECT_EQ(mp.Parts[0].Text, "Applicant");
    EXPECT_EQ(mp.Parts[1].Text, ": Example Pharma");
    EXPECT_EQ(mp.Parts[1].Color, QColor(0, 0, 128));
}

// A title is submission text: its tooltip shows it as written, markup included, never rendered.
TEST(TocDisplay, TooltipsShowMarkupInTitlesAsWritten)
{
    Fixture f;
    f.parse.ApplicationInfo->Region = "us";
    TVirtualNode* m2 = f.section(nullptr, "m2", "Summaries");
    const QStringList titles{"<b>bold</b> & <i>tags</i>", "<img src=\"file:///etc/passwd\">", "a < b > c", "plain"};
    for (const QString& title : titles) {
        TVirtualNode* n = f.leaf(m2, title, 0);
        const QString hint = f.display->GetHint(&f.tree, n);
        ASSERT_FALSE(hint.isEmpty());
        const QVariant tip = f.tree.Model()->data(f.tree.Model()->IndexOf(n), Qt::ToolTipRole);
        QTextDocument shown;
        // Qt tooltips choose between rich and plain text with this same test. Escaped markup
        // decodes back to the title here, whereas an unescaped "<b>bold</b>" would come out as
        // "bold" and fail the comparison.
        if (Qt::mightBeRichText(tip.toString()))
            shown.setHtml(tip.toString());
        else
            shown.setPlainText(tip.toString());
        EXPECT_EQ(shown.toPlainText(), hint) << title.toStdString();
    }
}

// A study document shows its title and, for a file no other leaf names, the linked leaf's
// relative path; for a file another leaf names too, the cross-reference suffix with the path
// instead.
TEST(TocDisplay, StudyDocumentsShowTheirPathOrTheCrossReferenceSuffix)
{
    Fixture f;
    auto* study = f.make<TSTFLeafInfo>();
    auto* content = f.make<TSTFDocContent>();
    auto* linked = f.make<TLeafInfo>();
    linked->title = "Report body";
    linked->operation = "new";
    linked->url = "C:\\app\\0000\\m5\\report.pdf";
    linked->SetRelativePath("m5\\report.pdf");
    content->title = "Study report body";
    content->LinkLeafInfo = linked;
    study->STFDocContentList.push_back(content);
    TVirtualNode* n = f.tree.AddChild(nullptr);
    n->Data.NodeType = ntSTFLeaf;
    n->Data.STFLeafInfo = study;
    n->Data.STFDocContentIndex = 0;

    const QString crossReference =
        " <" + LangText("str.cross.reference", "Cross-reference") + ": C:/app/0000/m5/report.pdf>";
    // The section properties change place with the kind of suffix: they follow the relative path,
    // but stand before the cross-reference.
    const struct {
        bool sharedFile;
        QString properties;
        QString expected;
    } cases[] = {
        {false, "", "Study report body <m5/report.pdf>"},
        {false, " [substance: x]", "Study report body <m5/report.pdf> [substance: x]"},
        {true, "", "Study report body" + crossReference},
        {true, " [substance: x]", "Study report body [substance: x]" + crossReference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        linked->referSameFile = c.sharedFile;
        linked->SetParentSecProperties(c.properties);
        // GetText stores the cross-reference suffix in this field. All rows use one node, so it is
        // emptied to keep a row from seeing the suffix of the row before.
        n->Data.EditTexts().displayText.clear();
        EXPECT_EQ(f.display->GetText(&f.tree, n), c.expected);
        EXPECT_EQ(n->Data.Texts().displayText, c.sharedFile ? crossReference : QString());
    }
}
