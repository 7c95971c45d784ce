/*
 * Collects a level picture as an ordered list of shapes, each tagged with the part open when it
 * was added, or -1 for none. Subject functions, looked up by name in the registry, draw through
 * the shape helpers and wrap removable pieces in BeginPart and EndPart, which also store the
 * piece's stroke. Transform and Recolour rewrite what is already stored, so they must come after
 * the drawing they should affect.
 */
#include "tools/Picture.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace levels {

Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

namespace col {
const Rgb ink = Hex(0x2B2D42), white = Hex(0xFFFFFF), coral = Hex(0xFF6B6B), teal = Hex(0x4ECDC4),
          yellow = Hex(0xFFD166), green = Hex(0x06D6A0), blue = Hex(0x2F6690), pink = Hex(0xFFADC6),
          lilac = Hex(0xCDB4DB), orange = Hex(0xFFA94D), sky = Hex(0xA0E7E5), brown = Hex(0xC68B59),
          grey = Hex(0xD9DCE3), cream = Hex(0xFFF1C9), red = Hex(0xEF476F), leaf = Hex(0x7BC96F), sand = Hex(0xF4D8A8),
          dark = Hex(0x8D99AE);
}

double Params::Num(const std::string& key, double def) const {
    auto it = values.find(key);
    if (it == values.end()) return def;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    // The whole value must parse: "1.5" gives 1.5, while "1.5x" falls back to the default.
    return end && *end == 0 ? v : def;
}

void Picture::Fill(const Path& p, Rgb fill, double width) {
    shapes.push_back({p, true, true, fill, col::ink, width, curPart_});
}
void Picture::Flat(const Path& p, Rgb fill) { shapes.push_back({p, true, true, fill, col::ink, 0, curPart_}); }
void Picture::Line(const Path& p, double width, Rgb colour) {
    shapes.push_back({p, false, false, {}, colour, width, curPart_});
}
void Picture::Tube(const Path& p, double width, Rgb fill) {
    // The ink goes first and the fill covers its middle: width 20 lays a 34 band, leaving 7 of ink
    // on each side.
    Line(p, width + 14, col::ink);
    Line(p, width, fill);
}
void Picture::Dot(P c, double r, Rgb colour) {
    shapes.push_back({Circle(c, r), true, true, colour, colour, 0, curPart_});
}

int Picture::BeginPart() {
    // The id is the index of the slot added next, so ids follow the order of the BeginPart calls.
    curPart_ = static_cast<int>(partStrokes.size());
    partStrokes.emplace_back();
    return curPart_;
}
void Picture::EndPart(const Path& stroke) {
    // Needs an open part, since curPart_ is the index. Parts don't nest: closing one returns to
    // untagged drawing.
    partStrokes[curPart_] = stroke;
    curPart_ = -1;
}
void Picture::Route(const std::string& name, const Path& p) {
    // Goes to the newest part; with no part yet the route is dropped, and a repeated name replaces
    // the earlier route.
    if (!partStrokes.empty()) partRoutes[static_cast<int>(partStrokes.size()) - 1][name] = p;
}
int Picture::LinePart(const Path& p, double width) {
    const int id = BeginPart();
    Line(p, width);
    EndPart(p);
    return id;
}
int Picture::TubePart(const Path& p, double width, Rgb fill) {
    const int id = BeginPart();
    Tube(p, width, fill);
    EndPart(p);
    return id;
}

void Picture::Transform(double scale, bool mirror, double rotDeg, P shift) {
    auto apply = [&](Path& path) {
        for (P& q : path) {
            // Scale and mirror come before the turn about the origin, then the shift: (3, 4) at
            // scale 2, mirrored, unturned and shifted by (10, 0) lands on (4, 8). Line widths keep
            // their size.
            P v{q.x * scale * (mirror ? -1 : 1), q.y * scale};
            v = Rotate({v}, {0, 0}, rotDeg)[0];
            q = v + shift;
        }
    };
    for (Shape& s : shapes) apply(s.pts);
    for (Path& s : partStrokes) apply(s);
    for (auto& [part, routes] : partRoutes)
        for (auto& [name, route] : routes) apply(route);
}

void Picture::Recolour(int scheme) {
    using namespace col;
    // Each scheme is a pairing of palette colours; a colour outside the pairs stays.
    static const std::vector<std::pair<Rgb, Rgb>> swaps[2] = {
        {{coral, teal}, {yellow, lilac}, {pink, sky}, {orange, green}, {red, blue}, {brown, grey}},
        {{coral, lilac}, {yellow, pink}, {teal, orange}, {sky, sand}, {red, leaf}, {green, blue}},
    };
    if (scheme < 1 || scheme > 2) return;
    // Exact comparison works because palette colours are copied, not recomputed.
    auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    auto swap = [&](Rgb c) {
        for (const auto& [x, y] : swaps[scheme - 1]) {
            if (same(c, x)) return y;
            if (same(c, y)) return x;
        }
        return c;
    };
    for (Shape& s : shapes) {
        if (s.filled) s.fill = swap(s.fill);
        if (!same(s.line, ink)) s.line = swap(s.line);
    }
}

std::map<std::string, SubjectFn>& Subjects() {
    // Built on first call, so registrars in other source files can add to it during static
    // initialisation in any order.
    static std::map<std::string, SubjectFn> m;
    return m;
}

}  // namespace levels
