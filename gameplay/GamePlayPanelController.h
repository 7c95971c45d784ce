#pragma once
// The in-game interface over the level: level label, hint button, the settings popup button,
// the win group with check mark and next button, the win sequence and the level-change fade.
#include "platform/core/Component.h"

namespace platform {
class Text;
class Image;
class CanvasGroup;
}  // namespace platform
class SettingButtonController;

class GamePlayPanelController : public platform::Component {
public:
    // The instance while the game scene exists. The scene's own components use it without a
    // test: the scene wires every manager before any of them wakes and they go together, so
    // none of their call-backs runs without it. Code from outside the scene tests it.
    static GamePlayPanelController* Ins;

    platform::Handle<platform::Text> curLevelText;
    platform::Handle<platform::GameObject> winGroup;
    platform::Handle<platform::Image> winCheck;
    platform::Handle<platform::Image> nextButton;
    platform::Handle<platform::Image> LevelChangeEffect;
    platform::Handle<platform::CanvasGroup> hintButton;
    bool IsAnimRuning = false;
    platform::Handle<SettingButtonController> settingButton;

    void OnLevelCreate(int num);
    void OnHintButtonClick(bool IsButtonClick);
    void OnWin();
    void OnNextButtonClick();
    void OnSettingButtonClick();

    void Awake() override;
    void OnDestroy() override;

private:
    void RunLevelChange();
};
