#pragma once
// Scene objects. A GameObject owns its children and components (unique_ptr); everything
// else refers to it through Handle<GameObject>. Objects are created through the Engine
// (Engine::CreateObject) or instantiated from prefabs (platform/assets).
//
// Activation: an object is active in the hierarchy when it and all its ancestors are active.
// Becoming active in the hierarchy wakes components the first time (Awake), enables them
// (OnEnable) and queues their first-frame call (Start). Becoming inactive disables them
// (OnDisable) and ends their routines. Disabling a single component does not end routines.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {

class Component;
class Engine;
class GameObject;
class Scene;

// Placement of a GameObject relative to its parent. Rotation is about z, in degrees.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    float LocalRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Matrix LocalMatrix() const { return Matrix::TRS(localPosition_, localRotation_, localScale_); }
    Matrix LocalToWorld() const;
    Matrix WorldToLocal() const { return LocalToWorld().Inverse(); }

    Vec3 Position() const { return LocalToWorld().MultiplyPoint({}); }
    void SetPosition(Vec3 world);
    float Rotation() const { return LocalToWorld().RotationDegrees(); }
    Vec3 LossyScale() const { return LocalToWorld().LossyScale(); }

    Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocal().MultiplyPoint(world); }

    GameObject& gameObject() const { return owner_; }

private:
    friend class GameObject;
    GameObject& owner_;
    Vec3 localPosition_{};
    float localRotation_ = 0;
    Vec3 localScale_{1, 1, 1};
};

class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Engine& engine() const { return engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Layer index (0..31); see Engine::Layers for names.
    int layer = 0;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Activates or deactivates; callbacks run at once (see the note at the top).
    void SetActive(bool on);

    GameObject* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Child by index; nullptr (and a logged error) when out of range.
    GameObject* Child(int index) const;
    int SiblingIndex() const;
    // Finds a descendant by a slash-separated path of names ("Hint/Line"); nullptr if none.
    GameObject* Find(std::string_view path) const;
    // Moves under `newParent` (nullptr: the root of the object's scene). With
    // `worldPositionStays` the world position, rotation and scale are kept.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    bool IsDescendantOf(const GameObject* other) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first, this object first. `includeInactive` false skips inactive objects.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // True once Destroy was asked for (the object lives until the end of the frame).
    bool IsMarkedForDestroy() const { return markedForDestroy_; }
    Scene* GetScene() const;

private:
    friend class Engine;
    friend class Component;
    GameObject(Engine& engine, std::string name);
    void Attach(std::unique_ptr<Component> c);
    void RefreshActive();  // recomputes activeInHierarchy_ for this subtree, firing callbacks
    std::unique_ptr<GameObject> DetachFromParent();

    Engine& engine_;
    std::string name_;
    Transform transform_{*this};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool markedForDestroy_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on root objects only
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
