/*
 * Derives the canvas scale and area from the engine's current screen size on each call, so a
 * resize needs no notification.
 */
#include "platform/ui/Canvas.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/UiSettings.h"

namespace platform {

float Canvas::ScaleFactor() const {
    const float screenW = static_cast<float>(engine().screenWidth);
    // Also keeps CanvasRect, which divides by this factor, from dividing by zero.
    if (referenceResolution.x <= 0 || screenW <= 0) return 1;
    return screenW / referenceResolution.x;
}

Rect Canvas::CanvasRect() const {
    // A 1080 x 1920 screen with a reference width of 720 gives 1.5, hence 720 x 1280 units.
    const float s = ScaleFactor();
    return {0, 0, static_cast<float>(engine().screenWidth) / s, static_cast<float>(engine().screenHeight) / s};
}

void Canvas::LoadSettings(const SettingsReader& s) {
    referenceResolution = ui_detail::ReadVec2(s, "referenceResolution", referenceResolution);
    sortingOrder = s.Int("sortingOrder", sortingOrder);
}

void Canvas::SaveSettings(SettingsWriter& w) const {
    w.Set("referenceResolution", {referenceResolution.x, referenceResolution.y});
    w.Set("sortingOrder", sortingOrder);
}

}  // namespace platform
