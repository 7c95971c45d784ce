/*
 * Asks whether single points lie inside colliders, mostly through the fixture's Hit and otherwise
 * through OverlapPoint. The groups cover the polygon fill rule, transforms inherited from parents,
 * filtering by layer and active state, and circles. Several tests query, change something and
 * query again, so a result kept from before the change would be caught.
 */
#include <cmath>

#include "PhysicsFixture.h"

using namespace platform;

namespace {
struct PointCase {
    const char* what;
    Vec2 p;
    bool inside;
};
// Takes the base class by reference because TEST_F gives each test a class of its own. The query
// is passed as a member pointer, and the trace names the failing case.
void ExpectCases(PhysicsTest& t, std::initializer_list<PointCase> cases, bool (PhysicsTest::*hit)(Vec2)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((t.*hit)(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}
}  // namespace

using PolygonFill = PhysicsTest;

// The points a thousandth off a vertex height are where edge counting easily goes wrong. At (1.5,
// 1.001) the edges to the left are x = 0 running down and x = 1 running up, which cancel to
// winding 0, so the point is outside.
TEST_F(PolygonFill, ConcaveUShapeLeavesTheNotchOutside) {
    AddPolygon({UShape()});
    ExpectCases(*this,
                {{"left arm", {0.5f, 2.5f}, true},
                 {"right arm", {2.5f, 2.5f}, true},
                 {"base", {1.5f, 0.5f}, true},
                 {"notch", {1.5f, 2.f}, false},
                 {"notch, just above the base", {1.5f, 1.05f}, false},
                 {"above the notch", {1.5f, 3.5f}, false},
                 {"left of it", {-0.5f, 1.5f}, false},
                 {"level with a reflex vertex, in the notch", {1.5f, 1.f + 1e-3f}, false},
                 {"level with the arm tops, outside", {3.5f, 3.f - 1e-3f}, false}},
                &PhysicsTest::Hit);
}

TEST_F(PolygonFill, SeveralPathsFollowTheNonzeroRule) {
    // Two apart; a hole wound against its frame; two overlapping pieces wound alike.
    std::vector<Vec2> hole = Square(11, 1, 12, 2);
    // Reversed, the hole winds clockwise: inside it the frame's +1 and the hole's -1 add up to 0,
    // which is outside.
    std::reverse(hole.begin(), hole.end());
    // At (21.5, 1.5) the last two squares overlap and the winding is 2. That is nonzero and so
    // inside, where an even-odd rule would leave a gap.
    AddPolygon({Square(0, 0, 1, 1), Square(5, 0, 6, 1), Square(10, 0, 13, 3), hole, Square(20, 0, 22, 2),
                Square(21, 1, 23, 3)});
    ExpectCases(*this,
                {{"first path", {0.5f, 0.5f}, true},
                 {"second path", {5.5f, 0.5f}, true},
                 {"between them", {3, 0.5f}, false},
                 {"frame around the hole", {10.5f, 1.5f}, true},
                 {"in the hole", {11.5f, 1.5f}, false},
                 {"overlap of alike pieces", {21.5f, 1.5f}, true},
                 {"only the upper piece", {22.5f, 2.5f}, true}},
                &PhysicsTest::Hit);
}

TEST_F(PolygonFill, ShortPathsCoverNothingAndEmptyColliderNeverHits) {
    // One path has two points and the other none. The queries hit the middle and the end of the
    // segment, so lying on a line without area must not count.
    AddPolygon({{{0, 0}, {1, 0}}, {}});
    EXPECT_FALSE(Hit({0.5f, 0}));
    EXPECT_FALSE(Hit({0, 0}));
}

using ColliderTransform = PhysicsTest;

TEST_F(ColliderTransform, ScaledParentScalesTheArea) {
    GameObject* level = engine().CreateObject("level");
    level->transform().SetLocalScale({1.2f, 1.2f, 1});
    AddPolygon({Square(-1, -1, 1, 1)}, level);
    EXPECT_TRUE(Hit({1.1f, 0}));  // outside the unscaled square, inside the scaled one
    EXPECT_TRUE(Hit({-1.15f, 1.15f}));
    // The scaled edge lies at 1 x 1.2 = 1.2, so 1.25 is just past it.
    EXPECT_FALSE(Hit({1.25f, 0}));
}

TEST_F(ColliderTransform, RotationAndPositionOfEveryAncestorApply) {
    GameObject* root = engine().CreateObject("root");
    root->transform().SetLocalPosition({10, 0, 0});
    GameObject* mid = engine().CreateObject("mid", root);
    mid->transform().SetLocalRotation(90);
    // A 4x1 bar along local x becomes a 1x4 bar along world y, around (10, 0).
    AddPolygon({Square(0, -0.5f, 4, 0.5f)}, mid);
    // Undoing the root's move gives (0, 3.5), and turning that back by 90 degrees gives (3.5, 0),
    // which is within the bar. The next point becomes (0, -3.5) and the last (-0.5, 0), both
    // outside.
    EXPECT_TRUE(Hit({10, 3.5f}));
    EXPECT_FALSE(Hit({13.5f, 0}));
    EXPECT_FALSE(Hit({10, -0.5f}));
}

TEST_F(ColliderTransform, MovingOrEditingAfterAQueryIsSeenByTheNext) {
    PolygonCollider2D* c = AddPolygon({Square(0, 0, 1, 1)});
    ASSERT_TRUE(Hit({0.5f, 0.5f}));
    c->transform().SetLocalPosition({5, 0, 0});
    EXPECT_FALSE(Hit({0.5f, 0.5f}));
    EXPECT_TRUE(Hit({5.5f, 0.5f}));
    c->offset = {0, 10};
    // Offset and position add up: the unit square now covers x 5 to 6 and y 10 to 11. With the new
    // path below it covers x 7 to 8 and y 12 to 13.
    EXPECT_TRUE(Hit({5.5f, 10.5f}));
    c->SetPath(0, Square(2, 2, 3, 3));
    EXPECT_TRUE(Hit({7.5f, 12.5f}));
    EXPECT_FALSE(Hit({5.5f, 10.5f}));
    c->SetPathCount(0);
    EXPECT_FALSE(Hit({7.5f, 12.5f}));
}

using ColliderFilter = PhysicsTest;

TEST_F(ColliderFilter, OnlyTheMaskedLayersCount) {
    PolygonCollider2D* c = AddPolygon({Square(0, 0, 1, 1)});
    c->gameObject().layer = 0;  // "Default"
    EXPECT_EQ(physics().Raycast({0.5f, 0.5f}, {0, 0}, 10, mask), nullptr);
    EXPECT_EQ(physics().OverlapPoint({0.5f, 0.5f}, 1 << 0), c);
    c->gameObject().layer = 31;  // the sign bit of the mask
    // The mask is an int, so bit 31 makes it negative. A layer check that asked for a result above
    // zero would miss this layer.
    EXPECT_EQ(physics().OverlapPoint({0.5f, 0.5f}, int(1u << 31)), c);
    EXPECT_EQ(physics().OverlapPoint({0.5f, 0.5f}, 0), nullptr);
}

TEST_F(ColliderFilter, InactiveDisabledAndDestroyedCollidersAreIgnored) {
    GameObject* parent = engine().CreateObject("parent");
    PolygonCollider2D* c = AddPolygon({Square(0, 0, 1, 1)}, parent);
    const Vec2 p{0.5f, 0.5f};
    ASSERT_TRUE(Hit(p));

    parent->SetActive(false);
    EXPECT_FALSE(Hit(p));
    parent->SetActive(true);
    EXPECT_TRUE(Hit(p));

    c->SetEnabled(false);
    EXPECT_FALSE(Hit(p));
    c->SetEnabled(true);
    EXPECT_TRUE(Hit(p));
    // Switching the parent and the component off and on must leave one registration, not one for
    // each time it was enabled.
    EXPECT_EQ(physics().ColliderCount(), 1);

    // Created under an inactive parent: not registered until it is activated.
    parent->SetActive(false);
    AddPolygon({Square(0, 0, 1, 1)}, parent);
    EXPECT_EQ(physics().ColliderCount(), 0);
    parent->SetActive(true);
    // Activating the parent registers both the collider that was there before and the one added
    // while it was inactive.
    EXPECT_EQ(physics().ColliderCount(), 2);

    // Destroy takes effect when the frame ends, so the collider still answers queries until Step.
    engine().Destroy(parent);
    EXPECT_TRUE(Hit(p));  // until the end of the frame
    d.Step();
    EXPECT_FALSE(Hit(p));
    EXPECT_EQ(physics().ColliderCount(), 0);
}

using CircleQuery = PhysicsTest;

TEST_F(CircleQuery, CentreRadiusOffsetAndScale) {
    GameObject* level = engine().CreateObject("level");
    level->transform().SetLocalPosition({1, 0, 0});
    level->transform().SetLocalScale({2, 0.5f, 1});  // a circle keeps the larger scale
    // The centre is 1 + 1 x 2 = 3 and the radius 0.5 x 2 = 1. Using the y scale of 0.5 for the
    // height would miss the point at (3, 0.99).
    CircleCollider2D* c = AddCircle({1, 0}, 0.5f, level);
    EXPECT_NEAR(c->WorldCenter().x, 3, 1e-6);
    EXPECT_NEAR(c->WorldRadius(), 1, 1e-6);
    ExpectCases(*this,
                {{"centre", {3, 0}, true},
                 {"near the rim", {3.99f, 0}, true},
                 {"above, within the larger scale", {3, 0.99f}, true},
                 {"past the rim", {4.01f, 0}, false},
                 {"the object's origin", {1, 0}, false}},
                &PhysicsTest::Hit);
}

TEST_F(CircleQuery, FirstRegisteredWinsAmongOverlaps) {
    CircleCollider2D* a = AddCircle({0, 0}, 1);
    CircleCollider2D* b = AddCircle({0.5f, 0}, 1);
    // The point is 0.2 from the centre of a and 0.3 from that of b, so both contain it and
    // creation order decides. At x = 1.4 it is 1.4 from a, beyond its radius, and only b is left.
    EXPECT_EQ(physics().OverlapPoint({0.2f, 0}, mask), a);
    EXPECT_EQ(physics().OverlapPointAll({0.2f, 0}, mask), (std::vector<Collider2D*>{a, b}));
    EXPECT_EQ(physics().OverlapPoint({1.4f, 0}, mask), b);
}

TEST(PhysicsTypes, RegisteredByName) {
    HeadlessDriver d;
    RegisterPhysicsComponents(d.engine());
    GameObject* go = d.engine().CreateObject("a");
    // The cast also checks the type: a factory that returned a different component under this name
    // would give null here.
    EXPECT_NE(dynamic_cast<PolygonCollider2D*>(d.engine().componentTypes().Create("PolygonCollider2D", *go)), nullptr);
    EXPECT_NE(dynamic_cast<CircleCollider2D*>(d.engine().componentTypes().Create("CircleCollider2D", *go)), nullptr);
}
