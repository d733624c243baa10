// The document tabs as a controller of their own: built with a stub of the window's services and
// no main window, they open documents, tell the window when to show them or its start page,
// report through the status text of the services, follow the configuration and the mode the
// services give, keep the Document menu they are handed, and find their controls by name.

#include "support/TestParse.h"
#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "foundation/ConfigItem.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "support/StubServices.h"
#include "support/TestSupport.h"
#include "viewercommon/PdfView.h"

#include "PdfBuilder.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

using testsupport::StubServices;

struct PlainFile {
    explicit PlainFile(const QString& path)
    {
        info.LongFileName = path;
        info.FileName = QFileInfo(path).fileName();
        item.NodeType = ntPhysicsFile;
        item.PhysicsFileInfo = &info;
    }
    TPhysicsFileInfo info;
    TItemNodeInfo item;
};

class DocumentTabsControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir, app;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    StubServices services;
    std::unique_ptr<TestParse> parse;
    QStringList boxes;
    // The items the tabs show: the fixture's, as the tabs may keep them until TearDown closes them.
    std::deque<PlainFile> plainFiles;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TDocumentTabs> tabs;

    PlainFile& plain(const QString& path) { return plainFiles.emplace_back(path); }

    void SetUp() override
    {
        parse = std::make_unique<TestParse>();
        services.hub.Replace(parse->Shared());
        parse->UserSettings->TextExtList.add(QStringLiteral(".txt"));
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
        host = std::make_unique<QWidget>();
        tabs = std::make_unique<TDocumentTabs>(services, host.get(), host.get());
    }
    void TearDown() override
    {
        // As the window does before it goes: the documents of open tabs are freed with their tabs.
        tabs->CloseAllTabs1Click();
        tabs.reset();
        host.reset();
        services.hub.Replace(nullptr);
        SetMessageDlgPresenter({});
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    TBRMRPageControl* pageControl() const { return host->findChild<TBRMRPageControl*>(QStringLiteral("pcContent")); }
    QAction* tabMenuItem(const char* name) const
    {
        QMenu* menu = host->findChild<QMenu*>(QStringLiteral("pmPageContent"));
        return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
    }
};

} // namespace

TEST_F(DocumentTabsControllerTest, OpensAndClosesTabsTellingTheWindowThroughSignalsAndServices)
{
    ASSERT_EQ(pageControl(), tabs->PageControlWidget()) << "the page control keeps its object name";
    ASSERT_NE(tabMenuItem("CloseThisTab1"), nullptr) << "the tab menu and its items keep their object names";

    QSignalSpy shown(tabs.get(), &TDocumentTabs::tabsShown);
    QSignalSpy startPage(tabs.get(), &TDocumentTabs::startPageRequested);
    QSignalSpy requested(tabs.get(), &TDocumentTabs::documentOpenRequested);

    PlainFile& a = plain(file("a.txt", "first"));
    PlainFile& b = plain(file("b.txt", "second"));
    tabs->OpenDocFile(&a.item, true);
    tabs->OpenDocFile(&b.item, true);
    ASSERT_EQ(tabs->Count(), 2);
    EXPECT_EQ(tabs->TabText(0), "a.txt");
    EXPECT_EQ(tabs->TabText(1), "b.txt");
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(tabs->Entries(), (QList<PItemNodeInfo>{&a.item, &b.item}));
    EXPECT_EQ(requested.count(), 2);
    EXPECT_GE(shown.count(), 2);
    EXPECT_EQ(startPage.count(), 0);
    EXPECT_EQ(tabs->GetOpenedPageIndex(a.info.LongFileName), 0);
    EXPECT_TRUE(tabs->ActivateTabOf(&a.item));
    EXPECT_EQ(tabs->CurrentIndex(), 0);

    // A missing file leaves no tab and a message.
    PlainFile& missing = plain(dir.filePath("gone.txt"));
    tabs->OpenDocFile(&missing.item, true);
    EXPECT_EQ(tabs->Count(), 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("gone.txt")) << boxes[0].toStdString();

    // Closing the active tab from the tab menu; the last close asks for the start page.
    tabMenuItem("CloseThisTab1")->trigger();
    EXPECT_EQ(tabs->Count(), 1);
    EXPECT_EQ(tabs->TabText(0), "b.txt");
    EXPECT_EQ(startPage.count(), 0);
    tabMenuItem("CloseAllTabs2")->trigger();
    EXPECT_EQ(tabs->Count(), 0);
    EXPECT_TRUE(tabs->Entries().isEmpty());
    EXPECT_TRUE(tabs->DocumentObjects().isEmpty());
    EXPECT_GE(startPage.count(), 1);
    // The closing of all tabs is reported in the window's status pane, then cleared.
    ASSERT_GE(services.statusTexts.size(), 2);
    EXPECT_EQ(services.statusTexts.front(),
              DocumentText("msg.mainunit.closing.tabs", "Closing all document tabs, please wait..."));
    EXPECT_EQ(services.statusTexts.back(), QString());
}

