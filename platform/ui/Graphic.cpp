/*
 * Loads and saves a graphic's colour and raycast flag, with the current values as defaults, and
 * combines that flag with component and group state for hit tests.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Settings.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

void Graphic::LoadSettings(const SettingsReader& s) {
    color = s.Colour("color", color);
    raycastTarget = s.Bool("raycastTarget", raycastTarget);
}

void Graphic::SaveSettings(SettingsWriter& w) const {
    w.SetColour("color", color);
    w.Set("raycastTarget", raycastTarget);
}

bool IsRaycastTarget(const Graphic& g) {
    return g.raycastTarget && g.IsActiveAndEnabled() && GroupsAllowRaycasts(g.gameObject());
}

}  // namespace platform
