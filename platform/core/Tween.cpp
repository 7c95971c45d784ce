/*
 * Advances single-value and path tweens, and holds the manager, the weak handles that configure
 * tweens, and the transform shortcuts. A shortcut or To builds a core, and Add puts it in the
 * manager's list stamped with the current frame. From the next frame on, Step passes the core its
 * new total time. GoTo turns that time into a loop number and a fraction, eases the fraction and
 * hands it to Apply, which writes the value. Callbacks may kill, complete or rewind the running
 * tween, so the epoch is noted first and checked after they return. Dead cores stay in the list
 * until the end of a Step.
 */
#include "platform/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/TweenCore.h"

namespace platform {
namespace detail {

float TweenCore::EaseAt(float f) const {
    // A curve takes precedence over the named ease. The fraction is stretched over the curve's
    // keys: with the last key at 2 s, a fraction of 0.5 reads the curve at 1 s. A curve that ends
    // at time 0 gets the fraction unscaled.
    if (curve) {
        const float span = curve->EndTime();
        return curve->Evaluate(span > 0 ? f * span : f);
    }
    return Evaluate(ease, f);
}

// --- Tweener ------------------------------------------------------------------------------

double Tweener::LoopElapsed() const {
    const double t = std::max(0.0, total - delay);
    if (duration <= kEpsilon) return 0;
    // Past the last loop the result is held at one full loop, so overshoot does not show: with
    // duration 1, two loops and t = 2.01 this gives 1, not 1.01. Otherwise it relies on loop_ as
    // the latest GoTo or Complete left it.
    if (loops >= 0 && t >= duration * loops - kEpsilon) return duration;
    return std::max(0.0, t - duration * static_cast<double>(loop_));
}

// Odd Yoyo loops are mirrored before easing, so the way back retraces the way out: a fraction of
// 0.25 in loop 1 is eased at 0.75. The loop number reaches Apply only for Incremental; the other
// types get a shift of 0.
void Tweener::ApplyAt(double fraction, int64_t loop) {
    if (loopType == LoopType::Yoyo && (loop & 1)) fraction = 1 - fraction;
    Apply(EaseAt(static_cast<float>(fraction)), loopType == LoopType::Incremental ? loop : 0);
}

// Takes the absolute time since the tween started, delay included, not a step. The order matters:
// read the start value, write the new value, fire OnUpdate, then finish, so that callbacks see the
// value already in place.
void Tweener::GoTo(double newTotal) {
    if (Dead()) return;
    const uint32_t e = epoch;
    total = newTotal;
    // The time is stored even while the delay runs, but the start value is not read yet, so
    // changes made to the target during the delay still count.
    if (total < delay - kEpsilon) return;
    if (!begun) {
        // Set before Begin, because Begin runs the user's getter; if that getter completes this
        // tween, Complete must not begin it a second time.
        begun = true;
        Begin();
        if (Interrupted(e)) return;
    }
    const double t = std::max(0.0, total - delay);
    const bool forever = loops < 0;
    // The tolerance keeps summed frame times that fall just short of the end from costing one more
    // frame. The value lands exactly on the end of the last loop. For Yoyo with two loops that is
    // loop 1, which is mirrored, so the tween finishes on its start value.
    if (duration <= kEpsilon || (!forever && t >= duration * loops - kEpsilon)) {
        // Zero-length tweens sit on their end value; a forever one never completes.
        loop_ = forever ? 0 : loops - 1;
        ApplyAt(1, loop_);
        FireUpdate();
        if (!forever && !Interrupted(e)) Finish();
        return;
    }
    // The tolerance also applies at loop borders: with duration 0.5 and t = 0.9999995 this gives
    // loop 2 rather than the tail of loop 1. The local time then comes out slightly negative,
    // which is why it is clamped to 0 below.
    loop_ = static_cast<int64_t>(std::floor((t + kEpsilon) / duration));
    const double local = std::max(0.0, t - duration * static_cast<double>(loop_));
    ApplyAt(local / duration, loop_);
    FireUpdate();
}

// Jumps to the end whatever time has passed, even during the delay, in which case the start value
// is read first. The completing flag makes a nested call return at once, for instance when
// OnUpdate calls Kill(true) on the same tween.
void Tweener::Complete() {
    if (Dead() || completing) return;
    completing = true;
    const uint32_t e = epoch;
    if (!begun) {
        begun = true;
        Begin();
        if (Interrupted(e)) return;
    }
    // A forever tween keeps its current loop and ends there: with duration 2 in loop 3, total
    // becomes the delay plus 8.
    if (loops >= 0) loop_ = loops - 1;
    total = delay + duration * static_cast<double>(loop_ + 1);
    ApplyAt(1, loop_);
    FireUpdate();
    if (!Interrupted(e)) Finish();
}

// Raising the epoch tells a GoTo or Complete further up the stack that its run is over, so it does
// not finish the restarted tween. begun stays set, so the start value is not read again and the
// tween replays from its first start. A tween that never began has nothing to put back.
void Tweener::Rewind() {
    ++epoch;
    total = 0;
    loop_ = 0;
    completed = false;
    completing = false;
    if (begun) ApplyAt(0, 0);
}

namespace {

// Blends that return exactly `a` at 0 and exactly `b` at 1.
float Mix(float a, float b, float e) { return a * (1 - e) + b * e; }
Vec3 Mix(Vec3 a, Vec3 b, float e) { return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)}; }
Color Mix(Color a, Color b, float e) {
    return {Mix(a.r, b.r, e), Mix(a.g, b.g, e), Mix(a.b, b.b, e), Mix(a.a, b.a, e)};
}

// `v` moved on by k times (b - a): the start of loop k of an Incremental tween.
float Shift(float v, float a, float b, int64_t k) { return v + (b - a) * static_cast<float>(k); }
Vec3 Shift(Vec3 v, Vec3 a, Vec3 b, int64_t k) { return v + (b - a) * static_cast<float>(k); }
Color Shift(Color v, Color a, Color b, int64_t k) {
    return {Shift(v.r, a.r, b.r, k), Shift(v.g, a.g, b.g, k), Shift(v.b, a.b, b.b, k), Shift(v.a, a.a, b.a, k)};
}

// Tweens any type that has Mix and Shift overloads. The end is fixed at creation, while the start
// is read once in Begin.
template <class T>
class ValueTween final : public Tweener {
public:
    std::function<T()> get;
    std::function<void(T)> set;
    T from{}, to{};

protected:
    void Begin() override { from = get(); }
    void Apply(float e, int64_t shift) override {
        // Incremental moves both ends on by whole distances: from 2 to 5, loop 2 runs from 8 to
        // 11. Loop 0 skips that arithmetic, so the end value is hit without rounding.
        if (shift == 0) {
            set(Mix(from, to, e));
        } else {
            set(Mix(Shift(from, from, to, shift), Shift(to, from, to, shift), e));
        }
    }
};

// Local position along a polyline, at even speed by arc length. The polyline is the path
// itself (Linear) or a Catmull-Rom curve through it, cut into `subdivisions` pieces per segment.
class PathTween final : public Tweener {
public:
    Handle<GameObject> go;
    std::vector<Vec3> points;
    PathType type = PathType::CatmullRom;
    int subdivisions = 10;

protected:
    void Begin() override {
        // If the object is already gone the polyline stays empty, and Apply then does nothing.
        GameObject* g = go.Get();
        if (!g) return;
        std::vector<Vec3> way;
        way.reserve(points.size() + 1);
        // The current position becomes the first point, so the object does not jump at the start
        // and a single given point already makes a segment.
        way.push_back(g->transform().LocalPosition());
        way.insert(way.end(), points.begin(), points.end());
        poly_.clear();
        poly_ = type == PathType::Linear ? std::move(way) : CatmullRomCurve(way, subdivisions, CurveEnds::Mirrored);
        // Running length at each point: (0,0), (3,4), (3,10) give 0, 5, 11. At searches this list,
        // so it must match poly_ in size and order.
        cum_.assign(poly_.size(), 0.f);
        for (size_t i = 1; i < poly_.size(); ++i) cum_[i] = cum_[i - 1] + Distance(poly_[i - 1], poly_[i]);
    }

