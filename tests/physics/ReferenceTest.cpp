// The fast queries against independent brute-force references on random shapes and points.
#include <cmath>
#include <numbers>
#include <random>

#include "PhysicsFixture.h"

using namespace platform;

namespace {

// Winding number by summing the signed angles the edges subtend at p, in double precision
// and in the collider's local space: a different algorithm in a different space.
int ReferenceWinding(const std::vector<std::vector<Vec2>>& paths, double px, double py) {
    double total = 0;
    for (const auto& path : paths) {
        if (path.size() < 3) continue;
        for (size_t i = 0; i < path.size(); ++i) {
            const Vec2 a = path[i], b = path[(i + 1) % path.size()];
            const double ax = a.x - px, ay = a.y - py, bx = b.x - px, by = b.y - py;
            total += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        }
    }
    return static_cast<int>(std::lround(total / (2 * std::numbers::pi)));
}

double SegmentDistance(Vec2 a, Vec2 b, double px, double py) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * ex - px, a.y + t * ey - py);
}

double BoundaryDistance(const std::vector<std::vector<Vec2>>& paths, double px, double py) {
    double best = 1e30;
    for (const auto& path : paths)
        for (size_t i = 0; i < path.size(); ++i)
            best = std::min(best, SegmentDistance(path[i], path[(i + 1) % path.size()], px, py));
    return best;
}

// Local point of a world point under position, rotation (degrees) and uniform scale, in double.
void ToLocal(double wx, double wy, double tx, double ty, double deg, double scale, double& lx, double& ly) {
    const double r = deg * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    const double x = (wx - tx) / scale, y = (wy - ty) / scale;
    lx = c * x + s * y;
    ly = -s * x + c * y;
}

}  // namespace

using PointQueryReference = PhysicsTest;

TEST_F(PointQueryReference, RandomPolygonsAgreeWithAngleSummation) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(-2, 2), unit(0, 1);
    int compared = 0, inside = 0;
    for (int shape = 0; shape < 40; ++shape) {
        // Random vertices (often self-crossing) in one to three paths, under a random transform.
        std::vector<std::vector<Vec2>> paths(1 + shape % 3);
        for (auto& path : paths)
            for (int i = 0, n = 3 + static_cast<int>(unit(rng) * 12); i < n; ++i)
                path.push_back({coord(rng), coord(rng)});
        const double tx = coord(rng), ty = coord(rng), deg = unit(rng) * 360, scale = 0.5 + unit(rng) * 1.5;
        GameObject* parent = engine().CreateObject("parent");
        parent->transform().SetLocalPosition({float(tx), float(ty), 0});
        parent->transform().SetLocalRotation(float(deg));
        parent->transform().SetLocalScale({float(scale), float(scale), 1});
        PolygonCollider2D* c = AddPolygon(paths, parent);

        for (int k = 0; k < 500; ++k) {
            const Vec2 w{coord(rng) * 2, coord(rng) * 2};
            double lx, ly;
            ToLocal(w.x, w.y, tx, ty, deg, scale, lx, ly);
            if (BoundaryDistance(paths, lx, ly) < 1e-3) continue;  // too close to call in floats
            const bool want = ReferenceWinding(paths, lx, ly) != 0;
            SCOPED_TRACE(testing::Message() << "shape " << shape << " point " << w.x << "," << w.y);
            ASSERT_EQ(c->OverlapPoint(w), want);
            ASSERT_EQ(physics().OverlapPoint(w, mask) == c, want);
            ++compared;
            inside += want;
        }
        engine().DestroyImmediate(parent);
    }
    EXPECT_GT(compared, 15000);
    EXPECT_GT(inside, 2000);  // the sample really covers both answers
}

using RaycastReference = PhysicsTest;

TEST_F(RaycastReference, RandomRaysAgreeWithMarchingAlongThem) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> coord(-2, 2), unit(0, 1);
    std::vector<std::vector<Vec2>> paths(2);
    for (auto& path : paths)
        for (int i = 0; i < 9; ++i) path.push_back({coord(rng), coord(rng)});
    PolygonCollider2D* poly = AddPolygon(paths);
    CircleCollider2D* circle = AddCircle({1.5f, -1.5f}, 0.7f);
    const float step = 1e-3f, length = 6;
    int hits = 0;
    for (int k = 0; k < 300; ++k) {
        const Vec2 o{coord(rng) * 2, coord(rng) * 2};
        const float a = unit(rng) * 2 * std::numbers::pi_v<float>;
        const Vec2 u{std::cos(a), std::sin(a)};
        // March: the first sample that some collider contains.
        float marched = -1;
        for (float t = 0; t <= length; t += step)
            if (poly->OverlapPoint(o + u * t) || circle->OverlapPoint(o + u * t)) {
                marched = t;
                break;
            }
        Collider2D* got = physics().Raycast(o, u, length, mask);
        SCOPED_TRACE(testing::Message() << "ray " << k);
        if (marched < 0) {
            // A miss, or a graze of a sliver thinner than the step: a finer march finds it.
            if (got) {
                const float t = *got->RayDistance(o, u, length);
                bool found = false;
                for (float f = std::max(0.f, t - step); f <= t + step && !found; f += 1e-6f)
                    found = got->OverlapPoint(o + u * f);
                EXPECT_TRUE(found) << "hit at " << t << " but nothing inside near it";
            }
            continue;
        }
        ASSERT_NE(got, nullptr);
        const float t = *got->RayDistance(o, u, length);
        EXPECT_LE(t, marched + 1e-5f);
        EXPECT_GE(t, marched - 3 * step);
        ++hits;
    }
    EXPECT_GT(hits, 50);
}
