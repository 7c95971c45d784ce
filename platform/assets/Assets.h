#pragma once
// Resources by path, from a resource folder. To be implemented by the assets room; the
// declarations below are the contract the other rooms code against.
//
// Paths are relative and extension-less: "Level/Level12" is the prefab file
// <root>/Level/Level12.json; a texture path names <root>/<path>.png.
//
// Prefab JSON (one object):
//   { "name": "Level12", "active": true, "layer": "DrawCollider",
//     "position": [x, y, z], "rotation": degrees, "scale": [x, y, z],
//     "components": [ { "type": "LevelController", ...settings... }, ... ],
//     "children": [ ...objects... ] }
// Every key but "name" is optional. Component settings are read by the component's
// LoadSettings; references are {"ref": "path/of/names"} relative to the prefab root.
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"

namespace platform {

class Assets : public EngineService {
public:
    explicit Assets(Engine& e);

    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const { return root_; }

    // The parsed prefab (cached), or nullptr with a logged error when missing or corrupt.
    const nlohmann::json* LoadPrefab(const std::string& path);
    // Instantiates a prefab under `parent` (nullptr: scene root) keeping the prefab's own local
    // placement. Components wake after the whole tree and its references exist. Missing or
    // corrupt: logged error, nullptr.
    GameObject* Instantiate(const std::string& path, GameObject* parent);
    GameObject* InstantiateJson(const nlohmann::json& prefab, GameObject* parent);
    // Instantiates and returns the root's component T. When the root has none: logged error,
    // the instance is destroyed, nullptr.
    template <class T>
    T* Instantiate(const std::string& path, GameObject* parent) {
        GameObject* go = Instantiate(path, parent);
        if (!go) return nullptr;
        if (T* t = go->GetComponent<T>()) return t;
        engine_.log().Error("resource '" + path + "' has no component of the requested type at its root");
        engine_.DestroyImmediate(go);
        return nullptr;
    }
    // Writes an object tree in the prefab form (for tools).
    nlohmann::json Serialize(const GameObject& root) const;

    // A texture by path (cached while referenced). Missing: logged error, nullptr.
    TextureRef LoadTexture(const std::string& path);
    // Asks for a release of textures nobody references; runs at the end of the frame.
    void RequestReleaseUnusedAssets() { releasePending_ = true; }
    // Releases at once; returns how many textures were freed.
    int ReleaseUnusedAssets();
    int LoadedTextureCount() const;

    void OnEndOfFrame() override;

private:
    Engine& engine_;
    std::filesystem::path root_;
    std::map<std::string, nlohmann::json> prefabs_;
    std::map<std::string, TextureRef> textures_;
    bool releasePending_ = false;
};

}  // namespace platform
