/*
 * Checks the easing functions and animation curves that shape a tween's progress. Evaluate is
 * called directly for end values, known points and continuity, then whole tweens run on a headless
 * driver to show that the final value is the target itself and not a rounded neighbour. The curve
 * tests go from evaluation through JSON reading and writing to a curve used as an ease, where the
 * curve's own key times are stretched over the tween's duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
// Listed by hand, so a new ease is covered by the end-value tests only once it is added here.
constexpr Ease kAllEases[] = {Ease::Linear,       Ease::InQuad,     Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,
                              Ease::OutCubic,     Ease::InOutCubic, Ease::InSine,    Ease::OutSine,    Ease::InOutSine,
                              Ease::InBack,       Ease::OutBack,    Ease::InOutBack, Ease::InElastic,  Ease::OutElastic,
                              Ease::InOutElastic, Ease::InBounce,   Ease::OutBounce, Ease::InOutBounce};
}  // namespace

TEST(EasingEnds, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(Evaluate(e, 0.f), 0.f);
        EXPECT_EQ(Evaluate(e, 1.f), 1.f);
        // Input outside 0..1 is held at the nearer end, and NaN counts as 0. The comparisons are
        // exact on purpose.
        EXPECT_EQ(Evaluate(e, -3.f), 0.f);
        EXPECT_EQ(Evaluate(e, 7.f), 1.f);
        EXPECT_EQ(Evaluate(e, std::nanf("")), 0.f);
    }
}

TEST(EasingEnds, EveryEasedTweenLandsExactlyOnItsTarget) {
    // Ends chosen so that a naive start + (end - start) * 1 would be off by a rounding step.
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        HeadlessDriver d;
        float f = 0.1f;
        Vec3 v{0.1f, -0.3f, 0.7f};
        Color c{0.1f, 0.2f, 0.3f, 0.9f};
        auto& tw = d.engine().tweens();
        tw.To([&] { return f; }, [&](float x) { f = x; }, 0.7f, 0.3f).SetEase(e);
        tw.To([&] { return v; }, [&](Vec3 x) { v = x; }, Vec3{1.3f, 2.9f, -0.1f}, 0.3f).SetEase(e);
        tw.To([&] { return c; }, [&](Color x) { c = x; }, Color{0.7f, 0.9f, 0.3f, 0.f}, 0.3f).SetEase(e);
        // Eighteen steps carry the 0.3 s tweens to their end, after which the manager must hold
        // none of them.
        d.Step(18);
        EXPECT_EQ(f, 0.7f);
        EXPECT_EQ(v, (Vec3{1.3f, 2.9f, -0.1f}));
        EXPECT_EQ(c, (Color{0.7f, 0.9f, 0.3f, 0.f}));
        EXPECT_EQ(tw.ActiveCount(), 0);
    }
}

TEST(EasingShapes, MidpointsMatchClosedForms) {
    struct Case {
        Ease e;
        float t, want;
    };
    const float pi = std::numbers::pi_v<float>;
    // Wanted values are written from the formulas, not copied from results. InOutQuad at 0.25 is 2
    // * 0.25^2 = 0.125. InBack at 0.5 is 0.3377 - 0.4254, about -0.088, so values below 0 are
    // expected, and OutBack mirrors it to about 1.088. InBounce is 1 - 0.765625 = 0.234375 by the
    // same mirroring.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, 1 - std::cos(pi / 4)},
        {Ease::OutSine, 0.5f, std::sin(pi / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBack, 0.5f, 1 - 2.70158f * 0.125f + 1.70158f * 0.25f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::OutBounce, 0.25f, 7.5625f * 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.e) << " at " << c.t);
        EXPECT_NEAR(Evaluate(c.e, c.t), c.want, 1e-5f);
    }
}

TEST(EasingShapes, InOutEasesAreContinuousAtTheirMiddle) {
    for (Ease e : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce}) {
        SCOPED_TRACE(static_cast<int>(e));
        // The two samples are 0.0002 apart. InOutCubic has slope 3 in the middle and so changes by
        // about 0.0006, well inside the tolerance, while a jump between the halves would exceed
        // it.
        EXPECT_NEAR(Evaluate(e, 0.4999f), Evaluate(e, 0.5001f), 2e-3f);
    }
}

TEST(AnimationCurveEval, HermiteSegmentsThroughKeys) {
    AnimationCurve line = AnimationCurve::Linear01();
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.8f), 0.8f);

    // Flat tangents: smoothstep between the keys, held outside them.
    AnimationCurve smooth = AnimationCurve::FromJson(nlohmann::json::parse(R"({"keys":[[1,1],[0,0]]})"), nullptr);
    ASSERT_EQ(smooth.keys.size(), 2u);
    EXPECT_EQ(smooth.keys[0].time, 0.f);  // sorted
    // Smoothstep at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625. A straight line would give 0.25.
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(smooth.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(smooth.Evaluate(-1.f), 0.f);
    EXPECT_EQ(smooth.Evaluate(2.f), 1.f);
    EXPECT_EQ(smooth.Evaluate(1.f), 1.f);

    // A curve without keys behaves as the straight line held to 0..1, so 4 gives 1.
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.3f), 0.3f);
    EXPECT_EQ(empty.Evaluate(4.f), 1.f);
}

TEST(AnimationCurveEval, JsonRoundTrips) {
    AnimationCurve c;
    // The first key's last two numbers differ, so losing or swapping them on the way through JSON
    // would bend the first segment.
    c.keys = {{0, 0, 0, 2}, {0.5f, 1.2f, -1, -1}, {1, 1, 0.5f, 0.5f}};
    AnimationCurve back = AnimationCurve::FromJson(c.ToJson(), nullptr);
    ASSERT_EQ(back.keys.size(), 3u);
    // Samples lie in both segments and are compared exactly, so the key numbers must come back
    // unchanged.
    for (float t : {0.1f, 0.4f, 0.6f, 0.95f}) EXPECT_EQ(back.Evaluate(t), c.Evaluate(t));
}

TEST(AnimationCurveJson, BadTextIsLoggedAndGivesTheStraightLine) {
    const char* cases[] = {
        R"([[0,0],[1,1]])",             // not an object
        R"({"kees":[[0,0],[1,1]]})",    // no keys
        R"({"keys":{}})",               // keys not a list
        R"({"keys":[]})",               // empty
        R"({"keys":[[0],[1,1]]})",      // too short
        R"({"keys":[[0,0,0,0,0]]})",    // too long
        R"({"keys":[[0,"a"],[1,1]]})",  // not a number
        R"({"keys":[5]})",              // key not a list
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // A new log for each text, so that the count of one below belongs to this case alone.
        Log log;
        log.SetEcho(false);
        log.SetCapture(true);
        AnimationCurve c = AnimationCurve::FromJson(nlohmann::json::parse(text), &log);
        // The fallback is a usable two-key line, so a caller can evaluate the result without
        // checking for failure.
        ASSERT_EQ(c.keys.size(), 2u);
        EXPECT_FLOAT_EQ(c.Evaluate(0.3f), 0.3f);
        ASSERT_EQ(log.Captured().size(), 1u);
        EXPECT_EQ(log.Captured()[0].level, LogLevel::Error);
    }
    // A null log is allowed.
    EXPECT_EQ(AnimationCurve::FromJson(nlohmann::json(3), nullptr).keys.size(), 2u);
}

TEST(AnimationCurveEase, TweenRunsTheCurveOverItsKeySpan) {
    // A curve over 0..2 that goes up to 2 at time 1 and ends at 1.
    AnimationCurve c;
    c.keys = {{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}};
    HeadlessDriver d(0.1f);
    float x = 0;
    // The value is start + (end - start) * curve. Half of the 1 s tween is curve time 1, where the
    // curve gives 2, so x overshoots to 0 + 10 * 2 = 20 before it settles on 10.
    d.engine().tweens().To([&] { return x; }, [&](float v) { x = v; }, 10.f, 1.f).SetEase(c);
    d.Step(5);  // half the tween: curve time 1
    EXPECT_NEAR(x, 20.f, 1e-3f);
    d.Step(5);
    EXPECT_EQ(x, 10.f);
}