    void Apply(float e, int64_t shift) override {
        GameObject* g = go.Get();
        if (!g || poly_.empty()) return;
        Vec3 p = At(e);
        // Each further Incremental loop starts where the path before it ended, moved by the path's
        // end minus its start.
        if (shift != 0) p = p + (poly_.back() - poly_.front()) * static_cast<float>(shift);
        g->transform().SetLocalPosition(p);
    }

private:
    Vec3 At(float e) const {
        const float length = cum_.back();
        // An ease that goes beyond 0..1 is held at the ends of the path, since there is no
        // polyline to follow outside it. The negated test below also sends a NaN to the start.
        if (e >= 1) return poly_.back();
        if (!(e > 0) || length <= 0) return poly_.front();
        const float d = e * length;
        // Finds the first point farther along than d. As cum_[0] is 0 and d is not negative, i is
        // at least 1 and i - 1 is valid. With lengths 0, 5, 11 and e = 0.5, d is 5.5 and i is 2,
        // so the result lies 0.5 / 6 of the way from point 1 to point 2.
        const size_t i = static_cast<size_t>(std::upper_bound(cum_.begin(), cum_.end(), d) - cum_.begin());
        if (i >= poly_.size()) return poly_.back();
        const float seg = cum_[i] - cum_[i - 1];
        return seg <= 0 ? poly_[i] : Mix(poly_[i - 1], poly_[i], (d - cum_[i - 1]) / seg);
    }

