#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"

using platform::Random;

// The values of a seed are pinned: a replay (or the same particles) on another front end, built
// with another standard library, needs the very same numbers.
TEST(Random, TheSameSeedGivesTheSameNumbersEverywhere) {
    Random r;
    for (int expected : {340, 37, 330, 924}) EXPECT_EQ(r.Range(0, 1000), expected);
    for (float expected : {0.644800603f, 0.0771731138f, 0.807072282f}) EXPECT_FLOAT_EQ(r.Value(), expected);
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Range(-5, 5), b.Range(-5, 5));
}

TEST(Random, RangesHoldTheirBounds) {
    Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        seen.insert(v);
        const float f = r.Value();
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
        const float g = r.Range(-2.f, 2.f);
        ASSERT_GE(g, -2.f);
        ASSERT_LE(g, 2.f);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(9, 2), 9);
    // The widest range does not overflow.
    const int wide = r.Range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}
