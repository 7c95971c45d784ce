#include "gameplay/GameManager.h"

#include <vector>

#include "ads/API.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/core/Settings.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Device.h"
#include "platform/store/Store.h"
#include "shell/CanvasManager.h"
#include "shell/NoticeBanner.h"
#include "shell/RatePopupController.h"
#include "shell/SoundManager.h"

using namespace platform;

GameManager* GameManager::Ins = nullptr;

void GameManager::Awake() { Ins = this; }

void GameManager::OnDestroy() {
    // Clears the pointer only if it is still this object's, so a newer instance that has already
    // woken keeps its own.
    if (Ins == this) Ins = nullptr;
}

void GameManager::LoadSettings(const SettingsReader& s) {
    s.ObjectRef("levelParent", levelParent);
    s.ComponentRef("WinEffect", WinEffect);
    s.ComponentRef("winMoment", winMoment);
    s.ObjectRef("tutorialHand", tutorialHand);
}

void GameManager::OnEnable() { IsVibrateOn = engine().Service<Store>().GetInt(keys::IsVibrateOn, 1) == 1; }

void GameManager::Start() { StartRoutine(WaitLoadData()); }

Routine GameManager::WaitLoadData() {
    // The order matters: the second wait dereferences Ins.
    co_await WaitUntil([] { return DymamicDataManager::Ins != nullptr; });
    co_await WaitUntil([] { return DymamicDataManager::Ins->IsDataLoaded; });
    CreateLevel(DymamicDataManager::Ins->curLevel);
}

bool GameManager::IsCalmWin() const {
    // A won level still on screen, its moment over, the player neither drawing nor on the way
    // to the next level (the next press also covers the advert it may bring).
    const PlayerController* player = PlayerController::Ins;
    return player && player->IsWin && !player->IsTouched && !IsLeavingWin && !(winMoment && winMoment->IsRunning());
}

Routine GameManager::DelayShowRate() {
    // The prompt belongs to a win on screen: if the player moves on first it waits for the
    // next one rather than opening over a level in play.
    co_await WaitSeconds(winMoment ? winMoment->Length() : 0.0);
    co_await WaitUntil([this] { return IsCalmWin(); });
    IsRatePending = false;
    if (CanvasManager::Ins && CanvasManager::Ins->ratePopup) CanvasManager::Ins->ratePopup->Show();
}

void GameManager::OnLeaveWin() { IsLeavingWin = true; }

void GameManager::ParkTutorialHand() {
    // The hand may sit under the old level's hint parent; bring it back to the panel so it is
    // not destroyed with the level, and stop its path.
    if (tutorialTween) tutorialTween.Kill();
    tutorialTween = {};
    GameObject* hand = tutorialHand.Get();
    if (!hand) return;
    if (curLevel && hand->IsDescendantOf(&curLevel->gameObject()) && GamePlayPanelController::Ins)
        hand->SetParent(&GamePlayPanelController::Ins->gameObject(), true);
}

