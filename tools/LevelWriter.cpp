/*
 * Builds one level at a time as a temporary object tree in a headless engine and turns it into
 * JSON. The constructor registers the component types and the DrawCollider layer that Prefab
 * relies on, and hooks a sink into the engine's log. Prefab clears the list that sink fills,
 * builds and serializes the tree, and derives its result from what was logged meanwhile. Engine
 * and list are shared by successive calls, so calls on one writer must not overlap.
 */
#include "tools/LevelWriter.h"

#include <utility>

#include "gameplay/LevelController.h"
#include "gameplay/MapTool.h"
#include "platform/assets/Assets.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Render.h"
#include "platform/render/SpriteRenderer.h"

namespace levels {
namespace {

using platform::Vec2;

constexpr platform::Color kHintColour{0x9B / 255.f, 0x5D / 255.f, 0xE5 / 255.f, 0xB3 / 255.f};

std::vector<Vec2> ToVec2(const Path& path) {
    std::vector<Vec2> out;
    out.reserve(path.size());
    for (const P& q : path) out.push_back({static_cast<float>(q.x), static_cast<float>(q.y)});
    return out;
}

}  // namespace

LevelWriter::LevelWriter() {
    engine_.log().SetEcho(false);
    // The sink captures this, so the writer has to stay at one address for as long as the engine
    // can log.
    engine_.log().AddSink([this](const platform::LogLine& line) {
        if (line.level != platform::LogLevel::Info) problems_.push_back(line.text);
    });
    RegisterLevelComponents(engine_);
    platform::RegisterPhysicsComponents(engine_);
    platform::RegisterRenderComponents(engine_);
    engine_.layers().Add("DrawCollider");
}

bool LevelWriter::Prefab(const LevelData& d, nlohmann::json& out, std::string& error) {
    using platform::GameObject;
    problems_.clear();
    const std::string name = "Level" + std::to_string(d.number);
    // Level 12 becomes "Level12", with sprite paths "Level/Level12_puzzle" and
    // "Level/Level12_solved".
    const std::string base = "Level/" + name;
    // The level's data is on screen; the resource keeps the picture at its own scale.
    const float multiBy = static_cast<float>(100 * d.scale);

    GameObject* root = engine_.CreateObject(name);
    auto* level = root->AddComponent<LevelController>();
    level->minLength = static_cast<float>(d.minLength);
    level->maxLength = static_cast<float>(d.maxLength);
    for (const auto& [view, suffix] : {std::pair{"Puzzle", "_puzzle"}, std::pair{"Solved", "_solved"}}) {
        auto* sprite = engine_.CreateObject(view, root)->AddComponent<platform::SpriteRenderer>();
        sprite->spritePath = base + suffix;
        sprite->size = {kPicW / multiBy, kPicH / multiBy};
    }
    GameObject* hint = engine_.CreateObject("Hint", root);
    level->hintParent = hint;
    auto* line = engine_.CreateObject("HintLine", hint)->AddComponent<platform::LineRenderer>();
    line->width = 0.12f;
    line->color = kHintColour;
    line->useWorldSpace = false;  // the tutorial hand follows it in the hint's own space
    line->dashed = true;
    line->sortingOrder = 2;
    GameObject* target = engine_.CreateObject("Target", root);
    target->layer = engine_.layers().NameToLayer("DrawCollider");

    auto* tool = target->AddComponent<MapTool>();
    tool->levelName = name;
    tool->colliderType = d.polygon ? ColliderType::Polygon : ColliderType::Circle;
    tool->curLevel = level;
    tool->hintObject = hint;
    tool->line = line;
    tool->multiBy = multiBy;
    // Every sample of the stroke, so the hint keeps its corners and its full length.
    tool->SetHintLine(ToVec2(d.stroke));
    std::vector<std::vector<Vec2>> polygons;
    for (const Path& poly : d.target.polygons) polygons.push_back(ToVec2(poly));
    std::vector<std::pair<Vec2, float>> circles;
    for (const auto& [c, r] : d.target.circles)
        circles.push_back({{static_cast<float>(c.x), static_cast<float>(c.y)}, static_cast<float>(r)});
    tool->BuildTarget(polygons, circles);
    // Authoring only: the game never sees the tool.
    engine_.DestroyImmediate(tool);

    out = engine_.Service<platform::Assets>().Serialize(*root);
    // Removing the tree lets the next level start without leftovers. The check follows it, so
    // problems logged while serializing or destroying count too.
    engine_.DestroyImmediate(root);
    if (problems_.empty()) return true;
    error.clear();
    // The separator depends on error being empty at first, hence the clear: lines "a" and "b" give
    // "a; b".
    for (const std::string& p : problems_) error += (error.empty() ? "" : "; ") + p;
    return false;
}

}  // namespace levels
