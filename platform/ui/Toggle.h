#pragma once
// An on/off switch: a click flips it and fires onValueChanged with the new state. `graphic`
// (the check mark) is active exactly while the toggle is on.
#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/ui/Selectable.h"

namespace platform {

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Handle<GameObject> graphic;  // shown when on; may be empty

    bool IsOn() const { return isOn_; }
    // Sets the state; fires onValueChanged only when it changes.
    void SetIsOn(bool on);
    // Sets the state and the graphic without firing anything (scene set-up, stored settings).
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override { SetIsOn(!isOn_); }

    // Shows or hides the graphic for the state read from the settings.
    void Awake() override;
    // Settings: "interactable", "isOn", "graphic" (an object reference).
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;

private:
    void ShowGraphic();
    bool isOn_ = true;
};

}  // namespace platform
