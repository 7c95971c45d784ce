#pragma once
// A push button: a press and a release on it fire onClick (see EventSystem.h for the frame
// table).
#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

namespace platform {

class Button : public Selectable {
public:
    Event<> onClick;

    // True while a finger that pressed this button is still down.
    bool IsPressed() const;
    void OnPointerClick() override { onClick.Invoke(); }

    // Settings: "interactable".
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
