// The ads manager's cost per frame, idle and with a remote-configuration fetch and an
// analytics batch in flight (held by a loopback server that does not answer), against a bare
// engine frame measured in the same run; and the time to enqueue one analytics event.
//
//   build/bench/ads/bench_ads
//   ads manager per frame = BM_Frame/<case> - BM_Frame/bare
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ads/API.h"
#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "platform/core/Settings.h"
#include "platform/store/Store.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The process id keeps benchmarks running side by side apart. Clearing the folder first means each
// call starts empty, even when an earlier run left files under the same name.
fs::path TempFolder(const std::string& tag) {
    auto p = fs::temp_directory_path() / ("ll-bench-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The values are the benchmark's arguments, so they appear as the case number in the results.
enum Case { Bare = 0, Idle = 1, InFlight = 2 };

// Builds a whole engine for the chosen case, lets it settle outside the timed loop, then times
// single frames. The cases differ only in what is installed and in flight, so subtracting Bare
// leaves the manager's share.
void BM_Frame(benchmark::State& state) {
    const auto c = static_cast<Case>(state.range(0));
    // Atomic because the server's handlers poll it while the benchmark's thread sets it. It is
    // declared before the server so that it outlives the handlers that refer to it.
    std::atomic<bool> release{false};
    testsupport::LoopbackServer hold(600);
    hold.http().Get("/rc", [&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        res.set_content("{}", "application/json");
    });
    hold.http().Post("/ingest", [&](const httplib::Request&, httplib::Response& res) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        res.status = 200;
    });
    // Only InFlight starts the server; the other two cases need no answer from it.
    if (c == InFlight && !hold.Start()) {
        state.SkipWithError("no loopback server");
        return;
    }
    const fs::path folder = TempFolder("frame");
    {
        // The driver lives in this inner scope so that the engine and its collector are gone
        // before the folder is removed.
        HeadlessDriver driver(1.f / 60.f);
        Engine& e = driver.engine();
        e.log().SetEnabled(false);
        e.SetService<Store>(std::make_unique<MemoryStore>());
        if (c != Bare) {
            UseCurlWeb(e);
            nlohmann::json ads = {{"networks", "simulated"},
                                  {"reachability", "online"},
                                  {"admob", {{"initSeconds", 0}, {"loadSeconds", 0}}},
                                  {"unity", {{"initSeconds", 0}, {"loadSeconds", 0}}}};
            // The long timeout keeps the held request pending instead of letting it expire while
            // frames are being timed.
            if (c == InFlight) ads["remoteConfig"] = {{"url", hold.Url("/rc")}, {"timeoutSeconds", 600}};
            InstallSimulatedServices(e, ads.dump());
            CollectorSettings cs;
            cs.collectorUrl = c == InFlight ? hold.Url("/ingest") : "http://127.0.0.1:9/unused";
            cs.timeoutSeconds = 600;
            auto& collector = InstallEventCollector(e, folder, cs);
            APIInfo info;
            info.IsUseAdmob = info.IsUseUnityAds = true;
            info.ID_APP = "a";
            info.UNITY_FULL_ID = "f";
            info.UNITY_REWARD_ID = "r";
            info.AdNetworkCalls = {0, 1};
            nlohmann::json s = {{"homeScene", "GameScene"},
                                {"isStartBanner", true},
                                {"isUsingFirebaseRemoteConfig", c == InFlight},
                                {"apiAndroidInfo", nlohmann::json::parse(info.ToJson())}};
            CreateAPI(e, SettingsReader(s, nullptr, &e.log()));
            // Half a second of game time (30 frames of 1/60 s) lets the start-up work finish
            // before timing.
            driver.Step(30);
            if (c == InFlight) {
                // Gives the collector something to send; the three frames after it let the batch
                // leave.
                e.Service<AnalyticsService>().LogEvent("bench_event");
                driver.Step(3);
                // Two requests are expected, the configuration fetch and the event batch. Without
                // both, the loop would time an idle manager under the InFlight name, so the case
                // is skipped with an error.
                if (!collector.IsSending() || e.Service<WebClient>().InFlight() < 2) {
                    state.SkipWithError("fetch and batch not in flight");
                    // The handlers must be let go on this way out too, or they would go on
                    // waiting.
                    release = true;
                    return;
                }
            }
        }
        for (auto _ : state) driver.Step();
        // Read before the release, so it shows how many requests were still held when timing
        // ended.
        state.counters["in_flight"] = c == Bare ? 0 : static_cast<double>(e.Service<WebClient>().InFlight());
        release = true;
        // The static pointer would otherwise outlive this driver and be seen by the next run in
        // the same process.
        API::Ins = nullptr;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_Frame)->Arg(Bare)->Arg(Idle)->Arg(InFlight)->Unit(benchmark::kMicrosecond)->ArgNames({"case"});

// One analytics event: the JSON line built and written to the queue on disk (WAL).
void BM_EnqueueEvent(benchmark::State& state) {
    const fs::path folder = TempFolder("enqueue");
    {
        HeadlessDriver driver;
        Engine& e = driver.engine();
        e.SetService<Store>(std::make_unique<MemoryStore>());
        CollectorSettings cs;
        cs.collectorUrl = "http://127.0.0.1:9/unused";
        cs.maxEvents = 10000000;
        InstallEventCollector(e, folder, cs);
        // Looked up once, outside the loop, so only LogEvent is timed. No frame is stepped here
        // either.
        auto& analytics = e.Service<AnalyticsService>();
        for (auto _ : state) analytics.LogEvent("level_12_complete", "play_time", 31.5);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_EnqueueEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
