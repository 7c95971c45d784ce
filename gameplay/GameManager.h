#pragma once
// The spine of a level: waits for the stored progress, creates levels, judges a finished
// stroke by its length, and on a win drives the solved view, stored progress, win panel,
// sound, particles, the win moment and the rate prompt (opened when the moment is over). Owns the hint, the tutorial
// hand of level 1, the per-level draw counters and the vibration setting.
#include <string>
#include <vector>

#include "gameplay/StrokeJudgement.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Tween.h"

class LevelController;
class WinMoment;
namespace platform {
class ParticleSystem;
}

// A stroke as the drawing input hands it over at the lift.
struct FinishedStroke {
    std::vector<platform::Vec3> points;  // world space, as drawn
    bool stayedOnTarget = false;         // its first and every later point lay on the target
    float length = 0;                    // world units
    float nearShare = 0;                 // share of its length within reach of the target (StrokeJudgement)
};

class GameManager : public platform::Component {
public:
    static GameManager* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

    platform::Handle<LevelController> curLevel;  // the level now in the scene; empty before the first
    bool IsVibrateOn = true;
    int curLevelNum = 1;
    platform::Handle<platform::GameObject> levelParent;
    platform::Handle<platform::ParticleSystem> WinEffect;
    platform::Handle<WinMoment> winMoment;  // may be empty: the rate prompt then opens with the win
    platform::Handle<platform::GameObject> tutorialHand;
    platform::TweenHandle tutorialTween;  // empty whenever no tutorial runs
    double StartLevelTime = 0;            // game clock at level creation, seconds
    int drawTime = 0;
    bool IsUseHint = false;
    int DrawAfterHintTime = 0;
    int refusedStrokes = 0;  // strokes of this level judged and not won
    int almostStrokes = 0;   // of them, the right part: on the target with the length off, or mostly near it
    int numLevelPlay = 0;
    int numShowRate = 0;
    bool IsRatePending = false;  // a counted prompt waits for a calm win to open over
    bool IsLeavingWin = false;   // set by the next press, cleared by the next win

    void CreateLevel(int level);
    // The one call for a finished stroke: the drawing input makes it at every lift. Judges the
    // stroke against the current level (StrokeJudgement; no level: Refused, OffTarget) and gives
    // what follows the verdict. Win: PlayerController::IsWin, then OnWin. Almost or Refused:
    // the hand again on level 1, a vibration when vibration is on, the failure sound, and the
    // stroke lingering in the cue of its verdict (StrokeFeedback). Returns the judgement.
    StrokeResult JudgeStroke(const FinishedStroke& stroke);
    void OnWin();
    void OnHintButtonClick();
    void ShowTutorialHand();
    void HideTutorialHand();
    void PlusDrawTime();
    void Vibrate();
    bool TurnVibrateOnOff();
    void OnNextButtonClick();
    void RePlayLevel();
    void GoTo6x();

    platform::Routine WaitLoadData();
    // Opens the rate prompt once the win moment is over, so it never covers the solved picture
    // before the player has seen it, and only over a calm win (IsCalmWin).
    platform::Routine DelayShowRate();
    bool IsCalmWin() const;
    // The next button was pressed: the win on screen is being left (an advert, the level change).
    void OnLeaveWin();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void LoadSettings(const platform::SettingsReader& s) override;

private:
    void GiveFailureFeedback(const FinishedStroke& stroke, StrokeResult result);
    // Prefetches the next level's pictures once the win sequence has played.
    platform::Routine PrefetchNextLevel();
    platform::RoutineHandle prefetchNext_;
    void ParkTutorialHand();
    int failedLoads = 0;  // levels in a row that could not be loaded
};
