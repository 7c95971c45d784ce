/*
 * Keeps separate handle lists for cameras, renderers and particle systems in the order they were
 * added, and turns them into plain pointers on request. Queries skip a handle that yields null; it
 * stays in its list until the next Remove there drops it.
 */
#include "platform/render/RenderRegistry.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace platform {

namespace {
// A repeated add keeps the item's first place, so the order does not shift.
template <class T>
void AddOnce(std::vector<Handle<T>>& list, T* item) {
    for (auto& h : list)
        if (h == item) return;
    list.emplace_back(item);
}
template <class T>
void RemoveAndPrune(std::vector<Handle<T>>& list, T* item) {
    std::erase_if(list, [item](const Handle<T>& h) { return !h || h == item; });
}
// The result is a snapshot, so components may be added or removed while a caller walks it.
template <class T>
std::vector<T*> Live(const std::vector<Handle<T>>& list) {
    std::vector<T*> out;
    for (auto& h : list)
        if (T* t = h.Get()) out.push_back(t);
    return out;
}
}  // namespace

Camera* RenderRegistry::FirstCamera() const {
    for (auto& h : cameras_)
        if (Camera* c = h.Get()) return c;
    return nullptr;
}

std::vector<Camera*> RenderRegistry::Cameras() const { return Live(cameras_); }

std::vector<Renderer*> RenderRegistry::RenderersInOrder() const {
    std::vector<Renderer*> out = Live(renderers_);
    // Stability keeps ties in enabling order: A at 1, B at 0 and C at 1 come out as B, A, C.
    std::stable_sort(out.begin(), out.end(),
                     [](Renderer* a, Renderer* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<ParticleSystem*> RenderRegistry::ParticleSystems() const { return Live(particles_); }

void RenderRegistry::Add(Camera* c) { AddOnce(cameras_, c); }
void RenderRegistry::Remove(Camera* c) { RemoveAndPrune(cameras_, c); }
void RenderRegistry::Add(Renderer* r) { AddOnce(renderers_, r); }
void RenderRegistry::Remove(Renderer* r) { RemoveAndPrune(renderers_, r); }
void RenderRegistry::Add(ParticleSystem* p) { AddOnce(particles_, p); }
void RenderRegistry::Remove(ParticleSystem* p) { RemoveAndPrune(particles_, p); }

}  // namespace platform
