// The interface images: line icons in ink on white discs, pills, popup parts and the app icon.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tools/art/Art.h"

namespace art {

namespace {

constexpr int kCheckSize = 124;  // the win's check mark, in the top bar's band
constexpr int kHandSize = 256;   // the tutorial hand, big enough to see under a fingertip
// Line width of the icon strokes as drawn for a 40 px disc; bigger images scale it with their size.
constexpr double kLine = 5.0;

using Path = std::function<void(cairo_t*)>;

void Source(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Adds the rectangle to the current path without drawing it, so several shapes can be collected
// before one fill or stroke. The four arcs run clockwise from the top right corner, and cairo
// joins each to the one before with a straight edge.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Larger radii would make the corner arcs overlap. At exactly half the height the ends become
    // half circles, as with BarBack's 36 px height and radius 18.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void Circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

// Strokes the current path and clears it, so a caller that needs the same outline twice must build
// it again. The width is in user units and follows the transform: kLine inside DiscIcon comes out
// as 5 * 1.2 = 6 px. Colour, width, cap and join stay set on the context afterwards.
void InkStroke(cairo_t* cr, double width = kLine, Rgb c = kInk) {
    Source(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Three box-blur passes in each direction: close to a gaussian, cheap, and exact to repeat.
void BlurAlpha(cairo_surface_t* mask, int radius) {
    if (radius < 1) return;
    // The pixels are edited directly, so cairo must finish pending drawing first and be told of
    // the change by the mark_dirty at the end.
    cairo_surface_flush(mask);
    const int w = cairo_image_surface_get_width(mask);
    const int h = cairo_image_surface_get_height(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    // A copy of one row or column. Each pass writes its results in place, and the sliding sum
    // still needs the old values of pixels already overwritten.
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](int count, int step, unsigned char* start) {
        for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = start[i * step];
        int sum = 0;
        // The window around the first pixel. Positions outside the image count as zero, so
        // coverage thins out at the borders.
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < count) ? line[static_cast<size_t>(i)] : 0;
        const int span = 2 * radius + 1;
        for (int i = 0; i < count; ++i) {
            // Adding half the span rounds to nearest. With radius 2 the span is 5, so a lone 255
            // becomes (255 + 2) / 5 = 51 in five neighbouring pixels. A window full of 255 gives
            // 255 again, so the result fits a byte.
            start[i * step] = static_cast<unsigned char>((sum + span / 2) / span);
            // Moves the window on by one pixel at constant cost whatever the radius. With radius
            // 2, after writing pixel 4 it drops pixel 2 and takes in pixel 7.
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= line[static_cast<size_t>(out)];
            if (in < count) sum += line[static_cast<size_t>(in)];
        }
    };
    // Each round widens the spread by `radius`, so the blur reaches 3 * radius pixels past the
    // shape: 6 px for radius 2, 15 px for radius 5.
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) pass(w, 1, data + y * stride);
        // An A8 mask has one byte per pixel, so one row down is `stride` bytes, which may be more
        // than the width.
        for (int x = 0; x < w; ++x) pass(h, stride, data + x);
    }
    cairo_surface_mark_dirty(mask);
}

// The soft shadow of a shape: the shape's coverage, blurred, in ink, moved down by `offset`.
void Shadow(cairo_t* cr, const Path& shape, double offset = 4, int blur = 2, double alpha = 0.28) {
    // The size is read from the target as an image surface, so `cr` must be drawing on one.
    cairo_surface_t* target = cairo_get_target(cr);
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    // The mask holds only alpha. The black used to fill it doesn't matter; the visible colour is
    // the ink set below, multiplied by the blurred coverage.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    shape(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_fill(m);
    cairo_destroy(m);
    BlurAlpha(mask, blur);
    Source(cr, kInk, alpha);
    // Painted through `cr`, so a clip set by the caller also cuts the shadow, which Toggle relies
    // on.
    cairo_mask_surface(cr, mask, 0, offset);
    cairo_surface_destroy(mask);
}

// The fill uses up the path. Callers that also want an outline call the shape a second time before
// InkStroke.
void FillShape(cairo_t* cr, const Path& shape, Rgb c, double alpha = 1.0) {
    shape(cr);
    Source(cr, c, alpha);
    cairo_fill(cr);
}

// Gives `paint` a fresh, fully transparent ARGB image, so whatever it leaves untouched stays
// see-through. The context is destroyed before the flush, and ownership of the surface then passes
// to the returned Picture.
Picture Draw(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(s.get());
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.get());
    return Picture{name, std::move(s)};
}

// ---- the round buttons: a white disc with a shadow and an ink icon centred on it ----

// A fingertip's 96 px disc on a 104 px image (room for the shadow); the icons are drawn for a
// 40 px radius and scaled to the disc.
constexpr int kDiscImage = 104;
// The disc covers x from 4 to 100 and y from 1 to 97. It sits above the image's middle to leave 7
// px below it for the shadow. The icon scale works out at 48 / 40 = 1.2.
constexpr double kDiscX = 52, kDiscY = 49, kDiscR = 48, kIconScale = kDiscR / 40.0;

void Disc(cairo_t* cr) {
    const Path disc = [](cairo_t* c) { Circle(c, kDiscX, kDiscY, kDiscR); };
    Shadow(cr, disc);
    FillShape(cr, disc, kWhite);
    // A 1.5 px line centred 0.75 px inside the edge covers radii 46.5 to 48, so the faint rim
    // never widens the disc.
    Circle(cr, kDiscX, kDiscY, kDiscR - 0.75);
    Source(cr, kInk, 0.10);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// The "off" mark: a coral slash with a white gap around it so it reads over the ink lines.
void Slash(cairo_t* cr) {
    // The line is built twice because each InkStroke clears it. White at width 12 under coral at
    // width 6 leaves a 3 unit gap on either side.
    cairo_move_to(cr, -20, -20);
    cairo_line_to(cr, 20, 20);
    InkStroke(cr, kLine + 7, kWhite);
    cairo_move_to(cr, -20, -20);
    cairo_line_to(cr, 20, 20);
    InkStroke(cr, kLine + 1, kCoral);
}

// The disc is drawn first because its constants are image pixels; the icon and slash then use
// coordinates centred on the disc and scaled by 1.2. The slash shares the icon's transform, so an
// icon must leave the transform as it found it.
Picture DiscIcon(const std::string& name, const std::function<void(cairo_t*)>& icon, bool off = false) {
    return Draw(name, kDiscImage, kDiscImage, [&](cairo_t* cr) {
        Disc(cr);
        cairo_translate(cr, kDiscX, kDiscY);
        cairo_scale(cr, kIconScale, kIconScale);
        icon(cr);
        if (off) Slash(cr);
    });
}

void Gear(cairo_t* cr) {
    constexpr int kTeeth = 8;
    constexpr double rOut = 21, rIn = 15.5;
    const double step = 2 * kPi / kTeeth;
    cairo_new_path(cr);
    for (int i = 0; i < kTeeth; ++i) {
        // Tooth 0 points straight up, since y grows downwards and -pi/2 is the top. Teeth are
        // pi/4, about 0.785 rad, apart. Each takes 0.60 rad at its base, which leaves a valley arc
        // of about 0.185 rad before the next.
        const double a = i * step - kPi / 2;
        const double baseHalf = 0.30, topHalf = 0.19;
        // Only the first tooth needs a starting point; the others carry on from the previous
        // valley arc. The last arc ends where the outline began.
        if (i == 0) cairo_move_to(cr, rIn * std::cos(a - baseHalf), rIn * std::sin(a - baseHalf));
        cairo_line_to(cr, rOut * std::cos(a - topHalf), rOut * std::sin(a - topHalf));
        cairo_line_to(cr, rOut * std::cos(a + topHalf), rOut * std::sin(a + topHalf));
        cairo_line_to(cr, rIn * std::cos(a + baseHalf), rIn * std::sin(a + baseHalf));
        cairo_arc(cr, 0, 0, rIn, a + baseHalf, a + step - baseHalf);
    }
    cairo_close_path(cr);
    InkStroke(cr);
    Circle(cr, 0, 0, 6);
    InkStroke(cr);
}

void Bulb(cairo_t* cr) {
    const double cx = -4, cy = -8, r = 14;
    const Path glass = [=](cairo_t* c) {
        cairo_new_path(c);
        cairo_arc(c, cx, cy, r, 0.75 * kPi, 2.25 * kPi);
        cairo_line_to(c, cx + 6, cy + 18);
        cairo_line_to(c, cx - 6, cy + 18);
        cairo_close_path(c);
    };
    FillShape(cr, glass, kYellow);
    glass(cr);
    InkStroke(cr);
    cairo_move_to(cr, cx - 6, cy + 24);
    cairo_line_to(cr, cx + 6, cy + 24);
    cairo_move_to(cr, cx - 3, cy + 30);
    cairo_line_to(cr, cx + 3, cy + 30);
    InkStroke(cr);
    // A highlight on the glass.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r - 6, 1.1 * kPi, 1.45 * kPi);
    InkStroke(cr, 3, kWhite);
}

// The bulb with the video badge: where ad networks run, the hint is paid for with a short advert.
void BulbWithVideo(cairo_t* cr) {
    Bulb(cr);
    const double bx = 17, by = 16;
    Circle(cr, bx, by, 14);
    Source(cr, kWhite);
    cairo_fill(cr);
    Circle(cr, bx, by, 11.5);
    Source(cr, kCoral);
    cairo_fill(cr);
    cairo_move_to(cr, bx - 3.5, by - 6);
    cairo_line_to(cr, bx + 6.5, by);
    cairo_line_to(cr, bx - 3.5, by + 6);
    cairo_close_path(cr);
    Source(cr, kWhite);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void Sliders(cairo_t* cr) {
    const double ys[3] = {-12, 0, 12};
    const double knobs[3] = {-7, 8, -1};
    for (double y : ys) {
        cairo_move_to(cr, -19, y);
        cairo_line_to(cr, 19, y);
    }
    InkStroke(cr, 4);
    // The knobs come after the lines so that their white fill hides the line running behind them.
    // Knob i belongs to line i.
    for (int i = 0; i < 3; ++i) {
        Circle(cr, knobs[i], ys[i], 5.5);
        Source(cr, kWhite);
        cairo_fill_preserve(cr);
        InkStroke(cr, 4);
    }
}

void Speaker(cairo_t* cr) {
    // Shifts the icon to balance it on the disc. The opposite shift at the end matters because
    // DiscIcon may draw the slash next in the same coordinates.
    cairo_translate(cr, 2, 0);
    cairo_move_to(cr, -19, -7);
    cairo_line_to(cr, -11, -7);
    cairo_line_to(cr, -1, -16);
    cairo_line_to(cr, -1, 16);
    cairo_line_to(cr, -11, 7);
    cairo_line_to(cr, -19, 7);
    cairo_close_path(cr);
    InkStroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 8, -kPi / 4, kPi / 4);
    InkStroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 16, -kPi / 4, kPi / 4);
    InkStroke(cr);
    cairo_translate(cr, -2, 0);
}

void Note(cairo_t* cr) {
    auto head = [&](double x, double y) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, -0.35);
        cairo_scale(cr, 1.0, 0.72);
        Circle(cr, 0, 0, 7);
        // Path points are fixed when they are added, so the head keeps its tilt and flattening
        // after the restore. Later strokes are then not distorted by that scale.
        cairo_restore(cr);
        Source(cr, kInk);
        cairo_fill(cr);
    };
    head(-11, 13);
    head(11, 9);
    // Each stem stands 6.5 units right of its head's centre, just inside the radius of 7, so head
    // and stem join without a gap: -11 + 6.5 = -4.5 and 11 + 6.5 = 17.5.
    cairo_move_to(cr, -4.5, 11);
    cairo_line_to(cr, -4.5, -13);
    cairo_move_to(cr, 17.5, 7);
    cairo_line_to(cr, 17.5, -17);
    InkStroke(cr);
    cairo_move_to(cr, -4.5, -14);
    cairo_line_to(cr, 17.5, -18);
    Source(cr, kInk);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void Phone(cairo_t* cr) {
    RoundedRect(cr, -9, -17, 18, 34, 4.5);
    InkStroke(cr);
    cairo_move_to(cr, -2.5, 11);
    cairo_line_to(cr, 2.5, 11);
    InkStroke(cr, 3.5);
    // Two arcs on each side, 30 degrees above and below the horizontal. The inner one starts at 15
    // - 2 = 13 units, clear of the phone's outline, which ends at 9 + 2.5 = 11.5.
    for (double r : {15.0, 22.0}) {
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, r, -kPi / 6, kPi / 6);
        InkStroke(cr, 4);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, r, 5 * kPi / 6, 7 * kPi / 6);
        InkStroke(cr, 4);
    }
}

