/*
 * Checks when routines resume and what ends them. A headless driver advances the engine frame by
 * frame, and the routines of a small host component write markers with the frame number into a
 * trace, so one expected list proves both order and timing. The last test holds only a weak
 * pointer to state captured by a wait condition, which shows whether destroying the object
 * releases the suspended routine's copies too.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
struct Host : Component {
    std::vector<std::string> trace;
    bool flag = false;
    int64_t Frame() const { return engine().time().frameCount; }
    // Appends the current frame, so "b@1" means the routine reached that point in frame 1. Work
    // done before the first step is marked frame 0.
    void Mark(const std::string& s) { trace.push_back(s + "@" + std::to_string(Frame())); }

    Routine Frames() {
        Mark("a");
        co_await NextFrame();
        Mark("b");
        co_await NextFrame();
        Mark("c");
    }
    Routine Seconds(double s) {
        Mark("s0");
        co_await WaitSeconds(s);
        Mark("s1");
    }
    Routine Until() {
        co_await WaitUntil([this] { return flag; });
        Mark("u");
    }
    Routine Inner() {
        Mark("i0");
        co_await NextFrame();
        Mark("i1");
    }
    Routine Outer() {
        Mark("o0");
        co_await Inner();
        Mark("o1");
    }
};
}  // namespace

TEST(RoutineWaits, OneFrameResumesInNextFramesStep) {
    HeadlessDriver d;
    auto* h = d.engine().CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(h->Frames());  // before frame 1: runs up to its first wait now
    EXPECT_EQ(h->trace, (std::vector<std::string>{"a@0"}));
    d.Step(2);
    EXPECT_EQ(h->trace, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
}

TEST(RoutineWaits, SecondsResumeWhenClockReachesTarget) {
    HeadlessDriver d(0.1f);
    auto* h = d.engine().CreateObject("h")->AddComponent<Host>();
    d.Step();  // time 0.1
    // Started at time 0.1, so the target is 0.1 + 0.3 = 0.4. The wait counts from the start of the
    // routine, not from time zero.
    h->StartRoutine(h->Seconds(0.3));
    d.Step(2);  // 0.3
    EXPECT_EQ(h->trace.size(), 1u);
    d.Step();  // 0.4 reached
    EXPECT_EQ(h->trace.back(), "s1@4");
}

TEST(RoutineWaits, ConditionAlreadyTrueCostsNoFrame) {
    HeadlessDriver d;
    auto* h = d.engine().CreateObject("h")->AddComponent<Host>();
    h->flag = true;
    h->StartRoutine(h->Until());
    EXPECT_EQ(h->trace, (std::vector<std::string>{"u@0"}));
    h->flag = false;
    h->trace.clear();
    h->StartRoutine(h->Until());
    d.Step(3);
    EXPECT_TRUE(h->trace.empty());
    h->flag = true;
    d.Step();
    EXPECT_EQ(h->trace, (std::vector<std::string>{"u@4"}));
}

TEST(RoutineWaits, InnerRoutineResumesOuterInSameStep) {
    HeadlessDriver d;
    auto* h = d.engine().CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(h->Outer());
    d.Step();
    // Inner ends in frame 1 and the outer routine goes on in that same frame. An extra frame for
    // the hand-over would give "o1@2".
    EXPECT_EQ(h->trace, (std::vector<std::string>{"o0@0", "i0@0", "i1@1", "o1@1"}));
}

TEST(RoutineStop, DeactivationEndsRoutinesDisablingDoesNot) {
    HeadlessDriver d;
    GameObject* go = d.engine().CreateObject("h");
    auto* h = go->AddComponent<Host>();
    auto r1 = h->StartRoutine(h->Frames());
    h->SetEnabled(false);
    d.Step();
    EXPECT_TRUE(r1.IsRunning());
    // The routine has one wait left here, so "c" must be missing from the trace even after three
    // more steps.
    go->SetActive(false);
    EXPECT_FALSE(r1.IsRunning());
    d.Step(3);
    EXPECT_EQ(h->trace, (std::vector<std::string>{"a@0", "b@1"}));
    // The object is still inactive, so the start is refused: the handle is empty, an error is
    // logged and no second "a" appears.
    auto r2 = h->StartRoutine(h->Frames());
    EXPECT_FALSE(r2);
    EXPECT_EQ(d.CapturedLog().back().level, LogLevel::Error);
}

TEST(RoutineStop, DestroyingARoutineFreesItsOwnedConditionOnce) {
    // Run under the sanitizers: a condition that owns state, then the routine destroyed at a
    // later wait together with its object.
    struct Owner : Component {
        Routine Body() {
            auto flag = std::make_shared<bool>(false);
            flagSeen = flag;
            // A named lambda, so the routine's own locals and the wait's condition can hold shared
            // owners of the flag at the same time.
            auto ready = [flag] { return *flag; };
            co_await WaitUntil(ready);
            for (;;) co_await NextFrame();
        }
        std::weak_ptr<bool> flagSeen;
    };
    HeadlessDriver d;
    GameObject* go = d.engine().CreateObject("o");
    auto* o = go->AddComponent<Owner>();
    o->StartRoutine(o->Body());
    // Copied out of the component, because the component is gone by the time the flag is checked.
    std::weak_ptr<bool> flag = o->flagSeen;
    *flag.lock() = true;
    d.Step(3);
    d.engine().DestroyImmediate(go);
    EXPECT_TRUE(flag.expired());
}
