// The generated interface images and sounds: present, the sizes the screens lay out, the
// details the widgets rely on, sensible sound levels, and the same bytes on every run.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/backends/vorbis/OggVorbis.h"

namespace fs = std::filesystem;

namespace {

// The build supplies this path. Images are read from its UI folder and sounds from its Sound
// folder, and the tool's fresh output is compared with the same files.
const fs::path kResources = LASTLINE_ART_RESOURCES;

// Lets unique_ptr release the surface on every way out of Load. Cairo returns an error surface and
// not null when a file can't be read, and that one is passed to destroy as well.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// A decoded PNG with straight (not premultiplied) colour.
struct Image {
    // A failed load leaves the size at 0 and ok false.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool ok = false;

    // Neither accessor checks bounds: x and y must lie inside a loaded image. Rows are packed with
    // four bytes a pixel, so in a 104 px wide image pixel (8, 49) starts at byte (49 * 104 + 8) *
    // 4 = 20416.
    uint8_t Alpha(int x, int y) const { return rgba[static_cast<size_t>((y * width + x) * 4 + 3)]; }
    const uint8_t* At(int x, int y) const { return &rgba[static_cast<size_t>((y * width + x) * 4)]; }
};

// Turns cairo's premultiplied 32-bit pixels into plain RGBA bytes, so that the colour checks can
// compare edge pixels and solid ones with the same palette values.
Image Load(const std::string& name) {
    Image img;
    const fs::path file = kResources / (name + ".png");
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> s(cairo_image_surface_create_from_png(file.string().c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return img;
    img.width = cairo_image_surface_get_width(s.get());
    img.height = cairo_image_surface_get_height(s.get());
    // Cairo may pad its rows, so the source is stepped by the stride while the copy is stepped by
    // the width.
    const int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    img.rgba.resize(static_cast<size_t>(img.width * img.height * 4));
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            uint32_t p;
            // Cairo keeps each pixel as a 32-bit number in the machine's own byte order, with
            // alpha in the top eight bits. Reading it whole makes the shifts below right on either
            // byte order.
            std::memcpy(&p, data + y * stride + x * 4, 4);
            const uint32_t a = p >> 24;
            // Divides the alpha back out, rounding to nearest: a channel of 64 at alpha 128 gives
            // (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids a division by zero, and the
            // cap keeps a channel slightly above its alpha from wrapping round in a byte.
            auto un = [&](uint32_t c) {
                return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
            };
            uint8_t* o = &img.rgba[static_cast<size_t>((y * img.width + x) * 4)];
            o[0] = un((p >> 16) & 0xFF);
            o[1] = un((p >> 8) & 0xFF);
            o[2] = un(p & 0xFF);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    img.ok = true;
    return img;
}

// Each channel may differ by the tolerance itself: against a red of 255, 243 passes and 242 does
// not. Alpha is not looked at; a fully transparent pixel reads as black because Load gives it
// zeros.
bool Near(const uint8_t* px, uint32_t rgb, int tolerance = 12) {
    const int want[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>(rgb & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - want[i]) > tolerance) return false;
    return true;
}

// Opaque pixels of the given colour.
int CountColour(const Image& img, uint32_t rgb) {
    int n = 0;
    // The alpha limit leaves out the soft edges of a shape, so the counts are of solid areas only.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.Alpha(x, y) > 250 && Near(img.At(x, y), rgb)) ++n;
    return n;
}

// Written as 0xRRGGBB, the order in which Near takes them apart.
constexpr uint32_t kWhite = 0xFFFFFF, kInk = 0x2B2D42, kCoral = 0xFF6B6B, kTeal = 0x4ECDC4, kGreen = 0x06D6A0,
                   kYellow = 0xFFD166;

// The number of rows also feeds the file count in the tool test, so an image added to the tool
// needs a row here.
struct ImageCase {
    const char* name;
    int width, height;
};
// The round buttons are 104 px for a 96 px disc; the popup's close button and switches show
// at 1.3, so 80 and 78 px there are past 96 on screen.
const ImageCase kImages[] = {
    {"UI/gear", 104, 104},       {"UI/hint", 104, 104},        {"UI/hint_free", 104, 104}, {"UI/sliders", 104, 104},
    {"UI/sfx_on", 104, 104},     {"UI/sfx_off", 104, 104},     {"UI/music_on", 104, 104},  {"UI/music_off", 104, 104},
    {"UI/vibrate_on", 104, 104}, {"UI/vibrate_off", 104, 104}, {"UI/check", 124, 124},     {"UI/next", 300, 110},
    {"UI/hand", 256, 256},       {"UI/box", 560, 560},         {"UI/pill", 360, 104},      {"UI/close", 80, 80},
    {"UI/toggle_on", 144, 78},   {"UI/toggle_off", 144, 78},   {"UI/bar_back", 480, 36},   {"UI/bar_fill", 480, 36},
    {"UI/icon", 256, 256},       {"UI/tray", 120, 360},        {"UI/trophy", 220, 220},
};

TEST(ArtImages, EveryImageExistsWithItsSizeAndVisiblePixels) {
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.name);
        const Image img = Load(c.name);
        ASSERT_TRUE(img.ok);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        // Counts fully opaque pixels by adding up true as 1. More than a tenth of the area is
        // asked for: a 104 by 104 button needs over 1081 of its 10816 pixels.
        int opaque = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) opaque += img.Alpha(x, y) == 255;
        EXPECT_GT(opaque, img.width * img.height / 10) << "mostly empty";
    }
}

