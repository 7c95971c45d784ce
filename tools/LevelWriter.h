#pragma once
// Turns a built level into its resource the way an author would in the engine: the level's
// object tree is made in a headless engine, `MapTool` (on the Target object while it works)
// makes the target collider and the hint line, and the tree is written in the prefab form
// the game loads. Engines share nothing, so each worker thread keeps its own writer.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "tools/Level.h"

namespace levels {

class LevelWriter {
public:
    LevelWriter();

    // The prefab of level `d`. When the engine logged a warning or an error while building
    // it: false, with the lines in `error` (the prefab is still filled in).
    bool Prefab(const LevelData& d, nlohmann::json& out, std::string& error);

private:
    platform::Engine engine_;
    std::vector<std::string> problems_;  // warnings and errors of the level being built
};

}  // namespace levels
