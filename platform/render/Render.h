#pragma once
// The render room: what there is to draw, as data. Nothing here draws; a front end (SDL, or
// none headless) reads it each frame in its render step.
//
//   Camera          orthographic; the main camera maps screen pixels to the world and back
//   Renderer        base of what is drawn: a sorting order (low first) and a tint colour
//   LineRenderer    a polyline of points, in world space or the object's local space
//   SpriteRenderer  a texture stretched over `size` world units, centred on its object
//   ParticleSystem  a burst of particles simulated on game time
//
// Cameras, renderers and particle systems register with RenderRegistry while they are enabled
// on an active object, so a front end lists them without walking the scene.
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"

namespace platform {

class Engine;

// Registers "Camera", "LineRenderer", "SpriteRenderer" and "ParticleSystem".
void RegisterRenderComponents(Engine& engine);

}  // namespace platform
