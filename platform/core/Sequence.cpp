// Sequences: parts placed on one timeline and driven by it.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/TweenCore.h"

namespace platform {
namespace detail {

// Parts can be changed only until begun is set, by the first GoTo past the delay or by Complete.
// Rewind leaves begun set, so a restarted sequence still refuses edits.
bool SequenceCore::CanEdit(const char* what) const {
    if (Dead()) return false;
    if (begun) {
        if (log) log->Warning(std::string("tween sequence: cannot ") + what + " once the sequence has started");
        return false;
    }
    return true;
}

// Keeps parts_ sorted by start, which lets Sweep stop at the first part that lies ahead.
// upper_bound puts a part behind those with an equal start, so they run in the order added.
void SequenceCore::Place(Part p) {
    auto it =
        std::upper_bound(parts_.begin(), parts_.end(), p.start, [](double s, const Part& q) { return s < q.start; });
    parts_.insert(it, std::move(p));
}

static double CheckedTime(double at, Log* log) {
    if (at >= 0) return at;
    if (log) log->Warning("tween sequence: time " + std::to_string(at) + " is negative or not a number; using 0");
    return 0;
}

bool SequenceCore::AddTween(double at, const std::shared_ptr<TweenCore>& t, bool isAppend) {
    if (!CanEdit("add a tween")) return false;
    auto refuse = [this](const char* why) {
        if (log) log->Warning(std::string("tween sequence: ") + why + "; it runs on its own");
        return false;
    };
    if (!t || t->Dead()) {
        if (log) log->Warning("tween sequence: cannot add an empty tween");
        return false;
    }
    // These checks come before the first change to t, so a refused tween keeps its settings and
    // its manager goes on driving it.
    if (t->owner) return refuse("the tween is already part of a sequence");
    // Walks up the owners: if A holds B, adding A to B would close a ring in which the two drive
    // each other without end.
    for (const TweenCore* s = this; s; s = s->owner)
        if (s == t.get()) return refuse("a sequence cannot contain itself");
    if (t->begun) return refuse("the tween has already started");
    if (t->loops < 0) {
        if (log) log->Warning("tween sequence: a tween that loops forever plays once inside a sequence");
        t->loops = 1;
    }
    at = CheckedTime(at, log);
    // From here TweenManager::Step skips the tween and drops it from its list; the pointer in the
    // part keeps it alive.
    t->owner = this;
    t->total = 0;
    Part p;
    p.start = at;
    p.end = at + t->Span();
    p.tween = t;
    duration_ = std::max(duration_, p.end);
    if (isAppend) lastAppendStart_ = at;
    Place(std::move(p));
    return true;
}

// A callback is a part of zero length. It leaves lastAppendStart_ alone, so a later Join still
// lines up with the last appended tween.
bool SequenceCore::AddCallback(double at, std::function<void()> f) {
    if (!CanEdit("add a callback")) return false;
    if (!f) {
        if (log) log->Warning("tween sequence: cannot add an empty callback");
        return false;
    }
    Part p;
    p.start = p.end = CheckedTime(at, log);
    p.callback = std::move(f);
    duration_ = std::max(duration_, p.start);
    Place(std::move(p));
    return true;
}

bool SequenceCore::AddInterval(double seconds) {
    if (!CanEdit("add an interval")) return false;
    duration_ += CheckedTime(seconds, log);
    return true;
}

// newTotal is the whole time since the start, delay included, not a step. With length 2, 3 loops,
// no delay and newTotal 5, the result is loop 2 at position 1; coming from loop 0, the timeline is
// first swept to 2 twice, so callbacks of the loops passed over still fire.
void SequenceCore::GoTo(double newTotal) {
    if (Dead()) return;
    const uint32_t e = epoch;
    total = newTotal;
    if (total < delay - kEpsilon) return;
    begun = true;
    const double t = std::max(0.0, total - delay);
    const bool forever = loops < 0;
    int64_t loop;
    double pos;
    bool last = false;
    if (duration_ <= kEpsilon) {
        loop = loop_;
        pos = duration_;
        last = !forever;
    } else if (!forever && t >= duration_ * loops - kEpsilon) {
        // Without this case a total of 6 in that example would open a fourth loop at position 0.
        loop = loops - 1;
        pos = duration_;
        last = true;
    } else {
        loop = static_cast<int64_t>(std::floor((t + kEpsilon) / duration_));
        // The kEpsilon above may choose the next loop slightly early, which would make the
        // position negative.
        pos = std::max(0.0, t - duration_ * static_cast<double>(loop));
    }
    while (loop_ < loop) {
        Sweep(duration_);
        // A callback may have rewound the sequence, which raises epoch; the rest of this step must
        // then not touch the new state.
        if (Interrupted(e)) return;
        ++loop_;
        RewindParts();
    }
    Sweep(std::min(pos, duration_));
    if (Interrupted(e)) return;
    FireUpdate();
    if (last && !Interrupted(e)) Finish();
}

// Moves the timeline from pos_ to `to` within one loop. At every time a part ends or a callback
// is due, and at `to`, the parts are visited in order of start, so effects happen in time order.
void SequenceCore::Sweep(double to) {
    const uint32_t e = epoch;
    const double from = pos_;
    to = std::max(from, to);
    std::vector<double> times;
    for (const Part& p : parts_) {
        if (p.start > to + kEpsilon) break;
        if (p.done) continue;
        // From 0.4 to 1, with a tween ending at 0.5 and a callback at 0.7, the stops are 0.5, 0.7
        // and 1.
        if (!p.tween || p.end <= to + kEpsilon) times.push_back(std::clamp(p.end, from, to));
    }
    times.push_back(to);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    for (double t : times) {
        pos_ = t;
        // Parts are never added once the sequence has begun, so indices stay valid.
        for (size_t i = 0; i < parts_.size(); ++i) {
            Part& p = parts_[i];
            if (p.start > t + kEpsilon) break;
            if (p.done) continue;
            if (!p.tween) {
                // Marked first, so a callback that completes the sequence doesn't fire itself
                // again in the nested Sweep.
                p.done = true;
                auto f = p.callback;
                f();
                if (Interrupted(e)) return;
                continue;
            }
            std::shared_ptr<TweenCore> c = p.tween;
            if (c->Dead() || c->TargetGone()) {
                if (!c->Dead()) c->Kill();
                p.done = true;
                continue;
            }
            // A running part moves when it ends and at the end of the sweep, so it sees one
            // update per frame and begins (reads its start value) after every earlier event.
            const bool ends = t >= p.end - kEpsilon;
            if (!ends && t != to) continue;
            c->GoTo(ends ? p.end - p.start : std::max(0.0, t - p.start));
            if (Interrupted(e)) return;
            if (c->Dead()) p.done = true;
        }
    }
}

// Plays out only the current loop and skips the loops still to come; callbacks not yet reached in
// it do fire. completing stops a callback from entering here again.
void SequenceCore::Complete() {
    if (Dead() || completing) return;
    completing = true;
    const uint32_t e = epoch;
    begun = true;
    Sweep(duration_);
    if (Interrupted(e)) return;
    FireUpdate();
    if (!Interrupted(e)) Finish();
}

void SequenceCore::RewindParts() {
    // Latest first, so the earliest part's start value is the one left showing.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
        // A rewind clears completed but not killed, so a killed part stays out of later loops.
        if (it->tween && it->tween->killed) {
            it->done = true;
            continue;
        }
        it->done = false;
        if (it->tween) it->tween->Rewind();
    }
    pos_ = 0;
}

void SequenceCore::Rewind() {
    ++epoch;
    total = 0;
    loop_ = 0;
    completed = false;
    completing = false;
    RewindParts();
}

void SequenceCore::Kill() {
    killed = true;
    for (Part& p : parts_)
        if (p.tween) p.tween->Kill();
}

// Parts are no longer in the manager's list, so the sequence has to pass the request down to them.
void SequenceCore::KillBoundTo(const Object* t) {
    if (hasTarget && target == t) {
        Kill();
        return;
    }
    for (Part& p : parts_)
        if (p.tween) p.tween->KillBoundTo(t);
}

}  // namespace detail

