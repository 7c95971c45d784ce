#pragma once
// From a level source line to the level's data: the picture, the solution stroke, the target
// and the length bounds, all on screen (design pixels, after the game's 1.2 scale for levels
// below 70). LevelWriter turns it into the resource.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/LevelSequence.h"
#include "tools/Picture.h"
#include "tools/Render.h"

namespace levels {

constexpr int kLevelCount = LevelSequence::Count;

// Where a picture may draw, design pixels around the play area's centre: inside the play
// area, clear of the top bar and of the next button that rises from the bottom on a win.
constexpr double kAreaLeft = -334, kAreaRight = 334, kAreaBottom = -400, kAreaTop = 482;

struct LevelSource {
    int number = 0;
    std::string subject;
    Params params;
    int sourceLine = 0;
};

// Reads "N subject key=value ..." lines ('#' starts a comment). Errors name the line.
bool ReadLevelSources(const std::filesystem::path& file, std::vector<LevelSource>& out, std::string& error);

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const;
};
using Surface = std::shared_ptr<cairo_surface_t>;

struct LevelData {
    int number = 0;
    std::string subject;
    std::string kind;  // the kind of the missing part (a leg, a handle, ...), from the source
    double scale = 1;  // the game's scale of the level root
    Picture pic;
    int missing = 0;                  // the missing part
    Path stroke;                      // the solution stroke on screen, design pixels, every 6 px
    double ends[2] = {0, 0};          // how far the target reaches past the start and the end, px
    bool passable[2] = {true, true};  // whether the picture lets a stroke run on past each end
    Path spine;                       // the stroke with its ends carried on: the target follows it
    // Guesses: people judge a missing part's size to within about a fifth and start from
    // either end, so the target takes the part at every size in [guessLo, guessHi], scaled
    // about where it attaches (a fan around the attachment), and the routes the source names.
    std::string attach;                        // start, end, both (between its ends), mid (halfway), centre
    P anchor;                                  // the point guesses are scaled about, design pixels
    double guessLo = 0.8, guessHi = 1.25;      // the sizes the target must take (source: guess=lo-hi)
    std::vector<Path> routes;                  // other fair routes the source names (routes=a,b), every 6 px
    bool outlined = false;                     // a thick or filled part also taken by its outline
    size_t outlineRoutes = 0;                  // how many of `routes` (the last ones) are its outline
    std::vector<Path> family;                  // every spine the target follows (sizes and routes)
    double winLo = 1, winHi = 1;               // measured: the sizes at which a guess wins, both ways
    bool endTouches[2] = {false, false};       // the puzzle draws something at each end of the line
    double halfWidth = 0;                      // asked half-width of the target on screen, design pixels
    double measuredHalfWidth = 0;              // narrowest half-width of the built target, measured
    bool polygon = false;                      // band polygon (else circles)
    TargetShapes target;                       // on screen, design pixels
    double length = 0;                         // solution length, world units on screen
    size_t visibleFirst = 0, visibleLast = 0;  // the stretch of `stroke` a player can see
    double visibleLength = 0;                  // its length, world units
    double readability = 0;                    // share of the stroke over pixels the part changes
    double minLength = 0, maxLength = 0;       // world units as drawn
    double turning = 0;                        // degrees
    double difficulty = 0;
    P boundsMin, boundsMax;      // what the solved picture covers, design pixels
    int strokeColourPixels = 0;  // puzzle pixels that a player could take for a drawn stroke
    Surface puzzle, solved;
};

// The target half-width of level n on screen (design pixels).
double HalfWidthFor(int n, const Params& params);
// How hard a built level is with a target of `halfWidth`: longer, curvier, narrower and less
// plain parts are harder. The ramp of the sequence and tools/ramp/arrange.py both go by it.
double DifficultyOf(const LevelData& d, double halfWidth);
bool BuildLevel(const LevelSource& src, LevelData& out, std::string& error);
// The narrowest half-width of the built target around the stroke, design pixels.
double MeasureHalfWidth(const LevelData& d);
// Whether a screen point (design pixels) lies inside the built target.
bool InsideTarget(const LevelData& d, P q);
// The game's judgement of a stroke (design pixels on screen): every point on the target and
// the length within the level's bounds.
bool Wins(const LevelData& d, const Path& stroke);
// `path` scaled by `size` about where the part attaches.
Path Resized(const LevelData& d, const Path& path, double size);
// The part as a player guesses it at `size`: what can be seen of it, scaled about where it
// attaches.
Path Guess(const LevelData& d, double size);
// The range of sizes around 1 at which a guess wins from either end (winLo, winHi).
void MeasureGuessRange(LevelData& d);

// The strokes every level is played with: what a fair player draws must win, what misses the
// part must fail. A case makes one or more strokes (none where it does not apply, such as
// the named routes of a level that names none); each must come out as the case says.
struct StrokeCase {
    const char* name;
    bool mustWin;
    std::function<std::vector<Path>(const LevelData&)> make;
};
const std::vector<StrokeCase>& StrokeCases();

// The self-checks of a built level: the stroke cases, the target and length rules, the
// readability of the missing part and the picture's place. Empty when all hold, else what failed.
std::string CheckLevel(const LevelData& d);

// The drawn width from which a part reads as having a body that a player may outline
// rather than trace down its middle (design pixels, ink included).
constexpr double kOutlinedWidth = 30;

// The least share of the stroke that must run over pixels the missing part changes.
constexpr double kMinReadability = 0.8;
// The hardest of the first ten levels, and the largest rise from one level to the next.
constexpr double kTeachingDifficulty = 4;
constexpr double kLargestStep = 2;

// The checks of the whole sequence: subjects, kinds of missing part and the ramp. Empty when
// all hold, else one line per problem.
std::vector<std::string> CheckSequence(const std::vector<LevelSource>& sources, const std::vector<LevelData>& data);
}  // namespace levels
