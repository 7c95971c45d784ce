/*
 * Swaps the active scene for a registered one, either at once or step by step over frames.
 * LoadSceneAsync queues an operation and Poll advances only the first in the queue, so later
 * requests wait until it has replaced the scene.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"

namespace platform {

bool SceneManager::LoadScene(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        engine_.log().Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return false;
    }
    engine_.ReplaceScene(name, it->second);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName = name;
    if (!Has(name)) {
        engine_.log().Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        op->isDone = true;
        op->failed = true;
        return op;
    }
    op->framesLeft = loadFrames < 1 ? 1 : loadFrames;
    pending_.push_back(op);
    return op;
}

const std::string& SceneManager::ActiveSceneName() const { return engine_.ActiveScene().Name(); }

void SceneManager::Poll() {
    if (pending_.empty()) return;
    // One load at a time, in the order asked.
    auto op = pending_.front();
    if (op->framesLeft > 0) {
        op->framesLeft -= 1;
        const int total = loadFrames < 1 ? 1 : loadFrames;
        // With loadFrames at 5 the progress runs 0.18, 0.36 and so on to 0.9 in the fifth call;
        // the sixth replaces the scene.
        op->progress = 0.9f * static_cast<float>(total - op->framesLeft) / static_cast<float>(total);
        return;
    }
    // Leaves the queue before the builder runs; the local op keeps it alive.
    pending_.erase(pending_.begin());
    engine_.ReplaceScene(op->sceneName, builders_[op->sceneName]);
    op->progress = 1;
    op->isDone = true;
    if (op->completed) op->completed();
}

}  // namespace platform
