#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <exception>

#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace platform {

namespace {

bool GroupBlocksHere(const GameObject& go) {
    for (const CanvasGroup* cg : go.GetComponents<CanvasGroup>())
        if (cg->Enabled() && !cg->blocksRaycasts) return true;
    return false;
}

// Depth first in draw order; the last graphic hit is the topmost.
void Walk(const GameObject& go, const UiPlacement& placement, Vec2 screen, GameObject*& hit) {
    if (GroupBlocksHere(go)) return;
    for (const Graphic* g : go.GetComponents<Graphic>())
        if (g->raycastTarget && g->Enabled() && PlacementContains(placement, screen)) {
            hit = &g->gameObject();
            break;
        }
    for (int i = 0; i < go.ChildCount(); ++i) {
        const GameObject& child = *go.Child(i);
        // A nested canvas is ordered on its own.
        if (!child.ActiveInHierarchy() || child.GetComponent<Canvas>()) continue;
        Walk(child, ChildPlacement(placement, child), screen, hit);
    }
}

}  // namespace

Selectable* FindSelectable(GameObject& go) {
    for (GameObject* g = &go; g; g = g->Parent())
        for (Selectable* s : g->GetComponents<Selectable>())
            if (s->Enabled()) return s;
    return nullptr;
}

EventSystem::EventSystem(Engine& e) : engine_(e) { e.Service<Input>(); }

GameObject* EventSystem::TopmostIn(const Canvas& canvas, Vec2 screen) const {
    const GameObject& root = canvas.gameObject();
    if (!GroupsAllowRaycasts(root)) return nullptr;
    GameObject* hit = nullptr;
    Walk(root, ChildPlacement({}, root), screen, hit);
    return hit;
}

GameObject* EventSystem::RaycastAt(Vec2 screen) const {
    std::vector<const Canvas*> canvases;
    engine_.ForEachObject([&](GameObject& go) {
        if (!go.ActiveInHierarchy()) return;
        if (const Canvas* c = go.GetComponent<Canvas>(); c && c->Enabled()) canvases.push_back(c);
    });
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
                presses_.erase(it);
                GameObject* hit = pressed ? RaycastAt(t.position) : nullptr;
                Selectable* s = hit ? FindSelectable(*hit) : nullptr;
                if (!s || s != pressed.Get() || !s->IsInteractable()) break;
                try {
                    s->OnPointerClick();
                } catch (const std::exception& e) {
                    const std::string name = pressed ? pressed->gameObject().Name() : std::string("?");
                    engine_.log().Error("click handler of '" + name + "' failed: " + e.what());
                }
                break;
            }
            case TouchPhase::Canceled:
                ForgetFinger(t.fingerId);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                break;
        }
    }
}

}  // namespace platform
