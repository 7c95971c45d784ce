/*
 * Turns changes of a component's enabled flag and its object's active state into paired lifecycle
 * callbacks, and ties its routines to the engine. Each flag is set before its callback runs, so a
 * nested call made from inside the callback does not deliver it twice.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"

namespace platform {

Transform& Component::transform() const { return gameObject_->transform(); }
Engine& Component::engine() const { return gameObject_->engine(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy(); }

void Component::NotifyActivated() {
    if (!gameObject_->ActiveInHierarchy()) return;
    if (!awoken_) {
        awoken_ = true;
        Awake();
    }
    // Awake may have disabled the component or deactivated its object, so both are checked again.
    if (enabled_ && !callbackEnabled_ && gameObject_->ActiveInHierarchy()) {
        callbackEnabled_ = true;
        OnEnable();
        if (!started_) engine().QueueStart(*this);
    }
}

void Component::NotifyDeactivated() {
    if (callbackEnabled_) {
        callbackEnabled_ = false;
        OnDisable();
    }
    engine().routines().StopAllOf(this);
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!gameObject_->ActiveInHierarchy()) return;
    if (on) {
        NotifyActivated();
    } else if (callbackEnabled_) {
        // Unlike NotifyDeactivated, this leaves the routines running.
        callbackEnabled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    if (!gameObject_->ActiveInHierarchy()) {
        engine().log().Error("Routine couldn't be started because the game object '" + gameObject_->Name() +
                             "' is inactive!");
        // The handle was released from the Routine and will not be launched, so it is destroyed
        // here.
        h.destroy();
        return {};
    }
    auto state = engine().routines().Launch(h, this);
    return RoutineHandle(state);
}

void Component::StopAllRoutines() { engine().routines().StopAllOf(this); }

}  // namespace platform
