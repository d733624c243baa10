// The item commands as their own controller: with a stub of the window's services and of the
// window's part, the tree menu's "Open Cover Letter" opens the PDFs of the region's cover-letter
// section below the focused node, "Add To Print Job" hands the documents shown below it to the
// window, and the menu offers the cover-letter items only where the region has the section.

#include "documents/DocumentTabs.h"
#include "foundation/ConfigItem.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "shell/ItemCommands.h"
#include "trees/VirtualTree.h"
#include "support/StubServices.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace itemcommandstest {

class StubWindow : public testsupport::StubServices, public TItemCommandsHost {
public:
    StubWindow() { hub.Replace(catalog.NewDocument()); }
    ~StubWindow() override { hub.Replace(nullptr); }
    TDmParse catalog;
    TVirtualStringTree* menuTree = nullptr;
    QList<PItemNodeInfo> printed;

    // The test's own catalog, which the application shown is of.
    TDmParse& Catalog() override { return catalog; }

    TVirtualStringTree* MenuTree() const override { return menuTree; }
    bool HasTableOfContents() const override { return menuTree && menuTree->GetFirst(); }
    void AddToPrintList(const QList<PItemNodeInfo>& Records) override { printed << Records; }
    QString ApplicationDisplayText() const override { return QStringLiteral("the application"); }
    QMenu* treeMenu = nullptr;
    QMenu* TreeMenu() const override { return treeMenu; }
};

class ItemCommandsTest : public ::testing::Test {
protected:
    StubWindow window;
    QWidget tabParent;
    TDocumentTabs tabs{window, &tabParent, &tabParent};
    QMenu treeMenu;
    TVirtualStringTree tree;
    std::unique_ptr<TItemCommands> commands;
    std::vector<std::unique_ptr<TModelObject>> owned;
    QStringList messages;

    void SetUp() override
    {
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
        window.menuTree = &tree;
        window.treeMenu = &treeMenu;
        commands = std::make_unique<TItemCommands>(window, window, tabs, nullptr);
    }
    void TearDown() override
    {
        commands.reset();
        SetMessageDlgPresenter({});
    }
    template <class T> T* make()
    {
        owned.push_back(std::make_unique<T>());
        return static_cast<T*>(owned.back().get());
    }
    TVirtualNode* node(TVirtualNode* parent, TNodeType type)
    {
        TVirtualNode* n = tree.AddChild(parent);
        n->Data.NodeType = type;
        return n;
    }
    TVirtualNode* section(TVirtualNode* parent, const QString& tag, TSectionInfo* up = nullptr)
    {
        TVirtualNode* n = node(parent, ntSection);
        auto* s = make<TSectionInfo>();
        s->TagName = tag;
        s->parentSectionInfo = up;
        n->Data.SectionInfo = s;
        return n;
    }
    TVirtualNode* leaf(TVirtualNode* parent, const QString& sectionTag, const QString& url,
                       const QString& operation = QStringLiteral("new"))
    {
        TVirtualNode* n = node(parent, ntLeaf);
        auto* l = make<TLeafInfo>();
        l->SectionNodeName = sectionTag;
        l->url = url;
        l->SetRelativePath(url);
        l->operation = operation;
        n->Data.LeafInfo = l;
        return n;
    }
    // What the menu shows for the focused node.
    void showMenu(TVirtualNode* focused)
    {
        tree.SetFocusedNode(focused);
        emit treeMenu.aboutToShow();
    }
};

// The cover-letter section's documents open while they are PDFs (any case of the extension, a
// closing brace after it allowed); deleted documents are skipped, and the first document of
// another kind ends its section's documents. Documents of other sections stay closed.
TEST_F(ItemCommandsTest, CoverLetterOpensThePdfsOfTheRegionsSectionBelowTheFocusedNode)
{
    window.ShownDocument()->ApplicationInfo->Region = "eu";
    TVirtualNode* app = node(nullptr, ntApplication);
    TVirtualNode* sequence = node(app, ntSubmission);
    TVirtualNode* m1 = section(sequence, "m1-eu");
    TVirtualNode* cover = section(m1, "m1-0-cover", m1->Data.SectionInfo);
    TVirtualNode* first = leaf(cover, "m1-0-cover", "/nowhere/letter.pdf");
    leaf(cover, "m1-0-cover", "/nowhere/gone.pdf", "delete");
    TVirtualNode* upper = leaf(cover, "m1-0-cover", "/nowhere/LETTER2.PDF}");
    leaf(cover, "m1-0-cover", "/nowhere/letter.doc");
    leaf(cover, "m1-0-cover", "/nowhere/after-the-doc.pdf");
    TVirtualNode* form = section(m1, "m1-2-form", m1->Data.SectionInfo);
    leaf(form, "m1-2-form", "/nowhere/form.pdf");

    showMenu(app);
    ASSERT_TRUE(commands->OpenCoverLetter1->isVisible());
    QList<PItemNodeInfo> opened;
    QObject::connect(&tabs, &TDocumentTabs::documentOpenRequested, &tabs,
                     [&opened](PItemNodeInfo record, bool) { opened << record; });
    commands->OpenCoverLetter1->trigger();
    EXPECT_EQ(opened, (QList<PItemNodeInfo>{&first->Data, &upper->Data}));
    EXPECT_EQ(messages.size(), 2) << "each missing document is told";
}

