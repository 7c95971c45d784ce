// Runs the real `lastline --script screens.script` under Xvfb on the software renderer and
// checks each screenshot: not blank, and the expected widgets where the layout puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/png/PngDecoder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using platform::Texture;

namespace {

struct Rgb {
    int r, g, b;
};

// Design pixels are given origin bottom left, as the game uses them.
Rgb At(const Texture& t, int x, int yFromBottom) {
    const int y = t.height - 1 - yFromBottom;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    return {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2]};
}

int Dist(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

constexpr Rgb kBackground{255, 248, 236};
constexpr Rgb kInk{43, 45, 66};
constexpr Rgb kStroke{58, 134, 255};
constexpr Rgb kTeal{78, 205, 196};
constexpr Rgb kGreen{6, 214, 160};
constexpr Rgb kCoral{255, 107, 107};
constexpr Rgb kAmber{255, 159, 28};

// Pixels within `tol` of `c` inside the box [x0, x1) x [y0, y1) (origin bottom left).
int Count(const Texture& t, int x0, int y0, int x1, int y1, Rgb c, int tol = 40) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Dist(At(t, x, y), c) <= tol;
    return n;
}

int Differing(const Texture& a, const Texture& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Dist(At(a, x, y), At(b, x, y)) > 12;  // white on the off-white is 26
    return n;
}

class ScreenshotRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) {
            skip_ = true;
            return;
        }
        const std::string build = testpaths::BuildDir().string();
        const std::string source = testpaths::SourceDir().string();
        dir_ = fs::temp_directory_path() / ("lastline-shots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        // No advert fills (ads-failing.json), so the shots show the game alone. A dummy sound device: the audio backend
        // runs as in play, without a sound card. The X and D-Bus client libraries keep allocations until exit, so leak
        // checking is left to the other tests, which run our own code without them.
        const std::string cmd =
            std::string("cd ") + dir_.string() +
            " && LASTLINE_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
            "xvfb-run -a -s '-screen 0 800x1400x24' " +
            build + "/app/lastline --resources " + build + "/resources --settings " + build + "/settings --ads " +
            build + "/settings/ads-failing.json --data " + (dir_ / "data").string() + " --script " + source +
            "/tests/sdl/screens.script --screenshots " + (dir_ / "shots").string() + " > run.log 2>&1";
        status_ = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() {
        if (!dir_.empty() && !::testing::Test::HasFailure()) fs::remove_all(dir_);
    }
    void SetUp() override {
        if (skip_) GTEST_SKIP() << "xvfb-run is not installed";
    }
    // A shot of the design size, or of the window size the script gave it.
    static Texture Shot(const std::string& name, int width = 720, int height = 1280) {
        Texture t;
        EXPECT_TRUE(platform::DecodePng(dir_ / "shots" / (name + ".png"), t))
            << name << " missing; see " << dir_ / "run.log";
        if (t.width != width || t.height != height) {
            ADD_FAILURE() << name << " is " << t.width << " x " << t.height;
            t = Texture{};
        }
        return t;
    }
    static inline fs::path dir_;
    static inline int status_ = -1;
    static inline bool skip_ = false;
};

TEST_F(ScreenshotRun, ScriptRanWithoutFailures) { EXPECT_EQ(status_, 0) << "see " << dir_ / "run.log"; }

TEST_F(ScreenshotRun, EveryShotIsAPictureOnTheBackground) {
    for (const char* name : {"loading_start", "loading", "level1", "stroke", "almost", "refused", "menu", "popup",
                             "win_moment", "win", "rate", "later", "ending", "wrapped"}) {
        SCOPED_TRACE(name);
        const Texture t = Shot(name);
        if (!t.IsDecoded()) continue;
        // Something besides one flat colour.
        int varied = 0;
        const Rgb first = At(t, 0, 0);
        for (int y = 0; y < 1280; y += 8)
            for (int x = 0; x < 720; x += 8) varied += Dist(At(t, x, y), first) > 30;
        EXPECT_GT(varied, 200);
    }
}

