#pragma once
// What every part of a scene is built with: interface nodes placed and coloured by the scene's
// layout (SceneLayout.h), the scene's roots (created inactive, activated together once all
// wiring is done, so every component wakes with its references in place) and small readers of
// the settings file's sections.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/SceneLayout.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioClip.h"

namespace platform {
class Assets;
class Button;
class Camera;
class Engine;
class GameObject;
class Image;
class RawImage;
class Text;
}  // namespace platform

// The section `key` of a settings object, or an empty object.
const nlohmann::json& SettingsAt(const nlohmann::json& j, const char* key);
// The text under `key`, or `def` when it is missing or not a text.
std::string SettingsText(const nlohmann::json& j, const char* key, const std::string& def = "");

// Builds interface nodes; each node's place and look come from the layout, with the defaults
// the caller gives.
struct SceneNodes {
    platform::Engine& e;
    platform::Assets& assets;
    const SceneLayout& layout;

    // `key` names a layout entry shared by like nodes (the rows of a list); "" uses the path.
    platform::GameObject* Node(const std::string& name, platform::GameObject* parent, Place def,
                               const std::string& key = "");
    platform::GameObject* Stretch(const std::string& name, platform::GameObject* parent);
    // `sprite` is a resource path ("" for a plain colour); `color` a palette name.
    platform::Image* AddImage(platform::GameObject* go, const std::string& sprite, const char* color = "white",
                              const std::string& key = "");
    platform::RawImage* AddRaw(platform::GameObject* go);
    platform::Text* AddText(platform::GameObject* go, const std::string& text, int size, const char* color = "ink",
                            const std::string& key = "");
    platform::Button* AddButton(platform::GameObject* go, std::function<void()> onClick);
    // The interface root: a canvas of the design size.
    platform::GameObject* Canvas(platform::GameObject* go);
};

// The scene's root objects, inactive until ActivateAll.
struct SceneRoots {
    platform::Engine& e;
    const SceneLayout& layout;
    std::vector<platform::GameObject*> list;

    platform::GameObject* Make(const std::string& name);
    // Warns about layout entries no object asked for, notes entries that repeat the code's
    // value, then activates every root in order.
    void ActivateAll();
};

// The scene's camera, a root, with its size from the "camera" section.
platform::Camera* MakeCamera(platform::Engine& e, SceneRoots& roots, const nlohmann::json& settings);
// A sound resource; "" gives none, a path outside the resources folder is logged and gives none.
platform::AudioClipRef LoadClip(platform::Engine& e, const std::string& path);
// The textures of a list of resource paths; entries that are not texts are skipped.
std::vector<platform::TextureRef> LoadSprites(platform::Assets& assets, const nlohmann::json& list);