    std::vector<Vec3> poly_;
    std::vector<float> cum_;  // arc length up to each polyline point
};

float CheckedDuration(float d, Log& log) {
    // Written so that NaN, which fails every comparison, also falls through to the warning.
    if (d >= 0) return d;
    log.Warning("tween: duration " + std::to_string(d) + " is negative or not a number; using 0");
    return 0;
}

template <class T>
TweenHandle MakeValue(TweenManager& m, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    // The empty handle returned here ignores chained calls such as SetEase, so callers need no
    // check of their own.
    if (!get || !set) {
        m.engine().log().Error("tween: To needs both a getter and a setter; nothing is animated");
        return {};
    }
    auto c = std::make_shared<ValueTween<T>>();
    c->get = std::move(get);
    c->set = std::move(set);
    c->to = end;
    c->duration = CheckedDuration(duration, m.engine().log());
    return m.Add(c);
}

}  // namespace
}  // namespace detail

// --- TweenHandle --------------------------------------------------------------------------

std::shared_ptr<detail::TweenCore> TweenHandle::Live() const {
    auto c = core_.lock();
    // A dead core can still be held by the manager until the next sweep, so a successful lock
    // alone does not mean the tween is live.
    return c && !c->Dead() ? c : nullptr;
}

bool TweenHandle::IsActive() const {
    auto c = Live();
    // The target is tested here as well because the kill only happens in the next Step; until then
    // the core is not dead.
    return c && !c->TargetGone();
}

bool TweenHandle::IsPlaying() const {
    auto c = Live();
    return c && !c->TargetGone() && c->playing;
}

TweenHandle& TweenHandle::SetEase(Ease e) {
    if (auto c = Live()) {
        if (c->IsSequence()) {
            if (c->log) c->log->Warning("tween sequence: SetEase has no effect on a sequence; ease its parts");
        } else {
            c->ease = e;
            // EaseAt prefers the curve, so one set earlier would hide the new ease.
            c->curve.reset();
        }
    }
    return *this;
}

