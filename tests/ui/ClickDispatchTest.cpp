/*
 * Plays touches against a button, one frame at a time, and checks when onClick fires and how
 * often. A click needs a press and a release by the same finger on the same button, which must
 * stay present and interactable in between. Touches are queued on the scene's driver and take
 * effect in the next Step, so each action is followed by one. ButtonScene supplies the button and
 * the counter that most checks read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiScene.h"

using namespace platform;

namespace {

// A button at the screen centre (310..410 x 590..690) with a click counter, and a plain
// panel elsewhere.
struct ButtonScene : UiScene {
    GameObject* buttonGo;
    Button* button;
    int clicks = 0;
    ButtonScene() {
        ImageBox("panel", {360, 200}, {300, 100});
        buttonGo = ImageBox("button", {360, 640}, {100, 100});
        button = buttonGo->AddComponent<Button>();
        // The handler captures this, so the scene has to stay at one address while the button
        // lives.
        button->onClick.Connect([this] { ++clicks; });
    }
};

// kOn is the button's centre and kOff the panel's. The panel covers 210..510 x 150..250 and the
// button 310..410 x 590..690, so kEmpty lies on neither.
constexpr Vec2 kOn{360, 640}, kOff{360, 200}, kEmpty{50, 1000};

}  // namespace

// Each step is one frame: an action before it, then the frame.
TEST(ClickDispatch, PressAndReleaseOnTheSameButtonClicks) {
    using Act = std::function<void(ButtonScene&)>;
    // The point is captured by value because the action runs long after the helper has returned.
    auto down = [](Vec2 p) { return Act([p](ButtonScene& s) { s.d.TouchDown(p.x, p.y); }); };
    auto move = [](Vec2 p) { return Act([p](ButtonScene& s) { s.d.TouchMove(p.x, p.y); }); };
    auto up = [](Vec2 p) { return Act([p](ButtonScene& s) { s.d.TouchUp(p.x, p.y); }); };
    Act cancel = [](ButtonScene& s) { s.d.TouchCancel(); };
    Act hide = [](ButtonScene& s) { s.buttonGo->SetActive(false); };
    Act show = [](ButtonScene& s) { s.buttonGo->SetActive(true); };
    struct Case {
        const char* name;
        // Entry i runs just before frame i. An empty lambda is a frame in which nothing changes.
        std::vector<Act> frames;
        int clicks;
    };
    // Sliding off keeps the press alive, while hiding the button drops it for good: "deactivated
    // and shown again" gives 0 although the button is visible and under the finger at release.
    const Case cases[] = {
        {"tap", {down(kOn), up(kOn)}, 1},
        {"held a while", {down(kOn), move({365, 645}), [](ButtonScene&) {}, up({365, 645})}, 1},
        {"slides off and back", {down(kOn), move(kEmpty), move(kOn), up(kOn)}, 1},
        {"released elsewhere", {down(kOn), up(kOff)}, 0},
        {"released over nothing", {down(kOn), up(kEmpty)}, 0},
        {"pressed elsewhere, released on it", {down(kOff), move(kOn), up(kOn)}, 0},
        {"cancelled", {down(kOn), cancel}, 0},
        {"deactivated between", {down(kOn), hide, up(kOn)}, 0},
        {"deactivated and shown again", {down(kOn), hide, show, up(kOn)}, 0},
        {"made not interactable", {down(kOn), [](ButtonScene& s) { s.button->interactable = false; }, up(kOn)}, 0},
        {"button component disabled", {down(kOn), [](ButtonScene& s) { s.button->SetEnabled(false); }, up(kOn)}, 0},
        {"group turns interaction off",
         {down(kOn), [](ButtonScene& s) { s.canvasGo->AddComponent<CanvasGroup>()->interactable = false; }, up(kOn)},
         0},
        {"covered before release",
         {down(kOn),
          [](ButtonScene& s) {
              // Made after the button and as large as the screen, so it is on top at kOn and takes
              // the release.
              s.ImageBox("cover", {360, 640}, {720, 1280});
          },
          up(kOn)},
         0},
        {"destroyed between", {down(kOn), [](ButtonScene& s) { s.engine().DestroyImmediate(s.buttonGo); }, up(kOn)}, 0},
        {"two taps", {down(kOn), up(kOn), down(kOn), up(kOn)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonScene s;
        for (const Act& a : c.frames) {
            a(s);
            s.d.Step();
        }
        // One more frame without input, so that a late or repeated click would show up in the
        // count.
        s.d.Step();
        EXPECT_EQ(s.clicks, c.clicks);
    }
}

TEST(ClickDispatch, NotInteractableAtPressNeverClicks) {
    struct Case {
        const char* name;
        std::function<void(ButtonScene&)> before;
    };
    const Case cases[] = {
        {"interactable false", [](ButtonScene& s) { s.button->interactable = false; }},
        {"group interactable false",
         [](ButtonScene& s) { s.buttonGo->AddComponent<CanvasGroup>()->interactable = false; }},
        {"group blocks no raycasts",
         [](ButtonScene& s) { s.buttonGo->AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonScene s;
        c.before(s);
        s.d.TouchDown(kOn.x, kOn.y);
        s.d.Step();
        EXPECT_FALSE(s.button->IsPressed());
        // Turned back on before the release, so in the first case only the state at the press can
        // explain the missing click. The group cases stay blocked by their group.
        s.button->interactable = true;
        s.d.TouchUp(kOn.x, kOn.y);
        s.d.Step();
        EXPECT_EQ(s.clicks, 0);
    }
}

TEST(ClickDispatch, ChildGraphicReachesTheButtonAbove) {
    ButtonScene s;
    // The position counts from the button's bottom-left corner: 310 + 50 and 590 + 50 put the
    // label's centre on kOn.
    GameObject* label = s.ImageBox("label", {50, 50}, {60, 30}, s.buttonGo);
    label->AddComponent<Text>()->text = "GO";
    // Makes sure the label is what the finger meets; otherwise the tap would prove nothing about
    // passing the click up to the parent.
    ASSERT_EQ(s.HitName(kOn), "label");
    s.d.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 1);
}

TEST(ClickDispatch, FiresInPollBeforeUpdateOfThatFrame) {
    ButtonScene s;
    // Records the click count as seen by each Update, which shows where in the frame the click
    // fires.
    struct Watch : Component {
        const int* clicks = nullptr;
        std::vector<int> seen;
        void Update() override { seen.push_back(*clicks); }
    };
    auto* w = s.engine().CreateObject("watch")->AddComponent<Watch>();
    w->clicks = &s.clicks;
    s.d.Step();  // Start
    s.d.TouchDown(kOn.x, kOn.y);
    s.d.Step();
    EXPECT_TRUE(s.button->IsPressed());
    s.d.TouchUp(kOn.x, kOn.y);
    s.d.Step();
    EXPECT_FALSE(s.button->IsPressed());
    // One entry per Step: idle, press, release. The 1 is already there in the release frame; a
    // click fired after Update would leave {0, 0, 0}.
    EXPECT_EQ(w->seen, (std::vector<int>{0, 0, 1}));
}

TEST(ClickDispatch, EachFingerHasItsOwnPress) {
    ButtonScene s;
    GameObject* otherGo = s.ImageBox("other", {360, 900}, {100, 100});
    int otherClicks = 0;
    otherGo->AddComponent<Button>()->onClick.Connect([&] { ++otherClicks; });

    s.d.TouchDown(kOn.x, kOn.y, 0);
    s.d.TouchDown(360, 900, 1);
    s.d.Step();
    s.d.TouchUp(360, 900, 0);  // finger 0 lifts over the other button: not its press
    s.d.TouchUp(kOn.x, kOn.y, 1);
    s.d.Step();
    // Both releases landed on a button, but each on the one the other finger had pressed, so
    // neither counts.
    EXPECT_EQ(s.clicks, 0);
    EXPECT_EQ(otherClicks, 0);

    s.d.TouchDown(kOn.x, kOn.y, 0);
    s.d.TouchDown(360, 900, 1);
    s.d.Step();
    // Only finger 0 lifts here. Its button clicks and is no longer pressed, while finger 1 still
    // holds the other until its own release.
    s.d.TouchUp(kOn.x, kOn.y, 0);
    s.d.Step();
    EXPECT_EQ(s.clicks, 1);
    EXPECT_FALSE(s.button->IsPressed());
    EXPECT_EQ(otherClicks, 0);
    s.d.TouchUp(360, 900, 1);
    s.d.Step();
    EXPECT_EQ(otherClicks, 1);
}

TEST(ClickDispatch, HandlerMayDeactivateOrDestroyItsButton) {
    ButtonScene s;
    // These two join the scene's counter on the same onClick, so the button is hidden and marked
    // for destruction while its own click is still being delivered.
    s.button->onClick.Connect([&] { s.buttonGo->SetActive(false); });
    s.button->onClick.Connect([&] { s.engine().Destroy(s.buttonGo); });
    s.d.Tap(kOn.x, kOn.y);
    EXPECT_EQ(s.clicks, 1);
    s.d.Step();
    EXPECT_EQ(s.HitName(kOn), "");
}

TEST(ClickDispatch, EventSystemCreatedBeforeInputStillPollsAfterIt) {
    Engine e;
    // Asking for the service first creates it ahead of Input. Polled in that order, it would see
    // each touch a frame late, and the release would still be unread when clicks is checked.
    e.Service<EventSystem>();
    GameObject* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* b = e.CreateObject("b", canvas);
    auto* rt = b->AddComponent<RectTransform>();
    rt->sizeDelta = {720, 1280};
    b->AddComponent<Image>();
    int clicks = 0;
    b->AddComponent<Button>()->onClick.Connect([&] { ++clicks; });
    e.Service<Input>().FeedDown(0, {360, 640});
    e.Step(1.f / 60);
    e.Service<Input>().FeedUp(0, {360, 640});
    e.Step(1.f / 60);
    EXPECT_EQ(clicks, 1);
}
