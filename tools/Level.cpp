#include "tools/Level.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gameplay/StrokeJudgement.h"

namespace levels {
namespace {

constexpr double kMinHalfWidth = 24;       // fair to a finger at every level
constexpr double kEarlyMinHalfWidth = 48;  // the first twenty levels
constexpr double kStrokeColourDistance = 90;
// The longest a thick part's outline may make the upper length bound, in lines' lengths: a
// scribble over the target (the zig-zag of the stroke table, about 3.5 lines long) still fails.
constexpr double kOutlineMostLength = 3.35;
constexpr double kFreeEndGuessLo = 0.65;

bool IsBreather(int n) { return n > 20 && n % 10 == 5; }

int Winding(const Path& poly, P q) {
    int w = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        if (a.y <= q.y) {
            if (b.y > q.y && Cross(b - a, q - a) > 0) ++w;
        } else if (b.y <= q.y && Cross(b - a, q - a) < 0) {
            --w;
        }
    }
    return w;
}

P Unit(P d) {
    const double l = d.Len();
    return l > 0 ? d * (1 / l) : P{1, 0};
}

// Unit normal of the stroke at sample i.
P NormalAt(const Path& s, size_t i) {
    const P d = Unit(s[std::min(i + 1, s.size() - 1)] - s[i == 0 ? 0 : i - 1]);
    return {-d.y, d.x};
}

// The direction a stroke leaves its end `which` (0 start, 1 end) in, judged over its last 18 px.
P EndDirection(const Path& s, int which) {
    const size_t back = std::min<size_t>(3, s.size() - 1);
    return which == 0 ? Unit(s[0] - s[back]) : Unit(s.back() - s[s.size() - 1 - back]);
}

// A rendered pixel as 0xRRGGBB; design pixels around the play area's centre, clamped.
uint32_t PixelAt(cairo_surface_t* s, P q) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int x = std::clamp(static_cast<int>(std::lround(q.x + kPicW / 2.0)), 0, w - 1);
    const int y = std::clamp(static_cast<int>(std::lround(kPicH / 2.0 - q.y)), 0, h - 1);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(row + static_cast<size_t>(x) * 4) & 0xFFFFFFu;
}

int ColourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0})
        d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return d;
}

// Whether the missing part plainly changes the picture at q or beside it within `reach` (a
// light band shows by its outline, half its width to each side of its centre line).
bool Changed(cairo_surface_t* puzzle, cairo_surface_t* solved, P q, double reach) {
    auto differs = [&](P r) { return ColourDistance(PixelAt(puzzle, r), PixelAt(solved, r)) > 60; };
    if (differs(q)) return true;
    for (double r = 4; r <= reach; r += 4)
        for (int k = 0; k < 8; ++k)
            if (differs(q + Polar(k * 45.0, r))) return true;
    return false;
}

// The points of `path` inside the picture's area: the target never leaves it, and a finger
// stops where it ends.
Path ClipToPicture(Path path) {
    std::erase_if(path, [](P q) { return std::fabs(q.x) > kPicW / 2.0 || std::fabs(q.y) > kPicH / 2.0; });
    return path;
}

Path Slice(const Path& s, size_t first, size_t last) {
    return Path(s.begin() + static_cast<std::ptrdiff_t>(first), s.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// Whether the two ends of the stroke meet (a wheel, a ring): then the target closes on itself.
bool Closed(const LevelData& d) {
    return (d.stroke.front() - d.stroke.back()).Len() < std::min(d.halfWidth, d.length * 100 / 4);
}

// The line carried on past its ends, as a finger that overshoots does.
Path CarryOn(const Path& s, const double ends[2], double scale) {
    Path out = s;
    if (ends[0] > 0) out.insert(out.begin(), s.front() + EndDirection(s, 0) * (ends[0] * scale));
    if (ends[1] > 0) out.push_back(s.back() + EndDirection(s, 1) * (ends[1] * scale));
    return out;
}

// A sideways move of the whole stroke, square to the line from its start to its end.
P Across(const LevelData& d) {
    const P chord = d.stroke.back() - d.stroke.front();
    if (chord.Len() < d.halfWidth) return {0, 1};
    const P u = Unit(chord);
    return {-u.y, u.x};
}

// The stroke with every sample pushed along its normal by offset(distance walked).
Path Offset(const Path& s, const std::function<double(double)>& offset) {
    Path out;
    double walked = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i) walked += (s[i] - s[i - 1]).Len();
        out.push_back(s[i] + NormalAt(s, i) * offset(walked));
    }
    return out;
}