TweenHandle& TweenHandle::SetEase(AnimationCurve curve) {
    if (auto c = Live()) {
        if (c->IsSequence()) {
            if (c->log) c->log->Warning("tween sequence: SetEase has no effect on a sequence; ease its parts");
        } else {
            c->curve = std::move(curve);
        }
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (auto c = Live()) {
        // Any negative count means forever, and 0 is raised to 1, so a tween plays at least once.
        c->loops = loops < 0 ? -1 : std::max(loops, 1);
        if (c->IsSequence() && type != LoopType::Restart) {
            if (c->log) c->log->Warning("tween sequence: sequences loop with Restart only");
            type = LoopType::Restart;
        }
        c->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (auto c = Live()) {
        if (!(seconds >= 0)) {
            if (c->log)
                c->log->Warning("tween: delay " + std::to_string(seconds) + " is negative or not a number; using 0");
            seconds = 0;
        }
        c->delay = seconds;
    }
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool ignoreTimeScale) {
    if (auto c = Live()) c->ignoreTimeScale = ignoreTimeScale;
    return *this;
}

TweenHandle& TweenHandle::SetTarget(const Object* target) {
    if (auto c = Live()) {
        // An empty weak_ptr reads as expired, just like the token of a destroyed object, so this
        // flag records whether a target was set at all. Passing null removes the binding.
        c->hasTarget = target != nullptr;
        c->target = target;
        c->targetToken = target ? target->Token() : std::weak_ptr<const void>();
    }
    return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> f) {
    // One callback is kept; setting another replaces it.
    if (auto c = Live()) c->onUpdate = std::move(f);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> f) {
    if (auto c = Live()) c->onComplete = std::move(f);
    return *this;
}

void TweenHandle::Pause() {
    // Only Step looks at this flag for a single tween, so Kill(true) still completes a paused one.
    if (auto c = Live()) c->playing = false;
}

void TweenHandle::Play() {
    if (auto c = Live()) c->playing = true;
}

void TweenHandle::Restart() {
    // Live is empty for a completed or killed tween, so those cannot be restarted.
    auto c = Live();
    if (!c || c->owner) return;  // a part follows its sequence
    c->Rewind();
    c->playing = true;
}

void TweenHandle::Kill(bool complete) {
    auto c = Live();
    if (!c) return;
    if (complete)
        c->Complete();
    else
        c->Kill();
}

float TweenHandle::Duration() const {
    auto c = Live();
    return c ? static_cast<float>(c->LoopDuration()) : 0.f;
}

float TweenHandle::Elapsed() const {
    auto c = Live();
    return c ? static_cast<float>(c->LoopElapsed()) : 0.f;
}

// --- TweenManager -------------------------------------------------------------------------

TweenManager::TweenManager(Engine& e) : engine_(e) {}

TweenManager::~TweenManager() = default;

TweenHandle TweenManager::Add(std::shared_ptr<detail::TweenCore> core) {
    core->log = &engine_.log();
    // Step skips cores stamped with the current frame, which gives the caller the rest of the
    // frame to set delay, loops and target.
    core->createdFrame = engine_.time().frameCount;
    // The handle must be made before the core is moved into the list, since the move leaves the
    // local pointer empty.
    TweenHandle h{std::weak_ptr<detail::TweenCore>(core)};
    active_.push_back(std::move(core));
    return h;
}

void TweenManager::Step() {
    const Time& tm = engine_.time();
    // Tweens added by callbacks land behind `n` and wait for the next frame anyway.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<detail::TweenCore> c = active_[i];  // callbacks may grow the list
        // Parts of a sequence are skipped because the sequence drives them; advancing them here
        // too would run them twice.
        if (c->Dead() || c->owner || c->createdFrame >= tm.frameCount) continue;
        // Tested before the playing flag, so a paused tween whose target is destroyed is removed
        // too.
        if (c->TargetGone()) {
            c->Kill();
            continue;
        }
        if (!c->playing) continue;
        const double dt = c->ignoreTimeScale ? tm.unscaledDeltaTime : tm.deltaTime;
        if (dt <= 0) continue;  // frozen: no advance, no callbacks
        c->GoTo(c->total + dt);
    }
    // Erasing waits until the loop is over, which keeps the indices valid while callbacks kill
    // tweens. Cores that joined a sequence leave the list here as well.
    std::erase_if(active_, [](const std::shared_ptr<detail::TweenCore>& c) { return c->Dead() || c->owner; });
}

TweenHandle TweenManager::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return detail::MakeValue<float>(*this, std::move(get), std::move(set), end, duration);
}

TweenHandle TweenManager::To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
    return detail::MakeValue<Vec3>(*this, std::move(get), std::move(set), end, duration);
}

TweenHandle TweenManager::To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
    return detail::MakeValue<Color>(*this, std::move(get), std::move(set), end, duration);
}

SequenceHandle TweenManager::Sequence() {
    auto c = std::make_shared<detail::SequenceCore>();
    // Taken before Add receives the pointer by move, after which c is empty.
    std::weak_ptr<detail::TweenCore> w = c;
    Add(std::move(c));
    return SequenceHandle(std::move(w));
}

void TweenManager::KillAll() {
    // The cores are only marked dead and the list keeps its length, so a callback can call this
    // while Step is walking it.
    for (auto& c : active_) c->Kill();
}

int TweenManager::ActiveCount() const {
    return static_cast<int>(std::count_if(active_.begin(), active_.end(),
                                          [](const auto& c) { return !c->Dead() && !c->owner && !c->TargetGone(); }));
}

