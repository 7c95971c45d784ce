#pragma once
// The popups' open and close: the box's scale moves linearly over 0.3 s, then `done` runs.
#include <functional>

#include "platform/core/Engine.h"
#include "platform/core/Tween.h"

inline platform::TweenHandle ScalePopupBox(platform::Transform& box, float to, std::function<void()> done) {
    return platform::DoScale(box, to, 0.3f).SetEase(platform::Ease::Linear).OnComplete(std::move(done));
}