void GameManager::CreateLevel(int level) {
    const std::string levelName = std::to_string(level);
    if (API::Ins) API::Ins->OnLevelStartLogEvent(levelName);
    IsUseHint = false;
    drawTime = 0;
    DrawAfterHintTime = 0;
    refusedStrokes = 0;
    almostStrokes = 0;
    StartLevelTime = engine().time().time;
    engine().log().Info("level = " + levelName);

    auto& assets = engine().Service<Assets>();
    prefetchNext_.Stop();  // meant for the level after the one left
    if (WinMoment* moment = winMoment.Get()) moment->Stop();
    if (LevelController* old = curLevel.Get()) {
        ParkTutorialHand();
        engine().Destroy(&old->gameObject());
        assets.RequestReleaseUnusedAssets();
    }
    curLevelNum = level;
    curLevel = assets.Instantiate<LevelController>(LevelSequence::ResourcePath(level), levelParent.Get());
    LevelController* lv = curLevel.Get();
    if (!lv) {
        // A damaged or missing resource (the loader logged why): the player is told and plays
        // the next level instead of an empty screen. Once round every level, it gives up.
        const int next = LevelSequence::Next(level);
        engine().log().Error("level " + levelName + " cannot be loaded; moving on to level " + std::to_string(next));
        if (NoticeBanner::Ins) NoticeBanner::Ins->ShowLevelFailed(level, next);
        if (++failedLoads < LevelSequence::Count) CreateLevel(next);
        return;
    }
    failedLoads = 0;
    if (const float scale = LevelSequence::SceneScale(level); scale != 1.f)
        lv->transform().SetLocalScale({scale, scale, 1});
    lv->OnLevelStart();
    GamePlayPanelController::Ins->OnLevelCreate(level);
    PlayerController::Ins->OnNewLevel();

    if (curLevelNum != 1) {
        if (GameObject* hand = tutorialHand.Get()) hand->SetActive(false);
        if (tutorialTween) tutorialTween.Kill();
        tutorialTween = {};
        return;
    }
    // Level 1: the hint at once and the hand tracing it.
    GamePlayPanelController::Ins->OnHintButtonClick(false);
    GameObject* hand = tutorialHand.Get();
    GameObject* hintParent = lv->hintParent.Get();
    if (!hand || !hintParent || hintParent->ChildCount() == 0) return;
    hand->SetActive(true);
    hand->SetParent(hintParent, true);
    auto* line = hintParent->Child(0)->GetComponent<LineRenderer>();
    if (!line || line->PositionCount() < 2) {
        engine().log().Error("level 1 needs a hint line of at least two points for the tutorial");
        return;
    }
    std::vector<Vec3> points = line->Positions();
    hand->transform().SetLocalPosition(points.back());
    tutorialTween = DoLocalPath(hand->transform(), points, 2.f, PathType::CatmullRom, 10)
                        .SetEase(Ease::Linear)
                        .SetLoops(-1, LoopType::Restart);
}

StrokeResult GameManager::JudgeStroke(const FinishedStroke& stroke) {
    if (stroke.stayedOnTarget) engine().log().Info("lineLong" + FloatText(stroke.length));
    const LevelController* lv = curLevel.Get();
    const StrokeResult result =
        lv ? StrokeJudgement::Judge(stroke.stayedOnTarget, stroke.length, lv->minLength, lv->maxLength,
                                    stroke.nearShare)
           : StrokeResult{StrokeVerdict::Refused, StrokeReason::OffTarget};  // no level, nothing to hit
    if (result.Won()) {
        PlayerController::Ins->IsWin = true;
        OnWin();
    } else {
        refusedStrokes += 1;
        if (result.verdict == StrokeVerdict::Almost) almostStrokes += 1;
        GiveFailureFeedback(stroke, result);
    }
    return result;
}

void GameManager::GiveFailureFeedback(const FinishedStroke& stroke, StrokeResult result) {
    ShowTutorialHand();
    Vibrate();
    SoundManager::Ins->PlayAudioClip(1, false);
    // A tap draws nothing to linger, and saying "close" or "wrong" about it would be noise.
    if (result.reason == StrokeReason::Tap) return;
    if (StrokeFeedback* cue = PlayerController::Ins->strokeFeedback.Get()) cue->Show(stroke.points, result);
}

