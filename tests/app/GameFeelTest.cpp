// The moments around a stroke, driven through the assembled scene frame by frame: what a
// refused stroke leaves behind, the win moment beside the panel's sequence, the rate prompt
// after it, the ending after the last level and the loading bar's first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "GameFixture.h"
#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "shell/CanvasManager.h"
#include "shell/LoadingManager.h"
#include "shell/RatePopupController.h"

using namespace platform;

namespace {

StrokeFeedback& Feedback() { return *PlayerController::Ins->strokeFeedback; }
LineRenderer& FeedbackLine() { return *Feedback().line; }
WinMoment& Moment() { return *GameManager::Ins->winMoment; }

GameObject* CoverOf(LevelController& level) {
    for (int i = 0; i < level.gameObject().ChildCount(); ++i)
        if (level.gameObject().Child(i)->Name() == "WinCover") return level.gameObject().Child(i);
    return nullptr;
}

// Rewrites fixture level `n` before the game loads it.
void EditLevel(GameFixture& f, int n, const std::function<void(nlohmann::json&)>& edit) {
    const auto file = f.resources / (LevelSequence::ResourcePath(n) + ".json");
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    edit(level);
    std::ofstream(file) << level.dump(1);
}

nlohmann::json& ChildNamed(nlohmann::json& object, const std::string& name) {
    for (auto& c : object["children"])
        if (c["name"] == name) return c;
    throw std::runtime_error("no child " + name);
}

}  // namespace

TEST(StrokeFeedback, ARefusedStrokeLingersInItsKindsColourAndFades) {
    // Level 2 at 1.2: the full stroke is 2.4 world units; bounds [1.8, 3.0].
    struct Case {
        const char* name;
        float x0, x1, y;
        StrokeVerdict kind;
    };
    for (const Case& c : {Case{"off the target", -1, 1, 0.8f, StrokeVerdict::Refused},
                          Case{"too short", -0.4f, 0.4f, 0, StrokeVerdict::Almost},
                          Case{"too long", -1.25f, 1.25f, 0, StrokeVerdict::Almost}}) {
        SCOPED_TRACE(c.name);
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        f.Stroke(c.x0, c.x1, c.y);
        ASSERT_FALSE(PlayerController::Ins->IsWin);
        EXPECT_EQ(PlayerController::Ins->line->PositionCount(), 0);  // the stroke's own line is erased
        ASSERT_TRUE(Feedback().IsShowing());
        EXPECT_EQ(Feedback().Kind(), c.kind);
        const Color want = c.kind == StrokeVerdict::Almost ? Feedback().almostColor : Feedback().errorColor;
        EXPECT_EQ(FeedbackLine().color.r, want.r);
        EXPECT_EQ(FeedbackLine().color.a, want.a);
        EXPECT_EQ(FeedbackLine().PositionCount(), 2 + 12);  // the two first points and every move
        const Vec3 start = FeedbackLine().GetPosition(0);

        f.d.Step(2);
        EXPECT_LT(FeedbackLine().color.a, want.a);
        EXPECT_EQ((Color{FeedbackLine().color.r, FeedbackLine().color.g, FeedbackLine().color.b, 0}),
                  (Color{want.r, want.g, want.b, 0}))
            << "the fade keeps its kind's colour";
        const float dx = FeedbackLine().GetPosition(0).x - start.x;
        if (c.kind == StrokeVerdict::Refused) {
            EXPECT_GT(std::abs(dx), 0.02f) << "a refused stroke shakes";
        } else {
            EXPECT_EQ(dx, 0) << "an almost stroke stays put";
        }

        f.d.Step(15);  // 17 frames after the lift: still fading
        EXPECT_TRUE(Feedback().IsShowing());
        EXPECT_GT(FeedbackLine().PositionCount(), 0);
        f.d.Step();  // 0.3 s
        EXPECT_FALSE(Feedback().IsShowing());
        EXPECT_EQ(FeedbackLine().PositionCount(), 0);
    }
}

