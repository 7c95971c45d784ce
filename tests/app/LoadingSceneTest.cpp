// The loading scene: the bar fills to one half over two seconds whatever the load, then
// follows the game scene's load, which replaces the loading scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/Scenes.h"
#include "gameplay/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "shell/LoadingManager.h"

using namespace platform;

namespace {
struct LoadingRun {
    GameFixture f;
    Image* bar = nullptr;

    // `shownBefore`: the bar a loading screen before the scene showed (the loading settings' value).
    explicit LoadingRun(int loadFrames, const nlohmann::json* shownBefore = nullptr) {
        if (shownBefore) {
            SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
            s.loading["shownBefore"] = *shownBefore;
            RegisterScenes(f.engine(), s);
        }
        f.engine().scenes().loadFrames = loadFrames;
        f.engine().log().SetCapture(true);
        f.engine().SetTargetFrameRate(30);
        EXPECT_TRUE(f.engine().scenes().LoadScene("Loading"));
        for (auto& root : f.engine().ActiveScene().Roots())
            if (auto* m = root->GetComponent<LoadingManager>()) bar = m->loadingBar.Get();
    }
    // Progress lines: the log lines that read as a number.
    int ProgressLines() {
        int n = 0;
        for (const LogLine& l : f.engine().log().Captured())
            if (!l.text.empty() && l.text.find_first_not_of("0123456789.") == std::string::npos) ++n;
        return n;
    }
};
}  // namespace

TEST(LoadingScene, HalfTheBarTakesTwoSecondsThenTheLoadFillsTheRest) {
    LoadingRun run(3);
    ASSERT_NE(run.bar, nullptr);
    run.f.d.Step();
    EXPECT_EQ(run.f.engine().time().targetFrameRate, 60);
    EXPECT_EQ(run.bar->fillAmount, 0.f);
    run.f.d.StepSeconds(1.0);
    EXPECT_GT(run.bar->fillAmount, 0.f);
    EXPECT_LT(run.bar->fillAmount, 0.5f);
    run.f.d.StepSeconds(1.0 - 2.0 / 60);
    EXPECT_LT(run.bar->fillAmount, 0.5f);  // not before two seconds
    EXPECT_EQ(run.ProgressLines(), 0);
    EXPECT_EQ(run.f.engine().scenes().ActiveSceneName(), "Loading");

    // Phase 2: one progress line per frame, the bar at 0.5 + 0.5 x progress, never going back.
    std::vector<float> fills;
    for (int frame = 0; frame < 10 && run.f.engine().scenes().ActiveSceneName() == "Loading"; ++frame) {
        fills.push_back(run.bar->fillAmount);
        run.f.d.Step();
    }
    EXPECT_EQ(run.f.engine().scenes().ActiveSceneName(), "GameScene");
    ASSERT_GE(fills.size(), 3u);
    for (size_t i = 1; i < fills.size(); ++i) EXPECT_GE(fills[i], fills[i - 1]) << i;
    EXPECT_FLOAT_EQ(fills.back(), 0.5f + 0.5f * 0.9f);  // the last progress before the swap
    // One line per frame of the load: 0 in the frame it starts, then 0.3, 0.6 and 0.9.
    EXPECT_EQ(run.ProgressLines(), 4);
    EXPECT_TRUE(run.f.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 30));
}

TEST(LoadingScene, TheQuickestLoadStillWaitsTwoSecondsAndStartsFromHalf) {
    LoadingRun run(0);
    ASSERT_NE(run.bar, nullptr);
    run.f.d.StepSeconds(2.0 - 1.0 / 60);
    EXPECT_EQ(run.f.engine().scenes().ActiveSceneName(), "Loading");
    ASSERT_TRUE(run.f.d.StepUntil([&] { return run.ProgressLines() > 0; }, 5));
    EXPECT_FLOAT_EQ(run.bar->fillAmount, 0.5f);  // the load starts where the first half ended
    ASSERT_TRUE(run.f.d.StepUntil([&] { return run.f.engine().scenes().ActiveSceneName() == "GameScene"; }, 5));
    EXPECT_LE(run.ProgressLines(), 2);
}

// The browser page draws the loading screen while the game downloads: the scene's bar starts
// where the page's stood, never goes back, and still reaches one half only after two seconds.
TEST(LoadingScene, ABarShownBeforeTheSceneIsKeptAndTheTwoSecondsStillHold) {
    struct Case {
        nlohmann::json shown;
        float start;
    };
    for (const Case& c : {Case{0.3, 0.3f}, Case{0.9, 0.5f}, Case{-1, 0.f}, Case{"0.3", 0.f}}) {
        SCOPED_TRACE(c.shown.dump());
        LoadingRun run(3, &c.shown);
        ASSERT_NE(run.bar, nullptr);
        run.f.d.Step();
        EXPECT_FLOAT_EQ(run.bar->fillAmount, c.start);
        float last = run.bar->fillAmount;
        for (int frame = 0; frame < 2 * 60 - 3; ++frame) {
            run.f.d.Step();
            EXPECT_GE(run.bar->fillAmount, last) << frame;
            last = run.bar->fillAmount;
        }
        EXPECT_EQ(run.ProgressLines(), 0);  // not loading before two seconds
        EXPECT_LE(last, 0.5f);
        ASSERT_TRUE(run.f.d.StepUntil([&] { return run.ProgressLines() > 0; }, 5));
        EXPECT_FLOAT_EQ(run.bar->fillAmount, 0.5f);
    }
}
