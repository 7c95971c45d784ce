#pragma once
// The engine: one per game (or per test), owning the scenes, clocks, log, random numbers,
// routines, tweens and the services the other rooms register. No engine state is global, so
// two engines can run side by side.
//
// One frame (Step), in this order:
//   1. poll: job slices (browser only), services' OnPoll (input, web, ads ...), then pending
//      scene loads
//   2. Start of components that became active and enabled since the last frame, in order
//   3. Update of every active, enabled, started component, in scene order
//   4. routines whose wait is over resume, in the order they were started
//   5. tweens and sequences advance and fire their callbacks
//   6. render: services' OnRender
//   7. objects marked for destruction are destroyed; services' OnEndOfFrame (asset release)
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Tween.h"

namespace platform {

// A service of a room (input, physics, store, ...) hooked into the frame.
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void OnPoll() {}
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
};

// Layer names: 0 "Default" and 5 "UI" exist; others are added by name.
class Layers {
public:
    Layers();
    // Index of a named layer, or -1.
    int NameToLayer(const std::string& name) const;
    std::string LayerToName(int layer) const;
    // Adds a layer at the first free index (or returns the existing one); -1 when full.
    int Add(const std::string& name);
    // Bit mask of the named layers; unknown names add nothing.
    int GetMask(std::initializer_list<std::string> names) const;

private:
    std::string names_[32];
};

// Component types by name, so prefabs and settings files can create them.
class ComponentTypes {
public:
    using Factory = std::function<Component*(GameObject&)>;
    template <class T>
    void Register(const std::string& name) {
        factories_[name] = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        names_[std::type_index(typeid(T))] = name;
    }
    // Adds a component of the named type; nullptr when the name is unknown.
    Component* Create(const std::string& name, GameObject& go) const;
    // Registered name of a component's dynamic type, or "".
    std::string NameOf(const Component& c) const;
    bool Has(const std::string& name) const { return factories_.count(name) != 0; }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::type_index, std::string> names_;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame whose real duration was `realDelta` seconds.
    void Step(float realDelta);

    // Creates an active object under `parent` (nullptr: a root of the active scene).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Marks for destruction at the end of the frame (step 7).
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Destroys at once; for tools and scene teardown, not for game code in a frame.
    void DestroyImmediate(GameObject* go);
    void DestroyImmediate(Component* c);
    // Moves a root object into the set that survives scene loads.
    void DontDestroyOnLoad(GameObject* go);

    // Calls OnApplicationFocus on every active, enabled component.
    void DispatchFocus(bool hasFocus);

    const Time& time() const { return time_; }
    Time& MutableTime() { return time_; }
    void SetTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }

    Log& log() { return log_; }
    // Work off the frame (see Jobs.h); outlives every component and service.
    Jobs& jobs() { return *jobs_; }
    // Replaces the job runner (tests choose slices or threads); only while no job runs.
    void UseJobs(Jobs::Mode mode);
    Random& random() { return random_; }
    SceneManager& scenes() { return scenes_; }
    RoutineScheduler& routines() { return routines_; }
    TweenManager& tweens() { return *tweens_; }
    Layers& layers() { return layers_; }
    ComponentTypes& componentTypes() { return types_; }

    // Screen size in pixels (the window's drawable size, or the design size headless).
    int screenWidth = 720;
    int screenHeight = 1280;

    Scene& ActiveScene() { return *activeScene_; }
    Scene& PersistentScene() { return persistent_; }
    // Calls f for every object of the active and the persistent scene, depth-first.
    void ForEachObject(const std::function<void(GameObject&)>& f);

    // Services --------------------------------------------------------------------------
    template <class T>
    T* FindService() {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The service of type T; creates it from the engine on first use when T allows that.
    template <class T>
    T& Service() {
        if (T* t = FindService<T>()) return *t;
        if constexpr (std::is_constructible_v<T, Engine&>) {
            return SetService<T>(std::make_unique<T>(*this));
        } else {
            assert(false && "service not set: call Engine::SetService first");
            std::abort();
        }
    }
    template <class T>
    T& SetService(std::unique_ptr<T> s) {
        T* raw = s.get();
        RemoveService(std::type_index(typeid(T)));
        services_[std::type_index(typeid(T))] = raw;
        owned_.push_back({std::type_index(typeid(T)), std::unique_ptr<void, void (*)(void*)>(
                                                          s.release(), [](void* p) { delete static_cast<T*>(p); })});
        if constexpr (std::is_base_of_v<EngineService, T>) hooks_.push_back({std::type_index(typeid(T)), raw});
        return *raw;
    }

    // Set while a scene is being replaced, so nothing lands in the dying scene.
    bool IsLoadingScene() const { return loadingScene_; }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    void RemoveService(std::type_index t);
    void QueueStart(Component& c);
    void RunStarts();
    void RunUpdates();
    void DestroyMarked();
    void ReplaceScene(const std::string& name, const std::function<void(Engine&)>& build);
    void DestroyNow(GameObject* go);
    void DestroyNow(Component* c);
    void CollectUpdates(GameObject& go, std::vector<Handle<Component>>& out);

    // First, so it is destroyed last: components and services stop their jobs as they go.
    std::unique_ptr<Jobs> jobs_ = std::make_unique<Jobs>();
    Time time_;
    Log log_;
    Random random_;
    Layers layers_;
    ComponentTypes types_;
    RoutineScheduler routines_{*this};
    SceneManager scenes_{*this};
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Scene> activeScene_;
    Scene persistent_{"DontDestroyOnLoad"};
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Handle<GameObject>> destroyObjects_;
    std::vector<Handle<Component>> destroyComponents_;
    std::vector<Handle<Component>> updateScratch_;
    std::map<std::type_index, void*> services_;
    struct Owned {
        std::type_index type;
        std::unique_ptr<void, void (*)(void*)> ptr;
    };
    std::vector<Owned> owned_;
    std::vector<std::pair<std::type_index, EngineService*>> hooks_;
    bool loadingScene_ = false;
};

}  // namespace platform
