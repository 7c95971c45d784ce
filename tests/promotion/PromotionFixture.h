#pragma once
// A headless engine with the promotion manager, tiles and both full-screen panels, the real web
// client over a loopback server that this fixture starts, the FFmpeg video backend and the
// picture decoder. Games are served under /g/<n>/...; the sheet under /spreadsheet/ccc.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "promotion/MoregameFull.h"
#include "promotion/MoregameItemUi.h"
#include "promotion/MoregameManager.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

struct PromotionFixture {
    platform::HeadlessDriver d{1.f / 60.f};
    TempDir data;
    testsupport::LoopbackServer server;
    MoregameManager* manager = nullptr;
    MoregameFull* verFull = nullptr;
    MoregameFull* horFull = nullptr;

    std::mutex m;
    std::map<std::string, int> hits;                            // requests per path
    std::vector<std::string> order;                             // paths in the order asked for
    std::map<std::string, std::pair<int, std::string>> routes;  // path -> status, body
    std::string sheet;

    PromotionFixture();
    ~PromotionFixture();

    // Serves `body` at `path` (status 200 unless given).
    void Serve(const std::string& path, std::string body, int status = 200);
    int Hits(const std::string& path);
    std::string Url(const std::string& path) { return server.Url(path); }
    // A sheet row of a game with package `pkg`: icon and full picture served, clips as given
    // ("" = none), times in seconds.
    std::string Row(const std::string& name, const std::string& pkg, float small, float full,
                    const std::string& smallClip = "", const std::string& fullClip = "");
    // Serves the icon and picture of `pkg`, and the sheet made of `rows`.
    void ServeSheet(const std::vector<std::string>& rows);
    // Builds the manager (with `videoItems` tile players) and the panels; starts the server.
    void Build(int videoItems = 2);
    MoregameItemUi* AddTile(const std::string& name = "Tile");
    void Start() { manager->StartLoadMoreGame(); }
    // Steps (with real time for the server and decoders) until `done`; false after 10 s.
    bool Until(const std::function<bool()>& done, double seconds = 10) {
        return media_fixtures::StepUntilReal(d, done, seconds);
    }
    bool Ready() {
        return Until([] { return MoregameManager::IsFullMoregameLoaded; });
    }
    std::string Package(const std::string& pkg) { return manager->APP_LINK + pkg; }
    int Count(const std::string& line);
};
