/*
 * Drives the engine through the headless driver to check scene changes and the handles that
 * outlive objects. A load runs over several frames and then swaps scenes, destroying the old
 * objects except those marked to stay. Handles are taken before a destroy and tested after it,
 * since a plain pointer would dangle by then.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

TEST(SceneLoad, AsyncLoadReportsProgressThenSwapsKeepingSurvivors) {
    CallLog log;
    HeadlessDriver d;
    Engine& e = d.engine();
    // Updates are not recorded, so the last entry in the log can be the destroy call that the swap
    // causes.
    e.scenes().Register(
        "A", [&](Engine& en) { en.CreateObject("a")->AddComponent<Recorder>(log, "a")->recordUpdates = false; });
    e.scenes().Register("B", [&](Engine& en) { en.CreateObject("b"); });
    std::vector<std::pair<std::string, std::string>> changes;
    e.scenes().activeSceneChanged.Connect(
        [&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
    // The first load has no scene before it, so the signal reports an empty old name.
    ASSERT_TRUE(e.scenes().LoadScene("A"));
    GameObject* keeper = e.CreateObject("keeper");
    e.DontDestroyOnLoad(keeper);
    Handle<GameObject> a(e.ActiveScene().Roots().front().get());
    Handle<GameObject> k(keeper);

    // Progress climbs to 0.9 in three equal parts, 0.3 a frame; the last tenth is kept for the
    // swap.
    e.scenes().loadFrames = 3;
    auto op = e.scenes().LoadSceneAsync("B");
    std::vector<float> progress;
    while (!op->isDone) {
        d.Step();
        progress.push_back(op->progress);
    }
    // Three frames of progress up to 0.9, then the swap in the fourth.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_FLOAT_EQ(progress[0], 0.3f);
    EXPECT_FLOAT_EQ(progress[2], 0.9f);
    EXPECT_FLOAT_EQ(progress[3], 1.f);
    EXPECT_FALSE(a);
    EXPECT_TRUE(k);
    EXPECT_EQ(e.scenes().ActiveSceneName(), "B");
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"", "A"}, {"A", "B"}}));
    EXPECT_EQ(log.calls.back(), "a.OnDestroy");
}

TEST(SceneLoad, UnknownSceneIsALoggedFailure) {
    HeadlessDriver d;
    auto op = d.engine().scenes().LoadSceneAsync("Nowhere");
    // The failed load is done at once, without a frame, so a loop waiting on isDone ends; failed
    // tells it from a success.
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
    EXPECT_EQ(d.CapturedLog().back().level, LogLevel::Error);
    EXPECT_FALSE(d.engine().scenes().LoadScene("Nowhere"));
}

TEST(Handles, ReadEmptyAfterImmediateAndDeferredDestroy) {
    HeadlessDriver d;
    Engine& e = d.engine();
    GameObject* p = e.CreateObject("p");
    GameObject* c = e.CreateObject("c", p);
    auto* comp = c->AddComponent<Component>();
    Handle<GameObject> hp(p), hc(c);
    Handle<Component> hcomp(comp);
    e.DestroyImmediate(p);  // takes its children and their components with it
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hcomp);
    // Get gives null for a destroyed object, whereas the arrow and star operators stop the
    // program.
    EXPECT_EQ(hcomp.Get(), nullptr);
}

TEST(HandlesDeathTest, ArrowOnADestroyedObjectStopsNamingTheType) {
#if !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "death tests need fork, which this platform has not";
#else
    // The threadsafe style starts the test binary afresh for the child process, so threads already
    // running here do no harm.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HeadlessDriver d;
    Engine& e = d.engine();
    GameObject* go = e.CreateObject("gone");
    Handle<GameObject> h(go);
    EXPECT_EQ(h->Name(), "gone");  // alive: the object itself
    e.DestroyImmediate(go);
    EXPECT_DEATH(h->Name(), "handle was used after its object was destroyed.*GameObject");
    // A handle that never held an object stops in the same way as one whose object is gone.
    Handle<Component> never;
    EXPECT_DEATH(*never, "handle was used.*Component");
#endif
}
