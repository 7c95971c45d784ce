// Front-end costs at 720 x 1280 on both renderers (argument 0: SDL's software renderer on a
// surface, as the window game draws into its framebuffer; 1: OpenGL in a hidden window, which
// needs a display, e.g. Xvfb, and is skipped without one). Each frame figure is also given as a
// ratio to the bare loop measured in the same run on the same renderer:
//   BareLoop       the yardstick: two full-screen textures and a 300-point line per frame
//   Level1Hand     level 1 with the tutorial hand moving
//   Stroke/N       drawing a stroke that has N points, one more point every frame
//   WinSequence    every frame of the win sequence (p99 and worst frame)
//   FullRedraw     level 1 drawn from nothing every frame (what a level change costs)
//   Level1Cpu      CPU-seconds per 10 s of level 1 with the hand, as the window loop runs it
// Goals: every state p50 <= 0.5 x and p99 <= 1.0 x the bare loop; stroke frames at 300 and
// 3,000 points within 10 %; level 1 at most 2 CPU-seconds per 10 s.
//   CreateLevel    the next level's creation (target: under one 60 FPS frame, 16.7 ms)
//   IdleWinScreen  CPU share of one core on the win screen at 60 FPS (target: under 5 %)
//   AllLevelsRss   resident memory after level 165 minus after level 1 (target: within 2 MB)
// Launch to first frame and peak memory are whole-program figures: bench/sdl/launch.py.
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
#include "bench/sdl/SdlBenchKit.h"
#include "gameplay/GameKeys.h"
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

using benchkit::FullScreen;
using benchkit::H;
using benchkit::RssKb;
using benchkit::Soft;
using benchkit::W;
double gBareP50[2] = {0, 0}, gBareP99[2] = {0, 0}, gBareCpu[2] = {0, 0};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A renderer to draw into: a software surface, or OpenGL in a hidden window.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    explicit Target(int backend) {
        if (backend == 0) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
            renderer = SDL_CreateSoftwareRenderer(surface);
            return;
        }
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display for OpenGL: ") + SDL_GetError();
            return;
        }
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        window = SDL_CreateWindow("bench", 0, 0, W, H, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) error = std::string("no OpenGL renderer: ") + SDL_GetError();
    }
    ~Target() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (surface) SDL_FreeSurface(surface);
    }
    // Waits until the frame is really drawn (OpenGL queues its work), then presents.
    void Present() {
        Uint32 px = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        SDL_RenderPresent(renderer);
    }
};

// Frame times of one state; reported as p50, p99 and worst, and as ratios to the bare loop.
struct Frames {
    std::vector<double> ms;
    double cpu0 = CpuSeconds();
    std::chrono::steady_clock::time_point t0;
    void Begin() { t0 = std::chrono::steady_clock::now(); }
    void End() {
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double At(double q) {
        if (ms.empty()) return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, static_cast<size_t>(q * static_cast<double>(s.size() - 1) + 0.5))];
    }
    void Report(benchmark::State& state, int backend) {
        const double p50 = At(0.5), p99 = At(0.99), worst = At(1.0);
        state.counters["p50_ms"] = p50;
        state.counters["p99_ms"] = p99;
        state.counters["worst_ms"] = worst;
        if (gBareP50[backend] > 0) {
            state.counters["p50_x"] = p50 / gBareP50[backend];
            state.counters["p99_x"] = p99 / gBareP99[backend];
            state.counters["worst_x"] = worst / gBareP99[backend];
        }
    }
};

const char* BackendName(int b) { return b == 0 ? "software" : "opengl"; }

