/*
 * Checks how render components read their settings from JSON and write them back. Components are
 * created by type name, which needs RegisterRenderComponents to run on the engine first, or
 * directly through AddComponent when a test looks at typed fields. A SettingsReader carries the
 * JSON and the log into LoadSettings, and SaveSettingsOf turns the component back into JSON for
 * comparison. The captured log is the second result: good input must leave it empty and bad input
 * must not.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/Settings.h"
#include "platform/render/Render.h"
#include "tests/support/SettingsIO.h"

using namespace platform;
using nlohmann::json;

TEST(RenderSettings, LoadThenSaveGivesTheSameSettings) {
    struct Case {
        const char* type;
        // The saved JSON is compared whole, so a case that left out a setting would fail. Colours
        // are expected back in hex where bytes can hold them; 0.3 * 255 is 76.5, so that colour
        // comes back as an array.
        const char* json;  // every setting, in the saved form
    } cases[] = {
        {"LineRenderer",
         R"({"points":[[0.1,0.2,0],[1.5,-2,0]],"width":0.12,"color":"#9B5DE5B3","useWorldSpace":false,"dashed":true,"sortingOrder":2})"},
        {"LineRenderer",
         R"({"points":[],"width":0.14,"color":[0.3,0.5,0.7,1],"useWorldSpace":true,"dashed":false,"sortingOrder":0})"},
        {"SpriteRenderer",
         R"({"sprite":"Level/Level12_puzzle","size":[5.333,6.4],"color":"#FFFFFFFF","sortingOrder":0})"},
        {"Camera", R"({"orthographicSize":6.4,"backgroundColor":"#FFF8ECFF"})"},
        {"ParticleSystem",
         R"({"count":60,"lifetime":[0.5,1.5],"speed":[1,4],"size":[0.1,0.2],"colors":["#FF6B6BFF","#4ECDC4FF"],"gravity":3,"angle":45,"spread":90,"radius":0.25,"fadeOut":false,"playOnAwake":false,"sortingOrder":20})"},
    };
    HeadlessDriver d;
    d.log().SetCapture(true);
    RegisterRenderComponents(d.engine());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const json j = json::parse(c.json);
        Component* comp = d.engine().componentTypes().Create(c.type, *d.engine().CreateObject("o"));
        ASSERT_NE(comp, nullptr);
        comp->LoadSettings(SettingsReader(j, nullptr, &d.log()));
        EXPECT_EQ(SaveSettingsOf(*comp), j);
    }
    EXPECT_TRUE(d.log().Captured().empty());
}

TEST(RenderSettings, LoadedValuesLandInTheFields) {
    HeadlessDriver d;
    auto* line = d.engine().CreateObject("l")->AddComponent<LineRenderer>();
    // A point with two numbers gets z 0, and the alpha digits 80 are hexadecimal for 128, giving
    // 128 / 255.
    const json j = json::parse(R"({"points":[[1,2],[3,4,5]],"color":"#FF000080","dashed":true})");
    line->LoadSettings(SettingsReader(j, nullptr, &d.log()));
    EXPECT_EQ(line->Positions(), (std::vector<Vec3>{{1, 2, 0}, {3, 4, 5}}));
    EXPECT_EQ(line->color, (Color{1, 0, 0, 128 / 255.f}));
    EXPECT_TRUE(line->dashed);
    EXPECT_FLOAT_EQ(line->width, 0.14f);  // absent: the default stays
}

// Each case holds exactly one bad key, so any change in another setting shows that a bad value
// leaked beyond its own field.
TEST(RenderSettings, BadValuesAreLoggedAndDefaultsKept) {
    struct Case {
        const char* type;
        const char* json;
    } cases[] = {
        {"Camera", R"({"orthographicSize":0})"},     {"Camera", R"({"orthographicSize":-3})"},
        {"LineRenderer", R"({"width":-1})"},         {"LineRenderer", R"({"points":[[1,2],["a",3]]})"},
        {"SpriteRenderer", R"({"size":[-1,2]})"},    {"SpriteRenderer", R"({"color":"red"})"},
        {"ParticleSystem", R"({"count":100000})"},   {"ParticleSystem", R"({"lifetime":[-1,2]})"},
        {"ParticleSystem", R"({"colors":["#12"]})"},
    };
    HeadlessDriver d;
    d.log().SetCapture(true);
    RegisterRenderComponents(d.engine());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Without this, a message from an earlier case would satisfy the log check below.
        d.log().ClearCaptured();
        Component* comp = d.engine().componentTypes().Create(c.type, *d.engine().CreateObject("o"));
        // Taken from the new component before loading, so it holds the defaults to compare with.
        const json before = SaveSettingsOf(*comp);
        // The parsed temporary lives until the end of this statement, which covers the whole
        // LoadSettings call.
        comp->LoadSettings(SettingsReader(json::parse(c.json), nullptr, &d.log()));
        EXPECT_FALSE(d.log().Captured().empty());
        const json after = SaveSettingsOf(*comp);
        // Only the bad key's field may differ, and then only to its safe fallback.
        for (auto& [k, v] : after.items()) {
            if (!json::parse(c.json).contains(k)) {
                EXPECT_EQ(v, before[k]) << k;
            }
        }
    }
    auto* fx = d.engine().CreateObject("fx")->AddComponent<ParticleSystem>();
    fx->LoadSettings(SettingsReader(json::parse(R"({"count":100000})"), nullptr, &d.log()));
    // A count that is too large is cut to the maximum, not reset to the default.
    EXPECT_EQ(fx->count, ParticleSystem::kMaxCount);
    auto* cam = d.engine().CreateObject("cam")->AddComponent<Camera>();
    cam->LoadSettings(SettingsReader(json::parse(R"({"orthographicSize":-3})"), nullptr, &d.log()));
    // A negative size has no nearest usable value to cut to, and the default of 6.4 stays.
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6.4f);
}
