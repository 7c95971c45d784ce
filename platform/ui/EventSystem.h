#pragma once
// The pointer over the interface: which graphic a screen point hits, whether a finger lies
// over the interface, and the dispatch of button and toggle clicks.
//
// Hit order: canvases by sortingOrder (higher on top; equal orders in tree order, later on
// top), and within a canvas later objects in tree order above earlier ones (children above
// their parent), which is the draw order. Only raycast targets count (Graphic.h).
//
// Clicks, per finger, in frame step 1 right after Input has polled:
//
//   finger's phase     | what happens
//   -------------------+------------------------------------------------------------------
//   Began              | the nearest enabled Button/Toggle on the topmost hit or its
//                      | ancestors becomes this finger's press, if it is interactable
//                      | (Selectable::IsInteractable); Button::IsPressed is true from here
//   Moved, Stationary  | nothing; the press stays even while the finger is elsewhere
//   Ended              | the press ends; when the release point hits the same widget and it
//                      | is still interactable: Button::onClick / Toggle flips
//   Canceled           | the press ends; nothing fires
//
// A widget that stops being active and enabled while pressed loses the press. One press per
// finger. Created on first use (engine.Service<EventSystem>()); the scene assembly asks for
// it before the scene runs, so it exists before the first touch.
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {

class Canvas;
class Selectable;
struct UiPlacement;
namespace ui_detail {
struct ObjectInfo;
}

class EventSystem : public EngineService {
public:
    // Makes sure Input exists first, so that Input is polled before the EventSystem.
    explicit EventSystem(Engine& e);

    // That finger's current touch (of this frame, including the frame it began and the one it
    // ended) lies over a raycast target. False when the finger is not down.
    bool IsPointerOverGameObject(int fingerId) const;
    // The object of the topmost raycast-target graphic at `screen` (pixels), or nullptr.
    GameObject* RaycastAt(Vec2 screen) const;
    // Reads this frame's touches from Input and dispatches presses and clicks.
    void OnPoll() override;

    // Whether a finger holds a press on `s`.
    bool IsPressing(const Selectable& s) const;
    // Drops every press held on `s` (it was disabled or deactivated).
    void ReleasePressesOn(const Selectable& s);

private:
    struct Press {
        int finger;
        Handle<Selectable> target;
    };
    using ObjectInfo = ui_detail::ObjectInfo;
    uint8_t KindOf(const Component& c) const;
    ObjectInfo Inspect(const GameObject& go) const;
    void Walk(const GameObject& go, const ObjectInfo& info, const UiPlacement& placement, Vec2 screen,
              GameObject*& hit) const;
    void CollectCanvases(const GameObject& go, std::vector<const Canvas*>& out) const;
    GameObject* TopmostIn(const Canvas& canvas, Vec2 screen) const;
    void ForgetFinger(int finger);
    Engine& engine_;
    std::vector<Press> presses_;
    mutable std::vector<std::pair<const std::type_info*, uint8_t>> kinds_;  // widget kinds by dynamic type
    mutable std::vector<const Canvas*> canvasScratch_;
};

// The nearest enabled Button or Toggle on `go` or its ancestors, or nullptr.
Selectable* FindSelectable(GameObject& go);

}  // namespace platform
