/*
 * Drives the game frame by frame and owns its object trees, one under the active scene and one
 * under the persistent scene that outlives scene changes. Step advances the clock, then runs
 * polls, starts, updates, routines, tweens, rendering and queued destruction in a fixed order.
 * Destroy only marks and queues, while DestroyNow tears down at once. Since callbacks may destroy
 * other objects, the passes over components hold handles and check them before each call.
 */
#include "platform/core/Engine.h"

#include <algorithm>

namespace platform {

namespace {
// Without threads, work off the frame gets this much of each frame (a quarter of one at 60 Hz).
constexpr double kJobSliceSeconds = 0.004;
}  // namespace

Layers::Layers() {
    names_[0] = "Default";
    names_[5] = "UI";
}

int Layers::NameToLayer(const std::string& name) const {
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && names_[i] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) const { return layer >= 0 && layer < 32 ? names_[layer] : std::string(); }

// A known name gives its existing index, so adding it twice takes one slot. New names go to the
// first free slot from 8 up; -1 when none is left.
int Layers::Add(const std::string& name) {
    if (int i = NameToLayer(name); i >= 0) return i;
    for (int i = 8; i < 32; ++i)
        if (names_[i].empty()) {
            names_[i] = name;
            return i;
        }
    return -1;
}

// Unknown names add no bit. With the built-in names, {"Default", "UI"} gives 1 | 32 = 33.
int Layers::GetMask(std::initializer_list<std::string> names) const {
    int mask = 0;
    for (auto& n : names)
        if (int i = NameToLayer(n); i >= 0) mask |= 1 << i;
    return mask;
}

Component* ComponentTypes::Create(const std::string& name, GameObject& go) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second(go);
}

// typeid on a reference gives the object's dynamic type, so a component is found by its own class,
// not by a base class.
std::string ComponentTypes::NameOf(const Component& c) const {
    auto it = names_.find(std::type_index(typeid(c)));
    return it == names_.end() ? std::string() : it->second;
}

Engine::Engine() : tweens_(std::make_unique<TweenManager>(*this)), activeScene_(std::make_unique<Scene>("")) {}

Engine::~Engine() {
    // Tear the scenes down with their callbacks while every service still exists.
    while (!activeScene_->roots_.empty()) DestroyNow(activeScene_->roots_.back().get());
    while (!persistent_.roots_.empty()) DestroyNow(persistent_.roots_.back().get());
    // The OnDestroy callbacks above may still use tweens, so these go after the scenes. The hooks
    // are dropped before the services they belong to.
    tweens_.reset();
    hooks_.clear();
    while (!owned_.empty()) owned_.pop_back();  // newest service first
}

void Engine::RemoveService(std::type_index t) {
    services_.erase(t);
    std::erase_if(hooks_, [&](const auto& h) { return h.first == t; });
    std::erase_if(owned_, [&](const Owned& o) { return o.type == t; });
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> go(new GameObject(*this, std::move(name)));
    GameObject* raw = go.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(go));
    } else {
        raw->scene_ = activeScene_.get();
        activeScene_->roots_.push_back(std::move(go));
    }
    // Only once the object is linked in, because being active in the hierarchy depends on its
    // ancestors.
    raw->RefreshActive();
    return raw;
}

// The object stays usable until DestroyMarked runs late in the frame. The mark makes a second call
// do nothing, and the queued handle goes empty if the object is destroyed earlier.
void Engine::Destroy(GameObject* go) {
    if (!go || go->markedForDestroy_) return;
    go->markedForDestroy_ = true;
    destroyObjects_.emplace_back(go);
}

void Engine::Destroy(Component* c) {
    if (!c || c->markedForDestroy_) return;
    c->markedForDestroy_ = true;
    destroyComponents_.emplace_back(c);
}

void Engine::DestroyImmediate(GameObject* go) {
    if (go) DestroyNow(go);
}

