// Frame costs as a player's machine pays them: the game's own window and renderer (SdlFrontEnd,
// under a display such as Xvfb), every frame of a state timed, presents included, at 60 frames a
// second with the loop sleeping between frames as the game does.
//
//   bench_window STATE RENDERER        STATE: bare | level1 | win | panel; RENDERER: software | opengl
//
// Prints one JSON line: the frame's busy time (events, engine step, build, draw, present: wall
// milliseconds) as p50/p99/worst, and CPU (every thread of the process, from one frame's start
// to the next: decoders and GL worker threads count) as per-frame mean/p99/worst and as
// CPU-seconds per 10 s. `bare` is the floor: a window of the same size and renderer that copies
// two full-screen textures, draws a 300-point line and presents every frame.
//   level1  600 frames (10 s) of level 1 with the tutorial hand moving
//   win     10 wins (levels 1-5 twice), each the 30 frames from the win on (0.35 s sequence and after)
//   panel   600 frames of the full-screen promotion panel playing its clip (the sample clip)
// With WINDOW_BENCH_EACH set, every frame's busy and CPU milliseconds also go to stderr.
// bench/sdl/frontend.py runs it for the old build, this build and the bare loop in one run.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/PromotionScene.h"
#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlFrontEnd.h"
#include "platform/store/Store.h"
#include "promotion/MoregameFull.h"
#include "promotion/MoregameManager.h"
// The same source builds against older revisions (clips linked in; before the job interface).
#if __has_include("platform/backends/modules/OnDemand.h")
#include "platform/backends/modules/OnDemand.h"
#define WINDOW_BENCH_VIDEO() platform::MakeOnDemandVideoBackend(e)
#elif __has_include("platform/core/Jobs.h")
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#define WINDOW_BENCH_VIDEO() platform::MakeFfmpegVideoBackend(e.jobs())
#else
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#define WINDOW_BENCH_VIDEO() platform::MakeFfmpegVideoBackend()
#endif

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int W = 720, H = 1280;
const std::string kBuild = LASTLINE_BUILD_DIR;
const std::string kGame = "com.lastline.skyhopper";
using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The frames of one state, paced at 60 a second: the loop sleeps until the next frame is due.
struct Meter {
    std::vector<double> busy, cpu, step;  // step: the engine's share of busy (game states)
    Clock::time_point due = Clock::now();
    bool open = false;  // the last frame was measured and its CPU is still counting
    double openAt = 0;
    int presented = 0;
    static constexpr std::chrono::nanoseconds kPeriod{16'666'667};

    // Runs one frame; `measure` false runs it unrecorded (settling, the set-up of a state).
    void Frame(const std::function<bool()>& frame, bool measure) {
        const double c0 = CpuMs();
        Close(c0);
        const auto t0 = Clock::now();
        const bool shown = frame();
        const auto t1 = Clock::now();
        if (measure) {
            busy.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            presented += shown ? 1 : 0;
            open = true;
            openAt = c0;
        }
        due += kPeriod;
        const auto now = Clock::now();
        if (now < due)
            std::this_thread::sleep_until(due);
        else if (now - due > kPeriod)
            due = now;  // a late frame does not make the next ones hurry
    }
    void Close(double now) {
        if (open) cpu.push_back(now - openAt);
        open = false;
    }
    static double At(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
    }
    void Print(const std::string& state, const std::string& renderer) {
        Close(CpuMs());
        if (std::getenv("WINDOW_BENCH_EACH"))  // every frame on stderr: busy and CPU milliseconds
            for (size_t i = 0; i < busy.size(); ++i)
                std::fprintf(stderr, "%zu %.3f %.3f step %.3f\n", i, busy[i], i < cpu.size() ? cpu[i] : 0.0,
                             i < step.size() ? step[i] : 0.0);
        double sum = 0;
        for (double c : cpu) sum += c;
        const double n = static_cast<double>(std::max<size_t>(cpu.size(), 1));
        std::printf(
            "{\"state\": \"%s\", \"renderer\": \"%s\", \"frames\": %zu, \"presented\": %d, \"busy_p50_ms\": %.4f, "
            "\"busy_p99_ms\": %.4f, \"busy_worst_ms\": %.4f, \"cpu_mean_ms\": %.4f, \"cpu_p99_ms\": %.4f, "
            "\"cpu_worst_ms\": %.4f, \"cpu_s_per_10s\": %.4f, \"step_p50_ms\": %.4f}\n",
            state.c_str(), renderer.c_str(), busy.size(), presented, At(busy, 0.5), At(busy, 0.99), At(busy, 1.0),
            sum / n, At(cpu, 0.99), At(cpu, 1.0), sum / n * 600 / 1000, At(step, 0.5));
        std::fflush(stdout);
    }
};

