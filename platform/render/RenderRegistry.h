#pragma once
// The cameras, renderers and particle systems that are enabled on active objects now, in the
// order they were enabled. Components register themselves in OnEnable and leave in OnDisable.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Handle.h"

namespace platform {

class Camera;
class Renderer;
class ParticleSystem;

class RenderRegistry : public EngineService {
public:
    explicit RenderRegistry(Engine&) {}

    // The first enabled camera, or nullptr.
    Camera* FirstCamera() const;
    std::vector<Camera*> Cameras() const;
    // Renderers in drawing order: by sortingOrder, then by the order they were enabled.
    std::vector<Renderer*> RenderersInOrder() const;
    std::vector<ParticleSystem*> ParticleSystems() const;
    // The same without a list: each live one in the order it was enabled (for the frame's walk).
    template <class F>
    void ForEachRenderer(F&& f) const {
        for (auto& h : renderers_)
            if (Renderer* r = h.Get()) f(r);
    }
    template <class F>
    void ForEachParticleSystem(F&& f) const {
        for (auto& h : particles_)
            if (ParticleSystem* p = h.Get()) f(p);
    }

    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);

private:
    std::vector<Handle<Camera>> cameras_;
    std::vector<Handle<Renderer>> renderers_;
    std::vector<Handle<ParticleSystem>> particles_;
};

}  // namespace platform
