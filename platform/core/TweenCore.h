#pragma once
// Internals of the tween library, shared by Tween.cpp and Sequence.cpp; not for game code.
//
// Every tween keeps `total`, the seconds since it was placed (delay and loops included), and is
// moved by GoTo(newTotal). The manager feeds top-level tweens total + delta each frame; a
// sequence feeds its parts their local time on its own timeline.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Tween.h"

namespace platform {
class Log;
}

namespace platform::detail {

// Completion slack, so 0.3 s at 1/60 s per frame is exactly 18 frames despite rounding.
constexpr double kEpsilon = 1e-6;

class SequenceCore;

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Settings.
    Ease ease = Ease::OutQuad;
    std::optional<AnimationCurve> curve;
    int loops = 1;  // -1 forever
    LoopType loopType = LoopType::Restart;
    double delay = 0;
    bool ignoreTimeScale = false;
    bool hasTarget = false;
    const Object* target = nullptr;  // compared only, never dereferenced
    std::weak_ptr<const void> targetToken;
    std::function<void()> onUpdate, onComplete;

    // State.
    Log* log = nullptr;
    int64_t createdFrame = 0;
    bool playing = true;
    bool begun = false;  // start value read
    bool completed = false;
    bool killed = false;
    bool completing = false;  // inside Complete(), so a callback cannot complete it twice
    uint32_t epoch = 0;       // bumped by Rewind, so a run cut short by a Restart stops
    double total = 0;
    SequenceCore* owner = nullptr;  // the sequence that drives it; it holds this core alive

    bool Dead() const { return killed || completed; }
    // A callback killed, completed or restarted it since `e` was taken.
    bool Interrupted(uint32_t e) const { return Dead() || epoch != e; }
    bool TargetGone() const { return hasTarget && targetToken.expired(); }
    virtual bool IsSequence() const { return false; }

    // One loop, without the delay.
    virtual double LoopDuration() const = 0;
    // Seconds within the current loop.
    virtual double LoopElapsed() const = 0;
    // Time it takes on a sequence's timeline: delay plus every loop.
    double Span() const { return delay + LoopDuration() * (loops < 0 ? 1 : loops); }

    virtual void GoTo(double newTotal) = 0;
    // Jumps to the end and fires the callbacks (Kill(true)).
    virtual void Complete() = 0;
    // Back to time 0; a tween that has begun shows its start value again.
    virtual void Rewind() = 0;
    virtual void Kill() { killed = true; }
    // Kills this tween and any part bound to `t` (no callbacks).
    virtual void KillBoundTo(const Object* t) {
        if (hasTarget && target == t) Kill();
    }

    float EaseAt(float f) const;

protected:
    void FireUpdate() {
        if (onUpdate) {
            auto f = onUpdate;  // the callback may replace or drop the stored one
            f();
        }
    }
    void Finish() {
        completed = true;
        playing = false;
        if (onComplete) {
            auto f = onComplete;
            f();
        }
    }
};

// A tween of one value over one duration.
class Tweener : public TweenCore {
public:
    double duration = 0;

    double LoopDuration() const override { return duration; }
    double LoopElapsed() const override;
    void GoTo(double newTotal) override;
    void Complete() override;
    void Rewind() override;

protected:
    // Reads the start value.
    virtual void Begin() = 0;
    // Writes the value at eased fraction `e` of loop `shift` (non-zero only for Incremental).
    virtual void Apply(float e, int64_t shift) = 0;

private:
    void ApplyAt(double fraction, int64_t loop);
    int64_t loop_ = 0;
};

class SequenceCore : public TweenCore {
public:
    struct Part {
        double start = 0, end = 0;
        std::shared_ptr<TweenCore> tween;  // empty for a callback
        std::function<void()> callback;
        bool done = false;
    };

    bool IsSequence() const override { return true; }
    double LoopDuration() const override { return duration_; }
    double LoopElapsed() const override { return pos_; }
    void GoTo(double newTotal) override;
    void Complete() override;
    void Rewind() override;
    void Kill() override;
    void KillBoundTo(const Object* t) override;

    // Adds a tween at `at`; false (and logged) when it cannot be added.
    bool AddTween(double at, const std::shared_ptr<TweenCore>& t, bool isAppend);
    bool AddCallback(double at, std::function<void()> f);
    bool AddInterval(double seconds);
    double Duration() const { return duration_; }
    double LastAppendStart() const { return lastAppendStart_; }

private:
    bool CanEdit(const char* what) const;
    void Place(Part p);
    void Sweep(double to);
    void RewindParts();

    std::vector<Part> parts_;  // sorted by start; equal starts keep the order they were added
    std::vector<double> times_;
    double duration_ = 0;
    double lastAppendStart_ = 0;
    double pos_ = 0;  // position within the current loop
    int64_t loop_ = 0;
};

}  // namespace platform::detail
