// The review keys of tree items, built from the model records an item refers to: every node of
// every tree the window builds (current and cumulative view, sequence view, study outline and
// categories, activity tree, folder and NeeS views) for generated applications of the kinds that
// matter.

#include "review/AnnotatedObject.h"
#include "review/widgets/ReviewItemKey.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace reviewitemkeytest {

namespace {

// One tree's nodes as the window built them, each with the tree's name.
struct ShownNode {
    QString tree;
    TVirtualStringTree* view = nullptr;
    TVirtualNode* node = nullptr;
};

// Expands every node of `tree` that has children (study composites read their file on it).
void expandAll(TVirtualStringTree* tree)
{
    for (int round = 0; round < 30; ++round) {
        std::vector<TVirtualNode*> pending;
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (n->FirstChild() && !tree->IsExpanded(n)) pending.push_back(n);
        if (pending.empty()) break;
        for (TVirtualNode* n : pending) tree->SetExpanded(n, true);
    }
}

void collect(const QString& name, TVirtualStringTree* tree, std::vector<ShownNode>& into)
{
    if (!tree) return;
    expandAll(tree);
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) into.push_back({name, tree, n});
}

QString describe(const TAnnotatedObject* k)
{
    if (!k) return QStringLiteral("(no key)");
    return QStringList{k->objectType, k->ectdNum,      k->ectdSeqNum, k->sectionName,
                       k->leafId,     k->relativePath, k->eCTDPath,   k->ApplicationRegion}
        .join(QLatin1Char('|'));
}

QString nodeText(const TItemNodeInfo& r)
{
    if (r.LeafInfo) return r.LeafInfo->ID;
    if (r.SectionInfo) return r.SectionInfo->TagName;
    if (r.SubmInfo) return r.SubmInfo->SequenceNumber;
    if (r.STFLeafInfo) return r.STFLeafInfo->STFStudyID + QLatin1Char('#') + QString::number(r.STFDocContentIndex);
    if (r.ANeESObj) return r.ANeESObj->RelativePath;
    return {};
}

ectdgen::ApplicationDescription euApplication()
{
    ectdgen::ApplicationDescription app = ectdgen::LargeApplication(16, 120, QStringLiteral("eu"));
    return app;
}

class ReviewItemKeyTest : public testsupport::MainWindowFixture {
protected:
    ReviewItemKeyTest() { windowSize = {}; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // The envelope maps the program ships: the related sequences are read through them.
        const QString maps = testsupport::SourceDir() + QStringLiteral("/system/XPath");
        ASSERT_TRUE(QDir().mkpath(app.filePath(QStringLiteral("system/XPath"))));
        for (const QString& name : QDir(maps).entryList(QDir::Files))
            ASSERT_TRUE(
                QFile::copy(maps + QLatin1Char('/') + name, app.filePath(QStringLiteral("system/XPath/") + name)))
                << name.toStdString();
    }

    std::unique_ptr<TFrmMain> openGenerated(const ectdgen::ApplicationDescription& description, const QString& name)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(description, data.filePath(name), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return openWindow(data.filePath(name));
    }

    // Every node of every tree the window shows for the open application: the table of contents
    // in the current view and in the cumulative view (one pass each through `visit`), and the
    // other trees once.
    void walkEveryTree(TFrmMain& w, const std::function<void(const std::vector<ShownNode>&)>& visit)
    {
        TNavigationPane& nav = w.Navigation();
        std::vector<ShownNode> nodes;
        if (nav.IsPageVisible(TNavigationPane::pgTOC)) {
            nav.ShowPage(TNavigationPane::pgTOC);
            collect(QStringLiteral("current view"), nav.TocTree(), nodes);
            visit(nodes);
            nodes.clear();
            QTest::mouseClick(Named<QToolButton>(w, "tbnCumulativeView"), Qt::LeftButton);
            EXPECT_EQ(w.TreeState().TOCViewType, vtCumulativeView);
            collect(QStringLiteral("cumulative view"), nav.TocTree(), nodes);
        }
        if (nav.IsPageVisible(TNavigationPane::pgSequences)) {
            nav.ShowPage(TNavigationPane::pgSequences);
            collect(QStringLiteral("sequence view"), nav.SequenceTree(), nodes);
            TVirtualStringTree* sv = nav.SequenceTree();
            TVirtualNode* firstSequence = nullptr;
            for (TVirtualNode* n = sv->GetFirst(); n && !firstSequence; n = TVirtualStringTree::GetNext(n))
                if (n->Data.NodeType == ntSubmission) firstSequence = n;
            if (firstSequence) {
                sv->SetFocusedNode(firstSequence);
                emit w.TreeMenu()->aboutToShow();
                w.ActivityViewAction()->trigger();
                if (w.ActivityView()) collect(QStringLiteral("activity"), w.ActivityView()->GetAVTreeInOpened(), nodes);
            }
        }
        if (nav.IsPageVisible(TNavigationPane::pgStudies)) {
            nav.ShowPage(TNavigationPane::pgStudies);
            collect(QStringLiteral("study outline"), nav.StudyOutlineTree(), nodes);
            nav.StudyPages()->setCurrentIndex(1);
            collect(QStringLiteral("study categories"), nav.StudyCategoryTree(), nodes);
        }
        if (nav.IsPageVisible(TNavigationPane::pgFolders)) {
            nav.ShowPage(TNavigationPane::pgFolders);
            collect(QStringLiteral("folders"), nav.FolderTree(), nodes);
        }
        if (nav.IsPageVisible(TNavigationPane::pgNeeS)) {
            nav.ShowPage(TNavigationPane::pgNeeS);
            collect(QStringLiteral("NeeS"), nav.NeeSTree(), nodes);
        }
        visit(nodes);
    }
};