TEST_F(ScreenshotRun, LoadingShowsTheTitleOverTheBackground) {
    const Texture t = Shot("loading");
    if (!t.IsDecoded()) return;
    EXPECT_LE(Dist(At(t, 5, 5), kBackground), 6);
    // The title, centred 160 px above the middle.
    EXPECT_GT(Count(t, 60, 760, 660, 840, kInk), 500);
}

TEST_F(ScreenshotRun, LevelOneHasTheLabelAndThePicture) {
    const Texture t = Shot("level1");
    if (!t.IsDecoded()) return;
    EXPECT_LE(Dist(At(t, 5, 640), kBackground), 6);
    EXPECT_GT(Count(t, 200, 1160, 520, 1250, kInk), 300) << "level label";
    // The level picture fills the play area with more than the background.
    int picture = 0;
    for (int y = 300; y < 1000; y += 4)
        for (int x = 100; x < 620; x += 4) picture += Dist(At(t, x, y), kBackground) > 30;
    EXPECT_GT(picture, 3000);
}

TEST_F(ScreenshotRun, StrokeIsDrawnInTheStrokeBlue) {
    const Texture t = Shot("stroke");
    const Texture before = Shot("level1");
    if (!t.IsDecoded() || !before.IsDecoded()) return;
    EXPECT_GT(Count(t, 0, 150, 720, 1130, kStroke, 60), 400);
    EXPECT_LT(Count(before, 0, 150, 720, 1130, kStroke, 60), 50);
}

TEST_F(ScreenshotRun, MenuDropsItsButtonsBelowTheGear) {
    const Texture t = Shot("menu");
    const Texture closed = Shot("level1");
    if (!t.IsDecoded() || !closed.IsDecoded()) return;
    // The column under the gear (x 24-120) between the top bar and the middle.
    EXPECT_GT(Differing(t, closed, 24, 700, 120, 1100), 3000);
}

TEST_F(ScreenshotRun, PopupsDimTheSceneBehindABox) {
    // A point inside each box clear of its texts, toggles, buttons and the box's rounded edge.
    struct Inside {
        const char* name;
        int x, y;
    };
    for (const auto& [name, x, y] : {Inside{"popup", 140, 690}, Inside{"rate", 140, 640}}) {
        SCOPED_TRACE(name);
        const Texture t = Shot(name);
        if (!t.IsDecoded()) continue;
        // The backdrop: ink at 45 % over the off-white.
        const Rgb corner = At(t, 5, 5);
        EXPECT_LT(corner.r, 200);
        EXPECT_GT(corner.r, 100);
        // The box in the middle is lighter than the backdrop.
        EXPECT_GT(At(t, x, y).r + At(t, x, y).g, corner.r + corner.g + 60);
    }
    const Texture rate = Shot("rate");
    if (!rate.IsDecoded()) return;
    // Its three buttons: rate (green), not now (teal), never (coral), top to bottom.
    EXPECT_GT(Count(rate, 200, 630, 520, 700, {6, 214, 160}), 2000);
    EXPECT_GT(Count(rate, 200, 520, 520, 590, {78, 205, 196}), 2000);
    EXPECT_GT(Count(rate, 200, 410, 520, 480, {255, 107, 107}), 2000);
}

TEST_F(ScreenshotRun, WinShowsTheNextButtonAndALaterLevelDiffers) {
    const Texture win = Shot("win");
    const Texture level1 = Shot("level1");
    const Texture later = Shot("later");
    if (!win.IsDecoded() || !level1.IsDecoded() || !later.IsDecoded()) return;
    // The next button sits at the bottom, 170 px up.
    EXPECT_GT(Differing(win, level1, 240, 130, 480, 210), 5000);
    // A later level shows another picture.
    EXPECT_GT(Differing(later, level1, 100, 300, 620, 1000), 5000);
    EXPECT_LE(Dist(At(later, 5, 640), kBackground), 6);
}

