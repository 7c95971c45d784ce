// The scenes take their layout from the settings files: a changed entry moves the object
// without a rebuild, and every entry of the shipped files names an object.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "app/SceneLayout.h"
#include "app/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {
// Sees only captured lines, so a test must switch capture on before the scenes are built. The
// prefix is enough because these messages end with the path or value concerned.
bool HasWarningStartingWith(const Log& log, const std::string& prefix) {
    for (const LogLine& l : log.Captured())
        if (l.level == LogLevel::Warning && l.text.starts_with(prefix)) return true;
    return false;
}
}  // namespace

TEST(SceneLayout, ShippedSettingsNameOnlyRealObjects) {
    GameFixture f;
    f.engine().log().SetCapture(true);
    // The Loading scene runs for one step before the game starts, so the checks below cover
    // warnings from both.
    ASSERT_TRUE(f.engine().scenes().LoadScene("Loading"));
    f.d.Step();
    ASSERT_TRUE(f.Start());
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "layout entry names no object"));
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "layout of "));
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "unknown palette colour"));
}

TEST(SceneLayout, EntriesOverridePlaceSizeFontAndColour) {
    GameFixture f;
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    // A palette entry is changed rather than one object, so the new red has to reach every text
    // drawn in ink; two of them are checked below.
    s.game["colors"]["ink"] = "#FF0000";
    // Assigning replaces the whole entry for LevelText. It gives no colour, which leaves the label
    // to take ink from the palette.
    s.game["layout"]["Canvas/GamePlayPanel/LevelText"] = {
        {"anchor", {0, 0}}, {"pos", {10, 20}}, {"size", {30, 40}}, {"fontSize", 12}};
    s.game["layout"]["Canvas/RatePopup/Box/NeverButton"]["color"] = "#00FF0080";
    s.game["layout"]["Canvas/NoSuchThing"] = {{"pos", {1, 2}}};
    // The edited settings have to be registered before Start, which builds the scene from them.
    RegisterScenes(f.engine(), s);
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.Start());

    auto* rt = f.Ui("GamePlayPanel/LevelText")->GetComponent<RectTransform>();
    // The single "anchor" of an entry sets both corners, so anchorMin and anchorMax are equal and
    // sizeDelta is the plain size.
    EXPECT_EQ(rt->anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(rt->anchorMax, (Vec2{0, 0}));
    EXPECT_EQ(rt->anchoredPosition, (Vec2{10, 20}));
    EXPECT_EQ(rt->sizeDelta, (Vec2{30, 40}));
    auto* label = f.Ui("GamePlayPanel/LevelText")->GetComponent<Text>();
    EXPECT_EQ(label->fontSize, 12);
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));  // the palette's ink, as every ink text
    EXPECT_EQ(f.Ui("SettingPopup/Box/Title")->GetComponent<Text>()->color, (Color{1, 0, 0, 1}));
    // The last two hex digits are alpha: 0x80 is 128, hence 128 / 255.
    EXPECT_EQ(f.Ui("RatePopup/Box/NeverButton")->GetComponent<Image>()->color, (Color{0, 1, 0, 128 / 255.f}));
    EXPECT_TRUE(f.engine().log().HasLine("layout entry names no object: Canvas/NoSuchThing"));
}

TEST(SceneLayout, MissingOrMalformedEntriesKeepTheDefaults) {
    GameFixture f;
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    // A full copy taken before the edits; it supplies the expected places after the layout is
    // erased from s.
    const SceneSettings shipped = s;
    // Removes every entry; the next line creates the object anew, holding only the two malformed
    // ones.
    s.game.erase("layout");
    // Both values have the wrong shape: a word for a position and three numbers for a size.
    // HintButton must then stand where it would with no entry, like the other two buttons checked
    // below.
    s.game["layout"]["Canvas/GamePlayPanel/HintButton"] = {{"pos", "left"}, {"size", {1, 2, 3}}};
    s.game["layout"]["Canvas/GamePlayPanel/LevelText"] = {{"color", "nosuch"}};
    RegisterScenes(f.engine(), s);
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.Start());
    // Without the file's entries every object keeps the place the file would give it.
    for (std::string path : {"Canvas/GamePlayPanel/HintButton", "Canvas/GamePlayPanel/SettingButton",
                             "Canvas/GamePlayPanel/WinGroup/NextButton"}) {
        SCOPED_TRACE(path);
        // Ui takes the path below the canvas, so the leading "Canvas/" is cut off.
        GameObject* go = f.Ui(path.substr(std::string("Canvas/").size()));
        ASSERT_NE(go, nullptr);
        // Indexing a const json object doesn't add missing keys, so each path listed above must
        // have "pos" and "size" in the shipped file.
        const auto& entry = shipped.game["layout"][path];
        auto* rt = go->GetComponent<RectTransform>();
        EXPECT_EQ(rt->anchoredPosition, (Vec2{entry["pos"][0].get<float>(), entry["pos"][1].get<float>()}));
        EXPECT_EQ(rt->sizeDelta, (Vec2{entry["size"][0].get<float>(), entry["size"][1].get<float>()}));
    }
    EXPECT_TRUE(HasWarningStartingWith(f.engine().log(), "layout of Canvas/GamePlayPanel/HintButton: \"pos\""));
    EXPECT_TRUE(f.engine().log().HasLine("unknown palette colour: nosuch"));
}

TEST(SceneLayout, BuiltInPaletteIsTheShippedOne) {
    // A settings file without colours still draws the scenes in the colours the art was made for.
    GameFixture f;
    const SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    const nlohmann::json none = nlohmann::json::object();
    // The empty object offers no colours, so builtIn answers every lookup from its own palette.
    const SceneLayout shipped(s.game, &f.engine().log()), builtIn(none, &f.engine().log());
    ASSERT_TRUE(s.game["colors"].is_object());
    for (auto it = s.game["colors"].begin(); it != s.game["colors"].end(); ++it) {
        SCOPED_TRACE(it.key());
        const Color a = shipped.Palette(it.key()), b = builtIn.Palette(it.key());
        // One step of an 8-bit channel is allowed for rounding between hex colours and floats.
        for (auto [x, y] : {std::pair{a.r, b.r}, {a.g, b.g}, {a.b, b.b}, {a.a, b.a}}) EXPECT_NEAR(x, y, 1 / 255.f);
    }
}