TEST(StrokeFeedback, ARefusedStrokesShakeDiesDownAsItFades) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1, 0.8f);
    ASSERT_EQ(Feedback().Kind(), StrokeVerdict::Refused);
    const float x0 = FeedbackLine().GetPosition(0).x;
    std::vector<float> swing;  // sideways offset in each frame of the fade
    for (f.d.Step(); Feedback().IsShowing(); f.d.Step())
        swing.push_back(std::abs(FeedbackLine().GetPosition(0).x - x0));
    ASSERT_GE(swing.size(), 12u);
    const size_t sixth = swing.size() / 6;
    const float first = *std::max_element(swing.begin(), swing.begin() + static_cast<std::ptrdiff_t>(sixth));
    const float last = *std::max_element(swing.end() - static_cast<std::ptrdiff_t>(sixth), swing.end());
    EXPECT_GT(first, 0.02f);
    EXPECT_LT(last, first / 3) << "the line settles back where it was drawn";
}

TEST(StrokeFeedback, ANewStrokeOrAWinLeavesNothingBehind) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    f.Stroke(-0.3f, 0.3f);
    ASSERT_TRUE(Feedback().IsShowing());
    const Vec2 a = f.ScreenOf(-1, 0);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    EXPECT_FALSE(Feedback().IsShowing()) << "the next stroke starts on a clean picture";
    EXPECT_EQ(FeedbackLine().PositionCount(), 0);
    f.d.TouchUp(a.x, a.y);
    f.d.Step();
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_FALSE(Feedback().IsShowing());
}

TEST(WinMoment, ThePartDrawsItselfInOverThePuzzleThenTheSolvedPictureShowsWhole) {
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    // The level's own views are as the win leaves them; the puzzle's copy lies over the solved.
    EXPECT_FALSE(Level().gameObject().Child(0)->ActiveSelf());
    EXPECT_TRUE(Level().gameObject().Child(1)->ActiveSelf());
    GameObject* cover = CoverOf(Level());
    ASSERT_NE(cover, nullptr);
    auto* coverSprite = cover->GetComponent<SpriteRenderer>();
    auto* puzzleSprite = Level().gameObject().Child(0)->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(coverSprite && puzzleSprite);
    EXPECT_EQ(coverSprite->size.x, puzzleSprite->size.x);
    EXPECT_EQ(coverSprite->size.y, puzzleSprite->size.y);
    EXPECT_GT(coverSprite->sortingOrder, Level().gameObject().Child(1)->GetComponent<SpriteRenderer>()->sortingOrder);
    LineRenderer& ink = *Moment().drawLine;
    ASSERT_GE(ink.PositionCount(), 1);
    const float startX = ink.GetPosition(ink.PositionCount() - 1).x;
    EXPECT_NEAR(startX, -1, 0.01f);  // the hint line runs from -1 to 1

    f.d.StepSeconds(0.25);
    EXPECT_TRUE(Moment().IsDrawing());
    // Half the time, three quarters of the way (the pen eases out): the tip at x = 0.5.
    EXPECT_NEAR(ink.GetPosition(ink.PositionCount() - 1).x, 0.5f, 0.04f);
    EXPECT_NEAR(ink.GetPosition(0).x, -1, 0.01f);
    EXPECT_NE(CoverOf(Level()), nullptr);

    f.d.StepSeconds(Moment().drawTime - 0.25);
    f.d.Step();  // the cover is destroyed at the end of its frame
    EXPECT_FALSE(Moment().IsDrawing());
    EXPECT_EQ(CoverOf(Level()), nullptr);
    EXPECT_EQ(ink.PositionCount(), 0);
    EXPECT_TRUE(Level().gameObject().Child(1)->ActiveSelf());
    // The panel's sequence kept its own time meanwhile.
    EXPECT_FALSE(GamePlayPanelController::Ins->IsAnimRuning);
}

