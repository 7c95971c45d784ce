/*
 * Answers point and ray queries on a polygon made of several paths. Edits to the paths raise a
 * version number, and each query goes through World(), which rebuilds the world-space points and
 * box when that number, the offset or the matrix differs from what was cached. The queries reject
 * by box first, then use the winding number or edge-by-edge ray hits. Settings loading and saving
 * convert the local paths to and from JSON.
 */
#include "platform/physics/PolygonCollider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/core/Settings.h"

namespace platform {

namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Accepts two or three numbers, so a point written as [x, y, z] also loads and its z is dropped.
// Infinite or NaN coordinates fail, since they would spoil the bounds and every cross product.
bool ReadPoint(const nlohmann::json& v, Vec2& out) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return false;
    for (const auto& e : v)
        if (!e.is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Distance along the ray (origin o, unit u) to segment ab within [0, length], or -1.
float RayToSegment(Vec2 o, Vec2 u, float length, Vec2 a, Vec2 b) {
    const Vec2 e = b - a, ao = a - o;
    const float denom = Cross(u, e);
    // The cross product shrinks with the edge's length, so the tolerance grows with it, but never
    // falls below 1e-12.
    if (std::fabs(denom) < 1e-12f * std::max(1.f, e.Length())) {
        if (std::fabs(Cross(ao, u)) > 1e-6f) return -1;  // parallel, apart
        // On the ray's line: the nearest end of the overlap ahead of the origin.
        float ta = Dot(ao, u), tb = Dot(b - o, u);
        if (ta > tb) std::swap(ta, tb);
        if (tb < 0 || ta > length) return -1;
        // The overlap may begin behind the origin: with ta = -1 and tb = 3 the origin lies on the
        // segment, so the distance is 0.
        return std::max(0.f, ta);
    }
    // Solves o + t*u = a + s*e. With o = (0,0), u = (1,0), a = (2,-1), b = (2,1): denom is 2, t =
    // 4/2 = 2 and s = 1/2, a hit halfway along the edge.
    const float t = Cross(ao, e) / denom;
    const float s = Cross(ao, u) / denom;
    if (s < 0 || s > 1 || t < 0 || t > length) return -1;
    return t;
}

}  // namespace

void PolygonCollider2D::SetPathCount(int count) {
    if (count < 0) {
        engine().log().Error("PolygonCollider2D.SetPathCount(" + std::to_string(count) + "): negative count, using 0");
        count = 0;
    }
    paths_.resize(static_cast<size_t>(count));
    ++version_;
}

// Returns a copy, so changing it does not touch the collider; pass it back through SetPath, which
// also raises the version.
std::vector<Vec2> PolygonCollider2D::GetPath(int index) const {
    if (index < 0 || index >= PathCount()) {
        engine().log().Error("PolygonCollider2D.GetPath(" + std::to_string(index) + "): no such path (" +
                             std::to_string(PathCount()) + " paths)");
        return {};
    }
    return paths_[static_cast<size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
    if (index < 0 || index >= PathCount()) {
        engine().log().Error("PolygonCollider2D.SetPath(" + std::to_string(index) + "): no such path (" +
                             std::to_string(PathCount()) + " paths); call SetPathCount first");
        return;
    }
    paths_[static_cast<size_t>(index)] = std::move(points);
    ++version_;
}

const PolygonCollider2D::WorldCache& PolygonCollider2D::World() const {
    const Matrix m = gameObject().transform().LocalToWorld();
    WorldCache& c = cache_;
    // `offset` is a public field that can change without raising the version, so it is compared by
    // value, as is every matrix element.
    const bool same = c.valid && c.version == version_ && c.offset == offset && c.matrix.a == m.a &&
                      c.matrix.b == m.b && c.matrix.c == m.c && c.matrix.d == m.d && c.matrix.tx == m.tx &&
                      c.matrix.ty == m.ty;
    if (same) return c;
    c.valid = true;
    c.version = version_;
    c.offset = offset;
    c.matrix = m;
    c.points.clear();
    c.pathStarts.clear();
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first point sets both corners; with no usable path it stays so and
    // Contains is false everywhere.
    c.bounds = {{inf, inf}, {-inf, -inf}};
    for (const auto& path : paths_) {
        if (path.size() < 3) continue;
        c.pathStarts.push_back(static_cast<int>(c.points.size()));
        for (Vec2 p : path) {
            const Vec3 w = m.MultiplyPoint({p.x + offset.x, p.y + offset.y, 0});
            c.points.push_back({w.x, w.y});
            c.bounds.min = {std::min(c.bounds.min.x, w.x), std::min(c.bounds.min.y, w.y)};
            c.bounds.max = {std::max(c.bounds.max.x, w.x), std::max(c.bounds.max.y, w.y)};
        }
    }
    // The closing entry lets path k span pathStarts[k] to pathStarts[k + 1]. Paths of 4, 2 and 3
    // points give {0, 4, 7}, the short one being left out.
    c.pathStarts.push_back(static_cast<int>(c.points.size()));
    return c;
}

// Winding number by signed crossings of the horizontal line through p.
int PolygonCollider2D::Winding(const WorldCache& w, Vec2 p) const {
    int wn = 0;
    for (size_t k = 0; k + 1 < w.pathStarts.size(); ++k) {
        const int begin = w.pathStarts[k], end = w.pathStarts[k + 1];
        // Begins at the last point so that the closing edge is tested too. Every stored path has
        // at least 3 points, so end - 1 is a valid index.
        Vec2 a = w.points[static_cast<size_t>(end - 1)];
        for (int i = begin; i < end; ++i) {
            const Vec2 b = w.points[static_cast<size_t>(i)];
            // One end is tested with <= and the other with >, so a vertex level with p is not
            // counted twice and horizontal edges are ignored. Only crossings to the right of p
            // count: for the counter-clockwise unit square and p = (0.5, 0.5), just the right edge
            // adds 1.
            if (a.y <= p.y) {
                if (b.y > p.y && Cross(b - a, p - a) > 0) ++wn;
            } else if (b.y <= p.y && Cross(b - a, p - a) < 0) {
                --wn;
            }
            a = b;
        }
    }
    return wn;
}

bool PolygonCollider2D::OverlapPoint(Vec2 world) const {
    const WorldCache& w = World();
    if (!w.bounds.Contains(world)) return false;
    return Winding(w, world) != 0;
}

std::optional<float> PolygonCollider2D::RayDistance(Vec2 origin, Vec2 u, float length) const {
    const WorldCache& w = World();
    if (!w.bounds.MayHitRay(origin, u, length)) return std::nullopt;
    // An origin within a hole has winding 0, so it goes on to the edge tests and can hit the
    // hole's rim.
    if (w.bounds.Contains(origin) && Winding(w, origin) != 0) return 0.f;
    float best = -1;
    for (size_t k = 0; k + 1 < w.pathStarts.size(); ++k) {
        const int begin = w.pathStarts[k], end = w.pathStarts[k + 1];
        Vec2 a = w.points[static_cast<size_t>(end - 1)];
        for (int i = begin; i < end; ++i) {
            const Vec2 b = w.points[static_cast<size_t>(i)];
            const float t = RayToSegment(origin, u, length, a, b);
            if (t >= 0 && (best < 0 || t < best)) best = t;
            a = b;
        }
    }
    if (best < 0) return std::nullopt;
    return best;
}

Bounds2D PolygonCollider2D::WorldBounds() const { return World().bounds; }

void PolygonCollider2D::LoadSettings(const SettingsReader& s) {
    const Vec3 o = s.Vector("offset", {offset.x, offset.y, 0});
    offset = {o.x, o.y};
    if (!s.Has("paths")) return;
    const auto& v = s.Raw()["paths"];
    if (!v.is_array()) {
        engine().log().Error("PolygonCollider2D on '" + gameObject().Name() +
                             "': 'paths' is not a list of paths; no paths");
        return;
    }
    std::vector<std::vector<Vec2>> paths;
    for (size_t i = 0; i < v.size(); ++i) {
        std::vector<Vec2> path;
        bool ok = v[i].is_array();
        if (ok)
            for (const auto& pt : v[i]) {
                Vec2 p;
                if (!(ok = ReadPoint(pt, p))) break;
                path.push_back(p);
            }
        if (!ok) {
            engine().log().Error("PolygonCollider2D on '" + gameObject().Name() + "': path " + std::to_string(i) +
                                 " is not a list of [x, y] points; skipped");
            continue;
        }
        // A skipped path leaves no gap: if path 1 of 0, 1, 2 is malformed, path 2 ends up at index
        // 1. An empty list is well formed and keeps its index.
        paths.push_back(std::move(path));
    }
    paths_ = std::move(paths);
    ++version_;
}

void PolygonCollider2D::SaveSettings(SettingsWriter& w) const {
    w.Set("offset", {ShortDouble(offset.x), ShortDouble(offset.y)});
    auto paths = nlohmann::json::array();
    // Paths too short to cover anything are written as well, so indices survive a save and load.
    for (const auto& path : paths_) {
        auto pts = nlohmann::json::array();
        for (Vec2 p : path) pts.push_back({ShortDouble(p.x), ShortDouble(p.y)});
        paths.push_back(std::move(pts));
    }
    w.Set("paths", std::move(paths));
}

}  // namespace platform
