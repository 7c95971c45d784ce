/*
 * Checks the point list of LineRenderer and the order in which RenderRegistry lists renderers. The
 * LinePositions fixture gives each test a fresh engine, one line and a capturing log, so a test
 * can assert both the points and the number of messages its calls produced. The registry test
 * stands apart with its own driver and mixes sprite and line renderers, since one ordering covers
 * both kinds.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/render/Render.h"

using namespace platform;
using Points = std::vector<Vec3>;

class LinePositions : public ::testing::Test {
protected:
    LinePositions() {
        d.log().SetCapture(true);
        line = d.engine().CreateObject("line")->AddComponent<LineRenderer>();
    }
    HeadlessDriver d;
    LineRenderer* line = nullptr;
};

// Growing repeats the last point and shrinking cuts from the end, and neither logs anything. Going
// from 2 to 4 fills slots 2 and 3 with {1, 2, 0}; cutting back to 3 drops the {5, 5, 0} written to
// slot 3.
TEST_F(LinePositions, CountGrowsWithCopiesOfTheLastPointAndShrinksFromTheEnd) {
    EXPECT_EQ(line->PositionCount(), 0);
    line->SetPositionCount(2);
    EXPECT_EQ(line->Positions(), (Points{{0, 0, 0}, {0, 0, 0}}));  // none before: the origin
    line->SetPosition(1, {1, 2, 0});
    line->SetPositionCount(4);
    EXPECT_EQ(line->Positions(), (Points{{0, 0, 0}, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}}));
    line->SetPosition(3, {5, 5, 0});
    line->SetPositionCount(3);
    EXPECT_EQ(line->GetPosition(2), (Vec3{1, 2, 0}));
    line->SetPositionCount(0);
    EXPECT_TRUE(line->Positions().empty());
    line->SetPositions({{1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(line->PositionCount(), 2);
    EXPECT_TRUE(d.log().Captured().empty());
}

TEST_F(LinePositions, OutOfRangeIsLoggedAndChangesNothing) {
    line->SetPositions({{1, 1, 0}});
    // Reading a bad index returns the zero vector, whether it is one past the end or negative.
    EXPECT_EQ(line->GetPosition(1), (Vec3{}));
    EXPECT_EQ(line->GetPosition(-1), (Vec3{}));
    line->SetPosition(1, {9, 9, 9});
    // A negative count is logged and empties the line, so the single point set above is gone
    // afterwards.
    line->SetPositionCount(-2);
    EXPECT_EQ(line->PositionCount(), 0);
    // One message for each bad call: two reads, one write and one count.
    EXPECT_EQ(d.log().Captured().size(), 4u);
}

TEST_F(LinePositions, LocalSpacePointsFollowTheObject) {
    line->SetPositions({{1, 0, 0}, {0, 1, 0}});
    line->transform().SetLocalPosition({10, 0, 0});
    line->transform().SetLocalScale({2, 2, 1});
    EXPECT_EQ(line->WorldPositions(), line->Positions());  // world space by default
    line->useWorldSpace = false;
    // Scale applies before the offset: x 1 becomes 1 * 2 + 10 = 12, and the second point (0, 1)
    // becomes (10, 2).
    const Points w = line->WorldPositions();
    EXPECT_NEAR(w[0].x, 12, 1e-5);
    EXPECT_NEAR(w[1].y, 2, 1e-5);
    EXPECT_NEAR(w[1].x, 10, 1e-5);
}

TEST(RendererOrder, RegistryListsEnabledRenderersBySortingOrder) {
    HeadlessDriver d;
    auto* a = d.engine().CreateObject("a")->AddComponent<SpriteRenderer>();
    auto* b = d.engine().CreateObject("b")->AddComponent<LineRenderer>();
    auto* c = d.engine().CreateObject("c")->AddComponent<SpriteRenderer>();
    a->sortingOrder = 2;
    b->sortingOrder = 1;
    c->sortingOrder = 2;
    auto& reg = d.engine().Service<RenderRegistry>();
    // b has the lowest order and comes first; a and c tie at 2 and appear in the order they were
    // created.
    EXPECT_EQ(reg.RenderersInOrder(), (std::vector<Renderer*>{b, a, c}));
    a->gameObject().SetActive(false);
    EXPECT_EQ(reg.RenderersInOrder(), (std::vector<Renderer*>{b, c}));
}