// A thick part (a handle, a spout, a strap) drawn as players often draw it: by its outline,
// down one side of the line, round its far end and back along the other side, `h` out.
Path Outline(const Path& line, double h) {
    Path out;
    for (size_t i = 0; i < line.size(); ++i) out.push_back(line[i] + NormalAt(line, i) * h);
    const P n = NormalAt(line, line.size() - 1), dir = EndDirection(line, 1);
    for (int k = 1; k < 12; ++k)
        out.push_back(line.back() + n * (h * std::cos(kPi * k / 12)) + dir * (h * std::sin(kPi * k / 12)));
    for (size_t i = line.size(); i-- > 0;) out.push_back(line[i] - NormalAt(line, i) * h);
    return Resample(out, 6);
}

// Whether q lies under a filled shape drawn after the part's own shapes (a body over a
// flipper's root): a player does not see the outline there.
bool Covered(const Picture& pic, int part, P q) {
    size_t last = 0;
    for (size_t i = 0; i < pic.shapes.size(); ++i)
        if (pic.shapes[i].part == part) last = i;
    for (size_t i = last + 1; i < pic.shapes.size(); ++i) {
        const Shape& sh = pic.shapes[i];
        if (sh.part != part && sh.filled && sh.closed && sh.pts.size() > 2 && Winding(sh.pts, q) != 0) return true;
    }
    return false;
}

// The outline of the missing part's largest filled shape, as a player draws it from where
// `line` (the part's edge, from its attached end) starts: round the shape the way the edge
// runs, ending where the outline goes under the body, and the same closed through the body.
std::vector<Path> FilledOutlines(const Picture& pic, int part, const Path& line) {
    const Shape* shape = nullptr;
    for (const Shape& sh : pic.shapes)
        if (sh.part == part && sh.filled && sh.closed && sh.pts.size() > 2 &&
            (!shape || Length(sh.pts) > Length(shape->pts)))
            shape = &sh;
    if (!shape) return {};
    // Only a part whose line runs along the shape's edge is that shape (not a tip or a bow on a line).
    size_t along = 0;
    for (const P& q : line) along += DistanceToPath(shape->pts, q) < 15;
    if (along < line.size() * 0.7) return {};
    Path ring = shape->pts;
    ring.push_back(ring.front());
    ring = Resample(ring, 3);
    ring.pop_back();
    // Start where the edge starts, and run the way it runs.
    size_t first = 0;
    for (size_t i = 0; i < ring.size(); ++i)
        if ((ring[i] - line.front()).Len() < (ring[first] - line.front()).Len()) first = i;
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
    ring.push_back(ring.front());
    const P ahead = Resample(line, std::min(Length(line) / 2, 60.0))[1];
    const size_t probe = std::min<size_t>(ring.size() - 1, 20);
    if ((ring[probe] - ahead).Len() > (ring[ring.size() - 1 - probe] - ahead).Len()) ring = Reverse(ring);
    // The edge itself is the part's line: an outline that is only that edge adds nothing.
    Path open = ring;
    while (open.size() > 2 && Covered(pic, part, open.back())) open.pop_back();
    while (open.size() > 2 && Covered(pic, part, open.front())) open.erase(open.begin());
    std::vector<Path> out;
    double beyond = 0;
    for (const P& q : open) beyond = std::max(beyond, DistanceToPath(line, q));
    if (beyond < 12) return out;
    out.push_back(open);
    if (Length(open) < Length(ring) - 24) out.push_back(ring);
    return out;
}

Path FirstHalf(const Path& s) {
    Path half;
    double walked = 0;
    for (size_t i = 0; i < s.size() && walked <= Length(s) / 2; ++i) {
        if (i) walked += (s[i] - s[i - 1]).Len();
        half.push_back(s[i]);
    }
    return half;
}

}  // namespace

void SurfaceFree::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

bool ReadLevelSources(const std::filesystem::path& file, std::vector<LevelSource>& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        LevelSource src;
        src.sourceLine = lineNo;
        if (!(words >> src.number)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos) {
                error = file.filename().string() + ":" + std::to_string(lineNo) + ": expected a level number";
                return false;
            }
            continue;
        }
        if (!(words >> src.subject)) {
            error = file.filename().string() + ":" + std::to_string(lineNo) + ": expected a subject";
            return false;
        }
        std::string kv;
        while (words >> kv) {
            const auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) {
                error =
                    file.filename().string() + ":" + std::to_string(lineNo) + ": expected key=value, got '" + kv + "'";
                return false;
            }
            src.params.values[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        out.push_back(std::move(src));
    }
    return true;
}

double HalfWidthFor(int n, const Params& params) {
    double hw = n <= 20 ? 80 - (n - 1) * 28.0 / 19 : 50 - (n - 21) * 22.0 / 144;
    if (IsBreather(n)) hw += 14;
    hw += params.Num("wider", 0);  // a source may widen a hard picture, never narrow it
    return std::max(hw, n <= 20 ? kEarlyMinHalfWidth : kMinHalfWidth);
}

