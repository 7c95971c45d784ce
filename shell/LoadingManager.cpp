#include "shell/LoadingManager.h"

#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/ui/Image.h"

using namespace platform;

void LoadingManager::Awake() {
    if (loadingBar) loadingBar->fillAmount = 0;
}

void LoadingManager::Start() {
    engine().SetTargetFrameRate(60);
    if (loadingBar) loadingBar->fillAmount = 0;
    StartRoutine(Loading());
}

Routine LoadingManager::Loading() {
    // Shared with the tween's callbacks, which must never outlive what they touch.
    auto waitTime = std::make_shared<float>(0.f);
    auto finished = std::make_shared<bool>(false);
    Handle<Image> bar = loadingBar;
    engine()
        .tweens()
        .To([waitTime] { return *waitTime; },
            [waitTime, bar](float v) {
                *waitTime = v;
                if (bar) bar->fillAmount = v;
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
