#pragma once
// The authoring component for a level's target collider and hint line. The level tool puts
// it on the level's "Target" object, feeds it the solution stroke's target shapes and the
// hint points in design pixels (divided by `multiBy` into the object's local units), and
// removes it before the level is written. Nothing in the game calls it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class LevelController;
namespace platform {
class PolygonCollider2D;
class LineRenderer;
}  // namespace platform

enum class ColliderType : int32_t { Circle = 0, Polygon = 1 };

class MapTool : public platform::Component {
public:
    platform::Handle<platform::PolygonCollider2D> modelCollider;
    std::string levelName;
    ColliderType colliderType = ColliderType::Circle;
    platform::Handle<platform::GameObject> levelParentTransform;
    platform::Handle<LevelController> levelPrefab;
    platform::Handle<LevelController> curLevel;
    platform::Handle<platform::GameObject> hintObject;
    platform::Handle<platform::PolygonCollider2D> curHintModelCollider;
    platform::Handle<platform::LineRenderer> line;
    float multiBy = 100;  // design pixels per local unit (100 x the level's shown scale)

    // Destroys `modelCollider` at once when set, then adds a new, empty polygon collider to
    // this object and keeps it in `modelCollider`.
    void CreateModelCollider();

    // Replaces this object's target colliders. Polygon: one PolygonCollider2D (the fresh
    // `modelCollider`) whose paths are `polygons` (same winding, so they form their union);
    // Circle: one CircleCollider2D per circle. Inputs in design pixels.
    void BuildTarget(const std::vector<std::vector<platform::Vec2>>& polygons,
                     const std::vector<std::pair<platform::Vec2, float>>& circles);
    // Sets the points of `line` (design pixels, z = 0). Without a line: logged error.
    void SetHintLine(const std::vector<platform::Vec2>& points);
};
