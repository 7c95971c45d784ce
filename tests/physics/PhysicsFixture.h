/*
 * Shared base for the physics tests: it puts colliders on a layer of their own and queries them
 * through a mask for just that layer. Test files alias PhysicsTest to name their groups, and each
 * test gets a new engine.
 */
#pragma once
// A headless engine with the "DrawCollider" layer and helpers to place colliders.
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/physics/Physics2D.h"

class PhysicsTest : public ::testing::Test {
public:
    PhysicsTest() {
        layer = d.engine().layers().Add("DrawCollider");
        // A mask has one bit per layer index, so index 8 would give 256.
        mask = 1 << layer;
        d.log().SetCapture(true);
    }
    platform::Engine& engine() { return d.engine(); }
    platform::Physics2D& physics() { return d.engine().Service<platform::Physics2D>(); }

    platform::PolygonCollider2D* AddPolygon(const std::vector<std::vector<platform::Vec2>>& paths,
                                            platform::GameObject* parent = nullptr) {
        auto* go = engine().CreateObject("poly", parent);
        go->layer = layer;
        auto* c = go->AddComponent<platform::PolygonCollider2D>();
        // The count comes first because SetPath rejects an index that has no slot yet.
        c->SetPathCount(static_cast<int>(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i) c->SetPath(static_cast<int>(i), paths[i]);
        return c;
    }
    platform::CircleCollider2D* AddCircle(platform::Vec2 offset, float radius, platform::GameObject* parent = nullptr) {
        auto* go = engine().CreateObject("circle", parent);
        go->layer = layer;
        auto* c = go->AddComponent<platform::CircleCollider2D>();
        c->offset = offset;
        c->radius = radius;
        return c;
    }
    // A zero direction turns the raycast into a point test, and the distance of 10 is then
    // ignored.
    bool Hit(platform::Vec2 p) { return physics().Raycast(p, {0, 0}, 10.f, mask) != nullptr; }

    platform::HeadlessDriver d;
    int layer = -1;
    int mask = 0;
};

// A U opening upwards: 3 wide, 3 tall, arms 1 wide, the notch x in (1, 2), y in (1, 3).
inline std::vector<platform::Vec2> UShape() { return {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}; }
// Counter-clockwise when x0 < x1 and y0 < y1; the hole test reverses this order to cut an opening.
inline std::vector<platform::Vec2> Square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
