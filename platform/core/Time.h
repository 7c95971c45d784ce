#pragma once
// The engine's clocks as of the current frame. Values change only between frames, so every
// read within one frame agrees.
#include <cstdint>

namespace platform {

struct Time {
    double time = 0;              // seconds of game time since start; frozen while timeScale is 0
    double realtime = 0;          // seconds of real time since start; ignores timeScale
    float deltaTime = 0;          // game seconds since the previous frame
    float unscaledDeltaTime = 0;  // real seconds since the previous frame
    float timeScale = 1;
    int64_t frameCount = 0;    // 1 in the first frame
    int targetFrameRate = -1;  // -1: the backend's default pacing
};

}  // namespace platform