TEST_F(DocumentTabsControllerTest, TheDocumentMenuItIsHandedFollowsTheTabs)
{
    QMenu menu;
    tabs->AttachDocumentMenu(&menu);
    EXPECT_FALSE(menu.menuAction()->isEnabled()) << "no tab: nothing to choose";
    // The tabs make their Close All command and register it.
    QAction* closeAll = services.Commands().Action(QStringLiteral("Document.CloseAllTabs"));
    ASSERT_NE(closeAll, nullptr);
    EXPECT_EQ(closeAll->parent(), tabs.get());
    EXPECT_EQ(closeAll->objectName(), "CloseAllTabs1");
    EXPECT_EQ(closeAll->text(), "Cl&ose All Tabs");

    PlainFile& a = plain(file("a.txt", "first"));
    PlainFile& b = plain(file("b.txt", "second"));
    tabs->OpenDocFile(&a.item, true);
    tabs->OpenDocFile(&b.item, true);
    QStringList items;
    for (QAction* x : menu.actions()) items << (x->isSeparator() ? QStringLiteral("-") : x->text());
    EXPECT_EQ(items.size(), 4);
    EXPECT_TRUE(items.value(0).startsWith("&1. ")) << items.value(0).toStdString();
    EXPECT_TRUE(items.value(1).startsWith("&2. ")) << items.value(1).toStdString();
    EXPECT_EQ(items.value(2), "-");
    EXPECT_EQ(items.value(3), closeAll->text());
    EXPECT_TRUE(menu.menuAction()->isEnabled());

    // The menu's own Close All item closes the tabs it lists.
    closeAll->trigger();
    EXPECT_EQ(tabs->Count(), 0);
    EXPECT_FALSE(menu.menuAction()->isEnabled());
}

TEST_F(DocumentTabsControllerTest, ModeAndConfigurationComeFromTheServices)
{
    PlainFile& a = plain(file("a.txt", "first"));
    tabs->OpenDocFile(&a.item, true);
    ASSERT_EQ(tabs->Count(), 1);

    // The hint of a plain file: its full path and size locally, its path only in hand-off mode.
    const QString local = tabs->GetTabHint(0);
    EXPECT_TRUE(local.contains(a.info.LongFileName)) << local.toStdString();
    EXPECT_TRUE(local.contains("\r\n")) << "a size line follows locally";
    services.handoff = true;
    const QString handoff = tabs->GetTabHint(0);
    EXPECT_FALSE(handoff.contains("\r\n")) << handoff.toStdString();
    EXPECT_TRUE(handoff.contains("a.txt"));
    services.handoff = false;

    // The back button shows only when linked documents replace the one in the same tab: a PDF
    // whose link was followed in its own tab can go back, the text file's tab cannot.
    file("b.pdf", [] {
        ectdgen::PdfDocument doc;
        doc.title = QStringLiteral("B");
        return ectdgen::BuildPdf(doc);
    }());
    PlainFile& linking = plain(file("linking.pdf", [] {
        ectdgen::PdfLinkAnnotation link;
        link.action = ectdgen::PdfLinkAnnotation::Action::GoToR;
        link.target = link.text = QStringLiteral("b.pdf");
        ectdgen::PdfDocument doc;
        doc.title = QStringLiteral("A");
        doc.links = {link};
        return ectdgen::BuildPdf(doc);
    }()));
    services.config.OpenDocInWhichTab = QStringLiteral("0");
    tabs->OpenDocFile(&linking.item, true);
    ASSERT_EQ(tabs->Count(), 2);
    auto* pdf = qobject_cast<TOpenPDFFile*>(tabs->GetDocObjOfTab(1));
    ASSERT_TRUE(pdf && pdf->AFramePDF);
    TFramePDF* frame = pdf->AFramePDF.data();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !frame->IsOpening(); }, 10000));
    EXPECT_FALSE(pageControl()->BackButtonVisible()) << "a fresh tab has nowhere to go back to";
    const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 1);
    frame->FoxitPDFSDK1->activateLink(links[0]);
    ASSERT_TRUE(testsupport::SpinUntil([&] { return frame->CurrentFileName().endsWith("b.pdf"); }, 10000));
    ASSERT_EQ(tabs->Count(), 2) << "the linked document took the tab's place";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    struct Case {
        const char* option;
        int tab;
        bool back;
    };
    for (const Case& c : {Case{"0", 1, true}, Case{"1", 1, false}, Case{"2", 1, false}, Case{"0", 0, false}}) {
        SCOPED_TRACE(std::string(c.option) + " in tab " + std::to_string(c.tab));
        services.config.OpenDocInWhichTab = QString::fromLatin1(c.option);
        tabs->SetCurrentIndex(c.tab);
        tabs->pcContentChange();
        EXPECT_EQ(pageControl()->BackButtonVisible(), c.back);
    }
}
