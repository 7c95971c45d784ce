/*
 * Plays path tweens on a headless driver with a fixed frame length and compares the transform's
 * position with where it should be after each frame or run of frames. The frame length is chosen
 * so that a whole number of frames fills one loop. Later tests cover loops that add up, empty and
 * zero-length paths, and the sampling of the curve by itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

TEST(TweenPath, LoopingPathTravelsAtEvenSpeedAndRestartsAtItsStart) {
    // Unevenly spaced points on a straight line: a curve parameter would run at uneven speed
    // along it; travel by arc length must not.
    for (PathType type : {PathType::CatmullRom, PathType::Linear}) {
        SCOPED_TRACE(type == PathType::Linear ? "linear" : "catmull-rom");
        HeadlessDriver d(0.1f);
        GameObject* hand = d.engine().CreateObject("hand");
        // A path moves the position only; the rotation set here must come through all 25 frames
        // unchanged.
        hand->transform().SetLocalRotation(30);
        TweenHandle h = DoLocalPath(hand->transform(), {{1, 0, 0}, {3, 0, 0}}, 1, type, 10)
                            .SetEase(Ease::Linear)
                            .SetLoops(-1, LoopType::Restart);
        for (int frame = 1; frame <= 25; ++frame) {
            d.Step();
            const Vec3 p = hand->transform().LocalPosition();
            // The line is 3 units long and a loop takes ten frames, so frame 3 stands at 0.9.
            // Frame 10 gives 0, not 3: the end of a loop already shows the start of the next.
            const float want = 3 * static_cast<float>(frame % 10) / 10;
            EXPECT_NEAR(p.x, want, 1e-4f) << "frame " << frame;
            EXPECT_NEAR(p.y, 0, 1e-5f);
        }
        EXPECT_EQ(hand->transform().LocalRotation(), 30.f);
        EXPECT_TRUE(h.IsActive());
    }
}

TEST(TweenPath, StartsWhereTheTransformStandsAtTheFirstAdvanceAndPassesEveryPoint) {
    // A thousand frames a second over roughly three units is about 0.003 units a frame, fine
    // enough for the 0.01 and 0.02 tolerances below.
    HeadlessDriver d(0.001f);
    GameObject* hand = d.engine().CreateObject("hand");
    const std::vector<Vec3> points{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    TweenHandle h = DoLocalPath(hand->transform(), points, 1).SetEase(Ease::Linear);
    // Had the start been read when the tween was made, the first frame would stand near the
    // origin, half a unit off.
    hand->transform().SetLocalPosition({0, 0.5f, 0});  // moved before the first advance
    d.Step();
    EXPECT_LT(Distance(hand->transform().LocalPosition(), {0, 0.5f, 0}), 0.02f);
    std::vector<float> nearest(points.size(), 1e9f);
    bool done = false;
    h.OnComplete([&] { done = true; });
    // The loop needs about 1000 frames; the cap of 1100 leaves room for rounding and ends the test
    // if completion never comes.
    for (int i = 0; i < 1100 && !done; ++i) {
        d.Step();
        for (size_t k = 0; k < points.size(); ++k)
            nearest[k] = std::min(nearest[k], Distance(hand->transform().LocalPosition(), points[k]));
    }
    EXPECT_TRUE(done);
    for (size_t k = 0; k < points.size(); ++k) EXPECT_LT(nearest[k], 0.01f) << "point " << k;
    // Compared exactly: the tween must land on the last point itself, not on a rounded sample near
    // it.
    EXPECT_EQ(hand->transform().LocalPosition(), points.back());
}

TEST(TweenPath, IncrementalLoopsCarryOnFromTheEnd) {
    HeadlessDriver d(0.25f);
    GameObject* go = d.engine().CreateObject("go");
    DoLocalPath(go->transform(), {{2, 0, 0}}, 1, PathType::Linear)
        .SetEase(Ease::Linear)
        .SetLoops(2, LoopType::Incremental);
    // A loop is four frames and 2 units. Six frames are one and a half loops: 2 from the first and
    // 1 from the second, so 3.
    d.Step(6);
    EXPECT_NEAR(go->transform().LocalPosition().x, 3.f, 1e-5f);
    d.Step(2);
    EXPECT_EQ(go->transform().LocalPosition().x, 4.f);
}

TEST(TweenPath, NoPointsIsLoggedAndGivesAnEmptyHandle) {
    HeadlessDriver d;
    GameObject* go = d.engine().CreateObject("go");
    TweenHandle h = DoLocalPath(go->transform(), {}, 1);
    EXPECT_FALSE(h);
    ASSERT_EQ(d.CapturedLog().size(), 1u);
    EXPECT_EQ(d.CapturedLog()[0].level, LogLevel::Error);
    // A path whose points all coincide stays put without dividing by zero.
    TweenHandle still = DoLocalPath(go->transform(), {{0, 0, 0}, {0, 0, 0}}, 0.5f);
    d.Step(40);
    EXPECT_EQ(go->transform().LocalPosition(), (Vec3{0, 0, 0}));
    // A finished tween's handle reads empty, so a path of no length must still run to its end.
    EXPECT_FALSE(still);
}

TEST(CatmullRomCurve, EndRuleDecidesHowTheCurveLeavesItsEnds) {
    // Evenly spaced points on a line: mirrored ends keep the pace even to the very ends, clamped
    // ends ease in and out; both pass through every given point at index k * steps.
    const std::vector<Vec3> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    for (CurveEnds ends : {CurveEnds::Mirrored, CurveEnds::Clamped}) {
        SCOPED_TRACE(ends == CurveEnds::Mirrored ? "mirrored" : "clamped");
        const std::vector<Vec3> c = CatmullRomCurve(line, 4, ends);
        // Two spans of 4 steps and the closing point make 9 samples, with the given points at 0, 4
        // and 8.
        ASSERT_EQ(c.size(), 9u);
        for (size_t k = 0; k < line.size(); ++k) EXPECT_EQ(c[k * 4], line[k]);
        const float first = c[1].x - c[0].x, middle = c[4].x - c[3].x;
        if (ends == CurveEnds::Mirrored)
            EXPECT_NEAR(first, middle, 1e-6f);
        else
            EXPECT_LT(first, middle * 0.9f);
    }
    // A single point has no span to sample and comes back alone; with zero steps the points come
    // back as they were.
    EXPECT_EQ(CatmullRomCurve({{1, 2, 0}}, 4, CurveEnds::Mirrored).size(), 1u);
    EXPECT_EQ(CatmullRomCurve(line, 0, CurveEnds::Clamped), line);
}
