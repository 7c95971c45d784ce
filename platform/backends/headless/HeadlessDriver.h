#pragma once
// The headless driver: an engine on a virtual clock with scripted input, used by the tests
// and the command line. Every Step advances both clocks by exactly `step` seconds, so
// "0.35 s later" is a fixed number of frames.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace platform {

class HeadlessDriver {
public:
    // `echoLog` also prints log lines to stderr (the command line wants that, tests do not).
    explicit HeadlessDriver(float step = 1.f / 60.f, bool echoLog = false);
    ~HeadlessDriver();

    Engine& engine() { return *engine_; }
    Input& input() { return engine_->Service<Input>(); }
    float step() const { return step_; }

    // Loads a registered scene through the asynchronous path and steps until it is active.
    // Returns false (and logs) when the name is unknown or the load never finished.
    bool LoadScene(const std::string& name, int maxFrames = 600);
    void Step(int frames = 1);
    // Steps the number of frames that covers `seconds` on the virtual clock.
    void StepSeconds(double seconds);
    // Steps until `done` is true, at most `maxFrames`; returns whether it became true.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 6000);

    // Input at screen positions (pixels, origin bottom left). These queue events; the next
    // Step delivers them.
    void TouchDown(float x, float y, int finger = 0) { input().FeedDown(finger, {x, y}); }
    void TouchMove(float x, float y, int finger = 0) { input().FeedMove(finger, {x, y}); }
    void TouchUp(float x, float y, int finger = 0) { input().FeedUp(finger, {x, y}); }
    void TouchCancel(int finger = 0) { input().FeedCancel(finger); }
    // Down, one step per point of `path` as a move, then up; each event gets its own frame.
    void Drag(const std::vector<Vec2>& path, int finger = 0);
    void Tap(float x, float y, int finger = 0);
    void PressBack() { input().FeedBackKey(); }
    void SetFocus(bool hasFocus) { input().FeedFocus(hasFocus); }

    Log& log() { return engine_->log(); }
    const std::vector<LogLine>& CapturedLog() const { return engine_->log().Captured(); }

private:
    std::unique_ptr<Engine> engine_;
    float step_;
};

}  // namespace platform
