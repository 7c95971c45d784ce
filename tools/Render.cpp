/*
 * Draws recorded pictures with Cairo and saves surfaces as PNG files. RenderPicture produces the
 * puzzle and solved views; the thumbnail and sheet functions compose finished surfaces into a new
 * one, and the two writers put a surface on disk. Functions that return a surface create it for
 * the caller to destroy, and they leave the surfaces passed in alive. All drawing of picture
 * geometry goes through one conversion from centred, y-up design pixels to Cairo's top-left,
 * y-down ones.
 */
#include "tools/Render.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/SurfacePng.h"

namespace levels {
namespace {

const Rgb kBackground = Hex(0xFFF8EC);

// The centre (0, 0) lands on (336, 490) and (100, 200) on (436, 290). Without a current point
// cairo_line_to acts as a move, so callers begin a new path or sub-path first and need no special
// case for the first point.
void ToPixels(cairo_t* cr, P q) { cairo_line_to(cr, q.x + kPicW / 2.0, kPicH / 2.0 - q.y); }

void PathOf(cairo_t* cr, const Path& p, bool closed) {
    cairo_new_path(cr);
    for (const P& q : p) ToPixels(cr, q);
    if (closed) cairo_close_path(cr);
}

void Colour(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// The y given here is the text's baseline, not its top.
void Label(cairo_t* cr, const std::string& text, double x, double y, double size) {
    cairo_select_font_face(cr, "Comfortaa", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    Colour(cr, col::ink);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

}  // namespace

cairo_surface_t* RenderPicture(const Picture& pic, int missing, bool solved) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPicW, kPicH);
    cairo_t* cr = cairo_create(s);
    Colour(cr, kBackground);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Shape& sh : pic.shapes) {
        // Skipping by part id leaves the order of the other shapes alone. Untagged shapes carry
        // -1, so missing has to be a real part id; -1 would drop all of them from the puzzle view.
        if (sh.part == missing && !solved) continue;
        PathOf(cr, sh.pts, sh.closed);
        if (sh.filled) {
            Colour(cr, sh.fill);
            // The path must survive the fill when an outline follows, since cairo_fill clears it.
            // The stroke comes second and is centred on the edge, so half its width lies over the
            // fill.
            if (sh.width > 0)
                cairo_fill_preserve(cr);
            else
                cairo_fill(cr);
        }
        if (sh.width > 0) {
            Colour(cr, sh.line);
            cairo_set_line_width(cr, sh.width);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

bool WritePng(cairo_surface_t* s, const std::string& file) {
    if (!surfacepng::Write(s, file)) {
        std::fprintf(stderr, "lastline_levels: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

bool WritePalettePng(cairo_surface_t* s, const std::string& file) {
    // Flat fills and their anti-aliased edges fit a palette of 256 well; an indexed picture
    // decodes several times faster than RGBA, which matters since levels load mid-fade.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s),
              stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Pixels are native-endian 32-bit words with alpha in the top byte, which the mask drops. That
    // loses nothing for an opaque picture, where premultiplied colours equal the plain ones. Rows
    // are stride bytes apart, which may exceed w * 4.
    auto px = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFFu; };
    std::unordered_map<uint32_t, int> count;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ++count[px(x, y)];
    std::vector<std::pair<int, uint32_t>> byCount;
    for (auto [c, n] : count) byCount.push_back({n, c});
    // Most frequent colours first. Ties are settled by colour value, so the palette does not
    // depend on the hash map's iteration order and equal pictures give equal palettes.
    std::sort(byCount.begin(), byCount.end(),
              [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    // An index is one byte, so at most 256 colours stay. The rarest are dropped and later mapped
    // to their nearest neighbour.
    if (byCount.size() > 256) byCount.resize(256);
    std::vector<std::array<uint8_t, 3>> palette;
    for (auto [n, c] : byCount)
        palette.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    std::unordered_map<uint32_t, uint8_t> index;
    // Finds the palette entry for a colour and remembers it, so the search runs once per distinct
    // colour. A colour that is in the palette has distance 0 and maps to itself.
    auto nearest = [&](uint32_t c) -> uint8_t {
        if (auto it = index.find(c); it != index.end()) return it->second;
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        int best = 0, bestD = 1 << 30;
        for (size_t i = 0; i < palette.size(); ++i) {
            const int dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
            // Weighted squared distance: a difference of 10 costs 400 in green, 300 in red and 200
            // in blue. The largest possible sum is 9 * 255 * 255 = 585225, well below the starting
            // bestD.
            const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (d < bestD) bestD = d, best = static_cast<int>(i);
        }
        return index[c] = static_cast<uint8_t>(best);
    };
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = nearest(px(x, y));

    const bool ok = platform::EncodeIndexedPng(file, w, h, palette, pixels);
    if (!ok) std::fprintf(stderr, "lastline_levels: cannot write %s\n", file.c_str());
    return ok;
}

cairo_surface_t* Thumbnail(cairo_surface_t* src, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Both axes scale separately, so the proportions hold only if w and h keep the source's ratio:
    // 168 by 245 from 672 by 980 is 0.25 each way.
    cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(src),
                static_cast<double>(h) / cairo_image_surface_get_height(src));
    cairo_set_source_surface(cr, src, 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface just made, so it has to be
    // set after that call.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

cairo_surface_t* RenderLevelSheet(cairo_surface_t* puzzle, cairo_surface_t* solved, const TargetShapes& target,
                                  const Path& stroke, const std::string& caption) {
    const int pad = 20, top = 60;
    // Four pictures with five gaps give 672 * 4 + 20 * 5 = 2788 wide, and 980 + 60 + 20 = 1060
    // high.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPicW * 4 + pad * 5, kPicH + top + pad);
    cairo_t* cr = cairo_create(s);
    Colour(cr, col::white);
    cairo_paint(cr);
    Label(cr, caption, pad, 42, 28);
    cairo_surface_t* views[4] = {puzzle, solved, puzzle, puzzle};
    for (int i = 0; i < 4; ++i) {
        // Save and restore keep one view's translation, dash and line settings out of the next.
        cairo_save(cr);
        // The views start at x = 20, 712, 1404 and 2096. ToPixels then works relative to the
        // current view, so overlays line up with the picture.
        cairo_translate(cr, pad + i * (kPicW + pad), top);
        cairo_set_source_surface(cr, views[i], 0, 0);
        cairo_paint(cr);
        if (i == 2) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_new_path(cr);
            // All target shapes go into one path that is filled once, so overlaps do not get the
            // translucent tint twice.
            for (const auto& poly : target.polygons) {
                cairo_new_sub_path(cr);
                for (const P& q : poly) ToPixels(cr, q);
                cairo_close_path(cr);
            }
            for (const auto& [c, r] : target.circles) {
                // Without a new sub-path cairo_arc would draw a straight line from the previous
                // shape to the circle.
                cairo_new_sub_path(cr);
                cairo_arc(cr, c.x + kPicW / 2.0, kPicH / 2.0 - c.y, r, 0, 2 * kPi);
            }
            Colour(cr, Hex(0x3A86FF), 0.3);
            cairo_fill(cr);
            PathOf(cr, stroke, false);
            Colour(cr, Hex(0x9B5DE5), 0.9);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        }
        if (i == 3) {
            // The hint as the game draws it: dashed, soft violet.
            PathOf(cr, stroke, false);
            const double dash[] = {18, 12};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            Colour(cr, Hex(0x9B5DE5), 0.7);
            cairo_set_line_width(cr, 12);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return s;
}

cairo_surface_t* RenderContactSheet(const std::vector<cairo_surface_t*>& thumbs, int thumbW, int thumbH) {
    const int cols = 15, label = 26, gap = 6;
    // Rounds up: 31 thumbnails need 3 rows of 15, and an empty list needs none.
    const int rows = (static_cast<int>(thumbs.size()) + cols - 1) / cols;
    const int cw = thumbW + gap, ch = thumbH + label + gap;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cw + gap, rows * ch + gap);
    cairo_t* cr = cairo_create(s);
    Colour(cr, col::white);
    cairo_paint(cr);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        // For 100 by 150 thumbnails a cell is 106 by 182, so index 16, in the second column and
        // row, starts at (112, 188).
        const int x = gap + static_cast<int>(i % cols) * cw, y = gap + static_cast<int>(i / cols) * ch;
        Label(cr, std::to_string(i + 1), x + 4, y + 20, 20);
        // A null thumbnail leaves its numbered cell blank, so the others keep their places.
        if (!thumbs[i]) continue;
        cairo_set_source_surface(cr, thumbs[i], x, y + label);
        cairo_paint(cr);
        // The half-pixel inset centres the 1-pixel line on whole pixels, which keeps the frame
        // sharp. It uses the given size, as thumbnails are drawn unscaled.
        cairo_rectangle(cr, x + 0.5, y + label + 0.5, thumbW - 1, thumbH - 1);
        Colour(cr, col::grey);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return s;
}

}  // namespace levels
