/*
 * Places a circle in world space from its transform and answers point, ray and bounds queries.
 * Each query recomputes centre and radius, so nothing cached can go stale when the transform
 * moves.
 */
#include "platform/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/core/Settings.h"

namespace platform {

Vec2 CircleCollider2D::WorldCenter() const {
    const Vec3 c = transform().TransformPoint({offset.x, offset.y, 0});
    return {c.x, c.y};
}

// The larger axis scale wins, so the shape stays a circle: radius 0.5 under scale (2, -3) gives
// 1.5. A negative radius counts as zero.
float CircleCollider2D::WorldRadius() const {
    const Vec3 s = transform().LossyScale();
    return std::max(radius, 0.f) * std::max(std::fabs(s.x), std::fabs(s.y));
}

bool CircleCollider2D::OverlapPoint(Vec2 world) const {
    const Vec2 d = world - WorldCenter();
    const float r = WorldRadius();
    return d.x * d.x + d.y * d.y <= r * r;
}

// `u` must have unit length, or `along` is not a distance. With origin (0,0), u (1,0), centre
// (5,3) and radius 5, along is 5, h2 is 25 - (34 - 25) = 16, and the hit is at 5 - 4 = 1.
std::optional<float> CircleCollider2D::RayDistance(Vec2 origin, Vec2 u, float length) const {
    const Vec2 c = WorldCenter();
    const float r = WorldRadius();
    const Vec2 oc = c - origin;
    const float c2 = oc.x * oc.x + oc.y * oc.y;
    if (c2 <= r * r) return 0.f;
    const float along = oc.x * u.x + oc.y * u.y;  // distance to the point nearest the centre
    if (along < 0) return std::nullopt;           // moving away from a circle that is outside
    const float h2 = r * r - (c2 - along * along);
    if (h2 < 0) return std::nullopt;
    const float t = along - std::sqrt(h2);
    // Written as a negation so that a NaN distance also counts as a miss.
    if (!(t <= length)) return std::nullopt;
    return std::max(t, 0.f);
}

Bounds2D CircleCollider2D::WorldBounds() const {
    const Vec2 c = WorldCenter();
    const float r = WorldRadius();
    return {{c.x - r, c.y - r}, {c.x + r, c.y + r}};
}

void CircleCollider2D::LoadSettings(const SettingsReader& s) {
    const Vec3 o = s.Vector("offset", {offset.x, offset.y, 0});
    offset = {o.x, o.y};
    const float r = s.Float("radius", radius);
    if (!(r >= 0) || !std::isfinite(r)) {
        engine().log().Error("CircleCollider2D on '" + gameObject().Name() + "': radius " + std::to_string(r) +
                             " is not a size; using " + std::to_string(radius));
        // Only the radius is kept as it was; the offset read above has already been applied.
        return;
    }
    radius = r;
}

void CircleCollider2D::SaveSettings(SettingsWriter& w) const {
    w.Set("offset", {ShortDouble(offset.x), ShortDouble(offset.y)});
    w.Set("radius", ShortDouble(radius));
}

}  // namespace platform