TEST(WinMoment, TheCoverLiesExactlyOverAPuzzleViewMovedInItsLevel) {
    GameFixture f(StoreAt(109));
    EditLevel(f, 109, [](nlohmann::json& level) {
        ChildNamed(level, "Puzzle")["position"] = {0.5, -0.25, 0};
        ChildNamed(level, "Puzzle")["scale"] = {1.5, 1.5, 1};
    });
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    GameObject* cover = CoverOf(Level());
    ASSERT_NE(cover, nullptr);
    const Transform& puzzle = Level().gameObject().Child(0)->transform();
    EXPECT_EQ(cover->transform().LocalPosition(), puzzle.LocalPosition());
    EXPECT_EQ(cover->transform().LocalScale(), puzzle.LocalScale());
    EXPECT_EQ(puzzle.LocalPosition(), (Vec3{0.5f, -0.25f, 0}));
}

TEST(WinMoment, ALevelWithoutAHintLineWinsWithoutInkAfterOneWithIt) {
    GameFixture f(StoreAt(1));
    EditLevel(f, 2, [](nlohmann::json& level) { ChildNamed(level, "Hint")["children"] = nlohmann::json::array(); });
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_GT(Moment().drawLine->PositionCount(), 0);
    f.d.StepSeconds(2.0);
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.StepSeconds(1.0);  // the change of level is over
    ASSERT_EQ(GameManager::Ins->curLevelNum, 2);
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    // Nothing to draw along: no ink (not the last level's line), no cover, the solved picture.
    EXPECT_EQ(Moment().drawLine->PositionCount(), 0);
    EXPECT_EQ(CoverOf(Level()), nullptr);
    f.d.StepSeconds(Moment().drawTime / 2);
    EXPECT_EQ(Moment().drawLine->PositionCount(), 0);
    EXPECT_TRUE(Level().gameObject().Child(1)->ActiveSelf());
    f.d.StepSeconds(Moment().Length() + 0.1);
    EXPECT_FALSE(Moment().IsRunning());
}

TEST(WinMoment, ThePenSparklesAsItSetsOffAtEachShareAndAtTheEnd) {
    for (int bursts : {6, 1, 0}) {
        SCOPED_TRACE(bursts);
        GameFixture f(StoreAt(109));
        SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
        s.game["winMoment"]["sparkleBursts"] = bursts;
        RegisterScenes(f.engine(), s);
        ASSERT_TRUE(f.Start());
        ParticleSystem& fx = *Moment().sparkle;
        const int before = fx.playCount;
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        // In the frame of the win, the first burst where the pen touches the part (none asked: none).
        EXPECT_EQ(fx.playCount - before, bursts > 0 ? 1 : 0);
        if (bursts > 0) {
            EXPECT_NEAR(fx.transform().Position().x, -1, 0.01f);
        }
        // Then one each time the pen passes the next share, and the last one along the part.
        f.d.StepSeconds(Moment().drawTime + 0.05);
        EXPECT_FALSE(Moment().IsDrawing());
        EXPECT_EQ(fx.playCount - before, bursts + 1);
        EXPECT_NEAR(fx.transform().Position().x, 1, 0.01f);
    }
}

TEST(WinMoment, SmoothPathRunsThroughThePointsAndRoundsTheCorners) {
    // Five points on a quarter circle of radius 1: the smoothed points between them lie much
    // closer to the circle than the straight chords do.
    std::vector<Vec3> arc;
    for (int i = 0; i <= 4; ++i) {
        const float a = 1.5707964f * static_cast<float>(i) / 4;
        arc.push_back({std::cos(a), std::sin(a), 0});
    }
    const std::vector<Vec3> smooth = WinMoment::SmoothPath(arc, 6);
    ASSERT_EQ(smooth.size(), 4u * 6 + 1);
    for (size_t k = 0; k < arc.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(Distance(smooth[k * 6], arc[k]), 0, 1e-5f);
    }
    // Mid-segment of an inner segment (no end effects): the chord's midpoint is 1.9 % inside
    // the circle; the curve's is within 0.3 %.
    EXPECT_NEAR(smooth[6 + 3].Length(), 1, 0.003f);
    EXPECT_GT(1 - ((arc[1] + arc[2]) * 0.5f).Length(), 0.015f);
    // Two points, or no subdivision, come back unchanged.
    EXPECT_EQ(WinMoment::SmoothPath({arc[0], arc[1]}, 6).size(), 2u);
    EXPECT_EQ(WinMoment::SmoothPath(arc, 0).size(), arc.size());
}

