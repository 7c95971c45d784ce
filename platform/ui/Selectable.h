#pragma once
// The common part of the widgets that react to a press (Button, Toggle). The EventSystem
// finds the nearest enabled Selectable on the hit object or its ancestors and calls
// OnPointerClick when a press and its release both land on it (see EventSystem.h).
#include "platform/core/Component.h"

namespace platform {

class Selectable : public Component {
public:
    bool interactable = true;

    // Interactable, active and enabled, and no CanvasGroup above forbids interaction.
    bool IsInteractable() const;
    // The click itself; the EventSystem has already checked IsInteractable.
    virtual void OnPointerClick() = 0;

    // A press held on a widget that stops being active and enabled is dropped.
    void OnDisable() override;
};

}  // namespace platform
