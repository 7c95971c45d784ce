/*
 * Hands the loading bar from a tween to the scene load within one routine. The tween's completion
 * sets a shared flag, and the routine requests the scene only once it sees that flag, so the two
 * never write the bar at once.
 */
#include "shell/LoadingManager.h"

#include <algorithm>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/ui/Image.h"

using namespace platform;

void LoadingManager::Awake() {
    // A start above 0.5 would make the bar jump back when the load takes over at one half.
    shownBefore = std::clamp(shownBefore, 0.f, 0.5f);
    if (loadingBar) loadingBar->fillAmount = shownBefore;
}

void LoadingManager::Start() {
    engine().SetTargetFrameRate(60);
    if (loadingBar) loadingBar->fillAmount = shownBefore;
    StartRoutine(Loading());
}

Routine LoadingManager::Loading() {
    // Shared with the tween's callbacks, which must never outlive what they touch.
    auto waitTime = std::make_shared<float>(0.f);
    auto finished = std::make_shared<bool>(false);
    Handle<Image> bar = loadingBar;
    const float before = shownBefore;
    engine()
        .tweens()
        .To([waitTime] { return *waitTime; },
            [waitTime, bar, before](float v) {
                *waitTime = v;
                // With before = 0.3 the bar stands at 0.3 until v passes it.
                if (bar) bar->fillAmount = std::max(v, before);
            },
            0.5f, 2.f)
        .SetTarget(&gameObject())
        .OnComplete([finished] { *finished = true; });
    auto filled = [finished] { return *finished; };
    co_await WaitUntil(filled);

    auto op = engine().scenes().LoadSceneAsync("GameScene");
    while (!op->isDone) {
        engine().log().Info(platform::FloatText(op->progress));
        if (bar) bar->fillAmount = 0.5f + 0.5f * op->progress;
        co_await NextFrame();
    }
}