bool BuildLevel(const LevelSource& src, LevelData& d, std::string& error) {
    auto it = Subjects().find(src.subject);
    if (it == Subjects().end()) {
        error = "unknown subject '" + src.subject + "'";
        return false;
    }
    d.number = src.number;
    d.subject = src.subject;
    d.kind = src.params.values.count("kind") ? src.params.values.at("kind") : "";
    d.scale = LevelSequence::SceneScale(src.number);
    it->second(d.pic, src.params);
    const Params& a = src.params;
    if (a.Has("scheme")) d.pic.Recolour(a.Int("scheme", 0));
    // Fit the whole picture (outlines included) to where pictures may draw, centred there,
    // then place it as the source asks.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Shape& s : d.pic.shapes)
        for (const P& q : s.pts) {
            x0 = std::min(x0, q.x - s.width / 2), x1 = std::max(x1, q.x + s.width / 2);
            y0 = std::min(y0, q.y - s.width / 2), y1 = std::max(y1, q.y + s.width / 2);
        }
    const double areaW = kAreaRight - kAreaLeft - 76, areaH = kAreaTop - kAreaBottom - 50;
    const double fit = std::min({1.25, areaW / std::max(1.0, x1 - x0), areaH / std::max(1.0, y1 - y0)});
    d.pic.Transform(fit, false, 0, {-(x0 + x1) / 2 * fit, (kAreaTop + kAreaBottom) / 2 - (y0 + y1) / 2 * fit});
    d.pic.Transform(a.Num("s", 1), a.Int("mirror", 0) != 0, a.Num("rot", 0), {a.Num("x", 0), a.Num("y", 0)});
    d.missing = a.Int("miss", 0);
    if (d.missing < 0 || d.missing >= static_cast<int>(d.pic.partStrokes.size()) ||
        d.pic.partStrokes[d.missing].size() < 2) {
        error = "subject '" + src.subject + "' has no part " + std::to_string(d.missing) + " with a stroke";
        return false;
    }
    Path stroke = d.pic.partStrokes[d.missing];
    if (a.Int("rev", 0)) stroke = Reverse(stroke);
    d.stroke = Resample(stroke, 6);
    d.length = Length(d.stroke) / 100;
    d.turning = Turning(Resample(stroke, 20));
    d.halfWidth = HalfWidthFor(d.number, a);

    d.puzzle.reset(RenderPicture(d.pic, d.missing, false), SurfaceFree{});
    d.solved.reset(RenderPicture(d.pic, d.missing, true), SurfaceFree{});

    // What a player can see of the missing part: the samples where it changes the picture.
    double partWidth = 0;
    for (const Shape& sh : d.pic.shapes)
        if (sh.part == d.missing && !sh.filled) partWidth = std::max(partWidth, sh.width);
    const double reach = std::clamp(partWidth / 2 + 2, 12.0, 48.0);
    int changed = 0;
    bool any = false;
    for (size_t i = 0; i < d.stroke.size(); ++i) {
        if (!Changed(d.puzzle.get(), d.solved.get(), d.stroke[i], reach)) continue;
        ++changed;
        if (!any) d.visibleFirst = i;
        d.visibleLast = i;
        any = true;
    }
    d.readability = static_cast<double>(changed) / d.stroke.size();
    d.visibleLength = any ? Length(Slice(d.stroke, d.visibleFirst, d.visibleLast)) / 100 : 0;

    // Whether each end of the line meets the picture (a body, a socket) or floats.
    const uint32_t paper = PixelAt(d.puzzle.get(), {-kPicW / 2.0, kPicH / 2.0});
    for (int end : {0, 1}) {
        const P tip = end == 0 ? d.stroke.front() : d.stroke.back();
        for (double r = 0; r <= 24 && !d.endTouches[end]; r += 4)
            for (int k = 0; k < 8 && !d.endTouches[end]; ++k)
                d.endTouches[end] = ColourDistance(PixelAt(d.puzzle.get(), tip + Polar(k * 45.0, r)), paper) > 24;
    }

    // The target reaches past each end so that a natural overshoot stays on it, unless the
    // ends meet or the source says the picture forbids it there; never out of the play area.
    const std::string stop = a.values.count("stop") ? a.values.at("stop") : "";
    const double allowance = std::max(2 * d.halfWidth, 0.1 * d.length * 100);
    for (int end : {0, 1}) {
        d.passable[end] = !(Closed(d) || stop == "both" || stop == (end == 0 ? "start" : "end"));
        double e = d.passable[end] ? allowance : 0;
        const P from = end == 0 ? d.stroke.front() : d.stroke.back(), dir = EndDirection(d.stroke, end);
        while (e > 0) {
            const P q = from + dir * e;
            if (std::fabs(q.x) <= kPicW / 2.0 && std::fabs(q.y) <= kPicH / 2.0) break;
            e -= 2;
        }
        d.ends[end] = std::max(0.0, e);
    }
    d.spine = CarryOn(d.stroke, d.ends, 1);
    d.spine = Resample(d.spine, 6);

    // Where the part attaches: guesses at another size grow from there.
    const bool reversed = a.Int("rev", 0) != 0;
    d.attach = a.values.count("attach") ? a.values.at("attach") : (Closed(d) ? "centre" : "start");
    const Path seen = Slice(d.stroke, d.visibleFirst, d.visibleLast);
    if (d.attach == "start" || d.attach == "end") {
        d.anchor = (d.attach == "start") != reversed ? seen.front() : seen.back();
    } else if (d.attach == "both") {
        d.anchor = Lerp(seen.front(), seen.back(), 0.5);
    } else if (d.attach == "mid") {
        d.anchor = Resample(d.stroke, Length(d.stroke) / 2)[1];
    } else if (d.attach == "centre") {
        P sum;
        for (const P& q : d.stroke) sum = sum + q;
        d.anchor = sum * (1.0 / d.stroke.size());
    } else {
        error = "attach=" + d.attach + " is not start, end, both, mid or centre";
        return false;
    }
    // A part with a free end has nothing in the picture to stop it: players guess it shorter
    // than one that runs between two things (stems drawn about two thirds of their length).
    const bool freeEnd = d.endTouches[0] != d.endTouches[1] && !a.Has("guess");
    if (freeEnd) d.guessLo = kFreeEndGuessLo;
    if (a.Has("guess")) {
        const std::string g = a.values.at("guess");
        const auto dash = g.find('-');
        d.guessLo = std::strtod(g.substr(0, dash).c_str(), nullptr);
        d.guessHi = dash == std::string::npos ? d.guessLo : std::strtod(g.substr(dash + 1).c_str(), nullptr);
        // A source may widen the sizes a level takes, never narrow them.
        if (!(d.guessLo > 0.3 && d.guessLo <= 0.8 && d.guessHi >= 1.25 && d.guessHi < 2)) {
            error = "guess=" + g + " must reach from at most 0.8 to at least 1.25";
            return false;
        }
    }
    // A part the picture stops at an end that moves when it grows cannot be guessed larger:
    // that runs past the stop.
    for (int end : {0, 1}) {
        const bool stopped = stop == "both" || stop == (end == 0 ? "start" : "end");
        const bool anchored =
            (d.attach == "start" && (end == 0) != reversed) || (d.attach == "end" && (end == 1) != reversed);
        if (stopped && !anchored) d.guessHi = 1;
    }
    if (a.Has("routes")) {
        const auto& named = d.pic.partRoutes[d.missing];
        std::istringstream names(a.values.at("routes"));
        for (std::string name; std::getline(names, name, ',');) {
            auto route = named.find(name);
            if (route == named.end()) {
                error =
                    "subject '" + src.subject + "' has no route '" + name + "' for part " + std::to_string(d.missing);
                return false;
            }
            d.routes.push_back(Resample(route->second, 6));
        }
    }
    // A part drawn thick enough to have a body, with one end on the picture and the other
    // free, is also taken drawn by its outline (from where it attaches, round the free end),
    // where that outline at the largest guess stays well short of a scribble over the target.
    auto fits = [&](const Path& outline) {
        return 1.02 * d.guessHi * Length(outline) <= kOutlineMostLength * d.length * 100;
    };
    const size_t named = d.routes.size();
    const bool oneEndFree = d.endTouches[0] != d.endTouches[1] && !Closed(d) && a.Int("outline", 1);
    double thickest = 0;
    for (const Shape& sh : d.pic.shapes)
        if (sh.part == d.missing && !sh.closed) thickest = std::max(thickest, sh.width);
    if (thickest >= kOutlinedWidth && oneEndFree) {
        const Path outline = Outline(d.endTouches[0] ? d.stroke : Reverse(d.stroke), (thickest - 7) / 2);
        if (fits(outline)) d.routes.push_back(outline);
    }
    // A filled part (a flipper, an ear, a leaf) is drawn by its outline as often as by its
    // edge: from where it attaches round its far end and back to the body, or on through the
    // body to close it. Its partner on the other side, mirrored, is the same shape.
    if (oneEndFree && d.routes.size() == named)
        for (const Path& outline : FilledOutlines(d.pic, d.missing, d.endTouches[0] ? d.stroke : Reverse(d.stroke)))
            if (fits(outline)) d.routes.push_back(Resample(outline, 6));
    d.outlineRoutes = d.routes.size() - named;
    d.outlined = d.outlineRoutes > 0;

    // The shortest fair line sets the lower length bound; a smaller guess of a free end stops
    // where half the line would reach it.
    double shortest = d.visibleLength, longest = d.length;
    for (size_t i = 0; i < d.routes.size() - d.outlineRoutes; ++i) {
        shortest = std::min(shortest, Length(d.routes[i]) / 100);
        longest = std::max(longest, Length(d.routes[i]) / 100);
    }
    if (freeEnd)
        d.guessLo = std::min(
            0.8, std::max(d.guessLo, 1.06 * 0.5 * d.length / (1.2 * shortest * StrokeJudgement::MinLengthSlack)));

    // The spines the target follows: the line and every named route at every size in the
    // guessed range, close enough that the bands between them leave no gap.
    std::vector<Path> bases{d.stroke};
    bases.insert(bases.end(), d.routes.begin(), d.routes.end());
    for (const Path& base : bases) {
        double reach = 0;
        for (const P& q : base) reach = std::max(reach, (q - d.anchor).Len() + d.ends[0] + d.ends[1]);
        const int steps = std::max(1, static_cast<int>(std::ceil((d.guessHi - d.guessLo) * reach / d.halfWidth)));
        std::vector<double> sizes{1.0};
        for (int k = 0; k <= steps; ++k) sizes.push_back(d.guessLo + (d.guessHi - d.guessLo) * k / steps);
        for (const double size : sizes) {
            const Path spine = ClipToPicture(Resample(CarryOn(Resized(d, base, size), d.ends, 1), 6));
            if (spine.size() >= 2) d.family.push_back(spine);
        }
    }

    // A stroke counts from most of the smallest fair guess; the upper bound leaves room for a
    // wobbly stroke running on into both end allowances, or one at the largest size, and not
    // for much more.
    d.minLength = 1.2 * d.guessLo * shortest;
    d.maxLength = std::max(1.5 * d.length * 100 + d.ends[0] + d.ends[1], 1.35 * d.guessHi * longest * 100) / 100;
    for (size_t i = d.routes.size() - d.outlineRoutes; i < d.routes.size(); ++i)
        d.maxLength = std::max(d.maxLength,
                               std::min(1.35 * d.guessHi * Length(d.routes[i]) / 100, kOutlineMostLength * d.length));

    const std::string kind = src.params.values.count("target") ? src.params.values.at("target") : "";
    d.polygon = kind == "polygon" || (kind.empty() && d.number % 2 == 0);
    if (d.polygon) {
        // Capsules along a coarse copy of each spine, wound the same way so they form their
        // union; the radius covers the chord error so the curve keeps its full half-width.
        for (const Path& spine : d.family) {
            const Path coarse = Resample(spine, std::max(8.0, d.halfWidth));
            double sag = 0;
            for (const P& q : spine) sag = std::max(sag, DistanceToPath(coarse, q));
            const double r = (d.halfWidth + sag) / std::cos(kPi / 16);
            for (size_t i = 0; i + 1 < coarse.size() || (coarse.size() == 1 && i == 0); ++i) {
                const P c0 = coarse[i], c1 = coarse[std::min(i + 1, coarse.size() - 1)];
                const P dir = c1 - c0;
                const double ang = std::atan2(dir.y, dir.x) * 180 / kPi;
                Path cap;
                for (int k = 0; k <= 8; ++k) cap.push_back(c1 + Polar(ang - 90 + k * 22.5, r));
                for (int k = 0; k <= 8; ++k) cap.push_back(c0 + Polar(ang + 90 + k * 22.5, r));
                d.target.polygons.push_back(cap);
            }
        }
    } else {
        // Circles along every spine; one close to a circle already placed adds nothing.
        const double step = d.halfWidth * 0.5;
        const double r = std::sqrt(d.halfWidth * d.halfWidth + step * step / 4);
        std::set<std::pair<long, long>> taken;
        const double cell = step * 0.5;
        for (const Path& spine : d.family)
            for (const P& c : Resample(spine, step)) {
                const std::pair<long, long> key{std::lround(c.x / cell), std::lround(c.y / cell)};
                if (taken.insert(key).second) d.target.circles.push_back({c, r});
            }
    }

    // On the outside of a bend the circles' gaps reach further in; widen them until the
    // measured half-width is what was asked.
    d.measuredHalfWidth = MeasureHalfWidth(d);
    for (int round = 0; round < 4 && !d.polygon && d.measuredHalfWidth < d.halfWidth; ++round) {
        const double grow = d.halfWidth / d.measuredHalfWidth * 1.005;
        for (auto& circle : d.target.circles) circle.second *= grow;
        d.measuredHalfWidth = MeasureHalfWidth(d);
    }
    MeasureGuessRange(d);

    // Where the solved picture draws, and whether the puzzle shows the stroke's own colour.
    const uint32_t background = PixelAt(d.solved.get(), {-kPicW / 2.0, kPicH / 2.0});
    d.boundsMin = {1e9, 1e9};
    d.boundsMax = {-1e9, -1e9};
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            const P q{x - kPicW / 2.0, kPicH / 2.0 - y};
            if (ColourDistance(PixelAt(d.solved.get(), q), background) > 24) {
                d.boundsMin = {std::min(d.boundsMin.x, q.x), std::min(d.boundsMin.y, q.y)};
                d.boundsMax = {std::max(d.boundsMax.x, q.x), std::max(d.boundsMax.y, q.y)};
            }
            if (ColourDistance(PixelAt(d.puzzle.get(), q), 0x3A86FF) < kStrokeColourDistance) ++d.strokeColourPixels;
        }

    d.difficulty = DifficultyOf(d, d.halfWidth);
    return true;
}

