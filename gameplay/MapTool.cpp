/*
 * Builds a level's target colliders and hint line from points in design pixels. BuildTarget first
 * removes the circles and the polygon kept in modelCollider, so it can be run again with new
 * shapes; colliderType decides which of its two inputs is used, and the other is ignored.
 * SetHintLine needs `line` to be set beforehand.
 */
#include "gameplay/MapTool.h"

#include "platform/core/Engine.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/render/LineRenderer.h"

using platform::Vec2;

void MapTool::CreateModelCollider() {
    // At once, not at the end of the frame: the tool builds and writes the level in one go.
    if (platform::PolygonCollider2D* old = modelCollider.Get()) engine().DestroyImmediate(old);
    modelCollider = gameObject().AddComponent<platform::PolygonCollider2D>();
}

void MapTool::BuildTarget(const std::vector<std::vector<Vec2>>& polygons,
                          const std::vector<std::pair<Vec2, float>>& circles) {
    for (auto* c : gameObject().GetComponents<platform::CircleCollider2D>()) engine().DestroyImmediate(c);
    // With multiBy 100 a coordinate of 250 becomes 2.5; zero or a negative value leaves the input
    // unscaled instead of dividing by it.
    const float k = multiBy > 0 ? 1 / multiBy : 1;
    if (colliderType == ColliderType::Polygon) {
        CreateModelCollider();
        platform::PolygonCollider2D* poly = modelCollider.Get();
        // The paths are set by index below, so their number is fixed first.
        poly->SetPathCount(static_cast<int>(polygons.size()));
        for (size_t i = 0; i < polygons.size(); ++i) {
            std::vector<Vec2> path;
            path.reserve(polygons[i].size());
            for (Vec2 q : polygons[i]) path.push_back(q * k);
            poly->SetPath(static_cast<int>(i), std::move(path));
        }
        return;
    }
    if (platform::PolygonCollider2D* old = modelCollider.Get()) engine().DestroyImmediate(old);
    modelCollider.Reset();
    for (const auto& [centre, radius] : circles) {
        auto* c = gameObject().AddComponent<platform::CircleCollider2D>();
        c->offset = centre * k;
        // The radius is a length in design pixels as well, so it shrinks by the same factor as the
        // centre.
        c->radius = radius * k;
    }
}

void MapTool::SetHintLine(const std::vector<Vec2>& points) {
    platform::LineRenderer* l = line.Get();
    if (!l) {
        engine().log().Error("MapTool: no line to put the hint points on");
        return;
    }
    const float k = multiBy > 0 ? 1 / multiBy : 1;
    std::vector<platform::Vec3> pts;
    pts.reserve(points.size());
    for (Vec2 q : points) pts.push_back({q.x * k, q.y * k, 0});
    l->SetPositions(std::move(pts));
}