void Engine::DestroyImmediate(Component* c) {
    if (c) DestroyNow(c);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    GameObject* root = go;
    while (root->parent_) root = root->parent_;
    if (root != go) log_.Warning("DontDestroyOnLoad only works for root objects; keeping '" + root->Name() + "'");
    if (root->scene_ == &persistent_) return;
    // `me` owns the tree between the two root lists; dropping it here would delete the object.
    auto me = root->DetachFromParent();
    root->scene_ = &persistent_;
    persistent_.roots_.push_back(std::move(me));
}

static void CallDisable(GameObject& go, std::vector<Component*>& awoken) {
    // Indexed, with the size read again each round, because OnDisable may add components and move
    // the list's storage.
    for (size_t i = 0; i < go.Components().size(); ++i) {
        Component* c = go.Components()[i].get();
        c->NotifyDeactivatedForDestroy();
        if (c->WasAwoken()) awoken.push_back(c);
    }
    for (int i = 0; i < go.ChildCount(); ++i) CallDisable(*go.Child(i), awoken);
}

// Works in three passes: OnDisable through the whole tree, parents before children, then OnDestroy
// for the components that woke, then deletion. Every OnDisable in the tree has therefore run
// before the first OnDestroy.
void Engine::DestroyNow(GameObject* go) {
    Handle<GameObject> h(go);
    std::vector<Component*> awoken;
    CallDisable(*go, awoken);
    std::vector<Handle<Component>> handles(awoken.begin(), awoken.end());
    for (auto& c : handles)
        if (c) c->OnDestroy();
    if (!h) return;  // a callback destroyed it already
    auto owned = go->DetachFromParent();
    owned.reset();
}

void Engine::DestroyNow(Component* c) {
    Handle<Component> h(c);
    c->NotifyDeactivatedForDestroy();
    if (h && c->WasAwoken()) c->OnDestroy();
    if (!h) return;
    auto& list = c->gameObject_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Moved out before the erase, so the component's destructor runs at the end of this
            // block, when the list is whole again.
            auto owned = std::move(*it);
            list.erase(it);
            break;
        }
}

void Engine::QueueStart(Component& c) {
    if (c.startQueued_) return;
    c.startQueued_ = true;
    c.startQueuedFrame_ = time_.frameCount;
    pendingStart_.emplace_back(&c);
}