int Bare(const std::string& kind) {
    const bool software = kind == "software";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : "1");
    if (!software) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H, 0);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1,
                                               software ? SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE
                                                        : SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
                          : nullptr;
    if (!r) return 1;
    std::vector<Uint32> px(static_cast<size_t>(W) * H);
    SDL_Texture* tex[2];
    for (int t = 0; t < 2; ++t) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u + t) >> 8;
        tex[t] = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, W, H);
        SDL_UpdateTexture(tex[t], nullptr, px.data(), W * 4);
        SDL_SetTextureBlendMode(tex[t], SDL_BLENDMODE_BLEND);
    }
    std::vector<SDL_FPoint> line;
    for (int i = 0; i < 300; ++i) {
        const float u = static_cast<float>(i) / 299.f;
        line.push_back({60 + 600 * u, 640 + 250 * std::sin(u * 9.f)});
    }
    auto frame = [&] {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        SDL_SetRenderDrawColor(r, 255, 248, 236, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, tex[0], nullptr, nullptr);
        SDL_RenderCopy(r, tex[1], nullptr, nullptr);
        SDL_SetRenderDrawColor(r, 58, 134, 255, 255);
        SDL_RenderDrawLinesF(r, line.data(), static_cast<int>(line.size()));
        SDL_RenderPresent(r);
        return true;
    };
    Meter m;
    for (int i = 0; i < 60; ++i) m.Frame(frame, false);
    for (int i = 0; i < 600; ++i) m.Frame(frame, true);
    m.Print("bare", kind);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}

// The game scene in the game's window, on a store of its own (rated already, so the rate prompt
// never opens over a measured state), without adverts or sound.
struct Game {
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    fs::path data = fs::temp_directory_path() / ("lastline-window-bench-" + std::to_string(::getpid()));
    std::unique_ptr<SdlFrontEnd> front;
    Meter meter;

    Game(const std::string& kind, bool promotion) {
        // This build's modules (clips), as the game finds them beside itself.
        setenv("LASTLINE_MODULE_DIR", (kBuild + "/lib/games/lastline").c_str(), 0);
        e.log().SetCapture(false);
        e.log().SetEcho(false);
        auto& assets = e.Service<Assets>();
        assets.SetRoot(kBuild + "/resources");
        assets.SetDecodePixels(true);
        assets.SetImageDecoder(DecodePng);
        auto store = std::make_unique<MemoryStore>();
        store->SetInt(keys::IsRate, 1);
        e.SetService<Store>(std::move(store));
        if (promotion) {
            fs::remove_all(data);
            fs::create_directories(data / "MoreGameImageSG");
            const fs::path sample = kBuild + "/promotion-sample/g/" + kGame;
            fs::copy_file(sample / "full.mp4", data / "MoreGameImageSG" / (kGame + "Full.mp4"));
            fs::copy_file(sample / "small.mp4", data / "MoreGameImageSG" / (kGame + "Small.mp4"));
            e.Service<Video>().SetBackend(WINDOW_BENCH_VIDEO());
            auto env = std::make_unique<PromotionEnvironment>();
            env->dataFolder = data;
            e.SetService<PromotionEnvironment>(std::move(env));
        }
        RegisterGameComponents(e);
        RegisterScenes(e, LoadSceneSettings(e, kBuild + "/settings"));
        SdlOptions so;
        so.windowScale = 1;
        so.renderer = kind == "opengl" ? RendererKind::OpenGL : RendererKind::Software;
        so.audio = false;
        so.fontFile = kBuild + "/resources/Font/Comfortaa-Bold.ttf";
        front = std::make_unique<SdlFrontEnd>(e, so);
        if (!front->Open()) {
            std::fprintf(stderr, "bench_window: no window\n");
            std::exit(1);
        }
        e.scenes().LoadSceneAsync("Loading");
        for (int i = 0; i < 60 * 30 && !(GameManager::Ins && GameManager::Ins->curLevel); ++i) Frame(false);
        if (!GameManager::Ins || !GameManager::Ins->curLevel) {
            std::fprintf(stderr, "bench_window: the game scene did not start\n");
            std::exit(1);
        }
    }
    ~Game() {
        front.reset();
        std::error_code ec;
        if (MoregameManager::Ins) fs::remove_all(data, ec);
    }
    void Frame(bool measure) {
        meter.Frame(
            [this, measure] {
                front->PumpEvents();
                const auto t0 = Clock::now();
                e.Step(1.f / 60.f);
                if (measure) meter.step.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                return front->RenderFrame();
            },
            measure);
    }
};