TEST(WinMoment, TheSceneTakesItsMomentsFromTheSettingsFile) {
    {
        // The shipped file keeps the code's timings; the cues take the palette's coral and amber.
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(Feedback().errorColor, (Color{0xFF / 255.f, 0x6B / 255.f, 0x6B / 255.f, 1}));
        EXPECT_EQ(Feedback().almostColor, (Color{0xFF / 255.f, 0x9F / 255.f, 0x1C / 255.f, 1}));
    }
    GameFixture f(StoreAt(2));
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    s.game["winMoment"] = {{"drawTime", 0.9}, {"holdTime", 0.2}, {"sparkleBursts", 3}};
    s.game["strokeFeedback"] = {{"fadeTime", 0.6}, {"shakeSize", 0.2}, {"almostColor", "#00FF00"}};
    s.game["colors"]["coral"] = "#0000FF";
    RegisterScenes(f.engine(), s);
    ASSERT_TRUE(f.Start());
    EXPECT_FLOAT_EQ(Moment().drawTime, 0.9f);
    EXPECT_FLOAT_EQ(Moment().holdTime, 0.2f);
    EXPECT_EQ(Moment().sparkleBursts, 3);
    EXPECT_FLOAT_EQ(Feedback().fadeTime, 0.6f);
    EXPECT_FLOAT_EQ(Feedback().shakeSize, 0.2f);
    EXPECT_EQ(Feedback().almostColor, (Color{0, 1, 0, 1}));
    EXPECT_EQ(Feedback().errorColor, (Color{0, 0, 1, 1}));  // the retuned palette
}

TEST(WinMoment, MovingOnDuringTheMomentLeavesNothingOfIt) {
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    f.d.StepSeconds(0.36);  // the earliest a tap counts
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.StepSeconds(0.31);  // the next level exists behind the cover
    ASSERT_EQ(GameManager::Ins->curLevelNum, 110);
    EXPECT_FALSE(Moment().IsRunning());
    EXPECT_EQ(Moment().drawLine->PositionCount(), 0);
    EXPECT_EQ(CoverOf(Level()), nullptr);
    EXPECT_FALSE(Moment().endingCard->ActiveSelf());
}

TEST(WinMoment, TheRatePromptOpensWhenTheMomentIsOver) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    RatePopupController* rate = CanvasManager::Ins->ratePopup.Get();
    GameManager::Ins->numLevelPlay = 3;  // the next win is the fourth
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_EQ(GameManager::Ins->numShowRate, 1);  // counted with the win
    f.d.StepSeconds(Moment().Length() - 2.0 / 60);
    EXPECT_FALSE(rate->gameObject().ActiveSelf());
    f.d.Step(3);
    EXPECT_TRUE(rate->gameObject().ActiveSelf());
}

TEST(WinMoment, ARatePromptLeftBehindByTheNextPressWaitsForTheNextWin) {
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    RatePopupController* rate = CanvasManager::Ins->ratePopup.Get();
    GameManager::Ins->numLevelPlay = 3;
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    f.d.StepSeconds(0.4);  // the panel takes the press from here on
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.StepSeconds(2);
    ASSERT_EQ(GameManager::Ins->curLevelNum, 110);
    EXPECT_FALSE(rate->gameObject().ActiveSelf()) << "never over the next level";
    // Drawing on the next level: still nothing over it, mid-stroke or after.
    const Vec2 a = f.ScreenOf(-1, 0.2f), b = f.ScreenOf(0, 0.2f);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    f.d.TouchMove(b.x, b.y);
    f.d.StepSeconds(1);
    EXPECT_FALSE(rate->gameObject().ActiveSelf());
    f.d.TouchUp(b.x, b.y);
    f.d.Step();
    EXPECT_FALSE(rate->gameObject().ActiveSelf());
    // The next win is the calm moment: the prompt opens once its moment is over, and it is
    // still the one prompt counted.
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    f.d.StepSeconds(Moment().Length() - 2.0 / 60);
    EXPECT_FALSE(rate->gameObject().ActiveSelf());
    f.d.Step(3);
    EXPECT_TRUE(rate->gameObject().ActiveSelf());
    EXPECT_EQ(GameManager::Ins->numShowRate, 1);
    EXPECT_EQ(GameManager::Ins->numLevelPlay, 1);  // that win counts towards the next prompt
}