// The differences the node builder shows against the model builder, each for a reason:
// - a module (a section listed in no other section) shown below the current or cumulative view,
//   an activity or the study outline was keyed as a "Section" (its parent node is no sequence
//   node); the model keys it as the "Module" it is in the sequence view, and as the review
//   windows already stored it for the current view;
// - a study composite and its categories in the study category tree have no section node above
//   them: the node builder left out the application number, sequence, section and path; the
//   model keys them by the section the study tagging file is listed in.
bool explained(const ShownNode& s, const TAnnotatedObject* byNode, const TAnnotatedObject* byModel)
{
    if (!byNode || !byModel) return false;
    const TItemNodeInfo& r = s.node->Data;
    if (r.NodeType == ntSection && s.tree != QLatin1String("sequence view")) {
        TAnnotatedObject asModule = *byNode;
        asModule.objectType = QStringLiteral("Module");
        return byNode->objectType == QLatin1String("Section") && describe(&asModule) == describe(byModel);
    }
    if ((r.NodeType == ntSTFCompositeSection || r.NodeType == ntSTFSection)
        && s.tree == QLatin1String("study categories")) {
        return byNode->ectdNum.isEmpty() && byNode->ectdSeqNum.isEmpty() && byNode->relativePath.isEmpty()
            && !byModel->ectdNum.isEmpty() && !byModel->ectdSeqNum.isEmpty() && !byModel->relativePath.isEmpty()
            && byNode->leafId == byModel->leafId && byNode->objectType == byModel->objectType
            && (r.NodeType == ntSTFSection || !byModel->sectionName.isEmpty());
    }
    return false;
}

TReviewKeyContext keyContext(TFrmMain& w)
{
    TReviewKeyContext ctx = TReviewKeyContext::FromDocument(*w.ShownDocument());
    ctx.TesselECTDPath = QStringLiteral("/apps/123456");
    ctx.TesselECTDNum = QStringLiteral("123456");
    ctx.TesselEctdSeqNum = QStringLiteral("0001");
    return ctx;
}

} // namespace

TEST_F(ReviewItemKeyTest, CompareTheNodeBuilderWithTheModelBuilder)
{
    const struct {
        const char* name;
        ectdgen::ApplicationDescription description;
    } apps[] = {{"us", ectdgen::SampleUsApplication()},
                {"uslarge", ectdgen::LargeApplication(16, 120, QStringLiteral("us"))},
                {"eu", euApplication()}};
    for (const auto& a : apps) {
        SCOPED_TRACE(a.name);
        auto w = openGenerated(a.description, a.name);
        const TReviewKeyContext ctx = keyContext(*w);
        int compared = 0, differ = 0;
        QMap<QString, int> tally;
        walkEveryTree(*w, [&](const std::vector<ShownNode>& nodes) {
            for (const ShownNode& s : nodes) {
                auto byNode = GetAnnotatedObjectByNode(ctx, s.view, s.node);
                auto byModel = GetAnnotatedObject(ctx, s.node->Data);
                ++compared;
                tally[s.tree + QLatin1Char(' ') + QString::number(int(s.node->Data.NodeType))]++;
                if (describe(byNode.get()) != describe(byModel.get())) {
                    ++differ;
                    EXPECT_TRUE(explained(s, byNode.get(), byModel.get()))
                        << qPrintable(s.tree) << " " << qPrintable(nodeText(s.node->Data));
                    std::printf("DIFF %s %s kind %d %s\n  node:  %s\n  model: %s\n", a.name, qPrintable(s.tree),
                                int(s.node->Data.NodeType), qPrintable(nodeText(s.node->Data)),
                                qPrintable(describe(byNode.get())), qPrintable(describe(byModel.get())));
                }
            }
        });
        std::printf("%s: %d nodes, %d differ\n", a.name, compared, differ);
        for (auto it = tally.begin(); it != tally.end(); ++it)
            std::printf("  %s: %d\n", qPrintable(it.key()), it.value());
    }
    const QString nees = data.filePath("nees");
    for (const char* f : {"0000/ctd-toc.pdf", "0000/m1/m1-toc.pdf", "0000/m1/eu/cover.pdf", "0001/m1/eu/cover.pdf",
                          "0001/m3/m3-toc.pdf", "0001/m3/32s/spec.pdf"})
        ASSERT_TRUE(testsupport::WriteFile(nees + "/" + f, "%PDF-1.4"));
    auto w = openWindow(nees);
    const TReviewKeyContext ctx = keyContext(*w);
    int compared = 0, differ = 0;
    walkEveryTree(*w, [&](const std::vector<ShownNode>& nodes) {
        for (const ShownNode& s : nodes) {
            auto byNode = GetAnnotatedObjectByNode(ctx, s.view, s.node);
            auto byModel = GetAnnotatedObject(ctx, s.node->Data);
            ++compared;
            if (describe(byNode.get()) != describe(byModel.get())) {
                ++differ;
                ADD_FAILURE() << qPrintable(s.tree) << " " << qPrintable(nodeText(s.node->Data));
                std::printf("DIFF nees %s kind %d %s\n  node:  %s\n  model: %s\n", qPrintable(s.tree),
                            int(s.node->Data.NodeType), qPrintable(nodeText(s.node->Data)),
                            qPrintable(describe(byNode.get())), qPrintable(describe(byModel.get())));
            }
        }
    });
    std::printf("nees: %d nodes, %d differ\n", compared, differ);
}

} // namespace reviewitemkeytest
