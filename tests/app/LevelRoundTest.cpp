// One round of a level in the assembled game scene, as a player meets it: the label and views
// of a new level, the reports it sends, the drawing sound, the buttons that wait for the win
// sequence, the settings menu's fold and the rate prompt's answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ads/API.h"
#include "app/Scenes.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/audio/AudioSource.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/ui/Text.h"
#include "shell/CanvasManager.h"
#include "shell/NoticeBanner.h"
#include "shell/RatePopupController.h"
#include "shell/SettingButtonController.h"
#include "shell/SettingPopupController.h"
#include "shell/SoundManager.h"

using namespace platform;

namespace {

int Clicks() {
    int n = 0;
    for (auto& h : SoundManager::Ins->sfxSource)
        if (h && h->IsPlaying() && h->clip == SoundManager::Ins->sfxClip[0]) ++n;
    return n;
}

struct Report {
    std::string name;
    std::string parameter;
    double value = 0;
};

class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(std::vector<Report>& out) : out_(out) {}
    void LogEvent(const std::string& name) override { out_.push_back({name, "", 0}); }
    void LogEvent(const std::string& name, const std::string& parameter, double value) override {
        out_.push_back({name, parameter, value});
    }

private:
    std::vector<Report>& out_;
};

// The game as it starts: the loading scene (with the ads manager, here without advert
// networks) and then the game scene, its reports recorded.
struct FromLoading {
    GameFixture f;
    std::vector<Report> reports;
    explicit FromLoading(std::unique_ptr<Store> store) : f(std::move(store)) {
        f.engine().SetService<AnalyticsService>(std::make_unique<RecordingAnalytics>(reports));
    }
    ~FromLoading() { API::Ins = nullptr; }
    bool Start() {
        return f.d.LoadScene("Loading") &&
               f.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 10);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Report& r : reports) out.push_back(r.name);
        return out;
    }
};

}  // namespace

TEST(LevelRound, NewLevelShowsItsNumberThePuzzleAndNothingElse) {
    // Each level's resource has every view active; a new level shows only its puzzle view,
    // with the hint and solved pictures hidden, whether it is the first or comes after a win.
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    auto* panel = GamePlayPanelController::Ins;
    auto expectFresh = [&](int n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(GameManager::Ins->curLevelNum, n);
        EXPECT_EQ(panel->curLevelText->text, "LEVEL " + std::to_string(n));
        LevelController& level = *GameManager::Ins->curLevel;
        EXPECT_TRUE(level.gameObject().Child(0)->ActiveSelf());
        EXPECT_FALSE(level.gameObject().Child(1)->ActiveSelf());
        EXPECT_FALSE(level.hintParent->ActiveSelf());
        EXPECT_FALSE(panel->winGroup->ActiveSelf());
    };
    expectFresh(109);
    GameManager::Ins->OnHintButtonClick();
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    f.d.StepSeconds(2.0);  // the win sequence and moment are over
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.StepSeconds(0.4);
    expectFresh(110);
    for (int n : {2, 165, 1}) {
        GameManager::Ins->CreateLevel(n);
        f.d.Step();
        if (n == 1) {  // the tutorial shows the hint at once
            EXPECT_EQ(panel->curLevelText->text, "LEVEL 1");
            EXPECT_TRUE(GameManager::Ins->curLevel->hintParent->ActiveSelf());
        } else {
            expectFresh(n);
        }
    }
}

TEST(LevelRound, LevelStartHintAndCompletionAreReported) {
    FromLoading g(StoreAt(1));
    ASSERT_TRUE(g.Start());
    ASSERT_NE(API::Ins, nullptr);
    // Level 1 starts with its hint given: the start, then the hint's use.
    EXPECT_EQ(g.Names(), (std::vector<std::string>{"level_1_start", "use_hint_level_1"}));
    g.reports.clear();
    GameManager::Ins->CreateLevel(2);
    const double created = g.f.engine().time().time;
    g.f.d.StepSeconds(1.5);
    GameManager::Ins->OnHintButtonClick();
    g.f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    const double won = g.f.engine().time().time;
    ASSERT_EQ(g.Names(), (std::vector<std::string>{"level_2_start", "use_hint_level_2", "level_2_complete"}));
    EXPECT_EQ(g.reports[2].parameter, "play_time");
    EXPECT_NEAR(g.reports[2].value, won - created, 1e-6);
    EXPECT_GT(g.reports[2].value, 1.5);
}

TEST(LevelRound, TheSettingsButtonClicksOnceAndBouncesBackInAFifthOfASecond) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    GameObject* button = f.Ui("GamePlayPanel/SettingButton");
    ASSERT_NE(button, nullptr);
    const int clicks = Clicks();
    f.TapUi("GamePlayPanel/SettingButton");  // the click lands on the second frame
    EXPECT_EQ(Clicks(), clicks + 1);
    f.d.Step();
    EXPECT_LT(button->transform().LocalScale().x, 0.95f);
    f.d.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(button->transform().LocalScale().x, 1);
    f.d.StepSeconds(0.3);  // the click (0.08 s) is over and does not come round again
    EXPECT_EQ(Clicks(), clicks);
}

