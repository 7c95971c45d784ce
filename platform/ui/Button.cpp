/*
 * Holds no press state of its own: the event system is asked for it, and only the interactable
 * flag is loaded and saved.
 */
#include "platform/ui/Button.h"

#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/ui/EventSystem.h"

namespace platform {

bool Button::IsPressed() const {
    const EventSystem* es = engine().FindService<EventSystem>();
    // False while no event system exists.
    return es && es->IsPressing(*this);
}

void Button::LoadSettings(const SettingsReader& s) { interactable = s.Bool("interactable", interactable); }

void Button::SaveSettings(SettingsWriter& w) const { w.Set("interactable", interactable); }

}  // namespace platform
