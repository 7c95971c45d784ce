/*
 * Builds and measures 2D paths, held as plain lists of points. The shape functions sample arcs,
 * curves, waves and stars into points; Rotate, Move, Reverse and Join then combine the results,
 * and Resample evens out their spacing. Angles go in and come out in degrees and are turned into
 * radians only for the trigonometry. Nothing is shared between calls: each function returns its
 * result and leaves the caller's path alone. Circle and Ellipse do not repeat their first point at
 * the end, so the closing edge is implied.
 */
#include "tools/Geometry.h"

#include <algorithm>

namespace levels {

double Length(const Path& p) {
    double s = 0;
    for (size_t i = 1; i < p.size(); ++i) s += (p[i] - p[i - 1]).Len();
    return s;
}

// Spaces points evenly along the path, keeping both ends. The number of intervals is rounded up,
// so the spacing never exceeds `step`: length 10 with step 3 gives 4 intervals of 2.5 and five
// points. `step` must be positive.
Path Resample(const Path& p, double step) {
    if (p.size() < 2) return p;
    const double total = Length(p);
    const int n = std::max(1, static_cast<int>(std::ceil(total / step)));
    const double d = total / n;
    Path out{p.front()};
    double want = d, walked = 0;
    for (size_t i = 1; i < p.size(); ++i) {
        const double seg = (p[i] - p[i - 1]).Len();
        // `walked` is the length before this segment and `want` that of the next point. The small
        // tolerance catches points that rounding puts just past a segment's end. Stopping at n
        // points leaves the last place for p.back(), which is added exactly once, and seg > 0
        // protects the division.
        while (seg > 0 && walked + seg >= want - 1e-9 && static_cast<int>(out.size()) < n) {
            out.push_back(Lerp(p[i - 1], p[i], (want - walked) / seg));
            want += d;
        }
        walked += seg;
    }
    out.push_back(p.back());
    return out;
}

double DistanceToPath(const Path& p, P q) {
    if (p.size() == 1) return (q - p[0]).Len();
    // An empty path never enters the loop and gives this huge value, so it counts as far from
    // everything.
    double best = 1e18;
    for (size_t i = 1; i < p.size(); ++i) {
        const P a = p[i - 1], ab = p[i] - a;
        const double l2 = Dot(ab, ab);
        // Clamping keeps the nearest point on the segment and not on its extension; a segment of
        // no length is treated as its start point.
        const double t = l2 > 0 ? std::clamp(Dot(q - a, ab) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, (q - (a + ab * t)).Len());
    }
    return best;
}

// Adds up the size of every bend, so left and right turns do not cancel. The ends are not joined:
// a square walked as five points has three inner corners and gives 270.
double Turning(const Path& p) {
    double t = 0;
    for (size_t i = 2; i < p.size(); ++i) {
        const P u = p[i - 1] - p[i - 2], v = p[i] - p[i - 1];
        // A step of almost no length has no usable direction.
        if (u.Len() < 1e-9 || v.Len() < 1e-9) continue;
        t += std::fabs(std::atan2(Cross(u, v), Dot(u, v)));
    }
    return t * 180 / kPi;
}

Path Arc(P c, double r, double a0, double a1, int segments) {
    if (segments <= 0) segments = std::max(8, static_cast<int>(std::fabs(a1 - a0) * r / 300));
    // Applies to an explicit count too, and allows at most about 4 degrees per segment: the 6 that
    // RoundRect asks for over 90 degrees becomes 22.
    segments = std::max(segments, static_cast<int>(std::fabs(a1 - a0) / 4));
    Path out;
    for (int i = 0; i <= segments; ++i) out.push_back(c + Polar(a0 + (a1 - a0) * i / segments, r));
    return out;
}

Path ArcXY(P c, double rx, double ry, double a0, double a1, double rotDeg) {
    const int n = std::max(8, static_cast<int>(std::fabs(a1 - a0) / 4));
    Path out;
    for (int i = 0; i <= n; ++i) {
        // The angle is applied to a unit circle before scaling, so on a flat ellipse it is not the
        // direction seen from the centre: 45 degrees with radii 2 and 1 gives about (1.41, 0.71).
        const P e = Polar(a0 + (a1 - a0) * i / n, 1);
        out.push_back(c + P{e.x * rx, e.y * ry});
    }
    return rotDeg ? Rotate(out, c, rotDeg) : out;
}

Path Circle(P c, double r) {
    Path p = Arc(c, r, 0, 360, 0);
    // The sample at 360 degrees repeats the one at 0.
    p.pop_back();
    return p;
}

Path Ellipse(P c, double rx, double ry, double rotDeg) {
    Path p = ArcXY(c, rx, ry, 0, 360, rotDeg);
    p.pop_back();
    return p;
}

Path Rect(P c, double w, double h, double rotDeg) {
    Path p{
        {c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2}, {c.x - w / 2, c.y + h / 2}};
    return rotDeg ? Rotate(p, c, rotDeg) : p;
}

Path RoundRect(P c, double w, double h, double r, double rotDeg) {
    // Keeps opposite corners from overlapping: for 100 x 40, a radius of 30 becomes 20.
    r = std::min({r, w / 2, h / 2});
    const double x0 = c.x - w / 2 + r, x1 = c.x + w / 2 - r, y0 = c.y - h / 2 + r, y1 = c.y + h / 2 - r;
    Path p;
    // The arcs follow one another by rising angle, so the straight sides are simply the gaps
    // between them.
    for (const P& q : Arc({x1, y0}, r, -90, 0, 6)) p.push_back(q);
    for (const P& q : Arc({x1, y1}, r, 0, 90, 6)) p.push_back(q);
    for (const P& q : Arc({x0, y1}, r, 90, 180, 6)) p.push_back(q);
    for (const P& q : Arc({x0, y0}, r, 180, 270, 6)) p.push_back(q);
    return rotDeg ? Rotate(p, c, rotDeg) : p;
}

Path Bezier(P a, P b, P c, P d) {
    Path out;
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
    }
    return out;
}

