/*
 * Checks that a code is turned into its display text by exact, case-sensitive match, with the code
 * itself as fallback.
 */
#include "foundation/ApplicationInfo.h"
#include "foundation/DisplayLookups.h"

#include <gtest/gtest.h>

TEST(DisplayByCode, FirstExactCodeWinsElseTheCodeItself)
{
    TSubmissionType a{"fdast1", "Original Application"};
    TSubmissionType b{"FDAST1", "upper"};
    TSubmissionType c{"fdast1", "second"};
    // The null entry must be skipped; a precedes c, so "second" never wins.
    const QList<TSubmissionType*> list{nullptr, &b, &a, &c};
    EXPECT_EQ(GetDisplayByCode("fdast1", list), "Original Application");
    EXPECT_EQ(GetDisplayByCode("FDAST1", list), "upper");
    EXPECT_EQ(GetDisplayByCode("fdast9", list), "fdast9");
    EXPECT_EQ(GetDisplayByCode("x", QList<TSubmissionType*>{}), "x");
}
