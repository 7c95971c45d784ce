// The browser edition's entry: the same scenes as the desktop, in the page's canvas, one frame
// per animation frame of the browser.
//
// Start: the folder kept in IndexedDB is read first (the store lives there); then the pictures
// of the level the store says comes next are fetched; only then does the loading scene start,
// so the game never asks for a file that is still on its way. While a level is played the
// next one is fetched, and a level still arriving holds the frames (not the page) until it is
// there or failed. Levels are not part of the first download.
//
// The page's query (see app/web/README.md): script=NAME, ads=NAME, verbose=1, store=fresh.
#include <SDL_hints.h>
#include <emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AdsSetup.h"
#include "app/PlayerStore.h"
#include "app/PromotionScene.h"
#include "app/Scenes.h"
#include "app/Script.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlFrontEnd.h"
#include "platform/backends/web/FetchWebBackend.h"
#include "platform/backends/web/PictureWorker.h"
#include "platform/backends/web/PortalAds.h"
#include "platform/backends/web/WebPage.h"
#include "platform/input/Input.h"
#include "platform/net/WebClient.h"
#include "platform/services/AdNetworks.h"
#include "platform/services/Device.h"
#include "platform/services/Reachability.h"
#include "platform/store/Store.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

constexpr const char* kResources = "/res";
constexpr const char* kSettings = "/settings";
constexpr const char* kDataFolder = "/data";
constexpr const char* kShots = "/shots";
constexpr int kLevels = 165;
constexpr float kScriptStep = 1.f / 60.f;
constexpr int kFolderCheckFrames = 10;
constexpr double kIdleSliceMs = 8;

bool IsPlainName(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The pictures a level names, fetched with it: every "sprite" of its prefab under Level/.
std::vector<std::string> LevelPictures(int level) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    const std::string prefab = std::string(kResources) + "/Level/Level" + std::to_string(level) + ".json";
    for (const std::string& s : web::JsonTextsNamed(prefab, "sprite"))
        if (s.rfind("Level/", 0) == 0 && Assets::IsValidPath(s) && seen.insert(s).second) out.push_back(s);
    return out;
}

struct Page {
    enum class Phase { ReadingStore, FetchingLevel, Running, Failed } phase = Phase::ReadingStore;
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    std::unique_ptr<SdlFrontEnd> front;
    ReleaseTrimmer trimmer;
    std::optional<ScriptRunner> runner;
    std::optional<Script> script;
    bool scriptPending = false;  // fetching the script file
    std::vector<std::string> shots;
    std::vector<int> scriptLevels;                     // levels a script jumps to: fetched before it starts
    std::set<int> levelsReady;                         // levels whose files are all there (or failed)
    std::map<int, std::vector<std::string>> pictures;  // the pictures each level names
    double last = 0;
    bool hidden = false;
    bool focusLostByHide = false;  // the page told the game it lost focus when it was hidden
    long long frames = 0, presented = 0;
    double firstFrameMs = -1;
    int lastPlayableLevel = 0;
    bool scriptReported = false;
    int framesSinceFolderCheck = 0;
    std::string folderProblem;
    int storedLevel = 0;  // the store's next level, read once per frame
    // What the last status given to the page said (counters aside).
    struct Status {
        int level, storedLevel;
        bool ready, playable, hidden;
        size_t shots;
        bool script, scriptDone;
        int scriptShots, scriptFailures;
        bool operator==(const Status&) const = default;
    };
    std::optional<Status> published;

