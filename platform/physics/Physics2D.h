#pragma once
// 2D point and ray queries over the colliders of one engine.
//
// Colliders (PolygonCollider2D, CircleCollider2D) register here while they are enabled on an
// object active in the hierarchy; queries test them in their objects' current world
// transforms. There is no simulation: this room answers "which collider is here".
//
// The query is exact, our own: a per-collider bounding box, then the nonzero winding test for
// polygons (world-space polygon cached per collider) or the distance test for circles.
//
// Layer masks hold bit (1 << layer) for each layer to test; Engine::layers().GetMask builds one.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PolygonCollider2D.h"

namespace platform {

class Physics2D : public EngineService {
public:
    static constexpr int AllLayers = -1;

    explicit Physics2D(Engine& engine);

    // The first collider on `layerMask` hit by a ray from `origin` along `direction` within
    // `distance` (the nearest hit; among equals, the earliest registered). A collider that
    // contains `origin` is hit at distance 0. With a zero direction: a collider that contains
    // `origin`, whatever the distance. nullptr if none, or when an input is not finite.
    Collider2D* Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask = AllLayers);
    // A collider on `layerMask` that contains the point (the earliest registered), or nullptr.
    Collider2D* OverlapPoint(Vec2 world, int layerMask = AllLayers);
    // Every collider on `layerMask` that contains the point, in registration order.
    std::vector<Collider2D*> OverlapPointAll(Vec2 world, int layerMask = AllLayers);

    // Colliders taking part in queries now.
    int ColliderCount() const;

    // Called by Collider2D from OnEnable / OnDisable.
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);

private:
    static bool OnMask(const Collider2D& c, int layerMask);
    [[maybe_unused]] Engine& engine_;
    std::vector<Handle<Collider2D>> colliders_;
};

// Registers "PolygonCollider2D" and "CircleCollider2D" with the engine's component types.
void RegisterPhysicsComponents(Engine& engine);

}  // namespace platform
