/*
 * Tests JSON parsing under size and depth limits, and the number readers that turn a parsed value
 * into a C++ type only if it fits. Refusals come back as results, not exceptions: ParseJson and
 * ReadJsonFile give an error text, the number functions give nullopt, and SettingsReader falls
 * back to the caller's default and writes a log line. The depth check works on the raw text before
 * any tree is built, so it also decides for text that is not valid JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/TempDir.h"

using platform::JsonLimits;
using platform::ParseJson;

namespace {

// Gives depth opening characters followed by as many closing ones. With braces the result is not
// valid JSON beyond one level, as the keys are missing, but it is enough for the depth scan.
std::string Nested(int depth, char open = '[', char close = ']') {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
}

}  // namespace

TEST(BoundedJson, LimitsRefuseWithAReasonAndNeverThrow) {
    const JsonLimits limits{.maxBytes = 4096, .maxDepth = 8};
    struct Case {
        std::string text;
        bool ok;
        const char* errorHas;
    };
    // Depth counts arrays and objects alike, and exactly 8 still passes. The keys "a" to "h" open
    // eight objects and the empty one inside "h" is the ninth. In the string case, "\\" is an
    // escaped backslash, so the quote after it does end the string. The padded case is 5001 bytes
    // of otherwise valid JSON, so size alone refuses it.
    const Case cases[] = {
        {R"({"a": [1, {"b": 2}]})", true, ""},
        {Nested(8), true, ""},
        {Nested(9), false, "deeper than 8"},
        {std::string(5, '{') + "}}}}}", false, ""},  // not valid JSON: the parser says why
        {R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{}}}}}}}}})", false, "deeper than 8"},
        // Brackets inside strings, also after escaped quotes, are text, not nesting.
        {R"(["[[[[[[[[[[[[", "\"[[[[[[[[[[", "\\"])", true, ""},
        {std::string(5000, ' ') + "1", false, "more than the limit of 4096"},
        {"{\"a\": 1,}", false, "parse error"},
        {"", false, "parse error"},
        {"[1] [2]", false, "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        platform::JsonResult r = ParseJson(c.text, limits);
        EXPECT_EQ(static_cast<bool>(r), c.ok) << r.error;
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.errorHas), std::string::npos) << r.error;
            // A refusal leaves no partial tree behind.
            EXPECT_TRUE(r.value.is_null());
        }
    }
}

TEST(BoundedJson, HugeNestingIsRefusedBeforeAnythingIsBuilt) {
    // Deep enough to overflow the stack of any recursive walk over the tree.
    const std::string deep = Nested(500000, '{', '}');
    // The byte limit is raised to the text's own million bytes, so that depth is the reason for
    // the refusal.
    platform::JsonResult r = ParseJson(deep, {.maxBytes = deep.size(), .maxDepth = 64});
    EXPECT_FALSE(r);
    EXPECT_EQ(platform::JsonDepth(deep, 64), 65);  // the scan stops once past the limit
    EXPECT_EQ(platform::JsonDepth(Nested(3), 100), 3);
}

TEST(BoundedJson, FileThatIsNotARegularFileIsRefusedWithItsPath) {
    TempDir dir;
    std::filesystem::create_directory(dir / "settings.json");
    platform::JsonResult r = platform::ReadJsonFile(dir / "settings.json");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, (dir / "settings.json").string() + " is not a regular file");

    platform::JsonResult missing = platform::ReadJsonFile(dir / "none.json");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find((dir / "none.json").string()), std::string::npos);
}

TEST(BoundedJson, CheckedNumbers) {
    using nlohmann::json;
    struct Case {
        json value;
        std::optional<int> asInt;  // within [-5, 100]
    };
    // A whole number may be stored as a float, so 3.0 reads as 3. The largest uint64 must be
    // compared before any cast: as a signed value it would become -1, which lies inside the range.
    // Strings, booleans and null are not converted.
    const Case cases[] = {
        {json(3), 3},
        {json(3.0), 3},
        {json(-5), -5},
        {json(100u), 100},
        {json(101), std::nullopt},
        {json(-6), std::nullopt},
        {json(3.5), std::nullopt},
        {json(1e300), std::nullopt},
        {json(-1e300), std::nullopt},
        {json(18446744073709551615u), std::nullopt},
        {json("3"), std::nullopt},
        {json(true), std::nullopt},
        {json(nullptr), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(platform::JsonInt(c.value, -5, 100), c.asInt);
    }
    // The overload with a key gives nullopt for an absent key and for a value that is not an
    // object, so callers need not check either first.
    EXPECT_EQ(platform::JsonInt(json{{"n", 7}}, "n", 0, 10), 7);
    EXPECT_EQ(platform::JsonInt(json{{"n", 7}}, "m", 0, 10), std::nullopt);
    EXPECT_EQ(platform::JsonInt(json::array({7}), "n", 0, 10), std::nullopt);
    EXPECT_EQ(platform::JsonInt64(json(INT64_MIN), INT64_MIN, 0), INT64_MIN);
    // The int64 maximum is about 9.22e18. Casting a larger double is undefined in C++, so the
    // range has to be tested on the double itself.
    EXPECT_EQ(platform::JsonInt64(json(9.3e18), INT64_MIN, INT64_MAX), std::nullopt);  // above int64's top
    EXPECT_EQ(platform::JsonNumber(json(0.5), 0, 1), 0.5);
    EXPECT_EQ(platform::JsonNumber(json(1.5), 0, 1), std::nullopt);
    EXPECT_EQ(platform::JsonNumber(json("0.5"), 0, 1), std::nullopt);
}

TEST(SettingsNumbers, OutOfRangeNumbersReadAsTheDefaultWithALogLine) {
    using nlohmann::json;
    platform::Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    // "neg" is one below the smallest 32-bit int, and 1e300 is finite as a double but too large
    // for a float.
    const json j = {{"big", 1e300},     {"huge", 18446744073709551615u},
                    {"half", 2.5},      {"neg", -2147483649.0},
                    {"ok", 7},          {"whole", 7.0},
                    {"vec", {1, 1e300}}};
    platform::SettingsReader s(j, nullptr, &log);
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
    };
    // The same value can fit one type and not the other: "huge" and "half" are valid floats but
    // fall back to -1 as ints.
    const Case cases[] = {
        {"big", -1, -1}, {"huge", -1, 1.8446744e19f}, {"half", -1, 2.5f}, {"neg", -1, -2147483649.f}, {"ok", 7, 7},
        {"whole", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.Int(c.key, -1), c.asInt);
        EXPECT_FLOAT_EQ(s.Float(c.key, -1), c.asFloat);
    }
    // One bad element rejects the whole vector: x is the default 9, not the valid 1 from the list.
    EXPECT_EQ(s.Vector("vec", {9, 9, 9}).x, 9);
    // Int and Float each log in their own words, so the two reads of "big" leave two different
    // lines.
    EXPECT_TRUE(log.HasLine("setting 'big' is not a whole number; using its default"));
    EXPECT_TRUE(log.HasLine("setting 'big' is not a number; using its default"));
}
