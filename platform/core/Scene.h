#pragma once
// Scenes: a registry of scene builders by name, loads (immediate or spread over frames with
// progress), objects that survive loads, and the active-scene-change event.
//
// An asynchronous load reports progress up to 0.9 over `loadFrames` frames (frame step 1),
// then in the following frame replaces the scene: the old scene's objects are destroyed at
// once, the builder creates the new ones, the event fires with the old and new names, and
// progress becomes 1 with isDone set.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace platform {

class Engine;
class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

struct AsyncOperation {
    float progress = 0;  // 0..1
    bool isDone = false;
    bool failed = false;  // the scene name was not registered
    std::string sceneName;
    int framesLeft = 0;
    std::function<void()> completed;  // called once when done
};

class SceneManager {
public:
    explicit SceneManager(Engine& e) : engine_(e) {}
    using Builder = std::function<void(Engine&)>;

    void Register(const std::string& name, Builder b) { builders_[name] = std::move(b); }
    bool Has(const std::string& name) const { return builders_.count(name) != 0; }
    // Replaces the active scene now. Unknown name: logged error, false, nothing changes.
    bool LoadScene(const std::string& name);
    // Starts a load spread over frames. Unknown name: logged error; the operation is done
    // and failed at once.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    const std::string& ActiveSceneName() const;

    // (old name, new name)
    Event<const std::string&, const std::string&> activeSceneChanged;
    int loadFrames = 5;

    void Poll();  // frame step 1: advances pending loads

private:
    void Activate(const std::string& name);
    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::vector<std::shared_ptr<AsyncOperation>> pending_;
};

}  // namespace platform