double DifficultyOf(const LevelData& d, double halfWidth) {
    return 0.7 * d.length + std::min(d.turning, 600.0) / 120 + 2 * kEarlyMinHalfWidth / halfWidth +
           6 * (1 - d.readability);
}

double MeasureHalfWidth(const LevelData& d) {
    // Walk out along the normal from every sample until the point leaves the target.
    double narrow = 1e9;
    for (size_t i = 0; i < d.stroke.size(); ++i) {
        const P n = NormalAt(d.stroke, i);
        for (int side : {-1, 1}) {
            double lo = 0, hi = d.halfWidth * 3;
            for (int k = 0; k < 30; ++k) {
                const double mid = (lo + hi) / 2;
                (InsideTarget(d, d.stroke[i] + n * (mid * side)) ? lo : hi) = mid;
            }
            narrow = std::min(narrow, lo);
        }
    }
    return narrow;
}

bool InsideTarget(const LevelData& d, P q) {
    for (const auto& [c, r] : d.target.circles)
        if ((q - c).Len() <= r) return true;
    int w = 0;
    for (const Path& poly : d.target.polygons) w += Winding(poly, q);
    return w != 0;
}

bool Wins(const LevelData& d, const Path& s) {
    for (const P& q : s)
        if (!InsideTarget(d, q)) return false;
    return StrokeJudgement::Judge(true, static_cast<float>(Length(s) / 100), static_cast<float>(d.minLength),
                                  static_cast<float>(d.maxLength))
        .Won();
}

