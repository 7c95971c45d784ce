// The assembled game scene, driven headless by touches at screen positions and frame steps.
#include <gtest/gtest.h>

#include <sstream>

#include "GameFixture.h"
#include "app/Autoplayer.h"
#include "app/Scenes.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/PlayerController.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Device.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "promotion/MoregameManager.h"
#include "shell/CanvasManager.h"
#include "shell/RatePopupController.h"
#include "shell/SettingButtonController.h"
#include "shell/SettingPopupController.h"
#include "shell/SoundManager.h"

using namespace platform;

namespace {
// Pool sources now playing effect clip `id`.
int ClipsPlaying(int id) {
    // An empty handle in the pool is skipped rather than read. Sources made when the pool is full
    // are not in sfxSource, so their clips are missed by this count. `id` indexes sfxClip without
    // a range check; the tests pass 0 to 2.
    int n = 0;
    for (auto& h : SoundManager::Ins->sfxSource)
        if (h && h->IsPlaying() && h->clip == SoundManager::Ins->sfxClip[static_cast<size_t>(id)]) ++n;
    return n;
}

// Clip 1 is the failure sound. The tests count clip 0 for button clicks and clip 2 for the win in
// the same way.
int FailSoundsPlaying() { return ClipsPlaying(1); }

}  // namespace

// Each path goes from level units through ScreenOf to a real drag, so touch input, target check
// and length check are tested together. A fresh fixture per case starts the draw count, vibration
// count and sounds at zero, which is why exact totals can be expected.
TEST(StrokeJudging, StrokesOnTheTargetAreJudgedByLength) {
    // Level 2 is shown at 1.2: the full stroke is 2.4 world units; bounds [1.8, 3.0].
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> path;  // level units
        bool wins;
    };
    // Each losing path breaks one rule. Starting at x = -1.5 is outside the band, though its
    // length of 2 x 1.2 = 2.4 would pass. "Too short" draws 1 x 1.2 = 1.2, under 1.8. "A little
    // over" draws 2.5 x 1.2 = 3.0 and then doubles back 0.05 x 1.2 = 0.06, so 3.06 exceeds 3.0.
    // Doubling back adds to the length although the stroke's ends come closer together.
    const std::vector<Case> cases = {
        {"full stroke", {{-1, 0}, {-0.5f, 0}, {0, 0}, {0.5f, 0}, {1, 0}}, true},
        {"reversed", {{1, 0}, {0, 0.1f}, {-1, 0}}, true},
        {"starts off the target", {{-1, 0.5f}, {-1, 0}, {0, 0}, {1, 0}}, false},
        {"starts just left of the target on its axis", {{-1.5f, 0}, {-0.5f, 0}, {0.5f, 0}}, false},
        {"leaves and comes back", {{-1, 0}, {-0.3f, 0}, {0, 0.6f}, {0.3f, 0}, {1, 0}}, false},
        {"too short", {{-0.5f, 0}, {0.5f, 0}}, false},
        {"a little over", {{-1.25f, 0}, {1.25f, 0}, {1.2f, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        auto& device = f.engine().Service<Device>();
        std::vector<Vec2> screen;
        for (auto [x, y] : c.path) screen.push_back(f.ScreenOf(x, y));
        // The drag includes the lift, and the lift is what has the stroke judged, so the checks
        // can follow at once.
        f.d.Drag(screen);
        EXPECT_EQ(PlayerController::Ins->IsWin, c.wins);
        EXPECT_EQ(PlayerController::Ins->line->PositionCount(), 0);  // erased at the lift in every case
        EXPECT_EQ(GameManager::Ins->drawTime, 1);
        EXPECT_EQ(device.vibrateCount, c.wins ? 0 : 1);
        EXPECT_EQ(FailSoundsPlaying(), c.wins ? 0 : 1);
    }
}

// JudgeStroke is called directly here, because a drawn stroke could not hit the bounds to the
// exact float.
TEST(StrokeJudging, LengthBoundsAreInclusiveWithSlackOnlyBelow) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    const float min = Level().minLength, max = Level().maxLength;
    struct Case {
        bool onTarget;
        float length;
        StrokeReason reason;
    };
    // The lower bound is three quarters of minLength and is itself a win; nextafter gives the
    // closest float below it, which already loses. The upper bound is maxLength with no slack, so
    // 1 percent more is too long. Length 0 has its own reason, Tap, apart from TooShort. The last
    // case has a winning length, so only the missed target can refuse it.
    for (Case c :
         {Case{true, 0, StrokeReason::Tap}, Case{true, 0.1f, StrokeReason::TooShort},
          Case{true, min * 0.75f, StrokeReason::None},
          Case{true, std::nextafter(min * 0.75f, 0.f), StrokeReason::TooShort}, Case{true, max, StrokeReason::None},
          Case{true, max * 1.01f, StrokeReason::TooLong}, Case{false, max, StrokeReason::OffTarget}}) {
        SCOPED_TRACE(testing::Message() << c.onTarget << " " << c.length);
        // The level is made again for each case so that a win from the case before cannot be
        // mistaken for this one's.
        GameManager::Ins->CreateLevel(2);
        f.d.Step();
        // One fixture serves the whole loop, so the vibration count keeps growing; only the
        // difference across the call belongs to this case.
        const int vibrations = f.engine().Service<Device>().vibrateCount;
        const StrokeResult result = GameManager::Ins->JudgeStroke({{}, c.onTarget, c.length});
        EXPECT_EQ(result.reason, c.reason);
        const bool wins = c.reason == StrokeReason::None;
        EXPECT_EQ(result.Won(), wins);
        EXPECT_EQ(PlayerController::Ins->IsWin, wins);
        EXPECT_EQ(f.engine().Service<Device>().vibrateCount - vibrations, wins ? 0 : 1);
    }
    GameManager::Ins->CreateLevel(2);
    // The loop's first case also judged a length of 0. Without clearing the log, its line could
    // satisfy the check below.
    f.d.log().ClearCaptured();
    GameManager::Ins->JudgeStroke({{}, true, 0});
    EXPECT_TRUE(f.d.log().HasLine("lineLong0"));
    EXPECT_FALSE(PlayerController::Ins->IsWin);
}

// A touch that never moves must give a line of two equal points and a length of 0, however many
// frames it rests, and its lift is judged as a failure.
TEST(StrokeJudging, TapAndRestingFingerAddNothing) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    const Vec2 p = f.ScreenOf(0.5f, 0.1f);
    f.d.TouchDown(p.x, p.y);
    f.d.Step(5);  // resting
    LineRenderer* line = PlayerController::Ins->line.Get();
    // The count is asserted before the loop because GetPosition is read at 0 and 1. Five resting
    // frames have added no third point.
    ASSERT_EQ(line->PositionCount(), 2);
    // Both points sit where the finger went down, on the drawing plane.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(line->GetPosition(i).x, 0.5f * 1.2f, 1e-3f) << i;
        EXPECT_NEAR(line->GetPosition(i).y, 0.1f * 1.2f, 1e-3f) << i;
        EXPECT_EQ(line->GetPosition(i).z, 0.f) << i;
    }
    EXPECT_EQ(PlayerController::Ins->lineLong, 0);
    f.d.TouchUp(p.x, p.y);
    f.d.Step();
    EXPECT_FALSE(PlayerController::Ins->IsWin);
    EXPECT_TRUE(f.d.log().HasLine("lineLong0"));
    // A tap gets the same failure feedback as a bad stroke: one vibration.
    EXPECT_EQ(f.engine().Service<Device>().vibrateCount, 1);
}