TEST(ArtImages, OffSettingsAreCrossedInCoralAndOnSettingsAreNot) {
    for (const char* setting : {"sfx", "music", "vibrate"}) {
        SCOPED_TRACE(setting);
        const Image on = Load(std::string("UI/") + setting + "_on");
        const Image off = Load(std::string("UI/") + setting + "_off");
        ASSERT_TRUE(on.ok && off.ok);
        EXPECT_EQ(CountColour(on, kCoral), 0);
        EXPECT_GT(CountColour(off, kCoral), 100);
        // Both show the ink icon on a white disc.
        EXPECT_GT(CountColour(on, kInk), 100);
        // A 96 px disc in a 104 px image leaves about 4 px at each side, so a point 6 px from the
        // top and one 8 px from the left lie just inside it. A smaller disc would miss them.
        EXPECT_TRUE(Near(on.At(52, 6), kWhite)) << "the disc reaches 96 px across";
        EXPECT_TRUE(Near(on.At(8, 49), kWhite));
    }
    const Image hint = Load("UI/hint");
    EXPECT_GT(CountColour(hint, kCoral), 100) << "the video badge";
    const Image free = Load("UI/hint_free");
    ASSERT_TRUE(free.ok);
    EXPECT_EQ(CountColour(free, kCoral), 0) << "a free hint shows no video badge";
    EXPECT_GT(CountColour(free, kYellow), 100) << "the bulb";
}