void Check(cairo_t* cr) {
    // A bold mark inside a green disc: reads at a glance in the top bar's band. Drawn for 260 px.
    cairo_scale(cr, kCheckSize / 260.0, kCheckSize / 260.0);
    const Path disc = [](cairo_t* c) { Circle(c, 130, 124, 112); };
    Shadow(cr, disc, 5, 4, 0.25);
    FillShape(cr, disc, kWhite);
    // Green of radius 100 on white of radius 112 leaves a 12 unit white border, a little under 6
    // px after the scale to 124.
    Circle(cr, 130, 124, 100);
    Source(cr, kSuccess);
    cairo_fill(cr);
    cairo_move_to(cr, 82, 128);
    cairo_line_to(cr, 116, 162);
    cairo_line_to(cr, 180, 92);
    InkStroke(cr, 26, kWhite);
}

void Next(cairo_t* cr) {
    const Path pill = [](cairo_t* c) { RoundedRect(c, 6, 2, 288, 98, 49); };
    Shadow(cr, pill);
    FillShape(cr, pill, kSuccess);
    // The arrow is centred on the pill at (150, 51). Shaft and head meet at (182, 51) and are
    // stroked together, so they form one white shape.
    cairo_move_to(cr, 118, 51);
    cairo_line_to(cr, 182, 51);
    cairo_move_to(cr, 158, 27);
    cairo_line_to(cr, 182, 51);
    cairo_line_to(cr, 158, 75);
    InkStroke(cr, 12, kWhite);
}