TEST(StrokeJudging, VibrationOffStillPlaysFailureSound) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    // The fixture's store has no vibration setting, which reads as on, so this one toggle turns it
    // off.
    GameManager::Ins->TurnVibrateOnOff();
    // The stroke is 0.4 x 1.2 = 0.48 long, far below the 1.8 needed, so it fails on length while
    // staying on the target.
    f.Stroke(-0.2f, 0.2f);
    EXPECT_EQ(f.engine().Service<Device>().vibrateCount, 0);
    EXPECT_EQ(FailSoundsPlaying(), 1);
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::IsVibrateOn, -1), 0);
}

// Where the finger goes down decides. The drag begins on a button and ends at the target's centre,
// yet the whole touch belongs to the interface: no stroke is counted and no failure is signalled.
TEST(StrokeJudging, TouchOnPanelButtonDrawsNothing) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    const Vec2 b = f.UiCenter("GamePlayPanel/SettingPopupButton");
    const Vec2 target = f.ScreenOf(0, 0);
    f.d.Drag({b, {b.x, b.y - 200}, target});
    EXPECT_EQ(GameManager::Ins->drawTime, 0);
    EXPECT_FALSE(PlayerController::Ins->IsTouched);
    EXPECT_EQ(f.engine().Service<Device>().vibrateCount, 0);
}

TEST(StrokeJudging, CancelledTouchDropsTheStrokeQuietly) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    // From -1 to 0.9 the stroke is 1.9 x 1.2 = 2.28 long, inside the winning bounds. Lifted
    // normally it would win, so the missing result below comes from the cancel alone.
    const Vec2 a = f.ScreenOf(-1, 0), b = f.ScreenOf(0.9f, 0);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    f.d.TouchMove(b.x, b.y);
    f.d.Step();
    f.d.TouchCancel();
    f.d.Step();
    // A cancel must clear the touch flag, the length and the drawn line together; anything left
    // over would leak into the next stroke.
    EXPECT_FALSE(PlayerController::Ins->IsTouched);
    EXPECT_EQ(PlayerController::Ins->lineLong, 0);
    EXPECT_EQ(PlayerController::Ins->line->PositionCount(), 0);
    EXPECT_EQ(f.engine().Service<Device>().vibrateCount, 0);
    EXPECT_EQ(FailSoundsPlaying(), 0);
    // The next stroke starts from zero: a short one fails instead of adding up to a win.
    f.Stroke(0.1f, 0.8f);
    EXPECT_FALSE(PlayerController::Ins->IsWin);
}

