/*
 * Gives each test a running game over a throwaway resource folder filled with generated levels,
 * silent sounds and flat icons. The constructor writes the files and registers components and
 * scenes; a test may then edit level files or register changed settings, and Start loads the scene
 * from the result. Gestures are given in level units and pass through the level's scale and the
 * camera to screen points, so they need the current level that Start waits for.
 */
#include "GameFixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "platform/assets/Assets.h"
#include "platform/audio/AudioClip.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/TestPaths.h"

using namespace platform;
using json = nlohmann::json;

namespace {
// Writes silence: the sample count follows from the length, so 0.5 s at 8000 Hz gives 4000 zero
// samples.
void WriteClip(const std::filesystem::path& dir, const std::string& name, float seconds) {
    AudioClip c;
    c.name = name;
    c.sampleRate = 8000;
    c.samples.assign(static_cast<size_t>(seconds * 8000), 0);
    c.length = seconds;
    std::filesystem::create_directories(dir / "Sound");
    SaveWav(dir / "Sound" / (name + ".wav"), c);
}

// The settings menu's and the hint button's icons as small pictures of sizes of their own, so a test can tell which
// one an image shows and that it took the picture's native size.
void WriteMenuIcons(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "UI");
    int side = 10;
    for (const char* name :
         {"sfx_on", "sfx_off", "music_on", "music_off", "vibrate_on", "vibrate_off", "hint", "hint_free"}) {
        Texture t;
        // Sizes follow the order of the names, from 10 for sfx_on to 17 for hint_free, so
        // reordering the list changes every size after the move.
        t.width = t.height = side++;
        t.rgba.assign(static_cast<size_t>(t.width) * t.height * 4, 200);
        EncodePng(dir / "UI" / (std::string(name) + ".png"), t);
    }
}
}  // namespace

void GameFixture::WriteLevel(const std::filesystem::path& dir, int n) {
    // Bounds in world units as drawn: the stroke is 2 level units, shown at the game's scale.
    const float drawn = 2.f * LevelSequence::SceneScale(n);
    // Child order matters: tests reach the puzzle as child 0 and the solved picture as child 1. In
    // these braces a list of string-led pairs becomes an object, and one more pair of braces
    // around it makes an array.
    json level = {
        {"name", "Level" + std::to_string(n)},
        {"components",
         {{{"type", "LevelController"},
           {"minLength", drawn},
           {"maxLength", drawn * 1.25f},
           {"hintParent", {{"ref", "Hint"}}}}}},
        {"children",
         {{{"name", "Puzzle"}, {"components", {{{"type", "SpriteRenderer"}, {"size", {4, 4}}}}}},
          {{"name", "Solved"}, {"components", {{{"type", "SpriteRenderer"}, {"size", {4, 4}}}}}},
          {{"name", "Hint"},
           {"children",
            {{{"name", "HintLine"},
              {"components",
               {{{"type", "LineRenderer"},
                 {"useWorldSpace", false},
                 {"points", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}}}}}}}}},
          {{"name", "Target"},
           {"layer", "DrawCollider"},
           {"components",
            {{{"type", "PolygonCollider2D"}, {"paths", {{{-1.3, -0.3}, {1.3, -0.3}, {1.3, 0.3}, {-1.3, 0.3}}}}}}}}}}};
    // An output stream does not create missing folders, so the folder has to exist before the
    // level is written.
    std::filesystem::create_directories(dir / "Level");
    std::ofstream(dir / (LevelSequence::ResourcePath(n) + ".json")) << level.dump(1);
}

// Valid only once Start has returned true, since neither pointer is checked.
LevelController& Level() { return *GameManager::Ins->curLevel; }

std::unique_ptr<Store> StoreAt(int level) {
    auto s = std::make_unique<MemoryStore>();
    s->SetInt(keys::CurLevel, level);
    return s;
}

GameFixture::GameFixture(std::unique_ptr<Store> store, std::vector<int> levels) {
    static int counter = 0;
    // The process id keeps parallel test runs apart, the counter keeps fixtures within one process
    // apart.
    resources = std::filesystem::temp_directory_path() /
                ("lastline-fixture-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(resources);
    for (int n : levels) WriteLevel(resources, n);
    WriteClip(resources, "click", 0.08f);
    WriteClip(resources, "fail", 0.3f);
    WriteClip(resources, "win", 0.8f);
    WriteClip(resources, "draw", 0.5f);
    WriteClip(resources, "music", 2.f);
    WriteMenuIcons(resources);
    Engine& e = d.engine();
    // Without a store from the caller the game starts on an empty one.
    e.SetService<Store>(store ? std::move(store) : std::make_unique<MemoryStore>());
    e.Service<Assets>().SetRoot(resources);
    RegisterGameComponents(e);
    RegisterScenes(e, LoadSceneSettings(e, SettingsDir()));
}

std::filesystem::path GameFixture::SettingsDir() {
    return testpaths::Require(testpaths::SourceDir() / "app" / "settings" / "GameScene.json", "game settings")
        .parent_path();
}

GameFixture::~GameFixture() {
    std::error_code ec;
    // The error code overload reports failure without throwing, which would end the process from a
    // destructor.
    std::filesystem::remove_all(resources, ec);
}

bool GameFixture::Start() {
    if (!d.engine().scenes().LoadScene("GameScene")) return false;
    return d.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 30);
}

// With a scale of 1.2, level point (-1, 0.8) becomes world point (-1.2, 0.96) before the camera
// projects it.
Vec2 GameFixture::ScreenOf(float levelX, float levelY) {
    const float s = LevelSequence::SceneScale(GameManager::Ins->curLevelNum);
    const Vec3 world{levelX * s, levelY * s, 0};
    const Vec3 p = Camera::Main(engine())->WorldToScreenPoint(world);
    return {p.x, p.y};
}

// Sends steps + 1 evenly spaced points: -1 to 1 in 4 steps gives -1, -0.5, 0, 0.5, 1. The step
// count must be at least 1, because it is the divisor.
void GameFixture::Stroke(float x0, float x1, float y, int steps) {
    std::vector<Vec2> path;
    for (int i = 0; i <= steps; ++i) path.push_back(ScreenOf(x0 + (x1 - x0) * static_cast<float>(i) / steps, y));
    d.Drag(path);
}

// The path starts below the root named Canvas and leaves that name out; without such a root the
// result is null.
GameObject* GameFixture::Ui(const std::string& path) {
    for (auto& root : engine().ActiveScene().Roots())
        if (root->Name() == "Canvas") return root->Find(path);
    return nullptr;
}

// A missing object gives (-1, -1), which TapUi would pass on as the place to tap.
Vec2 GameFixture::UiCenter(const std::string& path) {
    GameObject* go = Ui(path);
    return go ? go->GetComponent<RectTransform>()->ScreenCenter() : Vec2{-1, -1};
}

void GameFixture::TapUi(const std::string& path) {
    const Vec2 c = UiCenter(path);
    d.Tap(c.x, c.y);
}