TEST_F(ScreenshotRun, LoadingBarStartsEmpty) {
    const Texture first = Shot("loading_start");
    const Texture later = Shot("loading");
    if (!first.IsDecoded() || !later.IsDecoded()) return;
    // The bar lies 120 px under the middle, 480 px wide.
    EXPECT_LT(Count(first, 120, 505, 600, 535, kTeal, 30), 30);
    EXPECT_GT(Count(later, 120, 505, 600, 535, kTeal, 30), 300) << "0.4 s in, the bar has begun to fill";
}

TEST_F(ScreenshotRun, RefusedAndAlmostStrokesLingerInTheirColours) {
    const Texture level1 = Shot("level1");
    const Texture almost = Shot("almost");
    const Texture refused = Shot("refused");
    if (!level1.IsDecoded() || !almost.IsDecoded() || !refused.IsDecoded()) return;
    // A few frames into the fade the colours are partly over the picture: a wide tolerance.
    // The almost stroke lay along the smile; the refused one across the bottom, off the face.
    EXPECT_GT(Count(almost, 0, 150, 720, 1130, kAmber, 80) - Count(level1, 0, 150, 720, 1130, kAmber, 80), 300);
    EXPECT_LT(Count(almost, 0, 150, 720, 1130, kCoral, 60), 50);
    EXPECT_GT(Count(refused, 60, 200, 660, 300, kCoral, 80), 1000);
    EXPECT_LT(Count(level1, 60, 200, 660, 300, kCoral, 80), 50);
}

TEST_F(ScreenshotRun, TheWinsCheckMarkLandsInTheTopBarClearOfThePicture) {
    const Texture level1 = Shot("level1");
    const Texture moment = Shot("win_moment");
    const Texture win = Shot("win");
    if (!level1.IsDecoded() || !moment.IsDecoded() || !win.IsDecoded()) return;
    EXPECT_GT(Count(win, 590, 1140, 720, 1280, kGreen, 40), 4000) << "the check mark, top right";
    // Between the top bar and the next button the picture is the solved picture alone.
    EXPECT_LT(Count(win, 0, 240, 720, 1130, kGreen, 40), 200);
    // While the part draws itself in and the confetti flies, the picture is still changing.
    EXPECT_GT(Differing(moment, win, 0, 240, 720, 1130), 2000);
}

TEST_F(ScreenshotRun, PopupBackdropCoversAWideWindowsBars) {
    const Texture t = Shot("popup_wide", 1600, 1000);
    if (!t.IsDecoded()) return;
    // The design column is 562 px wide in the middle; the bars on either side are dimmed too.
    for (int x : {5, 400, 1200, 1594}) {
        SCOPED_TRACE(x);
        const Rgb c = At(t, x, 500);
        EXPECT_GT(c.r, 100);
        EXPECT_LT(c.r, 200);
    }
    EXPECT_GT(At(t, 800, 450).r, 240) << "the box in the middle";
}

TEST_F(ScreenshotRun, TheLastLevelEndsInACardAndNextStartsAgainAtOne) {
    const Texture ending = Shot("ending");
    const Texture level1 = Shot("level1");
    const Texture wrapped = Shot("wrapped");
    if (!ending.IsDecoded() || !level1.IsDecoded() || !wrapped.IsDecoded()) return;
    // The card, white, over the middle of the picture, with its title in ink.
    EXPECT_GT(Count(ending, 140, 440, 580, 560, {255, 255, 255}, 6), 40000);
    EXPECT_GT(Count(ending, 140, 625, 580, 695, kInk), 1500);
    // Back at level 1: the same label as the first level showed.
    EXPECT_LT(Differing(wrapped, level1, 128, 1150, 480, 1260), 100);
}

}  // namespace