Path Resized(const LevelData& d, const Path& path, double size) {
    Path out;
    out.reserve(path.size());
    for (const P& q : path) out.push_back(d.anchor + (q - d.anchor) * size);
    return out;
}

Path Guess(const LevelData& d, double size) {
    // A finger stops where the picture's area ends.
    return ClipToPicture(Resized(d, Slice(d.stroke, d.visibleFirst, d.visibleLast), size));
}

void MeasureGuessRange(LevelData& d) {
    auto wins = [&](double size) {
        const Path g = Guess(d, size);
        return Wins(d, g) && Wins(d, Reverse(g));
    };
    d.winLo = d.winHi = 1;
    if (!wins(1)) return;
    while (d.winLo > 0.3 && wins(d.winLo - 0.01)) d.winLo -= 0.01;
    while (d.winHi < 2 && wins(d.winHi + 0.01)) d.winHi += 0.01;
}

namespace {
using Strokes = std::vector<Path>;

// How far to move the line square to its chord so that it runs well beside everything the
// target takes, on the side `side` (1 or -1).
double Beside(const LevelData& d, double side) {
    const P across = Across(d) * side;
    double family = -1e9, line = -1e9;
    for (const Path& spine : d.family)
        for (const P& q : spine) family = std::max(family, Dot(q, across));
    for (const P& q : d.stroke) line = std::max(line, Dot(q, across));
    return std::max(0.0, family - line) + d.halfWidth * 2 + 40;
}

// The other parts of the picture, as a player who traces one of them draws it; parts whose
// line runs mostly along the missing one (a second string beside the first) are left out.
Strokes OtherParts(const LevelData& d) {
    Strokes out;
    for (size_t i = 0; i < d.pic.partStrokes.size(); ++i) {
        if (static_cast<int>(i) == d.missing || d.pic.partStrokes[i].size() < 2) continue;
        const Path other = Resample(d.pic.partStrokes[i], 6);
        if (Length(other) < 2 * d.halfWidth) continue;
        size_t near = 0;
        for (const P& q : other) near += DistanceToPath(d.stroke, q) < 2 * d.halfWidth;
        if (near * 2 < other.size()) out.push_back(other);
    }
    return out;
}
}  // namespace

