/*
 * Keeps a toggle's state and graphic in step and reports changes. Loading sets only the field and
 * leaves the graphic to Awake.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/GameObject.h"
#include "platform/core/Settings.h"

namespace platform {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // State and graphic are updated before the event fires, so a listener that reads IsOn sees the
    // new value.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (GameObject* g = graphic.Get(); g && g->ActiveSelf() != isOn_) g->SetActive(isOn_);
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::LoadSettings(const SettingsReader& s) {
    interactable = s.Bool("interactable", interactable);
    isOn_ = s.Bool("isOn", isOn_);
    s.ObjectRef("graphic", graphic);
}

void Toggle::SaveSettings(SettingsWriter& w) const {
    w.Set("interactable", interactable);
    w.Set("isOn", isOn_);
    if (graphic) w.SetRef("graphic", graphic.Get());
}

}  // namespace platform
