// The 165 generated levels: their shape, and that each can be won by tracing its solution
// (either way) and not by a stroke beside it or by half of it.
#include <cmath>

#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "tests/levels/LevelFixture.h"

using platform::GameObject;
using platform::Vec2;

namespace {
constexpr int kLevels = LevelSequence::Count;

std::vector<Vec2> Shift(std::vector<Vec2> s, Vec2 d) {
    for (Vec2& p : s) p = p + d;
    return s;
}

// Unit normal of the path at point i.
Vec2 NormalAt(const std::vector<Vec2>& s, size_t i) {
    const Vec2 d = s[std::min(i + 1, s.size() - 1)] - s[i == 0 ? 0 : i - 1];
    const float l = d.Length();
    return l > 0 ? Vec2{-d.y / l, d.x / l} : Vec2{0, 1};
}
}  // namespace

using LevelShape = LevelFixture;

TEST_F(LevelShape, EveryLevelHasTheContractsParts) {
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        LevelController* lv = Create(n);
        ASSERT_NE(lv, nullptr);
        GameObject& root = lv->gameObject();
        EXPECT_EQ(root.Name(), "Level" + std::to_string(n));
        ASSERT_GE(root.ChildCount(), 2);
        const std::string base = LevelSequence::ResourcePath(n);
        auto* puzzle = root.Child(0)->GetComponent<platform::SpriteRenderer>();
        auto* solved = root.Child(1)->GetComponent<platform::SpriteRenderer>();
        ASSERT_TRUE(puzzle && solved);
        EXPECT_EQ(puzzle->spritePath, base + "_puzzle");
        EXPECT_EQ(solved->spritePath, base + "_solved");
        EXPECT_TRUE(engine().Service<platform::Assets>().LoadTexture(base + "_puzzle"));
        EXPECT_TRUE(engine().Service<platform::Assets>().LoadTexture(base + "_solved"));

        GameObject* hint = lv->hintParent.Get();
        ASSERT_NE(hint, nullptr);
        EXPECT_NE(hint, root.Child(0));
        EXPECT_NE(hint, root.Child(1));
        ASSERT_GE(hint->ChildCount(), 1);
        auto* line = hint->Child(0)->GetComponent<platform::LineRenderer>();
        ASSERT_NE(line, nullptr);
        EXPECT_GE(line->PositionCount(), 2);

        // After OnLevelStart: puzzle on, solved and hint off, and the target still live.
        EXPECT_TRUE(root.Child(0)->ActiveInHierarchy());
        EXPECT_FALSE(root.Child(1)->ActiveInHierarchy());
        EXPECT_FALSE(hint->ActiveInHierarchy());
        std::vector<platform::Collider2D*> colliders;
        root.GetComponentsInChildren(colliders, false);
        ASSERT_FALSE(colliders.empty());
        for (auto* c : colliders) EXPECT_EQ(c->gameObject().layer, engine().layers().NameToLayer("DrawCollider"));
        EXPECT_GT(lv->minLength, 0);
        EXPECT_GT(lv->maxLength, lv->minLength);
    }
}

using StrokeJudging = LevelFixture;

TEST_F(StrokeJudging, TracedSolutionWinsBothWaysAndNeighboursFail) {
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        ASSERT_NE(Create(n), nullptr);
        const std::vector<Vec2> solution = Densify(Solution());
        EXPECT_TRUE(Wins(solution));
        EXPECT_TRUE(Wins(std::vector<Vec2>(solution.rbegin(), solution.rend())));

        // Half of it stays on the target but is too short.
        std::vector<Vec2> half;
        for (size_t i = 0; i < solution.size() && Length(half) < Length(solution) / 2; ++i) half.push_back(solution[i]);
        EXPECT_TRUE(AllOnTarget(half));
        EXPECT_FALSE(Wins(half));

        // The same stroke drawn well beside the target.
        for (Vec2 d : {Vec2{3, 0}, Vec2{-3, 0}, Vec2{0, 3}, Vec2{0, -3}})
            EXPECT_FALSE(Wins(Shift(solution, d))) << "shifted by " << d.x << "," << d.y;
    }
}

TEST_F(StrokeJudging, TargetIsFairToAFingerAtEveryLevel) {
    // Half-width on screen: at least 48 design pixels on the first twenty levels, 24 later.
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        ASSERT_NE(Create(n), nullptr);
        const float halfWidth = (n <= 20 ? 48 : 24) / 100.f;
        const std::vector<Vec2> s = Densify(Solution(), 0.05f);
        int misses = 0;
        for (size_t i = 0; i < s.size(); ++i)
            for (float side : {-1.f, 1.f})
                if (!OnTarget(s[i] + NormalAt(s, i) * (side * halfWidth * 0.99f))) ++misses;
        EXPECT_EQ(misses, 0);
    }
}

TEST_F(StrokeJudging, LengthBoundsAcceptOvershootAndWobble) {
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        ASSERT_NE(Create(n), nullptr);
        const float len = Length(Solution());
        // Overshooting both ends by 0.2 world units, or a stroke 10 % longer than the ideal.
        EXPECT_LE(len + 0.4f, level->maxLength);
        EXPECT_LE(len * 1.1f, level->maxLength);
        // A natural stroke that stops a little short of the ends (16 % of the line in all)
        // still counts.
        EXPECT_LE(level->minLength * 0.75f, len * 0.84f);
    }
}

TEST_F(StrokeJudging, LevelOneHintLineSuitsTheTutorialHand) {
    ASSERT_NE(Create(1), nullptr);
    auto* line = level->hintParent->Child(0)->GetComponent<platform::LineRenderer>();
    ASSERT_GE(line->PositionCount(), 2);
    EXPECT_FALSE(line->useWorldSpace);
    const std::vector<Vec2> s = Solution();
    // Short and gentle: a couple of world units, no sharp turn, well inside the play area.
    EXPECT_GT(Length(s), 1.0f);
    EXPECT_LT(Length(s), 4.0f);
    float turning = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        const Vec2 u = s[i - 1] - s[i - 2], v = s[i] - s[i - 1];
        turning += std::fabs(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y));
        EXPECT_LT(std::fabs(std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y)), 0.5f);
    }
    EXPECT_LT(turning, 2.5f);  // radians
    for (Vec2 p : s) {
        EXPECT_LT(std::fabs(p.x), 3.36f - 0.5f);
        EXPECT_LT(std::fabs(p.y), 4.9f - 0.5f);
    }
}
