// The promotion's playback costs on SDL's software renderer at 720 x 1280, without a display:
//   BareLoop        two full-screen textures per frame (the yardstick, as in bench_sdl)
//   PanelStillFrame a game-scene frame with the full-screen panel open on a still picture
//   PanelClipFrame  the same with its clip playing (the sample clip, 360 x 540 at 20 frames a
//                   second); both report the engine step, the whole frame, the worst frame and
//                   the ratio to BareLoop. The clip's own cost is the difference of the two
//                   (target: a clip frame under 2 ms)
//   VideoPoolMemory resident memory of the video pool (two tile players and the panel's)
//                   while all three play, against the bytes their textures and frame buffers hold
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/PromotionScene.h"
#include "app/Scenes.h"
#include "bench/sdl/SdlBenchKit.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlFrontEnd.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/store/Store.h"
#include "promotion/MoregameFull.h"
#include "promotion/MoregameManager.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using benchkit::FullScreen;
using benchkit::H;
using benchkit::kBuild;
using benchkit::RssKb;
using benchkit::Soft;
using benchkit::W;
double gBareNs = 0;
const std::string kGame = "com.lastline.skyhopper";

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

// The game scene with the promotion wired as the window game wires it; the sample clips are
// already in the cache folder and the catalogue is the sample's first game, so no web request
// is made.
struct Game {
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    fs::path data = fs::temp_directory_path() / ("lastline-promotion-bench-" + std::to_string(::getpid()));
    MoregameManager* m = nullptr;

    Game() {
        fs::remove_all(data);
        fs::create_directories(data / "MoreGameImageSG");
        const fs::path sample = kBuild + "/promotion-sample/g/" + kGame;
        fs::copy_file(sample / "full.mp4", data / "MoreGameImageSG" / (kGame + "Full.mp4"));
        fs::copy_file(sample / "small.mp4", data / "MoreGameImageSG" / (kGame + "Small.mp4"));
        benchkit::PrepareEngine(e);
        e.SetService<Store>(std::make_unique<MemoryStore>());
        e.Service<Video>().SetBackend(MakeFfmpegVideoBackend(e.jobs()));
        auto env = std::make_unique<PromotionEnvironment>();
        env->dataFolder = data;
        e.SetService<PromotionEnvironment>(std::move(env));
        benchkit::LoadGameScene(driver);
        m = MoregameManager::Ins;
        auto game = std::make_shared<MoregameInfor>();
        game->GameName = "Sky Hopper";
        game->GameLink = m->APP_LINK + kGame;
        game->TimeChangeFull = 1000;
        game->VideoFullLink = "cached";
        m->MoregameInfors.Moregames = {game};
        m->FullMoregameInfors.Moregames = {game};
        m->FullMoregameVideoLoaded[kGame] = (data / "MoreGameImageSG" / (kGame + "Full.mp4")).string();
        m->MoregameVideoLoaded[kGame] = (data / "MoreGameImageSG" / (kGame + "Small.mp4")).string();
        MoregameManager::IsMoregameLoaded = MoregameManager::IsFullMoregameLoaded = true;
    }
    ~Game() {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // Steps until the panel shows its clip.
    bool OpenPanel() {
        if (!m->ShowMoreGameFull("Bench")) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(m->verFull->IconView->texture == m->fullMoreGameVideos->texture &&
                 m->fullMoreGameVideos->videoPlayer->IsPlaying())) {
            if (std::chrono::steady_clock::now() > until) return false;
            driver.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// One panel frame: the engine's step (the player takes its frame) and the software renderer's
// build and draw (the texture upload of a new clip frame included). With `clip` false the panel
// shows a still picture of the clip's size, the reference for the clip's own cost.
void PanelFrame(benchmark::State& state, bool clip) {
    Game g;
    Soft s;
    SdlRenderer r(g.e, s.renderer, benchkit::kFont);
    if (!g.OpenPanel()) {
        state.SkipWithError("the panel never played its clip");
        return;
    }
    VideoPlayer& player = *g.m->fullMoreGameVideos->videoPlayer;
    player.isLooping = true;  // keep it playing for the whole run
    if (!clip) {
        player.Stop();
        auto still = std::make_shared<Texture>(*g.m->fullMoreGameVideos->texture);
        g.m->verFull->IconView->texture = still;
    } else {
        player.Prepare();  // again, now looping
        player.Play();
    }
    const Viewport vp = Viewport::Fit(W, H);
    double step = 0, total = 0, worst = 0;
    int64_t n = 0;
    const uint64_t version0 = g.m->fullMoreGameVideos->texture->version;
    for (auto _ : state) {
        // The decoder runs on its own thread as in the game and the frame never waits for it;
        // here it is given the time to keep up, so every clip frame is shown once.
        state.PauseTiming();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (clip && !player.IsDecodedAhead(1.0 / 60.0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        g.e.Step(1.f / 60.f);
        const auto t1 = std::chrono::steady_clock::now();
        r.BuildFrame(vp);
        r.Draw();
        SDL_RenderPresent(s.renderer);
        r.Sweep();
        const auto t2 = std::chrono::steady_clock::now();
        step += std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double ns = std::chrono::duration<double, std::nano>(t2 - t0).count();
        total += ns;
        worst = std::max(worst, ns);
        ++n;
    }
    state.counters["step_ms"] = step / static_cast<double>(n) / 1e6;
    state.counters["frame_ms"] = total / static_cast<double>(n) / 1e6;
    state.counters["worst_ms"] = worst / 1e6;
    if (gBareNs > 0) state.counters["ratio_to_bare"] = total / static_cast<double>(n) / gBareNs;
    state.counters["commands"] = static_cast<double>(r.CommandCount());
    state.counters["still_cmds"] = static_cast<double>(r.LastStillCommands());
    state.counters["clip_frames"] = static_cast<double>(g.m->fullMoreGameVideos->texture->version - version0);
}
void PanelStillFrame(benchmark::State& state) { PanelFrame(state, false); }
void PanelClipFrame(benchmark::State& state) { PanelFrame(state, true); }
BENCHMARK(PanelStillFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PanelClipFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void VideoPoolMemory(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        g.driver.Step(30);
        const long before = RssKb();
        // Every player of the pool plays at once: both tile players and the panel's.
        size_t bytes = 0;
        std::vector<VideoPlayer*> players;
        for (auto& item : g.m->smallMoreGameVideos) {
            item->videoPlayer->url = g.m->MoregameVideoLoaded[kGame];
            players.push_back(item->videoPlayer.Get());
        }
        g.m->fullMoreGameVideos->videoPlayer->url = g.m->FullMoregameVideoLoaded[kGame];
        players.push_back(g.m->fullMoreGameVideos->videoPlayer.Get());
        for (VideoPlayer* p : players) {
            p->Prepare();
            p->Play();
        }
        for (int i = 0; i < 240; ++i) {
            g.driver.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const long during = RssKb();
        for (VideoPlayer* p : players) {
            const size_t frame = static_cast<size_t>(p->targetTexture->width) * p->targetTexture->height * 4;
            bytes += frame * (2 + 3 + 1);  // texture and spare, frames decoded ahead, one being decoded
            p->Stop();
        }
        g.driver.Step(3);
        state.counters["pool_rss_kb"] = static_cast<double>(during - before);
        state.counters["pool_frame_buffers_kb"] = static_cast<double>(bytes) / 1024.0;
        state.counters["players"] = static_cast<double>(players.size());
    }
}
BENCHMARK(VideoPoolMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
