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
    static GamePlayPanelController* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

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
