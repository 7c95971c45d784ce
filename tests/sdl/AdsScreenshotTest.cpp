// Runs the real `lastline --script ads.script` under Xvfb with the simulated networks switched
// on (`--ads ads-simulated.json`) and checks the test adverts and the banner as the player sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/backends/png/PngDecoder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using platform::Texture;

namespace {

struct Px {
    int r, g, b;
};

// Counts y up from the bottom, while the texture's first row is the top one, so the row is
// flipped: in a 720 x 1280 shot (5, 5) reads row 1274, byte (1274 * 720 + 5) * 4. Nothing checks
// the range, so the texture must be decoded and the point inside it.
Px PixelAt(const Texture& t, int x, int yFromBottom) {
    const size_t i =
        (static_cast<size_t>(t.height - 1 - yFromBottom) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    return {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2]};
}

// The tolerance bounds the sum of the three channel differences, not each one. White against
// kGameBackground is 0 + 7 + 19 = 26: too far for the default 12, near enough for 30.
bool Near(Px a, Px b, int tol = 12) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tol; }

constexpr Px kInterstitialBack{140, 69, 92};
constexpr Px kRewardedBack{41, 107, 140};
constexpr Px kBannerStrip{51, 56, 82};
constexpr Px kGameBackground{255, 248, 236};

class AdsShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves dir_ empty, which tells the teardown that there is nothing to
        // remove.
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
            skip_ = true;
            return;
        }
        const std::string build = testpaths::BuildDir().string();
        const std::string source = testpaths::SourceDir().string();
        dir_ = fs::temp_directory_path() / ("lastline-ads-shots-" + std::to_string(::getpid()));
        // A leftover directory under the same process id would make the settings copy below fail
        // on files that already exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        // The shipped settings with the simulated networks switched on and the record opened to
        // every advert path at once (the shipped one waits two minutes for the first).
        const fs::path settings = dir_ / "settings";
        fs::copy(fs::path(build) / "settings", settings, fs::copy_options::recursive);
        nlohmann::json api;
        // The unnamed stream closes at the end of this statement, before the same file is opened
        // again for writing.
        std::ifstream(settings / "API.json") >> api;
        api["firstInterstitialDelaySeconds"] = 0;
        api["apiAndroidInfo"]["IsAfterLoadShowFull"] = true;
        api["apiAndroidInfo"]["IsFirstTimeOpenShow"] = true;
        api["apiAndroidInfo"]["timeInterstitial"] = 20;
        // Closed, and so flushed, at the semicolon: the game started below reads the complete
        // file.
        std::ofstream(settings / "API.json") << api.dump(2);
        const std::string cmd = std::string("cd ") + dir_.string() +
                                " && LASTLINE_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
                                "xvfb-run -a -s '-screen 0 800x1400x24' " +
                                build + "/app/lastline --resources " + build + "/resources --settings " +
                                settings.string() + " --ads " + (settings / "ads-simulated.json").string() +
                                " --data " + (dir_ / "data").string() + " --script " + source +
                                "/tests/sdl/ads.script --screenshots " + (dir_ / "shots").string() + " > run.log 2>&1";
        // Blocks until the run ends, so the shots are on disk before the first test body starts.
        status_ = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void SetUp() override {
        if (skip_) GTEST_SKIP() << "xvfb-run is not installed";
    }
    // The tests' coordinates hold for 720 x 1280 only, so a shot of another size comes back as an
    // empty texture. Callers ask IsDecoded before reading pixels.
    static Texture Shot(const std::string& name) {
        Texture t;
        EXPECT_TRUE(platform::DecodePng(dir_ / "shots" / (name + ".png"), t)) << name << " missing";
        if (t.width != 720 || t.height != 1280) t = Texture{};
        return t;
    }
    static inline fs::path dir_;
    // Static, since gtest builds a new fixture object for each test while the game runs once for
    // the suite. -1 means it has not run.
    static inline int status_ = -1;
    static inline bool skip_ = false;
};

TEST_F(AdsShots, ScriptRanWithoutFailures) { EXPECT_EQ(status_, 0); }

TEST_F(AdsShots, EachAdvertFillsTheScreenWithItsCard) {
    struct Case {
        const char* shot;
        Px back;
        // Whether the pixel at (610, 1200) must differ from the advert's back colour.
        bool closeShown;
    };
    for (const Case& c :
         {Case{"ad-interstitial", kInterstitialBack, false}, Case{"ad-interstitial-done", kInterstitialBack, true},
          Case{"ad-rewarded", kRewardedBack, true}}) {
        SCOPED_TRACE(c.shot);
        const Texture t = Shot(c.shot);
        if (!t.IsDecoded()) continue;
        // Points by the left and right edges and below the card: an advert that left a side
        // uncovered would miss one.
        for (auto [x, y] : {std::pair{10, 10}, {710, 640}, {10, 1000}, {360, 200}})
            EXPECT_TRUE(Near(PixelAt(t, x, y), c.back));
        EXPECT_TRUE(Near(PixelAt(t, 100, 640), kGameBackground, 30));  // the card
        // The close control sits at the top right once it may be used.
        EXPECT_EQ(!Near(PixelAt(t, 610, 1200), c.back), c.closeShown);
    }
}

TEST_F(AdsShots, BannerStripsTheBottomAndTheGameStaysAboveIt) {
    for (const char* name : {"banner", "hint"}) {
        SCOPED_TRACE(name);
        const Texture t = Shot(name);
        if (!t.IsDecoded()) continue;
        EXPECT_TRUE(Near(PixelAt(t, 5, 5), kBannerStrip));
        // With the point above, this shows the strip reaching both sides and at least 100 px up;
        // the next one bounds its top below 140.
        EXPECT_TRUE(Near(PixelAt(t, 715, 100), kBannerStrip));
        EXPECT_TRUE(Near(PixelAt(t, 5, 140), kGameBackground, 6));  // the game's background just above it
    }
}

}  // namespace
