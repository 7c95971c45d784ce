/*
 * Runs whole frames on a headless engine and compares one shared call log with the expected order.
 * A service probe, a component, a coroutine, a tween and an object marked for destruction each
 * append to that log, so their relative order becomes a plain list of strings. The second frame
 * shows which steps repeat and which happened once.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
// Records the frame steps that belong to services: poll, render, end of frame.
struct FrameProbe : EngineService {
    explicit FrameProbe(CallLog& l) : log(l) {}
    void OnPoll() override { log.calls.push_back("poll"); }
    void OnRender() override { log.calls.push_back("render"); }
    void OnEndOfFrame() override { log.calls.push_back("end-of-frame"); }
    CallLog& log;
};

// Starts, updates, waits a frame in a routine and marks another object for destruction.
struct Actor : Component {
    CallLog* log = nullptr;
    GameObject* victim = nullptr;
    void Start() override { log->calls.push_back("actor.Start"); }
    void Update() override {
        log->calls.push_back("actor.Update");
        if (victim) engine().Destroy(victim);
        // Cleared so that later updates do not pass Destroy a pointer to an object that is gone
        // after this frame.
        victim = nullptr;
    }
    Routine WaitOneFrame() {
        co_await NextFrame();
        log->calls.push_back("routine");
    }
};
}  // namespace

TEST(FrameOrder, OneFrameRunsTheSevenStepsInOrder) {
    CallLog log;  // outlives the engine, whose teardown still calls back
    HeadlessDriver d;
    d.engine().SetService(std::make_unique<FrameProbe>(log));
    GameObject* victim = d.engine().CreateObject("victim");
    // Update lines are switched off, leaving just the victim's start and teardown in the list.
    victim->AddComponent<Recorder>(log, "victim")->recordUpdates = false;
    auto* actor = d.engine().CreateObject("actor")->AddComponent<Actor>();
    actor->log = &log;
    actor->victim = victim;
    actor->StartRoutine(actor->WaitOneFrame());
    d.engine().tweens().To([] { return 0.f; }, [](float) {}, 1, 1).OnUpdate([&] { log.calls.push_back("tween"); });
    // Drops the lines written during setup, such as the victim's waking, so that the list begins
    // with the frame itself.
    log.calls.clear();

    d.Step();
    // Destroy is called during actor.Update, yet the victim's teardown comes after "render": the
    // object lasts through the frame that destroys it.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"poll", "victim.Start", "actor.Start", "actor.Update", "routine", "tween",
                                        "render", "victim.OnDisable", "victim.OnDestroy", "end-of-frame"}));
    log.calls.clear();
    d.Step();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"poll", "actor.Update", "tween", "render", "end-of-frame"}));
}
