#pragma once
// Holds the game scene's two popups and closes the settings popup on the back key.
#include "platform/core/Component.h"

class SettingPopupController;
class RatePopupController;

class CanvasManager : public platform::Component {
public:
    // The instance while the game scene exists. The scene's own components use it without a
    // test: the scene wires every manager before any of them wakes and they go together, so
    // none of their call-backs runs without it. Code from outside the scene tests it.
    static CanvasManager* Ins;

    platform::Handle<SettingPopupController> settingPopup;
    platform::Handle<RatePopupController> ratePopup;

    void ShowRate();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};
