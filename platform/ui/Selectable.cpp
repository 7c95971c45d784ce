/*
 * Decides whether a widget may be clicked, and on disable drops its presses if an EventSystem is
 * found, without asking for one.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"

namespace platform {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

void Selectable::OnDisable() {
    if (EventSystem* es = engine().FindService<EventSystem>()) es->ReleasePressesOn(*this);
}

}  // namespace platform
