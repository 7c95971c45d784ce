#pragma once
// The settings popup: a box with three toggles and a close button that grows out of nothing
// (to scale 1.3) and shrinks away. Its object is active from the start of its opening until
// its closing completes.
#include "platform/core/Component.h"

namespace platform {
class Toggle;
}

class SettingPopupController : public platform::Component {
public:
    platform::Handle<platform::Toggle> vibrateToggle;
    platform::Handle<platform::Toggle> sfxToggle;
    platform::Handle<platform::Toggle> musicToggle;
    platform::Handle<platform::GameObject> box;
    bool IsAnimRuning = false;

    void Show();
    void OnVibrateToggle(bool IsOn);
    void OnSFXToggle(bool IsOn);
    void OnMusicToggle(bool IsOn);
    void OnCloseButtonClick();
};
