// Point queries of the drawing input: one test per moved touch point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/physics/Physics2D.h"

using namespace platform;

namespace {

// A 64-vertex wavy ring (concave), under a scaled parent like the early levels.
struct Scene {
    HeadlessDriver d;
    PolygonCollider2D* collider = nullptr;
    int mask = 0;
    explicit Scene(int colliders = 1) {
        const int layer = d.engine().layers().Add("DrawCollider");
        mask = 1 << layer;
        GameObject* level = d.engine().CreateObject("level");
        level->transform().SetLocalScale({1.2f, 1.2f, 1});
        std::vector<Vec2> path;
        for (int i = 0; i < 64; ++i) {
            const float a = i * 2 * std::numbers::pi_v<float> / 64, r = 2 + 0.5f * std::sin(a * 8);
            path.push_back({r * std::cos(a), r * std::sin(a)});
        }
        for (int k = 0; k < colliders; ++k) {
            GameObject* go = d.engine().CreateObject("target", level);
            go->layer = layer;
            go->transform().SetLocalPosition({k * 0.01f, 0, 0});
            collider = go->AddComponent<PolygonCollider2D>();
            collider->SetPathCount(1);
            collider->SetPath(0, path);
        }
    }
};

void PointQuery64(benchmark::State& state) {
    Scene s;
    auto& physics = s.d.engine().Service<Physics2D>();
    const Vec2 points[4] = {{0.3f, 0.2f}, {2.3f, 0.4f}, {-1.5f, 1.9f}, {5, 5}};  // in, edge zone, in/out, far
    int i = 0, hits = 0;
    for (auto _ : state) {
        hits += physics.Raycast(points[i++ & 3], {0, 0}, 10, s.mask) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(PointQuery64);

// After the object moved, the world polygon is rebuilt once.
void PointQuery64AfterMove(benchmark::State& state) {
    Scene s;
    auto& physics = s.d.engine().Service<Physics2D>();
    float x = 0;
    for (auto _ : state) {
        s.collider->transform().SetLocalPosition({x += 1e-4f, 0, 0});
        benchmark::DoNotOptimize(physics.Raycast({0.3f, 0.2f}, {0, 0}, 10, s.mask));
    }
}
BENCHMARK(PointQuery64AfterMove);

// A level with many target pieces (e.g. circles along a stroke would be more, but cheaper).
void PointQuery64Times20(benchmark::State& state) {
    Scene s(20);
    auto& physics = s.d.engine().Service<Physics2D>();
    for (auto _ : state) benchmark::DoNotOptimize(physics.Raycast({5, 5}, {0, 0}, 10, s.mask));
}
BENCHMARK(PointQuery64Times20);

}  // namespace
