#pragma once
// Cairo rendering of level pictures and review sheets.
#include <string>
#include <vector>

#include "tools/Picture.h"

typedef struct _cairo_surface cairo_surface_t;

namespace levels {

constexpr int kPicW = 672;  // the play area, design pixels
constexpr int kPicH = 980;

// Renders the picture (the missing part only when `solved`) on the light background.
// The caller owns the surface (cairo_surface_destroy).
cairo_surface_t* RenderPicture(const Picture& pic, int missing, bool solved);
// Writes a PNG; false (with a message on stderr) on failure.
bool WritePng(cairo_surface_t* s, const std::string& file);
// Writes an opaque picture as an indexed PNG (256 colours); false on failure.
bool WritePalettePng(cairo_surface_t* s, const std::string& file);

struct TargetShapes {
    std::vector<std::vector<P>> polygons;  // design pixels
    std::vector<std::pair<P, double>> circles;
};
// Puzzle, solved picture, the target overlaid on the puzzle with the solution, and the puzzle
// with the hint as the player sees it, side by side under a caption.
cairo_surface_t* RenderLevelSheet(cairo_surface_t* puzzle, cairo_surface_t* solved, const TargetShapes& target,
                                  const Path& stroke, const std::string& caption);
// All thumbnails in numbered cells.
cairo_surface_t* RenderContactSheet(const std::vector<cairo_surface_t*>& thumbs, int thumbW, int thumbH);
// A downscaled copy.
cairo_surface_t* Thumbnail(cairo_surface_t* s, int w, int h);

}  // namespace levels
