#pragma once
// The expanding settings menu: the settings button drops three option buttons (vibration,
// effects, music) and folds them away 3 s after opening, on a second press or on the next level.
//
//   state   | IsOut | IsAnimationRuning | left by
//   --------+-------+-------------------+---------------------------------------------
//   closed  | false | false             | press -> opening
//   opening | true  | true              | 0.486 s -> open, auto-close wait begins
//   open    | true  | false             | press, 3 s, next level -> closing
//   closing | false | true              | 0.382 s -> closed, routines stopped
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Component.h"

namespace platform {
class Image;
}

class SettingButtonController : public platform::Component {
public:
    platform::Handle<platform::GameObject> buttonsParent;
    platform::Handle<platform::Image> tray;  // may be empty: the card under the option buttons
    platform::Handle<platform::Image> SFXButtonImg;
    platform::Handle<platform::Image> MusicButtonImg;
    platform::Handle<platform::Image> VibrateButtonImg;
    std::vector<platform::TextureRef> SFXButtonSprites;  // 0 = on, 1 = off
    std::vector<platform::TextureRef> MusicButtonSprites;
    std::vector<platform::TextureRef> VibrateButtonSprites;
    bool IsOut = false;
    bool IsAnimationRuning = false;
    platform::AnimationCurve dropIcon = platform::AnimationCurve::Linear01();
    platform::AnimationCurve UnDropIcon = platform::AnimationCurve::Linear01();
    platform::AnimationCurve btnClickCurve = platform::AnimationCurve::Linear01();

    void OnSettingClick(bool IsButtonClick);
    void OnSFXClick();
    void OnMusicClick();
    void OnVibrateClick();
    void OnNextLevel();
    platform::Routine WaitTurnOffSetting();

private:
    void SetIcon(platform::Image* img, const std::vector<platform::TextureRef>& sprites, bool on);
    void RefreshIcons();
};
