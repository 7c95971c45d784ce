#pragma once
// A picture stretched over `size` world units, centred on its object (before the object's
// scale). The texture is bound by whoever loads resources: this room stores only its path
// (`spritePath`) and draws nothing while `sprite` is empty.
#include <string>

#include "platform/assets/Texture.h"
#include "platform/render/Renderer.h"

namespace platform {

class SpriteRenderer : public Renderer {
public:
    Shape Kind() const override { return Shape::Sprite; }
    std::string spritePath;  // resource path of the texture ("Level/Level12_puzzle")
    TextureRef sprite;       // set by the loader; may stay empty
    Vec2 size{1, 1};         // world units

    // {"sprite":"Level/Level12_puzzle","size":[w,h],"color":...,"sortingOrder":n}
    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
};

}  // namespace platform
