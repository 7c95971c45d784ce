// The ads manager inside the assembled game: started with the loading scene, the after-load
// interstitial, the hint paid by a watched video, the next button's interstitial and the banner
// making room, all on the simulated networks with the game's shipped API settings.
#include <gtest/gtest.h>

#include "ads/API.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "platform/ui/RectTransform.h"
#include "tests/app/GameFixture.h"

namespace {

using namespace platform;

struct AdsInGame : ::testing::Test {
    GameFixture f;
    TestAdScreen* screen = nullptr;
    void SetUp() override {
        InstallSimulatedServices(f.engine(), R"({"admob":{"initSeconds":0.1,"loadSeconds":0.2,"countdownSeconds":2},
                                               "unity":{"initSeconds":0.1,"loadSeconds":0.2,"countdownSeconds":2},
                                               "reachability":"online"})");
        screen = &f.engine().Service<TestAdScreen>();
        ASSERT_TRUE(f.d.LoadScene("Loading"));
        ASSERT_TRUE(f.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 10));
        ASSERT_NE(API::Ins, nullptr);
    }
    void TearDown() override { API::Ins = nullptr; }
    void WatchAndClose() {
        ASSERT_NE(screen->Current(), nullptr);
        f.d.StepSeconds(2.1);
        screen->Current()->Close();
        f.d.Step(3);
    }
};

TEST_F(AdsInGame, AfterLoadAdvertThenAWatchedVideoPaysForTheHint) {
    EXPECT_EQ(API::Ins->homeScene, "GameScene");
    ASSERT_TRUE(f.d.StepUntil([&] { return screen->Current() != nullptr; }, 300));  // "EndLoading"
    WatchAndClose();

    // Level 1 shows its hint for free; on level 2 the hint costs a video.
    GameManager::Ins->CreateLevel(2);
    f.d.Step(5);
    ASSERT_FALSE(GameManager::Ins->IsUseHint);
    f.d.StepUntil([] { return API::Ins->IsRewardVideoAvailable(); }, 100);
    f.TapUi("GamePlayPanel/HintButton");
    f.d.Step(2);
    ASSERT_NE(screen->Current(), nullptr);
    f.d.Tap(640, 1200);  // a second tap where the hint button was does not skip it at once
    f.d.Step(4);
    ASSERT_NE(screen->Current(), nullptr);
    f.d.StepSeconds(1.0);
    f.d.Tap(640, 1200);  // closing it early (a tap on Skip) pays nothing
    f.d.Step(4);
    ASSERT_EQ(screen->Current(), nullptr);
    EXPECT_FALSE(GameManager::Ins->IsUseHint);

    f.d.StepUntil([] { return API::Ins->IsRewardVideoAvailable(); }, 100);
    f.TapUi("GamePlayPanel/HintButton");
    f.d.Step(2);
    WatchAndClose();
    EXPECT_TRUE(GameManager::Ins->IsUseHint);
}

TEST_F(AdsInGame, BannerShowsAndThePanelEndsAboveIt) {
    ASSERT_TRUE(f.d.StepUntil([&] { return screen->IsBannerShown(); }, 300));
    const float h = f.engine().Service<BannerArea>().Height();
    EXPECT_GT(h, 0);
    // The next button keeps its place above the strip.
    auto* panel = f.Ui("GamePlayPanel")->GetComponent<RectTransform>();
    EXPECT_FLOAT_EQ(panel->sizeDelta.y, -h);
    Vec2 corners[4];
    f.Ui("GamePlayPanel/WinGroup/NextButton")->GetComponent<RectTransform>()->GetScreenCorners(corners);
    EXPECT_GT(corners[0].y, h * f.engine().screenHeight / 1280.f);
}

}  // namespace