    // --- levels on demand ---
    // Starts fetching what `level` needs (its description, then the pictures it names); true
    // once all of it is there, or failed: the level then shows without it, as with a missing
    // file on the desktop.
    bool EnsureLevel(int level) {
        if (levelsReady.count(level)) return true;  // checked once: frames then cost nothing
        const std::string prefab = "Level/Level" + std::to_string(level) + ".json";
        if (!EnsureFile(prefab)) return false;
        // Read once: this is asked every frame until the pictures are in.
        auto named = pictures.find(level);
        if (named == pictures.end()) named = pictures.emplace(level, LevelPictures(level)).first;
        bool ready = true;
        for (const std::string& s : named->second) ready = EnsureFile(s + ".png") && ready;
        if (ready) levelsReady.insert(level);
        return ready;
    }
    // `path` under the resources: there, failed, or now on its way (false).
    static bool EnsureFile(const std::string& path) {
        const std::string file = std::string(kResources) + "/" + path;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) return true;
        web::FetchFile("res/" + path, file);
        return web::FileStateOf(file) != web::FileState::Fetching;
    }
    // The game scene holds the stored level in memory and writes it through at a win (its only
    // writer): read there, a frame costs no store query; before the game scene, the store.
    int StoredLevel() {
        const DymamicDataManager* data = DymamicDataManager::Ins;
        const int n = data && data->IsDataLoaded ? data->curLevel : e.Service<Store>().GetInt(keys::CurLevel, 1);
        return n >= 1 && n <= kLevels ? n : 1;
    }
    // The level to be created next and the one after: true while the next one is ready.
    bool PrefetchAround() {
        const int next = storedLevel = StoredLevel();
        const bool ready = EnsureLevel(next);
        EnsureLevel(next % kLevels + 1);
        if (GameManager::Ins && GameManager::Ins->curLevel) EnsureLevel(GameManager::Ins->curLevelNum % kLevels + 1);
        return ready;
    }

    // A refused IndexedDB write (or none at all) reaches the store's save problem, which the
    // game shows once, and the log.
    void ReportFolderProblem() {
        if (web::QueryValue("store") == "fresh") return;
        const std::string why = web::PersistentFolder::Error();
        if (why.empty() || why == folderProblem) return;
        folderProblem = why;
        e.log().Error("Store: " + why + "; progress is kept for this visit only");
        e.Service<Store>().ReportSaveProblem(why);
    }

    void Fail(const std::string& why) {
        phase = Phase::Failed;
        e.log().Error(why);
        web::PublishStatus(nlohmann::json{{"phase", "error"}, {"error", why}}.dump());
    }

    void Setup() {
        const bool fresh = web::QueryValue("store") == "fresh";
        if (fresh) {
            e.SetService<Store>(std::make_unique<MemoryStore>());
        } else {
            PlayerStore opened = OpenPlayerStore(kDataFolder, e.log());
            e.SetService<Store>(std::move(opened.store));
            // The player hears of it as of a data folder that cannot be written on the desktop.
            if (web::PersistentFolder::Ready() < 0) ReportFolderProblem();
        }
        e.Service<WebClient>().SetBackend(MakeFetchWebBackend());
        // Clips are not cached (no decoder here: the promotion shows its posters).
        e.SetService<PromotionEnvironment>(std::make_unique<PromotionEnvironment>());
        std::string ads = web::QueryValue("ads");
        if (!ads.empty() && !IsPlainName(ads)) {
            e.log().Error("ads '" + ads + "' is not a settings name; the page's own serve");
            ads.clear();
        }
        const std::filesystem::path adsFile =
            std::filesystem::path(kSettings) / ("ads-" + (ads.empty() ? std::string("desktop") : ads) + ".json");
        InstallAdsServices(e, adsFile, fresh ? std::filesystem::path() : std::filesystem::path(kDataFolder));
        e.SetService<Reachability>(web::MakeBrowserReachability());
        // A portal's advert SDK, where the page has one, stands in for the primary network.
        if (PortalAdBridgePresent()) {
            e.SetService<MobileAds>(MakePortalAds(e));
            e.log().Info("adverts: the page's advert bridge serves the primary network");
        }
        RegisterGameComponents(e);
        SceneSettings settings = LoadSceneSettings(e, kSettings);
        // The page drew the loading screen while the game downloaded: the game's own goes on
        // from the bar it showed. A script starts from nothing, as on the desktop.
        if (web::QueryValue("script").empty() && settings.loading.is_object())
            settings.loading["shownBefore"] = web::LoadingBarShown();
        RegisterScenes(e, settings);
        StartScript();
    }

    void StartScript() {
        const std::string name = web::QueryValue("script");
        if (name.empty()) return;
        const bool plain = IsPlainName(name);
        if (!plain && (name.find("//") != std::string::npos || name.find(':') != std::string::npos)) {
            e.log().Error("script '" + name + "' is not a name or a path on this page; not played");
            return;
        }
        web::FetchFile(plain ? "scripts/" + name + ".script" : name, "/script.txt");
        scriptPending = true;
    }
    // True once the script (if any) is read; collects the levels it jumps to.
    bool ScriptReady() {
        if (!scriptPending) return true;
        const web::FileState s = web::FileStateOf("/script.txt");
        if (s == web::FileState::Fetching) return false;
        scriptPending = false;
        std::string error = "the script could not be fetched";
        if (s == web::FileState::Present) script = Script::Load("/script.txt", &error);
        if (!script) {
            e.log().Error("script not run: " + error);
            return true;
        }
        for (const ScriptCommand& c : script->commands)
            if (c.op == ScriptCommand::Op::Level && !c.numbers.empty())
                scriptLevels.push_back(static_cast<int>(c.numbers[0]));
        return true;
    }

    bool OpenFront() {
        Assets& assets = e.Service<Assets>();
        assets.SetDecodePixels(true);
        assets.SetImageDecoder(DecodePng);
        // Pictures read ahead (the next level's) are decoded in a Web Worker, off the frames.
        assets.SetHandedImageDecoder(web::MakePictureWorkerDecoder());
        SdlOptions so;
        so.title = "Last Line";
        so.renderer = RendererKind::OpenGL;  // WebGL; the page says so where it is missing
        so.fontFile = std::string(kResources) + "/Font/Comfortaa-Bold.ttf";
        // SDL stops batching its draws when a render driver is named (the front end names
        // WebGL's), in case the program calls GL itself; ours never does, and each unbatched
        // draw is a vertex upload and a draw call through the browser.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        front = std::make_unique<SdlFrontEnd>(e, so);
        if (!front->Open()) return false;
        // Store links and the publisher's page open in a tab of their own.
        e.Service<Device>().SetUrlBackend([](const std::string& url) { return web::OpenInNewTab(url); });
        return true;
    }
    // Once the script is read (the front is open).
    void StartRunner() {
        if (script) {
            std::filesystem::create_directories(kShots);
            runner.emplace(e, std::move(*script), [this](const std::string& name, int w, int h) {
                const bool ok = front->SaveScreenshot(std::string(kShots) + "/" + name + ".png", w, h);
                if (ok) shots.push_back(name);
                return ok;
            });
            script.reset();
        }
    }

    void Frame() {
        switch (phase) {
            case Phase::ReadingStore:
                if (web::QueryValue("store") != "fresh" && web::PersistentFolder::Ready() == 0) return;
                Setup();
                phase = Phase::FetchingLevel;
                [[fallthrough]];
            case Phase::FetchingLevel: {
                bool ready = ScriptReady();
                ready = PrefetchAround() && ready;
                for (int n : scriptLevels) ready = EnsureLevel(n) && ready;
                if (!ready) return;
                // (Opened earlier, while the pictures were on their way, the canvas showed
                // black for a frame when the page's loading screen went.)
                if (!OpenFront()) {
                    Fail("the game could not open its canvas (WebGL)");
                    return;
                }
                StartRunner();
                if (e.scenes().LoadSceneAsync("Loading")->failed) {
                    Fail("the loading scene is not registered");
                    return;
                }
                last = emscripten_get_now() / 1000.0;
                phase = Phase::Running;
                web::PublishStatus(nlohmann::json{{"phase", "running"}}.dump());
                return;
            }
            case Phase::Running:
                Run();
                return;
            case Phase::Failed:
                return;
        }
    }

    void Run() {
        const double now = emscripten_get_now() / 1000.0;
        // A hidden page draws nothing and makes no sound, and its game clock stands still.
        if (web::PageHidden()) {
            if (!hidden) {
                hidden = true;
                web::SetAudioRunning(false);
                Publish();
            }
            return;
        }
        if (hidden) {
            hidden = false;
            last = now;
            web::SetAudioRunning(true);
        }
        if (focusLostByHide) {
            focusLostByHide = false;
            e.Service<Input>().FeedFocus(true);
        }
        if (!PrefetchAround()) return;  // the next level's pictures are still on their way
        if (!front->PumpEvents()) return;
        if (runner) {
            runner->BeforeFrame();
            if (runner->Done() && !scriptReported) {
                scriptReported = true;
                std::printf("lastline: script finished: %d shots, %d failures\n", runner->ShotsSaved(),
                            runner->Failures());
            }
        }
        // A script runs on a fixed step (as on the desktop), so its shots match frame for frame.
        const float dt = runner ? kScriptStep : static_cast<float>(std::min(now - last, 0.1));
        last = now;
        if (!(runner && runner->Done())) {
            e.Step(dt);
            ++frames;
            trimmer.AfterFrame(e.Service<Assets>());
        }
        // Work off the frame (decoding the next level's pictures) goes on in the time the
        // browser is idle between frames, as well as in the frames' own slices.
        if (e.jobs().Running() > 0) web::CallWhenIdle();
        if (front->RenderFrame()) {
            ++presented;
            if (firstFrameMs < 0) {
                firstFrameMs = emscripten_get_now();
                std::printf("lastline: first frame shown\n");
            }
        }
        // The folder is compared with what IndexedDB holds a few times a second, in the
        // browser's idle time (a walk over its files); a hidden or closed page writes it at once.
        if (++framesSinceFolderCheck >= kFolderCheckFrames) {
            framesSinceFolderCheck = 0;
            web::PersistentFolder::SyncIfChanged();
            ReportFolderProblem();
        }
        Publish();
    }

    // The counters go to the page every frame; the rest only when it changed.
    void Publish() {
        web::PublishCounters(frames, presented);
        const int level = GameManager::Ins && GameManager::Ins->curLevel ? GameManager::Ins->curLevelNum : 0;
        const bool playable = LevelPlayable();
        if (playable && level != lastPlayableLevel) {
            lastPlayableLevel = level;
            std::printf("lastline: level %d playable\n", level);
        }
        // Compared as plain values: the status text is made only when one changed.
        const Status now{level,
                         storedLevel,
                         firstFrameMs >= 0,
                         playable,
                         hidden,
                         shots.size(),
                         runner.has_value(),
                         runner && runner->Done(),
                         runner ? runner->ShotsSaved() : 0,
                         runner ? runner->Failures() : 0};
        if (published && now == *published) return;
        published = now;
        nlohmann::json s = {
            {"phase", "running"},   {"ready", now.ready}, {"level", level}, {"storedLevel", storedLevel},
            {"playable", playable}, {"hidden", hidden},   {"shots", shots},
        };
        if (now.ready) s["firstFrameMs"] = firstFrameMs;
        if (runner)
            s["script"] = {{"done", now.scriptDone}, {"shots", now.scriptShots}, {"failures", now.scriptFailures}};
        web::PublishStatus(s.dump());
    }
};

