/*
 * Drives the menu through one press handler, which opens or closes by IsOut and is locked by
 * IsAnimationRuning until its sequence completes. The end of an opening starts the wait that calls
 * the same handler to close; the end of a closing hides the buttons and stops that wait. The
 * option buttons flip a setting through its owner and draw their icon from the state it returns,
 * so no copy of the settings is kept here.
 */
#include "shell/SettingButtonController.h"

#include "gameplay/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTweens.h"
#include "shell/SoundManager.h"

using namespace platform;

namespace {
// Open y, open start, duration (close starts at 0 with the same duration): 1000 units/s, so
// all three arrive together at 0.486 s. The buttons move on y only; x stays 0.
struct Move {
    float openY, openStart, duration;
};
// 0.312 + 0.174, 0.208 + 0.278 and 0.104 + 0.382 all make 0.486, so a changed height needs a new
// duration and start as well.
constexpr Move kVibrate{-174, 0.312f, 0.174f};
constexpr Move kSFX{-278, 0.208f, 0.278f};
constexpr Move kMusic{-382, 0.104f, 0.382f};
constexpr float kTrayFade = 0.3f;  // seconds; shorter than either move
}  // namespace

void SettingButtonController::SetIcon(Image* img, const std::vector<TextureRef>& sprites, bool on) {
    if (!img) return;
    const size_t index = on ? 0 : 1;
    // A list without the wanted entry leaves the old sprite in place.
    if (index < sprites.size()) img->sprite = sprites[index];
    img->SetNativeSize();
}

void SettingButtonController::RefreshIcons() {
    SetIcon(SFXButtonImg.Get(), SFXButtonSprites, SoundManager::Ins->IsSFXOn);
    SetIcon(MusicButtonImg.Get(), MusicButtonSprites, SoundManager::Ins->IsMusicOn);
    SetIcon(VibrateButtonImg.Get(), VibrateButtonSprites, GameManager::Ins->IsVibrateOn);
}

void SettingButtonController::OnSettingClick(bool IsButtonClick) {
    auto& tw = engine().tweens();
    // The press bounce, always.
    SequenceHandle bounce = tw.Sequence();
    // The step of no length drops the scale to 0.9 at once; the next brings it back to 1.
    bounce.Append(DoScale(transform(), 0.9f, 0.f));
    bounce.Append(DoScale(transform(), 1.f, 0.2f).SetEase(btnClickCurve));
    bounce.SetTarget(&gameObject());
    bounce.Play();

    // Tested after the bounce, so a press during an animation is still seen to be felt but neither
    // starts a second sequence nor flips IsOut.
    if (IsAnimationRuning) return;
    if (IsButtonClick) SoundManager::Ins->PlayButtonClip();
    IsAnimationRuning = true;
    RefreshIcons();

    // A button whose image is not set gives null here and is left out of the moves below.
    RectTransform* vib = VibrateButtonImg ? VibrateButtonImg->GetComponent<RectTransform>() : nullptr;
    RectTransform* sfx = SFXButtonImg ? SFXButtonImg->GetComponent<RectTransform>() : nullptr;
    RectTransform* mus = MusicButtonImg ? MusicButtonImg->GetComponent<RectTransform>() : nullptr;
    Handle<SettingButtonController> self(this);
    SequenceHandle seq = tw.Sequence();
    if (IsOut) {
        // All start at 0, so the one with the longest way arrives last, at 0.382 s, and sets the
        // length of the closing.
        for (auto [rt, m] : {std::pair{vib, kVibrate}, {sfx, kSFX}, {mus, kMusic}})
            if (rt) seq.Insert(0, DoAnchorPos(*rt, {0, 0}, m.duration).SetEase(UnDropIcon));
        // The card fades within the buttons' own time, so it never lengthens the sequence.
        if (Image* t = tray.Get()) seq.Insert(0, DoFade(*t, 0.f, kTrayFade));
        seq.OnComplete([self] {
            if (!self) return;
            if (self->buttonsParent) self->buttonsParent->SetActive(false);
            self->IsAnimationRuning = false;
            // A press 1 s into the wait leaves that routine 2 s to go; if it were not stopped, it
            // could close a menu opened again in the meantime.
            self->StopAllRoutines();
        });
    } else {
        for (RectTransform* rt : {vib, sfx, mus})
            if (rt) rt->anchoredPosition = {0, 0};
        if (buttonsParent) buttonsParent->SetActive(true);
        for (auto [rt, m] : {std::pair{vib, kVibrate}, {sfx, kSFX}, {mus, kMusic}})
            if (rt) seq.Insert(m.openStart, DoAnchorPos(*rt, {0, m.openY}, m.duration).SetEase(dropIcon));
        if (Image* t = tray.Get()) {
            t->color.a = 0;
            seq.Insert(0, DoFade(*t, 1.f, kTrayFade));
        }
        seq.OnComplete([self] {
            if (!self) return;
            if (self->buttonsParent) self->buttonsParent->SetActive(true);
            self->IsAnimationRuning = false;
            self->StartRoutine(self->WaitTurnOffSetting());
        });
    }
    seq.SetTarget(&gameObject());
    seq.Play();
    // Flipped as the animation starts, after the branches above have read the old value, so IsOut
    // tells where the menu is heading.
    IsOut = !IsOut;
}

void SettingButtonController::OnSFXClick() {
    if (IsAnimationRuning) return;
    SoundManager::Ins->PlayButtonClip();
    SetIcon(SFXButtonImg.Get(), SFXButtonSprites, SoundManager::Ins->TurnOnOffSFX());
}

void SettingButtonController::OnMusicClick() {
    if (IsAnimationRuning) return;
    SoundManager::Ins->PlayButtonClip();
    SetIcon(MusicButtonImg.Get(), MusicButtonSprites, SoundManager::Ins->TurnOnOffMusic());
}

void SettingButtonController::OnVibrateClick() {
    if (IsAnimationRuning) return;
    SoundManager::Ins->PlayButtonClip();
    SetIcon(VibrateButtonImg.Get(), VibrateButtonSprites, GameManager::Ins->TurnVibrateOnOff());
}

Routine SettingButtonController::WaitTurnOffSetting() {
    co_await WaitSeconds(3.0);
    // IsOut is already false when a press has begun the closing, so the wait cannot open the menu
    // again.
    if (IsOut) OnSettingClick(false);
}

void SettingButtonController::OnNextLevel() {
    StopAllRoutines();
    // During an opening this call is turned away by the animation lock; the menu then closes by
    // the wait that begins when the opening ends.
    if (IsOut) OnSettingClick(false);
}