TEST(ArtImages, HandFingertipIsAtTheCentre) {
    const Image hand = Load("UI/hand");
    ASSERT_TRUE(hand.ok);
    // (128, 128) is the middle of the 256 px image. The alpha shows that the hand is solid there,
    // and the colour that the point is not on the outline.
    EXPECT_EQ(hand.Alpha(128, 128), 255);
    EXPECT_TRUE(Near(hand.At(128, 128), kWhite)) << "the centre is on the finger, not its outline";
    // Nothing above the fingertip or to its upper left: the tip is the hand's top.
    for (int y = 0; y < 108; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(hand.Alpha(x, y), 0) << x << "," << y;
    // Twice the old size: the hand reaches well past a fingertip's width below its tip.
    int rows = 0;
    // Counts rows, not pixels: the break leaves a row at its first opaque pixel. More than 90 of
    // the 128 rows below the centre must hold some part of the hand.
    for (int y = 128; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (hand.Alpha(x, y) == 255) {
                ++rows;
                break;
            }
    EXPECT_GT(rows, 90);
}

TEST(ArtImages, ToggleOnHidesTheOffImageBeneathIt) {
    const Image on = Load("UI/toggle_on"), off = Load("UI/toggle_off");
    ASSERT_TRUE(on.ok && off.ok);
    // Each pixel of the on image must be at least as opaque as the off image under it, give or
    // take 2 of 255 levels for soft edges, or the off image would show through. ASSERT stops at
    // the first bad pixel instead of reporting up to 11232 of them.
    for (int y = 0; y < 78; ++y)
        for (int x = 0; x < 144; ++x) ASSERT_GE(on.Alpha(x, y) + 2, off.Alpha(x, y)) << x << "," << y;
    // Knob left when off, right when on; the on track is teal.
    EXPECT_TRUE(Near(off.At(40, 38), kWhite));
    // The knob positions mirror each other across the 144 px width: 40 from the left when off, and
    // 144 - 40 = 104 when on. Each point is also checked in the other state, so a knob drawn on
    // both sides fails.
    EXPECT_TRUE(Near(on.At(104, 38), kWhite));
    EXPECT_TRUE(Near(on.At(40, 38), kTeal));
    EXPECT_FALSE(Near(off.At(104, 38), kWhite));
    // The track is 74 px tall: 96 on screen in the popup.
    EXPECT_EQ(on.Alpha(72, 2), 255);
    // Rows 2 and 74 both being solid puts the track at 73 rows or more; at the popup's scale of
    // 1.3, a height of 74 comes to 96.2.
    EXPECT_EQ(on.Alpha(72, 74), 255);
}

TEST(ArtImages, StretchedPartsKeepSmallCornersAndTheirColours) {
    const Image box = Load("UI/box");
    ASSERT_TRUE(box.ok);
    EXPECT_EQ(box.Alpha(0, 0), 0);
    // A point this near the corner is white only if the curve has already ended, while (0, 0)
    // above must still be clear.
    EXPECT_TRUE(Near(box.At(36, 30), kWhite)) << "corner radius too big for a stretched box";
    EXPECT_TRUE(Near(box.At(280, 280), kWhite));
    const Image fill = Load("UI/bar_fill"), back = Load("UI/bar_back");
    ASSERT_TRUE(fill.ok && back.ok);
    // The same point is teal in the fill and not in the back, so the bar's progress can be seen.
    EXPECT_TRUE(Near(fill.At(240, 26), kTeal));
    EXPECT_EQ(back.Alpha(240, 18), 255);
    EXPECT_FALSE(Near(back.At(240, 26), kTeal));
    // Minimum areas of green: about a third of the 124 by 124 check and of the 300 by 110 button.
    EXPECT_GT(CountColour(Load("UI/check"), kGreen), 5000);
    EXPECT_GT(CountColour(Load("UI/next"), kGreen), 10000);
    const Image close = Load("UI/close");
    EXPECT_TRUE(Near(close.At(40, 37), kWhite)) << "the x crosses the disc centre";
    const Image pill = Load("UI/pill");
    // Solid at rows 3 and 99 of the middle column, which are 96 px apart.
    EXPECT_EQ(pill.Alpha(180, 3), 255);
    EXPECT_EQ(pill.Alpha(180, 99), 255) << "the pill is 96 px tall or more";
}

// ---- sounds ----

struct Levels {
    double peak = 0;  // fraction of full scale
    double jump = 0;  // step from the last sample back to the first
    // Steps between neighbouring samples in the order they are stored, as fractions of full scale.
    double maxStep = 0, meanStep = 0;
};

// Needs at least two samples, since it reads the first and last and divides by the number of steps
// between them.
Levels Measure(const platform::AudioClip& clip) {
    Levels l;
    const auto& s = clip.samples;
    // abs works on int here, so the lowest sample, -32768, does not overflow; it gives a peak a
    // hair above 1.
    for (int16_t v : s) l.peak = std::max(l.peak, std::abs(v) / 32767.0);
    for (size_t i = 1; i < s.size(); ++i) {
        // The difference is taken as int too, so a swing from one extreme to the other is measured
        // in full, as about 2.
        const double step = std::abs(s[i] - s[i - 1]) / 32767.0;
        l.maxStep = std::max(l.maxStep, step);
        l.meanStep += step;
    }
    l.meanStep /= static_cast<double>(s.size() - 1);
    l.jump = std::abs(s.front() - s.back()) / 32767.0;
    return l;
}

// The seconds are inclusive limits. The loops flag chooses the check on the ending: a looped sound
// is judged by its seam, a one-shot by how quietly it stops.
struct SoundCase {
    const char* name;
    double minSeconds, maxSeconds;
    bool loops;
};
const SoundCase kSounds[] = {
    {"click", 0.01, 0.08, false}, {"fail", 0.2, 0.45, false},  {"win", 0.6, 1.0, false},
    {"draw", 0.45, 0.55, true},   {"music", 16.0, 32.0, true},
};

// The name carries no extension. The tests take a null result as a sound that failed to load.
platform::AudioClipRef LoadSound(const std::string& name) {
    return platform::LoadSoundFile(kResources / "Sound" / name, nullptr);
}

TEST(ArtSounds, EverySoundLoadsWithItsLengthAndAnAudibleUnclippedPeak) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        const platform::AudioClipRef clip = LoadSound(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_TRUE(clip->channels == 1 || clip->channels == 2);
        EXPECT_GE(clip->length, c.minSeconds);
        EXPECT_LE(clip->length, c.maxSeconds);
        const Levels l = Measure(*clip);
        EXPECT_GT(l.peak, 0.05);
        EXPECT_LT(l.peak, 0.9) << "too close to clipping";
        if (c.loops) {
            // The seam is no harder a step than the sound makes anywhere else.
            EXPECT_LE(l.jump, l.maxStep);
        } else {
            // 0.002 of full scale is about 65 of 32767, so the last sample has to be close to
            // silence.
            EXPECT_LT(std::abs(clip->samples.back()) / 32767.0, 0.002) << "ends on a click";
        }
    }
}

TEST(ArtSounds, MusicLoopIsSmoothAtTheSeamAndSitsTenDecibelsUnderTheEffects) {
    const platform::AudioClipRef music = LoadSound("music");
    ASSERT_NE(music, nullptr);
    const Levels m = Measure(*music);
    // Stricter than the test for all loops, which allows the largest step in the clip: one sharp
    // attack somewhere in the music can't excuse a rough seam when the mean is the measure.
    EXPECT_LE(m.jump, 4 * m.meanStep);
    for (const char* effect : {"click", "fail", "win"}) {
        SCOPED_TRACE(effect);
        const platform::AudioClipRef clip = LoadSound(effect);
        ASSERT_NE(clip, nullptr);
        // Peaks are compared as decibels, 20 times the log of their ratio. The band from 9 to 12
        // means a peak about 2.8 to 4 times the music's: with music at 0.2, an effect must lie
        // between roughly 0.56 and 0.80.
        const double db = 20 * std::log10(Measure(*clip).peak / m.peak);
        EXPECT_GE(db, 9.0);
        EXPECT_LE(db, 12.0);
    }
    // The scratch plays under the whole stroke; it stays under the one-shot effects.
    EXPECT_LT(Measure(*LoadSound("draw")).peak, Measure(*LoadSound("click")).peak);
}

// ---- the tool ----

std::string Bytes(const fs::path& file) {
    // A file that can't be opened reads as empty, so a file absent from the resources shows up as
    // a difference from the tool's non-empty one.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool once into an empty folder and compares the result with the resources byte for
// byte. After a change to what the tool draws or plays, the resources have to be made again with
// it.
TEST(ArtTool, MakesTheSameFilesOnEveryRun) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    // Whatever is left there under the same id is removed first, so that old files don't enter the
    // count.
    const fs::path dir = fs::temp_directory_path() / ("lastline_art_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The quotes keep a path with spaces as one argument when the shell splits the command.
    const std::string command = std::string("\"") + LASTLINE_ART_TOOL + "\" --out \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), dir);
        SCOPED_TRACE(rel.string());
        EXPECT_EQ(Bytes(entry.path()), Bytes(kResources / rel));
        ++compared;
    }
    // The loop sees only files the tool wrote, so a file it no longer makes would go unnoticed
    // without this count: 23 images and 5 sounds, 28 in all.
    EXPECT_EQ(compared, static_cast<int>(std::size(kImages) + std::size(kSounds)));
    fs::remove_all(dir);
}

TEST(ArtTool, RefusesBadArgumentsAndAnUnwritableFolder) {
    const std::string tool = std::string("\"") + LASTLINE_ART_TOOL + "\"";
    // No arguments, an option without its value and an unknown option must each give a non-zero
    // exit. The tool's messages are sent away to keep the test output readable.
    EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " --out 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " --bogus x 2>/dev/null").c_str()), 0);
    // An ordinary file stands at the output path. Unlike a folder without write permission, this
    // stops the tool even when the tests run as root.
    const fs::path file = fs::temp_directory_path() / ("lastline_art_file_" + std::to_string(::getpid()));
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // tool starts.
    std::ofstream(file) << "x";
    EXPECT_NE(std::system((tool + " --out \"" + file.string() + "\" 2>/dev/null").c_str()), 0)
        << "a file where the folder should be";
    fs::remove(file);
}

}  // namespace