// --- SequenceHandle -----------------------------------------------------------------------

namespace {
detail::SequenceCore* AsSequence(const std::shared_ptr<detail::TweenCore>& c) {
    // The raw pointer is valid only while the caller holds c, which is why each method below keeps
    // its Lock() result in a local.
    return c && !c->Dead() && c->IsSequence() ? static_cast<detail::SequenceCore*>(c.get()) : nullptr;
}
}  // namespace

SequenceHandle& SequenceHandle::Append(TweenHandle t) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddTween(s->Duration(), t.Lock(), true);
    return *this;
}

SequenceHandle& SequenceHandle::Insert(float atTime, TweenHandle t) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddTween(atTime, t.Lock(), false);
    return *this;
}

// Doesn't count as an append, so several joins in a row share the start of the same tween.
SequenceHandle& SequenceHandle::Join(TweenHandle t) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddTween(s->LastAppendStart(), t.Lock(), false);
    return *this;
}

SequenceHandle& SequenceHandle::AppendInterval(float seconds) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddInterval(seconds);
    return *this;
}

SequenceHandle& SequenceHandle::AppendCallback(std::function<void()> f) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddCallback(s->Duration(), std::move(f));
    return *this;
}

SequenceHandle& SequenceHandle::InsertCallback(float atTime, std::function<void()> f) {
    auto c = Lock();
    if (auto* s = AsSequence(c)) s->AddCallback(atTime, std::move(f));
    return *this;
}

}  // namespace platform
