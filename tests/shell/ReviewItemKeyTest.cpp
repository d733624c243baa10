// The review keys of tree items, built from the model records an item refers to: a fixed table
// of the keys of a small application's items in each tree the window builds, and, for generated
// applications of every kind (US and EU eCTD of several sequences with study tagging files, a
// NeeS folder), every node of every tree (current and cumulative view, sequence view, activity,
// study outline and categories, folders, NeeS) walked for document and study items without a key.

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
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace reviewitemkeytest {

namespace {

const QString kQosPath = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
const QString kControlledPath = QStringLiteral(
    "m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies/"
    "m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");
const QString kControlled =
    QStringLiteral("m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");

// A node of one of the window's trees, with the tree's name.
struct ShownNode {
    QString tree;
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
    ASSERT_NE(tree, nullptr) << name.toStdString();
    expandAll(tree);
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) into.push_back({name, n});
}

// The key as one text: type, application number, sequence, section, leaf, path, server path,
// region.
QString describe(const TAnnotatedObject* k)
{
    if (!k) return QStringLiteral("(no key)");
    return QStringList{k->objectType, k->ectdNum,      k->ectdSeqNum, k->sectionName,
                       k->leafId,     k->relativePath, k->eCTDPath,   k->ApplicationRegion}
        .join(QLatin1Char('|'));
}

// What a node stands for: a leaf's ID, a section's tag, a sequence number, a study document's
// leaf ID, a study category's study and tag text, a NeeS path.
QString nodeText(const TItemNodeInfo& r)
{
    if (r.LeafInfo) return r.LeafInfo->ID;
    if (r.NodeType == ntSTFLeaf && r.STFLeafInfo && r.STFDocContentIndex >= 0
        && std::size_t(r.STFDocContentIndex) < r.STFLeafInfo->STFDocContentList.size()) {
        const TSTFDocContent* entry = r.STFLeafInfo->STFDocContentList[std::size_t(r.STFDocContentIndex)];
        return entry && entry->LinkLeafInfo ? entry->LinkLeafInfo->ID : QString();
    }
    if (r.NodeType == ntSTFSection && r.STFLeafInfo)
        return r.STFLeafInfo->STFStudyID + QLatin1Char(' ') + ReviewStudyTagText(r);
    if (r.SectionInfo) return r.SectionInfo->TagName;
    if (r.SubmInfo) return r.SubmInfo->SequenceNumber;
    if (r.STFLeafInfo) return r.STFLeafInfo->STFStudyID + QLatin1Char('#') + QString::number(r.STFDocContentIndex);
    if (r.ANeESObj) return r.ANeESObj->RelativePath;
    return {};
}

// Two US sequences: a summary in 0000; a cover letter and a study tagging file of study EX-1 with
// a synopsis and a report body in 0001.
ectdgen::ApplicationDescription smallApplication()
{
    ectdgen::ApplicationDescription app;
    ectdgen::SequenceDescription s0;
    s0.number = QStringLiteral("0000");
    s0.leaves = {ectdgen::Leaf(QStringLiteral("qos"), kQosPath, QStringLiteral("Quality overall summary"))};
    ectdgen::SequenceDescription s1;
    s1.number = QStringLiteral("0001");
    s1.relatedSequences = {QStringLiteral("0000")};
    ectdgen::LeafDescription stf = ectdgen::Leaf(QStringLiteral("stf-ex1"), kControlledPath, QString());
    ectdgen::StudyDescription study;
    study.studyId = QStringLiteral("EX-1");
    study.title = QStringLiteral("Study EX-1");
    study.categories = {{QStringLiteral("route-of-admin"), QStringLiteral("ich"), QStringLiteral("oral")}};
    ectdgen::StudyDocument synopsis;
    synopsis.id = QStringLiteral("ex1-synopsis");
    synopsis.title = QStringLiteral("EX-1 synopsis");
    synopsis.fileTag = QStringLiteral("synopsis");
    ectdgen::StudyDocument body;
    body.id = QStringLiteral("ex1-body");
    body.title = QStringLiteral("EX-1 report body");
    study.documents = {synopsis, body};
    stf.study = study;
    s1.leaves = {ectdgen::Leaf(QStringLiteral("cover"), QStringLiteral("m1-regional/m1-2-cover-letters"),
                               QStringLiteral("Cover letter")),
                 stf};
    app.sequences = {s0, s1};
    return app;
}

class ReviewItemKeyTest : public testsupport::MainWindowFixture {
protected:
    ectdgen::WriteResult written;

    ReviewItemKeyTest() { windowSize = {}; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        copyEnvelopeMaps();
    }

    std::unique_ptr<TFrmMain> openGenerated(const ectdgen::ApplicationDescription& description, const QString& name)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        written = ectdgen::WriteApplication(description, data.filePath(name), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return openWindow(data.filePath(name));
    }

    // The written file of the leaf `id`, relative to the application folder.
    QString fileOf(const QString& id) const
    {
        for (const ectdgen::WrittenLeaf& l : written.leaves)
            if (l.id == id) return l.file;
        ADD_FAILURE() << "no leaf " << id.toStdString();
        return {};
    }

    // Every node of every tree the window shows for the open application, the table of contents
    // in the current view and then in the cumulative view, as the user reaches each tree.
    std::vector<ShownNode> walkEveryTree(TFrmMain& w)
    {
        TNavigationPane& nav = w.Navigation();
        std::vector<ShownNode> nodes;
        if (nav.IsPageVisible(TNavigationPane::pgTOC)) {
            nav.ShowPage(TNavigationPane::pgTOC);
            collect(QStringLiteral("current view"), nav.TocTree(), nodes);
            // The current view's nodes go with the tree's rebuild: their keys are taken now.
            currentViewKeys.clear();
            for (const ShownNode& s : nodes) currentViewKeys.push_back(taken(s.tree, s.node->Data, context(w)));
            nodes.clear();
            QTest::mouseClick(Named<QToolButton>(w, "tbnCumulativeView"), Qt::LeftButton);
            EXPECT_EQ(w.TreeState().TOCViewType, vtCumulativeView);
            collect(QStringLiteral("cumulative view"), nav.TocTree(), nodes);
        }
        if (nav.IsPageVisible(TNavigationPane::pgSequences)) {
            nav.ShowPage(TNavigationPane::pgSequences);
            TVirtualStringTree* sv = nav.SequenceTree();
            collect(QStringLiteral("sequence view"), sv, nodes);
            TVirtualNode* firstSequence = nullptr;
            for (TVirtualNode* n = sv->GetFirst(); n && !firstSequence; n = TVirtualStringTree::GetNext(n))
                if (n->Data.NodeType == ntSubmission) firstSequence = n;
            if (firstSequence) {
                // The sequence's activity, from the tree menu.
                sv->SetFocusedNode(firstSequence);
                emit Named<QMenu>(w, "pmVSTeCTD")->aboutToShow();
                Named<QAction>(w, "ActivityView1")->trigger();
                EXPECT_NE(Named<TActivityView>(w, "ActivityView"), nullptr);
                if (Named<TActivityView>(w, "ActivityView"))
                    collect(QStringLiteral("activity"), Named<TActivityView>(w, "ActivityView")->GetAVTreeInOpened(),
                            nodes);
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
        return nodes;
    }

    // The hand-off values of a review session, with the open application's.
    static TReviewKeyContext context(TFrmMain& w)
    {
        TReviewKeyContext ctx = TReviewKeyContext::FromDocument(*w.ShownDocument());
        ctx.TesselECTDPath = QStringLiteral("/apps/123456");
        ctx.TesselECTDNum = QStringLiteral("123456");
        ctx.TesselEctdSeqNum = QStringLiteral("0001");
        ctx.EctdNum = QStringLiteral("123456");
        ctx.EctdSeqNum = QStringLiteral("0000");
        return ctx;
    }

    struct TakenKey {
        QString tree;
        QString item;
        int kind = 0;
        QString key;
        bool deletion = false; // a leaf that deletes a document: it names no file
    };
    static TakenKey taken(const QString& tree, const TItemNodeInfo& r, const TReviewKeyContext& ctx)
    {
        return {tree, nodeText(r), int(r.NodeType), describe(GetAnnotatedObject(ctx, r).get()),
                r.LeafInfo && r.LeafInfo->operation == QLatin1String("delete")};
    }
    std::vector<TakenKey> currentViewKeys;

    // The keys of every node as "tree / kind / item", the current view's taken during the walk.
    std::vector<TakenKey> everyKey(TFrmMain& w)
    {
        const std::vector<ShownNode> nodes = walkEveryTree(w);
        std::vector<TakenKey> keys = currentViewKeys;
        const TReviewKeyContext ctx = context(w);
        for (const ShownNode& s : nodes) keys.push_back(taken(s.tree, s.node->Data, ctx));
        return keys;
    }
};

} // namespace

// The keys of the small application's items in each tree: a module and a document keep their key
// from tree to tree, and a study, its categories and its documents are keyed by the section and
// sequence the study tagging file is listed in, in the category tree too.
TEST_F(ReviewItemKeyTest, TheItemsOfASmallApplicationHaveTheseKeys)
{
    auto w = openGenerated(smallApplication(), QStringLiteral("small"));
    const std::vector<TakenKey> keys = everyKey(*w);
    const QString tail = QStringLiteral("|/apps/123456|us");
    const QString qosKey = "Leaf|123456|0000|m2-3-quality-overall-summary|qos|" + fileOf("qos") + tail;
    const QString coverKey = "Leaf|123456|0001|m1-2-cover-letters|cover|" + fileOf("cover") + tail;
    const QString controlledPath =
        QStringLiteral("/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies/") + kControlled;
    const struct {
        const char* tree;
        TNodeType kind;
        const char* item;
        QString key;
    } table[] = {
        {"sequence view", ntSubmission, "0001", "Submission|123456|0001|||" + tail},
        {"sequence view", ntSection, "m2-common-technical-document-summaries",
         "Module|123456|0000|m2-common-technical-document-summaries||" + tail},
        {"current view", ntSection, "m2-common-technical-document-summaries",
         "Module|123456|0000|m2-common-technical-document-summaries||" + tail},
        {"cumulative view", ntSection, "m2-common-technical-document-summaries",
         "Module|123456|0000|m2-common-technical-document-summaries||" + tail},
        {"activity", ntSection, "m2-common-technical-document-summaries",
         "Module|123456|0000|m2-common-technical-document-summaries||" + tail},
        {"sequence view", ntSection, "m2-3-quality-overall-summary",
         "Section|123456|0000|m2-3-quality-overall-summary||/m2-3-quality-overall-summary" + tail},
        {"sequence view", ntLeaf, "qos", qosKey},
        {"current view", ntLeaf, "qos", qosKey},
        {"cumulative view", ntLeaf, "qos", qosKey},
        {"activity", ntLeaf, "qos", qosKey},
        {"sequence view", ntLeaf, "cover", coverKey},
        {"current view", ntLeaf, "cover", coverKey},
        {"sequence view", ntSTFCompositeSection, "EX-1#-1",
         "STFComposite|123456|0001|" + kControlled + "|EX-1|" + controlledPath + tail},
        {"sequence view", ntSTFSection, "EX-1 [ich] synopsis",
         "STFSection|123456|0001|[ich] synopsis|EX-1|" + controlledPath + tail},
        {"sequence view", ntSTFLeaf, "ex1-synopsis",
         "STFLeaf|123456|0001|" + kControlled + "|ex1-synopsis|" + fileOf("ex1-synopsis") + tail},
        {"sequence view", ntSTFLeaf, "ex1-body",
         "STFLeaf|123456|0001|" + kControlled + "|ex1-body|" + fileOf("ex1-body") + tail},
        {"study outline", ntSTFLeaf, "ex1-body",
         "STFLeaf|123456|0001|" + kControlled + "|ex1-body|" + fileOf("ex1-body") + tail},
        {"study categories", ntSTFLeaf, "ex1-synopsis",
         "STFLeaf|123456|0001|" + kControlled + "|ex1-synopsis|" + fileOf("ex1-synopsis") + tail},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.tree) + " " + row.item);
        int found = 0;
        for (const TakenKey& k : keys) {
            if (k.tree != QLatin1String(row.tree) || k.kind != int(row.kind) || k.item != QLatin1String(row.item))
                continue;
            ++found;
            EXPECT_EQ(k.key.toStdString(), row.key.toStdString());
        }
        EXPECT_GT(found, 0);
    }

    // The study and its categories have the same key in the outline and in the category tree: the
    // outline's section and sequence (that of the section the merged view lists the study in).
    QString outlineStudy;
    QStringList outlineCategories;
    for (const TakenKey& k : keys) {
        if (k.tree == QLatin1String("study outline") && k.kind == ntSTFCompositeSection) outlineStudy = k.key;
        if (k.tree == QLatin1String("study outline") && k.kind == ntSTFSection) outlineCategories << k.key;
    }
    ASSERT_TRUE(outlineStudy.startsWith("STFComposite|123456|")) << outlineStudy.toStdString();
    EXPECT_TRUE(outlineStudy.endsWith("|" + kControlled + "|EX-1|" + controlledPath + tail))
        << outlineStudy.toStdString();
    ASSERT_FALSE(outlineCategories.isEmpty());
    int categoryTreeItems = 0;
    for (const TakenKey& k : keys) {
        if (k.tree != QLatin1String("study categories")) continue;
        if (k.kind == ntSTFCompositeSection) {
            EXPECT_EQ(k.key.toStdString(), outlineStudy.toStdString());
            ++categoryTreeItems;
        } else if (k.kind == ntSTFSection) {
            EXPECT_TRUE(outlineCategories.contains(k.key)) << k.key.toStdString();
            ++categoryTreeItems;
        }
    }
    EXPECT_GE(categoryTreeItems, 2);
}

