// The tree's column is as wide as the widest text of the rows on screen, measured in the tree's
// font: a new font (or a new text) gives the column its new width.

#include "trees/VirtualTree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <map>

namespace row_width_test {

namespace {

// Each node's text as the test sets it.
class TextTable : public TTreeDisplay {
public:
    QString GetText(TVirtualStringTree*, TVirtualNode* n) override { return texts[n]; }
    std::map<const TVirtualNode*, QString> texts;
};

struct Shown {
    std::shared_ptr<TextTable> display = std::make_shared<TextTable>();
    TVirtualStringTree tree;

    explicit Shown(const QStringList& rows)
    {
        tree.SetDisplay(display);
        for (const QString& text : rows) display->texts[tree.AddChild(nullptr)] = text;
        tree.resize(300, 400);
        tree.show();
        QApplication::processEvents();
    }
    int column()
    {
        QApplication::processEvents();
        return tree.header()->sectionSize(0);
    }
};

} // namespace

TEST(RowWidth, TheColumnFollowsTheFontAndTheTexts)
{
    const QString wide = QStringLiteral("The widest row of the tree, with a long caption");
    Shown shown({QStringLiteral("short"), wide, QStringLiteral("another short row")});
    const QFont small = shown.tree.font();
    const int before = shown.column();
    EXPECT_GE(before, QFontMetrics(small).horizontalAdvance(wide));

    struct Step {
        const char* name;
        std::function<void()> change;
        QString widest; // the widest text afterwards
    };
    QFont large = small;
    large.setPointSizeF(small.pointSizeF() * 3);
    TVirtualNode* first = shown.tree.GetFirst();
    const QString wider = wide + QStringLiteral(" and a few more words at its end");
    const Step steps[] = {
        {"a font three times as large", [&] { shown.tree.setFont(large); }, wide},
        {"a longer text in the first row",
         [&] {
             shown.display->texts[first] = wider;
             shown.tree.RepaintNode(first);
             shown.tree.doItemsLayout();
         },
         wider},
        {"the font as it was", [&] { shown.tree.setFont(small); }, wider},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        const int width = shown.column();
        const int text = QFontMetrics(shown.tree.font()).horizontalAdvance(s.widest);
        EXPECT_GE(width, text) << "the widest text fits";
        // The rest of a row beside its text: its pictures and margins, the same in every step.
        EXPECT_EQ(width - text, before - QFontMetrics(small).horizontalAdvance(wide));
    }
}

} // namespace row_width_test
