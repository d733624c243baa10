#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <QThread>

#include <vector>

namespace {

// The same name=value rules must hold whether a list is short (scanned) or long (indexed).
class StringListRules : public ::testing::TestWithParam<int> {
protected:
    // `filler` unrelated entries first, so long lists answer through their index.
    static StringList make(int filler, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
    {
        StringList list(cs);
        for (int i = 0; i < filler; ++i) list.add(QStringLiteral("filler-%1=v%1").arg(i));
        return list;
    }
};

TEST_P(StringListRules, FirstEntryOfANameWinsAndChangesKeepLookupsRight)
{
    const int filler = GetParam();
    StringList list = make(filler);
    list.add("m2-3=Quality Overall Summary");
    list.add("no equals sign");
    list.add("M2-3=second entry of the same name");
    list.add("m3=Quality");
    EXPECT_EQ(list.value("m2-3"), "Quality Overall Summary");
    EXPECT_EQ(list.value("M2-3"), "Quality Overall Summary") << "names ignore case";
    EXPECT_EQ(list.indexOfName("m3"), filler + 3);
    EXPECT_EQ(list.indexOfName("no equals sign"), -1);
    EXPECT_EQ(list.value("absent"), "");

    list.setValue("M2-3", "renamed");
    EXPECT_EQ(list.indexOfName("m2-3"), filler) << "replaced in place";
    EXPECT_EQ(list[filler], "M2-3=renamed");

    list.add("late=added after a lookup");
    EXPECT_EQ(list.value("late"), "added after a lookup");
    list.add("m3=a later duplicate");
    EXPECT_EQ(list.value("m3"), "Quality") << "a later duplicate does not win";

    list.insert(0, "front=inserted");
    EXPECT_EQ(list.indexOfName("m3"), filler + 4) << "indexes move with an insertion";
    list.removeAt(0);
    list.setValue("m2-3", "");
    EXPECT_EQ(list.value("m2-3"), "second entry of the same name") << "the next entry of the name comes forward";
    EXPECT_EQ(list.indexOfName("m3"), filler + 2);

    StringList copy = list;
    list.clear();
    EXPECT_EQ(list.value("m3"), "");
    EXPECT_EQ(copy.value("m3"), "Quality") << "a copy keeps its entries";
    copy.setValue("new", "appended");
    EXPECT_EQ(copy.nameAt(copy.count() - 1), "new");
}

TEST_P(StringListRules, CaseSensitiveListsKeepNamesApart)
{
    StringList list = make(GetParam(), Qt::CaseSensitive);
    list.add("Name=upper");
    list.add("name=lower");
    EXPECT_EQ(list.value("Name"), "upper");
    EXPECT_EQ(list.value("name"), "lower");
    EXPECT_EQ(list.value("NAME"), "");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, StringListRules, ::testing::Values(0, 200),
                         [](const auto& info) { return info.param ? std::string("Long") : std::string("Short"); });

TEST(StringList, ManyThreadsReadOneLongListAtOnce)
{
    StringList list;
    for (int i = 0; i < 2000; ++i) list.add(QStringLiteral("k%1=%1").arg(i));
    std::vector<QThread*> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.push_back(QThread::create([&list, &wrong, t] {
            for (int i = 0; i < 2000; ++i)
                if (list.value(QStringLiteral("K%1").arg(i)) != QString::number(i)) ++wrong[t];
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        th->wait();
        delete th;
    }
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
