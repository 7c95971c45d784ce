/*
 * Clips a ray against a box, and ties a collider's enabled state to its place in the Physics2D
 * list. Enabling creates or fetches the service as needed to register; disabling only looks it up.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"

namespace platform {

bool Bounds2D::MayHitRay(Vec2 o, Vec2 u, float length) const {
    float t0 = 0, t1 = length;
    const float os[2] = {o.x, o.y}, us[2] = {u.x, u.y}, lo[2] = {min.x, min.y}, hi[2] = {max.x, max.y};
    for (int i = 0; i < 2; ++i) {
        // Parallel to this pair of sides: dividing would blow up, and the ray can only stay in the
        // slab if it starts there.
        if (std::fabs(us[i]) < 1e-12f) {
            if (os[i] < lo[i] || os[i] > hi[i]) return false;
            continue;
        }
        float a = (lo[i] - os[i]) / us[i], b = (hi[i] - os[i]) / us[i];
        // A negative direction meets the high side first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (!(t0 <= t1)) return false;  // also false for NaN
    }
    return true;
}

void Collider2D::OnEnable() { engine().Service<Physics2D>().Register(this); }

void Collider2D::OnDisable() {
    // No service means nothing was registered (or the engine is tearing down).
    if (auto* physics = engine().FindService<Physics2D>()) physics->Unregister(this);
}

}  // namespace platform
