/*
 * Keeps the list of enabled colliders and answers point and ray queries by walking it from front
 * to back. Each query drops dead handles and colliders off the mask, then leaves the geometry to
 * the collider's own virtual test. List order is registration order and decides ties, so
 * re-enabling a collider moves it to the end.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Physics2D::Physics2D(Engine& engine) : engine_(engine) {}

bool Physics2D::OnMask(const Collider2D& c, int layerMask) {
    const int layer = c.gameObject().layer;
    if (layer < 0 || layer > 31) return false;
    // The cast makes the shift fill with zeros. Mask 8 accepts layer 3 only, since 8 >> 3 is 1;
    // AllLayers has all 32 bits set.
    return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

void Physics2D::Register(Collider2D* c) {
    // A second registration must not add an entry, or OverlapPointAll would return the collider
    // twice.
    for (auto& h : colliders_)
        if (h == c) return;
    colliders_.emplace_back(c);
}

void Physics2D::Unregister(Collider2D* c) {
    // Also sweeps out handles whose collider is already gone.
    std::erase_if(colliders_, [c](const Handle<Collider2D>& h) { return !h || h == c; });
}

int Physics2D::ColliderCount() const {
    return static_cast<int>(std::count_if(colliders_.begin(), colliders_.end(), [](auto& h) { return bool(h); }));
}

Collider2D* Physics2D::OverlapPoint(Vec2 world, int layerMask) {
    if (!std::isfinite(world.x) || !std::isfinite(world.y)) return nullptr;
    for (auto& h : colliders_) {
        Collider2D* c = h.Get();
        if (c && OnMask(*c, layerMask) && c->OverlapPoint(world)) return c;
    }
    return nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 world, int layerMask) {
    std::vector<Collider2D*> out;
    if (!std::isfinite(world.x) || !std::isfinite(world.y)) return out;
    for (auto& h : colliders_) {
        Collider2D* c = h.Get();
        if (c && OnMask(*c, layerMask) && c->OverlapPoint(world)) out.push_back(c);
    }
    return out;
}

Collider2D* Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) return nullptr;
    const float len = direction.Length();
    // Comes before the division by len and before the distance check, so a zero direction ignores
    // even a NaN distance. OverlapPoint checks the origin itself.
    if (len < 1e-12f) return OverlapPoint(origin, layerMask);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || std::isnan(distance)) return nullptr;
    const Vec2 u = direction * (1.f / len);
    // A negative distance becomes 0, which leaves only colliders that contain or touch the origin.
    const float reach = std::max(distance, 0.f);  // may be +infinity
    Collider2D* best = nullptr;
    float bestT = std::numeric_limits<float>::infinity();
    for (auto& h : colliders_) {
        Collider2D* c = h.Get();
        if (!c || !OnMask(*c, layerMask)) continue;
        // Strictly less, so the earlier registered collider wins at equal distance.
        if (auto t = c->RayDistance(origin, u, reach); t && (!best || *t < bestT)) {
            best = c;
            bestT = *t;
        }
    }
    return best;
}

void RegisterPhysicsComponents(Engine& engine) {
    engine.componentTypes().Register<PolygonCollider2D>("PolygonCollider2D");
    engine.componentTypes().Register<CircleCollider2D>("CircleCollider2D");
}

}  // namespace platform