// A pointing hand whose fingertip is at the image's centre; the hand lies below and to the right.
void Hand(cairo_t* cr) {
    // The order matters: the fingertip becomes the origin first, so the turn and the scale of 0.8
    // * 256 / 128 = 1.6 leave it at the image's centre. Turning by -0.35 rad swings the hand,
    // which extends downwards, to the right.
    cairo_translate(cr, kHandSize / 2.0, kHandSize / 2.0);
    cairo_rotate(cr, -0.35);
    cairo_scale(cr, 0.8 * kHandSize / 128.0, 0.8 * kHandSize / 128.0);
    const Path finger = [](cairo_t* c) {
        cairo_new_sub_path(c);
        cairo_arc(c, 0, 6, 9.5, kPi, 2 * kPi);
        cairo_line_to(c, 9.5, 36);
        cairo_line_to(c, -9.5, 36);
        cairo_close_path(c);
    };
    const Path fist = [](cairo_t* c) { RoundedRect(c, -12, 24, 46, 38, 14); };
    const Path thumb = [](cairo_t* c) {
        // The transform turns a circle into a tilted ellipse 7.8 by 13 units in half-size. It is
        // restored so that shapes added later are not affected.
        cairo_save(c);
        cairo_translate(c, -12, 44);
        cairo_rotate(c, 0.55);
        cairo_scale(c, 0.6, 1.0);
        Circle(c, 0, 0, 13);
        cairo_restore(c);
    };
    const Path cuff = [](cairo_t* c) { RoundedRect(c, -7, 58, 38, 11, 4); };
    const Path whole = [&](cairo_t* c) {
        finger(c);
        fist(c);
        thumb(c);
        cuff(c);
    };
    Shadow(cr, whole, 3, 2, 0.22);
    // Thick outline first, then the fills, so the outline follows the outside of the union.
    for (const Path* p : {&finger, &fist, &thumb, &cuff}) {
        (*p)(cr);
        // The stroke is centred on each edge, so half of its 10 units falls inside and is covered
        // by the fills below; 5 units remain visible outside. Outlining and filling one part at a
        // time would leave ink lines where parts overlap.
        InkStroke(cr, 2 * kLine);
    }
    FillShape(cr, finger, kWhite);
    FillShape(cr, fist, kWhite);
    FillShape(cr, thumb, kWhite);
    // The folded fingers, and where the pointing finger meets them.
    for (double y : {36.0, 47.0}) {
        cairo_move_to(cr, 18, y);
        cairo_line_to(cr, 31, y);
    }
    cairo_move_to(cr, 9.5, 27);
    cairo_line_to(cr, 9.5, 33);
    InkStroke(cr, 4);
    // Filled last because the cuff overlaps the fist between y 58 and 62, and its colour must lie
    // on top of the white.
    FillShape(cr, cuff, kTeal);
}

