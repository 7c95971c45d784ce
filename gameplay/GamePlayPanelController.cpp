/*
 * Runs the interface over a level through one cycle: a new level resets it, a win plays a short
 * sequence, and the next press fades to the level after. GameManager calls in when a level is
 * created or won, and this panel calls back for the hint and the level change. IsAnimRuning is the
 * shared gate: it is set when the win sequence starts and cleared when it completes, and hint,
 * next and settings presses are dropped meanwhile. Callbacks that may run later hold handles and
 * test them, since their objects may be gone by then.
 */
#include "gameplay/GamePlayPanelController.h"

#include <memory>

#include "ads/API.h"
#include "gameplay/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTweens.h"
#include "shell/CanvasManager.h"
#include "shell/SettingButtonController.h"
#include "shell/SettingPopupController.h"
#include "shell/SoundManager.h"

using namespace platform;

GamePlayPanelController* GamePlayPanelController::Ins = nullptr;

void GamePlayPanelController::Awake() { Ins = this; }

void GamePlayPanelController::OnDestroy() {
    // An instance that has since taken over Ins in its own Awake stays registered.
    if (Ins == this) Ins = nullptr;
}

void GamePlayPanelController::OnLevelCreate(int num) {
    if (curLevelText) curLevelText->text = "LEVEL " + std::to_string(num);
    hideNoVideo_.Stop();
    if (noVideoLine) noVideoLine->gameObject().SetActive(false);
    if (winGroup) winGroup->SetActive(false);
    // The win sequence leaves this group at alpha 0 and inactive, and a used hint leaves it
    // inactive, so both are restored.
    if (CanvasGroup* hb = hintButton.Get()) {
        hb->gameObject().SetActive(true);
        hb->alpha = 1;
    }
    // A video badge on a hint that needs no video would promise an advert that never comes.
    if (Image* hi = hintImage.Get(); hi && hintFreeSprite && API::Ins && !API::Ins->HasAdNetworks())
        hi->sprite = hintFreeSprite;
}

void GamePlayPanelController::OnHintButtonClick(bool IsButtonClick) {
    if (IsAnimRuning) return;
    // GameManager passes false for the tutorial hint of level 1: no click sound and no video.
    if (!IsButtonClick) return GiveHint();
    SoundManager::Ins->PlayButtonClip();
    if (!API::Ins) return;
    // An edition without ad networks has no video to ask for: the hint is given at once.
    if (!API::Ins->HasAdNetworks()) return GiveHint();
    Handle<GamePlayPanelController> self(this);
    // A false answer inside the request itself means no video could be shown at all (not one
    // the player left early): the player is told so.
    auto inRequest = std::make_shared<bool>(true);
    API::Ins->ShowRewardedVideo("HintButton", [self, inRequest](bool earned) {
        if (!self) return;
        if (earned) return self->GiveHint();
        if (*inRequest) self->ShowNoVideo();
    });
    *inRequest = false;
}

void GamePlayPanelController::GiveHint() {
    GameManager::Ins->OnHintButtonClick();
    if (hintButton) hintButton->gameObject().SetActive(false);
    hideNoVideo_.Stop();
    if (noVideoLine) noVideoLine->gameObject().SetActive(false);
}

void GamePlayPanelController::ShowNoVideo() {
    if (!noVideoLine) return;
    noVideoLine->gameObject().SetActive(true);
    // Restarting the wait gives a repeated press the full time: at 2.5 s, a second press after 2 s
    // hides the line at 4.5 s, not 2.5.
    hideNoVideo_.Stop();
    hideNoVideo_ = StartRoutine(DelayHideNoVideo());
}

Routine GamePlayPanelController::DelayHideNoVideo() {
    co_await WaitRealSeconds(noVideoSeconds);
    if (noVideoLine) noVideoLine->gameObject().SetActive(false);
}

void GamePlayPanelController::OnWin() {
    engine().log().Info("win");
    Image* next = nextButton.Get();
    Image* check = winCheck.Get();
    // Start values are set before the group is shown, so the button and the oversized check mark
    // don't flash up at full strength.
    if (next) next->color = {1, 1, 1, 0};
    if (check) {
        check->color = {1, 1, 1, 0};
        check->transform().SetLocalScale({7, 7, 7});
    }
    if (winGroup) winGroup->SetActive(true);
    IsAnimRuning = true;
    auto& tw = engine().tweens();
    SequenceHandle seq = tw.Sequence();
    // Everything is inserted at time 0, so the parts run together and the sequence lasts 0.35 s.
    if (next) seq.Insert(0, DoFade(*next, 1, 0.35f).SetEase(Ease::Linear));
    if (check) {
        seq.Insert(0, DoFade(*check, 1, 0.35f).SetEase(Ease::Linear));
        seq.Insert(0, DoScale(check->transform(), Vec3{1, 1, 1}, 0.35f).SetEase(Ease::Linear));
    }
    if (CanvasGroup* hb = hintButton.Get(); hb && hb->gameObject().ActiveSelf()) {
        Handle<CanvasGroup> h(hb);
        seq.Insert(0, DoFade(*hb, 0.f, 0.35f).SetEase(Ease::Linear).OnComplete([h] {
            if (h) h->gameObject().SetActive(false);
        }));
    }
    Handle<GamePlayPanelController> self(this);
    seq.OnComplete([self] {
        if (self) self->IsAnimRuning = false;
    });
    seq.SetTarget(&gameObject());
    seq.Play();
}

void GamePlayPanelController::OnNextButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    // Told before the advert is requested, so that a waiting rate prompt no longer counts this as
    // a calm win and stays closed.
    GameManager::Ins->OnLeaveWin();
    if (API::Ins) {
        Handle<GamePlayPanelController> self(this);
        API::Ins->ShowAdsInterstitial("NextButton", [self] {
            if (self) self->RunLevelChange();
        });
        return;
    }
    RunLevelChange();
}

void GamePlayPanelController::RunLevelChange() {
    Image* cover = LevelChangeEffect.Get();
    if (cover) {
        cover->gameObject().SetActive(true);
        SequenceHandle seq = engine().tweens().Sequence();
        seq.Append(DoFade(*cover, 1, 0.3f));
        // The level is swapped between the two fades, at about 0.3 s, while the cover is opaque
        // and hides the change.
        seq.AppendCallback([] {
            if (GameManager::Ins) GameManager::Ins->OnNextButtonClick();
        });
        seq.Append(DoFade(*cover, 0, 0.3f));
        Handle<Image> h(cover);
        seq.OnComplete([h] {
            if (h) h->gameObject().SetActive(false);
        });
        seq.SetTarget(&gameObject());
        seq.Play();
    } else {
        GameManager::Ins->OnNextButtonClick();
    }
    // With a cover this runs as the fade starts, before the new level exists; without one, after
    // it was created.
    if (settingButton) settingButton->OnNextLevel();
}

void GamePlayPanelController::OnSettingButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    if (SettingPopupController* popup = CanvasManager::Ins->settingPopup.Get()) popup->Show();
}
