// LevelController's switching of its views and MapTool's collider building.
#include <cmath>
#include <nlohmann/json.hpp>

#include "gameplay/MapTool.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PolygonCollider2D.h"
#include "tests/levels/LevelFixture.h"

using platform::GameObject;

namespace {
// A level tree: Puzzle, Solved, Hint/HintLine and a third, unrelated child.
struct Tree {
    GameObject* root;
    GameObject* puzzle;
    GameObject* solved;
    GameObject* hint;
    GameObject* extra;
    LevelController* lc;
};
// The order of creation matters: views are found by child index, with the solved view as child 1,
// so Puzzle and Solved come first. The hint is reached through hintParent instead, which is why
// Extra can stand before it.
Tree MakeTree(platform::Engine& e) {
    Tree t;
    t.root = e.CreateObject("Level9");
    t.puzzle = e.CreateObject("Puzzle", t.root);
    t.solved = e.CreateObject("Solved", t.root);
    t.extra = e.CreateObject("Extra", t.root);
    t.hint = e.CreateObject("Hint", t.root);
    e.CreateObject("HintLine", t.hint);
    t.lc = t.root->AddComponent<LevelController>();
    t.lc->hintParent = t.hint;
    return t;
}
}  // namespace

using LevelViews = LevelFixture;

TEST_F(LevelViews, EachCallShowsItsViewsAndLeavesOtherChildrenAlone) {
    struct Step {
        const char* call;
        bool puzzle, solved, hint;
    };
    // The calls run in this order on one tree, each starting from what the last one left. OnWin
    // therefore has to hide the hint that the click before it showed.
    const Step steps[] = {
        {"OnLevelStart", true, false, false}, {"OnHintButtonClick", true, false, true}, {"OnWin", false, true, false}};
    Tree t = MakeTree(engine());
    // Switched off beforehand, so a call that turned on every child would be caught.
    t.extra->SetActive(false);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.call);
        // A string makes the comparisons below go by text; two const char pointers would be
        // compared by address.
        const std::string call = s.call;
        if (call == "OnLevelStart") t.lc->OnLevelStart();
        if (call == "OnHintButtonClick") t.lc->OnHintButtonClick();
        if (call == "OnWin") t.lc->OnWin();
        EXPECT_EQ(t.puzzle->ActiveSelf(), s.puzzle);
        EXPECT_EQ(t.solved->ActiveSelf(), s.solved);
        EXPECT_EQ(t.hint->ActiveSelf(), s.hint);
        EXPECT_FALSE(t.extra->ActiveSelf());
    }
}

TEST_F(LevelViews, MissingViewIsLoggedAndTheRestStillSwitches) {
    // A damaged resource with only the puzzle view: each call switches what exists and names
    // the view it lacks.
    GameObject* root = engine().CreateObject("Level7");
    GameObject* puzzle = engine().CreateObject("Puzzle", root);
    // The hint is no child of the level here: hintParent alone leads to it, so it is switched even
    // though a view is missing.
    GameObject* hint = engine().CreateObject("Hint");
    auto* lc = root->AddComponent<LevelController>();
    lc->hintParent = hint;
    // Capture starts after the set-up, so the log holds nothing but what the calls themselves
    // write.
    driver.log().SetCapture(true);
    lc->OnLevelStart();
    EXPECT_TRUE(puzzle->ActiveSelf());
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_EQ(driver.log().Texts(), std::vector<std::string>{"level Level7 has no child 1 (solved view)"});
    // Cleared so that the next comparison sees OnWin's message alone; the whole list is compared,
    // so a second message would fail too.
    driver.log().ClearCaptured();
    lc->OnWin();
    EXPECT_FALSE(puzzle->ActiveSelf());
    EXPECT_EQ(driver.log().Texts(), std::vector<std::string>{"level Level7 has no child 1 (solved view)"});
}

