// Leaf titles far longer than a row in a generated application: the row of the current view and
// of the sequence tree shows the start of the title, cut with an ellipsis, while the leaf record
// keeps the whole title. Titles of several lines (the reader joins a leaf's lines) show their
// first line.

#include "parsing/ParseModule.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace long_title_rows_test {

namespace {

// An application with leaf titles around and far beyond the shown length is generated on disk,
// read back and opened in the two kinds of tree. Opened joins the parsed document, hub, host,
// display and tree; the test then fills one node that loads on expansion and finds the leaves by
// ID. The row text is read through the tree's model and the title through the leaf record, so the
// cut text and the whole one are checked separately. A second test runs the cutting rules on plain
// strings without a tree.
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";

struct TitleCase {
    const char* id;
    QString title;
    // Only the start is compared because the row may show more text after the title.
    QString row; // what the row starts with
    bool cut;
};

QString longTitle() { return "Start of a long title " + QString(2'000'000, QChar('x')); }

QList<TitleCase> titleCases()
{
    // These cases sit on the limit: a title of exactly kShownTitleLength stays whole, one
    // character more is cut. The lead-in of the long title is 22 characters, so kShownTitleLength
    // - 22 of its "x" remain before the ellipsis.
    const QString exact = QString(kShownTitleLength, QChar('e'));
    return {
        {"plain", "An ordinary title", "An ordinary title", false},
        {"exact", exact, exact, false},
        {"long", longTitle(), "Start of a long title " + QString(kShownTitleLength - 22, QChar('x')) + QChar(0x2026),
         true},
        {"longer", QString(kShownTitleLength + 1, QChar('z')), QString(kShownTitleLength, QChar('z')) + QChar(0x2026),
         true},
    };
}

// The order of the members matters, since they are built from top to bottom: the environment
// variable is set before the parse is made, the host needs the hub, and the display needs the host
// and the parse.
struct Opened {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TDocumentHub hub;
    TTreeHost host{&hub};
    TVirtualStringTree tree;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());

    Opened(const QString& folder, const char* treeName)
    {
        parse.ReadApplicationFolder(folder);
        hub.Replace(parse.Shared());
        tree.setObjectName(treeName);
        tree.SetDisplay(display);
    }

    // Walk visits the whole tree, and the check on found keeps the first match. The result is null
    // while the leaf's node has not been filled in.
    TVirtualNode* find(const QString& id)
    {
        TVirtualNode* found = nullptr;
        tree.Walk(nullptr, [&](TVirtualNode* n) {
            if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id) found = n;
        });
        return found;
    }
    // What the view is given to draw.
    QString row(TVirtualNode* n) { return tree.Model()->data(tree.Model()->IndexOf(n), Qt::DisplayRole).toString(); }
};

} // namespace

TEST(LongTitleRows, RowsShowTheStartOfTheTitleAndTheRecordKeepsItWhole)
{
    const QList<TitleCase> cases = titleCases();
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    for (const TitleCase& c : cases) {
        ectdgen::LeafDescription l;
        l.id = c.id;
        l.section = kQos;
        l.title = c.title;
        l.file = QStringLiteral("m2/%1.pdf").arg(c.id);
        s0.leaves << l;
    }
    app.sequences = {s0};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(app, dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    for (const char* treeName : {"VSTeCTDTOC", "VSTeCTDSV"}) {
        SCOPED_TRACE(treeName);
        Opened o(dir.path(), treeName);
        TVirtualNode* lazy = nullptr;
        if (QString(treeName) == "VSTeCTDTOC") {
            AddApplicationToTreeView(o.parse.Document(), &o.tree, nullptr);
            // In the current view, the application's first child is the node whose contents are
            // loaded on expansion.
            lazy = o.tree.GetFirst()->FirstChild();
        } else {
            // For the sequence tree the same state is set up by hand: an application node, the
            // submission of sequence 0000 below it, and a loading node under that.
            TVirtualNode* appNode = o.tree.AddChild(nullptr);
            appNode->Data.NodeType = ntApplication;
            appNode->Data.AppInfo = o.parse.ApplicationInfo;
            lazy = o.tree.AddChild(appNode);
            lazy->Data.NodeType = ntSubmission;
            lazy->Data.SubmInfo = o.parse.ApplicationInfo->GetSubmissionBySequenceNum("0000");
            AddLoadingNode(&o.tree, lazy);
        }
        // The leaf nodes are made here, so looking for them any earlier would find nothing.
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, lazy, o.display.get()));
        for (const TitleCase& c : cases) {
            SCOPED_TRACE(c.id);
            TVirtualNode* n = o.find(c.id);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->Data.LeafInfo->title, c.title) << "the record keeps the whole title";
            const QString row = o.row(n);
            // The message is limited to 80 characters, since a row that was wrongly left whole
            // would print two million.
            EXPECT_TRUE(row.startsWith(c.row)) << row.left(80).toStdString();
            // The extra 200 leave room for what the row adds to the title.
            EXPECT_LE(row.size(), kShownTitleLength + 200) << "a row stays short";
            EXPECT_EQ(row.contains(QChar(0x2026)), c.cut);
            EXPECT_FALSE(row.contains(QChar('\n')));
            const QString hint = o.display->GetHint(&o.tree, n);
            EXPECT_LE(hint.size(), kShownTitleLength + 400) << "so does its tooltip";
        }
    }
}

TEST(LongTitleRows, ShownTitleTable)
{
    // Line breaks at the very start or end don't count as a cut, but one between two pieces of
    // text does. Outer blanks go only when the title is cut: "  Lead \n trail" becomes "Lead" and
    // an ellipsis, while "  padded  " stays as it is.
    const struct {
        QString title;
        QString shown;
    } cases[] = {
        {"", ""},
        {"  padded  ", "  padded  "}, // a title that is not cut is left as written
        {"\n  Title on the second line\n", "\n  Title on the second line\n"},
        {"One\r\nTwo", QString("One") + QChar(0x2026)},
        {QString("A") + QChar(QChar::LineSeparator) + "B", QString("A") + QChar(0x2026)},
        {"  Lead \n trail", QString("Lead") + QChar(0x2026)},
        {QString(kShownTitleLength + 1, QChar('y')), QString(kShownTitleLength, QChar('y')) + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.left(40).toStdString());
        EXPECT_EQ(ShownTitle(c.title), c.shown);
        // The two functions must agree: a title counts as cut exactly when its shown form differs
        // from it.
        EXPECT_EQ(IsTitleCut(c.title), c.shown != c.title);
    }
}

} // namespace long_title_rows_test
