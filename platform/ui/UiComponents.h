#pragma once
// Registration of the interface widgets by name, and the binding of their sprites.
#include <functional>
#include <string>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"

namespace platform {

// Registers "Canvas", "RectTransform", "CanvasGroup", "Text", "Image", "RawImage", "Button"
// and "Toggle" with engine.componentTypes().
void RegisterUiComponents(Engine& engine);

// Gives every Image on `go` that names a sprite (spritePath) but holds none the texture
// `load` returns for that path. `load` may return an empty TextureRef (the image then stays
// without a sprite). Meant for a texture binder of the assets room:
//   assets.AddTextureBinder([](GameObject& go, Assets& a) {
//       BindUiSprites(go, [&](const std::string& p) { return a.LoadTexture(p); }); });
void BindUiSprites(GameObject& go, const std::function<TextureRef(const std::string&)>& load);

}  // namespace platform
