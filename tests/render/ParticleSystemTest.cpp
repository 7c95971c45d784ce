/*
 * Checks the life of a ParticleSystem burst: starting, ageing on scaled game time, stopping, and
 * repeating exactly from a seed. MakeBurst supplies the same configured effect to every test, and
 * the tests move time only through HeadlessDriver::Step, so ages can be computed from frame
 * counts. Expected values follow from the 1/60 second frame and from lifetimes between 0.5 and 1
 * second.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/render/Render.h"

using namespace platform;

namespace {
// The shortest lifetime is 0.5 s, or 30 frames, so tests that step 10 or 20 frames can rely on all
// 25 particles still being there.
ParticleSystem* MakeBurst(Engine& e) {
    GameObject* go = e.CreateObject("fx");
    go->transform().SetLocalPosition({1, 2, 0});
    auto* fx = go->AddComponent<ParticleSystem>();
    fx->count = 25;
    fx->lifetime = {0.5f, 1.0f};
    fx->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    return fx;
}
}  // namespace

TEST(ParticlePlay, BurstLivesItsLifetimeOnGameTimeThenStops) {
    HeadlessDriver d;  // 1/60 s per frame
    ParticleSystem* fx = MakeBurst(d.engine());
    // A frame passes without Play to show that the effect does not start by itself.
    d.Step();
    EXPECT_FALSE(fx->IsPlaying());
    fx->Play();
    EXPECT_EQ(fx->playCount, 1);
    ASSERT_TRUE(fx->IsPlaying());
    ASSERT_EQ(fx->Particles().size(), 25u);
    float longest = 0;
    for (const auto& p : fx->Particles()) {
        EXPECT_EQ(p.pos, (Vec3{1, 2, 0}));
        EXPECT_GE(p.life, 0.5f);
        EXPECT_LE(p.life, 1.0f);
        EXPECT_TRUE(p.color == (Color{1, 0, 0, 1}) || p.color == (Color{0, 0, 1, 1}));
        longest = std::max(longest, p.life);
    }
    d.Step(10);
    EXPECT_TRUE(fx->IsPlaying());
    for (const auto& p : fx->Particles()) {
        EXPECT_NEAR(p.age, 10 / 60.f, 1e-4);
        EXPECT_LT(p.color.a, 1.f);  // fading
    }
    // Frozen while the time scale is 0.
    d.engine().SetTimeScale(0);
    // Plain auto makes a copy, which the following steps cannot alter.
    const auto before = fx->Particles();
    d.Step(120);
    EXPECT_EQ(fx->Particles().size(), before.size());
    EXPECT_EQ(fx->Particles()[0].pos, before[0].pos);
    d.engine().SetTimeScale(1);
    // Alive until the frame in which the longest-lived particle reaches its life.
    const int lastFrame = static_cast<int>(std::ceil(longest * 60 - 1e-3));
    // Ten frames have already aged the particles and the 120 frozen ones added nothing. For frame
    // 44 this steps 33 more and halts at 43, one short of the end.
    d.Step(lastFrame - 10 - 1);
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_FALSE(fx->Particles().empty());
    d.Step();
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(fx->Particles().empty());
}

TEST(ParticlePlay, StopClearsAndPlayAgainCounts) {
    HeadlessDriver d;
    ParticleSystem* fx = MakeBurst(d.engine());
    fx->Play();
    // A second Play adds its 25 particles to those still alive instead of replacing them.
    fx->Play();
    EXPECT_EQ(fx->Particles().size(), 50u);
    fx->Stop();
    EXPECT_FALSE(fx->IsPlaying());
    fx->Play();
    // Stop clears the particles but not playCount, which now includes all three calls.
    EXPECT_EQ(fx->playCount, 3);
    fx->count = 0;
    // The particles of the previous Play must be cleared first, or they would keep the effect
    // playing.
    fx->Stop();
    fx->Play();
    EXPECT_FALSE(fx->IsPlaying());
}

TEST(ParticlePlay, SameSeedGivesTheSameBurst) {
    auto run = [] {
        HeadlessDriver d;
        d.engine().random().Seed(42);
        ParticleSystem* fx = MakeBurst(d.engine());
        fx->Play();
        d.Step(20);
        // The lambda returns the particles by value, so they outlive the driver destroyed here.
        return fx->Particles();
    };
    const auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].pos, b[i].pos);
        EXPECT_EQ(a[i].life, b[i].life);
        EXPECT_EQ(a[i].color, b[i].color);
    }
    // Gravity pulls every particle's velocity down by the same amount.
    HeadlessDriver d;
    d.engine().random().Seed(42);
    ParticleSystem* fx = MakeBurst(d.engine());
    fx->Play();
    const auto start = fx->Particles();
    d.Step(20);
    // After 20 frames, or a third of a second, the velocity has dropped by a third of gravity. No
    // particle has died yet, so index 0 is still the same one.
    EXPECT_NEAR(fx->Particles()[0].vel.y, start[0].vel.y - fx->gravity * 20 / 60.f, 1e-4);
}
