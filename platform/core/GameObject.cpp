/*
 * Keeps the object tree and each object's active state in it. An object is owned by its parent's
 * children_ or its scene's roots_, and moving it means taking the owning pointer out with
 * DetachFromParent and pushing it into another list. Changes of parent or of the object's own flag
 * end in RefreshActive, which notifies the components and passes the change down.
 */
#include "platform/core/GameObject.h"

#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace platform {

Matrix Transform::LocalToWorld() const {
    Matrix m = LocalMatrix();
    // Each ancestor multiplies from the left, so a point goes through the object's own matrix
    // first and the root's last.
    for (GameObject* p = owner_.Parent(); p; p = p->Parent()) m = p->transform().LocalMatrix() * m;
    return m;
}

void Transform::SetPosition(Vec3 world) {
    GameObject* p = owner_.Parent();
    localPosition_ = p ? p->transform().InverseTransformPoint(world) : world;
}

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so no component sees a half-destroyed child list.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) {
        engine_.log().Error("Transform child out of bounds: '" + name_ + "' has " + std::to_string(ChildCount()) +
                            " children, asked for " + std::to_string(index));
        return nullptr;
    }
    return children_[static_cast<size_t>(index)].get();
}

int GameObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : (GetScene() ? GetScene()->roots_ : parent_->children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// Goes down one level per slash: "panel/button" looks for a direct child panel, then for button
// under it. Among equal names the first child wins, and an empty path gives the object itself.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

bool GameObject::IsDescendantOf(const GameObject* other) const {
    // Starts at the object itself, so it counts as its own descendant; SetParent relies on this to
    // refuse an object as its own parent.
    for (const GameObject* p = this; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

Scene* GameObject::GetScene() const {
    const GameObject* r = this;
    while (r->parent_) r = r->parent_;
    return r->scene_;
}

// Hands ownership to the caller but leaves parent_ and scene_ as they were, so a caller that keeps
// the object has to set them anew. An object without a parent needs scene_ set here.
std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == this) {
            auto me = std::move(*it);
            list.erase(it);
            return me;
        }
    return nullptr;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent && newParent->IsDescendantOf(this)) {
        engine_.log().Error("SetParent: '" + name_ + "' cannot become a child of itself or of its own descendant");
        return;
    }
    Scene* targetScene = GetScene();
    if (newParent == parent_ && (newParent || scene_)) return;
    // Taken while the old parents are still in the chain, since LocalToWorld climbs through them.
    const Matrix world = transform_.LocalToWorld();
    auto me = DetachFromParent();
    if (!me) return;
    if (newParent) {
        parent_ = newParent;
        scene_ = nullptr;
        newParent->children_.push_back(std::move(me));
    } else {
        parent_ = nullptr;
        scene_ = targetScene ? targetScene : &engine_.ActiveScene();
        scene_->roots_.push_back(std::move(me));
    }
    if (worldPositionStays) {
        const Matrix parentWorld = newParent ? newParent->transform().LocalToWorld() : Matrix{};
        const Matrix local = parentWorld.Inverse() * world;
        // Splits the matrix into rotation and scale. With a=0, b=2, c=-3, d=0, sx is 2, rot is 90
        // degrees and sy is 3. sx is never negative, so mirroring shows up as a negative sy.
        const float sx = std::sqrt(local.a * local.a + local.b * local.b);
        const float rot = std::atan2(local.b, local.a);
        const float sy = -std::sin(rot) * local.c + std::cos(rot) * local.d;
        transform_.localPosition_ = {local.tx, local.ty, local.tz};
        transform_.localRotation_ = rot * kRadToDeg;
        transform_.localScale_ = {sx, sy, local.sz};
    }
    RefreshActive();
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    RefreshActive();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // The owner and the list entry are in place before the component is notified. On an inactive
    // object this waits until RefreshActive turns it on.
    if (activeInHierarchy_) raw->NotifyActivated();
}

void GameObject::RefreshActive() {
    const bool want = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
    // If this object's state is unchanged, nothing below it changes because of it, so the walk
    // stops here.
    if (want == activeInHierarchy_) return;
    activeInHierarchy_ = want;
    Handle<GameObject> self(this);
    // Index loops: callbacks may add components or children while we walk.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (want)
            c->NotifyActivated();
        else
            c->NotifyDeactivated();
        // A callback may have destroyed this object, and then its members must not be touched.
        if (!self) return;
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive();
}

}  // namespace platform
