#pragma once
// An engine with the generated level resources, the physics and the level components, and
// helpers that judge a stroke the way the game does: every point on the "DrawCollider" layer
// (a zero-direction raycast of distance 10) and the length within [0.75 x min, max].
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/StrokeJudgement.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Render.h"
#include "tests/support/TestPaths.h"

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLevelComponents(engine());
        platform::RegisterPhysicsComponents(engine());
        platform::RegisterRenderComponents(engine());
        engine().Service<platform::Assets>().SetRoot(testpaths::Resources());
        parent = engine().CreateObject("LevelParent");
    }

    platform::Engine& engine() { return driver.engine(); }

    // Level n as the game creates it: under the parent at (0,0), scale 1.2 below 70.
    LevelController* Create(int n) {
        if (level) engine().DestroyImmediate(&level->gameObject());
        level =
            engine().Service<platform::Assets>().Instantiate<LevelController>(LevelSequence::ResourcePath(n), parent);
        if (!level) return nullptr;
        if (const float scale = LevelSequence::SceneScale(n); scale != 1.f)
            level->transform().SetLocalScale({scale, scale, 1});
        level->OnLevelStart();
        return level;
    }

    // The hint line in world space: the traced solution.
    std::vector<platform::Vec2> Solution() const {
        std::vector<platform::Vec2> out;
        auto* line = level->hintParent->Child(0)->GetComponent<platform::LineRenderer>();
        for (platform::Vec3 p : line->WorldPositions()) out.push_back(p.XY());
        return out;
    }

    // The points a finger moving along `path` reports, every `step` world units.
    static std::vector<platform::Vec2> Densify(const std::vector<platform::Vec2>& path, float step = 0.02f) {
        std::vector<platform::Vec2> out;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const platform::Vec2 a = path[i], d = path[i + 1] - a;
            const int n = std::max(1, static_cast<int>(d.Length() / step));
            for (int k = 0; k < n; ++k) out.push_back(a + d * (static_cast<float>(k) / n));
        }
        if (!path.empty()) out.push_back(path.back());
        return out;
    }

    static float Length(const std::vector<platform::Vec2>& s) {
        float l = 0;
        for (size_t i = 1; i < s.size(); ++i) l += (s[i] - s[i - 1]).Length();
        return l;
    }

    bool OnTarget(platform::Vec2 p) {
        const int mask = engine().layers().GetMask({"DrawCollider"});
        return engine().Service<platform::Physics2D>().Raycast(p, {0, 0}, 10, mask) != nullptr;
    }
    bool AllOnTarget(const std::vector<platform::Vec2>& s) {
        for (platform::Vec2 p : s)
            if (!OnTarget(p)) return false;
        return true;
    }
    bool Wins(const std::vector<platform::Vec2>& stroke) {
        const float len = Length(stroke);
        return StrokeJudgement::Judge(AllOnTarget(stroke), len, level->minLength, level->maxLength).Won();
    }

    platform::HeadlessDriver driver;
    platform::GameObject* parent = nullptr;
    LevelController* level = nullptr;
};