TEST(WinMoment, TheEndingCardLeavesTheTopOfThePictureInViewAndClearsTheNextButton) {
    GameFixture f(StoreAt(165));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    f.d.StepSeconds(Moment().Length() + 0.4);
    GameObject* card = Moment().endingCard.Get();
    ASSERT_TRUE(card && card->ActiveInHierarchy());
    Vec2 c[4], n[4];
    card->GetComponent<RectTransform>()->GetScreenCorners(c);
    f.Ui("GamePlayPanel/WinGroup/NextButton")->GetComponent<RectTransform>()->GetScreenCorners(n);
    float cardTop = c[0].y, cardBottom = c[0].y, nextTop = n[0].y;
    for (int i = 1; i < 4; ++i) {
        cardTop = std::max(cardTop, c[i].y), cardBottom = std::min(cardBottom, c[i].y);
        nextTop = std::max(nextTop, n[i].y);
    }
    // The last level's crown starts 2.2 world units above the picture's centre (the level
    // tool's fit of it); the card stays below that and above the next button.
    EXPECT_LT(cardTop, f.ScreenOf(0, 2.2f / LevelSequence::SceneScale(165)).y);
    EXPECT_GT(cardBottom, nextTop);
}

TEST(WinMoment, TheCheckMarkRestsInTheTopBarClearOfTheButtonsAndTheEdge) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    f.d.StepSeconds(0.5);
    Vec2 check[4], popup[4];
    f.Ui("GamePlayPanel/WinGroup/WinCheck")->GetComponent<RectTransform>()->GetScreenCorners(check);
    f.Ui("GamePlayPanel/SettingPopupButton")->GetComponent<RectTransform>()->GetScreenCorners(popup);
    float checkLeft = check[0].x, checkRight = check[0].x, popupRight = popup[0].x;
    for (int i = 1; i < 4; ++i) {
        checkLeft = std::min(checkLeft, check[i].x), checkRight = std::max(checkRight, check[i].x);
        popupRight = std::max(popupRight, popup[i].x);
    }
    EXPECT_GE(checkLeft, popupRight);
    const Vec2 screenCorner = f.UiCenter("GamePlayPanel");  // centre of the stretched panel
    EXPECT_LE(checkRight, 2 * screenCorner.x - 24 + 0.01f);
}

TEST(WinMoment, OnlyTheLastLevelEndsInTheEndingCardAndNextStillWrapsToOne) {
    for (int level : {164, 165}) {
        SCOPED_TRACE(level);
        GameFixture f(StoreAt(level));
        ASSERT_TRUE(f.Start());
        GameObject* card = Moment().endingCard.Get();
        ASSERT_NE(card, nullptr);
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        f.d.StepSeconds(Moment().Length() - 2.0 / 60);
        EXPECT_FALSE(card->ActiveInHierarchy()) << "the solved picture is seen first";
        f.d.Step(3);
        EXPECT_EQ(card->ActiveInHierarchy(), level == 165);
        f.d.StepSeconds(0.3);
        if (level == 165) {
            EXPECT_FLOAT_EQ(card->transform().LocalScale().x, 1);
        }
        f.TapUi("GamePlayPanel/WinGroup/NextButton");
        f.d.StepSeconds(0.7);
        EXPECT_EQ(GameManager::Ins->curLevelNum, level == 165 ? 1 : 165);
        EXPECT_FALSE(card->ActiveInHierarchy());
    }
}

