#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/core/Decimal.h"

using platform::QuickDecimal;

namespace {

// Same value bit for bit (tells -0 from 0).
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The compiler's own reading of each literal is the reference. std::strtod is checked as well:
// in the browser edition it goes through the quick path first.
TEST(QuickDecimal, ExactWhereItAnswersAndStrtodAgrees) {
    struct Case {
        const char* text;
        double value;
        size_t length;  // characters strtod takes
        bool quick;     // the quick path answers
    };
    const Case cases[] = {
        {"0.1", 0.1, 3, true},
        {"-1.2345678", -1.2345678, 10, true},
        {"4.35,", 4.35, 4, true},
        {"-0", -0.0, 2, true},
        {"0e999", 0.0, 5, true},
        {"000123.4500", 123.45, 11, true},
        {"1.", 1.0, 2, true},
        {".5]", 0.5, 2, true},
        {"+7", 7.0, 2, true},
        {"1e22", 1e22, 4, true},
        {"-2.5E-3}", -2.5e-3, 7, true},
        {"9007199254740992", 9007199254740992.0, 16, true},               // 2^53
        {"9007199254740993", 9007199254740992.0, 16, false},              // 2^53 + 1: rounds, strtod's job
        {"1e23", 1e23, 4, false},                                         // 10^23 is no exact double
        {"1234567890123456789012", 1234567890123456789012.0, 22, false},  // 22 digits
        {"0.000000000000000000000001", 1e-24, 26, false},
        {"1.7976931348623157e308", 1.7976931348623157e308, 22, false},
        {"4.9e-324", 4.9e-324, 8, false},
        {"1e", 1.0, 1, false},  // no exponent digits: strtod stops before the 'e'
        {"1e+", 1.0, 1, false},
        {"0x10", 16.0, 4, false},
        {" 2", 2.0, 2, false},
        {"inf", INFINITY, 3, false},
        {".", 0.0, 0, false},
        {"-", 0.0, 0, false},
        {"", 0.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* stop = nullptr;
        const double viaStrtod = std::strtod(c.text, &stop);
        EXPECT_TRUE(SameBits(viaStrtod, c.value)) << viaStrtod;
        EXPECT_EQ(static_cast<size_t>(stop - c.text), c.length);
        double quick = 12345;
        const char* end = nullptr;
        EXPECT_EQ(QuickDecimal(c.text, quick, end), c.quick);
        if (c.quick) {
            EXPECT_TRUE(SameBits(quick, c.value)) << quick;
            EXPECT_EQ(end, c.text + c.length);
        } else {
            EXPECT_EQ(quick, 12345);  // untouched
        }
    }
}

// Numbers of every shape the level tool and hand-written settings give, against strtod.
TEST(QuickDecimal, AgreesWithStrtodOnRandomDecimals) {
    std::mt19937 rng(7);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
        return s;
    };
    int answered = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string t = rng() % 3 == 0 ? "-" : "";
        t += digits(static_cast<int>(rng() % 12));
        if (rng() % 4 != 0) t += "." + digits(static_cast<int>(rng() % 14));
        if (rng() % 5 == 0) t += (rng() % 2 ? "e" : "E-") + std::to_string(rng() % 30);
        double quick;
        const char* end;
        if (!QuickDecimal(t.c_str(), quick, end)) continue;
        ++answered;
        char* stop;
        const double reference = std::strtod(t.c_str(), &stop);
        ASSERT_TRUE(SameBits(quick, reference)) << t << ": " << quick << " vs " << reference;
        ASSERT_EQ(end, stop) << t;
    }
    EXPECT_GT(answered, 150000);  // the shapes above are mostly the quick path's
}