TEST_F(LevelViews, DefaultsAndSettingsRoundTrip) {
    LevelController fresh;
    EXPECT_FLOAT_EQ(fresh.minLength, 0.5f);
    EXPECT_FLOAT_EQ(fresh.maxLength, 1.f);
    // A level with bounds 2 and 3 accepts strokes from 1.5 to 3 world units.
    Tree t = MakeTree(engine());
    t.lc->minLength = 2;
    t.lc->maxLength = 3;
    // Goes out to JSON and back into a second tree; the checks below read the copy, so a setting
    // lost on the way would show.
    const nlohmann::json j = engine().Service<platform::Assets>().Serialize(*t.root);
    GameObject* copy = engine().Service<platform::Assets>().InstantiateJson(j, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* lc = copy->GetComponent<LevelController>();
    ASSERT_NE(lc, nullptr);
    // Both bounds are included: 1.5 and 3 win, while the nearest float below 1.5 and the nearest
    // above 3 do not. The lower bound has 0.5 of leeway, the upper has none.
    for (auto [length, wins] :
         {std::pair{1.5f, true}, {3.f, true}, {std::nextafter(1.5f, 0.f), false}, {std::nextafter(3.f, 4.f), false}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(StrokeJudgement::Judge(true, length, lc->minLength, lc->maxLength).Won(), wins);
    }
    ASSERT_TRUE(lc->hintParent);
    EXPECT_EQ(lc->hintParent->Name(), "Hint");
    // The reference must be rewired to the copy's own Hint; one still pointing into the original
    // tree would have another parent.
    EXPECT_EQ(lc->hintParent->Parent(), copy);
}

using MapToolCollider = LevelFixture;

TEST_F(MapToolCollider, CreateModelColliderReplacesTheOldOneAtOnce) {
    GameObject* go = engine().CreateObject("Target");
    auto* tool = go->AddComponent<MapTool>();
    EXPECT_EQ(tool->colliderType, ColliderType::Circle);
    EXPECT_FLOAT_EQ(tool->multiBy, 100.f);
    tool->CreateModelCollider();
    // A handle rather than a pointer, because the second call destroys this collider and the test
    // asks about it afterwards.
    platform::Handle<platform::PolygonCollider2D> first = tool->modelCollider;
    ASSERT_TRUE(first);
    first->SetPathCount(1);
    first->SetPath(0, {{0, 0}, {1, 0}, {0, 1}});
    auto& physics = engine().Service<platform::Physics2D>();
    // Shows that the query does find the triangle, where 0.2 + 0.2 lies below the slanted edge at
    // 1. Without this, the null result later would prove nothing.
    ASSERT_EQ(physics.OverlapPoint({0.2f, 0.2f}), first.Get());
    tool->CreateModelCollider();
    // Gone within the call, not at the end of the frame: no query finds it any more.
    EXPECT_FALSE(first);
    EXPECT_EQ(physics.OverlapPoint({0.2f, 0.2f}), nullptr);
    ASSERT_TRUE(tool->modelCollider);
    // The new collider starts with no paths, so it exists without covering any point.
    EXPECT_EQ(tool->modelCollider->PathCount(), 0);
    EXPECT_EQ(go->GetComponents<platform::PolygonCollider2D>().size(), 1u);
}

TEST_F(MapToolCollider, BuildTargetMakesCirclesOrOneBandPolygon) {
    GameObject* go = engine().CreateObject("Target");
    auto* tool = go->AddComponent<MapTool>();
    tool->multiBy = 120;  // a level shown at 1.2
    // Sizes are divided by multiBy: the band becomes 2 units long and reaches 0.25 to either side
    // of the axis, and a circle at 120 with radius 30 lands at 1 with radius 0.25.
    const std::vector<std::vector<platform::Vec2>> band{{{0, -30}, {240, -30}, {240, 30}, {0, 30}}};
    const std::vector<std::pair<platform::Vec2, float>> circles{{{0, 0}, 30.f}, {{120, 0}, 30.f}};

    // The type is still the default, Circle, so the band is ignored and each pair makes one
    // collider.
    tool->BuildTarget(band, circles);
    EXPECT_TRUE(go->GetComponents<platform::PolygonCollider2D>().empty());
    ASSERT_EQ(go->GetComponents<platform::CircleCollider2D>().size(), 2u);
    EXPECT_FLOAT_EQ(go->GetComponents<platform::CircleCollider2D>()[1]->offset.x, 1.f);
    EXPECT_FLOAT_EQ(go->GetComponents<platform::CircleCollider2D>()[1]->radius, 0.25f);

    tool->colliderType = ColliderType::Polygon;
    for (int build = 0; build < 2; ++build) {  // a rebuild replaces the band, never adds one
        SCOPED_TRACE("polygon build " + std::to_string(build));
        tool->BuildTarget(band, circles);
        // Changing the type must also clear what the other type built, or the old circles would go
        // on answering queries.
        EXPECT_TRUE(go->GetComponents<platform::CircleCollider2D>().empty());
        ASSERT_EQ(go->GetComponents<platform::PolygonCollider2D>().size(), 1u);
        EXPECT_EQ(go->GetComponent<platform::PolygonCollider2D>(), tool->modelCollider.Get());
        // Inside the scaled band, which ends at x = 2 and y = 0.25; the next point, at x = 2.5,
        // lies past its end.
        EXPECT_TRUE(go->GetComponent<platform::PolygonCollider2D>()->OverlapPoint({1.5f, 0.2f}));
        EXPECT_FALSE(go->GetComponent<platform::PolygonCollider2D>()->OverlapPoint({2.5f, 0}));
    }

    tool->colliderType = ColliderType::Circle;
    tool->BuildTarget(band, circles);
    EXPECT_TRUE(go->GetComponents<platform::PolygonCollider2D>().empty());
    // Going back to circles removes the band, and the tool's handle to it reads empty instead of
    // dangling.
    EXPECT_FALSE(tool->modelCollider);
    EXPECT_EQ(go->GetComponents<platform::CircleCollider2D>().size(), 2u);
}