const std::vector<StrokeCase>& StrokeCases() {
    static const std::vector<StrokeCase> cases{
        {"the traced line", true, [](const LevelData& d) { return Strokes{d.stroke}; }},
        {"the traced line, the other way", true, [](const LevelData& d) { return Strokes{Reverse(d.stroke)}; }},
        {"running on past both ends", true,
         [](const LevelData& d) {
             // Into most of each end's allowance; where the ends may not be passed, a little
             // way into the round end of the target.
             const double ends[2] = {d.ends[0] > 0 ? d.ends[0] * 0.7 : d.halfWidth * 0.4,
                                     d.ends[1] > 0 ? d.ends[1] * 0.7 : d.halfWidth * 0.4};
             return Strokes{Resample(CarryOn(d.stroke, ends, 1), 6)};
         }},
        {"only the part that can be seen", true,
         [](const LevelData& d) { return Strokes{Slice(d.stroke, d.visibleFirst, d.visibleLast)}; }},
        {"guessed smaller, from where it attaches and from its free end", true,
         [](const LevelData& d) {
             return Strokes{Guess(d, d.guessLo), Reverse(Guess(d, d.guessLo))};
         }},
        {"guessed larger, from where it attaches and from its free end", true,
         [](const LevelData& d) {
             return Strokes{Guess(d, d.guessHi), Reverse(Guess(d, d.guessHi))};
         }},
        {"every route the level names, at each guessed size, both ways", true,
         [](const LevelData& d) {
             Strokes out;
             for (const Path& route : d.routes)
                 for (double size : {d.guessLo, 1.0, d.guessHi}) {
                     out.push_back(ClipToPicture(Resized(d, route, size)));
                     out.push_back(Reverse(out.back()));
                 }
             return out;
         }},
        {"moved sideways by most of the half-width", true,
         [](const LevelData& d) { return Strokes{Move(d.stroke, Across(d) * (d.halfWidth * 0.75))}; }},
        {"moved sideways the other way", true,
         [](const LevelData& d) { return Strokes{Move(d.stroke, Across(d) * (-d.halfWidth * 0.75))}; }},
        {"a gentle wobble", true,
         [](const LevelData& d) {
             return Strokes{
                 Offset(d.stroke, [&](double w) { return d.halfWidth * 0.25 * std::sin(w / 150 * 2 * kPi); })};
         }},
        {"a fast stroke (few points)", true, [](const LevelData& d) { return Strokes{Resample(d.stroke, 40)}; }},
        {"a slow stroke (many points)", true, [](const LevelData& d) { return Strokes{Resample(d.stroke, 1.5)}; }},
        {"half the line", false, [](const LevelData& d) { return Strokes{FirstHalf(d.stroke)}; }},
        {"the other half of the line", false, [](const LevelData& d) { return Strokes{FirstHalf(Reverse(d.stroke))}; }},
        {"a parallel line well beside it", false,
         [](const LevelData& d) { return Strokes{Move(d.stroke, Across(d) * Beside(d, 1))}; }},
        {"a parallel line well beside it, the other side", false,
         [](const LevelData& d) { return Strokes{Move(d.stroke, Across(d) * -Beside(d, -1))}; }},
        {"another part of the picture traced", false, [](const LevelData& d) { return OtherParts(d); }},
        {"a zig-zag four times the line's length", false,
         [](const LevelData& d) {
             // Teeth of 0.7 half-widths either side, close enough for four times the length.
             const double amp = d.halfWidth * 0.7, period = 2 * amp / std::sqrt(3.75);
             const Path fine = Resample(d.stroke, period / 8);
             return Strokes{Offset(fine, [&](double w) {
                 const double t = std::fmod(w / period, 1.0);
                 return amp * (t < 0.5 ? 4 * t - 1 : 3 - 4 * t);
             })};
         }},
    };
    return cases;
}