void Box(cairo_t* cr) {
    // The margins hold the whole shadow. Blur 5 spreads 15 px, against 16 px at the sides, and the
    // bottom reaches 538 + 6 + 15 = 559 in the 560 px image.
    const Path box = [](cairo_t* c) { RoundedRect(c, 16, 10, 528, 528, 30); };
    Shadow(cr, box, 6, 5, 0.25);
    FillShape(cr, box, kWhite);
}

void Pill(cairo_t* cr) {
    const Path pill = [](cairo_t* c) { RoundedRect(c, 4, 2, 352, 98, 49); };
    Shadow(cr, pill);
    FillShape(cr, pill, kWhite);
}

// 80 px: 104 on screen in the popup, whose box shows at 1.3.
void Close(cairo_t* cr) {
    const Path disc = [](cairo_t* c) { Circle(c, 40, 37, 37); };
    Shadow(cr, disc, 3, 2);
    FillShape(cr, disc, kCoral);
    // Both strokes of the cross are centred on the disc's centre at (40, 37).
    cairo_move_to(cr, 29, 26);
    cairo_line_to(cr, 51, 48);
    cairo_move_to(cr, 51, 26);
    cairo_line_to(cr, 29, 48);
    InkStroke(cr, 7, kWhite);
}

// The switch. The on image is drawn over the off one, so both share the same track exactly and
// nothing of the off knob may show outside the on track.
// 144 x 78 with a 74 px track: 96 px tall on screen in the popup at 1.3.
void Toggle(cairo_t* cr, bool on) {
    const Path track = [](cairo_t* c) { RoundedRect(c, 3, 1, 138, 74, 37); };
    FillShape(cr, track, on ? kTeal : kGrey);
    // Both positions keep the knob's centre 37 px from its end of the track: 40 - 3 and 141 - 104.
    // With radius 30 that leaves 7 px of track around the knob's outer side.
    const double kx = on ? 104 : 40;
    const Path knob = [=](cairo_t* c) { Circle(c, kx, 38, 30); };
    cairo_save(cr);
    // The clip keeps the knob's shadow within the track, so the two images have the same outline.
    // The restore lifts it before the knob itself is drawn.
    track(cr);
    cairo_clip(cr);
    Shadow(cr, knob, 2, 2, 0.25);
    cairo_restore(cr);
    FillShape(cr, knob, kWhite);
}