TEST(WinFlow, WinShowsSolvedStoresNextAndRunsSequence) {
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_FALSE(PlayerController::Ins->IsPlaying);
    // Child 0 of a level is the picture to solve and child 1 the solved one; a win hides the first
    // and shows the second. The order of the children is therefore part of a level's layout.
    EXPECT_FALSE(Level().gameObject().Child(0)->ActiveSelf());
    EXPECT_TRUE(Level().gameObject().Child(1)->ActiveSelf());
    EXPECT_FALSE(Level().hintParent->ActiveSelf());
    // Progress is stored at the win, not when Next is pressed: the store already says 110 while
    // the game still shows 109. Quitting on the win screen loses nothing.
    EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), 110);
    EXPECT_TRUE(f.d.log().HasLine("win"));
    EXPECT_TRUE(f.d.log().HasLine("Curlevel: 110"));
    auto* panel = GamePlayPanelController::Ins;
    EXPECT_TRUE(panel->winGroup->ActiveSelf());
    EXPECT_TRUE(panel->IsAnimRuning);
    // The check mark starts at seven times its size and shrinks to 1 during the sequence.
    EXPECT_EQ(panel->winCheck->transform().LocalScale(), (Vec3{7, 7, 7}));
    // Both fade in from clear to their own colours (the art's, untinted).
    EXPECT_EQ(panel->winCheck->color, (Color{1, 1, 1, 0}));
    EXPECT_EQ(panel->nextButton->color, (Color{1, 1, 1, 0}));
    // The pool still has its four sources; the win sound took one of them.
    EXPECT_EQ(SoundManager::Ins->sfxSource.size(), 4u);
    EXPECT_EQ(ClipsPlaying(2), 1);  // the win sound, once
    EXPECT_EQ(ClipsPlaying(1), 0);
    EXPECT_TRUE(GameManager::Ins->WinEffect->IsPlaying());

    // Buttons are ignored during the 0.35 s sequence (21 frames).
    f.TapUi("GamePlayPanel/WinGroup/NextButton");  // 2 frames
    EXPECT_EQ(GameManager::Ins->curLevelNum, 109);
    EXPECT_FALSE(panel->LevelChangeEffect->gameObject().ActiveSelf());
    // The ignored tap used 2 of the 21 frames, so 18 more make 20 and the sequence is still
    // running. The single step after that is the 21st.
    f.d.Step(18);
    EXPECT_TRUE(panel->IsAnimRuning);
    f.d.Step();
    EXPECT_FALSE(panel->IsAnimRuning);
    EXPECT_EQ(panel->winCheck->transform().LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(panel->winCheck->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(panel->nextButton->color, (Color{1, 1, 1, 1}));
    // The hint button is hidden once the level is won and comes back only with the next level.
    EXPECT_FALSE(panel->hintButton->gameObject().ActiveSelf());

    // Next: the cover fades in over 0.3 s, the next level is created at the midpoint.
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    Image* cover = panel->LevelChangeEffect.Get();
    EXPECT_TRUE(cover->gameObject().ActiveSelf());
    // 0.3 s is 18 frames at 60 per second. After 17 the cover is not yet opaque and the old level
    // must remain; on the 18th the cover reaches full alpha and the level changes in that same
    // frame, so the swap is hidden.
    f.d.Step(17);
    EXPECT_EQ(GameManager::Ins->curLevelNum, 109);
    EXPECT_LT(cover->color.a, 1);
    f.d.Step();
    EXPECT_EQ(GameManager::Ins->curLevelNum, 110);
    EXPECT_FLOAT_EQ(cover->color.a, 1);
    EXPECT_FALSE(panel->winGroup->ActiveSelf());
    // The new level shows its hint button again.
    EXPECT_TRUE(panel->hintButton->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(panel->hintButton->alpha, 1);
    // Fading out takes another 18 frames: halfway the alpha lies strictly between 0 and 1, and at
    // the end the cover object is switched off, not merely transparent.
    f.d.Step(9);  // the cover fades out
    EXPECT_GT(cover->color.a, 0.f);
    EXPECT_LT(cover->color.a, 1.f);
    f.d.Step(9);
    EXPECT_FALSE(cover->gameObject().ActiveSelf());
}

TEST(WinFlow, EachLevelStartsItsCountersAndClockAfresh) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    GameManager* gm = GameManager::Ins;
    f.Stroke(-0.2f, 0.2f);  // before the hint: counted once
    // From here strokes count in both counters. One stroke before the hint and two after it give
    // drawTime 3 and DrawAfterHintTime 2.
    gm->OnHintButtonClick();
    EXPECT_TRUE(gm->IsUseHint);
    EXPECT_TRUE(Level().hintParent->ActiveSelf());
    f.Stroke(-0.2f, 0.2f);
    f.Stroke(-0.2f, 0.2f);
    EXPECT_EQ(gm->drawTime, 3);
    EXPECT_EQ(gm->DrawAfterHintTime, 2);
    // A second passes so that the new level's start time cannot equal the old one by chance.
    f.d.StepSeconds(1.0);
    gm->CreateLevel(2);
    EXPECT_FALSE(gm->IsUseHint);
    EXPECT_EQ(gm->drawTime, 0);
    EXPECT_EQ(gm->DrawAfterHintTime, 0);
    EXPECT_DOUBLE_EQ(gm->StartLevelTime, f.engine().time().time);
    f.d.Step();
    f.Stroke(-0.2f, 0.2f);  // the hint of the old level does not count here
    EXPECT_EQ(gm->drawTime, 1);
    EXPECT_EQ(gm->DrawAfterHintTime, 0);
}

TEST(WinFlow, LastLevelWrapsToFirst) {
    GameFixture f(StoreAt(165));
    ASSERT_TRUE(f.Start());
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), 1);
    // The 0.35 s win sequence must be over, or the tap on Next is ignored. The 0.7 s after the tap
    // covers the cover's 0.3 s in and 0.3 s out.
    f.d.StepSeconds(0.4);
    f.TapUi("GamePlayPanel/WinGroup/NextButton");
    f.d.StepSeconds(0.7);
    EXPECT_EQ(GameManager::Ins->curLevelNum, 1);
    // Wrapping round to level 1 starts its tutorial again, as on a first run.
    EXPECT_TRUE(GameManager::Ins->tutorialTween.IsActive());
}

TEST(WinFlow, LevelsBelowSeventyAreEnlarged) {
    // 69 and 70 sit on either side of the scale change. The same stroke in level units is 2.4
    // world units long at scale 1.2 and 2 at scale 1, so the length bounds have to follow the
    // scale for both to win.
    for (int n : {69, 70}) {
        SCOPED_TRACE(n);
        GameFixture f(StoreAt(n));
        ASSERT_TRUE(f.Start());
        EXPECT_FLOAT_EQ(Level().transform().LocalScale().x, n < 70 ? 1.2f : 1.f);
        // Bounds hold for the picture as drawn: the full stroke wins at either scale.
        f.Stroke(-1, 1);
        EXPECT_TRUE(PlayerController::Ins->IsWin);
    }
}

// Follows the tutorial hand through its life on level 1: shown and looping under the hint, hidden
// with its path paused during a touch, back at the lift, and parked on the panel after the win.
// The loop lasts 2 s, and the waits below are chosen to land at known points of it.
TEST(Tutorial, LevelOneShowsHintAndLoopingHand) {
    GameFixture f(StoreAt(1));
    ASSERT_TRUE(f.Start());
    GameManager* gm = GameManager::Ins;
    EXPECT_TRUE(Level().hintParent->ActiveSelf());
    EXPECT_TRUE(gm->IsUseHint);
    // The hint is already open on level 1, so there is no button to ask for it.
    EXPECT_FALSE(GamePlayPanelController::Ins->hintButton->gameObject().ActiveSelf());
    GameObject* hand = gm->tutorialHand.Get();
    ASSERT_TRUE(hand);
    EXPECT_TRUE(hand->ActiveSelf());
    EXPECT_EQ(hand->Parent(), Level().hintParent.Get());
    ASSERT_TRUE(gm->tutorialTween.IsActive());
    // The hand starts at the hint line's last point (x = 1) and first travels back towards its
    // first point (x = -1), then along the line; the loop restarts from its beginning.
    f.d.Step();
    EXPECT_GT(hand->transform().LocalPosition().x, 0.9f);
    f.d.StepSeconds(0.3);
    const float early = hand->transform().LocalPosition().x;
    EXPECT_LT(early, 0.9f);
    f.d.StepSeconds(0.3);
    EXPECT_LT(hand->transform().LocalPosition().x, early);
    // With the first step and the two waits of 0.3 s, this brings the total to 1/60 + 0.6 + 1.4 -
    // 1/60 = 2.0 s, exactly one loop.
    f.d.StepSeconds(2.0 - 0.6 - 1.0 / 60);  // one loop done: back near the end point
    EXPECT_GT(hand->transform().LocalPosition().x, 0.9f);
    f.d.StepSeconds(0.5);
    const Vec3 p1 = hand->transform().LocalPosition();
    // Two readings one full loop apart must agree; the small tolerance allows for frame rounding.
    f.d.StepSeconds(2.0);
    EXPECT_NEAR(hand->transform().LocalPosition().x, p1.x, 0.02f);

    const Vec2 a = f.ScreenOf(-0.2f, 0);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    EXPECT_FALSE(hand->ActiveSelf());
    // The touch pauses the path and does not end it, so the lift can resume it. The win further
    // down does end it, leaving the handle empty.
    EXPECT_FALSE(gm->tutorialTween.IsPlaying());
    f.d.TouchUp(a.x, a.y);
    f.d.Step();
    EXPECT_TRUE(hand->ActiveSelf());
    EXPECT_TRUE(gm->tutorialTween.IsPlaying());

    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_FALSE(gm->tutorialTween);
    EXPECT_FALSE(hand->ActiveSelf());
    // While it sits under the level's hint the hand would go away together with the level. At the
    // win it is moved to the panel, which stays, so it can be used again when level 1 returns.
    EXPECT_EQ(hand->Parent(), &GamePlayPanelController::Ins->gameObject());
    // The position is compared exactly half a second later: a path still running on the hidden
    // hand would move it.
    const Vec3 parked = hand->transform().LocalPosition();
    f.d.StepSeconds(0.5);
    EXPECT_EQ(hand->transform().LocalPosition(), parked);
    // Level 1 again: only the new path moves the hand (the old one was stopped at the win), so
    // it starts over at the line's end.
    gm->CreateLevel(1);
    f.d.Step();
    EXPECT_GT(hand->transform().LocalPosition().x, 0.9f);
    f.d.StepSeconds(0.3);
    EXPECT_LT(hand->transform().LocalPosition().x, 0.9f);
}

