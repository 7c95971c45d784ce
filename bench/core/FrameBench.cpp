// The cost of one idle frame: 200 components with an empty Update and 50 routines waiting
// far in the future, with and without 20 running tweens. Target: under 20 us per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/Engine.h"

using namespace platform;

namespace {
struct Idle : Component {
    void Update() override {}
};

struct Waiter : Component {
    Routine WaitForever() { co_await WaitSeconds(1e9); }
};

struct Scene {
    Engine engine;
    std::vector<float> values;
    explicit Scene(int tweens) : values(static_cast<size_t>(tweens), 0.f) {
        engine.log().SetEcho(false);
        for (int i = 0; i < 200; ++i) engine.CreateObject("idle")->AddComponent<Idle>();
        auto* w = engine.CreateObject("waiter")->AddComponent<Waiter>();
        for (int i = 0; i < 50; ++i) w->StartRoutine(w->WaitForever());
        for (int i = 0; i < tweens; ++i) {
            float* v = &values[static_cast<size_t>(i)];
            engine.tweens()
                .To([v] { return *v; }, [v](float f) { *v = f; }, 1.f, 0.5f + 0.01f * static_cast<float>(i))
                .SetLoops(-1, LoopType::Yoyo);
        }
        engine.Step(1.f / 60.f);  // every Start and the first advance happen outside the loop
    }
};

void FrameStep(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) s.engine.Step(1.f / 60.f);
    benchmark::DoNotOptimize(s.values.data());
    state.counters["tweens"] = static_cast<double>(s.engine.tweens().ActiveCount());
    state.counters["routines"] = static_cast<double>(s.engine.routines().Count());
}
}  // namespace

BENCHMARK(FrameStep)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
