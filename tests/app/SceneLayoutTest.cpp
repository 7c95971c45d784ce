// The scenes take their layout from the settings files: a changed entry moves the object
// without a rebuild, and every entry of the shipped files names an object.
#include <gtest/gtest.h>

#include <map>

#include "GameFixture.h"
#include "app/SceneLayout.h"
#include "app/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {
// Only warnings count, so the same text logged at another level does not match. The prefix lets a
// test look for a kind of message without knowing which object or colour it ends with.
bool HasWarningStartingWith(const Log& log, const std::string& prefix) {
    for (const LogLine& l : log.Captured())
        if (l.level == LogLevel::Warning && l.text.starts_with(prefix)) return true;
    return false;
}
}  // namespace

// Both scenes have to be built, since each has settings of its own and its entries are checked
// against objects only as it is built. Capture goes on before the first load so that no line of
// either scene is missed.
TEST(SceneLayout, ShippedSettingsNameOnlyRealObjects) {
    GameFixture f;
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.engine().scenes().LoadScene("Loading"));
    f.d.Step();
    ASSERT_TRUE(f.Start());
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "layout entry names no object"));
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "layout of "));
    EXPECT_FALSE(HasWarningStartingWith(f.engine().log(), "unknown palette colour"));
}

TEST(SceneLayout, EntriesOverridePlaceSizeFontAndColour) {
    GameFixture f;
    // The shipped settings are read into memory and changed there; the files stay as they are.
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    // The new LevelText entry below gives no colour, so the label can turn red only through the
    // palette. The popup title shows that the change reaches other ink texts too.
    s.game["colors"]["ink"] = "#FF0000";
    s.game["layout"]["Canvas/GamePlayPanel/LevelText"] = {
        {"anchor", {0, 0}}, {"pos", {10, 20}}, {"size", {30, 40}}, {"fontSize", 12}};
    // Sets one member and leaves the rest of the entry alone, unlike the LevelText line, which
    // replaces its whole entry. The last two of the eight hex digits are the alpha: 80 is 128, so
    // 128 / 255 is expected below.
    s.game["layout"]["Canvas/RatePopup/Box/NeverButton"]["color"] = "#00FF0080";
    s.game["layout"]["Canvas/NoSuchThing"] = {{"pos", {1, 2}}};
    // Has to come before Start, which builds the scene from these settings. The layout messages
    // are logged during that build, so capture can wait until after this call.
    RegisterScenes(f.engine(), s);
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.Start());

    auto* rt = f.Ui("GamePlayPanel/LevelText")->GetComponent<RectTransform>();
    // The single "anchor" pair goes to both anchorMin and anchorMax.
    EXPECT_EQ(rt->anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(rt->anchorMax, (Vec2{0, 0}));
    EXPECT_EQ(rt->anchoredPosition, (Vec2{10, 20}));
    EXPECT_EQ(rt->sizeDelta, (Vec2{30, 40}));
    auto* label = f.Ui("GamePlayPanel/LevelText")->GetComponent<Text>();
    EXPECT_EQ(label->fontSize, 12);
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));  // the palette's ink, as every ink text
    EXPECT_EQ(f.Ui("SettingPopup/Box/Title")->GetComponent<Text>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(f.Ui("RatePopup/Box/NeverButton")->GetComponent<Image>()->color, (Color{0, 1, 0, 128 / 255.f}));
    EXPECT_TRUE(f.engine().log().HasLine("layout entry names no object: Canvas/NoSuchThing"));
}