void TweenManager::KillTweensOf(const Object* target) {
    if (!target) return;
    for (auto& c : active_) c->KillBoundTo(target);
}

// --- Transform shortcuts ------------------------------------------------------------------

TweenHandle DoMove(Transform& t, Vec3 world, float duration) {
    // The lambdas keep a Handle rather than the reference t, because the object may be destroyed
    // while the tween still exists. The getter then returns a neutral value and the setter does
    // nothing.
    Handle<GameObject> h(&t.gameObject());
    return t.gameObject()
        .engine()
        .tweens()
        .To([h] { return h ? h->transform().Position() : Vec3{}; },
            [h](Vec3 v) {
                if (h) h->transform().SetPosition(v);
            },
            world, duration)
        .SetTarget(&t.gameObject());
}

TweenHandle DoLocalMove(Transform& t, Vec3 local, float duration) {
    Handle<GameObject> h(&t.gameObject());
    return t.gameObject()
        .engine()
        .tweens()
        .To([h] { return h ? h->transform().LocalPosition() : Vec3{}; },
            [h](Vec3 v) {
                if (h) h->transform().SetLocalPosition(v);
            },
            local, duration)
        .SetTarget(&t.gameObject());
}

TweenHandle DoScale(Transform& t, Vec3 to, float duration) {
    Handle<GameObject> h(&t.gameObject());
    return t.gameObject()
        .engine()
        .tweens()
        .To(
            [h] {
                return h ? h->transform().LocalScale() : Vec3{1, 1, 1};
            },
            [h](Vec3 v) {
                if (h) h->transform().SetLocalScale(v);
            },
            to, duration)
        .SetTarget(&t.gameObject());
}

TweenHandle DoScale(Transform& t, float to, float duration) { return DoScale(t, Vec3{to, to, to}, duration); }

TweenHandle DoLocalPath(Transform& t, std::vector<Vec3> points, float duration, PathType type,
                        int subdivisionsPerSegment) {
    Engine& e = t.gameObject().engine();
    if (points.empty()) {
        e.log().Error("tween: DoLocalPath on '" + t.gameObject().Name() +
                      "' needs at least one point; nothing is animated");
        return {};
    }
    // CatmullRomCurve returns the raw points for steps below 1, which would turn the curve into
    // straight lines.
    if (subdivisionsPerSegment < 1) {
        e.log().Warning("tween: DoLocalPath needs at least 1 subdivision per segment; using 1");
        subdivisionsPerSegment = 1;
    }
    auto c = std::make_shared<detail::PathTween>();
    c->go = &t.gameObject();
    c->points = std::move(points);
    c->type = type;
    c->subdivisions = subdivisionsPerSegment;
    c->duration = detail::CheckedDuration(duration, e.log());
    return e.tweens().Add(c).SetTarget(&t.gameObject());
}

std::vector<Vec3> CatmullRomCurve(const std::vector<Vec3>& p, int steps, CurveEnds ends) {
    // Each segment is a cubic shaped by its two ends and their outer neighbours. Three points at
    // 10 steps give 21 results, with the given points at indices 0, 10 and 20.
    if (p.size() < 2 || steps < 1) return p;
    const size_t n = p.size();
    const bool mirrored = ends == CurveEnds::Mirrored;
    std::vector<Vec3> out;
    out.reserve((n - 1) * static_cast<size_t>(steps) + 1);
    out.push_back(p.front());
    for (size_t i = 0; i + 1 < n; ++i) {
        // The first and last segments lack a neighbour. For points 0 and 4, Mirrored supplies -4
        // and 8, which gives an even straight line with 1 at t = 0.25. Clamped repeats 0 and 4,
        // which starts slower, with 0.8125 at the same t.
        const Vec3 p0 = i > 0 ? p[i - 1] : mirrored ? p[0] * 2 - p[1] : p[0];
        const Vec3 p1 = p[i], p2 = p[i + 1];
        const Vec3 p3 = i + 2 < n ? p[i + 2] : mirrored ? p[n - 1] * 2 - p[n - 2] : p[n - 1];
        // Only inner points are computed: the segment's start was stored already, and its end is
        // copied below, free of rounding.
        for (int j = 1; j < steps; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(steps);
            const float t2 = t * t, t3 = t2 * t;
            out.push_back(
                (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                0.5f);
        }
        out.push_back(p2);  // exactly through every given point
    }
    return out;
}

}  // namespace platform
