#pragma once
// The assembled "GameScene" on the headless engine, with small fixture levels of known shape:
// every fixture level's solution is a straight stroke through its centre along x, from -1 to 1
// in level units (so 2.4 world units on screen for levels below 70, 2 for the others), with a
// target band 0.3 units around it and length bounds [L, 1.25 L] of the stroke as drawn.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/store/Store.h"

class LevelController;

// The level the game now shows (GameManager's current level).
LevelController& Level();

// A memory store whose stored progress is `level`.
std::unique_ptr<platform::Store> StoreAt(int level);

struct GameFixture {
    // `store` null: a fresh memory store. `levels`: the fixture level numbers to write.
    explicit GameFixture(std::unique_ptr<platform::Store> store = nullptr,
                         std::vector<int> levels = {1, 2, 69, 70, 109, 110, 164, 165});
    ~GameFixture();

    platform::HeadlessDriver d;
    std::filesystem::path resources;

    platform::Engine& engine() { return d.engine(); }
    // Loads "GameScene" and steps until the first level exists; false if it never does.
    bool Start();

    // World point of a level point (level-local units) for the level now shown.
    platform::Vec2 ScreenOf(float levelX, float levelY);
    // A stroke along the level's x axis from `x0` to `x1` (level units), in `steps` moves.
    void Stroke(float x0, float x1, float y = 0, int steps = 12);
    // Screen centre of an interface object found by path under "Canvas".
    platform::Vec2 UiCenter(const std::string& path);
    void TapUi(const std::string& path);
    platform::GameObject* Ui(const std::string& path);

    // The shipped settings files the fixture's scenes read.
    static std::filesystem::path SettingsDir();

    static void WriteLevel(const std::filesystem::path& dir, int n);
};
