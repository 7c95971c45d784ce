/*
 * Feeds touches, the back key and focus changes to a HeadlessDriver and checks what input and
 * components see after each Step. Events fed between two steps are not all shown at once: a finger
 * reports one phase per frame, so a down and an up fed together need two steps to come out. The
 * tests therefore feed first, then step, then read.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
struct Case {
    const char* name;
    std::function<void(Input&)> feed;  // events before the first frame
    std::vector<TouchPhase> phases;    // finger 0's phase in each following frame
};
}  // namespace

TEST(TouchPhases, OnePhasePerFrameInEventOrder) {
    const std::vector<Case> cases = {
        {"down then up in one frame",
         [](Input& i) {
             i.FeedDown(0, {1, 1});
             i.FeedUp(0, {1, 1});
         },
         {TouchPhase::Began, TouchPhase::Ended}},
        {"moves before the lift are not lost",
         [](Input& i) {
             // Both moves come out as a single Moved frame between Began and Ended.
             i.FeedDown(0, {1, 1});
             i.FeedMove(0, {2, 2});
             i.FeedMove(0, {3, 3});
             i.FeedUp(0, {3, 3});
         },
         {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}},
        {"resting finger",
         [](Input& i) {
             i.FeedDown(0, {1, 1});
         },
         {TouchPhase::Began, TouchPhase::Stationary}},
        {"cancel",
         [](Input& i) {
             i.FeedDown(0, {1, 1});
             i.FeedCancel(0);
         },
         {TouchPhase::Began, TouchPhase::Canceled}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDriver d;
        c.feed(d.input());
        for (TouchPhase want : c.phases) {
            d.Step();
            ASSERT_EQ(d.input().TouchCount(), 1);
            EXPECT_EQ(d.input().GetTouch(0).phase, want);
        }
        d.Step();
        // A lifted or canceled finger must be gone one frame after its last phase; a resting one
        // is still down, so the check skips it.
        if (c.phases.back() != TouchPhase::Stationary) {
            EXPECT_EQ(d.input().TouchCount(), 0);
        }
    }
}

TEST(TouchPhases, OldestFingerFirstAndMovesAccumulate) {
    HeadlessDriver d;
    d.TouchDown(10, 10, 3);
    d.Step();
    // Finger 3 landed a frame earlier, so it keeps index 0 despite its higher id.
    d.TouchDown(50, 50, 1);
    d.TouchMove(12, 10, 3);
    d.TouchMove(15, 14, 3);
    d.Step();
    ASSERT_EQ(d.input().TouchCount(), 2);
    EXPECT_EQ(d.input().GetTouch(0).fingerId, 3);
    EXPECT_EQ(d.input().GetTouch(0).position, (Vec2{15, 14}));
    // Measured from the previous frame's position: (15,14) - (10,10) = (5,4), not the last move's
    // (3,4).
    EXPECT_EQ(d.input().GetTouch(0).deltaPosition, (Vec2{5, 4}));
    EXPECT_EQ(d.input().GetTouch(1).phase, TouchPhase::Began);
}

TEST(BackKeyAndFocus, LastOneFrameAndReachComponents) {
    HeadlessDriver d;
    struct Focus : Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* f = d.engine().CreateObject("f")->AddComponent<Focus>();
    d.PressBack();
    d.SetFocus(false);
    d.SetFocus(true);
    d.Step();
    EXPECT_TRUE(d.input().BackKeyDown());
    // Both changes came before one step; merging them into the final state would lose the false.
    EXPECT_EQ(f->seen, (std::vector<bool>{false, true}));
    d.Step();
    EXPECT_FALSE(d.input().BackKeyDown());
}
