/*
 * Runs the UI tween shortcuts against a headless engine and looks at what they do to live
 * components. Each test builds a TweenScene, whose one object carries both a CanvasGroup and an
 * Image, starts tweens on them, steps frames by hand and then reads the animated field or the
 * tween's handle. The tests cover linear progress and completion, an easing that overshoots, and
 * tweens whose target goes away.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiScene.h"

using namespace platform;

namespace {

struct TweenScene : UiScene {
    GameObject* go;
    RectTransform* rt;
    CanvasGroup* group;
    Image* image;
    TweenScene() {
        rt = Box("w", {100, 100}, {50, 50});
        go = &rt->gameObject();
        group = go->AddComponent<CanvasGroup>();
        image = go->AddComponent<Image>();
    }
};

}  // namespace

TEST(UiTweens, EachShortcutMovesItsValueLinearlyToTheEnd) {
    struct Case {
        const char* name;
        std::function<TweenHandle(TweenScene&)> start;
        std::function<float(TweenScene&)> read;  // one component of the animated value
        float from, to;
    };
    const Case cases[] = {
        {"group fade", [](TweenScene& s) { return DoFade(*s.group, 0, 0.3f); },
         [](TweenScene& s) { return s.group->alpha; }, 1, 0},
        {"graphic fade", [](TweenScene& s) { return DoFade(*s.image, 0.2f, 0.3f); },
         [](TweenScene& s) { return s.image->color.a; }, 1, 0.2f},
        {"anchored position",
         [](TweenScene& s) {
             return DoAnchorPos(*s.rt, {100, 400}, 0.3f);
         },
         [](TweenScene& s) { return s.rt->anchoredPosition.y; }, 100, 400},
        {"colour",
         [](TweenScene& s) {
             return DoColor(*s.image, {0, 0.5f, 1, 1}, 0.3f);
         },
         [](TweenScene& s) { return s.image->color.r; }, 1, 0},
        {"fill amount", [](TweenScene& s) { return DoFillAmount(*s.image, 0.5f, 0.3f); },
         [](TweenScene& s) { return static_cast<float>(s.image->fillAmount); }, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case puts every value back at its `from`; the graphic fade and the
        // colour case both write to the Image's colour.
        TweenScene s;
        bool done = false;
        c.start(s).SetEase(Ease::Linear).OnComplete([&] { done = true; });
        // 0.3 s takes 18 steps, so 9 steps are half way: the anchored position, going from 100 to
        // 400, reads 250. After 17 steps OnComplete must not have run, and the 18th both runs it
        // and lands on the end value.
        s.d.Step(9);
        EXPECT_NEAR(c.read(s), (c.from + c.to) / 2, 1e-4f);
        s.d.Step(8);
        EXPECT_FALSE(done);
        s.d.Step();
        EXPECT_TRUE(done);
        EXPECT_FLOAT_EQ(c.read(s), c.to);
    }
}

TEST(UiTweens, FillAmountStaysInRangeWhenTheEasingOvershoots) {
    TweenScene s;
    s.image->fillAmount = 0.5f;
    DoFillAmount(*s.image, 1, 0.5f).SetEase(Ease::OutBack);
    // OutBack runs past its end value before settling, so the peak over all 30 frames is checked:
    // exactly 1 means the end was reached and never exceeded.
    float highest = 0;
    for (int i = 0; i < 30; ++i) {
        s.d.Step();
        highest = std::max(highest, static_cast<float>(s.image->fillAmount));
    }
    EXPECT_FLOAT_EQ(highest, 1);
}

TEST(UiTweens, DieWithTheirObjectAndIgnoreARemovedWidget) {
    TweenScene s;
    TweenHandle fade = DoFade(*s.group, 0, 1);
    TweenHandle colour = DoColor(*s.image, {0, 0, 0, 0}, 1);
    s.d.Step(2);
    s.engine().DestroyImmediate(s.image);  // the component alone: its tween runs on, harmlessly
    s.d.Step(2);
    EXPECT_TRUE(colour.IsActive());
    // Killing by object must also end the colour tween, although the Image it wrote to is already
    // gone.
    s.engine().tweens().KillTweensOf(s.go);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(colour.IsActive());

    TweenHandle move = DoAnchorPos(*s.rt, {0, 0}, 1);
    s.d.Step();
    s.engine().Destroy(s.go);
    s.d.Step(2);
    EXPECT_FALSE(move.IsActive());
}