TEST(Tutorial, TheHandKeepsItsSizeUnderTheEnlargedLevelAndAfterTheWin) {
    // Level 1 is shown at 1.2; the hand moves under its hint and back to the panel keeping its
    // size on screen.
    GameFixture f(StoreAt(1));
    ASSERT_TRUE(f.Start());
    GameObject* hand = GameManager::Ins->tutorialHand.Get();
    ASSERT_TRUE(hand->IsDescendantOf(&GameManager::Ins->curLevel->gameObject()));
    // LossyScale is the scale in the world, parents included. Under a level at 1.2 the hand's
    // local scale has to shrink to about 0.83 for the product to stay 1; moved without that
    // correction, it would change size at each change of parent.
    EXPECT_NEAR(hand->transform().LossyScale().x, 1, 1e-4f);
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
    EXPECT_TRUE(hand->IsDescendantOf(&GamePlayPanelController::Ins->gameObject()));
    EXPECT_NEAR(hand->transform().LossyScale().x, 1, 1e-4f);
}

TEST(Tutorial, JumpAwayFromLevelOneKeepsTheHand) {
    GameFixture f(StoreAt(1));
    ASSERT_TRUE(f.Start());
    // The handle is kept from before the jump so that the check below tests this very object: it
    // must survive the removal of level 1.
    Handle<GameObject> hand = GameManager::Ins->tutorialHand;
    GameManager::Ins->GoTo6x();
    f.d.Step(2);
    ASSERT_TRUE(hand);
    EXPECT_FALSE(hand->ActiveSelf());
    // Its path is stopped, not left running on the hidden hand.
    const Vec3 parked = hand->transform().LocalPosition();
    f.d.StepSeconds(0.5);
    EXPECT_EQ(hand->transform().LocalPosition(), parked);
    EXPECT_TRUE(f.d.log().HasLine("level = 109"));
    EXPECT_EQ(GameManager::Ins->curLevelNum, 109);
    // Only a win writes progress, so after a jump the store and the level on screen may differ.
    EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), 1);  // a jump stores nothing
    GameManager::Ins->CreateLevel(1);
    f.d.Step();
    EXPECT_TRUE(hand->ActiveSelf());
    EXPECT_TRUE(GameManager::Ins->tutorialTween.IsActive());
}

TEST(RatePrompt, OpensAtFourthAndEighthWinOnly) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    RatePopupController* rate = CanvasManager::Ins->ratePopup.Get();
    std::vector<int> shownAt;
    // Thirteen wins reach past 12, the next multiple of four, so a prompt that simply came at
    // every fourth win would be caught.
    for (int win = 1; win <= 13; ++win) {
        GameManager::Ins->RePlayLevel();
        f.d.Step();
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        // The prompt waits until the win moment is over, so the solved picture is seen first.
        EXPECT_FALSE(rate->gameObject().ActiveSelf());
        // The extra 0.02 s is a little more than one frame (1/60 s), enough for the prompt to open
        // after the win moment's last frame.
        f.d.StepSeconds(GameManager::Ins->winMoment->Length() + 0.02);
        if (rate->gameObject().ActiveSelf()) {
            shownAt.push_back(win);
            // The popup ignores its buttons while it opens, so the tap has to wait, and its
            // closing needs the same time before it counts as hidden.
            f.d.StepSeconds(0.35);
            f.TapUi("RatePopup/Box/NotNowButton");
            f.d.StepSeconds(0.35);
            EXPECT_FALSE(rate->gameObject().ActiveSelf());
        }
    }
    EXPECT_EQ(shownAt, (std::vector<int>{4, 8}));
    EXPECT_FALSE(f.engine().Service<Store>().HasKey(keys::IsRate));  // not now stores nothing
}

TEST(RatePrompt, RateAndNeverEndPromptingForGood) {
    for (const char* button : {"RatePopup/Box/RateButton", "RatePopup/Box/NeverButton"}) {
        SCOPED_TRACE(button);
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        CanvasManager::Ins->ShowRate();
        // This tap falls inside the opening animation and must store nothing. The same tap after
        // 0.3 s, with the box at full scale, is accepted.
        f.TapUi(button);  // during the opening: ignored
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::IsRate), 0);
        f.d.StepSeconds(0.3);
        EXPECT_EQ(CanvasManager::Ins->ratePopup->box->transform().LocalScale(), (Vec3{1, 1, 1}));
        f.TapUi(button);
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::IsRate), 1);
        EXPECT_TRUE(DymamicDataManager::Ins->IsRate);
        // Eight more wins would pass both the fourth and the eighth, where the prompt normally
        // opens. The win counter staying at 0 shows that wins are no longer counted once IsRate is
        // set.
        for (int win = 0; win < 8; ++win) {
            GameManager::Ins->RePlayLevel();
            f.d.Step();
            // Judging a made-up stroke of exactly minLength wins without drawing, which is enough
            // here as only the number of wins matters.
            GameManager::Ins->JudgeStroke({{}, true, Level().minLength});
        }
        f.d.Step();
        EXPECT_EQ(GameManager::Ins->numShowRate, 0);
    }
}

