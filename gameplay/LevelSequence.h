#pragma once
// The order of the levels and how each is shown. The game, the autoplayer, the level tool, the
// tests and the benchmarks all take these rules from here.
#include <string>

struct LevelSequence {
    static constexpr int Count = 165;

    static constexpr bool Exists(int level) { return level >= 1 && level <= Count; }
    // The level after `level`: play starts again at 1 after the last.
    static constexpr int Next(int level) { return level + 1 > Count ? 1 : level + 1; }
    // Levels below 70 are shown enlarged; their length bounds apply to the enlarged picture.
    static constexpr float SceneScale(int level) { return level < 70 ? 1.2f : 1.f; }
    // The resource path of a level: "Level/Level" and the number without leading zeros.
    static std::string ResourcePath(int level) { return "Level/Level" + std::to_string(level); }
};