std::string CheckLevel(const LevelData& d) {
    std::string bad;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) bad += (bad.empty() ? "" : "; ") + what;
    };
    for (const StrokeCase& c : StrokeCases()) {
        bool asSaid = true;
        for (const Path& stroke : c.make(d)) asSaid = asSaid && Wins(d, stroke) == c.mustWin;
        expect(asSaid, std::string(c.name) + (c.mustWin ? " does not win" : " wins"));
    }
    expect(d.measuredHalfWidth >= d.halfWidth - 0.5, "the target is narrower than asked");
    // A line shorter than its target is wide is a blob that any scribble fills.
    expect(d.length * 100 >= 2 * d.halfWidth, "the line is shorter than two half-widths");
    expect(d.measuredHalfWidth >= (d.number <= 20 ? kEarlyMinHalfWidth : kMinHalfWidth),
           "the target is too narrow for a finger");
    // Each end the picture allows to be passed is passed by the full allowance (less only where
    // the play area ends), and the target really covers it.
    const double reach = std::max(2 * d.halfWidth, 0.1 * d.length * 100);
    for (int end : {0, 1}) {
        if (!d.passable[end]) continue;
        const P tip = end == 0 ? d.stroke.front() : d.stroke.back(), dir = EndDirection(d.stroke, end);
        const P beyond = tip + dir * (d.ends[end] + 3);
        const bool clipped = std::fabs(beyond.x) > kPicW / 2.0 || std::fabs(beyond.y) > kPicH / 2.0;
        const std::string which = end == 0 ? "start" : "end";
        expect(d.ends[end] >= reach - 1e-6 || clipped, "the target stops short past the " + which + " of the line");
        expect(InsideTarget(d, tip + dir * (d.ends[end] - 1)),
               "the target does not cover the " + which + "'s allowance");
    }
    expect(d.readability >= kMinReadability,
           "only " + std::to_string(static_cast<int>(d.readability * 100)) + " % of the line shows as missing");
    expect(d.boundsMin.x >= kAreaLeft && d.boundsMax.x <= kAreaRight && d.boundsMin.y >= kAreaBottom &&
               d.boundsMax.y <= kAreaTop,
           "the picture leaves the play area");
    expect(d.strokeColourPixels < 20, "the puzzle uses the stroke's colour");
    expect(!d.kind.empty(), "the source names no kind of missing part");
    return bad;
}

