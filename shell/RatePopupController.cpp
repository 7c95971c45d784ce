#include "shell/RatePopupController.h"

#include "ads/API.h"
#include "gameplay/DymamicDataManager.h"
#include "shell/PopupTween.h"
#include "shell/SoundManager.h"

using namespace platform;

void RatePopupController::Show() {
    IsAnimRuning = true;
    GameObject* b = box.Get();
    if (!b) return;
    b->transform().SetLocalScale({0, 0, 0});
    gameObject().SetActive(true);
    Handle<RatePopupController> self(this);
    ScalePopupBox(b->transform(), 1.f, [self] {
        if (self) self->IsAnimRuning = false;
    });
}

void RatePopupController::OnRateButtonClick() {
    if (IsAnimRuning) return;
    SoundManager::Ins->PlayButtonClip();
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

void RatePopupController::OnClose() {
    IsAnimRuning = true;
    GameObject* b = box.Get();
    if (!b) return;
    Handle<RatePopupController> self(this);
    ScalePopupBox(b->transform(), 0.f, [self] {
        if (!self) return;
        self->IsAnimRuning = false;
        self->gameObject().SetActive(false);
    });
}
