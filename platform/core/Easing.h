#pragma once
// Easing functions: map the fraction of a tween's time (0..1) to the fraction of its way.
// Every ease returns exactly 0 at t <= 0 and exactly 1 at t >= 1, so a finished tween sits
// exactly on its end value. Back and Elastic overshoot in between; that is their point.
namespace platform {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce
};

// Eased fraction for `t` in [0,1]; t outside is clamped and NaN counts as 0.
float Evaluate(Ease e, float t);

}  // namespace platform
