#pragma once
// An orthographic camera looking along +z. It shows `orthographicSize` world units above and
// below its position; the width follows the screen's aspect (engine.screenWidth/screenHeight).
// With the game's camera at (0, 0, -10) and size 6.4 on the 720 x 1280 design screen, one world
// unit is 100 pixels and the view spans x in [-3.6, 3.6], y in [-6.4, 6.4]. The camera's
// rotation about z turns the view; its scale is ignored.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class Engine;

class Camera : public Component {
public:
    float orthographicSize = 6.4f;  // world units, half the visible height
    Color backgroundColor{1.f, 248 / 255.f, 236 / 255.f, 1.f};

    // The first enabled camera on an active object (in the order they were enabled), or nullptr.
    static Camera* Main(Engine& engine);

    // Screen pixels (origin bottom left; z = depth in front of the camera) to world: world z is
    // the camera's z plus the depth.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // World to screen pixels; z is the depth in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Half the visible width in world units.
    float HalfWidth() const;

    void OnEnable() override;
    void OnDisable() override;
    // {"orthographicSize":6.4,"backgroundColor":"#RRGGBBAA"}; a size that is not positive is
    // logged and the default kept.
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
