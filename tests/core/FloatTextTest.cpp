#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/FloatText.h"

namespace {

struct Case {
    float value;
    const char* text;
};

// The texts are what a reader of a log or a saved prefab expects: the shortest decimal that
// reads back as the same float, never the widened double.
TEST(FloatText, ShortestRoundTrip) {
    const Case cases[] = {{2.5f, "2.5"},
                          {0.1f, "0.1"},
                          {-0.35f, "-0.35"},
                          {1.2f, "1.2"},
                          {0.f, "0"},
                          {100.f, "100"},
                          {1e-7f, "1e-07"},
                          {3.4028235e38f, "3.4028235e+38"},
                          {0.33333334f, "0.33333334"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::FloatText(c.value), c.text);
        EXPECT_EQ(std::strtof(platform::FloatText(c.value).c_str(), nullptr), c.value);
    }
}

TEST(FloatText, ShortDoubleIsTheDecimalNotTheWidenedFloat) {
    EXPECT_EQ(platform::ShortDouble(0.1f), 0.1);
    EXPECT_NE(static_cast<double>(0.1f), 0.1);
    EXPECT_EQ(platform::ShortDouble(0.3f), 0.3);
    EXPECT_TRUE(std::isinf(platform::ShortDouble(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(platform::ShortDouble(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