void BarBack(cairo_t* cr) {
    RoundedRect(cr, 0, 0, 480, 36, 18);
    Source(cr, {0xEC / 255.0, 0xE3 / 255.0, 0xD4 / 255.0});
    cairo_fill(cr);
    // A faint inner shade at the top reads as a groove.
    cairo_save(cr);
    RoundedRect(cr, 0, 0, 480, 36, 18);
    cairo_clip(cr);
    // This outline is larger than the bar, so its sides and bottom fall outside the clip. What
    // shows is mainly its top edge, a band from y 1 to 7 that bends with the corners.
    RoundedRect(cr, -4, 4, 488, 40, 20);
    Source(cr, kInk, 0.10);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void BarFill(cairo_t* cr) {
    // The same rectangle as BarBack, so the fill covers the groove exactly when laid over it.
    RoundedRect(cr, 0, 0, 480, 36, 18);
    Source(cr, kTeal);
    cairo_fill(cr);
    // The shine stops 18 px short of each end, the corner radius; its round caps add 3 px and
    // still stay inside the curve.
    cairo_move_to(cr, 18, 11);
    cairo_line_to(cr, 462, 11);
    Source(cr, kWhite, 0.35);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// The settings menu's column sits on a soft card of its own, so its buttons never read as
// part of the picture they drop over.
void Tray(cairo_t* cr) {
    const Path tray = [](cairo_t* c) { RoundedRect(c, 6, 4, 108, 348, 54); };
    Shadow(cr, tray, 4, 4, 0.22);
    FillShape(cr, tray, kBackground);
    // The card's shape inset by half the line width on every side, radius included, so the rim
    // lies wholly inside the card's edge.
    RoundedRect(cr, 6.75, 4.75, 106.5, 346.5, 53.25);
    Source(cr, kInk, 0.12);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// Leaves a closed path for the caller to fill or stroke. Ten points 36 degrees apart alternate
// between the outer and inner radius, starting with an outer point at the top.
void Star(cairo_t* cr, double cx, double cy, double rOut, double rIn) {
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? rIn : rOut;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// The ending's badge: a cup with a star, and confetti in the palette around it.
void Trophy(cairo_t* cr) {
    const Rgb confetti[] = {kCoral, kTeal, kSuccess, kViolet, kYellow, kCoral};
    const double spots[][2] = {{26, 40}, {194, 52}, {18, 128}, {202, 140}, {52, 190}, {172, 196}};
    // Colour i goes with spot i, and the growing angle, 0 to 3.0 rad, makes the pieces look
    // scattered while every run draws the same picture.
    for (int i = 0; i < 6; ++i) {
        cairo_save(cr);
        cairo_translate(cr, spots[i][0], spots[i][1]);
        cairo_rotate(cr, 0.6 * i);
        RoundedRect(cr, -7, -4, 14, 8, 3);
        Source(cr, confetti[i]);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    const Path cup = [](cairo_t* c) {
        cairo_new_path(c);
        cairo_move_to(c, 62, 40);
        cairo_line_to(c, 158, 40);
        cairo_curve_to(c, 158, 110, 140, 134, 110, 138);
        cairo_curve_to(c, 80, 134, 62, 110, 62, 40);
        cairo_close_path(c);
    };
    const Path foot = [](cairo_t* c) {
        RoundedRect(c, 98, 136, 24, 26, 4);
        RoundedRect(c, 70, 160, 80, 22, 8);
    };
    Shadow(
        cr,
        [&](cairo_t* c) {
            // The cup must come first: it starts with cairo_new_path, which would wipe out the
            // foot if that had been added before it. One combined shape also gives one even shadow
            // where the two overlap.
            cup(c);
            foot(c);
        },
        4, 3, 0.22);
    // The handles, behind the cup: half rings on either side.
    cairo_new_path(cr);
    cairo_arc(cr, 62, 70, 20, 0.5 * kPi, 1.5 * kPi);
    InkStroke(cr, 8);
    cairo_new_path(cr);
    cairo_arc(cr, 158, 70, 20, -0.5 * kPi, 0.5 * kPi);
    InkStroke(cr, 8);
    // The foot goes before the cup because its stem starts at y 136, just above the cup's lowest
    // point at 138; the cup and its outline then cover the joint.
    FillShape(cr, foot, kTeal);
    foot(cr);
    InkStroke(cr, 6);
    FillShape(cr, cup, kYellow);
    cup(cr);
    InkStroke(cr, 7);
    Star(cr, 110, 84, 26, 11);
    Source(cr, kWhite);
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    InkStroke(cr, 4);
    // A shine down the cup's left side.
    cairo_move_to(cr, 76, 54);
    cairo_curve_to(cr, 76, 90, 82, 106, 92, 118);
    InkStroke(cr, 5, kWhite);
}

void AppIcon(cairo_t* cr) {
    const Path tile = [](cairo_t* c) { RoundedRect(c, 8, 8, 240, 240, 56); };
    FillShape(cr, tile, kYellow);
    // The picture card.
    const Path card = [](cairo_t* c) { RoundedRect(c, 36, 40, 172, 172, 22); };
    Shadow(cr, card, 5, 3, 0.22);
    FillShape(cr, card, kBackground);
    // A house whose right roof line is still missing.
    cairo_rectangle(cr, 70, 124, 86, 62);
    Source(cr, kTeal);
    cairo_fill_preserve(cr);
    InkStroke(cr, 8);
    cairo_rectangle(cr, 102, 148, 22, 38);
    Source(cr, kCoral);
    cairo_fill_preserve(cr);
    InkStroke(cr, 7);
    // Both roof lines start or end at the peak (113, 74). They are stroked separately because only
    // the right one is dashed and violet.
    cairo_move_to(cr, 58, 126);
    cairo_line_to(cr, 113, 74);
    InkStroke(cr, 8);
    cairo_move_to(cr, 113, 74);
    cairo_line_to(cr, 168, 126);
    // Round caps add 4 units to each end of a dash at width 8, so 10 on and 12 off looks like 18
    // units of line with 4 unit gaps.
    const double dashes[2] = {10, 12};
    cairo_set_dash(cr, dashes, 2, 0);
    InkStroke(cr, 8, kViolet);
    // The dash pattern stays on the context, so without this reset the pencil's outlines would be
    // dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    // The pencil, its point at the end of the missing line.
    cairo_save(cr);
    cairo_translate(cr, 168, 126);
    // The pencil is drawn lying along the x axis with its point at the origin. This turn sends it
    // up and to the right from the end of the roof line.
    cairo_rotate(cr, -kPi / 4);
    const double len = 74, half = 12;
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 24, -half);
    cairo_line_to(cr, 24, half);
    cairo_close_path(cr);
    Source(cr, {0xF6 / 255.0, 0xDC / 255.0, 0xB4 / 255.0});
    cairo_fill_preserve(cr);
    InkStroke(cr, 6);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 8, -4.3);
    cairo_line_to(cr, 8, 4.3);
    cairo_close_path(cr);
    Source(cr, kInk);
    cairo_fill(cr);
    // Continues from the cone's base at 24 to 74, where the 16 unit white end piece takes over.
    cairo_rectangle(cr, 24, -half, len - 24, 2 * half);
    Source(cr, kCoral);
    cairo_fill_preserve(cr);
    InkStroke(cr, 6);
    RoundedRect(cr, len, -half, 16, 2 * half, 6);
    Source(cr, kWhite);
    cairo_fill_preserve(cr);
    InkStroke(cr, 6);
    cairo_restore(cr);
}

}  // namespace

std::vector<Picture> DrawInterface() {
    std::vector<Picture> out;
    out.push_back(DiscIcon("UI/gear", Gear));
    out.push_back(DiscIcon("UI/hint", BulbWithVideo));
    // Without ad networks the hint is free: the bulb alone, in the middle of its disc.
    out.push_back(DiscIcon("UI/hint_free", [](cairo_t* cr) {
        cairo_translate(cr, 4, 0);
        Bulb(cr);
    }));
    out.push_back(DiscIcon("UI/sliders", Sliders));
    out.push_back(DiscIcon("UI/sfx_on", Speaker));
    out.push_back(DiscIcon("UI/sfx_off", Speaker, true));
    out.push_back(DiscIcon("UI/music_on", Note));
    out.push_back(DiscIcon("UI/music_off", Note, true));
    out.push_back(DiscIcon("UI/vibrate_on", Phone));
    out.push_back(DiscIcon("UI/vibrate_off", Phone, true));
    out.push_back(Draw("UI/check", kCheckSize, kCheckSize, Check));
    out.push_back(Draw("UI/next", 300, 110, Next));
    out.push_back(Draw("UI/hand", kHandSize, kHandSize, Hand));
    out.push_back(Draw("UI/box", 560, 560, Box));
    out.push_back(Draw("UI/pill", 360, 104, Pill));
    out.push_back(Draw("UI/close", 80, 80, Close));
    out.push_back(Draw("UI/toggle_on", 144, 78, [](cairo_t* cr) { Toggle(cr, true); }));
    out.push_back(Draw("UI/toggle_off", 144, 78, [](cairo_t* cr) { Toggle(cr, false); }));
    out.push_back(Draw("UI/tray", 120, 360, Tray));
    out.push_back(Draw("UI/trophy", 220, 220, Trophy));
    out.push_back(Draw("UI/bar_back", 480, 36, BarBack));
    out.push_back(Draw("UI/bar_fill", 480, 36, BarFill));
    out.push_back(Draw("UI/icon", 256, 256, AppIcon));
    return out;
}

Surface ContactSheet(const std::vector<Picture>& pictures, double scale) {
    // Bounds the sheet's width to between 350 and 11200 px whatever scale is asked for.
    scale = std::clamp(scale, 0.25, 8.0);
    const int kWidth = static_cast<int>(1400 * scale), kPad = 28;
    struct Place {
        const Picture* pic;
        int x, y;
    };
    // Positions are worked out before anything is drawn, because the surface needs its final
    // height when it is created. The entries point into `pictures` and are used only within this
    // call.
    std::vector<Place> places;
    int x = kPad, y = kPad, rowHeight = 0;
    for (const Picture& p : pictures) {
        const int w = static_cast<int>(cairo_image_surface_get_width(p.surface.get()) * scale);
        const int h = static_cast<int>(cairo_image_surface_get_height(p.surface.get()) * scale);
        // Starts a new row when the picture and its padding don't fit, but never from an empty
        // row, so one wider than the sheet is still placed at the left edge. At scale 1, nine 104
        // px icons bring x to 28 + 9 * 132 = 1216. The 124 px check mark just fits, and the 300 px
        // button wraps to y = 28 + 124 + 28 = 180.
        if (x + w + kPad > kWidth && x > kPad) {
            x = kPad;
            y += rowHeight + kPad;
            rowHeight = 0;
        }
        places.push_back({&p, x, y});
        x += w + kPad;
        rowHeight = std::max(rowHeight, h);
    }
    // With no pictures this is just the two paddings, 56 px, so the surface still has a valid
    // size.
    const int height = y + rowHeight + kPad;
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height));
    cairo_t* cr = cairo_create(sheet.get());
    Source(cr, kBackground);
    cairo_paint(cr);
    for (const Place& pl : places) {
        cairo_save(cr);
        // Places are in sheet pixels, so the move comes before the scale; the other way round the
        // positions would be scaled a second time.
        cairo_translate(cr, pl.x, pl.y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pl.pic->surface.get(), 0, 0);
        // Paints without a path, yet touches only the picture's own area, since a surface source
        // is transparent beyond its edges.
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(sheet.get());
    return sheet;
}

}  // namespace art
