// The current view as the user meets it, row by row, on generated applications of three regions
// with every lifecycle operation: expanded through the view as the navigation pane expands it,
// a section opened before a filter, the filter set, another section opened under the filter, the
// filter cleared. Every step is written out as the rows the view shows (with their texts,
// pictures and lifecycle states) and compared with the recorded view of
// tests/trees/data/current-view-<region>.txt, recorded from the straightforward row-by-row
// build; a change in how the view is built must not change a single row.
//
// CORVANE_RECORD_VIEWS=1 writes the files anew instead of comparing (only when the view is
// meant to change).

#include "support/SampleApplicationRead.h"
#include "support/TestParse.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ViewCase {
    const char* region;
    const char* version;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class CurrentViewSnapshot : public ::testing::TestWithParam<ViewCase> { };

struct Viewer {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TDocumentHub hub;
    TTreeHost host{&hub};
    TVirtualStringTree tree;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());

    explicit Viewer(const QString& folder)
    {
        hub.Replace(parse.Shared());
        parse.ReadApplicationFolder(folder);
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
        tree.setObjectName("VSTeCTDTOC");
        tree.SetDisplay(display);
        tree.resize(500, 700);
        testsupport::FillAndFilterOnExpansion(tree, host, parse.Document(), display.get());
        AddApplicationToTreeView(parse.Document(), &tree, nullptr);
    }

    // Lets whatever the view still builds in the background come to its end.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        do QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        while (IsTreeFilling(&tree) && t.elapsed() < 60000);
        ASSERT_FALSE(IsTreeFilling(&tree));
    }

    QString row(const QModelIndex& i, int depth)
    {
        TVirtualNode* n = tree.NodeOfViewIndex(i);
        if (!n) return QStringLiteral("?");
        const bool expanded = tree.isExpanded(i);
        QString parts;
        for (const TTextPart& p : display->GetPaint(&tree, n, false, false).Parts) parts += p.Text;
        const TLeafInfo* leaf = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        return QStringLiteral("%1%2 [%3/%4%5]%6%7")
            .arg(QString(depth * 2, QLatin1Char(' ')), display->GetText(&tree, n))
            .arg(display->GetStateImageIndex(&tree, n, expanded))
            .arg(display->GetImageIndex(&tree, n, expanded))
            .arg(leaf ? QStringLiteral(" status %1").arg(leaf->Status) : QString())
            .arg(parts.isEmpty() ? QString() : QStringLiteral(" {") + parts + QLatin1Char('}'))
            .arg(expanded ? QStringLiteral(" +") : QString());
    }

    // The rows on screen: top to bottom through every expanded node.
    QStringList screenRows()
    {
        QStringList rows;
        for (QModelIndex i = tree.model()->index(0, 0); i.isValid(); i = tree.indexBelow(i)) {
            int depth = 0;
            for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) ++depth;
            rows << row(i, depth);
        }
        return rows;
    }

    // Every row the view would show below `parent` once expanded, whatever is expanded now.
    void shownRows(const QModelIndex& parent, int depth, QStringList& rows)
    {
        QAbstractItemModel* m = tree.model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            rows << row(i, depth);
            shownRows(i, depth + 1, rows);
        }
    }

    QString step(const QString& title)
    {
        QStringList shown;
        shownRows({}, 0, shown);
        return QStringLiteral("== %1: on screen\n%2\n== %1: every shown row\n%3\n")
            .arg(title, screenRows().join(QLatin1Char('\n')), shown.join(QLatin1Char('\n')));
    }

    // The first child row of `parent` in the view whose node is a section with tag `prefix`...
    QModelIndex sectionRow(const QModelIndex& parent, const QString& prefix)
    {
        QAbstractItemModel* m = tree.model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            TVirtualNode* n = tree.NodeOfViewIndex(i);
            if (n && n->Data.NodeType == ntSection && n->Data.SectionInfo
                && n->Data.SectionInfo->TagName.startsWith(prefix))
                return i;
        }
        return {};
    }

    void expandAllBelow(const QModelIndex& i)
    {
        std::vector<TVirtualNode*> nodes;
        collect(i, nodes);
        for (TVirtualNode* n : nodes) tree.SetExpanded(n, true);
    }
    void collect(const QModelIndex& i, std::vector<TVirtualNode*>& nodes)
    {
        if (!i.isValid()) return;
        nodes.push_back(tree.NodeOfViewIndex(i));
        for (int r = 0; r < tree.model()->rowCount(i); ++r) collect(tree.model()->index(r, 0, i), nodes);
    }
};

} // namespace

TEST_P(CurrentViewSnapshot, EveryStepShowsTheRecordedRows)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(12, 900, GetParam().region, GetParam().version),
                                          dir.path(), options)
                    .ok);
    Viewer v(dir.path());
    ASSERT_GE(v.parse.ApplicationInfo->GetSubmissionCount(), 12);

    QString record;
    // Rows are looked up by their nodes each time: the view's indexes do not outlive a change.
    TVirtualNode* currentNode = v.tree.GetFirst()->FirstChild();
    ASSERT_EQ(currentNode->Data.NodeType, ntCurrent);
    v.tree.SetExpanded(v.tree.GetFirst(), true);
    v.tree.SetExpanded(currentNode, true);
    v.settle();
    record += v.step("current view expanded");
    auto current = [&] { return v.tree.ViewIndexOf(currentNode); };
    ASSERT_TRUE(current().isValid()) << record.toStdString();

    // A module-2 section opened before the filter.
    const QModelIndex m2 = v.sectionRow(current(), QStringLiteral("m2"));
    ASSERT_TRUE(m2.isValid()) << v.step("no module 2").toStdString();
    v.expandAllBelow(m2);
    record += v.step("module 2 opened");

    // Replace and delete operations and module 3 filtered, as the filter settings would ask.
    v.host.GlobalFilter.OperationReplaceFilter = true;
    v.host.GlobalFilter.OperationDeleteFilter = true;
    v.host.GlobalFilter.Module3Filter = true;
    v.host.GlobalFilter.Filtered = true;
    ASSERT_TRUE(DoAllFilters(v.host, &v.tree, 0, false));
    record += v.step("filtered");

    // Module 1 (or the first section there is) opened under the filter.
    QModelIndex later = v.sectionRow(current(), QStringLiteral("m1"));
    if (!later.isValid()) later = v.sectionRow(current(), QStringLiteral("m3"));
    ASSERT_TRUE(later.isValid());
    v.expandAllBelow(later);
    record += v.step("opened under the filter");

    v.host.GlobalFilter.OperationReplaceFilter = false;
    v.host.GlobalFilter.OperationDeleteFilter = false;
    v.host.GlobalFilter.Module3Filter = false;
    v.host.GlobalFilter.Filtered = false;
    ASSERT_TRUE(DoAllFilters(v.host, &v.tree, 0, false));
    record += v.step("filter cleared");

    const QString file =
        testsupport::SourceDir() + QStringLiteral("/tests/trees/data/current-view-%1.txt").arg(GetParam().region);
    testsupport::ExpectRecordedLines(file, record);
}

INSTANTIATE_TEST_SUITE_P(Regions, CurrentViewSnapshot,
                         ::testing::Values(ViewCase{"us", "3.3"}, ViewCase{"eu", "3.0.1"}, ViewCase{"jp", "1.0"}));
