#pragma once
// Holds the game scene's two popups and closes the settings popup on the back key.
#include "platform/core/Component.h"

class SettingPopupController;
class RatePopupController;

class CanvasManager : public platform::Component {
public:
    static CanvasManager* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

    platform::Handle<SettingPopupController> settingPopup;
    platform::Handle<RatePopupController> ratePopup;

    void ShowRate();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};
