/*
 * Checks that FreeBytesInHugeBlocks adds up the free memory in a Linux buddyinfo text, counting
 * the columns from the given order upwards and taking a block of order n as 2^n pages.
 */
#include "foundation/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

// 64 bits wide, because the first case expects 4154 MB, more than a 32-bit int can hold.
constexpr std::int64_t kMB = std::int64_t(1) << 20;

struct BuddyCase {
    const char* name;
    std::string_view text;
    int hugeOrder;
    std::int64_t expected;
};

// The free blocks of 2 MB (order 9 of 4 KB pages) and larger, summed over every zone listed.
TEST(HugePages, FreeBytesInHugeBlocksOfBuddyInfo)
{
    // The first number of a line is order 0, so eleven numbers end at order 10. In the first case
    // 43 blocks of 2 MB and 1017 of 4 MB make 4154 MB.
    const BuddyCase cases[] = {
        {"two zones, orders 9 and 10 counted",
         "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3\n"
         "Node 0, zone   Normal    219  62413  54801  23429  13961   3636   1716    494    180     42   1014\n",
         9, (1 + 42) * 2 * kMB + (3 + 1014) * 4 * kMB},
        {"fragmented: nothing at order 9 or above",
         "Node 0, zone   Normal  51234  40211  20001   9000   3000   1000    100     10      2      0      0\n", 9, 0},
        {"a larger huge order counts only its own blocks and above",
         "Node 0, zone   Normal      0      0      0      0      0      0      0      0      0      5      7\n", 10,
         7 * 4 * kMB},
        {"several nodes, no final line break",
         "Node 0, zone   Normal 0 0 0 0 0 0 0 0 0 2 0\nNode 1, zone   Normal 0 0 0 0 0 0 0 0 0 0 1", 9,
         2 * 2 * kMB + 1 * 4 * kMB},
        {"a line cut short counts what it lists", "Node 0, zone   Normal 1 1 1 1 1 1 1 1 1 3", 9, 3 * 2 * kMB},
        {"lines without a zone and a count that is not a number",
         "something else 1 2 3 4 5 6 7 8 9 10 11\nNode 0, zone   Normal 0 0 0 0 0 0 0 0 0 2 x3 5\n", 9, 2 * 2 * kMB},
        {"empty", "", 9, 0},
    };
    // With pages of 4096 bytes, order 9 means 512 pages, or 2 MB. At the count "x3" the line ends
    // early: the 2 blocks before it count, the 5 after it does not.
    for (const BuddyCase& c : cases) EXPECT_EQ(FreeBytesInHugeBlocks(c.text, c.hugeOrder, 4096), c.expected) << c.name;
}

} // namespace