TEST(SettingsMenu, OpensAndClosesOnTimeAndFoldsItself) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    auto* menu = f.Ui("GamePlayPanel/SettingButton")->GetComponent<SettingButtonController>();
    // Reads a button's offset from its anchor. Negative is downwards, and 0 is the folded position
    // behind the settings button.
    auto y = [&](const char* name) {
        return f.Ui(std::string("GamePlayPanel/SettingButton/ButtonsParent/") + name)
            ->GetComponent<RectTransform>()
            ->anchoredPosition.y;
    };
    f.TapUi("GamePlayPanel/SettingButton");  // click lands on the second frame
    EXPECT_TRUE(menu->IsOut);
    EXPECT_TRUE(menu->IsAnimationRuning);
    EXPECT_TRUE(menu->buttonsParent->ActiveSelf());
    const bool sfxBefore = SoundManager::Ins->IsSFXOn;
    // While opening the three buttons overlap near the settings button; whichever the tap
    // lands on, nothing changes and nothing clicks.
    const int clicks = ClipsPlaying(0);
    f.TapUi("GamePlayPanel/SettingButton/ButtonsParent/SFXButton");
    EXPECT_EQ(SoundManager::Ins->IsSFXOn, sfxBefore);
    EXPECT_TRUE(SoundManager::Ins->IsMusicOn);
    EXPECT_TRUE(GameManager::Ins->IsVibrateOn);
    EXPECT_EQ(ClipsPlaying(0), clicks);
    // The tap above used 2 of the frames, so 27 more reach frame 29, the last one with the
    // animation still running.
    f.d.Step(29 - 2);  // 0.486 s is 29.16 frames: all three arrive in frame 30
    EXPECT_TRUE(menu->IsAnimationRuning);
    f.d.Step();
    EXPECT_FALSE(menu->IsAnimationRuning);
    // The buttons unfold to fixed places 104 units apart: -174, -278 and -382.
    EXPECT_FLOAT_EQ(y("VibrateButton"), -174);
    EXPECT_FLOAT_EQ(y("SFXButton"), -278);
    EXPECT_FLOAT_EQ(y("MusicButton"), -382);
    for (const char* name : {"VibrateButton", "SFXButton", "MusicButton"})  // straight down: x stays 0
        EXPECT_EQ(f.Ui(std::string("GamePlayPanel/SettingButton/ButtonsParent/") + name)
                      ->GetComponent<RectTransform>()
                      ->anchoredPosition.x,
                  0.f)
            << name;

    f.TapUi("GamePlayPanel/SettingButton/ButtonsParent/SFXButton");
    EXPECT_EQ(SoundManager::Ins->IsSFXOn, !sfxBefore);
    // Sprite 0 of each pair is the picture for on and sprite 1 the one for off.
    EXPECT_EQ(menu->SFXButtonImg->sprite, menu->SFXButtonSprites[SoundManager::Ins->IsSFXOn ? 0 : 1]);

    // The tap on the SFX button took 2 frames of the 3 s, so they are subtracted. That the menu
    // still folds at this moment shows that using a button does not restart the wait.
    f.d.StepSeconds(3.0 - 2.0 / 60);  // the auto-close starts 3 s after opening finished
    EXPECT_FALSE(menu->IsOut);
    EXPECT_TRUE(menu->IsAnimationRuning);
    f.d.StepSeconds(0.4);
    EXPECT_FALSE(menu->IsAnimationRuning);
    EXPECT_FALSE(menu->buttonsParent->ActiveSelf());
    EXPECT_FLOAT_EQ(y("MusicButton"), 0);
}

TEST(SettingsMenu, EachOptionFlipsOnlyItsOwnSetting) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    f.TapUi("GamePlayPanel/SettingButton");
    // 0.5 s is 30 frames, just enough for the opening to finish. The three taps that follow take 6
    // frames, far less than the 3 s after which the menu folds by itself.
    f.d.StepSeconds(0.5);  // open
    struct Setting {
        const char* button;
        const char* key;
        bool (*on)();
    };
    const Setting settings[] = {
        {"VibrateButton", keys::IsVibrateOn, [] { return GameManager::Ins->IsVibrateOn; }},
        {"SFXButton", keys::IsSFXOn, [] { return SoundManager::Ins->IsSFXOn; }},
        {"MusicButton", keys::IsMusicOn, [] { return SoundManager::Ins->IsMusicOn; }},
    };
    for (const Setting& pressed : settings) {
        SCOPED_TRACE(pressed.button);
        f.TapUi(std::string("GamePlayPanel/SettingButton/ButtonsParent/") + pressed.button);
        for (const Setting& s : settings) {
            // Both references point into the same array, so comparing addresses compares
            // positions. With SFXButton pressed (index 1), indexes 0 and 1 count as flipped and
            // MusicButton, index 2, does not.
            const bool flipped = &s <= &pressed;  // the earlier presses stay flipped
            EXPECT_EQ(s.on(), !flipped) << s.button;
            // The default of 1 stands for a setting not written yet, which the game treats as on.
            EXPECT_EQ(f.engine().Service<Store>().GetInt(s.key, 1), flipped ? 0 : 1) << s.button;
        }
    }
}

TEST(SettingsMenu, BounceAlwaysAndFoldOnNextLevel) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    auto* menu = f.Ui("GamePlayPanel/SettingButton")->GetComponent<SettingButtonController>();
    menu->OnSettingClick(true);
    f.d.Step();
    // A second click while the menu is moving must not fold it: IsOut stays true and only the
    // button's bounce is seen.
    menu->OnSettingClick(true);  // during the opening: bounces, nothing else
    f.d.Step();
    EXPECT_LT(menu->transform().LocalScale().x, 0.95f);
    EXPECT_TRUE(menu->IsOut);
    f.d.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(menu->transform().LocalScale().x, 1);
    // Clicks from the calls above may still be sounding, so silence is checked as no change in the
    // count, not as zero.
    const int clicks = ClipsPlaying(0);
    menu->OnNextLevel();
    EXPECT_FALSE(menu->IsOut);
    f.d.Step();
    EXPECT_EQ(ClipsPlaying(0), clicks);                  // the fold on next level is silent
    EXPECT_LT(menu->transform().LocalScale().x, 0.95f);  // but bounces
    f.d.StepSeconds(0.4);
    EXPECT_FALSE(menu->buttonsParent->ActiveSelf());
}

