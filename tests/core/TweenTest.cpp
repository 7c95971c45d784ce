/*
 * Checks single tweens, from creation through advancing, pausing, looping and killing to the
 * callbacks they run. A tween reads its value through a getter and writes it through a setter, and
 * the driver's steps decide when that happens, so the tests compare values and frame-stamped marks
 * after a known number of steps. Later tests change the tween list from inside its own callbacks,
 * where the order of creation decides what still runs in that step.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
// A float the tests animate, with a log of what happened to it and in which frame.
struct Value {
    float x = 0;
    std::vector<std::string> events;
    // Has to be set before the first Mark, since Frame reads the engine through it. The fixture
    // does this in its constructor.
    Engine* engine = nullptr;
    int64_t Frame() const { return engine->time().frameCount; }
    void Mark(const std::string& s) { events.push_back(s + "@" + std::to_string(Frame())); }
};

struct TweenFixture : testing::Test {
    HeadlessDriver d;
    Value v;
    // Depends on d, which must therefore stay declared above it.
    TweenManager& tw = d.engine().tweens();
    explicit TweenFixture(float step = 1.f / 60.f) : d(step) { v.engine = &d.engine(); }
    TweenHandle To(float end, float duration) {
        // Sets no ease, so tests that do not choose one run with the default.
        return tw.To([this] { return v.x; }, [this](float x) { v.x = x; }, end, duration);
    }
};

struct TweenTenth : TweenFixture {
    TweenTenth() : TweenFixture(0.1f) {}
};

// Creates a tween in its Update of a chosen frame.
struct Starter : Component {
    // The test fills in both fields before stepping. Update uses v only in the chosen frame.
    Value* v = nullptr;
    int64_t atFrame = 0;
    void Update() override {
        if (engine().time().frameCount != atFrame) return;
        // The lambdas hold this component's pointer and the tween has no target set, so the
        // component has to outlive the tween.
        engine().tweens().To([this] { return v->x; }, [this](float x) { v->x = x; }, 1.f, 0.3f).OnComplete([this] {
            v->Mark("done");
        });
    }
};
}  // namespace

TEST_F(TweenFixture, CompletesInThe18thFrameOf03sAt60PerSecond) {
    int updates = 0;
    To(1, 0.3f).OnUpdate([&] { ++updates; }).OnComplete([&] { v.Mark("done"); });
    d.Step(17);
    EXPECT_TRUE(v.events.empty());
    EXPECT_LT(v.x, 1.f);
    d.Step();
    EXPECT_EQ(v.events, (std::vector<std::string>{"done@18"}));
    EXPECT_EQ(v.x, 1.f);
    // 0.3 s at 60 frames per second is 18 frames, and the frame that completes the tween also
    // sends an update.
    EXPECT_EQ(updates, 18);
    d.Step(3);
    EXPECT_EQ(updates, 18);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenFixture, CreatedInAFrameFirstAdvancesInTheNext) {
    auto* s = d.engine().CreateObject("s")->AddComponent<Starter>();
    s->v = &v;
    s->atFrame = 3;
    d.Step(3);
    EXPECT_EQ(v.x, 0.f);  // created in frame 3's Update, not advanced in frame 3's tween step
    d.Step();
    EXPECT_NEAR(v.x, Evaluate(Ease::OutQuad, 1.f / 18), 1e-6f);  // one frame's delta
    d.Step(17);
    // The first advance is in frame 4, so the 18th is in frame 21.
    EXPECT_EQ(v.events, (std::vector<std::string>{"done@21"}));
}

TEST_F(TweenTenth, StartValueIsReadAtTheFirstAdvanceAndDefaultEaseIsOutQuad) {
    To(10, 1);
    v.x = 6;  // after creation, before the first advance
    d.Step(5);
    EXPECT_NEAR(v.x, 6 + 4 * 0.75f, 1e-5f);  // OutQuad(0.5) = 0.75
    d.Step(5);
    EXPECT_EQ(v.x, 10.f);
}

TEST_F(TweenTenth, GameTimeFreezesAtTimeScaleZeroRealTimeDoesNot) {
    float real = 0;
    int gameUpdates = 0;
    To(1, 1).SetEase(Ease::Linear).OnUpdate([&] { ++gameUpdates; });
    // SetUpdate(true) puts this tween on real time, so the time scale set below has no effect on
    // it.
    tw.To([&] { return real; }, [&](float x) { real = x; }, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
    d.Step(2);
    d.engine().SetTimeScale(0);
    d.Step(3);
    EXPECT_NEAR(v.x, 0.2f, 1e-5f);
    EXPECT_EQ(gameUpdates, 2);  // frozen: no advance, no callback
    EXPECT_NEAR(real, 0.5f, 1e-5f);
    d.engine().SetTimeScale(0.5f);
    d.Step(2);
    // Two steps at half scale add 2 * 0.05 to the 0.2 from before the freeze. The real-time tween
    // has had seven full steps.
    EXPECT_NEAR(v.x, 0.3f, 1e-5f);
    EXPECT_NEAR(real, 0.7f, 1e-5f);
}

TEST_F(TweenTenth, DelayHoldsTheTweenBeforeItsFirstMove) {
    int updates = 0;
    v.x = 5;
    To(6, 1).SetEase(Ease::Linear).SetDelay(0.25f).OnUpdate([&] { ++updates; });
    d.Step(2);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(v.x, 5.f);
    v.x = 2;  // the start is read when the delay is over
    d.Step();
    // The third step ends at 0.3 s, 0.05 s past the delay. That rest counts, so the value is 2 + 4
    // * 0.05 = 2.2.
    EXPECT_NEAR(v.x, 2.2f, 1e-5f);
    EXPECT_EQ(updates, 1);
}

TEST(TweenLoops, EachLoopTypeFrameByFrame) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<float> want;  // value after each frame of 0.25 s; duration 1 s, linear 0 -> 1
        int completeFrame;        // 0: never
    };
    // At a loop boundary, restart shows the new loop's start, 0, and only the final loop ends on
    // 1. Yoyo runs every second loop backwards, so two loops end at 0. Three yoyo loops need 12
    // frames, more than the nine listed, so that case is still active at the end.
    const Case cases[] = {
        {"restart", 2, LoopType::Restart, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1, 1}, 8},
        {"yoyo", 2, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0}, 8},
        {"yoyo3", 3, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f}, 0},
        {"incremental", 2, LoopType::Incremental, {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 2}, 8},
        {"forever", -1, LoopType::Restart, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0, 0.25f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDriver d(0.25f);
        float x = 0;
        // completeFrame stays 0 unless the callback runs, which matches the table's mark for no
        // completion.
        int completions = 0, completeFrame = 0;
        TweenHandle h = d.engine()
                            .tweens()
                            .To([&] { return x; }, [&](float f) { x = f; }, 1, 1)
                            .SetEase(Ease::Linear)
                            .SetLoops(c.loops, c.type)
                            .OnComplete([&] {
                                ++completions;
                                completeFrame = static_cast<int>(d.engine().time().frameCount);
                            });
        // For the cases that complete in frame 8, the ninth value checks that nothing moves
        // afterwards.
        for (size_t i = 0; i < c.want.size(); ++i) {
            d.Step();
            EXPECT_NEAR(x, c.want[i], 1e-5f) << "frame " << i + 1;
        }
        EXPECT_EQ(completeFrame, c.completeFrame);
        EXPECT_EQ(completions, c.completeFrame ? 1 : 0);
        EXPECT_EQ(h.IsActive(), c.completeFrame == 0);
    }
}

TEST_F(TweenTenth, PauseHoldsAndPlayResumes) {
    TweenHandle h = To(1, 1).SetEase(Ease::Linear);
    d.Step(3);
    h.Pause();
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    d.Step(4);
    EXPECT_NEAR(v.x, 0.3f, 1e-5f);
    h.Play();
    d.Step(2);
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    // The four paused frames do not count as elapsed: 0.3 + 0.2.
    EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(h.Duration(), 1.f);
}

TEST_F(TweenTenth, RestartGoesBackToTheStartValue) {
    v.x = 2;
    TweenHandle h = To(4, 1).SetEase(Ease::Linear).OnComplete([&] { v.Mark("done"); });
    d.Step(5);
    h.Restart();
    // Restart writes the start value back at once, before the next step.
    EXPECT_EQ(v.x, 2.f);
    d.Step(9);
    EXPECT_TRUE(v.events.empty());
    d.Step();
    // The full second runs again: 5 frames before the restart and 10 after it.
    EXPECT_EQ(v.events, (std::vector<std::string>{"done@15"}));
}

TEST_F(TweenTenth, KillWithAndWithoutCompletion) {
    struct Case {
        bool complete;
        float wantX;
        int wantCompletions;
    };
    for (Case c : {Case{false, 0.3f, 0}, Case{true, 1.f, 1}}) {
        SCOPED_TRACE(c.complete);
        // The fixture's value is shared by both cases, so the second has to start from 0 again.
        v.x = 0;
        int completions = 0, updates = 0;
        TweenHandle h = To(1, 1).SetEase(Ease::Linear).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
        d.Step(3);
        h.Kill(c.complete);
        EXPECT_NEAR(v.x, c.wantX, 1e-5f);
        EXPECT_EQ(completions, c.wantCompletions);
        EXPECT_FALSE(h.IsActive());
        EXPECT_FALSE(h);
        h.Kill(true);  // a second kill is a no-op
        d.Step(10);
        EXPECT_EQ(completions, c.wantCompletions);
        // Completing by kill sends one last update before the tween ends, so that case counts 4
        // and the plain kill 3.
        EXPECT_EQ(updates, 3 + c.wantCompletions);
        EXPECT_EQ(tw.ActiveCount(), 0);
    }
}

TEST_F(TweenTenth, KillWithCompletionBeforeTheFirstAdvanceStillReadsTheStart) {
    v.x = 3;
    TweenHandle h = To(5, 1).SetLoops(3, LoopType::Incremental);
    // No step has run yet, so the kill itself must read the start, 3. One loop covers 5 - 3 = 2,
    // and three of them lead to 3 + 3 * 2 = 9.
    h.Kill(true);
    EXPECT_EQ(v.x, 9.f);  // three increments of 2
}

TEST(TweenHandleEmpty, EveryCallIsANoOp) {
    TweenHandle h;
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    h.SetEase(Ease::InBack).SetLoops(3).SetDelay(1).SetUpdate(true).SetTarget(nullptr).OnUpdate([] {}).OnComplete([] {
    });
    h.Pause();
    h.Play();
    h.Restart();
    h.Kill(true);
    EXPECT_EQ(h.Duration(), 0.f);
    EXPECT_EQ(h.Elapsed(), 0.f);
    // An empty sequence accepts the same calls, also with an empty tween as the part, and stays
    // empty.
    SequenceHandle s;
    s.Append(h).Join(h).Insert(1, h).AppendInterval(1).AppendCallback([] {}).InsertCallback(1, [] {});
    EXPECT_FALSE(s);
}

TEST_F(TweenTenth, BadArgumentsAreLoggedWithASafeFallback) {
    TweenHandle none = tw.To(
        std::function<float()>{}, [](float) {}, 1, 1);
    EXPECT_FALSE(none);
    TweenHandle neg = To(1, -2);  // zero length: lands on the end at once
    // A NaN delay is logged but does not cost the caller the tween, whose handle stays valid.
    TweenHandle nan = To(1, 1).SetDelay(std::nanf(""));
    EXPECT_TRUE(nan);
    d.Step();
    EXPECT_FALSE(neg);
    // One entry each for the missing getter, the negative duration and the NaN delay.
    EXPECT_EQ(d.CapturedLog().size(), 3u);
    for (auto& l : d.CapturedLog()) EXPECT_NE(l.level, LogLevel::Info);
}

TEST_F(TweenTenth, DiesSilentlyInTheStepAfterItsTargetIsDestroyed) {
    GameObject* go = d.engine().CreateObject("box");
    int sets = 0, completions = 0;
    TweenHandle h = tw.To([&] { return v.x; },
                          [&](float x) {
                              v.x = x;
                              ++sets;
                          },
                          1, 1)
                        .SetTarget(go)
                        .OnComplete([&] { ++completions; });
    TweenHandle scale = DoScale(go->transform(), 3.f, 1);
    d.Step(2);
    d.engine().Destroy(go);  // removed at the end of the next frame
    d.Step();
    // The object still exists during the third step, so the tween advances once more. The handles
    // already read inactive when that step returns.
    EXPECT_EQ(sets, 3);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(scale.IsActive());
    d.Step(20);
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenTenth, KillTweensOfKillsOnlyThatTargetsTweensAlsoInsideSequences) {
    GameObject* a = d.engine().CreateObject("a");
    GameObject* b = d.engine().CreateObject("b");
    TweenHandle ta = DoScale(a->transform(), 2.f, 1);
    TweenHandle tb = DoScale(b->transform(), 2.f, 1);
    TweenHandle part = DoLocalMove(a->transform(), {1, 0, 0}, 1);
    SequenceHandle seq = tw.Sequence();
    // The interval keeps the sequence alive once its only tween is killed, and the length stays 2
    // s.
    seq.Append(part).AppendInterval(1);
    tw.KillTweensOf(a);
    EXPECT_FALSE(ta);
    EXPECT_FALSE(part);
    EXPECT_TRUE(tb);
    EXPECT_TRUE(seq);
    // One second: b's tween reaches its end, a has not moved or grown, and the sequence is half
    // done.
    d.Step(10);
    EXPECT_EQ(a->transform().LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(a->transform().LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(b->transform().LocalScale(), (Vec3{2, 2, 2}));
    EXPECT_TRUE(seq);  // 2 s long
    tw.KillAll();
    EXPECT_FALSE(seq);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenTenth, TransformShortcutsMoveAndScale) {
    GameObject* parent = d.engine().CreateObject("p");
    parent->transform().SetLocalPosition({10, 0, 0});
    GameObject* child = d.engine().CreateObject("c", parent);
    DoMove(child->transform(), {12, 4, 0}, 1);
    GameObject* other = d.engine().CreateObject("o");
    DoScale(other->transform(), Vec3{2, 3, 4}, 1);
    d.Step(10);
    // DoMove takes a world position. With the parent at x = 10, the world target 12 is 2 in local
    // space.
    EXPECT_EQ(child->transform().LocalPosition(), (Vec3{2, 4, 0}));
    EXPECT_EQ(other->transform().LocalScale(), (Vec3{2, 3, 4}));
}

TEST_F(TweenTenth, CallbacksMayCreateKillAndCompleteTweens) {
    // A completion that starts a follow-up: the follow-up first advances in the next frame.
    float y = 0;
    // Completes in frame 2. The tween created here lasts one step and so completes in frame 3.
    To(1, 0.2f).OnComplete([&] {
        v.Mark("first");
        tw.To([&] { return y; }, [&](float f) { y = f; }, 1, 0.1f).OnComplete([&] { v.Mark("second"); });
    });
    // An update that kills itself: no completion.
    TweenHandle self;
    self = To(1, 1).OnUpdate([&] { self.Kill(); }).OnComplete([&] { v.Mark("never"); });
    // An update that completes itself: exactly one completion.
    TweenHandle done;
    done = To(1, 1).OnUpdate([&] { done.Kill(true); }).OnComplete([&] { v.Mark("self-complete"); });
    // An update that kills a tween later in this step's list: it does not advance.
    int victimUpdates = 0;
    TweenHandle victim;
    // Created before the victim, so it runs earlier in the step and the kill comes before the
    // victim's first update. In later steps the kill finds an ended tween and does nothing.
    To(1, 1).OnUpdate([&] { victim.Kill(); });
    victim = To(1, 1).OnUpdate([&] { ++victimUpdates; });
    d.Step(4);
    EXPECT_EQ(v.events, (std::vector<std::string>{"self-complete@1", "first@2", "second@3"}));
    EXPECT_EQ(victimUpdates, 0);
    EXPECT_FALSE(self);
}

TEST_F(TweenTenth, KillAllFromACallbackStopsTheRestOfTheStep) {
    int later = 0;
    // Completes in the first step, while the second tween is still waiting for its turn in that
    // step.
    To(1, 0.1f).OnComplete([&] { tw.KillAll(); });
    To(1, 1).OnUpdate([&] { ++later; });
    d.Step(3);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(TweenTenth, RestartFromItsOwnLastUpdateRunsAgain) {
    int completions = 0;
    bool restarted = false;
    TweenHandle h;
    h = To(1, 0.3f)
            .SetEase(Ease::Linear)
            .OnUpdate([&] {
                // The exact comparison is met in the last update, which lands on the target. The
                // flag limits this to one restart, as otherwise the tween would start over each
                // time it reached the end.
                if (!restarted && v.x == 1.f) {
                    restarted = true;
                    h.Restart();
                }
            })
            .OnComplete([&] { ++completions; });
    d.Step(3);
    // The update runs before the completion is decided, so a restart from it cancels the
    // completion of frame 3. The second run completes in frame 6.
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(h);
    d.Step(3);
    EXPECT_EQ(completions, 1);
}