// Every document item (a leaf, a study document, a NeeS file) and every study item of every tree
// has a whole key: its kind, application number, sequence, leaf or study and path; a NeeS folder
// of a NeeS application has its path. The files of an eCTD application's folder view are no
// review items.
TEST_F(ReviewItemKeyTest, NoDocumentOrStudyItemOfAnyTreeHasAnEmptyKey)
{
    struct Walked {
        QString app;
        std::vector<TakenKey> keys;
    };
    std::vector<Walked> walked;
    const struct {
        const char* name;
        ectdgen::ApplicationDescription description;
    } apps[] = {{"us", ectdgen::SampleUsApplication()},
                {"uslarge", ectdgen::LargeApplication(16, 120, QStringLiteral("us"))},
                {"eularge", ectdgen::LargeApplication(16, 120, QStringLiteral("eu"))}};
    for (const auto& a : apps) {
        auto w = openGenerated(a.description, QString::fromLatin1(a.name));
        walked.push_back({QString::fromLatin1(a.name), everyKey(*w)});
    }
    const QString nees = data.filePath("nees");
    for (const char* f : {"0000/ctd-toc.pdf", "0000/m1/m1-toc.pdf", "0000/m1/eu/cover.pdf", "0001/m1/eu/cover.pdf",
                          "0001/m3/m3-toc.pdf", "0001/m3/32s/batch-analyses.pdf"})
        ASSERT_TRUE(testsupport::WriteFile(nees + "/" + f, "%PDF-1.4"));
    {
        auto w = openWindow(nees);
        ASSERT_EQ(w->ShownDocument()->BackboneInfoManager->BackboneType, btNeeSApp);
        walked.push_back({QStringLiteral("nees"), everyKey(*w)});
    }
    // One NeeS sequence: its files are keyed by the sequence of the hand-off.
    const QString neesSequence = data.filePath("nees-sequence");
    for (const char* f : {"ctd-toc.pdf", "m1/m1-toc.pdf", "m1/cover.pdf", "m3/32s/batch-analyses.pdf"})
        ASSERT_TRUE(testsupport::WriteFile(neesSequence + "/" + f, "%PDF-1.4"));
    {
        auto w = openWindow(neesSequence);
        ASSERT_EQ(w->ShownDocument()->BackboneInfoManager->BackboneType, btNeeSSubm);
        walked.push_back({QStringLiteral("nees-sequence"), everyKey(*w)});
    }

    for (const Walked& app : walked) {
        SCOPED_TRACE(app.app.toStdString());
        QHash<int, int> checked; // kind → items checked
        for (const TakenKey& k : app.keys) {
            const bool nodeOfNeeS = app.app.startsWith(QLatin1String("nees"));
            const bool document = k.kind == ntLeaf || k.kind == ntSTFLeaf || (nodeOfNeeS && k.kind == ntPhysicsFile);
            const bool study = k.kind == ntSTFCompositeSection || k.kind == ntSTFSection;
            // Only a NeeS application keys its folders.
            const bool neesFolder = app.app == QLatin1String("nees") && k.kind == ntPhysicsFolder;
            if (!document && !study && !neesFolder) continue;
            const QStringList f = k.key.split(QLatin1Char('|'));
            ASSERT_EQ(f.size(), 8) << k.tree.toStdString() << " " << k.item.toStdString() << ": "
                                   << k.key.toStdString();
            const std::string where =
                (k.tree + " kind " + QString::number(k.kind) + " " + k.item + ": " + k.key).toStdString();
            EXPECT_FALSE(f[0].isEmpty()) << where; // kind
            EXPECT_FALSE(f[1].isEmpty()) << where; // application number
            EXPECT_FALSE(f[2].isEmpty()) << where; // sequence
            if (!neesFolder) {
                EXPECT_FALSE(f[4].isEmpty()) << where; // leaf or study
            }
            if (!k.deletion) {
                EXPECT_FALSE(f[5].isEmpty()) << where; // path
            }
            if (k.kind != ntSTFSection) {
                EXPECT_FALSE(f[3].isEmpty()) << where; // section
            }
            ++checked[k.kind];
        }
        if (app.app == QLatin1String("nees")) {
            EXPECT_GE(checked.value(ntPhysicsFile), 6);
            EXPECT_GE(checked.value(ntPhysicsFolder), 2);
        } else if (app.app == QLatin1String("nees-sequence")) {
            EXPECT_GE(checked.value(ntPhysicsFile), 4);
        } else {
            EXPECT_GE(checked.value(ntLeaf), 20);
            EXPECT_GE(checked.value(ntSTFCompositeSection), 3);
            EXPECT_GE(checked.value(ntSTFSection), 3);
            EXPECT_GE(checked.value(ntSTFLeaf), 4);
        }
    }
}

} // namespace reviewitemkeytest
