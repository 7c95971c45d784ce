#pragma once
// The base of everything an interface draws. A graphic is hit by the pointer (see
// EventSystem.h) when it is a raycast target, active and enabled, and no CanvasGroup above
// it has blocksRaycasts false; its area is its object's RectTransform (none: never hit).
// Transparent graphics are still hit.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

// Whether `g` can be hit by the pointer now (ignoring where the pointer is).
bool IsRaycastTarget(const Graphic& g);

}  // namespace platform
