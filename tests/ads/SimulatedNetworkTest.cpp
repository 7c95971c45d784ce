// The simulated networks' own contract: every outcome and the order of the call-backs, as the
// ads manager relies on them.
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/simulated/SimulatedAds.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace {

using namespace platform;

struct SimNet : ::testing::Test {
    HeadlessDriver driver{0.1f};
    Engine& e = driver.engine();
    std::vector<std::string> calls;
    SimulatedAdSettings fast;
    SimNet() {
        fast.initSeconds = 0.1;
        fast.loadSeconds = 0.2;
        fast.countdownSeconds = 1;
        e.Service<BannerArea>();
    }
    // Sets the handlers of one advert to write into the shared list, so a single comparison checks
    // which events came and in what order. The handlers point to the fixture.
    void Record(AdHandlers& h) {
        h.onLoaded = [this] { calls.push_back("loaded"); };
        h.onFailedToLoad = [this](const std::string&) { calls.push_back("failed"); };
        h.onOpening = [this] { calls.push_back("opening"); };
        h.onEarnedReward = [this] { calls.push_back("earned"); };
        h.onClosed = [this] { calls.push_back("closed"); };
    }
    // Gives the advert now on screen, or null when there is none; tests use the null to see that a
    // close took effect.
    TestAdvert* Shown() { return e.Service<TestAdScreen>().Current(); }
};

// Each row gives a kind, a fill rate, whether the countdown is watched, and the exact events
// wanted. Only a rewarded advert has an unwatched row, because an interstitial refuses to close
// early.
TEST_F(SimNet, PrimaryOutcomesInOrder) {
    struct Case {
        bool rewarded;
        double fill;
        bool watch;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {true, 1, true, {"loaded", "opening", "earned", "closed"}},
        {true, 1, false, {"loaded", "opening", "closed"}},
        {false, 1, true, {"loaded", "opening", "closed"}},
        {false, 0, true, {"failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rewarded) + " fill " + std::to_string(c.fill) + " watch " +
                     std::to_string(c.watch));
        calls.clear();
        fast.fillRate = c.fill;
        // Built anew for each row once the fill rate is set, so no load or advert is carried over
        // from the row before.
        SimulatedMobileAds net(e, fast);
        auto ad = c.rewarded ? net.CreateRewarded("r") : net.CreateInterstitial("f");
        Record(ad->handlers);
        ad->Load();
        EXPECT_TRUE(calls.empty());  // never inside the call
        // Three frames make 0.3 seconds, which covers the 0.2 second load with a frame to spare.
        for (int i = 0; i < 3; ++i) {
            driver.Step();
            net.OnPoll();
        }
        EXPECT_EQ(ad->IsLoaded(), c.fill > 0);
        // Called in the no-fill row as well: showing an advert that did not load must add no
        // event, so the list stays at "failed".
        ad->Show();
        if (c.fill > 0) {
            ASSERT_NE(Shown(), nullptr);
            if (!c.rewarded) {
                Shown()->Close();  // an interstitial cannot be closed before its countdown
                driver.Step();
                EXPECT_NE(Shown(), nullptr);
            }
            // One second is the whole countdown, which earns the reward. Without it the Close
            // below is a skip and "earned" must be missing.
            if (c.watch) driver.StepSeconds(1.0);
            Shown()->Close();
            for (int i = 0; i < 2; ++i) {
                driver.Step();
                net.OnPoll();
            }
            EXPECT_EQ(Shown(), nullptr);
            EXPECT_FALSE(ad->IsLoaded());  // shown once
        }
        EXPECT_EQ(calls, c.want);
    }
}

// The close control of each kind, over time: an interstitial's after its countdown; a rewarded
// advert's Skip after a short grace, so a double tap on the hint does not skip the video.
TEST_F(SimNet, CloseControlAppearsWhenItMay) {
    // Longer than in the other tests, so that the grace before Skip and the end of the countdown
    // fall at clearly different times.
    fast.countdownSeconds = 3;
    struct Case {
        bool rewarded;
        double at;  // real seconds after the show
        bool shown;
    };
    // The times sit on both sides of each change: a rewarded advert's control appears between 0.8
    // and 1.2 seconds, an interstitial's between 2.8 and 3.2.
    const Case cases[] = {
        {true, 0.1, false},  {true, 0.8, false},  {true, 1.2, true},   {true, 3.2, true},
        {false, 0.1, false}, {false, 1.2, false}, {false, 2.8, false}, {false, 3.2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rewarded ? "rewarded" : "interstitial") + " at " + std::to_string(c.at));
        SimulatedMobileAds net(e, fast);
        auto ad = c.rewarded ? net.CreateRewarded("r") : net.CreateInterstitial("f");
        ad->Load();
        for (int i = 0; i < 3; ++i) {
            driver.Step();
            net.OnPoll();
        }
        ad->Show();
        ASSERT_NE(Shown(), nullptr);
        const double shownAt = e.time().realtime;
        // Adding up frames of 0.1 leaves small rounding errors. Without the tolerance a sum just
        // short of 1.2 would cost another whole frame.
        while (e.time().realtime - shownAt < c.at - 1e-6) {
            driver.Step();
            net.OnPoll();
        }
        GameObject* close = Shown()->Root()->Find("CloseButton");
        ASSERT_NE(close, nullptr);
        // The button object exists from the start of the show, so being found proves nothing;
        // whether it is active tells if the player can see it.
        EXPECT_EQ(close->ActiveInHierarchy(), c.shown);
        Shown()->Close();
        // An interstitial ignores Close during its countdown, so 3.5 seconds are allowed for the 3
        // second countdown and Close is tried again. A rewarded advert can be skipped and needs
        // only a moment.
        driver.StepSeconds(c.rewarded ? 0.2 : 3.5);
        if (Shown()) Shown()->Close();
        for (int i = 0; i < 2; ++i) {
            driver.Step();
            net.OnPoll();
        }
        // The screen is shared by all rows, so an advert left open here would be taken for the
        // next row's.
        ASSERT_EQ(Shown(), nullptr);
    }
}

TEST_F(SimNet, DestroyedAdHearsNothing) {
    SimulatedMobileAds net(e, fast);
    auto ad = net.CreateInterstitial("f");
    Record(ad->handlers);
    ad->Load();
    ad->Destroy();
    // Half a second, well past the 0.2 second load that was under way when the advert was
    // destroyed; its result must reach no handler.
    for (int i = 0; i < 5; ++i) {
        driver.Step();
        net.OnPoll();
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(ad->IsLoaded());
}

// Writes each end as placement and result in one text, so the order and the outcome are checked
// together.
struct Listener : UnityAdsListener {
    std::vector<std::string> got;
    void OnUnityAdsDidFinish(const std::string& p, UnityShowResult r) override {
        got.push_back(p + (r == UnityShowResult::Finished  ? " finished"
                           : r == UnityShowResult::Skipped ? " skipped"
                                                           : " failed"));
    }
};

TEST_F(SimNet, SecondaryPlacementsLoadAheadAndEndSkippedFinishedOrFailed) {
    fast.placements = {{"v", "rewarded"}, {"i", "interstitial"}};
    SimulatedUnityAds net(e, fast);
    Listener l;
    net.AddListener(&l);
    // Steps the whole span and polls once afterwards, so a single poll has to deliver what fell
    // due in between.
    auto step = [&](double seconds) {
        driver.StepSeconds(seconds);
        net.OnPoll();
    };
    net.Initialize("game", false);
    EXPECT_FALSE(net.IsInitialized());
    step(0.2);
    ASSERT_TRUE(net.IsInitialized());
    step(0.3);
    // The game's placements loaded with the network, before anyone asked.
    EXPECT_TRUE(net.IsReady("v"));
    EXPECT_TRUE(net.IsReady("i"));
    EXPECT_FALSE(net.IsReady("other"));  // a placement it does not know loads once asked about
    // The question above started the load of "other", and 0.3 seconds is enough to finish it.
    step(0.3);
    EXPECT_TRUE(net.IsReady("other"));

    // Rewarded: skippable at once, and the next one loads as soon as the show ends.
    net.Show("v");
    EXPECT_EQ(Shown()->IsSkippable(), true);
    Shown()->Close();
    step(0.1);
    // Only 0.1 seconds have passed since the close and a load takes 0.2, so this show ends as "v
    // failed" and puts no advert up.
    net.Show("v");  // still loading
    step(0.1);
    step(0.3);
    ASSERT_TRUE(net.IsReady("v"));
    net.Show("v");
    step(1.0);
    Shown()->Close();
    step(0.1);
    // An interstitial closes only after its countdown and then counts as finished.
    net.Show("i");
    ASSERT_NE(Shown(), nullptr);
    EXPECT_FALSE(Shown()->IsSkippable());
    Shown()->Close();
    step(0.1);
    ASSERT_NE(Shown(), nullptr);
    step(1.0);
    Shown()->Close();
    step(0.1);
    // One entry for each Show call, in call order: skipped early, asked for too soon, watched to
    // the end, and the interstitial.
    EXPECT_EQ(l.got, (std::vector<std::string>{"v skipped", "v failed", "v finished", "i finished"}));
    // The listener is declared after the network and so is destroyed before it; removing it keeps
    // the network from holding a pointer to a dead object.
    net.RemoveListener(&l);
}

TEST_F(SimNet, EachAdvertAndBannerSaysWhatItIs) {
    fast.placements = {{"i", "interstitial"}, {"r", "rewarded"}};
    SimulatedUnityAds net(e, fast);
    net.Initialize("game", false);
    driver.StepSeconds(0.5);
    net.OnPoll();
    // Loading begins once the network has started, so a second wait and poll follow the first to
    // bring the placements in.
    driver.StepSeconds(0.3);
    net.OnPoll();
    auto text = [&](GameObject* root, const char* path) { return root->Find(path)->GetComponent<Text>()->text; };
    const struct {
        const char* placement;
        const char* kind;
        const char* countdown;
    } cases[] = {{"i", "Unity interstitial", "Close in"}, {"r", "Unity rewarded video", "Reward in"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        ASSERT_TRUE(net.IsReady(c.placement));
        net.Show(c.placement);
        ASSERT_NE(Shown(), nullptr);
        driver.Step();
        EXPECT_EQ(text(Shown()->Root(), "Card/Kind"), c.kind);
        // Compares only the beginning, since the rest of the line changes as the countdown runs. A
        // result of 0 means that the text starts with these words.
        EXPECT_EQ(text(Shown()->Root(), "Card/Countdown").rfind(c.countdown, 0), 0u);
        driver.StepSeconds(1.1);
        Shown()->Close();
        driver.StepSeconds(0.5);
        net.OnPoll();
        driver.StepSeconds(0.3);
        net.OnPoll();
    }
    // A banner whose tap does nothing does not ask for one; the secondary network's does.
    TestAdScreen& screen = e.Service<TestAdScreen>();
    screen.ShowBanner("Admob", 110, nullptr);
    driver.Step();
    EXPECT_EQ(text(screen.BannerRoot(), "Strip/Label"), "Test banner - Admob");
    EXPECT_EQ(screen.BannerRoot()->Find("Strip")->GetComponent<Button>(), nullptr);
    int clicks = 0;
    // Replaces the first banner without hiding it. Passing a click action is what adds the button
    // and the hint about tapping to the label.
    screen.ShowBanner("Unity", 110, [&] { ++clicks; });
    driver.Step();
    EXPECT_EQ(text(screen.BannerRoot(), "Strip/Label"), "Test banner - Unity - a tap counts a click");
    ASSERT_NE(screen.BannerRoot()->Find("Strip")->GetComponent<Button>(), nullptr);
}

TEST_F(SimNet, BannersSetTheAreaTheLayoutKeepsFree) {
    SimulatedUnityAds net(e, fast);
    int clicks = 0;
    net.ShowBanner("b", {[&] { ++clicks; }});
    EXPECT_FLOAT_EQ(e.Service<BannerArea>().Height(), fast.bannerHeight);
    net.ClickBanner();
    EXPECT_EQ(clicks, 1);
    net.HideBanner(false);
    EXPECT_FLOAT_EQ(e.Service<BannerArea>().Height(), 0);
    fast.fillRate = 0;
    // A second network with nothing to offer, asked after the area went back to 0: a banner that
    // does not fill must not reserve space.
    SimulatedUnityAds empty(e, fast);
    empty.ShowBanner("b", {});
    EXPECT_FLOAT_EQ(e.Service<BannerArea>().Height(), 0);
}

}  // namespace
