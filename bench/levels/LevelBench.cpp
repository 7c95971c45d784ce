// Creating a level as the game does mid-fade: load the prefab, decode both pictures, build the
// target colliders and make them queryable. The largest level resource is measured (and the
// first one for comparison); it must stay well inside a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gameplay/LevelController.h"
#include "gameplay/LevelSequence.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Render.h"
#include "platform/render/SpriteRenderer.h"

namespace {

const std::filesystem::path kRoot = std::filesystem::path(LASTLINE_BUILD_DIR) / "resources";

int LargestLevel() {
    int best = 1;
    std::uintmax_t size = 0;
    for (int n = 1; n <= LevelSequence::Count; ++n) {
        std::error_code ec;
        const auto s = std::filesystem::file_size(kRoot / "Level" / ("Level" + std::to_string(n) + ".json"), ec);
        if (!ec && s > size) size = s, best = n;
    }
    return best;
}

void CreateLevel(benchmark::State& state, int n, bool prefetched) {
    platform::HeadlessDriver driver;
    platform::Engine& e = driver.engine();
    RegisterLevelComponents(e);
    platform::RegisterPhysicsComponents(e);
    platform::RegisterRenderComponents(e);
    auto& assets = e.Service<platform::Assets>();
    assets.SetImageDecoder(platform::DecodePng);
    assets.SetDecodePixels(true);
    platform::GameObject* parent = e.CreateObject("LevelParent");
    const int mask = e.layers().Add("DrawCollider") >= 0 ? e.layers().GetMask({"DrawCollider"}) : 0;
    for (auto _ : state) {
        if (prefetched) {
            // As in the game: the win starts reading the next level, the fade creates it later.
            state.PauseTiming();
            assets.SetRoot(kRoot);
            assets.PrefetchPrefab(LevelSequence::ResourcePath(n));
            // Frames go on meanwhile: the read ends in one, whose end asks for the pictures.
            for (int i = 0; i < 6; ++i) {
                driver.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            state.ResumeTiming();
        } else {
            assets.SetRoot(kRoot);  // forgets the parsed prefab: every round reads the file
        }
        auto* lv = assets.Instantiate<LevelController>(LevelSequence::ResourcePath(n), parent);
        if (!lv) {
            state.SkipWithError("level resource missing; build the levels target first");
            return;
        }
        if (const float scale = LevelSequence::SceneScale(n); scale != 1.f)
            lv->transform().SetLocalScale({scale, scale, 1});
        lv->OnLevelStart();
        // Both pictures decoded, as the renderer needs them for the fade.
        std::vector<platform::SpriteRenderer*> sprites;
        lv->gameObject().GetComponentsInChildren(sprites, true);
        for (auto* sr : sprites) sr->sprite = assets.LoadTexture(sr->spritePath);
        if (sprites.size() < 2 || !sprites[0]->sprite || !sprites[1]->sprite || !sprites[0]->sprite->IsDecoded()) {
            state.SkipWithError("level pictures missing or not decoded");
            return;
        }
        // The first touch builds the colliders' world shapes.
        benchmark::DoNotOptimize(e.Service<platform::Physics2D>().Raycast({0, 0}, {0, 0}, 10, mask));
        state.PauseTiming();
        e.DestroyImmediate(&lv->gameObject());
        assets.ReleaseUnusedAssets();
        state.ResumeTiming();
    }
    state.SetLabel("Level" + std::to_string(n));
}

void BM_CreateLargestLevel(benchmark::State& state) { CreateLevel(state, LargestLevel(), false); }
void BM_CreateFirstLevel(benchmark::State& state) { CreateLevel(state, 1, false); }
void BM_CreateLargestLevelPrefetched(benchmark::State& state) { CreateLevel(state, LargestLevel(), true); }

}  // namespace

BENCHMARK(BM_CreateLargestLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFirstLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateLargestLevelPrefetched)->Unit(benchmark::kMillisecond)->Iterations(20);
