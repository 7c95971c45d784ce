#pragma once
// Components: behaviour attached to a GameObject. The engine calls, in this order of a
// component's life:
//
//   Awake      once, the first time its object is active in the hierarchy
//   OnEnable   each time it becomes active and enabled (right after Awake the first time)
//   Start      once, in the frame after it first became active and enabled, before Update
//   Update     every frame while active and enabled, after Start
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  when destroyed (end of frame, or at once for DestroyImmediate), if it woke
//
// A component created on an active object during a frame is woken and enabled at once.
// Routines (StartRoutine) belong to the component: they end when it is destroyed or its object
// is deactivated; disabling the component alone leaves them running.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace platform {

class Engine;
class GameObject;
class Transform;
class SettingsReader;
class SettingsWriter;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Engine& engine() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Active in the hierarchy and enabled.
    bool IsActiveAndEnabled() const;

    // Starts a routine: runs it at once up to its first wait. On an inactive object it starts
    // nothing, logs an error and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;

    // Settings: read from a prefab or scene settings file, and written back by tools.
    virtual void LoadSettings(const SettingsReader&) {}
    virtual void SaveSettings(SettingsWriter&) const {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // App focus gained (true) or lost (false); sent to active, enabled components.
    virtual void OnApplicationFocus(bool) {}

    bool WasAwoken() const { return awoken_; }
    void NotifyDeactivatedForDestroy() { NotifyDeactivated(); }  // engine use only

private:
    friend class GameObject;
    friend class Engine;
    void NotifyActivated();    // its object became active in the hierarchy
    void NotifyDeactivated();  // its object stopped being active in the hierarchy
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool callbackEnabled_ = false;  // OnEnable delivered without a matching OnDisable
    bool markedForDestroy_ = false;
    int64_t startQueuedFrame_ = 0;
};

}  // namespace platform

#include "platform/core/GameObject.h"

template <class T>
T* platform::Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
