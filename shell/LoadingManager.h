#pragma once
// The loading scene: sets the frame-rate target, fills the bar to one half over 2 s, then
// loads "GameScene" asynchronously on the bar's second half.
#include "platform/core/Component.h"

namespace platform {
class Image;
}

class LoadingManager : public platform::Component {
public:
    platform::Handle<platform::Image> loadingBar;

    // The bar is empty from the very first frame drawn, before Start runs.
    void Awake() override;
    void Start() override;
    platform::Routine Loading();
};