TEST(WinMoment, TheEndingCardGrowsOutOfNothingEvenly) {
    GameFixture f(StoreAt(165));
    ASSERT_TRUE(f.Start());
    GameObject* card = Moment().endingCard.Get();
    ASSERT_NE(card, nullptr);
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    ASSERT_TRUE(f.d.StepUntil([&] { return card->ActiveInHierarchy(); }, 60 * 5));
    const Vec3 first = card->transform().LocalScale();
    EXPECT_LT(first.y, 0.6f);
    EXPECT_FLOAT_EQ(first.x, first.y);
    f.d.StepSeconds(0.35);
    EXPECT_FLOAT_EQ(card->transform().LocalScale().x, 1);
    EXPECT_FLOAT_EQ(card->transform().LocalScale().y, 1);
}

TEST(LoadingBar, IsEmptyInTheFirstFrameTheSceneShows) {
    GameFixture f;
    f.engine().scenes().LoadSceneAsync("Loading");
    LoadingManager* manager = nullptr;
    ASSERT_TRUE(f.d.StepUntil(
        [&] {
            for (auto& root : f.engine().ActiveScene().Roots())
                if (auto* m = root->GetComponent<LoadingManager>()) manager = m;
            return manager != nullptr;
        },
        30));
    // Found at the end of the frame that built the scene, before its first-frame call.
    ASSERT_TRUE(manager->loadingBar);
    EXPECT_EQ(manager->loadingBar->fillAmount, 0.f);
}