// Inner controls two thirds of the way from each end to b make the cubic trace exactly the
// quadratic curve.
Path Quad(P a, P b, P c) { return Bezier(a, Lerp(a, b, 2.0 / 3), Lerp(c, b, 2.0 / 3), c); }

Path Smooth(const Path& pts, int sub) {
    if (pts.size() < 3) return pts;
    Path out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // A Catmull-Rom curve that passes through every given point; at the ends, the missing
        // neighbour is replaced by the end point itself.
        const P p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, pts.size() - 1)];
        // k stops short of `sub` because the segment's end is the next one's start: 4 points with
        // sub 5 give 3 * 5 + 1 = 16.
        for (int k = 0; k < sub; ++k) {
            const double t = static_cast<double>(k) / sub, t2 = t * t, t3 = t2 * t;
            out.push_back(
                (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                0.5);
        }
    }
    out.push_back(pts.back());
    return out;
}

Path Wave(P a, P b, double amp, double waves) {
    const P d = b - a;
    const double len = d.Len();
    // The unit normal, to the left of a to b. The two points must differ, since their distance is
    // the divisor.
    const P n{-d.y / len, d.x / len};
    const int steps = std::max(16, static_cast<int>(waves * 24));
    Path out;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        out.push_back(a + d * t + n * (amp * std::sin(t * waves * 2 * kPi)));
    }
    return out;
}

Path Spiral(P c, double r0, double r1, double a0, double turns) {
    // 72 samples a turn are 5 degrees each; negative `turns` winds the other way.
    const int n = std::max(24, static_cast<int>(std::fabs(turns) * 72));
    Path out;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        out.push_back(c + Polar(a0 + turns * 360 * t, r0 + (r1 - r0) * t));
    }
    return out;
}

Path Star(P c, double rOut, double rIn, int points, double rotDeg) {
    Path out;
    // Even points lie on the outer radius and odd ones on the inner: 5 points make 10 corners, 36
    // degrees apart, with the first tip at rotDeg.
    for (int i = 0; i < points * 2; ++i) out.push_back(c + Polar(rotDeg + i * 180.0 / points, i % 2 ? rIn : rOut));
    return out;
}

Path Rotate(const Path& p, P c, double deg) {
    const double r = deg * kPi / 180, cs = std::cos(r), sn = std::sin(r);
    Path out;
    for (const P& q : p) {
        const P d = q - c;
        out.push_back(c + P{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
    }
    return out;
}

Path Move(const Path& p, P d) {
    Path out;
    for (const P& q : p) out.push_back(q + d);
    return out;
}

Path Reverse(Path p) {
    std::reverse(p.begin(), p.end());
    return p;
}

Path Join(Path a, const Path& b) {
    // Only b's first point can be dropped, when it lies within 1e-6 of a's end, so that the seam
    // is not doubled.
    for (size_t i = 0; i < b.size(); ++i)
        if (i > 0 || a.empty() || (a.back() - b[i]).Len() > 1e-6) a.push_back(b[i]);
    return a;
}

}  // namespace levels