TEST(SettingsMenu, IconsFollowStoredSettings) {
    auto store = StoreAt(2);
    // The settings go into the store before the fixture takes it over, because the managers read
    // them when the scene starts.
    store->SetInt(keys::IsMusicOn, 0);
    store->SetInt(keys::IsVibrateOn, 2);  // anything but 1 is off
    GameFixture f(std::move(store));
    ASSERT_TRUE(f.Start());
    auto* menu = f.Ui("GamePlayPanel/SettingButton")->GetComponent<SettingButtonController>();
    for (const auto* list : {&menu->MusicButtonSprites, &menu->VibrateButtonSprites, &menu->SFXButtonSprites}) {
        ASSERT_EQ(list->size(), 2u);
        ASSERT_TRUE((*list)[0] && (*list)[1]);  // real pictures, told apart below
        ASSERT_NE((*list)[0], (*list)[1]);
    }
    menu->OnSettingClick(false);
    struct Case {
        Image* img;
        TextureRef shown;
    };
    // Music is stored as 0 and vibration as 2, so both show their off picture. SFX is not stored
    // at all and therefore shows the on picture.
    for (Case c : {Case{menu->MusicButtonImg.Get(), menu->MusicButtonSprites[1]},
                   Case{menu->VibrateButtonImg.Get(), menu->VibrateButtonSprites[1]},
                   Case{menu->SFXButtonImg.Get(), menu->SFXButtonSprites[0]}}) {
        SCOPED_TRACE(c.img->gameObject().Name());
        EXPECT_EQ(c.img->sprite, c.shown);
        // Each icon takes its picture's native size.
        EXPECT_EQ(c.img->GetComponent<RectTransform>()->sizeDelta,
                  (Vec2{static_cast<float>(c.shown->width), static_cast<float>(c.shown->height)}));
    }
}

TEST(SettingsMenu, AButtonGivenOnlyOnePictureKeepsItWhenTurnedOff) {
    auto store = StoreAt(2);
    store->SetInt(keys::IsMusicOn, 0);
    GameFixture f(std::move(store));
    SceneSettings s = LoadSceneSettings(f.engine(), GameFixture::SettingsDir());
    // A list with a single entry has no sprite 1, the index used for off. The button must then
    // keep the picture it has instead of reading past the end.
    s.game["settingMenu"]["MusicButtonSprites"] = {"UI/music_on"};
    // Registering again replaces the scenes set up by the fixture, and it has to happen before
    // Start loads "GameScene".
    RegisterScenes(f.engine(), s);
    ASSERT_TRUE(f.Start());
    auto* menu = f.Ui("GamePlayPanel/SettingButton")->GetComponent<SettingButtonController>();
    ASSERT_EQ(menu->MusicButtonSprites.size(), 1u);
    const TextureRef only = menu->MusicButtonSprites[0];
    ASSERT_TRUE(only);
    menu->OnSettingClick(false);
    EXPECT_EQ(menu->MusicButtonImg->sprite, only);
    // The opening takes 0.486 s and ignores taps, so wait a little longer than that.
    f.d.StepSeconds(0.6);
    // Music begins off from the store, so the first tap turns it on. The second turns it off
    // again, which is the case where the missing picture would be needed.
    f.TapUi("GamePlayPanel/SettingButton/ButtonsParent/MusicButton");
    ASSERT_TRUE(SoundManager::Ins->IsMusicOn);
    f.TapUi("GamePlayPanel/SettingButton/ButtonsParent/MusicButton");
    ASSERT_FALSE(SoundManager::Ins->IsMusicOn);
    EXPECT_EQ(menu->MusicButtonImg->sprite, only);
}

TEST(SettingsPopup, OpensToOnePointThreeAndGuardsItsAnimations) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    SettingPopupController* popup = CanvasManager::Ins->settingPopup.Get();
    f.d.PressBack();  // hidden: nothing
    f.d.Step();
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    f.TapUi("GamePlayPanel/SettingPopupButton");
    EXPECT_TRUE(popup->gameObject().ActiveSelf());
    EXPECT_TRUE(popup->IsAnimRuning);
    f.d.PressBack();  // during the opening: ignored
    f.d.Step();
    // Back and the close button are both tried during the opening. If either were accepted, the
    // popup would be closing or gone by the check after 0.3 s instead of standing open at 1.3.
    f.TapUi("SettingPopup/Box/CloseButton");
    f.d.StepSeconds(0.3);
    EXPECT_FALSE(popup->IsAnimRuning);
    EXPECT_FLOAT_EQ(popup->box->transform().LocalScale().x, 1.3f);
    f.d.PressBack();
    f.d.Step();
    EXPECT_TRUE(popup->IsAnimRuning);
    // Closing ends with the object switched off and the box at scale 0, the state from which the
    // next opening grows.
    f.d.StepSeconds(0.3);
    EXPECT_FALSE(popup->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(popup->box->transform().LocalScale().x, 0);
}

TEST(SettingsPopup, NoEmptyRoomWhereMoreGamesWouldBe) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    f.TapUi("GamePlayPanel/SettingPopupButton");
    f.d.StepSeconds(0.35);
    // Bottom of the box and of its lowest row, as a share of the box's height on screen.
    auto gap = [&](const char* lowest) {
        Vec2 box[4], row[4];
        f.Ui("SettingPopup/Box")->GetComponent<RectTransform>()->GetScreenCorners(box);
        f.Ui(lowest)->GetComponent<RectTransform>()->GetScreenCorners(row);
        // Corner 0 is at the bottom and corner 1 at the top, with y growing upwards. For a box
        // from 100 to 1100 and a row whose bottom is at 200, the gap is 100 / 1000 = 0.1, within
        // the limit of 0.15. A share, not pixels, keeps the test independent of screen size.
        return (row[0].y - box[0].y) / (box[1].y - box[0].y);
    };
    // No catalogue: the music row is the last thing in the box, with a margin under it only.
    EXPECT_FALSE(f.Ui("SettingPopup/Box/MoreGames/Button")->ActiveSelf());
    EXPECT_LT(gap("SettingPopup/Box/Music"), 0.15f);
    // A catalogue with a game: the control shows below the rows, in a box grown to hold it.
    MoregameManager::IsMoregameLoaded = true;
    MoregameManager::Ins->FullMoregameInfors.Moregames.push_back(std::make_shared<MoregameInfor>());
    f.d.Step(2);
    EXPECT_TRUE(f.Ui("SettingPopup/Box/MoreGames/Button")->ActiveSelf());
    EXPECT_LT(gap("SettingPopup/Box/MoreGames"), 0.15f);
    Vec2 music[4], more[4];
    f.Ui("SettingPopup/Box/Music")->GetComponent<RectTransform>()->GetScreenCorners(music);
    f.Ui("SettingPopup/Box/MoreGames")->GetComponent<RectTransform>()->GetScreenCorners(more);
    EXPECT_LT(more[1].y, music[0].y);  // below the rows, not over them
    MoregameManager::IsMoregameLoaded = false;
}

