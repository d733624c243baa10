#include "foundation/TextAddressMemo.h"

#include <gtest/gtest.h>

// An answer is found only for the very text it was kept for: an equal text elsewhere, a text
// changed since, or one whose slot was taken by another is asked about afresh.
TEST(TextAddressMemo, FindsOnlyTheTextItKeptTheAnswerFor)
{
    TextAddressMemo<int, 4> memo;
    const QString a = QStringLiteral("operation").toLower(); // a buffer of its own
    memo.insert(a, 1);
    const QString sameBuffer = a;
    ASSERT_NE(memo.find(sameBuffer), nullptr);
    EXPECT_EQ(*memo.find(sameBuffer), 1);

    const QString equalElsewhere = QString::fromLatin1("operation");
    EXPECT_EQ(memo.find(equalElsewhere), nullptr) << "found by address, never by content";

    QString changed = a;
    changed[0] = QLatin1Char('O'); // copied on write: the kept text is left as it was
    EXPECT_EQ(memo.find(changed), nullptr);
    EXPECT_EQ(*memo.find(a), 1);

    // The kept text holds its buffer: the address is not given to another text meanwhile.
    {
        QString temporary = QString::fromLatin1("temporary text");
        memo.insert(temporary, 2);
    }
    for (int i = 0; i < 100; ++i) {
        const QString other = QString::number(i) + QStringLiteral(" other text");
        const int* found = memo.find(other);
        EXPECT_TRUE(!found || *found != 2) << "a new text took the address of one still kept";
    }

    // Many texts in few slots: whatever is found is the answer given for that text.
    std::vector<QString> texts;
    for (int i = 0; i < 50; ++i) {
        texts.push_back(QString::number(i).repeated(3));
        memo.insert(texts.back(), i);
    }
    for (int i = 0; i < 50; ++i) {
        if (const int* found = memo.find(texts[std::size_t(i)])) {
            EXPECT_EQ(*found, i);
        }
    }
    EXPECT_NE(memo.find(texts.back()), nullptr) << "the last one given is kept";

    memo.clear();
    EXPECT_EQ(memo.find(texts.back()), nullptr);
    EXPECT_EQ(memo.find(a), nullptr);
}

// The answer is worked out again whenever the text differs from the last one asked about, by
// content, whichever copy of it is given; the first question, even about an empty text, is
// always worked out.
TEST(LastTextMemo, WorksOutTheAnswerOnceForTheSameTextInARow)
{
    LastTextMemo<QString> memo;
    int made = 0;
    const auto upper = [&made](const QString& text) {
        ++made;
        return text.toUpper();
    };
    struct Step {
        QString text;
        const char* answer;
        int made; // in all, after the step
    };
    const Step steps[] = {
        {QString(), "", 1},
        {QString(), "", 1},
        {QStringLiteral("a/b"), "A/B", 2},
        {QString::fromLatin1("a/b"), "A/B", 2}, // the same text in another buffer
        {QStringLiteral("a/c"), "A/C", 3},
        {QStringLiteral("a/b"), "A/B", 4},
        {QStringLiteral(""), "", 5},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(memo.get(step.text, upper), QString::fromLatin1(step.answer)) << qPrintable(step.text);
        EXPECT_EQ(made, step.made) << qPrintable(step.text);
    }
}
