#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/core/JsonSteps.h"

using platform::JsonLimits;
using platform::JsonSteps;
using State = JsonSteps::State;
using nlohmann::json;

namespace {

// Equal trees with equal number kinds (nlohmann's == holds 1 and 1.0 equal); floats bit for bit.
bool Same(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt)
            if (it.key() != jt.key() || !Same(it.value(), jt.value())) return false;
        return true;
    }
    return a == b;
}

// Reads `text` in steps of `bytes`; the state at the end and how many steps said Reading.
State ReadAll(JsonSteps& r, size_t bytes, int* readingSteps = nullptr) {
    State s;
    int n = 0;
    while ((s = r.Step(bytes)) == State::Reading) ++n;
    if (readingSteps) *readingSteps = n;
    return s;
}

}  // namespace

// Whatever it reads is what ParseJson gives; whatever it cannot vouch for it leaves to ParseJson.
TEST(JsonSteps, DoneMeansTheSameTreeAsParseJsonAndNothingInvalidIsDone) {
    const JsonLimits limits{.maxBytes = 4096, .maxDepth = 4};
    struct Case {
        std::string text;
        State want;
    };
    const Case cases[] = {
        {R"({"a": 1, "b": [1, -2, 3.5, -0, -0.0, 1e3, 1E-3, 0.1, true, false, null], "c": {"d": "x\"y\\z\/\n\t\b\f\r"}})",
         State::Done},
        {" [ ] ", State::Done},
        {"{}", State::Done},
        {"\"just a text\"", State::Done},
        {"  42\n", State::Done},
        {"-7", State::Done},
        {"123456789012345678", State::Done},   // 18 digits: unsigned
        {R"({"a": 1, "a": 2})", State::Done},  // the last one counts
        {"[1.7976931348623157e308, 4.9e-324, 123456.789e-2]", State::Done},
        {"[[[[1]]]]", State::Done},               // depth 4, the limit
        {"[[[[[1]]]]]", State::Unsure},           // deeper: refused by ParseJson
        {"12345678901234567890", State::Unsure},  // 20 digits: nlohmann's to read
        {R"({"a": "\u00e9"})", State::Unsure},
        {"\"caf\xc3\xa9\"", State::Unsure},
        {"[\"a\x80\"]", State::Unsure},     // a lone continuation byte: not even UTF-8
        {"\xef\xbb\xbf{}", State::Unsure},  // a byte-order mark
        {"\"tab\there\"", State::Unsure},   // a raw control character
        {"[1,]", State::Unsure},
        {R"({"a" 1})", State::Unsure},
        {"{\"a\": 1}}", State::Unsure},
        {"[1] [2]", State::Unsure},
        {"01", State::Unsure},
        {"1.", State::Unsure},
        {"-", State::Unsure},
        {".5", State::Unsure},
        {"1e", State::Unsure},
        {"[1e999]", State::Unsure},  // too large for a double: nlohmann refuses it
        {"nul", State::Unsure},
        {"[", State::Unsure},
        {"{\"a\": 1, }", State::Unsure},
        {"[1}", State::Unsure},
        {"", State::Unsure},
        {std::string(5000, ' ') + "1", State::Unsure},  // past maxBytes
    };
    for (const Case& c : cases) {
        const platform::JsonResult reference = platform::ParseJson(c.text, limits);
        for (size_t bytes : {size_t(1), size_t(5), c.text.size() + 1}) {
            SCOPED_TRACE(c.text.substr(0, 60) + " in steps of " + std::to_string(bytes));
            JsonSteps r(c.text, limits);
            EXPECT_EQ(ReadAll(r, bytes), c.want);
            if (c.want != State::Done) continue;
            ASSERT_TRUE(reference) << reference.error;
            const json value = r.TakeValue();
            EXPECT_TRUE(Same(value, reference.value)) << value.dump() << " vs " << reference.value.dump();
        }
    }
}

// A level-sized document of outline numbers, as the level tool writes it, read a slice at a time.
TEST(JsonSteps, ALevelSizedTextTakesManyStepsAndComesOutExact) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(-12, 12);
    json level = {{"name", "Level2"}, {"components", {{{"type", "LevelController"}, {"minLength", 3.25}}}}};
    json paths = json::array();
    for (int k = 0; k < 40; ++k) {
        json path = json::array();
        for (int i = 0; i < 50; ++i) path.push_back({coord(rng), coord(rng)});
        paths.push_back(std::move(path));
    }
    level["children"] = {{{"name", "Target"}, {"components", {{{"type", "PolygonCollider2D"}, {"paths", paths}}}}}};
    const std::string text = level.dump(1);
    ASSERT_GT(text.size(), 40000u);

    JsonSteps r(text, {.maxBytes = 1 << 20});
    int reading = 0;
    ASSERT_EQ(ReadAll(r, 4096, &reading), State::Done);
    EXPECT_GE(reading, static_cast<int>(text.size() / 4096) - 1);  // one slice per 4 KB, not all at once
    EXPECT_TRUE(Same(r.TakeValue(), platform::ParseJson(text, {.maxBytes = 1 << 20}).value));
}
