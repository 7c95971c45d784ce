// Runs the real `lastline --script promotion.script` under Xvfb against the sample catalogue,
// served on the loopback address by scripts/serve-promotion.py (started here on a free port,
// bounded in time and requests, stopped by its id), and checks the tile and the panel.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backends/png/PngDecoder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using platform::Texture;

namespace {

std::string Read(const fs::path& f) {
    std::ifstream in(f);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PromotionShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::system("command -v xvfb-run > /dev/null 2>&1 && command -v python3 > /dev/null 2>&1") != 0) {
            skip_ = true;
            return;
        }
        const std::string build = testpaths::BuildDir().string();
        const std::string source = testpaths::SourceDir().string();
        dir_ = fs::temp_directory_path() / ("lastline-promotion-shots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        const std::string serve = "cd " + dir_.string() + " && { python3 " + source +
                                  "/scripts/serve-promotion.py --dir " + build +
                                  "/promotion-sample --port 0 --seconds 150 --max-requests 300 > server.log 2>&1 & "
                                  "echo $! > server.pid; }";
        if (std::system(serve.c_str()) != 0) return;
        std::string url;
        for (int i = 0; i < 100 && url.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string log = Read(dir_ / "server.log");
            const auto at = log.find("http://127.0.0.1:");
            if (at != std::string::npos) url = log.substr(at, log.find(' ', at) - at);
        }
        if (url.empty()) return;
        // Openers that would show the store page leave a mark instead; a scripted run must not
        // start one.
        fs::create_directories(dir_ / "bin");
        for (const char* opener : {"xdg-open", "gio", "sensible-browser", "x-www-browser"}) {
            std::ofstream(dir_ / "bin" / opener) << "#!/bin/sh\necho \"$@\" >> " << (dir_ / "opened").string() << "\n";
            fs::permissions(dir_ / "bin" / opener, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        const std::string cmd = std::string("cd ") + dir_.string() + " && PATH=" + (dir_ / "bin").string() + ":" +
                                (path ? path : "/usr/bin:/bin") +
                                " LASTLINE_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                                "xvfb-run -a -s '-screen 0 800x1400x24' " +
                                build + "/app/lastline --resources " + build + "/resources --settings " + build +
                                "/settings --data " + (dir_ / "data").string() + " --promotion-sheet " + url +
                                " --script " + source + "/tests/sdl/promotion.script --screenshots " +
                                (dir_ / "shots").string() + " > run.log 2>&1";
        status_ = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() {
        if (dir_.empty()) return;
        const std::string pid = Read(dir_ / "server.pid");
        if (const int id = std::atoi(pid.c_str()); id > 0) ::kill(id, SIGTERM);
        fs::remove_all(dir_);
    }
    void SetUp() override {
        if (skip_) GTEST_SKIP() << "xvfb-run or python3 is not installed";
    }
    static Texture Shot(const std::string& name) {
        Texture t;
        EXPECT_TRUE(platform::DecodePng(dir_ / "shots" / (name + ".png"), t)) << name << " missing";
        if (t.width != 720 || t.height != 1280) t = Texture{};
        return t;
    }
    // Share of pixels in a rectangle (top-left origin) that differ from the game's background
    // (white counts as differing: a poster's white shapes are part of the picture).
    static double Painted(const Texture& t, int x0, int y0, int x1, int y1) {
        int n = 0, painted = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
                painted += std::abs(p[0] - 255) + std::abs(p[1] - 248) + std::abs(p[2] - 236) > 15;
                ++n;
            }
        return static_cast<double>(painted) / n;
    }
    static inline fs::path dir_;
    static inline int status_ = -1;
    static inline bool skip_ = false;
};

TEST_F(PromotionShots, ScriptRanWithoutFailuresAndCachedTheClips) {
    EXPECT_EQ(status_, 0) << Read(dir_ / "run.log");
    int clips = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "data" / "MoreGameImageSG", ec))
        clips += e.path().extension() == ".mp4";
    EXPECT_EQ(clips, 4);  // two tile clips and two full-screen clips in the sample
}

TEST_F(PromotionShots, ATapOnTheTileInAScriptedRunOpensNothing) {
    EXPECT_EQ(status_, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // an opener started late
    EXPECT_FALSE(fs::exists(dir_ / "opened")) << Read(dir_ / "opened");
}

TEST_F(PromotionShots, TileShowsAGameInTheBottomBandAndThePanelCoversTheScreen) {
    const Texture tile = Shot("promo_tile");
    if (tile.IsDecoded()) {
        // The tile's picture, right of the next button (which game it is varies from run to run),
        // in the bottom band: the game runs ad-free, so no banner takes the bottom strip.
        EXPECT_GT(Painted(tile, 575, 1140, 650, 1210), 0.6);
        EXPECT_LT(Painted(tile, 24, 1140, 200, 1210), 0.05);  // nothing on the left
    }
    for (const char* name : {"promo_panel", "promo_panel_next"}) {
        SCOPED_TRACE(name);
        const Texture panel = Shot(name);
        if (!panel.IsDecoded()) continue;
        EXPECT_GT(Painted(panel, 100, 200, 620, 900), 0.95);  // the picture or clip frame
    }
    // Closed: back to the settings popup it was opened from (its white box where the picture was).
    const Texture closed = Shot("promo_closed");
    if (closed.IsDecoded()) {
        const uint8_t* p = &closed.rgba[(static_cast<size_t>(780) * closed.width + 360) * 4];
        EXPECT_GT(p[0] + p[1] + p[2], 3 * 245);
    }
}

}  // namespace
