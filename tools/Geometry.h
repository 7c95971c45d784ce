#pragma once
// Plane geometry for the level tool. Pictures are authored in design pixels with the origin at
// the centre of the play area and y pointing up; the game's world is the same divided by 100.
#include <cmath>
#include <numbers>
#include <vector>

namespace levels {

constexpr double kPi = std::numbers::pi;

struct P {
    double x = 0, y = 0;
    P operator+(P o) const { return {x + o.x, y + o.y}; }
    P operator-(P o) const { return {x - o.x, y - o.y}; }
    P operator*(double s) const { return {x * s, y * s}; }
    double Len() const { return std::hypot(x, y); }
};
using Path = std::vector<P>;

inline double Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
inline double Cross(P a, P b) { return a.x * b.y - a.y * b.x; }
inline P Lerp(P a, P b, double t) { return a + (b - a) * t; }
inline P Polar(double deg, double r) { return {std::cos(deg * kPi / 180) * r, std::sin(deg * kPi / 180) * r}; }

double Length(const Path& p);
// Points every `step` along the path (ends kept exactly).
Path Resample(const Path& p, double step);
// Distance from `q` to the polyline.
double DistanceToPath(const Path& p, P q);
// Total absolute turning of a polyline, degrees.
double Turning(const Path& p);

// Shape builders. Angles in degrees, counter-clockwise from +x.
Path Arc(P c, double r, double a0, double a1, int segments = 0);
Path ArcXY(P c, double rx, double ry, double a0, double a1, double rotDeg = 0);
Path Circle(P c, double r);
Path Ellipse(P c, double rx, double ry, double rotDeg = 0);
Path Rect(P c, double w, double h, double rotDeg = 0);
Path RoundRect(P c, double w, double h, double r, double rotDeg = 0);
Path Bezier(P a, P b, P c, P d);
Path Quad(P a, P b, P c);
// A smooth curve through the points (Catmull-Rom).
Path Smooth(const Path& pts, int sub = 12);
// A sine wave from `a` to `b` with `waves` periods of amplitude `amp`.
Path Wave(P a, P b, double amp, double waves);
Path Spiral(P c, double r0, double r1, double a0, double turns);
Path Star(P c, double rOut, double rIn, int points, double rotDeg = 90);
Path Rotate(const Path& p, P c, double deg);
Path Move(const Path& p, P d);
Path Reverse(Path p);
Path Join(Path a, const Path& b);

}  // namespace levels