TEST(NearMiss, AStrokeThatDidNotWinSaysWhetherItWasCloseAndWhichWayToChange) {
    // Level 2 at 1.2: the target is the band |y| <= 0.36 world units along the stroke (0.3 in
    // level units), the stroke itself 2.4 long with bounds [1.8, 3.0].
    struct Case {
        const char* name;
        float x0, x1, y;  // level units; x0 == x1: a touch that does not move
        StrokeVerdict verdict;
        bool cue;            // a line lingers
        const char* words;   // in the label's place ("" for none: the label stays)
        const char* change;  // under them ("" for none)
    };
    const std::vector<Case> cases{
        {"on the target, too short", -0.4f, 0.4f, 0, StrokeVerdict::Almost, true, "SO CLOSE!", "A BIT BIGGER"},
        {"on the target, too long", -1.25f, 1.25f, 0, StrokeVerdict::Almost, true, "SO CLOSE!", "A BIT SMALLER"},
        {"just beside the target (another place)", -1, 1, 0.55f, StrokeVerdict::Almost, true, "SO CLOSE!",
         "NOT QUITE THERE"},
        {"half beside it, half far off", -1, 1, 0.55f, StrokeVerdict::Refused, true, "TRY AGAIN", ""},  // bent
        {"well away from the target", -1, 1, 1.5f, StrokeVerdict::Refused, true, "TRY AGAIN", ""},
        {"a tap on the target", 0, 0, 0, StrokeVerdict::Refused, false, "", ""},
        {"a tap off the target", 0, 0, 2, StrokeVerdict::Refused, false, "", ""},
        {"a finger's jitter on the target", 0, 0.04f, 0, StrokeVerdict::Refused, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        GameObject* label = f.Ui("GamePlayPanel/LevelText");
        GameObject* almost = f.Ui("GamePlayPanel/AlmostWords");
        GameObject* change = f.Ui("GamePlayPanel/ChangeWords");
        GameObject* refused = f.Ui("GamePlayPanel/RefusedWords");
        ASSERT_TRUE(label && almost && change && refused);
        EXPECT_FALSE(almost->ActiveSelf() || change->ActiveSelf() || refused->ActiveSelf());
        if (std::string(c.name).starts_with("half")) {
            // Along the band's edge, then off into the picture for the second half.
            std::vector<Vec2> path;
            for (int i = 0; i <= 6; ++i) path.push_back(f.ScreenOf(-1 + i / 6.f, 0.55f));
            for (int i = 1; i <= 6; ++i) path.push_back(f.ScreenOf(0, 0.55f + i * 0.3f));
            f.d.Drag(path);
        } else if (c.x0 == c.x1) {
            const Vec2 a = f.ScreenOf(c.x0, c.y);
            f.d.TouchDown(a.x, a.y);
            f.d.Step();
            f.d.TouchUp(a.x, a.y);
            f.d.Step();
        } else {
            f.Stroke(c.x0, c.x1, c.y);
        }
        ASSERT_FALSE(PlayerController::Ins->IsWin);
        EXPECT_EQ(GameManager::Ins->refusedStrokes, 1);
        EXPECT_EQ(GameManager::Ins->almostStrokes, c.verdict == StrokeVerdict::Almost ? 1 : 0);
        EXPECT_EQ(Feedback().IsShowing(), c.cue);
        if (c.cue) {
            EXPECT_EQ(Feedback().Kind(), c.verdict);
        }
        // What stands in the label's place, and the label hidden only while something does.
        std::string said, under;
        for (GameObject* w : {almost, refused})
            if (w->ActiveSelf()) said += w->GetComponent<Text>()->text;
        if (change->ActiveSelf()) under = change->GetComponent<Text>()->text;
        EXPECT_EQ(said, c.words);
        EXPECT_EQ(under, c.change);
        EXPECT_EQ(label->ActiveSelf(), said.empty());
    }
}

TEST(NearMiss, WrongAndCloseWordsReplaceEachOtherAndTheirTextsComeFromTheSettings) {
    GameFixture f(StoreAt(2));
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    s.game["strokeFeedback"] = {{"refusedWords", "NOPE"}, {"longerWords", "LONGER!"}, {"offWords", "NEARLY"}};
    RegisterScenes(f.engine(), s);
    ASSERT_TRUE(f.Start());
    GameObject* label = f.Ui("GamePlayPanel/LevelText");
    GameObject* almost = f.Ui("GamePlayPanel/AlmostWords");
    GameObject* change = f.Ui("GamePlayPanel/ChangeWords");
    GameObject* refused = f.Ui("GamePlayPanel/RefusedWords");
    f.Stroke(-1, 1, 1.5f);
    ASSERT_TRUE(refused->ActiveSelf());
    EXPECT_EQ(refused->GetComponent<Text>()->text, "NOPE");
    f.d.StepSeconds(0.8f);  // fading
    const float fading = refused->GetComponent<Text>()->color.a;
    f.Stroke(-0.4f, 0.4f);  // close now: the wrong words go, whole again for next time
    EXPECT_FALSE(refused->ActiveSelf());
    EXPECT_GT(refused->GetComponent<Text>()->color.a, fading);
    ASSERT_TRUE(almost->ActiveSelf() && change->ActiveSelf());
    EXPECT_EQ(change->GetComponent<Text>()->text, "LONGER!");
    f.Stroke(-1, 1, 0.55f);  // the same words, another way to change
    EXPECT_EQ(change->GetComponent<Text>()->text, "NEARLY");
    f.Stroke(-1, 1, 1.5f);
    EXPECT_FALSE(almost->ActiveSelf() || change->ActiveSelf());
    EXPECT_TRUE(refused->ActiveSelf());
    EXPECT_FALSE(label->ActiveSelf());
    f.d.StepSeconds(1.1f);
    EXPECT_FALSE(refused->ActiveSelf());
    EXPECT_TRUE(label->ActiveSelf());
}

TEST(NearMiss, WithoutWordsAStrokeOnlyLingersAndTheLabelStays) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    GameObject* label = f.Ui("GamePlayPanel/LevelText");
    Feedback().almostWords = {};
    Feedback().changeWords = {};
    Feedback().refusedWords = {};
    for (float y : {0.f, 1.5f}) {  // almost, then wrong
        f.Stroke(-0.4f, 0.4f, y);
        EXPECT_TRUE(Feedback().IsShowing());
        EXPECT_FALSE(Feedback().IsSaying());
        EXPECT_TRUE(label->ActiveSelf());
    }
}

