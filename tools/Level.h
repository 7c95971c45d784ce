#pragma once
// From a level source line to the level's data: the picture, the solution stroke, the target
// and the length bounds, all on screen (design pixels, after the game's 1.2 scale for levels
// below 70). LevelWriter turns it into the resource.
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/LevelSequence.h"
#include "tools/Picture.h"
#include "tools/Render.h"

namespace levels {

constexpr int kLevelCount = LevelSequence::Count;

struct LevelSource {
    int number = 0;
    std::string subject;
    Params params;
    int sourceLine = 0;
};

// Reads "N subject key=value ..." lines ('#' starts a comment). Errors name the line.
bool ReadLevelSources(const std::filesystem::path& file, std::vector<LevelSource>& out, std::string& error);

struct LevelData {
    int number = 0;
    std::string subject;
    double scale = 1;  // the game's scale of the level root
    Picture pic;
    int missing = 0;                      // the missing part
    Path stroke;                          // the solution stroke on screen, design pixels, every 6 px
    double halfWidth = 0;                 // asked half-width of the target on screen, design pixels
    double measuredHalfWidth = 0;         // narrowest half-width of the built target, measured
    bool polygon = false;                 // band polygon (else circles)
    TargetShapes target;                  // on screen, design pixels
    double length = 0;                    // solution length, world units on screen
    double minLength = 0, maxLength = 0;  // world units as drawn
    double turning = 0;                   // degrees
};

// The target half-width of level n on screen (design pixels).
double HalfWidthFor(int n, const Params& params);
bool BuildLevel(const LevelSource& src, LevelData& out, std::string& error);
// The narrowest half-width of the built target around the stroke, design pixels.
double MeasureHalfWidth(const LevelData& d);
// Whether a screen point (design pixels) lies inside the built target.
bool InsideTarget(const LevelData& d, P q);
// The self-checks of a built level: the solution wins both ways, overshoot wins, half and
// offset strokes fail. Empty when all hold, else what failed.
std::string CheckLevel(const LevelData& d);
}  // namespace levels
