#pragma once
// Tweens and sequences, advanced in frame step 5 by the engine's TweenManager.
//
//   DoScale(box, 1.3f, 0.3f).SetEase(Ease::Linear).OnComplete([this] { IsAnimRuning = false; });
//   SequenceHandle s = engine().tweens().Sequence();
//   s.Append(fadeIn).AppendCallback([] { NextLevel(); }).Append(fadeOut);
//
// A tween is owned by the manager; handles are weak and read as empty (every call a no-op) once
// the tween was killed or has completed. Timing, for a tween created in frame N:
//
//   what                        | when
//   ----------------------------+---------------------------------------------------------------
//   first advance               | tween step of frame N+1, by that frame's delta; the start
//                               | value is read here, so a tween goes "from current"
//   OnUpdate                    | every advance (not while waiting out the delay)
//   OnComplete                  | the advance in which elapsed >= duration - 1e-6 s (0.3 s at
//                               | 1/60 s per frame: the 18th advance), after the last loop only
//   clock                       | game time (frozen at time scale 0); SetUpdate(true): real time
//   loops                       | Restart jumps back to the start value, Yoyo runs back,
//                               | Incremental moves on by (end - start); -1 never completes
//   duration 0                  | lands on the end value at its first advance (not at once)
//   Kill() / Kill(true)         | dies without callbacks / jumps to the end (a forever tween:
//                               | of the current loop), fires OnUpdate and OnComplete
//   target destroyed            | dies silently in the next step (no callbacks)
//   default ease                | OutQuad for tweens; sequences run their parts on a linear clock
//
// A sequence places parts on its own timeline: Append after everything so far, Join at the start
// of the previous Append, Insert at an absolute time, callbacks likewise. A tween placed in a
// sequence is driven only by the sequence, on the sequence's clock. When a step crosses several
// times of a sequence, part starts, part ends and callbacks run in time order (at one time, in
// order of the parts' start times, then in the order they were added); the sequence completes
// when its last part ends. Parts are added before
// the sequence first advances, and a part's timing (duration, delay, loops) is taken when it is
// added. Pause, Play and Restart of a part do nothing: it follows its sequence. Sequences loop
// with Restart only.
//
// Callbacks may create, kill or complete any tween, the running one included.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/core/Easing.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {

class Engine;
class Transform;

enum class LoopType { Restart, Yoyo, Incremental };
enum class PathType { Linear, CatmullRom };

// How a Catmull-Rom curve treats its two ends, where a neighbour point is missing.
enum class CurveEnds {
    Mirrored,  // the curve leaves each end as if it went on straight, mirrored about the end point
    Clamped,   // the end point stands in for its missing neighbour, so the curve eases into the end
};

// A Catmull-Rom curve through `points`: `steps` points per segment, each given point exactly at
// index k * steps, the last point last. Fewer than two points or steps below 1 come back as
// they are.
std::vector<Vec3> CatmullRomCurve(const std::vector<Vec3>& points, int steps, CurveEnds ends);

namespace detail {
class TweenCore;
}

// Weak reference to a tween or sequence.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    // Neither killed nor completed.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    TweenHandle& SetEase(Ease e);
    // Eased by a keyframed curve, run over its keys' time span (0 .. last key time).
    TweenHandle& SetEase(AnimationCurve curve);
    // `loops` passes (1 = play once); -1 = forever. Inside a sequence forever counts as once.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Seconds to wait before the first advance that moves the value (once, not per loop).
    TweenHandle& SetDelay(float seconds);
    // true: advance on real time, ignoring the time scale.
    TweenHandle& SetUpdate(bool ignoreTimeScale);
    // The tween dies (no callbacks) once `target` is destroyed; KillTweensOf finds it.
    TweenHandle& SetTarget(const Object* target);
    TweenHandle& OnUpdate(std::function<void()> f);
    TweenHandle& OnComplete(std::function<void()> f);

    void Pause();
    void Play();
    // Back to the start value (when it has started) and playing from time 0.
    void Restart();
    void Kill(bool complete = false);

    // Seconds of one loop (a sequence: its timeline), without the delay; 0 when empty.
    float Duration() const;
    // Seconds played within the current loop, without the delay; 0 when empty.
    float Elapsed() const;

protected:
    friend class SequenceHandle;
    std::shared_ptr<detail::TweenCore> Lock() const { return core_.lock(); }
    // The core while it is neither killed nor completed.
    std::shared_ptr<detail::TweenCore> Live() const;
    std::weak_ptr<detail::TweenCore> core_;
};

// Weak reference to a sequence; all TweenHandle calls apply to the sequence as a whole.
// Adding an empty handle, a tween already in a sequence, or adding after the sequence began
// is refused with a logged warning (the tween then runs on its own).
class SequenceHandle : public TweenHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<detail::TweenCore> core) : TweenHandle(std::move(core)) {}

    SequenceHandle& Append(TweenHandle t);
    SequenceHandle& Insert(float atTime, TweenHandle t);
    // At the start time of the previous Append (0 if none).
    SequenceHandle& Join(TweenHandle t);
    SequenceHandle& AppendInterval(float seconds);
    SequenceHandle& AppendCallback(std::function<void()> f);
    SequenceHandle& InsertCallback(float atTime, std::function<void()> f);
};

class TweenManager {
public:
    explicit TweenManager(Engine& e);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Frame step 5: advances every playing tween that was created before this frame.
    void Step();

    // Tweens a value from whatever `get` returns at the first advance to `end`.
    TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
    TweenHandle To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
    TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
    // An empty sequence, playing; fill it in the same frame.
    SequenceHandle Sequence();

    // Kills every tween without completing it.
    void KillAll();
    // Tweens and sequences driven by the manager (parts of a sequence are not counted).
    int ActiveCount() const;
    // Kills, without completing, every tween (also inside sequences) bound to `target`.
    void KillTweensOf(const Object* target);

    // For the tween internals: adds a new core, stamped with the current frame.
    TweenHandle Add(std::shared_ptr<detail::TweenCore> core);
    Engine& engine() const { return engine_; }

private:
    Engine& engine_;
    std::vector<std::shared_ptr<detail::TweenCore>> active_;
};

// Shortcuts on transforms; each tween is bound to the transform's GameObject.
TweenHandle DoMove(Transform& t, Vec3 world, float duration);
TweenHandle DoLocalMove(Transform& t, Vec3 local, float duration);
TweenHandle DoScale(Transform& t, Vec3 to, float duration);
TweenHandle DoScale(Transform& t, float to, float duration);
// Local position along a path that starts where the transform stands at the first advance and
// then passes through every point in order, at even speed along the curve. Rotation is left
// alone. With no points: logged, empty handle.
TweenHandle DoLocalPath(Transform& t, std::vector<Vec3> points, float duration, PathType type = PathType::CatmullRom,
                        int subdivisionsPerSegment = 10);

}  // namespace platform
