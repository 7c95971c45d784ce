/*
 * Enters the concrete component types in the engine's type table under string names; their base,
 * Renderer, gets no entry.
 */
#include "platform/render/Render.h"

#include "platform/core/Engine.h"

namespace platform {

void RegisterRenderComponents(Engine& engine) {
    auto& types = engine.componentTypes();
    types.Register<Camera>("Camera");
    types.Register<LineRenderer>("LineRenderer");
    types.Register<SpriteRenderer>("SpriteRenderer");
    types.Register<ParticleSystem>("ParticleSystem");
}

}  // namespace platform