namespace {
// What a level shows apart from its placement and its missing part: two levels of one subject
// with the same drawing give each other away.
std::string Drawing(const LevelSource& s) {
    static const std::set<std::string> placement{"x",      "y",     "s",    "mirror", "rot", "rev",
                                                 "target", "wider", "miss", "kind",   "stop"};
    std::string key = s.subject;
    for (const auto& [k, v] : s.params.values)
        if (!placement.count(k)) key += " " + k + "=" + v;
    return key;
}
}  // namespace

std::vector<std::string> CheckSequence(const std::vector<LevelSource>& sources, const std::vector<LevelData>& data) {
    std::vector<std::string> bad;
    std::vector<const LevelSource*> byNumber(kLevelCount + 1, nullptr);
    for (const LevelSource& s : sources)
        if (s.number >= 1 && s.number <= kLevelCount) byNumber[s.number] = &s;
    std::map<std::string, std::vector<int>> bySubject;
    for (int n = 1; n <= kLevelCount; ++n) {
        if (!byNumber[n]) continue;
        const std::string level = "level " + std::to_string(n) + ": ";
        bySubject[byNumber[n]->subject].push_back(n);
        if (n > 1 && byNumber[n - 1]) {
            if (byNumber[n - 1]->subject == byNumber[n]->subject)
                bad.push_back(level + "the same subject as the level before");
            if (!data[n].kind.empty() && data[n - 1].kind == data[n].kind)
                bad.push_back(level + "the same kind of missing part (" + data[n].kind + ") as the level before");
        }
    }
    if (bySubject.size() < 130)
        bad.push_back(std::to_string(bySubject.size()) + " subjects; at least 130 keep repeats rare");
    for (const auto& [subject, levels] : bySubject) {
        if (levels.size() > 2) bad.push_back(subject + " appears " + std::to_string(levels.size()) + " times");
        if (levels.size() < 2) continue;
        const std::string pair = subject + " at " + std::to_string(levels[0]) + " and " + std::to_string(levels[1]);
        if (levels[1] - levels[0] < 40) bad.push_back(pair + ": fewer than 40 levels apart");
        if (Drawing(*byNumber[levels[0]]) == Drawing(*byNumber[levels[1]]))
            bad.push_back(pair + ": the same drawing (give it another v= or scheme=)");
    }

    // The ramp: the first levels teach; later ones rise in small steps, with breathers.
    for (int n = 1; n <= kLevelCount; ++n) {
        const LevelData& d = data[n];
        const std::string level = "level " + std::to_string(n) + ": ";
        if (n <= 10 && (d.difficulty > kTeachingDifficulty || d.readability < 0.9))
            bad.push_back(level + "too hard to teach with (difficulty " + std::to_string(d.difficulty) + ")");
        if (n > 1 && d.difficulty - data[n - 1].difficulty > kLargestStep)
            bad.push_back(level + "a step up of " + std::to_string(d.difficulty - data[n - 1].difficulty));
    }
    for (int block = 15; block + 15 <= kLevelCount; block += 15) {
        double before = 0, after = 0;
        for (int k = 1; k <= 15; ++k) before += data[block - 15 + k].difficulty, after += data[block + k].difficulty;
        if (after / 15 < before / 15 - 0.3)
            bad.push_back("levels " + std::to_string(block + 1) + "-" + std::to_string(block + 15) +
                          " are easier on average than the fifteen before");
    }
    return bad;
}

}  // namespace levels
