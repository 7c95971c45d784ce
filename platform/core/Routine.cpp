/*
 * Runs coroutines for the engine. Launch starts a body at once, and each co_await that suspends
 * records what it waits for in the RoutineState behind the promise. Step resumes frame, time and
 * condition waits that are ready, in list order; waits on another routine are woken by Finish
 * through the waiters list instead. The scheduler's list keeps states alive, while handles and
 * waiters refer to them weakly.
 */
#include "platform/core/Routine.h"

#include <exception>

#include "platform/core/Engine.h"

namespace platform {

// Returning from here takes the coroutine to its final suspend, so it counts as done and its
// waiters resume as after a normal end.
void Routine::promise_type::unhandled_exception() {
    // Nothing may throw across the frame loop: log and end the routine.
    if (!state || !state->engine) return;
    try {
        throw;
    } catch (const std::exception& e) {
        state->engine->log().Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        state->engine->log().Error("routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{Release()}; }

bool RoutineHandle::IsRunning() const {
    auto s = s_.lock();
    return s && !s->done && !s->stopped;
}

void RoutineHandle::Stop() {
    if (auto s = s_.lock()) s->engine->routines().Stop(*s);
}

RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{s_}; }

bool RoutineHandle::Awaiter::await_ready() const {
    auto s = target.lock();
    return !s || s->done;
}

void RoutineHandle::Awaiter::await_suspend(Routine::handle_type parent) const {
    RoutineState* ps = parent.promise().state;
    auto s = target.lock();
    ps->wait = WaitKind::Routine;
    ps->suspendedFrame = ps->engine->time().frameCount;
    if (s) {
        // Find our own shared state through the scheduler-held pointer of the target's list.
        s->waiters.push_back(ps->engine->routines().Find(ps));
    }
}

void WaitAwaiter::await_suspend(Routine::handle_type h) const {
    RoutineState* s = h.promise().state;
    const Time& t = s->engine->time();
    s->wait = kind;
    s->suspendedFrame = t.frameCount;
    if (kind == WaitKind::GameTime) s->until = t.time + seconds;
    if (kind == WaitKind::RealTime) s->until = t.realtime + seconds;
    if (kind == WaitKind::Condition) s->condition = condition;
}

bool Routine::Awaiter::await_suspend(Routine::handle_type parent) {
    RoutineState* ps = parent.promise().state;
    RoutineScheduler& sched = ps->engine->routines();
    auto child_state = sched.Launch(child, ps->owner.Get());
    child = nullptr;  // the scheduler owns the frame now
    // Launch ran the child to its first wait or to its end. If it ended, its waiters list was
    // still empty and nothing would wake the parent later, so false lets the parent carry on at
    // once.
    if (child_state->done || child_state->stopped) return false;
    ps->wait = WaitKind::Routine;
    ps->suspendedFrame = ps->engine->time().frameCount;
    ps->innerChild = child_state;
    child_state->waiters.push_back(sched.Find(ps));
    return true;
}

// --- scheduler ---------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : list_) DestroyFrame(*s);
}

std::weak_ptr<RoutineState> RoutineScheduler::Find(const RoutineState* s) const {
    for (auto& p : list_)
        if (p.get() == s) return p;
    return {};
}

std::shared_ptr<RoutineState> RoutineScheduler::Launch(Routine::handle_type h, Component* owner) {
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = owner;
    s->engine = &engine_;
    // Set before Resume because the awaiters read promise().state. The list entry must exist by
    // then too, since Find looks states up there.
    h.promise().state = s.get();
    list_.push_back(s);
    Resume(*s);
    return s;
}

void RoutineScheduler::Resume(RoutineState& s) {
    if (s.done || s.stopped || !s.handle) return;
    s.wait = WaitKind::None;
    s.condition = nullptr;
    s.innerChild.reset();
    // DestroyFrame does nothing while running is above zero. A body that stops itself sets stopped
    // with running at 1, and AfterResume destroys the frame once control is back here and the
    // count is 0.
    ++s.running;
    s.handle.resume();
    --s.running;
    AfterResume(s);
}

void RoutineScheduler::AfterResume(RoutineState& s) {
    if (s.stopped) {
        if (s.running == 0) DestroyFrame(s);
        return;
    }
    if (s.handle && s.handle.done()) Finish(s);
}

void RoutineScheduler::Finish(RoutineState& s) {
    s.done = true;
    DestroyFrame(s);
    // Taken out of s first, so resumed waiters can't change the list being walked. Expired waiters
    // and those no longer waiting on a routine are skipped.
    auto waiters = std::move(s.waiters);
    for (auto& w : waiters)
        if (auto p = w.lock(); p && p->wait == WaitKind::Routine) Resume(*p);
}

void RoutineScheduler::DestroyFrame(RoutineState& s) {
    if (s.handle && s.running == 0) {
        // The member is cleared first: destroying the frame runs the destructors of its locals,
        // and one that leads back here must find no handle to destroy again.
        auto h = s.handle;
        s.handle = nullptr;
        h.destroy();
    }
}

void RoutineScheduler::Stop(RoutineState& s) {
    if (s.done || s.stopped) return;
    s.stopped = true;
    s.condition = nullptr;
    if (auto inner = s.innerChild) Stop(*inner);
    DestroyFrame(s);
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    for (size_t i = 0; i < list_.size(); ++i) {
        auto s = list_[i];
        if (!s->done && !s->stopped && s->owner.Get() == owner) Stop(*s);
    }
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& s : list_)
        if (!s->done && !s->stopped) ++n;
    return n;
}

void RoutineScheduler::Step() {
    const Time& t = engine_.time();
    // Routines started during this step suspended in this frame and are not ready yet.
    for (size_t i = 0; i < list_.size(); ++i) {
        // Uses an index and a copied pointer, because Resume can launch routines and so reallocate
        // list_.
        auto s = list_[i];
        if (s->done || s->stopped) continue;
        if (!s->owner) {  // its component is gone
            Stop(*s);
            continue;
        }
        if (s->suspendedFrame >= t.frameCount) continue;
        // Allows for rounding in the clock: ten additions of 0.1 give 0.9999999999999999, which
        // would miss an until of 1.0 by a frame.
        constexpr double eps = 1e-9;
        bool ready = false;
        switch (s->wait) {
            case WaitKind::Frame:
                ready = true;
                break;
            case WaitKind::GameTime:
                ready = t.time + eps >= s->until;
                break;
            case WaitKind::RealTime:
                ready = t.realtime + eps >= s->until;
                break;
            case WaitKind::Condition:
                ready = !s->condition || s->condition();
                break;
            case WaitKind::Routine:
                break;
            case WaitKind::None:
                break;
        }
        if (ready) Resume(*s);
    }
    std::erase_if(list_, [](const auto& s) { return (s->done || s->stopped) && s->running == 0 && !s->handle; });
}

}  // namespace platform
