/*
 * Publishes the scene's instance in Ins and, each frame, passes a back key press to the active
 * settings popup as a click on its close button, which ignores it while the popup is animating.
 */
#include "shell/CanvasManager.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "shell/RatePopupController.h"
#include "shell/SettingPopupController.h"

CanvasManager* CanvasManager::Ins = nullptr;

void CanvasManager::Awake() { Ins = this; }

void CanvasManager::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void CanvasManager::ShowRate() {
    if (ratePopup) ratePopup->Show();
}

void CanvasManager::Update() {
    if (!engine().Service<platform::Input>().BackKeyDown()) return;
    if (SettingPopupController* p = settingPopup.Get(); p && p->gameObject().ActiveSelf()) p->OnCloseButtonClick();
}
