#pragma once
// The base of the 2D colliders. A collider is a shape in its object's local space, tested in
// the object's world transform (position, rotation and scale of every ancestor). It takes part
// in queries only while it is enabled on an object active in the hierarchy: it registers with
// Physics2D in OnEnable and leaves in OnDisable. Its layer is its GameObject's `layer`.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

// An axis-aligned box in world units.
struct Bounds2D {
    Vec2 min, max;
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    // Whether the segment from `o` along unit `u` for `length` may touch the box (slab test).
    bool MayHitRay(Vec2 o, Vec2 u, float length) const;
};

class Collider2D : public Component {
public:
    Vec2 offset;  // added to the shape in local space

    // Whether the world point lies inside the shape (its boundary counts as inside).
    virtual bool OverlapPoint(Vec2 world) const = 0;
    // Distance along unit direction `u` from `origin` at which the ray first meets the shape,
    // within [0, length]; 0 when `origin` is inside; nullopt when it misses.
    virtual std::optional<float> RayDistance(Vec2 origin, Vec2 u, float length) const = 0;
    // The world box around the shape; empty shapes give a box that contains nothing.
    virtual Bounds2D WorldBounds() const = 0;

    void OnEnable() final;
    void OnDisable() final;
};

}  // namespace platform
