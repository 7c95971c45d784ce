/*
 * Loads 2D colliders from JSON settings and saves them back, then feeds in malformed values and
 * bad path indices. The fixture's log capture tells the two apart: good input leaves the log
 * empty, bad input must leave an entry and a usable collider.
 */
#include "PhysicsFixture.h"
#include "platform/core/Settings.h"
#include "tests/support/SettingsIO.h"

using namespace platform;
using nlohmann::json;

using ColliderSettings = PhysicsTest;

TEST_F(ColliderSettings, PolygonRoundTripKeepsOffsetAndPaths) {
    const json j = json::parse(R"({"offset":[0.25,-1],"paths":[[[0,0],[1.5,0],[1.5,0.1],[0,1]],[[5,5],[6,5],[6,6]]]})");
    auto* c = engine().CreateObject("a")->AddComponent<PolygonCollider2D>();
    LoadSettingsInto(*c, j, d.log());
    ASSERT_EQ(c->PathCount(), 2);
    EXPECT_EQ(c->GetPath(0)[3], (Vec2{0, 1}));
    EXPECT_EQ(c->offset, (Vec2{0.25f, -1}));
    const json saved = SaveSettingsOf(*c);
    // Coordinates are held as floats, and 0.1f widened to double is about 0.100000001. Equality
    // with the parsed text therefore needs the writer to emit the short decimal.
    EXPECT_EQ(saved, j);  // the same text, 0.1 stays 0.1
    auto* again = engine().CreateObject("b")->AddComponent<PolygonCollider2D>();
    LoadSettingsInto(*again, saved, d.log());
    EXPECT_EQ(again->GetPath(0), c->GetPath(0));
    EXPECT_EQ(again->GetPath(1), c->GetPath(1));
    EXPECT_TRUE(d.log().Captured().empty());
}

TEST_F(ColliderSettings, CircleRoundTrip) {
    const json j = json::parse(R"({"offset":[1,2],"radius":0.3})");
    auto* c = engine().CreateObject("a")->AddComponent<CircleCollider2D>();
    LoadSettingsInto(*c, j, d.log());
    EXPECT_FLOAT_EQ(c->radius, 0.3f);
    EXPECT_EQ(c->offset, (Vec2{1, 2}));
    EXPECT_EQ(SaveSettingsOf(*c), j);
}

TEST_F(ColliderSettings, MalformedInputIsLoggedAndFallsBack) {
    struct Case {
        const char* json;
        // A bad point drops its whole path but not the neighbours, so the first case keeps 2 of 3.
        // Points need exactly two numbers, which leaves the last case with no path.
        int paths;  // paths kept
    } cases[] = {
        {R"({"paths":[[[0,0],[1,0],[1,1]],[[0,0],["x",1]],[[2,2],[3,2],[3,3]]]})", 2},
        {R"({"paths":[[[0,0],[1,0],[1,1]],7]})", 1},
        {R"({"paths":{"a":1}})", 0},
        {R"({"paths":[[[0,0,0],[1,0,5],[1,1,0],[1,2,3,4]]]})", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.json);
        // Earlier entries would satisfy the check below even if this case logged nothing.
        d.log().ClearCaptured();
        auto* c = engine().CreateObject("a")->AddComponent<PolygonCollider2D>();
        LoadSettingsInto(*c, json::parse(k.json), d.log());
        EXPECT_EQ(c->PathCount(), k.paths);
        EXPECT_FALSE(d.log().Captured().empty());
    }
    d.log().ClearCaptured();
    auto* circle = engine().CreateObject("c")->AddComponent<CircleCollider2D>();
    LoadSettingsInto(*circle, json::parse(R"({"radius":-2})"), d.log());
    EXPECT_FLOAT_EQ(circle->radius, 0.5f);
    EXPECT_FALSE(d.log().Captured().empty());
}

TEST_F(ColliderSettings, PathIndexOutOfRangeIsLoggedNotFatal) {
    auto* c = engine().CreateObject("a")->AddComponent<PolygonCollider2D>();
    // A new collider has no paths, so index 0 is already out of range. This call, GetPath(-1) and
    // SetPathCount(-3) log one entry each.
    c->SetPath(0, Square(0, 0, 1, 1));
    EXPECT_EQ(c->PathCount(), 0);
    EXPECT_TRUE(c->GetPath(-1).empty());
    c->SetPathCount(-3);
    EXPECT_EQ(c->PathCount(), 0);
    EXPECT_EQ(d.log().Captured().size(), 3u);
}
