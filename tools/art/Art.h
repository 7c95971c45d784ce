#pragma once
// The interface pictures and sounds of the game, drawn and synthesised by our own code so that
// every build makes the same files from nothing but this tool.
#include <cairo.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace art {

constexpr double kPi = std::numbers::pi;

struct Rgb {
    double r, g, b;
};

// The game's palette.
constexpr Rgb kInk{0x2B / 255.0, 0x2D / 255.0, 0x42 / 255.0};
constexpr Rgb kBackground{0xFF / 255.0, 0xF8 / 255.0, 0xEC / 255.0};
constexpr Rgb kSuccess{0x06 / 255.0, 0xD6 / 255.0, 0xA0 / 255.0};
constexpr Rgb kCoral{0xFF / 255.0, 0x6B / 255.0, 0x6B / 255.0};
constexpr Rgb kTeal{0x4E / 255.0, 0xCD / 255.0, 0xC4 / 255.0};
constexpr Rgb kYellow{0xFF / 255.0, 0xD1 / 255.0, 0x66 / 255.0};
constexpr Rgb kViolet{0x9B / 255.0, 0x5D / 255.0, 0xE5 / 255.0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kGrey{0xD3 / 255.0, 0xD5 / 255.0, 0xDC / 255.0};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// One interface image: its resource path without extension ("UI/gear") and its pixels.
struct Picture {
    std::string name;
    Surface surface;
};

// One sound: its resource path without extension ("Sound/click") and its samples.
struct Sound {
    std::string name;
    platform::AudioClip clip;
};

std::vector<Picture> DrawInterface();
std::vector<Sound> MakeSounds();

// All pictures side by side on the background colour, for looking at them together; `scale`
// enlarges them for a close look.
Surface ContactSheet(const std::vector<Picture>& pictures, double scale = 1.0);

}  // namespace art
