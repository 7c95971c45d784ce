// The pointer-over-interface test runs for every touch the drawing input sees, and click
// dispatch raycasts at every press and release: both should cost next to nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/ui/Ui.h"

using namespace platform;

namespace {

// A canvas with `panels` panels of 9 widgets each (a group, a background, a label and buttons).
void BuildScreen(Engine& e, int panels) {
    GameObject* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    for (int p = 0; p < panels; ++p) {
        GameObject* panel = e.CreateObject("panel" + std::to_string(p), canvas);
        auto* rt = panel->AddComponent<RectTransform>();
        rt->anchoredPosition = {static_cast<float>(p % 4) * 150 - 225, static_cast<float>(p / 4) * 150 - 500};
        rt->sizeDelta = {140, 140};
        panel->AddComponent<CanvasGroup>();
        panel->AddComponent<Image>();
        for (int w = 0; w < 8; ++w) {
            std::string name = "w";  // built in two steps: GCC 12 at -O3 warns on "w" + to_string
            name += std::to_string(w);
            GameObject* go = e.CreateObject(name, panel);
            auto* wr = go->AddComponent<RectTransform>();
            wr->anchoredPosition = {static_cast<float>(w % 4) * 30 - 45, static_cast<float>(w / 4) * 30};
            wr->sizeDelta = {25, 25};
            if (w % 2) {
                go->AddComponent<Text>();
            } else {
                go->AddComponent<Image>();
                go->AddComponent<Button>();
            }
        }
    }
}

void BM_RaycastAt(benchmark::State& state) {
    HeadlessDriver d;
    BuildScreen(d.engine(), static_cast<int>(state.range(0)));
    EventSystem& es = d.engine().Service<EventSystem>();
    float x = 0;
    for (auto _ : state) {
        x = x > 700 ? 0 : x + 37;
        benchmark::DoNotOptimize(es.RaycastAt({x, 640}));
    }
    state.counters["objects"] = static_cast<double>(state.range(0) * 9 + 1);
}
BENCHMARK(BM_RaycastAt)->Arg(4)->Arg(22);

// One frame with a finger down over the interface (the EventSystem's poll plus one query).
void BM_FrameWithTouch(benchmark::State& state) {
    HeadlessDriver d;
    BuildScreen(d.engine(), 22);
    EventSystem& es = d.engine().Service<EventSystem>();
    d.TouchDown(360, 640);
    d.Step();
    for (auto _ : state) {
        d.Step();
        benchmark::DoNotOptimize(es.IsPointerOverGameObject(0));
    }
}
BENCHMARK(BM_FrameWithTouch);

}  // namespace
