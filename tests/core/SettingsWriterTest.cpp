// Typed settings writes store the same JSON kinds a JSON value would, and mix with raw values.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Settings.h"

using nlohmann::json;
using platform::SettingsWriter;

TEST(SettingsWriter, TypedWritesKeepTheJsonKindOfTheValue) {
    json j = json::object();
    SettingsWriter w(j, nullptr);
    const std::string text = "hello";
    const std::vector<std::string> list{"a", "b"};
    w.Set("b", true);
    w.Set("i", -3);
    // 2^63 is one more than the largest int64_t, so it survives only if it is stored as unsigned.
    w.Set("u", static_cast<uint64_t>(1) << 63);
    // int8_t is a character type in C++, so this guards against the value being stored as anything
    // but the number -7.
    w.Set("c", static_cast<int8_t>(-7));
    w.Set("f", 0.1f);
    w.Set("d", 0.1);
    w.Set("s", text);
    w.Set("l", "literal");
    w.Set("v", list);
    w.Set("raw", json::array({1, 2}));
    w.SetVector("p", {1, 2, 3});
    w.SetColour("k", {0.5f, 0.25f, 1, 1});
    const json want = {{"b", json(true)},
                       {"i", json(-3)},
                       {"u", json(static_cast<uint64_t>(1) << 63)},
                       {"c", json(static_cast<int8_t>(-7))},
                       {"f", json(0.1f)},
                       {"d", json(0.1)},
                       {"s", json(text)},
                       {"l", json("literal")},
                       {"v", json(list)},
                       {"raw", json::array({1, 2})},
                       {"p", json::array({1.f, 2.f, 3.f})},
                       {"k", json::array({0.5f, 0.25f, 1.f, 1.f})}};
    EXPECT_EQ(j, want);
    // The json comparison above treats equal numbers of different kinds as equal, so the kinds
    // need their own checks. is_number_integer is also true for unsigned values, hence the second
    // condition.
    for (const char* k : {"i", "c"}) EXPECT_TRUE(j[k].is_number_integer() && !j[k].is_number_unsigned()) << k;
    EXPECT_TRUE(j["u"].is_number_unsigned());
    EXPECT_TRUE(j["f"].is_number_float());
    // 0.1f widens to about 0.100000001, which differs from the double 0.1. Going through decimal
    // text could give the latter.
    EXPECT_EQ(j["f"].get<double>(), static_cast<double>(0.1f));  // widened, not reparsed
}
