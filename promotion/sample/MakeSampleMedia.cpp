// Makes the sample promotion catalogue and its media, all drawn here: icons and posters with
// cairo, clips from cairo frames encoded with FFmpeg. Also the store badge of the full-screen
// panel. The catalogue's addresses carry "{HOST}", which the serving script replaces with its
// own loopback address.
//
//   make_sample_media <sample-dir> <badge.png>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/backends/ffmpeg/MediaWriter.h"

namespace fs = std::filesystem;

namespace {

// Colour channels from 0 to 1, as cairo takes them, not premultiplied by alpha.
struct Rgb {
    double r, g, b;
};

// One row of the catalogue together with what is needed to draw it. The two times go only into the
// CSV and do not set a clip's length. Each clip flag decides both whether the file is made and
// whether the row names it, so the two cannot disagree.
struct Game {
    const char* name;
    const char* package;
    Rgb main, accent;
    float smallTime, fullTime;
    bool smallClip, fullClip;
    int shape;  // 0 ball, 1 blocks, 2 boat
};

const Rgb kInk{0x2B / 255.0, 0x2D / 255.0, 0x42 / 255.0};
const Rgb kPaper{1, 0xF8 / 255.0, 0xEC / 255.0};

void Set(cairo_t* c, Rgb k, double a = 1) { cairo_set_source_rgba(c, k.r, k.g, k.b, a); }

// Only builds the path; the caller fills or strokes it. The new sub-path stops cairo from drawing
// a line from the current point to the first arc, and the straight sides come from cairo joining
// one arc to the next. `r` must be at most half the shorter side.
void RoundRect(cairo_t* c, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(c);
    cairo_arc(c, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(c, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(c, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(c, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(c);
}

// The game's emblem in a w x h box; `t` in 0..1 moves it (clips), 0 for stills.
void Emblem(cairo_t* c, const Game& g, double w, double h, double t) {
    // Everything is sized by the shorter side, so the emblem keeps its proportions in a square
    // icon and in a tall poster.
    const double s = std::min(w, h);
    const double cx = w / 2, cy = h / 2;
    cairo_set_line_width(c, s * 0.03);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    if (g.shape == 0) {  // a ball hopping over clouds
        // The absolute value folds one sine turn into two hops: the ball is down at t = 0 and 0.5,
        // and at its full height of 0.25 s at t = 0.25 and 0.75.
        const double hop = std::abs(std::sin(t * 2 * std::numbers::pi)) * s * 0.25;
        Set(c, {1, 1, 1});
        // The centres are 0.2 s apart and the radius is 0.12 s, so the three circles overlap into
        // one cloud bank and are filled as one path.
        for (int i = 0; i < 3; ++i)
            cairo_arc(c, cx - s * 0.2 + i * s * 0.2, cy + s * 0.28, s * 0.12, 0, 2 * std::numbers::pi);
        cairo_fill(c);
        Set(c, g.accent);
        cairo_arc(c, cx, cy + s * 0.05 - hop, s * 0.14, 0, 2 * std::numbers::pi);
        // Preserving the path lets the stroke below outline the same shape; a plain fill would
        // clear it.
        cairo_fill_preserve(c);
        Set(c, kInk);
        cairo_stroke(c);
    } else if (g.shape == 1) {  // blocks stacking into a garden
        // The factor stays just under 6 so that t = 1 gives six blocks and not seven; t = 0.5
        // gives 1 + 2 = 3.
        const int shown = 1 + static_cast<int>(t * 5.99);
        // Stills pass t = 0 and need the finished picture, so that value shows all six blocks.
        for (int i = 0; i < (t > 0 ? shown : 6); ++i) {
            // Three blocks to a row, filled from the bottom up because y grows downwards: block 4
            // lands in column 1 of the second row.
            const double bx = cx - s * 0.3 + (i % 3) * s * 0.2, by = cy + s * 0.15 - (i / 3) * s * 0.2;
            RoundRect(c, bx, by, s * 0.18, s * 0.18, s * 0.04);
            Set(c, i % 2 ? g.accent : g.main);
            cairo_fill_preserve(c);
            Set(c, kInk);
            cairo_stroke(c);
        }
    } else {  // a small boat on waves
        // One whole sine turn over the clip, so the last frame leads back into the first. Only the
        // boat takes this offset; the water stays still.
        const double bob = std::sin(t * 2 * std::numbers::pi) * s * 0.04;
        Set(c, {0.3, 0.8, 0.77});
        // The water is a full box height tall and so runs past the box, which lets it reach the
        // bottom edge behind a poster's title. The hull is drawn after it and covers the
        // waterline.
        cairo_rectangle(c, 0, cy + s * 0.15, w, h);
        cairo_fill(c);
        cairo_move_to(c, cx - s * 0.3, cy + bob);
        cairo_line_to(c, cx + s * 0.3, cy + bob);
        cairo_line_to(c, cx + s * 0.2, cy + s * 0.18 + bob);
        cairo_line_to(c, cx - s * 0.2, cy + s * 0.18 + bob);
        cairo_close_path(c);
        Set(c, g.accent);
        cairo_fill_preserve(c);
        Set(c, kInk);
        cairo_stroke(c);
        cairo_move_to(c, cx, cy + bob);
        cairo_line_to(c, cx, cy - s * 0.3 + bob);
        cairo_line_to(c, cx + s * 0.18, cy - s * 0.05 + bob);
        cairo_close_path(c);
        Set(c, {1, 1, 1});
        cairo_fill_preserve(c);
        Set(c, kInk);
        cairo_stroke(c);
    }
}

// Paints the whole surface in layers: opaque background, faint dots, emblem, then the title if
// wanted. The opaque first layer matters twice: Clip reuses one surface without clearing it, and
// ToTexture copies colours without undoing the alpha.
void Picture(cairo_t* c, const Game& g, int w, int h, double t, bool title) {
    Set(c, g.main);
    cairo_paint(c);
    Set(c, {1, 1, 1}, 0.18);
    // The remainder scatters the dots: for i = 0 to 5 it gives 0, 2, 4, 1, 3, 0, so neighbours sit
    // at different heights.
    for (int i = 0; i < 6; ++i) {
        cairo_arc(c, w * (0.1 + 0.17 * i), h * (0.15 + 0.12 * ((i * 7) % 5)) + t * h * 0.05, w * 0.06, 0,
                  2 * std::numbers::pi);
        cairo_fill(c);
    }
    // The shift applies to the emblem alone; without the restore the title would move down with
    // it.
    cairo_save(c);
    const double box = title ? h * 0.62 : h;
    cairo_translate(c, 0, title ? h * 0.06 : 0);
    Emblem(c, g, w, box, t);
    cairo_restore(c);
    if (!title) return;
    cairo_select_font_face(c, "Comfortaa", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(c, w * 0.1);
    cairo_text_extents_t ext;
    cairo_text_extents(c, g.name, &ext);
    Set(c, kInk);
    // Centres the drawn ink and not the text origin. With w = 540, a width of 300 and a bearing of
    // 4, the origin is 116 and the ink runs from 120 to 420.
    cairo_move_to(c, (w - ext.width) / 2 - ext.x_bearing, h * 0.84);
    cairo_show_text(c, g.name);
}

// cairo's pixels (premultiplied BGRA words) to RGBA bytes.
platform::Texture ToTexture(cairo_surface_t* s) {
    // cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(s);
    platform::Texture t;
    t.width = cairo_image_surface_get_width(s);
    t.height = cairo_image_surface_get_height(s);
    // Rows in cairo's memory may be padded, so they are found by the stride, while the output is
    // packed at width * 4 bytes.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    t.rgba.resize(static_cast<size_t>(t.width) * t.height * 4);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            uint32_t px;
            // The pixel is read as a native-endian word, so the shifts pick the right channels on
            // either byte order: 0xFF3B87FF becomes 3B, 87, FF, FF.
            std::memcpy(&px, data + y * stride + x * 4, 4);
            uint8_t* o = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
            o[0] = (px >> 16) & 0xff;
            o[1] = (px >> 8) & 0xff;
            o[2] = px & 0xff;
            o[3] = (px >> 24) & 0xff;
        }
    return t;
}

// Draws one frame at t = 0. The PNG is written by cairo straight from the surface, where status 0
// means success; the JPEG goes through ToTexture first.
bool Still(const fs::path& file, const Game& g, int w, int h, bool title, bool jpeg) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    Picture(c, g, w, h, 0, title);
    cairo_destroy(c);
    bool ok = jpeg ? platform::WriteJpeg(file, ToTexture(s), 88) : cairo_surface_write_to_png(s, file.c_str()) == 0;
    cairo_surface_destroy(s);
    return ok;
}

bool Clip(const fs::path& file, const Game& g, int w, int h, int fps, double seconds, bool title) {
    std::string error;
    auto writer = platform::Mp4Writer::Create(file, w, h, fps, &error);
    if (!writer) {
        std::fprintf(stderr, "make_sample_media: %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // 15 fps for 3 seconds gives 45 frames with t from 0 to 44/45. It never reaches 1, so a
    // looping clip does not show its first position twice.
    const int frames = static_cast<int>(fps * seconds);
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        cairo_t* c = cairo_create(s);
        Picture(c, g, w, h, static_cast<double>(i) / frames, title);
        cairo_destroy(c);
        // The texture is a temporary that lives until the end of this statement, so the pointer is
        // good for this call only.
        ok = writer->AddFrame(ToTexture(s).rgba.data());
    }
    cairo_surface_destroy(s);
    // The file is finished only when each frame was accepted; a failed frame ends the loop and is
    // reported as false.
    return ok && writer->Finish();
}

// No background is painted, so the area outside the rounded plate stays transparent in the PNG.
bool Badge(const fs::path& file) {
    const int w = 300, h = 96;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    RoundRect(c, 4, 4, w - 8, h - 8, 40);
    Set(c, {0.024, 0.839, 0.627});
    cairo_fill(c);
    cairo_move_to(c, 40, 28);  // a play triangle
    cairo_line_to(c, 76, 48);
    cairo_line_to(c, 40, 68);
    cairo_close_path(c);
    Set(c, {1, 1, 1});
    cairo_fill(c);
    cairo_select_font_face(c, "Comfortaa", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(c, 34);
    cairo_move_to(c, 96, 60);
    cairo_show_text(c, "GET IT");
    cairo_destroy(c);
    const bool ok = cairo_surface_write_to_png(s, file.c_str()) == 0;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_media <sample-dir> <badge.png>\n");
        return 2;
    }
    const fs::path dir = argv[1];
    // The clip flags cover three cases: both clips, only the full one, only the small one.
    const Game games[] = {
        {"Sky Hopper", "com.lastline.skyhopper", {0.23, 0.53, 1}, {1, 0.82, 0.4}, 4, 6, true, true, 0},
        {"Block Garden", "com.lastline.blockgarden", {0.02, 0.84, 0.63}, {1, 0.42, 0.42}, 4, 6, false, true, 1},
        {"Tiny Tanker", "com.lastline.tinytanker", {1, 0.82, 0.4}, {1, 0.42, 0.42}, 4, 6, true, false, 2},
    };
    // Directory errors are not tested here; they surface when a picture inside cannot be written.
    // A bare badge name has an empty parent, which only sets `ec`.
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::create_directories(fs::path(argv[2]).parent_path(), ec);
    // After the first failure `ok` skips the remaining media, but the loop still builds each row
    // and the catalogue is still written.
    bool ok = Badge(argv[2]);
    std::string csv = "name,link,icon,active,fulllink,fullicon,smalltime,fulltime,smallvideo,fullvideo\n";
    for (const Game& g : games) {
        const fs::path gd = dir / "g" / g.package;
        fs::create_directories(gd, ec);
        ok = ok && Still(gd / "icon.png", g, 256, 256, false, false);
        ok = ok && Still(gd / "full.jpg", g, 540, 810, true, true);
        if (g.smallClip) ok = ok && Clip(gd / "small.mp4", g, 128, 128, 15, 3, false);
        if (g.fullClip) ok = ok && Clip(gd / "full.mp4", g, 360, 540, 20, 4, true);
        const std::string base = std::string("{HOST}/g/") + g.package;
        char times[64];
        std::snprintf(times, sizeof times, "%g,%g", g.smallTime, g.fullTime);
        // The fields must follow the header's order, and names must hold no comma since nothing is
        // quoted. A missing clip leaves its column empty: Block Garden ends in "4,6,," and then
        // its full.mp4 address.
        csv += std::string(g.name) + ",{STORE}" + g.package + "," + base + "/icon.png,TRUE,," + base + "/full.jpg," +
               times + "," + (g.smallClip ? base + "/small.mp4" : "") + "," + (g.fullClip ? base + "/full.mp4" : "") +
               "\n";
    }
    // An inactive row, whose icon path has no file made for it here.
    csv += "Retired Game,{STORE}com.lastline.retired,{HOST}/g/none/icon.png,false,,,4,6,,\n";
    std::ofstream(dir / "catalogue.csv") << csv;
    if (!ok) std::fprintf(stderr, "make_sample_media: could not write every file\n");
    return ok ? 0 : 1;
}
