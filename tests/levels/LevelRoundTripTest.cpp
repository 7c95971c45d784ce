// The level files the tool writes are exactly what the engine writes for the tree they load
// into, carry no authoring component, and hold one kind of target collider.
#include <nlohmann/json.hpp>

#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "tests/levels/LevelFixture.h"

using platform::GameObject;

namespace {
bool HasComponentType(const nlohmann::json& node, const std::string& type) {
    for (const auto& c : node.value("components", nlohmann::json::array()))
        if (c.value("type", "") == type) return true;
    for (const auto& child : node.value("children", nlohmann::json::array()))
        if (HasComponentType(child, type)) return true;
    return false;
}
}  // namespace

using LevelResourceRoundTrip = LevelFixture;

TEST_F(LevelResourceRoundTrip, EveryWrittenLevelSerializesBackToItsFile) {
    auto& assets = engine().Service<platform::Assets>();
    for (int n = 1; n <= LevelSequence::Count; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::string path = LevelSequence::ResourcePath(n);
        const nlohmann::json* file = assets.LoadPrefab(path);
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(HasComponentType(*file, "MapTool"));

        GameObject* go = assets.Instantiate(path, parent);
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(assets.Serialize(*go), *file);

        GameObject* target = nullptr;
        for (int i = 0; i < go->ChildCount(); ++i)
            if (go->Child(i)->Name() == "Target") target = go->Child(i);
        ASSERT_NE(target, nullptr);
        // Either one band polygon or circles along the stroke, never an empty leftover.
        const auto polygons = target->GetComponents<platform::PolygonCollider2D>();
        const auto circles = target->GetComponents<platform::CircleCollider2D>();
        if (polygons.empty()) {
            EXPECT_FALSE(circles.empty());
        } else {
            EXPECT_TRUE(circles.empty());
            ASSERT_EQ(polygons.size(), 1u);
            EXPECT_GE(polygons[0]->PathCount(), 1);
        }
        engine().DestroyImmediate(go);
    }
}
