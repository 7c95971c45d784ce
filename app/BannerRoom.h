#pragma once
// Keeps the game clear of a shown banner: while the banner strip covers the bottom of the
// screen, the interface panel ends above it (so the next button moves up with it) and the
// camera shows the same top edge over a taller view, so the picture shrinks into the space
// above the strip instead of sliding under it.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace platform {
class Camera;
class RectTransform;
}  // namespace platform

class BannerRoom : public platform::Component {
public:
    platform::Handle<platform::RectTransform> panel;  // a stretched interface panel
    platform::Handle<platform::Camera> camera;

    void Start() override;
    void OnDestroy() override;
    // Lays the scene out for a banner `height` design pixels tall (0: none).
    void Apply(float height);

private:
    int connection_ = 0;
    bool captured_ = false;
    float baseSize_ = 0, baseY_ = 0;
};
