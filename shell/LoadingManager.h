#pragma once
// The loading scene: sets the frame-rate target, fills the bar to one half over 2 s, then
// loads "GameScene" asynchronously on the bar's second half. Where a loading screen was shown
// before this scene (the browser page draws one while the game downloads), the bar starts
// where that one stood and the two seconds' fill takes it on from there, never back.
#include "platform/core/Component.h"

namespace platform {
class Image;
}

class LoadingManager : public platform::Component {
public:
    platform::Handle<platform::Image> loadingBar;
    // What the loading screen before this scene already showed (0..0.5).
    float shownBefore = 0;

    // The bar is empty from the very first frame drawn, before Start runs.
    void Awake() override;
    void Start() override;
    platform::Routine Loading();
};
