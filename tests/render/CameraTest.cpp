/*
 * Checks how Camera converts between screen pixels and world units, and which camera Camera::Main
 * picks. Each test builds its own HeadlessDriver and places cameras in that driver's engine
 * through MainCamera, so no state passes between tests. The mapping tests go both ways, first
 * against fixed points on the design screen and then as round trips under a moved, turned and
 * resized camera. The selection test walks one engine through a sequence of changes in which each
 * check depends on the state left by the steps before it.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/render/Render.h"

using namespace platform;

namespace {
Camera* MainCamera(Engine& e) {
    GameObject* go = e.CreateObject("Main Camera");
    go->transform().SetLocalPosition({0, 0, -10});
    return go->AddComponent<Camera>();
}
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(CameraMapping, DesignScreenCornersAndCentre) {
    HeadlessDriver d;
    Camera* cam = MainCamera(d.engine());
    struct Case {
        // With a half height of 6.4 units on 1280 pixels, one unit is 100 pixels. Screen (460,
        // 540) is 100 right of and 100 below the centre (360, 640), hence world (1, -1). Screen z
        // is added to the camera's own z of -10.
        const char* what;
        Vec3 screen, world;
    } cases[] = {
        {"centre", {360, 640, 0}, {0, 0, -10}},
        {"bottom left", {0, 0, 0}, {-3.6f, -6.4f, -10}},
        {"top right", {720, 1280, 0}, {3.6f, 6.4f, -10}},
        {"100 px is one unit", {460, 540, 0}, {1, -1, -10}},
        {"depth moves along z", {360, 640, 10}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
        // The tolerance is in pixels here: 1e-2 pixel is the same distance as the 1e-4 unit used
        // above.
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    }
    // Half width is half height times the aspect ratio: 6.4 * 720 / 1280 = 3.6.
    EXPECT_FLOAT_EQ(cam->HalfWidth(), 3.6f);
}

TEST(CameraMapping, RoundTripUnderAMovedTurnedCameraAndAnotherScreen) {
    HeadlessDriver d;
    d.engine().screenWidth = 1080;
    d.engine().screenHeight = 1920;
    Camera* cam = MainCamera(d.engine());
    cam->transform().SetLocalPosition({2, -1, -10});
    cam->transform().SetLocalRotation(30);
    cam->orthographicSize = 5;
    ExpectNear(cam->ScreenToWorldPoint({540, 960, 0}), {2, -1, -10});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> px(0, 1920);
    for (int i = 0; i < 100; ++i) {
        // 0.5625 is 1080 / 1920, so x stays within the screen's width while y spans its height;
        // depth runs up to 19.2.
        const Vec3 s{px(rng) * 0.5625f, px(rng), px(rng) / 100};
        SCOPED_TRACE(i);
        ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s)), s, 2e-3f);
    }
    // Turned by 30 degrees: the screen's right edge lies along the turned x axis.
    const Vec3 right = cam->ScreenToWorldPoint({1080, 960, 0});
    // The half width is 2.8125, so the right edge's middle lands near (4.436, 0.406).
    const float hw = 5 * 1080.f / 1920.f;
    ExpectNear(right, {2 + hw * std::cos(0.5235988f), -1 + hw * std::sin(0.5235988f), -10});
}

TEST(CameraMain, FirstEnabledCameraOnAnActiveObject) {
    HeadlessDriver d;
    EXPECT_EQ(Camera::Main(d.engine()), nullptr);
    Camera* a = MainCamera(d.engine());
    Camera* b = MainCamera(d.engine());
    EXPECT_EQ(Camera::Main(d.engine()), a);
    a->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(d.engine()), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::Main(d.engine()), nullptr);
    // b is still disabled, so a is the only candidate again.
    a->gameObject().SetActive(true);
    EXPECT_EQ(Camera::Main(d.engine()), a);
    d.engine().Destroy(&a->gameObject());
    // The result is checked only after a frame has run, not straight after Destroy.
    d.Step();
    EXPECT_EQ(Camera::Main(d.engine()), nullptr);
}
