#include "shell/SettingPopupController.h"

#include "gameplay/GameManager.h"
#include "platform/ui/Toggle.h"
#include "shell/PopupTween.h"
#include "shell/SoundManager.h"

using namespace platform;

void SettingPopupController::Show() {
    // The toggles show the settings in force, whoever changed them last.
    if (vibrateToggle && GameManager::Ins) vibrateToggle->SetIsOnWithoutNotify(GameManager::Ins->IsVibrateOn);
    if (sfxToggle && SoundManager::Ins) sfxToggle->SetIsOnWithoutNotify(SoundManager::Ins->IsSFXOn);
    if (musicToggle && SoundManager::Ins) musicToggle->SetIsOnWithoutNotify(SoundManager::Ins->IsMusicOn);
    OpenPopup(*this, 1.3f);
}

// Each toggle flips its setting through the owner of that setting, so the popup and the
// settings menu always agree.
void SettingPopupController::OnVibrateToggle(bool IsOn) {
    SoundManager::Ins->PlayButtonClip();
    if (GameManager::Ins && GameManager::Ins->IsVibrateOn != IsOn) GameManager::Ins->TurnVibrateOnOff();
}

void SettingPopupController::OnSFXToggle(bool IsOn) {
    SoundManager::Ins->PlayButtonClip();
    if (SoundManager::Ins->IsSFXOn != IsOn) SoundManager::Ins->TurnOnOffSFX();
}

void SettingPopupController::OnMusicToggle(bool IsOn) {
    SoundManager::Ins->PlayButtonClip();
    if (SoundManager::Ins->IsMusicOn != IsOn) SoundManager::Ins->TurnOnOffMusic();
}

void SettingPopupController::OnCloseButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    ClosePopup(*this);
}