Page* page = nullptr;

void OnFrame() { page->Frame(); }

}  // namespace

// The page's script asks the game (window.lastline.hint(), active(path), center(path)).
extern "C" EMSCRIPTEN_KEEPALIVE const char* lastline_query(const char* what, const char* arg) {
    static std::string answer;
    nlohmann::json out = nullptr;
    const std::string q = what ? what : "";
    if (q == "heap") {
        // Bytes the game's heap holds now (the wasm memory only ever grows to its peak).
        out = static_cast<double>(mallinfo().uordblks);
    } else if (page && page->phase == Page::Phase::Running) {
        if (q == "hint") {
            out = nlohmann::json::array();
            for (const Vec2& p : LevelHintPath(page->e)) out.push_back({p.x, p.y});
        } else if (q == "active" || q == "center") {
            GameObject* g = FindByPath(page->e, arg ? arg : "");
            if (q == "active") {
                out = g && g->ActiveInHierarchy();
            } else if (auto* rt = g ? g->GetComponent<RectTransform>() : nullptr) {
                const Vec2 c = rt->ScreenCenter();
                out = {c.x, c.y};
            }
        }
    }
    answer = out.dump();
    return answer.c_str();
}

// The browser is idle for `ms` milliseconds: jobs run their steps (at most a few milliseconds'
// worth; a step already begun runs to its end).
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_idle(double ms) {
    if (!page || page->phase != Page::Phase::Running || page->hidden) return;
    page->e.jobs().RunSlices(std::min(ms, kIdleSliceMs) / 1000.0);
}

// The page is being hidden or left: the game loses focus as an app does on a phone.
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_before_hide() {
    if (!page || page->phase != Page::Phase::Running || page->focusLostByHide) return;
    page->focusLostByHide = true;
    page->e.Service<Input>().FeedFocus(false);
    // Analytics waiting in the queue go out now, with keepalive (see FetchWebBackend.h): the
    // page may get no further frame.
    if (auto* collector = page->e.FindService<EventCollector>()) collector->OnPoll();
    page->e.Service<WebClient>().OnPoll();
}

// The browser's back gesture (a history entry the page keeps) is the game's back key.
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_back_key() {
    if (page && page->phase == Page::Phase::Running) page->e.Service<Input>().FeedBackKey();
}

int main() {
    page = new Page();  // lives as long as the page
    Log& log = page->e.log();
    const bool verbose = web::QueryValue("verbose") == "1";
    log.SetEcho(true, verbose ? LogLevel::Info : LogLevel::Warning, "lastline: ");
    log.SetCapture(false);
    page->e.Service<Assets>().SetRoot(kResources);
    if (web::QueryValue("store") != "fresh") web::PersistentFolder::Mount(kDataFolder);
    emscripten_set_main_loop(OnFrame, 0, false);
    return 0;
}