TEST(SettingsPopup, TogglesFlipTheStoredSettings) {
    struct Case {
        const char* toggle;
        const char* key;
        bool (*on)();
    };
    const Case cases[] = {
        {"SettingPopup/Box/Music/Switch", keys::IsMusicOn, [] { return SoundManager::Ins->IsMusicOn; }},
        {"SettingPopup/Box/SFX/Switch", keys::IsSFXOn, [] { return SoundManager::Ins->IsSFXOn; }},
        {"SettingPopup/Box/Vibrate/Switch", keys::IsVibrateOn, [] { return GameManager::Ins->IsVibrateOn; }},
    };
    // Each toggle gets a fixture of its own, so all three settings start on and any change to the
    // other two comes from this press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        GameFixture f(StoreAt(2));
        ASSERT_TRUE(f.Start());
        CanvasManager::Ins->settingPopup->Show();
        f.d.StepSeconds(0.3);
        const int clicks = ClipsPlaying(0);
        f.TapUi(c.toggle);
        EXPECT_FALSE(c.on());
        EXPECT_EQ(f.engine().Service<Store>().GetInt(c.key, -1), 0);
        // The count is taken before the press and compared after it, so a press that played two
        // clicks, or none, would fail.
        EXPECT_EQ(ClipsPlaying(0), clicks + 1);  // one click per press
        // Only the pressed toggle's setting changed.
        for (const Case& other : cases)
            if (&other != &c) {
                EXPECT_TRUE(other.on()) << other.toggle;
            }
        f.TapUi(c.toggle);
        EXPECT_TRUE(c.on());
        EXPECT_EQ(f.engine().Service<Store>().GetInt(c.key, -1), 1);
    }
}

TEST(Sound, PoolReuseAndOverflowSource) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    SoundManager* sm = SoundManager::Ins;
    AudioSource* first = sm->PlayAudioClip(2, false);
    EXPECT_EQ(first, sm->sfxSource[0].Get());
    EXPECT_EQ(sm->PlayAudioClip(2, false), sm->sfxSource[1].Get());
    // The pool hands out the first source that is idle, not the next in turn, so once both clips
    // have ended index 0 is chosen again.
    f.d.StepSeconds(0.9);  // both finished: the first idle source again
    EXPECT_EQ(sm->PlayAudioClip(0, false), sm->sfxSource[0].Get());
    // Source 0 is still playing clip 0, and these three looping clips occupy sources 1 to 3. With
    // all four busy, the next call has to make an extra source on the SoundManager object itself.
    for (int i = 1; i < 4; ++i) sm->PlayAudioClip(2, true);
    AudioSource* extra = sm->PlayAudioClip(1, false);
    EXPECT_EQ(extra->gameObject().Name(), "SoundManager");
    EXPECT_FALSE(extra->playOnAwake);
    // The extra source must go through the SFX mixer group as well, or turning effects off would
    // not silence it.
    ASSERT_NE(extra->outputAudioMixerGroup, nullptr);
    EXPECT_EQ(extra->outputAudioMixerGroup->name, "SFX");
    // The extra source is not added to the pool, which keeps its four members.
    EXPECT_EQ(sm->sfxSource.size(), 4u);
}

TEST(Sound, MixerLevelsFollowSettings) {
    struct Case {
        int storedMusic, storedSfx;
        float music, sfx;
    };
    // On means -10 for music and 0 for effects; off is -80 for both. As with vibration, a stored
    // value other than 1, such as 2, counts as off.
    for (Case c : {Case{1, 1, -10, 0}, Case{0, 1, -80, 0}, Case{2, 2, -80, -80}}) {
        SCOPED_TRACE(c.storedMusic);
        auto store = StoreAt(2);
        store->SetInt(keys::IsMusicOn, c.storedMusic);
        store->SetInt(keys::IsSFXOn, c.storedSfx);
        GameFixture f(std::move(store));
        ASSERT_TRUE(f.Start());
        // Starting at 1, a value no case expects, shows up a GetFloat that found no such parameter
        // and left the variable alone.
        float music = 1, sfx = 1;
        SoundManager::Ins->mainMix->GetFloat("MusicVol", music);
        SoundManager::Ins->mainMix->GetFloat("SFXVol", sfx);
        EXPECT_EQ(music, c.music);
        EXPECT_EQ(sfx, c.sfx);
        // The call returns the new state. The store and the mixer are both checked against it, so
        // the test holds whichever way the setting was before.
        const bool musicOn = SoundManager::Ins->TurnOnOffMusic();
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::IsMusicOn), musicOn ? 1 : 0);
        SoundManager::Ins->mainMix->GetFloat("MusicVol", music);
        EXPECT_EQ(music, musicOn ? -10 : -80);
    }
}

namespace {

// A store file of this process's own, made afresh, with the player on level 109.
std::filesystem::path StoreFileOnLevel109(const std::string& name) {
    // The process id keeps test processes running side by side from sharing one file.
    const auto file = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(file);
    // The store is a temporary and closes at the end of this statement, so the fixture later opens
    // the file anew.
    SqliteStore::Open(file, nullptr)->SetInt(keys::CurLevel, 109);
    return file;
}

}  // namespace

TEST(Progress, SurvivesARestartAndBadValuesReadAsOne) {
    const auto file = StoreFileOnLevel109("lastline-progress");
    {
        // The fixture lives only inside these braces. It is destroyed, and its store with it,
        // before the next block opens the same file, which makes the second block a true restart.
        GameFixture f(SqliteStore::Open(file, nullptr));
        ASSERT_TRUE(f.Start());
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
    }
    {
        GameFixture f(SqliteStore::Open(file, nullptr));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(GameManager::Ins->curLevelNum, 110);
    }
    // The valid levels are 1 to 165, so 0 and 166 are the nearest bad values on each side. Such
    // progress falls back to level 1 instead of failing to load.
    for (int bad : {0, 166, -3}) {
        GameFixture f(StoreAt(bad));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(GameManager::Ins->curLevelNum, 1);
    }
    std::filesystem::remove(file);
}

