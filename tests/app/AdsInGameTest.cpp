// The ads manager inside the assembled game: started with the loading scene, the after-load
// interstitial, the hint paid by a watched video, the next button's interstitial and the banner
// making room, all on the simulated networks; the shipped record's gentler timing; and the
// ad-free edition that the desktop ships by default.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ads/API.h"
#include "ads/APIInfo.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/PlayerController.h"
#include "gameplay/WinMoment.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "platform/services/Analytics.h"
#include "platform/store/Store.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/app/GameFixture.h"

namespace {

using namespace platform;

constexpr const char* kSimulated = R"({"networks":"simulated",
    "admob":{"initSeconds":0.1,"loadSeconds":0.2,"countdownSeconds":2},
    "unity":{"initSeconds":0.1,"loadSeconds":0.2,"countdownSeconds":2,
             "placements":{"video":"interstitial","rewardedVideo":"rewarded"}},
    "reachability":"online"})";

nlohmann::json ShippedApiSettings() {
    std::ifstream in(GameFixture::SettingsDir() / "API.json");
    return nlohmann::json::parse(in);
}

// The shipped record with every advert path open at once, as the paths below are tested.
std::string EveryAdvertRecord() {
    nlohmann::json r = ShippedApiSettings()["apiAndroidInfo"];
    r["IsAfterLoadShowFull"] = true;
    r["IsFirstTimeOpenShow"] = true;
    r["timeInterstitial"] = 20;
    r["timeBetweenRefocusShow"] = 5;
    return r.dump();
}

struct NamesOnly : AnalyticsService {
    std::vector<std::string>& names;
    explicit NamesOnly(std::vector<std::string>& n) : names(n) {}
    void LogEvent(const std::string& name) override { names.push_back(name); }
    void LogEvent(const std::string& name, const std::string&, double) override { names.push_back(name); }
};

// Loads the loading scene and steps into the first level; `everyAdvert` stores the record
// with every path open (the stored record is the remote default) and lets the first advert
// show at once.
bool StartGame(GameFixture& f, bool everyAdvert) {
    if (everyAdvert) f.engine().Service<Store>().SetString("APIInfo", EveryAdvertRecord());
    if (!f.d.LoadScene("Loading") || !API::Ins) return false;
    if (everyAdvert) API::Ins->firstInterstitialDelaySeconds = 0;
    return f.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 10);
}