TEST(LevelRound, DrawingSoundPlaysWhileTheFingerMovesOnItsLoopingSource) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        GameFixture f(StoreAt(2));
        SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
        if (!loop) s.game["sound"]["drawLoop"] = false;
        RegisterScenes(f.engine(), s);
        ASSERT_TRUE(f.Start());
        AudioSource& draw = *SoundManager::Ins->drawSource;
        EXPECT_EQ(draw.loop, loop);  // looping unless the settings say otherwise
        EXPECT_NE(draw.clip, nullptr);
        const Vec2 a = f.ScreenOf(-0.5f, 0), b = f.ScreenOf(0.5f, 0);
        f.d.TouchDown(a.x, a.y);
        f.d.Step();
        EXPECT_FALSE(draw.IsPlaying());  // a finger down is not yet a line
        f.d.TouchMove(b.x, b.y);
        f.d.Step();
        EXPECT_TRUE(draw.IsPlaying());
        f.d.TouchUp(b.x, b.y);
        f.d.Step();
        EXPECT_FALSE(draw.IsPlaying());
    }
}

TEST(LevelRound, HintAndSettingsButtonsWaitForTheWinSequence) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    SettingPopupController* popup = CanvasManager::Ins->settingPopup.Get();
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    ASSERT_TRUE(GamePlayPanelController::Ins->IsAnimRuning);
    const int clicks = Clicks();
    f.TapUi("GamePlayPanel/HintButton");
    f.TapUi("GamePlayPanel/SettingPopupButton");
    EXPECT_TRUE(GamePlayPanelController::Ins->IsAnimRuning);  // still within the 0.35 s
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_FALSE(GameManager::Ins->IsUseHint);
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    f.d.StepSeconds(0.35);
    ASSERT_FALSE(GamePlayPanelController::Ins->IsAnimRuning);
    f.TapUi("GamePlayPanel/SettingPopupButton");  // afterwards it answers
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_TRUE(popup->gameObject().ActiveSelf());
}

// Fixture level `n` with pictures for its two views, as the shipped levels have.
static void WritePicturedLevel(const std::filesystem::path& dir, int n) {
    GameFixture::WriteLevel(dir, n);
    const std::filesystem::path file = dir / (LevelSequence::ResourcePath(n) + ".json");
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    for (auto& view : level["children"]) {
        const std::string name = view["name"];
        if (name != "Puzzle" && name != "Solved") continue;
        const std::string sprite = LevelSequence::ResourcePath(n) + (name == "Puzzle" ? "_puzzle" : "_solved");
        view["components"][0]["sprite"] = sprite;
        Texture t;
        t.width = t.height = 8;
        t.rgba.assign(8 * 8 * 4, 90);
        ASSERT_TRUE(EncodePng(dir / (sprite + ".png"), t));
    }
    std::ofstream(file) << level.dump(1);
}

TEST(LevelRound, NextLevelIsReadAfterTheWinSequenceOnceTheScreenIsCalm) {
    GameFixture f(StoreAt(2));
    for (int n : {3, 4, 5}) WritePicturedLevel(f.resources, n);
    // Jobs in the frames' slices, as in the browser: the level file is read in the frame's
    // slice, and its pictures asked for at the end of the frame the read ends in.
    f.engine().UseJobs(Jobs::Mode::Slices);
    ASSERT_TRUE(f.Start());
    Assets& assets = f.engine().Service<Assets>();
    const float moment = GameManager::Ins->winMoment->Length();
    ASSERT_GT(moment, 0.5f);

    // The next press, taken after the sequence: read at once, and the level created after the
    // cover's fade takes the pictures.
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    f.d.Step();
    EXPECT_FALSE(assets.IsPrefetching("Level/Level3_puzzle"));  // the win's frames have the machine
    f.d.StepSeconds(0.4);
    ASSERT_FALSE(GamePlayPanelController::Ins->IsAnimRuning);
    EXPECT_FALSE(assets.IsPrefetching("Level/Level3_puzzle"));  // the moment still plays
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.Step();
    EXPECT_TRUE(assets.IsPrefetching("Level/Level3_puzzle"));
    EXPECT_TRUE(assets.IsPrefetching("Level/Level3_solved"));
    ASSERT_TRUE(f.d.StepUntil([] { return GameManager::Ins->curLevelNum == 3; }, 120));
    EXPECT_FALSE(assets.IsPrefetching("Level/Level3_puzzle"));  // taken by the new level
    EXPECT_EQ(GameManager::Ins->curLevel->gameObject().Child(0)->GetComponent<SpriteRenderer>()->sprite->path,
              "Level/Level3_puzzle");

    // No press: read once the moment is over.
    PlayerController::Ins->IsWin = true;
    GameManager::Ins->OnWin();
    f.d.StepSeconds(moment - 0.1f);
    EXPECT_FALSE(assets.IsPrefetching("Level/Level4_puzzle"));
    f.d.StepSeconds(0.2);
    EXPECT_TRUE(assets.IsPrefetching("Level/Level4_puzzle"));

    // Left before its sequence ends (a replay), a win prefetches nothing.
    GameManager::Ins->RePlayLevel();
    PlayerController::Ins->IsWin = true;
    GameManager::Ins->OnWin();
    GameManager::Ins->RePlayLevel();
    f.d.StepSeconds(moment + 0.2f);
    EXPECT_FALSE(assets.IsPrefetching("Level/Level5_puzzle"));
}