TEST(StrokeInput, AFingerStillDownWhenTheLevelChangesDrawsNothingInTheNext) {
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    // All three points are worked out now, while level 2 is shown, since ScreenOf answers for the
    // current level. The finger keeps these screen positions after the jump.
    const Vec2 a = f.ScreenOf(-1, 0), b = f.ScreenOf(0, 0), c = f.ScreenOf(1, 0);
    f.d.TouchDown(a.x, a.y);
    f.d.Step();
    f.d.TouchMove(b.x, b.y);
    f.d.Step();
    ASSERT_TRUE(PlayerController::Ins->IsTouched);
    GameManager::Ins->CreateLevel(109);  // a jump, as a scripted run makes it
    f.d.Step();
    // The stroke of the level left is not carried into this one: the finger's moves and lift
    // draw and judge nothing until it touches down again.
    f.d.TouchMove(c.x, c.y);
    f.d.Step();
    EXPECT_EQ(PlayerController::Ins->line->PositionCount(), 0);
    f.d.TouchUp(c.x, c.y);
    f.d.Step();
    EXPECT_FALSE(PlayerController::Ins->IsWin);
    // No refusal was counted, so the lift was not judged at all, which differs from being judged
    // and failed.
    EXPECT_EQ(GameManager::Ins->refusedStrokes, 0);
    // A new touch on the new level draws and wins as usual: the block ends with the old finger's
    // lift.
    f.Stroke(-1, 1);
    EXPECT_TRUE(PlayerController::Ins->IsWin);
}

TEST(StrokeInput, AStrokeThatStartsOnThePartAndLeavesItIsRefused) {
    // From the part's one end on the target to a point well off it: long enough, but not on it.
    GameFixture f(StoreAt(2));
    ASSERT_TRUE(f.Start());
    std::vector<Vec2> path;
    // The path runs from (-1, 0) to (1, 0.8) and is about 2.15 x 1.2 = 2.59 long, inside [1.8,
    // 3.0]. Its height passes the band's 0.3 at the sixth point (0.8 x 5 / 12 = 0.33), so only
    // leaving the target can refuse it.
    for (int i = 0; i <= 12; ++i) path.push_back(f.ScreenOf(-1 + 2.f * i / 12, 0.8f * i / 12));
    f.d.Drag(path);
    EXPECT_FALSE(PlayerController::Ins->IsWin);
    EXPECT_EQ(GameManager::Ins->refusedStrokes, 1);
}

TEST(Progress, AWonLevelIsFoldedIntoTheStoreFileLeavingNoLog) {
    const auto file = StoreFileOnLevel109("lastline-progress-log");
    // SQLite keeps its write-ahead log beside the database, under the same name with "-wal" added.
    const auto log = std::filesystem::path(file.string() + "-wal");
    {
        GameFixture f(SqliteStore::Open(file, nullptr));
        ASSERT_TRUE(f.Start());
        f.Stroke(-1, 1);
        ASSERT_TRUE(PlayerController::Ins->IsWin);
        // While the game still runs: the new level is in the file itself, its log is empty.
        std::error_code ec;
        // With an error code, file_size returns the largest value instead of throwing, so a
        // missing log also fails this check, and the message says why.
        EXPECT_EQ(std::filesystem::file_size(log, ec), 0u) << ec.message();
        // This is a second connection, opened while the game still holds its own. Since the log is
        // empty, the 110 it reads can only come from the main file.
        EXPECT_EQ(SqliteStore::Open(file, nullptr)->GetInt(keys::CurLevel), 110);
    }
    std::filesystem::remove(file);
}

TEST(Autoplayer, PlaysFixtureLevelsThroughTheDrawingInput) {
    GameFixture f(StoreAt(109));
    ASSERT_TRUE(f.Start());
    std::ostringstream out;
    const AutoplayResult r = RunAutoplay(f.d, 109, 110, out);
    EXPECT_EQ(r.passed, 2);
    EXPECT_EQ(r.failed, 0);
    // The report's exact text is checked, one line per level and then the totals, so a change to
    // its wording has to be made here too.
    EXPECT_NE(out.str().find("level 109 passed\nlevel 110 passed\n2 passed, 0 failed\n"), std::string::npos)
        << out.str();
    EXPECT_GE(GameManager::Ins->drawTime, 1);
}

TEST(StrokeJudging, FailureFeedbackComesHandThenVibrationThenSound) {
    GameFixture f(StoreAt(1));
    ASSERT_TRUE(f.Start());
    bool handShownFirst = false;
    // -1 means the vibration callback never ran, which the check for 0 would then catch.
    int soundsBeforeVibration = -1;
    // The callback runs at the very moment of vibration, so what it records is the state in
    // between: the hand must already be back and the failure sound not yet started.
    f.engine().Service<Device>().SetVibrateBackend([&] {
        handShownFirst = GameManager::Ins->tutorialHand->ActiveSelf();
        soundsBeforeVibration = FailSoundsPlaying();
    });
    for (bool offTarget : {true, false}) {  // off the target, then on it but too short
        SCOPED_TRACE(offTarget);
        handShownFirst = false;
        // At y = 0.9 the stroke is outside the band of 0.3. At y = 0 it is on the target but only
        // 0.6 x 1.2 = 0.72 long. Both kinds of failure must give their feedback in the same order.
        f.Stroke(-0.3f, 0.3f, offTarget ? 0.9f : 0.f);
        EXPECT_TRUE(handShownFirst);
        EXPECT_EQ(soundsBeforeVibration, 0);
        EXPECT_EQ(FailSoundsPlaying(), 1);
        f.d.StepSeconds(0.5);  // let the failure sound end
    }
}

TEST(HeadlessRun, WithoutAdvertServicesTheAdsManagerSaysSoAtInfoLevel) {
    GameFixture g;
    // Capturing has to be on before the scene loads, because the message looked for is written
    // during the start.
    g.engine().log().SetCapture(true);
    ASSERT_TRUE(g.d.LoadScene("Loading"));  // the ads manager comes with the loading scene
    // GameManager does not exist while the loading scene runs, so it is tested before its level
    // is. The limit is 1800 frames, 30 s of game time.
    ASSERT_TRUE(g.d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30));
    int said = 0;
    for (const LogLine& l : g.engine().log().Captured()) {
        // rfind with position 0 can match only at the start of the text, so this picks the lines
        // beginning with "API". None of them may be an error, whatever else they say.
        if (l.text.rfind("API", 0) == 0) {
            EXPECT_NE(l.level, LogLevel::Error) << l.text;
        }
        if (l.text == "API: no remote-configuration service; adverts stay off") {
            EXPECT_EQ(l.level, LogLevel::Info);
            ++said;
        }
    }
    // Exactly one such line: missing services are reported once, not on each frame or each
    // attempt.
    EXPECT_EQ(said, 1);
}
