/*
 * Turns touches into clicks and finds the object under a screen point. A raycast collects the
 * enabled canvases of the active and persistent scenes, tries them from the highest sorting order
 * down, and walks each tree for the last raycast target containing the point. OnPoll records a
 * press when a touch begins on an interactable selectable, and clicks on release only if a second
 * raycast leads to the same one. Presses are kept through handles, so a target that goes away in
 * between is noticed.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace platform {

namespace {
// Separate bits, because one component type may be of several kinds.
enum KindBits : uint8_t { kCanvas = 1, kRect = 2, kGroup = 4, kGraphic = 8 };
}  // namespace

// What the walk needs of one object, found in one pass over its components.
struct ui_detail::ObjectInfo {
    const Canvas* canvas = nullptr;
    const RectTransform* rect = nullptr;
    const Graphic* target = nullptr;  // the first enabled raycast-target graphic
    bool blocked = false;             // an enabled CanvasGroup here has blocksRaycasts false
};

uint8_t EventSystem::KindOf(const Component& c) const {
    // dynamic_cast compares type names and dominates a raycast; a dynamic type's kind never
    // changes, so it is worked out once per type.
    const std::type_info* type = &typeid(c);
    // Compares addresses only, in a linear scan; the list grows by one entry per type met.
    for (const auto& [t, bits] : kinds_)
        if (t == type) return bits;
    const uint8_t bits =
        (dynamic_cast<const Canvas*>(&c) ? kCanvas : 0) | (dynamic_cast<const RectTransform*>(&c) ? kRect : 0) |
        (dynamic_cast<const CanvasGroup*>(&c) ? kGroup : 0) | (dynamic_cast<const Graphic*>(&c) ? kGraphic : 0);
    kinds_.emplace_back(type, bits);
    return bits;
}

EventSystem::ObjectInfo EventSystem::Inspect(const GameObject& go) const {
    ObjectInfo info;
    for (const auto& owned : go.Components()) {
        const Component& c = *owned;
        const uint8_t kind = KindOf(c);
        // The kind bit has proved the type, so a static_cast is enough. The first canvas wins even
        // when disabled; callers check Enabled() themselves.
        if ((kind & kCanvas) && !info.canvas) info.canvas = static_cast<const Canvas*>(&c);
        if ((kind & kRect) && !info.rect) info.rect = static_cast<const RectTransform*>(&c);
        if (kind & kGroup) {
            const auto& g = static_cast<const CanvasGroup&>(c);
            if (g.Enabled() && !g.blocksRaycasts) info.blocked = true;
        }
        if (kind & kGraphic) {
            const auto& g = static_cast<const Graphic&>(c);
            if (!info.target && g.raycastTarget && g.Enabled()) info.target = &g;
        }
    }
    return info;
}

// Depth first in draw order; the last graphic hit is the topmost.
void EventSystem::Walk(const GameObject& go, const ObjectInfo& info, const UiPlacement& placement, Vec2 screen,
                       GameObject*& hit) const {
    // Drops the whole subtree, while a hit found earlier in the walk stands.
    if (info.blocked) return;
    // No early return: children and later siblings draw above this one and may overwrite the hit.
    // Children are visited even when the point misses their parent.
    if (info.target && PlacementContains(placement, screen)) hit = &info.target->gameObject();
    for (int i = 0; i < go.ChildCount(); ++i) {
        const GameObject& child = *go.Child(i);
        if (!child.ActiveInHierarchy()) continue;
        const ObjectInfo childInfo = Inspect(child);
        if (childInfo.canvas) continue;  // a nested canvas is ordered on its own
        Walk(child, childInfo, ChildPlacement(placement, child, nullptr, childInfo.rect), screen, hit);
    }
}

void EventSystem::CollectCanvases(const GameObject& go, std::vector<const Canvas*>& out) const {
    if (!go.ActiveInHierarchy()) return;
    // A disabled canvas is left out, but the search goes on below it for nested canvases.
    if (const Canvas* c = Inspect(go).canvas; c && c->Enabled()) out.push_back(c);
    for (int i = 0; i < go.ChildCount(); ++i) CollectCanvases(*go.Child(i), out);
}

// Climbs from the hit graphic, so a label inside a button finds the button. A disabled selectable
// is passed over, but an enabled one that is not interactable still ends the search.
Selectable* FindSelectable(GameObject& go) {
    for (GameObject* g = &go; g; g = g->Parent())
        for (Selectable* s : g->GetComponents<Selectable>())
            if (s->Enabled()) return s;
    return nullptr;
}

// Requests Input now, because the later lookups use FindService and give up when it returns null.
EventSystem::EventSystem(Engine& e) : engine_(e) { e.Service<Input>(); }

GameObject* EventSystem::TopmostIn(const Canvas& canvas, Vec2 screen) const {
    const GameObject& root = canvas.gameObject();
    // Walk sees groups from the root down only; this covers those above a nested canvas.
    if (!GroupsAllowRaycasts(root)) return nullptr;
    GameObject* hit = nullptr;
    Walk(root, Inspect(root), ChildPlacement({}, root, &canvas, nullptr), screen, hit);
    return hit;
}

GameObject* EventSystem::RaycastAt(Vec2 screen) const {
    // Reuses a member buffer, so the list lasts only until the next raycast, and calls must not
    // overlap.
    std::vector<const Canvas*>& canvases = canvasScratch_;
    canvases.clear();
    for (const auto& r : engine_.ActiveScene().Roots()) CollectCanvases(*r, canvases);
    for (const auto& r : engine_.PersistentScene().Roots()) CollectCanvases(*r, canvases);
    // Stable, so equal orders keep tree order. Read backwards, orders 0, 5, 5 try the second 5
    // first, and on a tie the persistent scene beats the active one.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (GameObject* hit = TopmostIn(**it, screen)) return hit;
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    const Input* in = engine_.FindService<Input>();
    if (!in) return false;
    for (int i = 0; i < in->TouchCount(); ++i) {
        const Touch& t = in->GetTouch(i);
        // Any raycast target counts, not only selectables. A finger without a current touch gives
        // false.
        if (t.fingerId == fingerId) return RaycastAt(t.position) != nullptr;
    }
    return false;
}

bool EventSystem::IsPressing(const Selectable& s) const {
    return std::any_of(presses_.begin(), presses_.end(), [&](const Press& p) { return p.target.Get() == &s; });
}

void EventSystem::ReleasePressesOn(const Selectable& s) {
    std::erase_if(presses_, [&](const Press& p) { return p.target.Get() == &s; });
}

void EventSystem::ForgetFinger(int finger) {
    // Also sweeps out presses of other fingers whose target is gone.
    std::erase_if(presses_, [&](const Press& p) { return p.finger == finger || !p.target; });
}

void EventSystem::OnPoll() {
    const Input* in = engine_.FindService<Input>();
    if (!in) return;
    // Copied: click handlers may change the tree, and with it what the touches hit.
    std::vector<Touch> touches;
    for (int i = 0; i < in->TouchCount(); ++i) touches.push_back(in->GetTouch(i));
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began: {
                // Clears a press left over from an earlier touch with this id; otherwise Ended,
                // which takes the first match, would find the stale one.
                ForgetFinger(t.fingerId);
                GameObject* hit = RaycastAt(t.position);
                Selectable* s = hit ? FindSelectable(*hit) : nullptr;
                if (s && s->IsInteractable()) presses_.push_back({t.fingerId, s});
                break;
            }
            case TouchPhase::Ended: {
                auto it = std::find_if(presses_.begin(), presses_.end(),
                                       [&](const Press& p) { return p.finger == t.fingerId; });
                if (it == presses_.end()) break;
                Handle<Selectable> pressed = it->target;
                // Erased before the handler runs: `it` would not survive a handler that changes
                // the list, and a refused click must not leave the press behind.
                presses_.erase(it);
                GameObject* hit = pressed ? RaycastAt(t.position) : nullptr;
                Selectable* s = hit ? FindSelectable(*hit) : nullptr;
                // The release must resolve to the pressed selectable itself, which must still be
                // interactable.
                if (!s || s != pressed.Get() || !s->IsInteractable()) break;
                try {
                    s->OnPointerClick();
                } catch (const std::exception& e) {
                    // The handler may have destroyed the button before throwing, so the handle is
                    // tested again.
                    const std::string name = pressed ? pressed->gameObject().Name() : std::string("?");
                    engine_.log().Error("click handler of '" + name + "' failed: " + e.what());
                }
                break;
            }
            case TouchPhase::Canceled:
                ForgetFinger(t.fingerId);
                break;
            // Moving keeps the press: a finger that slides off and comes back still clicks.
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                break;
        }
    }
}

}  // namespace platform