TEST(SceneLayout, MissingOrMalformedEntriesKeepTheDefaults) {
    // The reference: the scene built with no layout at all, every object at the code's place.
    std::map<std::string, std::pair<Vec2, Vec2>> reference;
    // Two of these get bad entries below and two get none, which shows that a bad entry does not
    // disturb its neighbours. The second game keeps the rest of the shipped layout, so a shipped
    // place or size for one of these paths that differs from the code's would fail the comparison.
    const char* paths[] = {"GamePlayPanel/HintButton", "GamePlayPanel/SettingButton",
                           "GamePlayPanel/WinGroup/NextButton", "GamePlayPanel/LevelText"};
    {
        // The inner block ends this game before the second one is made. Only the copied positions
        // and sizes outlive it, because the components go with their scene.
        GameFixture f;
        SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
        s.game.erase("layout");
        RegisterScenes(f.engine(), s);
        ASSERT_TRUE(f.Start());
        for (const char* path : paths) {
            auto* rt = f.Ui(path)->GetComponent<RectTransform>();
            reference[path] = {rt->anchoredPosition, rt->sizeDelta};
        }
    }
    GameFixture f;
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    // A word in place of a pair and three numbers in place of two: neither can be used, so both
    // the place and the size must stay as in the reference.
    s.game["layout"]["Canvas/GamePlayPanel/HintButton"] = {{"pos", "left"}, {"size", {1, 2, 3}}};
    s.game["layout"]["Canvas/GamePlayPanel/LevelText"] = {{"color", "nosuch"}};
    RegisterScenes(f.engine(), s);
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.Start());
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto* rt = f.Ui(path)->GetComponent<RectTransform>();
        EXPECT_EQ(rt->anchoredPosition, reference[path].first);
        EXPECT_EQ(rt->sizeDelta, reference[path].second);
    }
    EXPECT_TRUE(HasWarningStartingWith(f.engine().log(), "layout of Canvas/GamePlayPanel/HintButton: \"pos\""));
    EXPECT_TRUE(f.engine().log().HasLine("unknown palette colour: nosuch"));
}

TEST(SceneLayout, CodeIsTheOneHomeOfEveryValue) {
    // The shipped files hold only what differs from the code; an entry that repeats the code's
    // value (a place, a font size, a palette colour) is reported so it can go.
    {
        GameFixture f;
        f.engine().log().SetCapture(true);
        ASSERT_TRUE(f.engine().scenes().LoadScene("Loading"));
        f.d.Step();
        ASSERT_TRUE(f.Start());
        // The level is not looked at here: a line with this text fails the test whether it is
        // information or a warning.
        for (const LogLine& l : f.engine().log().Captured())
            EXPECT_FALSE(l.text.starts_with("settings repeat the built-in value")) << l.text;
    }
    GameFixture f;
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    s.game["colors"]["ink"] = "#2B2D42";
    s.game["colors"]["teal"] = "#4ECDC5";  // differs by one step: kept quietly
    // Only the place repeats the code's value. The size differs, so it must be missing from the
    // report and still be applied, as the last check confirms.
    s.game["layout"]["Canvas/GamePlayPanel/HintButton"] = {{"pos", {-76, -75}}, {"size", {100, 100}}};
    s.game["layout"]["Canvas/GamePlayPanel/LevelText"] = {{"fontSize", 52}, {"color", "ink"}};
    RegisterScenes(f.engine(), s);
    f.engine().log().SetCapture(true);
    ASSERT_TRUE(f.Start());
    // Keeps what follows "): " in each message, so a line ending in "(the entry can go): colors
    // ink" gives "colors ink".
    std::vector<std::string> repeats;
    for (const LogLine& l : f.engine().log().Captured())
        if (l.text.starts_with("settings repeat the built-in value (the entry can go): "))
            repeats.push_back(l.text.substr(l.text.find("): ") + 3));
    // The whole list is compared, so an extra report fails as well as a missing one. The order
    // counts too: layout entries come before colours, and the JSON object hands out its keys
    // sorted, which puts "color" before "fontSize".
    EXPECT_EQ(repeats,
              (std::vector<std::string>{"Canvas/GamePlayPanel/HintButton pos", "Canvas/GamePlayPanel/LevelText color",
                                        "Canvas/GamePlayPanel/LevelText fontSize", "colors ink"}));
    EXPECT_EQ(f.Ui("GamePlayPanel/HintButton")->GetComponent<RectTransform>()->sizeDelta, (Vec2{100, 100}));
}
