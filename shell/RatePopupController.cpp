/*
 * Each answer is ignored while the box is animating; otherwise it does its work and closes through
 * ClosePopup, which sets IsAnimRuning at once, so a second tap during the closing does nothing.
 */
#include "shell/RatePopupController.h"

#include "ads/API.h"
#include "gameplay/DymamicDataManager.h"
#include "shell/PopupTween.h"
#include "shell/SoundManager.h"

using namespace platform;

void RatePopupController::Show() { OpenPopup(*this, 1.f); }

void RatePopupController::OnRateButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    // Without an API instance the answer is still recorded and the popup still closes.
    if (API::Ins) API::Ins->RateApp();
    DymamicDataManager::Ins->OnRateOrNever();
    OnClose();
}

void RatePopupController::OnNotNowButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    OnClose();
}

void RatePopupController::OnNeverButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
    DymamicDataManager::Ins->OnRateOrNever();
    OnClose();
}

void RatePopupController::OnClose() { ClosePopup(*this); }
