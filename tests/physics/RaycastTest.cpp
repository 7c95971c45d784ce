/*
 * Casts rays with a direction and a length at a U-shaped polygon and at circles. One test checks
 * which collider is returned, one the distance to its first crossing, and one that the nearest
 * wins whatever the creation order.
 */
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

using namespace platform;

using RaycastAlong = PhysicsTest;

TEST_F(RaycastAlong, NearestColliderOnTheRayWithinTheDistance) {
    PolygonCollider2D* u = AddPolygon({UShape()});  // x in [0, 3]
    CircleCollider2D* far = AddCircle({10, 1.5f}, 1);
    // Distances are chosen to fall just on either side of a surface. From x = -5 the U begins 5
    // away, so 4.9 misses and 5.01 hits; from the notch at x = 1.5 the arm begins 0.5 away, so 0.6
    // hits and 0.4 misses.
    struct Case {
        const char* what;
        Vec2 origin, dir;
        float distance;
        Collider2D* want;
    } cases[] = {
        {"hits the U first", {-5, 0.5f}, {1, 0}, 100, u},
        {"the U is out of reach", {-5, 0.5f}, {1, 0}, 4.9f, nullptr},
        {"just within reach", {-5, 0.5f}, {1, 0}, 5.01f, u},
        {"direction length does not matter", {-5, 0.5f}, {0.001f, 0}, 5.01f, u},
        {"up out of the notch", {1.5f, 2}, {0, 1}, 100, nullptr},
        {"from the notch sideways into an arm", {1.5f, 2}, {1, 0}, 0.6f, u},
        {"from the notch, too short", {1.5f, 2}, {1, 0}, 0.4f, nullptr},
        {"from behind the circle back to it", {20, 1.5f}, {-1, 0}, 100, far},
        {"away from everything", {-5, 0.5f}, {-1, 0}, 100, nullptr},
        {"infinite distance", {20, 1.5f}, {-1, 0}, std::numeric_limits<float>::infinity(), far},
        {"negative distance reaches nothing ahead", {-5, 0.5f}, {1, 0}, -1, nullptr},
        {"origin inside counts at once", {0.5f, 0.5f}, {-1, 0}, 0, u},
        {"along the base's edge line", {-5, 0}, {1, 0}, 100, u},
        {"zero direction ignores the distance", {0.5f, 0.5f}, {0, 0}, 0, u},
        {"zero direction outside", {1.5f, 2}, {0, 0}, 10, nullptr},
        {"not a number", {std::nanf(""), 0}, {1, 0}, 10, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(physics().Raycast(c.origin, c.dir, c.distance, mask), c.want);
    }
}

TEST_F(RaycastAlong, DistanceToTheFirstCrossing) {
    PolygonCollider2D* u = AddPolygon({UShape()});
    CircleCollider2D* circle = AddCircle({10, 0}, 2);
    EXPECT_NEAR(*u->RayDistance({-5, 0.5f}, {1, 0}, 100), 5, 1e-5);
    EXPECT_NEAR(*u->RayDistance({1.5f, 2}, {-1, 0}, 100), 0.5f, 1e-5);
    EXPECT_NEAR(*circle->RayDistance({0, 0}, {1, 0}, 100), 8, 1e-5);
    const float s = std::sqrt(0.5f);
    // The origin is 5 from the centre on the diagonal and (s, s) has length 1, so the rim is 5 - 2
    // = 3 away.
    EXPECT_NEAR(*circle->RayDistance({10 - 5 * s, -5 * s}, {s, s}, 100), 3, 1e-4);
    EXPECT_FALSE(circle->RayDistance({0, 2.01f}, {1, 0}, 100));  // passes above
}

TEST_F(RaycastAlong, NearerColliderWinsRegardlessOfOrder) {
    // The farther circle is created first, so picking by registration, as point queries do, would
    // fail the first check. From x = 20 the distances are 9 and 14, and the winner changes.
    CircleCollider2D* far = AddCircle({10, 0}, 1);
    CircleCollider2D* nearer = AddCircle({5, 0}, 1);
    EXPECT_EQ(physics().Raycast({0, 0}, {1, 0}, 100, mask), nearer);
    EXPECT_EQ(physics().Raycast({20, 0}, {-1, 0}, 100, mask), far);
}
