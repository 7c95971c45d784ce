/*
 * Tests the behaviour of the UI widgets on a headless engine: toggles, image fill and native size,
 * group alpha, saved settings and sprite binding. Toggle tests send taps through the driver and
 * compare the toggle's state, its check mark and the recorded notifications. Settings tests pass
 * JSON through SettingsReader and SettingsWriter, with PathResolver turning saved references back
 * into objects. There the order matters: load the components, run the fixups, then look at the
 * references.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "UiScene.h"
#include "platform/core/Settings.h"

using namespace platform;

namespace {

// The check mark is a child whose centre (50, 50) counts from the toggle's bottom-left corner,
// which puts it in the middle of the 100 x 100 box. The handler captures `this`, so a scene must
// stay where it was built and not be copied or moved. `changes` keeps the notifications in order.
struct ToggleScene : UiScene {
    GameObject* toggleGo;
    Toggle* toggle;
    GameObject* check;
    std::vector<bool> changes;
    ToggleScene() {
        toggleGo = ImageBox("toggle", {360, 640}, {100, 100});
        check = ImageBox("check", {50, 50}, {40, 40}, toggleGo);
        toggle = toggleGo->AddComponent<Toggle>();
        toggle->graphic = check;
        toggle->onValueChanged.Connect([this](bool on) { changes.push_back(on); });
    }
};

// Resolves {"ref": "a/b"} below a root, as the prefab loader does.
struct PathResolver : RefResolver {
    GameObject* root;
    explicit PathResolver(GameObject* r) : root(r) {}
    // Gives null for anything that is not an object with a "ref" key, the root itself for an empty
    // path, and otherwise whatever Find returns from the root. The value of "ref" must be a
    // string, since json's get throws on another type.
    GameObject* ResolveObject(const nlohmann::json& ref) override {
        if (!ref.is_object() || !ref.contains("ref")) return nullptr;
        const std::string path = ref["ref"].get<std::string>();
        return path.empty() ? root : root->Find(path);
    }
};

}  // namespace

TEST(ToggleState, ClickFlipsAndReportsTheNewState) {
    ToggleScene s;
    ASSERT_TRUE(s.toggle->IsOn());
    // This point is the centre of the toggle and of its check mark, so the tap falls where the two
    // overlap.
    s.d.Tap(360, 640);
    EXPECT_FALSE(s.toggle->IsOn());
    EXPECT_FALSE(s.check->ActiveSelf());
    s.d.Tap(360, 640);
    EXPECT_TRUE(s.toggle->IsOn());
    EXPECT_TRUE(s.check->ActiveSelf());
    EXPECT_EQ(s.changes, (std::vector<bool>{false, true}));
    // The hidden check mark does not stop the toggle from being hit.
    s.toggle->SetIsOn(false);
    s.d.Tap(360, 640);
    EXPECT_TRUE(s.toggle->IsOn());
}

TEST(ToggleState, SetIsOnFiresOnlyOnChangeAndWithoutNotifyNever) {
    ToggleScene s;
    s.toggle->SetIsOn(true);
    EXPECT_TRUE(s.changes.empty());
    // The silent setter still changes the state and hides the check mark; only the notification is
    // left out. The SetIsOn(false) below then finds nothing to change, so the later SetIsOn(true)
    // is the first call to be recorded.
    s.toggle->SetIsOnWithoutNotify(false);
    EXPECT_TRUE(s.changes.empty());
    EXPECT_FALSE(s.check->ActiveSelf());
    s.toggle->SetIsOn(false);
    EXPECT_TRUE(s.changes.empty());
    s.toggle->SetIsOn(true);
    EXPECT_EQ(s.changes, (std::vector<bool>{true}));
    EXPECT_TRUE(s.check->ActiveSelf());
}

TEST(ToggleState, NotInteractableIgnoresClicks) {
    ToggleScene s;
    s.toggle->interactable = false;
    s.d.Tap(360, 640);
    EXPECT_TRUE(s.toggle->IsOn());
    EXPECT_TRUE(s.changes.empty());
}

TEST(ImageFill, AmountStaysWithinZeroAndOne) {
    struct Case {
        float set, expect;
    };
    // NaN has its own row because every ordered comparison with it is false, so a clamp made of
    // comparisons alone could let it through. It has to become 0, while infinity becomes 1.
    const Case cases[] = {{0.3f, 0.3f},
                          {-0.5f, 0},
                          {1.5f, 1},
                          {0, 0},
                          {1, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 1}};
    UiScene ui;
    auto* img = ui.engine().CreateObject("img")->AddComponent<Image>();
    EXPECT_FLOAT_EQ(img->fillAmount, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        img->fillAmount = c.set;
        EXPECT_FLOAT_EQ(img->fillAmount, c.expect);
    }
    img->fillAmount = 0.8f;
    // Compound assignment has to respect the range like plain assignment does: 0.8 + 0.5 is 1.3
    // and is stored as 1.
    img->fillAmount += 0.5f;
    EXPECT_FLOAT_EQ(img->fillAmount, 1);

    // Loading is held to the same range, so 7 becomes 1. No resolver is passed, as neither key is
    // a reference.
    nlohmann::json j = {{"fillAmount", 7}, {"type", "Filled"}};
    img->LoadSettings(SettingsReader(j, nullptr, &ui.engine().log()));
    EXPECT_FLOAT_EQ(img->fillAmount, 1);
    EXPECT_EQ(img->type, Image::Type::Filled);
}

TEST(ImageNativeSize, TakesTheSpritePixelSize) {
    UiScene ui;
    auto* rt = ui.Box("icon", {100, 100}, {10, 10});
    auto* img = rt->gameObject().AddComponent<Image>();
    // Without a sprite there is no size to take, so the box keeps its 10 x 10 and a warning is the
    // last line logged.
    img->SetNativeSize();  // no sprite yet
    EXPECT_EQ(rt->sizeDelta, (Vec2{10, 10}));
    EXPECT_EQ(ui.d.CapturedLog().back().level, LogLevel::Warning);

    // The texture gets a size but no pixels, which is enough here: one pixel becomes one unit of
    // sizeDelta.
    auto tex = std::make_shared<Texture>();
    tex->width = 64;
    tex->height = 32;
    img->sprite = tex;
    img->SetNativeSize();
    EXPECT_EQ(rt->sizeDelta, (Vec2{64, 32}));
}

TEST(GroupAlpha, MultipliesDownTheTree) {
    UiScene ui;
    GameObject* a = ui.engine().CreateObject("a", ui.canvasGo);
    GameObject* b = ui.engine().CreateObject("b", a);
    GameObject* c = ui.engine().CreateObject("c", b);
    EXPECT_FLOAT_EQ(EffectiveAlpha(*c), 1);
    // Alphas multiply from the object up through its ancestors. c has no group of its own and gets
    // 0.5 * 0.4 = 0.2, b counts its own group and gets the same, and a is not touched by the group
    // below it. Disabling b's group takes its factor out, which leaves c at 0.5.
    a->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* gb = b->AddComponent<CanvasGroup>();
    gb->alpha = 0.4f;
    EXPECT_FLOAT_EQ(EffectiveAlpha(*c), 0.2f);
    EXPECT_FLOAT_EQ(EffectiveAlpha(*b), 0.2f);
    EXPECT_FLOAT_EQ(EffectiveAlpha(*a), 0.5f);
    gb->SetEnabled(false);
    EXPECT_FLOAT_EQ(EffectiveAlpha(*c), 0.5f);
}

TEST(UiSettings, EveryWidgetRoundTripsThroughItsSettings) {
    UiScene ui;
    // The types must be registered first, because the loop below asks the registry for each
    // component's name and creates the copy from that name.
    RegisterUiComponents(ui.engine());
    GameObject* src = ui.engine().CreateObject("src", ui.canvasGo);
    GameObject* mark = ui.engine().CreateObject("mark", src);

    auto* rt = src->AddComponent<RectTransform>();
    rt->anchorMin = {0.1f, 0.2f};
    rt->anchorMax = {0.9f, 0.8f};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {12, -34};
    rt->sizeDelta = {56, 78};
    auto* cg = src->AddComponent<CanvasGroup>();
    cg->alpha = 0.25f;
    cg->interactable = false;
    cg->blocksRaycasts = false;
    auto* text = src->AddComponent<Text>();
    text->text = "LEVEL 12";
    text->fontSize = 72;
    text->align = Text::Align::Right;
    text->color = {0.1f, 0.2f, 0.3f, 0.4f};
    text->raycastTarget = false;
    auto* img = src->AddComponent<Image>();
    img->spritePath = "UI/check";
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillAmount = 0.75f;
    auto* button = src->AddComponent<Button>();
    button->interactable = false;
    auto* toggle = src->AddComponent<Toggle>();
    // Switched off so that the loaded state differs from the one a new Toggle starts in, which is
    // on.
    toggle->SetIsOnWithoutNotify(false);
    toggle->graphic = mark;
    auto* canvas = src->AddComponent<Canvas>();
    canvas->referenceResolution = {1080, 1920};
    canvas->sortingOrder = 3;

    GameObject* dst = ui.engine().CreateObject("dst", ui.canvasGo);
    // dst has a "mark" of its own, so the reference saved from src can resolve to the matching
    // child here and not to src's.
    ui.engine().CreateObject("mark", dst)->SetActive(true);
    PathResolver resolver(dst);
    for (const auto& comp : src->Components()) {
        const std::string type = ui.engine().componentTypes().NameOf(*comp);
        SCOPED_TRACE(type);
        ASSERT_FALSE(type.empty());
        nlohmann::json j = nlohmann::json::object();
        // The writer is given src so that the toggle's graphic is saved as a path from there; the
        // resolver later follows the same path from dst.
        SettingsWriter w(j, src);
        comp->SaveSettings(w);
        Component* copy = ui.engine().componentTypes().Create(type, *dst);
        ASSERT_NE(copy, nullptr);
        copy->LoadSettings(SettingsReader(j, &resolver, &ui.engine().log()));
    }
    // Runs once, after the loop has loaded every component; the toggle's graphic is compared only
    // after this.
    resolver.RunFixups();

    auto* rt2 = dst->GetComponent<RectTransform>();
    EXPECT_EQ(rt2->anchorMin, rt->anchorMin);
    EXPECT_EQ(rt2->anchorMax, rt->anchorMax);
    EXPECT_EQ(rt2->pivot, rt->pivot);
    EXPECT_EQ(rt2->anchoredPosition, rt->anchoredPosition);
    EXPECT_EQ(rt2->sizeDelta, rt->sizeDelta);
    auto* cg2 = dst->GetComponent<CanvasGroup>();
    EXPECT_FLOAT_EQ(cg2->alpha, 0.25f);
    EXPECT_FALSE(cg2->interactable);
    EXPECT_FALSE(cg2->blocksRaycasts);
    auto* text2 = dst->GetComponent<Text>();
    EXPECT_EQ(text2->text, "LEVEL 12");
    EXPECT_EQ(text2->fontSize, 72);
    EXPECT_EQ(text2->align, Text::Align::Right);
    EXPECT_EQ(text2->color, text->color);
    EXPECT_FALSE(text2->raycastTarget);
    auto* img2 = dst->GetComponent<Image>();
    EXPECT_EQ(img2->spritePath, "UI/check");
    EXPECT_EQ(img2->type, Image::Type::Filled);
    EXPECT_EQ(img2->fillMethod, Image::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(img2->fillAmount, 0.75f);
    EXPECT_FALSE(dst->GetComponent<Button>()->interactable);
    auto* toggle2 = dst->GetComponent<Toggle>();
    EXPECT_FALSE(toggle2->IsOn());
    EXPECT_EQ(toggle2->graphic.Get(), dst->Find("mark"));
    auto* canvas2 = dst->GetComponent<Canvas>();
    EXPECT_EQ(canvas2->referenceResolution, (Vec2{1080, 1920}));
    EXPECT_EQ(canvas2->sortingOrder, 3);
}

TEST(UiSettings, BadValuesAreLoggedAndFallBack) {
    UiScene ui;
    GameObject* go = ui.engine().CreateObject("w", ui.canvasGo);
    auto* text = go->AddComponent<Text>();
    auto* img = go->AddComponent<Image>();
    auto* rt = go->AddComponent<RectTransform>();
    // Both values are moved off their fallbacks first. Otherwise the checks for Center and Simple
    // could pass even if loading had left the fields alone.
    text->align = Text::Align::Left;
    img->type = Image::Type::Filled;
    // All three components read this one object and each picks out its own keys. It mixes unknown
    // names ("Middle", "Spiral") with wrong types: a number for an enum and a string for a vector.
    nlohmann::json j = {{"align", "Middle"}, {"type", 3}, {"fillMethod", "Spiral"}, {"sizeDelta", "big"}};
    const SettingsReader r(j, nullptr, &ui.engine().log());
    // Drops whatever the setup logged, so that only errors from the three loads are counted.
    ui.engine().log().ClearCaptured();
    text->LoadSettings(r);
    img->LoadSettings(r);
    rt->LoadSettings(r);
    EXPECT_EQ(text->align, Text::Align::Center);
    EXPECT_EQ(img->type, Image::Type::Simple);
    EXPECT_EQ(img->fillMethod, Image::FillMethod::Horizontal);
    EXPECT_EQ(rt->sizeDelta, (Vec2{100, 100}));
    int errors = 0;
    for (const LogLine& l : ui.d.CapturedLog()) errors += l.level == LogLevel::Error;
    // One error for each of the four bad values is the minimum; more are accepted.
    EXPECT_GE(errors, 4);
}

TEST(UiSettings, ToggleGraphicFollowsTheLoadedStateWhenItWakes) {
    UiScene ui;
    RegisterUiComponents(ui.engine());
    GameObject* go = ui.engine().CreateObject("t", ui.canvasGo);
    // The object is made inactive before the Toggle is added, which holds back Awake until the
    // state and the graphic are both in place. The mark itself is still active then, so finding it
    // off at the end shows that waking applied the loaded state.
    go->SetActive(false);
    GameObject* mark = ui.engine().CreateObject("mark", go);
    auto* toggle = go->AddComponent<Toggle>();
    PathResolver resolver(go);
    nlohmann::json j = {{"isOn", false}, {"graphic", {{"ref", "mark"}}}};
    toggle->LoadSettings(SettingsReader(j, &resolver, &ui.engine().log()));
    resolver.RunFixups();
    go->SetActive(true);  // Awake
    EXPECT_FALSE(mark->ActiveSelf());
    EXPECT_TRUE(ui.d.CapturedLog().empty() || ui.d.CapturedLog().back().level != LogLevel::Error);
}

TEST(UiSprites, BindingLoadsNamedSpritesOnce) {
    UiScene ui;
    GameObject* go = ui.engine().CreateObject("i", ui.canvasGo);
    auto* named = go->AddComponent<Image>();
    named->spritePath = "UI/star";
    auto* unnamed = go->AddComponent<Image>();
    std::vector<std::string> asked;
    // Records every path it is asked for. After two binds the list must hold one entry: an image
    // that already has its sprite is not loaded again, and one without a path is never asked for.
    auto load = [&](const std::string& p) {
        asked.push_back(p);
        auto t = std::make_shared<Texture>();
        t->path = p;
        return t;
    };
    BindUiSprites(*go, load);
    BindUiSprites(*go, load);
    ASSERT_TRUE(named->sprite);
    EXPECT_EQ(named->sprite->path, "UI/star");
    EXPECT_FALSE(unnamed->sprite);
    EXPECT_EQ(asked, (std::vector<std::string>{"UI/star"}));
}