void Engine::RunStarts() {
    // Only components queued before this frame start now; the rest wait for the next frame.
    std::vector<Handle<Component>> ready;
    std::vector<Handle<Component>> later;
    for (auto& h : pendingStart_) {
        Component* c = h.Get();
        if (!c) continue;
        (c->startQueuedFrame_ < time_.frameCount ? ready : later).push_back(h);
    }
    // Replaced before any Start runs, so components queued by a Start land in the new list. Step
    // raises frameCount first: one queued during frame 10, even in a poll, starts in frame 11.
    pendingStart_ = std::move(later);
    for (auto& h : ready) {
        Component* c = h.Get();
        if (!c) continue;
        // Cleared even when the component is inactive now and gets no Start, so that it can be
        // queued again later.
        c->startQueued_ = false;
        if (!c->started_ && c->IsActiveAndEnabled()) {
            // Set before the call, so a Start that queues its own component again does not run
            // twice.
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::CollectUpdates(GameObject& go, std::vector<Handle<Component>>& out) {
    if (!go.ActiveInHierarchy()) return;
    for (auto& c : go.components_)
        if (c->started_ && c->enabled_) out.emplace_back(c.get());
    for (auto& ch : go.children_) CollectUpdates(*ch, out);
}

// Collects first, then calls: objects created by an Update wait for the next frame, and one
// destroyed or disabled by an earlier Update is skipped. The active scene goes before the
// persistent one.
void Engine::RunUpdates() {
    updateScratch_.clear();
    for (auto& r : activeScene_->roots_) CollectUpdates(*r, updateScratch_);
    for (auto& r : persistent_.roots_) CollectUpdates(*r, updateScratch_);
    for (auto& h : updateScratch_)
        if (Component* c = h.Get(); c && c->IsActiveAndEnabled()) c->Update();
}

void Engine::DispatchFocus(bool hasFocus) {
    // Every woken, enabled component hears it, also one whose first frame has not come yet.
    std::vector<Handle<Component>> list;
    ForEachObject([&](GameObject& go) {
        if (!go.ActiveInHierarchy()) return;
        for (auto& c : go.components_)
            if (c->enabled_ && c->awoken_) list.emplace_back(c.get());
    });
    for (auto& h : list)
        if (Component* c = h.Get(); c && c->IsActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
}

void Engine::DestroyMarked() {
    // Destruction may mark more objects (OnDestroy); loop until the lists are empty.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // Takes the lists away so that marks made by callbacks go into fresh ones for the next
        // round. If a parent and its child are both queued, destroying the parent empties the
        // child's handle and the child is skipped.
        auto objs = std::move(destroyObjects_);
        auto comps = std::move(destroyComponents_);
        destroyObjects_.clear();
        destroyComponents_.clear();
        for (auto& c : comps)
            if (c) DestroyNow(c.Get());
        for (auto& o : objs)
            if (o) DestroyNow(o.Get());
    }
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& f) {
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        // `f` must not destroy `g`, whose children are read right after. Children it adds to `g`
        // are visited too.
        f(g);
        for (int i = 0; i < g.ChildCount(); ++i) walk(*g.children_[static_cast<size_t>(i)]);
    };
    for (size_t i = 0; i < activeScene_->roots_.size(); ++i) walk(*activeScene_->roots_[i]);
    for (size_t i = 0; i < persistent_.roots_.size(); ++i) walk(*persistent_.roots_[i]);
}

void Engine::ReplaceScene(const std::string& name, const std::function<void(Engine&)>& build) {
    // Copied because the old scene is gone by the time the event is sent. The event comes last,
    // after `build` has filled the new scene, which is already active so that CreateObject puts
    // its roots there.
    const std::string old = activeScene_->Name();
    loadingScene_ = true;
    while (!activeScene_->roots_.empty()) DestroyNow(activeScene_->roots_.back().get());
    activeScene_ = std::make_unique<Scene>(name);
    loadingScene_ = false;
    if (build) build(*this);
    scenes_.activeSceneChanged.Invoke(old, name);
}

void Engine::UseJobs(Jobs::Mode mode) {
    assert(jobs_->Running() == 0 && "UseJobs: stop the running jobs first");
    jobs_ = std::make_unique<Jobs>(mode);
}

void Engine::Step(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    time_.frameCount += 1;
    time_.unscaledDeltaTime = realDelta;
    // A timeScale of 0 stops deltaTime and time while realtime runs on. With realDelta 0.02 and
    // timeScale 0.5, time gains 0.01 and realtime 0.02.
    time_.deltaTime = realDelta * time_.timeScale;
    time_.time += static_cast<double>(realDelta) * time_.timeScale;
    time_.realtime += realDelta;

    jobs_->RunSlices(kJobSliceSeconds);
    // Loops over a copy, since a hook may register a service and grow hooks_. Copying again before
    // the later passes lets a service added this frame join them.
    auto hooks = hooks_;
    for (auto& [t, h] : hooks) h->OnPoll();  // 1
    scenes_.Poll();
    RunStarts();       // 2
    RunUpdates();      // 3
    routines_.Step();  // 4
    tweens_->Step();   // 5
    hooks = hooks_;
    for (auto& [t, h] : hooks) h->OnRender();  // 6
    // After OnRender, so objects destroyed during the frame are still there for it, but gone by
    // OnEndOfFrame.
    DestroyMarked();                           // 7
    hooks = hooks_;
    for (auto& [t, h] : hooks) h->OnEndOfFrame();
}

}  // namespace platform
