#pragma once
// Routines: C++20 coroutines owned by a component.
//
//   Routine GameManager::WaitLoadData() {
//       co_await WaitUntil([] { return DymamicDataManager::Ins != nullptr; });
//       CreateLevel(1);
//   }
//   StartRoutine(WaitLoadData());
//
// Timing (frame N is the frame in which the routine suspends):
//
//   wait                  | resumes
//   ----------------------+-----------------------------------------------------------------
//   NextFrame()           | routine step of frame N+1
//   WaitSeconds(s)        | routine step of the first frame after N whose game clock has
//                         | reached the clock at suspension + s (at least one frame)
//   WaitRealSeconds(s)    | the same on the real clock
//   WaitUntil(cond)       | at once if cond() is already true (no frame spent); otherwise the
//                         | routine step of the first frame after N in which cond() is true
//   co_await Routine      | runs the inner routine at once up to its first wait; resumes as
//                         | soon as it ends, in the same step
//   co_await handle       | as soon as that routine ends (at once if it already has)
//
// Routines resume in the order they were started. StartRoutine runs the body at once up to
// the first wait. Stopping a routine destroys its frame (its locals), also stopping an inner
// routine it awaits; a routine waiting on a handle that is stopped keeps waiting.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Handle.h"

namespace platform {

class Component;
class Engine;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using handle_type = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(handle_type h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    handle_type Release() {
        auto h = h_;
        h_ = nullptr;
        return h;
    }

    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    handle_type h_;
};

// Stoppable reference to a started routine; empty when the start failed.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
    // True while the routine has neither ended nor been stopped.
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return !s_.expired(); }

    struct Awaiter;
    Awaiter operator co_await() const;

private:
    friend struct Awaiter;
    std::weak_ptr<RoutineState> s_;
};

enum class WaitKind { None, Frame, GameTime, RealTime, Condition, Routine };

struct RoutineState {
    Routine::handle_type handle;
    Handle<Component> owner;
    Engine* engine = nullptr;
    WaitKind wait = WaitKind::None;
    int64_t suspendedFrame = 0;
    double until = 0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> innerChild;  // inner routine awaited with co_await Routine
    std::vector<std::weak_ptr<RoutineState>> waiters;
    bool done = false;
    bool stopped = false;
    int running = 0;  // resume calls on the stack
};

// The engine's list of routines, stepped once per frame (frame step 4).
class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& e) : engine_(e) {}
    ~RoutineScheduler();
    // Registers and runs the body up to its first wait. Returns the state (done when it ran
    // to completion at once).
    std::shared_ptr<RoutineState> Launch(Routine::handle_type h, Component* owner);
    void Step();
    void Stop(RoutineState& s);
    void StopAllOf(const Component* owner);
    size_t Count() const;

    void Resume(RoutineState& s);
    // The shared state of a routine in the list (for waiters).
    std::weak_ptr<RoutineState> Find(const RoutineState* s) const;

private:
    void AfterResume(RoutineState& s);
    void Finish(RoutineState& s);
    void DestroyFrame(RoutineState& s);
    Engine& engine_;
    std::vector<std::shared_ptr<RoutineState>> list_;
};

// --- awaitables -------------------------------------------------------------------------

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> condition;
    bool await_ready() const { return kind == WaitKind::Condition && condition && condition(); }
    void await_suspend(Routine::handle_type h) const;
    void await_resume() const {}
};

inline WaitAwaiter NextFrame() { return {WaitKind::Frame, 0, nullptr}; }
inline WaitAwaiter WaitSeconds(double s) { return {WaitKind::GameTime, s, nullptr}; }
inline WaitAwaiter WaitRealSeconds(double s) { return {WaitKind::RealTime, s, nullptr}; }
// GCC 12 destroys a closure object created inside a co_await expression a second time when the
// routine is later destroyed at another wait. A condition that owns something (a shared_ptr,
// a Handle, a std::function) must therefore be named before the co_await:
//     auto loaded = [state] { return state->done; };
//     co_await WaitUntil(loaded);
// A closure that holds only pointers and numbers may be written in place.
template <class F>
WaitAwaiter WaitUntil(F&& cond) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name a condition that owns state before co_await (see the note above WaitUntil)");
    return {WaitKind::Condition, 0, std::function<bool()>(std::forward<F>(cond))};
}
template <class F>
WaitAwaiter WaitWhile(F&& cond) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name a condition that owns state before co_await (see the note above WaitUntil)");
    std::function<bool()> c(std::forward<F>(cond));
    return {WaitKind::Condition, 0, [c = std::move(c)] { return !c(); }};
}

struct Routine::Awaiter {
    Routine::handle_type child;
    bool await_ready() const { return !child; }
    bool await_suspend(Routine::handle_type parent);
    void await_resume() const {}
};

struct RoutineHandle::Awaiter {
    std::weak_ptr<RoutineState> target;
    bool await_ready() const;
    void await_suspend(Routine::handle_type parent) const;
    void await_resume() const {}
};

}  // namespace platform