int Level1(const std::string& kind) {
    Game g(kind, false);
    for (int i = 0; i < 60; ++i) g.Frame(false);
    for (int i = 0; i < 600; ++i) g.Frame(true);
    g.meter.Print("level1", kind);
    return 0;
}

int Win(const std::string& kind) {
    Game g(kind, false);
    for (int round = 0; round < 10; ++round) {
        GameManager::Ins->CreateLevel(round % 5 + 1);
        for (int i = 0; i < 20; ++i) g.Frame(false);
        GameManager::Ins->OnWin();
        for (int i = 0; i < 30; ++i) g.Frame(true);
        g.meter.Close(CpuMs());  // the next level's creation is not a frame of this win
    }
    g.meter.Print("win", kind);
    return 0;
}

int Panel(const std::string& kind) {
    Game g(kind, true);
    MoregameManager* m = MoregameManager::Ins;
    if (!m) return 1;
    auto game = std::make_shared<MoregameInfor>();
    game->GameName = "Sky Hopper";
    game->GameLink = m->APP_LINK + kGame;
    game->TimeChangeFull = 1000;
    game->VideoFullLink = "cached";
    m->MoregameInfors.Moregames = {game};
    m->FullMoregameInfors.Moregames = {game};
    m->FullMoregameVideoLoaded[kGame] = (g.data / "MoreGameImageSG" / (kGame + "Full.mp4")).string();
    m->MoregameVideoLoaded[kGame] = (g.data / "MoreGameImageSG" / (kGame + "Small.mp4")).string();
    MoregameManager::IsMoregameLoaded = MoregameManager::IsFullMoregameLoaded = true;
    if (!m->ShowMoreGameFull("Bench")) return 1;
    for (int i = 0; i < 600; ++i) {
        if (m->verFull->IconView->texture == m->fullMoreGameVideos->texture &&
            m->fullMoreGameVideos->videoPlayer->IsPlaying())
            break;
        g.Frame(false);
    }
    m->fullMoreGameVideos->videoPlayer->isLooping = true;
    for (int i = 0; i < 30; ++i) g.Frame(false);
    for (int i = 0; i < 600; ++i) g.Frame(true);
    g.meter.Print("panel", kind);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string state = argc > 1 ? argv[1] : "";
    const std::string kind = argc > 2 ? argv[2] : "software";
    if (kind != "software" && kind != "opengl") return 2;
    if (state == "bare") return Bare(kind);
    if (state == "level1") return Level1(kind);
    if (state == "win") return Win(kind);
    if (state == "panel") return Panel(kind);
    std::fprintf(stderr, "usage: bench_window bare|level1|win|panel software|opengl\n");
    return 2;
}
