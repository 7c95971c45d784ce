#pragma once
// A screen-space overlay covering the whole screen. Its children's RectTransforms are laid
// out in canvas units: the canvas is referenceResolution.x units wide and as tall as the
// screen's aspect makes it (720 x 1280 on the design screen), origin bottom left. The
// canvas object's own Transform is not used.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Rect.h"

namespace platform {

class Canvas : public Component {
public:
    Vec2 referenceResolution{720, 1280};  // canvas units
    int sortingOrder = 0;                 // higher draws (and is hit) above lower

    // Screen pixels per canvas unit (matches the width; 1 on the design screen). A
    // non-positive reference width counts as the screen width.
    float ScaleFactor() const;
    // The canvas area in canvas units: {0, 0, width, height}.
    Rect CanvasRect() const;

    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