struct AdsInGame : ::testing::Test {
    GameFixture f;
    TestAdScreen* screen = nullptr;
    void SetUp() override {
        InstallSimulatedServices(f.engine(), kSimulated);
        screen = &f.engine().Service<TestAdScreen>();
        ASSERT_TRUE(StartGame(f, true));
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

// The record the game ships: no advert at the first start, none in the first two minutes of
// play, then at most one per 90 s of game clock.
TEST(ShippedRecord, NoAdvertAtTheFirstStartNorInTheFirstTwoMinutesThenOnePerNinetySeconds) {
    GameFixture f(StoreAt(164));
    InstallSimulatedServices(f.engine(), kSimulated);
    TestAdScreen& screen = f.engine().Service<TestAdScreen>();
    ASSERT_TRUE(StartGame(f, false));
    ASSERT_TRUE(f.d.StepUntil([] { return API::Ins->IsAdsInited; }, 100));
    auto winAndNext = [&] {
        f.Stroke(-1, 1);
        EXPECT_TRUE(PlayerController::Ins->IsWin);
        f.d.StepSeconds(GameManager::Ins->winMoment->Length() + 0.4);
        f.TapUi("GamePlayPanel/WinGroup/NextButton");
        f.d.Step(2);
    };
    f.d.StepSeconds(10);
    EXPECT_EQ(screen.Current(), nullptr);  // no after-load advert, on this first start or any
    winAndNext();
    EXPECT_EQ(screen.Current(), nullptr);  // within the first two minutes
    f.d.StepSeconds(1);
    EXPECT_EQ(GameManager::Ins->curLevelNum, 165);

    f.d.StepSeconds(120);
    winAndNext();
    ASSERT_NE(screen.Current(), nullptr);
    f.d.StepSeconds(5.1);
    screen.Current()->Close();
    f.d.Step(3);
    EXPECT_EQ(screen.Current(), nullptr);
    EXPECT_FALSE(API::Ins->CanShowFull());
    f.d.StepSeconds(89);
    EXPECT_FALSE(API::Ins->CanShowFull());
    f.d.StepSeconds(1.5);
    EXPECT_TRUE(API::Ins->CanShowFull());
    API::Ins = nullptr;
}

// The desktop and web editions as shipped: no network, the hint at once, no advert event.
TEST(AdFreeGame, TheHintIsGivenAtOnceAndNoAdvertEventIsReported) {
    GameFixture f(StoreAt(2));
    std::ifstream in(GameFixture::SettingsDir() / "ads-desktop.json");
    InstallSimulatedServices(f.engine(), nlohmann::json::parse(in).dump());
    std::vector<std::string> events;
    f.engine().SetService<AnalyticsService>(std::make_unique<NamesOnly>(events));
    ASSERT_TRUE(StartGame(f, false));
    f.d.StepSeconds(3);
    EXPECT_EQ(f.engine().FindService<TestAdScreen>(), nullptr);
    EXPECT_FALSE(API::Ins->HasAdNetworks());
    // The hint button shows no video badge: nothing is watched for it.
    ASSERT_NE(f.Ui("GamePlayPanel/HintButton"), nullptr);
    const Image* hint = f.Ui("GamePlayPanel/HintButton")->GetComponent<Image>();
    ASSERT_TRUE(hint && hint->sprite);
    EXPECT_EQ(hint->sprite->path, "UI/hint_free");
    ASSERT_FALSE(GameManager::Ins->IsUseHint);
    f.TapUi("GamePlayPanel/HintButton");
    f.d.Step(2);
    EXPECT_TRUE(GameManager::Ins->IsUseHint);
    EXPECT_FALSE(f.Ui("GamePlayPanel/HintButton")->ActiveSelf());
    f.d.SetFocus(false);
    f.d.Step();
    f.d.SetFocus(true);
    f.d.Step(3);
    for (const auto& name : events) {
        EXPECT_NE(name.rfind("show_", 0), 0u) << name;
        EXPECT_NE(name.rfind("click_", 0), 0u) << name;
        EXPECT_NE(name, "full_open");
    }
    EXPECT_FALSE(events.empty());  // the level's own events still go out
    API::Ins = nullptr;
}

TEST(NoVideo, AHintPressWithNoVideoToShowSaysSoForAMoment) {
    GameFixture f(StoreAt(2));
    InstallSimulatedServices(f.engine(), R"({"networks":"simulated","admob":{"initSeconds":0.1,"fillRate":0},
                                            "unity":{"initSeconds":0.1,"fillRate":0},"reachability":"online"})");
    ASSERT_TRUE(StartGame(f, false));
    ASSERT_TRUE(f.d.StepUntil([] { return API::Ins->IsAdsInited; }, 100));
    f.d.StepSeconds(1);
    GameObject* line = f.Ui("GamePlayPanel/NoVideoLine");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->ActiveSelf());
    // With networks the hint is paid for with a video, and its button says so.
    const Image* hint = f.Ui("GamePlayPanel/HintButton")->GetComponent<Image>();
    ASSERT_TRUE(hint && hint->sprite);
    EXPECT_EQ(hint->sprite->path, "UI/hint");
    f.TapUi("GamePlayPanel/HintButton");
    f.d.Step();
    EXPECT_TRUE(line->ActiveInHierarchy());
    EXPECT_EQ(line->GetComponent<Text>()->text, "no video right now");
    EXPECT_FALSE(GameManager::Ins->IsUseHint);
    EXPECT_TRUE(f.Ui("GamePlayPanel/HintButton")->ActiveSelf());  // it may be pressed again
    f.d.StepSeconds(2.6);
    EXPECT_FALSE(line->ActiveSelf());
    API::Ins = nullptr;
}

}  // namespace
