#include "tools/Level.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gameplay/StrokeJudgement.h"

namespace levels {
namespace {

constexpr double kMinHalfWidth = 24;       // fair to a finger at every level
constexpr double kEarlyMinHalfWidth = 48;  // the first twenty levels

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

// Unit normal of the stroke at sample i.
P NormalAt(const Path& s, size_t i) {
    const P d = s[std::min(i + 1, s.size() - 1)] - s[i == 0 ? 0 : i - 1];
    const double l = d.Len();
    return l > 0 ? P{-d.y / l, d.x / l} : P{0, 1};
}

}  // namespace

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
    d.scale = LevelSequence::SceneScale(src.number);
    it->second(d.pic, src.params);
    const Params& a = src.params;
    // Fit the whole picture (outlines included) to the play area, centred, then place it
    // as the source asks.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Shape& s : d.pic.shapes)
        for (const P& q : s.pts) {
            x0 = std::min(x0, q.x - s.width / 2), x1 = std::max(x1, q.x + s.width / 2);
            y0 = std::min(y0, q.y - s.width / 2), y1 = std::max(y1, q.y + s.width / 2);
        }
    const double fit = std::min({1.25, (kPicW - 80) / std::max(1.0, x1 - x0), (kPicH - 110) / std::max(1.0, y1 - y0)});
    d.pic.Transform(fit, false, 0, {-(x0 + x1) / 2 * fit, -(y0 + y1) / 2 * fit});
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

    // Later levels judge a little more tightly, breathers as early ones; the upper bound
    // leaves room for a wobbly stroke and for overshooting both ends inside the round caps.
    const double t = IsBreather(d.number) ? 0 : std::clamp((d.number - 1) / 164.0, 0.0, 1.0);
    d.minLength = d.length * (0.8 + 0.15 * t);
    d.maxLength = d.length * (1.35 - 0.2 * t) + 2 * d.halfWidth / 100;

    const std::string kind = src.params.values.count("target") ? src.params.values.at("target") : "";
    d.polygon = kind == "polygon" || (kind.empty() && d.number % 2 == 0);
    if (d.polygon) {
        // Capsules along a coarse copy of the stroke, wound the same way so they form their
        // union; the radius covers the chord error so the curve keeps its full half-width.
        const Path coarse = Resample(d.stroke, std::max(8.0, d.halfWidth));
        double sag = 0;
        for (const P& q : d.stroke) sag = std::max(sag, DistanceToPath(coarse, q));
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
    } else {
        const double step = d.halfWidth * 0.5;
        const double r = std::sqrt(d.halfWidth * d.halfWidth + step * step / 4);
        for (const P& c : Resample(d.stroke, step)) d.target.circles.push_back({c, r});
    }

    // On the outside of a bend the circles' gaps reach further in; widen them until the
    // measured half-width is what was asked.
    d.measuredHalfWidth = MeasureHalfWidth(d);
    for (int round = 0; round < 4 && !d.polygon && d.measuredHalfWidth < d.halfWidth; ++round) {
        const double grow = d.halfWidth / d.measuredHalfWidth * 1.005;
        for (auto& circle : d.target.circles) circle.second *= grow;
        d.measuredHalfWidth = MeasureHalfWidth(d);
    }
    return true;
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

std::string CheckLevel(const LevelData& d) {
    auto wins = [&](const Path& s) {
        for (const P& q : s)
            if (!InsideTarget(d, q)) return false;
        const double len = Length(s) / 100;
        return StrokeJudgement::Judge(true, static_cast<float>(len), static_cast<float>(d.minLength),
                                      static_cast<float>(d.maxLength)) == StrokeVerdict::Win;
    };
    std::string bad;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) bad += std::string(bad.empty() ? "" : "; ") + what;
    };
    expect(wins(d.stroke), "the solution does not win");
    expect(wins(Reverse(d.stroke)), "the reversed solution does not win");
    // Overshooting both ends along the stroke's own direction, by most of the half-width.
    Path over = d.stroke;
    const double o = d.halfWidth * 0.8;
    const P d0 = d.stroke[0] - d.stroke[1], d1 = d.stroke.back() - d.stroke[d.stroke.size() - 2];
    over.insert(over.begin(), d.stroke[0] + d0 * (o / d0.Len()));
    over.push_back(d.stroke.back() + d1 * (o / d1.Len()));
    expect(wins(over), "a stroke overshooting its ends does not win");
    Path half;
    double walked = 0;
    for (size_t i = 0; i < d.stroke.size() && walked <= Length(d.stroke) / 2; ++i) {
        if (i) walked += (d.stroke[i] - d.stroke[i - 1]).Len();
        half.push_back(d.stroke[i]);
    }
    expect(!wins(half), "half the solution wins");
    for (P shift : {P{1, 0}, P{-1, 0}, P{0, 1}, P{0, -1}})
        expect(!wins(Move(d.stroke, shift * (d.halfWidth * 2.5 + 40))), "a stroke offset well outside the target wins");
    expect(d.measuredHalfWidth >= d.halfWidth - 0.5, "the target is narrower than asked");
    expect(d.measuredHalfWidth >= (d.number <= 20 ? kEarlyMinHalfWidth : kMinHalfWidth),
           "the target is too narrow for a finger");
    return bad;
}

}  // namespace levels
