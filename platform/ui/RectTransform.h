#pragma once
// The rectangle of an interface object, laid out against its parent's rectangle.
//
// Given the parent's rect P (in the parent's own space):
//   anchor box   = P.min + anchorMin * P.size  ..  P.min + anchorMax * P.size
//   size         = anchor box size + sizeDelta
//   pivot point  = anchor box min + anchor box size * pivot + anchoredPosition  (parent space)
//   LocalRect()  = {-pivot * size, size}  (own space: the pivot is the origin)
// The object is then placed at the pivot point through its Transform's local rotation and
// scale (the Transform's local position is not used), so a box scaled to 0 has no area.
//
// The parent is, going up: a Canvas (the canvas area, see Canvas.h), another RectTransform,
// or a plain object, which counts as a rect of no size at its own origin and applies its
// Transform. Without a Canvas above, the root is the screen itself at one pixel per unit.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Rect.h"

namespace platform {

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{.5f, .5f}, anchorMax{.5f, .5f}, pivot{.5f, .5f};  // fractions of the parent rect / own size
    Vec2 anchoredPosition;                                           // parent units
    Vec2 sizeDelta{100, 100};                                        // parent units

    // The rect in its own space (pivot at the origin).
    Rect LocalRect() const;
    // Corners in screen pixels after all parents' rects, scales and rotations: bottom left,
    // top left, top right, bottom right.
    void GetScreenCorners(Vec2 out[4]) const;
    // False when the rect has no area on screen (a zero scale anywhere above it).
    bool ContainsScreenPoint(Vec2 screen) const;
    Vec2 ScreenCenter() const;
    // From own space (LocalRect's space) to screen pixels.
    Matrix LocalToScreen() const;

    // This rect and its placement in the parent's space, given the parent's rect.
    Rect RectIn(const Rect& parentRect) const;
    Matrix MatrixIn(const Rect& parentRect) const;

    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

// The space an object gives its children: from its own space to the screen, and its rect
// in that space (no size for a plain object).
struct UiPlacement {
    Matrix toScreen;
    Rect rect;
};
// Placement of `go`, walking up to the nearest Canvas (or the root).
UiPlacement PlacementOf(const GameObject& go);
// Placement of `child` given its parent's placement; used by walks down the tree.
UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child);
// The same for a walk that already found the child's Canvas and RectTransform (nullptr: none).
UiPlacement ChildPlacement(const UiPlacement& parent, const GameObject& child, const Canvas* canvas,
                           const RectTransform* rect);
// Whether `screen` lies inside `p.rect` placed by `p.toScreen`; false when the placement is
// degenerate (a zero scale).
bool PlacementContains(const UiPlacement& p, Vec2 screen);

}  // namespace platform