TEST(LevelRound, MenuClosedByHandForgetsItsAutoClose) {
    // Opened, closed by hand a second later and opened again at once: the first opening's
    // auto-close (due 3 s after it finished) must not fold the second; that one folds 3 s
    // after its own opening finished.
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    auto* menu = f.Ui("GamePlayPanel/SettingButton")->GetComponent<SettingButtonController>();
    f.TapUi("GamePlayPanel/SettingButton");
    f.d.StepSeconds(0.5);
    ASSERT_FALSE(menu->IsAnimationRuning);
    f.d.StepSeconds(1.0);
    f.TapUi("GamePlayPanel/SettingButton");  // closed by hand
    EXPECT_FALSE(menu->IsOut);
    f.d.StepSeconds(0.4);
    ASSERT_FALSE(menu->buttonsParent->ActiveSelf());
    f.TapUi("GamePlayPanel/SettingButton");
    f.d.StepSeconds(0.5);
    ASSERT_TRUE(menu->IsOut);
    ASSERT_FALSE(menu->IsAnimationRuning);
    f.d.StepSeconds(2.0);  // past the first opening's 3 s
    EXPECT_TRUE(menu->IsOut);
    EXPECT_FALSE(menu->IsAnimationRuning);
    f.d.StepSeconds(1.05);  // 3 s after the second opening finished
    EXPECT_FALSE(menu->IsOut);
}

TEST(LevelRound, RatePromptAnswers) {
    struct Case {
        const char* button;
        bool opensStore;
        int storedIsRate;  // -1: nothing stored
    };
    for (const Case& c : {Case{"RatePopup/Box/RateButton", true, 1}, Case{"RatePopup/Box/NotNowButton", false, -1},
                          Case{"RatePopup/Box/NeverButton", false, 1}}) {
        SCOPED_TRACE(c.button);
        FromLoading g(StoreAt(2));
        ASSERT_TRUE(g.Start());
        ASSERT_NE(API::Ins, nullptr);
        Device& device = g.f.engine().Service<Device>();
        const size_t opened = device.openedUrls.size();
        RatePopupController* rate = CanvasManager::Ins->ratePopup.Get();
        rate->Show();
        g.f.d.StepSeconds(0.35);
        const int clicks = Clicks();
        g.f.TapUi(c.button);
        EXPECT_EQ(Clicks(), clicks + 1);
        if (c.opensStore) {
            ASSERT_EQ(device.openedUrls.size(), opened + 1);
            EXPECT_EQ(device.openedUrls.back(),
                      "https://play.google.com/store/apps/details?id=" + device.applicationIdentifier);
        } else {
            EXPECT_EQ(device.openedUrls.size(), opened);
        }
        Store& store = g.f.engine().Service<Store>();
        EXPECT_EQ(store.HasKey(keys::IsRate) ? store.GetInt(keys::IsRate) : -1, c.storedIsRate);
        EXPECT_EQ(DymamicDataManager::Ins->IsRate, c.storedIsRate == 1);
        EXPECT_TRUE(rate->IsAnimRuning);
        g.f.d.StepSeconds(0.35);
        EXPECT_FALSE(rate->IsAnimRuning);
        EXPECT_FALSE(rate->gameObject().ActiveSelf());
    }
}

TEST(LevelRound, OnlyAStoredOneMeansRated) {
    for (auto [stored, rated] : {std::pair{0, false}, {1, true}, {2, false}, {-1, false}}) {
        SCOPED_TRACE(stored);
        auto store = StoreAt(2);
        store->SetInt(keys::IsRate, stored);
        GameFixture f(std::move(store));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(DymamicDataManager::Ins->IsRate, rated);
        // Unrated players are counted towards the prompt; rated ones are not.
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        EXPECT_EQ(GameManager::Ins->numLevelPlay, rated ? 0 : 1);
    }
}

TEST(LevelRound, LeavingTheGameSceneEmptiesEveryManagersInstance) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(DymamicDataManager::Ins && GameManager::Ins && PlayerController::Ins && GamePlayPanelController::Ins &&
                SoundManager::Ins && CanvasManager::Ins && NoticeBanner::Ins);
    ASSERT_TRUE(f.engine().scenes().LoadScene("Loading"));
    f.d.Step(3);
    EXPECT_EQ(DymamicDataManager::Ins, nullptr);
    EXPECT_EQ(GameManager::Ins, nullptr);
    EXPECT_EQ(PlayerController::Ins, nullptr);
    EXPECT_EQ(GamePlayPanelController::Ins, nullptr);
    EXPECT_EQ(SoundManager::Ins, nullptr);
    EXPECT_EQ(CanvasManager::Ins, nullptr);
    EXPECT_EQ(NoticeBanner::Ins, nullptr);
    API::Ins = nullptr;
}
