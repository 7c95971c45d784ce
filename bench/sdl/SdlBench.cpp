// Front-end costs on SDL's software renderer at 720 x 1280, without a display:
//   BareLoop       two full-screen textures per frame (the yardstick)
//   GameFrame      a game-scene frame with level 1 and a 300-point stroke; reports the
//                  ratio to BareLoop measured in the same run (target: at most 1.3)
//   CreateLevel    the next level's creation (target: under one 60 FPS frame, 16.7 ms)
//   IdleWinScreen  CPU share of one core on the win screen at 60 FPS (target: under 5 %)
//   AllLevelsRss   resident memory after level 165 minus after level 1 (target: within 2 MB)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "app/Scenes.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelSequence.h"
#include "gameplay/PlayerController.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlFrontEnd.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/render/LineRenderer.h"
#include "platform/store/Store.h"

using namespace platform;

namespace {

constexpr int W = 720, H = 1280;
double gBareNs = 0;

struct Soft {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Soft() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

SDL_Texture* FullScreen(SDL_Renderer* r, Uint32 seed) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
    std::vector<Uint32> px(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u + seed) >> 8;
    SDL_UpdateTexture(t, nullptr, px.data(), W * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

void BareLoop(benchmark::State& state) {
    Soft s;
    SDL_Texture* a = FullScreen(s.renderer, 1);
    SDL_Texture* b = FullScreen(s.renderer, 2);
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(s.renderer, 255, 248, 236, 255);
        SDL_RenderClear(s.renderer);
        SDL_RenderCopy(s.renderer, a, nullptr, nullptr);
        SDL_RenderCopy(s.renderer, b, nullptr, nullptr);
        SDL_RenderPresent(s.renderer);
        ++n;
    }
    gBareNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
              static_cast<double>(n);
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
}
BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The game scene with real pixels, level 1 created.
struct Game {
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    Game() {
        const std::string build = LASTLINE_BUILD_DIR;
        e.log().SetCapture(false);
        auto& assets = e.Service<Assets>();
        assets.SetRoot(build + "/resources");
        assets.SetDecodePixels(true);
        assets.SetImageDecoder(DecodePng);
        e.SetService<Store>(std::make_unique<MemoryStore>());
        RegisterGameComponents(e);
        RegisterScenes(e, LoadSceneSettings(e, build + "/settings"));
        driver.LoadScene("Loading");
        driver.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30);
        driver.StepSeconds(1.0);
    }
};

void GameFrame(benchmark::State& state) {
    Game g;
    Soft s;
    SdlRenderer r(g.e, s.renderer, std::string(LASTLINE_BUILD_DIR) + "/resources/Font/Comfortaa-Bold.ttf");
    // A 300-point stroke across the play area.
    LineRenderer* line = PlayerController::Ins ? PlayerController::Ins->line.Get() : nullptr;
    if (!line) {
        state.SkipWithError("no stroke line in the game scene");
        return;
    }
    std::vector<Vec3> pts;
    for (int i = 0; i < 300; ++i) {
        const float t = static_cast<float>(i) / 299.f;
        pts.push_back({-3.f + 6.f * t, 2.5f * std::sin(t * 9.f), 0});
    }
    line->SetPositions(pts);
    const Viewport vp = Viewport::Fit(W, H);
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        g.e.Step(1.f / 60.f);
        line->SetPositions(pts);  // the stroke stays while the frame runs
        r.BuildFrame(vp);
        r.Draw();
        SDL_RenderPresent(s.renderer);
        r.Sweep();
        ++n;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(n);
    if (gBareNs > 0) state.counters["ratio_to_bare"] = ns / gBareNs;
    state.counters["commands"] = static_cast<double>(r.CommandCount());
}
BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void CreateLevel(benchmark::State& state) {
    Game g;
    double worst = 0;
    int level = 2;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        GameManager::Ins->CreateLevel(level);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        state.PauseTiming();
        g.driver.Step(2);
        level = LevelSequence::Next(level);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(CreateLevel)->Unit(benchmark::kMillisecond)->Iterations(165);

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void IdleWinScreen(benchmark::State& state) {
    Game g;
    Soft s;
    SdlRenderer r(g.e, s.renderer, std::string(LASTLINE_BUILD_DIR) + "/resources/Font/Comfortaa-Bold.ttf");
    GameManager::Ins->OnWin();
    g.driver.StepSeconds(3.0);  // the win animations settle
    const Viewport vp = Viewport::Fit(W, H);
    double cpu = 0;
    int64_t frames = 0, drawn = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        for (int i = 0; i < 60; ++i) {  // one second of frames, as the window loop runs them
            g.e.Step(1.f / 60.f);
            r.BuildFrame(vp);
            if (r.FrameChanged()) {
                r.Draw();
                SDL_RenderPresent(s.renderer);
                ++drawn;
            }
            r.Sweep();
            ++frames;
        }
        cpu += CpuSeconds() - c0;
    }
    const double seconds = static_cast<double>(frames) / 60.0;
    state.counters["core_percent"] = 100.0 * cpu / seconds;
    state.counters["frames_drawn"] = static_cast<double>(drawn);
}
BENCHMARK(IdleWinScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long v = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> v;
            return v;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

void AllLevelsRss(benchmark::State& state) {
    ReturnLargeBuffersToSystem();  // as the window game does
    for (auto _ : state) {
        Game g;
        Soft s;
        SdlRenderer r(g.e, s.renderer, std::string(LASTLINE_BUILD_DIR) + "/resources/Font/Comfortaa-Bold.ttf");
        const Viewport vp = Viewport::Fit(W, H);
        ReleaseTrimmer trimmer;
        long first = 0;
        for (int n = 1; n <= LevelSequence::Count; ++n) {
            if (n > 1) GameManager::Ins->CreateLevel(n);
            for (int f = 0; f < 3; ++f) {
                g.e.Step(1.f / 60.f);
                trimmer.AfterFrame(g.e.Service<Assets>());
                r.BuildFrame(vp);
                r.Draw();
                r.Sweep();
            }
            if (n == 1) first = RssKb();
        }
        state.counters["rss_growth_mb"] = static_cast<double>(RssKb() - first) / 1024.0;
        state.counters["textures_cached"] = static_cast<double>(r.CachedTextureCount());
        state.counters["assets_loaded"] = static_cast<double>(g.e.Service<Assets>().LoadedTextureCount());
        malloc_trim(0);
        state.counters["rss_growth_trimmed_mb"] = static_cast<double>(RssKb() - first) / 1024.0;
    }
}
BENCHMARK(AllLevelsRss)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
