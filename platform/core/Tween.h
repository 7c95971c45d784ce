#pragma once
// Tweens and sequences (frame step 5). Placeholder until the tween library lands.
namespace platform {
class Engine;
class TweenManager {
public:
    explicit TweenManager(Engine& e) : engine_(e) {}
    void Step() {}
    Engine& engine_;
};
}  // namespace platform