void BareLoop(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    Target t(backend);
    if (!t.renderer) return state.SkipWithError(t.error.c_str());
    state.SetLabel(BackendName(backend));
    SDL_Texture* a = FullScreen(t.renderer, 1);
    SDL_Texture* b = FullScreen(t.renderer, 2);
    std::vector<SDL_FPoint> line;
    for (int i = 0; i < 300; ++i) {
        const float u = static_cast<float>(i) / 299.f;
        line.push_back({60 + 600 * u, 640 + 250 * std::sin(u * 9.f)});
    }
    Frames f;
    const double c0 = CpuSeconds();
    for (auto _ : state) {
        f.Begin();
        SDL_SetRenderDrawColor(t.renderer, 255, 248, 236, 255);
        SDL_RenderClear(t.renderer);
        SDL_RenderCopy(t.renderer, a, nullptr, nullptr);
        SDL_RenderCopy(t.renderer, b, nullptr, nullptr);
        SDL_SetRenderDrawColor(t.renderer, 58, 134, 255, 255);
        SDL_RenderDrawLinesF(t.renderer, line.data(), static_cast<int>(line.size()));
        t.Present();
        f.End();
    }
    gBareCpu[backend] = (CpuSeconds() - c0) / static_cast<double>(f.ms.size()) * 600;  // per 10 s at 60 FPS
    gBareP50[backend] = f.At(0.5);
    gBareP99[backend] = f.At(0.99);
    f.Report(state, backend);
    state.counters["cpu_s_per_10s"] = gBareCpu[backend];
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
}
BENCHMARK(BareLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

// The game scene with real pixels, level 1 created.
struct Game {
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    Game() {
        benchkit::PrepareEngine(e);
        // Rated already: the rate prompt stays closed, so each figure measures one thing.
        auto store = std::make_unique<MemoryStore>();
        store->SetInt(keys::IsRate, 1);
        e.SetService<Store>(std::move(store));
        benchkit::LoadGameScene(driver);
        driver.StepSeconds(1.0);
    }
};

// The game's renderer on a target, run as the window loop runs it: a frame equal to the one on
// screen is neither drawn nor presented.
struct Front {
    Game g;
    Target t;
    SdlRenderer r;
    Viewport vp = Viewport::Fit(W, H);
    explicit Front(int backend) : t(backend), r(g.e, t.renderer, benchkit::kFont) {}
    void Frame(bool full = false) {
        g.e.Step(1.f / 60.f);
        if (full) r.Invalidate();
        r.BuildFrame(vp);
        if (full || r.FrameChanged()) {
            r.Draw();
            t.Present();
        }
        r.Sweep();
    }
};

void Level1Hand(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    Front fr(backend);
    if (!fr.t.renderer) return state.SkipWithError(fr.t.error.c_str());
    state.SetLabel(BackendName(backend));
    for (int i = 0; i < 30; ++i) fr.Frame();
    Frames f;
    for (auto _ : state) {
        f.Begin();
        fr.Frame();
        f.End();
    }
    f.Report(state, backend);
    state.counters["still_cmds"] = static_cast<double>(fr.r.LastStillCommands());
    state.counters["commands"] = static_cast<double>(fr.r.CommandCount());
}
BENCHMARK(Level1Hand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

// A spiral through the play area, a point every 0.03 world units (3 design pixels).
Vec3 SpiralPoint(int i) {
    const float s = 0.03f * static_cast<float>(i);
    const float turns = 0.5f + s * 0.05f;  // radius grows slowly with the length drawn
    const float r = std::min(4.f, turns);
    const float a = s / std::max(r, 0.5f);
    return {r * std::cos(a), r * std::sin(a) * 1.2f, 0};
}

void Stroke(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Front fr(backend);
    if (!fr.t.renderer) return state.SkipWithError(fr.t.error.c_str());
    state.SetLabel(BackendName(backend));
    LineRenderer* line = PlayerController::Ins ? PlayerController::Ins->line.Get() : nullptr;
    if (!line) return state.SkipWithError("no stroke line in the game scene");
    GameManager::Ins->HideTutorialHand();
    std::vector<Vec3> pts;
    for (int i = 0; i < n; ++i) pts.push_back(SpiralPoint(i));
    line->SetPositions(pts);
    fr.Frame();
    int next = n;
    Frames f;
    size_t verts = 0;
    for (auto _ : state) {
        f.Begin();
        line->SetPositionCount(next + 1);  // one more point, as the drawing input adds it
        line->SetPosition(next, SpiralPoint(next));
        ++next;
        fr.Frame();
        f.End();
        verts = std::max(verts, fr.r.LastLineVertices());
    }
    f.Report(state, backend);
    state.counters["new_vertices"] = static_cast<double>(verts);
}
BENCHMARK(Stroke)->ArgsProduct({{0, 1}, {300, 1000, 3000}})->Unit(benchmark::kMillisecond)->Iterations(240);

void WinSequence(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    Front fr(backend);
    if (!fr.t.renderer) return state.SkipWithError(fr.t.error.c_str());
    state.SetLabel(BackendName(backend));
    Frames f;
    int level = 1;
    for (auto _ : state) {
        state.PauseTiming();
        GameManager::Ins->CreateLevel(level);
        for (int i = 0; i < 20; ++i) fr.Frame();
        state.ResumeTiming();
        GameManager::Ins->OnWin();
        for (int i = 0; i < 30; ++i) {  // the 0.35 s sequence and what follows it
            f.Begin();
            fr.Frame();
            f.End();
        }
        level = level % 5 + 1;
    }
    f.Report(state, backend);
}
BENCHMARK(WinSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void FullRedraw(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    Front fr(backend);
    if (!fr.t.renderer) return state.SkipWithError(fr.t.error.c_str());
    state.SetLabel(BackendName(backend));
    Frames f;
    for (auto _ : state) {
        f.Begin();
        fr.Frame(/*full=*/true);
        f.End();
    }
    f.Report(state, backend);
}
BENCHMARK(FullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

void Level1Cpu(benchmark::State& state) {
    const int backend = static_cast<int>(state.range(0));
    Front fr(backend);
    if (!fr.t.renderer) return state.SkipWithError(fr.t.error.c_str());
    state.SetLabel(BackendName(backend));
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        for (int i = 0; i < 600; ++i) fr.Frame();  // 10 s at 60 FPS
        cpu += CpuSeconds() - c0;
    }
    const double per10 = cpu / static_cast<double>(state.iterations());
    state.counters["cpu_s_per_10s"] = per10;
    if (gBareCpu[backend] > 0) state.counters["cpu_x"] = per10 / gBareCpu[backend];
}
BENCHMARK(Level1Cpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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

void IdleWinScreen(benchmark::State& state) {
    Game g;
    Soft s;
    SdlRenderer r(g.e, s.renderer, benchkit::kFont);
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

void AllLevelsRss(benchmark::State& state) {
    ReturnLargeBuffersToSystem();  // as the window game does
    for (auto _ : state) {
        Game g;
        Soft s;
        SdlRenderer r(g.e, s.renderer, benchkit::kFont);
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