TEST(NearMiss, TheWordsGoAfterTheirTimeOrAtTheNextStrokeAndTheLabelComesBack) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    GameObject* label = f.Ui("GamePlayPanel/LevelText");
    GameObject* words = f.Ui("GamePlayPanel/AlmostWords");
    f.Stroke(-0.4f, 0.4f);
    ASSERT_TRUE(Feedback().IsSaying());
    const float alpha = words->GetComponent<Text>()->color.a;
    f.d.StepSeconds(0.5f);  // the line is gone, the words stay long enough to read
    EXPECT_FALSE(Feedback().IsShowing());
    EXPECT_TRUE(words->ActiveSelf());
    EXPECT_EQ(words->GetComponent<Text>()->color.a, alpha);
    f.d.StepSeconds(0.3f);  // fading over their last third
    EXPECT_LT(words->GetComponent<Text>()->color.a, alpha);
    f.d.StepSeconds(0.25f);
    EXPECT_FALSE(words->ActiveSelf());
    EXPECT_TRUE(label->ActiveSelf());

    f.Stroke(-0.4f, 0.4f);
    ASSERT_TRUE(words->ActiveSelf());
    const Vec2 a = f.ScreenOf(-1, 0);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    EXPECT_FALSE(words->ActiveSelf()) << "the next stroke starts with the label back";
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_EQ(words->GetComponent<Text>()->color.a, alpha) << "shown again, the words start whole";
}

TEST(NearMiss, EachVerdictPopsInAndWordsThatRepeatCarryTheirCount) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    GameObject* almost = f.Ui("GamePlayPanel/AlmostWords");
    GameObject* refused = f.Ui("GamePlayPanel/RefusedWords");
    Text* headline = almost->GetComponent<Text>();
    const std::string times = Feedback().repeatFormat;
    const int size = headline->fontSize;
    ASSERT_EQ(refused->GetComponent<Text>()->fontSize, size);
    auto settles = [&](GameObject* words) {
        // Large at the lift, then shrinking frame by frame onto its size.
        float last = words->transform().LocalScale().x;
        EXPECT_NEAR(last, Feedback().popScale, 0.05f);
        for (int frame = 0; frame < 30; ++frame) {
            f.d.Step();
            const float now = words->transform().LocalScale().x;
            EXPECT_LE(now, last);
            last = now;
        }
        EXPECT_FLOAT_EQ(last, 1.f);
    };
    struct Try {
        float x0, x1, y;
        GameObject* words;
        std::string said;
    };
    for (const Try& t :
         {Try{-0.4f, 0.4f, 0, almost, "SO CLOSE!"}, Try{-0.4f, 0.4f, 0, almost, "SO CLOSE!" + times + "2"},
          Try{-0.4f, 0.4f, 0, almost, "SO CLOSE!" + times + "3"},
          Try{-1, 1, 1.5f, refused, "TRY AGAIN"},  // other words: the count starts again
          Try{-1, 1, 1.5f, refused, "TRY AGAIN" + times + "2"}, Try{-0.4f, 0.4f, 0, almost, "SO CLOSE!"}}) {
        SCOPED_TRACE(t.said);
        f.Stroke(t.x0, t.x1, t.y);
        ASSERT_TRUE(t.words->ActiveSelf());
        EXPECT_EQ(t.words->GetComponent<Text>()->text, t.said);
        // Counted words are a little smaller, so the longer line keeps clear of the buttons.
        const bool counted = t.said.find(times) != std::string::npos;
        EXPECT_EQ(t.words->GetComponent<Text>()->fontSize < size, counted);
        settles(t.words);
    }
    f.d.StepSeconds(1);
    EXPECT_EQ(headline->text, "SO CLOSE!") << "gone, the words are their own again";
    EXPECT_EQ(headline->fontSize, size);
    // A new level counts from one again.
    f.Stroke(-0.4f, 0.4f);
    EXPECT_EQ(headline->text, "SO CLOSE!" + times + "2");
    GameManager::Ins->OnNextButtonClick();
    f.d.Step(2);
    EXPECT_FALSE(almost->ActiveSelf());
    EXPECT_FLOAT_EQ(almost->transform().LocalScale().x, 1.f);
    f.Stroke(-0.4f, 0.4f);
    EXPECT_EQ(headline->text, "SO CLOSE!");
}
