/*
 * Checks when component callbacks run as objects are created, activated and destroyed, and how a
 * transform behaves when its parent changes. Recorder components append their callbacks to a
 * CallLog, and the tests step the headless engine frame by frame and compare the log so far.
 * Together they show that waking happens at once on an active object, while starting waits for a
 * frame and destruction for the end of one.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;
using V = std::vector<std::string>;

TEST(LifecycleOrder, CreationWakesAtOnceAndStartsNextFrame) {
    CallLog log;  // outlives the engine, whose teardown still calls back
    HeadlessDriver d;
    GameObject* go = d.engine().CreateObject("a");
    go->AddComponent<Recorder>(log, "a");
    EXPECT_EQ(log.calls, (V{"a.Awake", "a.OnEnable"}));
    d.Step();
    EXPECT_EQ(log.calls, (V{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST(LifecycleOrder, CreatedDuringUpdateStartsInFollowingFrame) {
    CallLog log;  // outlives the engine, whose teardown still calls back
    HeadlessDriver d;
    struct Spawner : Component {
        // Has to be set before the first Step, because Update dereferences it.
        CallLog* log;
        bool done = false;
        void Update() override {
            // Limits the spawning to one object, so the second frame shows nothing but b's own
            // callbacks.
            if (done) return;
            done = true;
            auto* r = engine().CreateObject("b")->AddComponent<Recorder>(*log, "b");
            r->recordUpdates = true;
            log->calls.push_back("spawned");
        }
    };
    auto* s = d.engine().CreateObject("s")->AddComponent<Spawner>();
    s->log = &log;
    d.Step();  // Spawner starts and updates, creates b: b wakes at once
    EXPECT_EQ(log.calls, (V{"b.Awake", "b.OnEnable", "spawned"}));
    // b missed the frame it was created in, so both its Start and its first Update fall in this
    // one.
    d.Step();
    EXPECT_EQ(log.calls, (V{"b.Awake", "b.OnEnable", "spawned", "b.Start", "b.Update"}));
}

TEST(LifecycleOrder, InactiveObjectWakesOnFirstActivation) {
    CallLog log;  // outlives the engine, whose teardown still calls back
    HeadlessDriver d;
    GameObject* parent = d.engine().CreateObject("p");
    // Switched off before the child exists, so the recorder is added under an inactive parent and
    // its Awake is held back.
    parent->SetActive(false);
    GameObject* child = d.engine().CreateObject("c", parent);
    child->AddComponent<Recorder>(log, "c")->recordUpdates = false;
    d.Step();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(log.calls, (V{"c.Awake", "c.OnEnable"}));
    // Toggling before any frame repeats OnDisable and OnEnable but not Awake. Start is still
    // pending and runs once, in the next Step.
    parent->SetActive(false);
    parent->SetActive(true);
    d.Step();
    EXPECT_EQ(log.calls, (V{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable", "c.Start"}));
}

TEST(LifecycleOrder, DestroyTakesEffectAtEndOfFrame) {
    CallLog log;  // outlives the engine, whose teardown still calls back
    HeadlessDriver d;
    GameObject* go = d.engine().CreateObject("a");
    go->AddComponent<Recorder>(log, "a")->recordUpdates = false;
    // The handle turns false when the object is gone, which the raw pointer cannot show.
    Handle<GameObject> h(go);
    d.Step();
    d.engine().Destroy(go);
    EXPECT_TRUE(h);  // still there until the frame ends
    d.Step();
    EXPECT_FALSE(h);
    EXPECT_EQ(log.calls, (V{"a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnDestroy"}));
}

TEST(Transform, ReparentKeepsOrDropsWorldPlacement) {
    HeadlessDriver d;
    auto& e = d.engine();
    GameObject* p = e.CreateObject("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalScale({2, 2, 1});
    p->transform().SetLocalRotation(90);
    GameObject* c = e.CreateObject("c");
    c->transform().SetLocalPosition({4, 6, 0});
    // With true, the world placement is kept and the local one recomputed. The child is (-6, 6)
    // from the parent, an offset that is turned by the parent's 90 degrees and halved by its
    // scale. The child's own scale becomes 1 / 2 = 0.5.
    c->SetParent(p, true);
    Vec3 w = c->transform().Position();
    EXPECT_NEAR(w.x, 4, 1e-4);
    EXPECT_NEAR(w.y, 6, 1e-4);
    EXPECT_NEAR(c->transform().LocalScale().x, 0.5f, 1e-5);
    // With false, the local values stay as they are. Without a parent they are also the world
    // values, so the object may jump.
    c->SetParent(nullptr, false);
    EXPECT_NEAR(c->transform().Position().x, c->transform().LocalPosition().x, 1e-6);
    EXPECT_EQ(p->ChildCount(), 0);
}
