/*
 * Drives an engine by hand, one fixed step at a time. Scene loading, timed waits and gestures are
 * all loops around Step, so a test decides exactly how many frames pass. The gesture helpers queue
 * an event and then step once, which lets the engine see each event in its own frame.
 */
#include "platform/backends/headless/HeadlessDriver.h"

#include <cmath>

namespace platform {

HeadlessDriver::HeadlessDriver(float step, bool echoLog) : engine_(std::make_unique<Engine>()), step_(step) {
    engine_->log().SetEcho(echoLog);
    engine_->log().SetCapture(true);
    engine_->Service<Input>();  // first service: input is polled before everything else
}

HeadlessDriver::~HeadlessDriver() = default;

bool HeadlessDriver::LoadScene(const std::string& name, int maxFrames) {
    auto op = engine_->scenes().LoadSceneAsync(name);
    if (op->failed) return false;
    for (int i = 0; i < maxFrames && !op->isDone; ++i) Step();
    if (!op->isDone) engine_->log().Error("scene '" + name + "' did not finish loading");
    return op->isDone;
}

void HeadlessDriver::Step(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Step(step_);
}

void HeadlessDriver::StepSeconds(double seconds) {
    // Rounds up to whole frames, with 1e-6 taken off to absorb floating-point error: a quotient of
    // 21.0000001 gives 21 frames, while 21.6 gives 22.
    const int frames = static_cast<int>(std::ceil(seconds / step_ - 1e-6));
    Step(frames);
}

bool HeadlessDriver::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Tested before stepping, so a condition that already holds costs no frame; the check
        // after the loop sees the effect of the last step.
        if (done()) return true;
        Step();
    }
    return done();
}

void HeadlessDriver::Drag(const std::vector<Vec2>& path, int finger) {
    if (path.empty()) return;
    TouchDown(path.front().x, path.front().y, finger);
    Step();
    for (size_t i = 1; i < path.size(); ++i) {
        TouchMove(path[i].x, path[i].y, finger);
        Step();
    }
    TouchUp(path.back().x, path.back().y, finger);
    Step();
}

void HeadlessDriver::Tap(float x, float y, int finger) {
    TouchDown(x, y, finger);
    Step();
    TouchUp(x, y, finger);
    Step();
}

}  // namespace platform