// "Open Application Form" opens the documents below the first section of the region's form that
// follows the focused node within its sequence: children before their parent, deleted ones
// skipped. A Canadian application without the information section takes the forms section, and
// Japanese section names match in any case.
TEST_F(ItemCommandsTest, ApplicationFormOpensTheDocumentsOfTheFirstFormSectionOfTheSequence)
{
    struct Case {
        const char* region;
        const char* tag;
    };
    for (const Case& c : {Case{"eu", "m1-2-form"}, Case{"ca", "m1-2-1-application-forms"}, Case{"jp", "M1-01"}}) {
        tree.Clear();
        window.ShownDocument()->ApplicationInfo->Region = c.region;
        TVirtualNode* app = node(nullptr, ntApplication);
        TVirtualNode* sequence = node(app, ntSubmission);
        TVirtualNode* m1 = section(sequence, "m1-regional");
        section(m1, "m1-0-other");
        TVirtualNode* form = section(m1, c.tag);
        TVirtualNode* a = leaf(form, c.tag, "/nowhere/a.pdf");
        leaf(form, c.tag, "/nowhere/deleted.pdf", "delete");
        TVirtualNode* below = section(form, "m1-below");
        TVirtualNode* b = leaf(below, "m1-below", "/nowhere/b.pdf");
        TVirtualNode* second = section(m1, c.tag);
        leaf(second, c.tag, "/nowhere/second-section.pdf");
        TVirtualNode* nextSequence = node(app, ntSubmission);
        leaf(section(nextSequence, c.tag), c.tag, "/nowhere/next-sequence.pdf");

        showMenu(sequence);
        ASSERT_TRUE(commands->OpenApplicationForm1->isVisible()) << c.region;
        QList<PItemNodeInfo> opened;
        const QMetaObject::Connection watch =
            QObject::connect(&tabs, &TDocumentTabs::documentOpenRequested, &tabs,
                             [&opened](PItemNodeInfo record, bool) { opened << record; });
        commands->OpenApplicationForm1->trigger();
        QObject::disconnect(watch);
        EXPECT_EQ(opened, (QList<PItemNodeInfo>{&a->Data, &b->Data})) << c.region;
    }
}

// The menu offers the cover letter and application form for the container nodes of an
// application whose region has those sections, never for a document.
TEST_F(ItemCommandsTest, TheMenuOffersTheRegionsDocumentsForContainerNodesOnly)
{
    TVirtualNode* app = node(nullptr, ntApplication);
    TVirtualNode* sequence = node(app, ntSubmission);
    TVirtualNode* document = leaf(sequence, "m1-0-cover", "/nowhere/letter.pdf");
    struct Case {
        const char* region;
        TVirtualNode* focused;
        bool coverLetter, applicationForm;
    };
    for (const Case& c :
         {Case{"eu", app, true, true}, Case{"eu", sequence, true, true}, Case{"eu", document, false, false},
          Case{"jp", sequence, true, true}, Case{"xx", sequence, false, false}, Case{"", app, false, false}}) {
        window.ShownDocument()->ApplicationInfo->Region = c.region;
        showMenu(c.focused);
        EXPECT_EQ(commands->OpenCoverLetter1->isVisible(), c.coverLetter) << c.region;
        EXPECT_EQ(commands->OpenApplicationForm1->isVisible(), c.applicationForm) << c.region;
        EXPECT_TRUE(commands->miAddToPrint->isVisible());
    }
    window.menuTree = nullptr;
    showMenu(app);
    EXPECT_FALSE(commands->miAddToPrint->isVisible()) << "no tree in front, nothing to add";
}

// "Add To Print Job" hands each document shown below the focused node to the window, once.
TEST_F(ItemCommandsTest, AddToPrintJobHandsTheDocumentsShownBelowTheFocusedNodeToTheWindow)
{
    TVirtualNode* app = node(nullptr, ntApplication);
    TVirtualNode* sequence = node(app, ntSubmission);
    TVirtualNode* m2 = section(sequence, "m2");
    TVirtualNode* a = leaf(m2, "m2", "/nowhere/a.pdf");
    TVirtualNode* hidden = leaf(m2, "m2", "/nowhere/hidden.pdf");
    TVirtualNode* b = leaf(sequence, "m3", "/nowhere/b.pdf");
    tree.SetIsVisible(hidden, false);

    showMenu(sequence);
    commands->miAddToPrint->trigger();
    EXPECT_EQ(window.printed, (QList<PItemNodeInfo>{&a->Data, &b->Data}));

    window.printed.clear();
    showMenu(m2);
    commands->miAddToPrint->trigger();
    EXPECT_EQ(window.printed, QList<PItemNodeInfo>{&a->Data});
}

// The document decides whether it is a PDF by its address.
TEST(LeafIsPdfTest, ByTheEndingOfItsAddress)
{
    const struct {
        const char* url;
        bool pdf;
    } cases[] = {{"a/b.pdf", true}, {"a/B.PDF", true}, {"a/b.pdf}", true},   {"a/b.pdf.txt", false},
                 {"a/pdf", false},  {"", false},       {"a/b.pdf}}", false}, {"a/b.doc", false}};
    for (const auto& c : cases) {
        TLeafInfo leaf;
        leaf.url = QString::fromLatin1(c.url);
        EXPECT_EQ(leaf.IsPdf(), c.pdf) << c.url;
    }
}

} // namespace itemcommandstest
