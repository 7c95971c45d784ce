#pragma once
// The in-game interface over the level: level label, hint button, the settings popup button,
// the win group with check mark and next button, the win sequence and the level-change fade.
#include "platform/assets/Texture.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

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
    platform::Handle<platform::Image> hintImage;
    // The hint button's picture where no ad network runs (no video to watch: the hint is free);
    // empty: the button keeps its own picture.
    platform::TextureRef hintFreeSprite;
    // The short line by the hint button that says no video can be shown now; hidden at first.
    platform::Handle<platform::Text> noVideoLine;
    float noVideoSeconds = 2.5f;  // real seconds the line stays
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
    void GiveHint();
    void ShowNoVideo();
    platform::Routine DelayHideNoVideo();
    platform::RoutineHandle hideNoVideo_;
};