void GameManager::OnWin() {
    IsLeavingWin = false;
    if (!DymamicDataManager::Ins->IsRate && numShowRate <= 1) numLevelPlay += 1;
    if (numLevelPlay >= 4) {
        numLevelPlay = 0;
        numShowRate += 1;
        if (winMoment) {
            if (!IsRatePending) StartRoutine(DelayShowRate());
            IsRatePending = true;
        } else if (RatePopupController* rate = CanvasManager::Ins->ratePopup.Get())
            rate->Show();
    }
    if (tutorialTween) {
        tutorialTween.Kill();
        if (GameObject* hand = tutorialHand.Get()) {
            hand->SetActive(false);
            hand->SetParent(&GamePlayPanelController::Ins->gameObject(), true);
        }
        tutorialTween = {};
    }
    SoundManager::Ins->PlayAudioClip(2, false);
    PlayerController::Ins->IsPlaying = false;
    if (LevelController* lv = curLevel.Get()) {
        lv->OnWin();
        if (WinMoment* moment = winMoment.Get()) moment->Play(*lv, curLevelNum == LevelSequence::Count);
    }
    DymamicDataManager::Ins->OnLevelComplete(curLevelNum);
    GamePlayPanelController::Ins->OnWin();
    prefetchNext_.Stop();
    prefetchNext_ = StartRoutine(PrefetchNextLevel());
    if (ParticleSystem* fx = WinEffect.Get()) fx->Play();
    if (API::Ins)
        API::Ins->OnLevelCompleteLogEvent(std::to_string(curLevelNum), engine().time().time - StartLevelTime,
                                          LevelMeasures{.IsUseHint = IsUseHint,
                                                        .DrawTime = drawTime,
                                                        .DrawAfterHintTime = DrawAfterHintTime,
                                                        .RefusedStrokes = refusedStrokes,
                                                        .AlmostStrokes = almostStrokes});
}

Routine GameManager::PrefetchNextLevel() {
    // The next level is created mid-fade after the next press, which is only taken once the
    // panel's win sequence has played. Its pictures are read off the main thread, yet decoding
    // still slows the frames drawn meanwhile, so it waits for a calm screen: the win moment over,
    // or the player asking for the next level, whichever comes first after the sequence.
    co_await WaitUntil([] { return !GamePlayPanelController::Ins || !GamePlayPanelController::Ins->IsAnimRuning; });
    co_await WaitUntil([this] { return IsLeavingWin || !winMoment || !winMoment->IsRunning(); });
    engine().Service<Assets>().PrefetchPrefab(LevelSequence::ResourcePath(LevelSequence::Next(curLevelNum)));
}

// Level 1 also comes through here when CreateLevel opens its hint, so its strokes count as drawn
// after a hint.
void GameManager::OnHintButtonClick() {
    if (API::Ins) API::Ins->OnUseItemLog("hint", std::to_string(curLevelNum));
    IsUseHint = true;
    if (curLevel) curLevel->OnHintButtonClick();
}

void GameManager::ShowTutorialHand() {
    if (!tutorialTween) return;
    if (GameObject* hand = tutorialHand.Get()) hand->SetActive(true);
    tutorialTween.Play();
}

// Pauses instead of killing: the handle stays set, so ShowTutorialHand can resume the tween.
void GameManager::HideTutorialHand() {
    if (!tutorialTween) return;
    if (GameObject* hand = tutorialHand.Get()) hand->SetActive(false);
    tutorialTween.Pause();
}

// Three strokes, a hint and two more strokes give drawTime 5 and DrawAfterHintTime 2.
void GameManager::PlusDrawTime() {
    drawTime += 1;
    if (IsUseHint) DrawAfterHintTime += 1;
}

void GameManager::Vibrate() {
    if (IsVibrateOn) engine().Service<Device>().Vibrate();
}

bool GameManager::TurnVibrateOnOff() {
    IsVibrateOn = !IsVibrateOn;
    engine().Service<Store>().SetInt(keys::IsVibrateOn, IsVibrateOn ? 1 : 0);
    return IsVibrateOn;
}

// Goes on from the level just played, not from the stored one; after 165 comes 1.
void GameManager::OnNextButtonClick() {
    curLevelNum = LevelSequence::Next(curLevelNum);
    CreateLevel(curLevelNum);
}

void GameManager::RePlayLevel() { CreateLevel(curLevelNum); }

// Leaves the stored progress alone; only a win there stores 110.
void GameManager::GoTo6x() {
    curLevelNum = 109;
    CreateLevel(109);
}
