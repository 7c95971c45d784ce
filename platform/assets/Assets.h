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
// "layer" is a layer name (unknown names are added to the engine's layers).
//
// Instantiation builds the whole tree under a hidden, inactive staging object: components are
// created by type name (ComponentTypes) and read their settings, references are bound, the
// texture binders run for every new object, and only then is the root moved under its real
// parent (keeping its local placement). So Awake/OnEnable run once, with everything bound,
// and an object that is inactive in the prefab does not wake at all.
//
// Texture binders: components that name a texture (a sprite path, say) belong to rooms this
// one does not know. Those rooms, or the app, register a binder with AddTextureBinder; it is
// called with every object of a new instance and typically does
//     if (auto* s = go.GetComponent<SpriteRenderer>()) s->sprite = assets.LoadTexture(s->spritePath);
//
// Textures are cached by path while referenced. ReleaseUnusedAssets drops the ones only the
// cache still holds; RequestReleaseUnusedAssets does so at the end of the frame, after the
// frame's destroyed objects have let go of theirs.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"

namespace platform {

class Assets : public EngineService {
public:
    explicit Assets(Engine& e);
    ~Assets() override;

    // The resource folder; changing it forgets the cached prefabs.
    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const { return root_; }

    // The parsed prefab (cached; the pointer stays valid until SetRoot or the next release of
    // unreferenced assets), or nullptr with a
    // logged error when missing, corrupt or the path is bad.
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
    // Releases at once: textures nobody holds and every cached prefab; returns how many
    // textures were freed.
    int ReleaseUnusedAssets();
    // How many releases have run; a front end compares it to hand freed memory back.
    int ReleaseCount() const { return releaseCount_; }
    int LoadedTextureCount() const;
    // Starts reading (and, with pixels on, decoding) a texture on a worker thread, so a later
    // LoadTexture of it costs almost nothing. Bad paths and files are reported by that
    // LoadTexture, as without prefetching.
    void PrefetchTexture(const std::string& path);
    // Reads and parses a prefab off the frame (a job, in slices where there are no threads),
    // then prefetches every texture its components name ("sprite") at the end of the frame the
    // read finished in. A LoadPrefab of it meanwhile finishes the read at once. Bad paths and
    // files are reported when the read is done, and again by a later LoadPrefab, as without
    // prefetching.
    void PrefetchPrefab(const std::string& path);
    // Whether a prefetched prefab is still being read.
    bool IsReadingPrefab(const std::string& path) const { return prefabReads_.count(path) != 0; }
    // Whether a prefetch of the texture has started and no LoadTexture has collected it yet.
    bool IsPrefetching(const std::string& path) const { return prefetching_.count(path) != 0; }

    // Pixels: off by default, so only the size is read from the PNG header (headless runs need
    // no pixels). On, LoadTexture decodes through the installed image decoder; without one it
    // falls back to the size alone (logged once).
    void SetDecodePixels(bool on) { decodePixels_ = on; }
    bool DecodePixels() const { return decodePixels_; }
    // Fills a texture's size and RGBA pixels from a file; false when the file is bad.
    using ImageDecoder = std::function<bool(const std::filesystem::path&, Texture&)>;
    void SetImageDecoder(ImageDecoder decoder) { decoder_ = std::move(decoder); }
    // Decoding handed to something that answers later (the browser's picture worker), for
    // prefetches only. The decoder takes a file and returns a poll (empty: it cannot take it
    // now), which the prefetch job calls, with the same texture each time (it may fill it a
    // piece at a time), until it stops answering Waiting: Decoded (`out` holds
    // the pixels), Corrupt (the file is bad, as the image decoder would say), or Unavailable
    // (the job then decodes with the image decoder itself). A LoadTexture that finds its
    // prefetch still waiting drops it and decodes at once.
    enum class HandedDecode { Waiting, Decoded, Corrupt, Unavailable };
    using HandedDecodePoll = std::function<HandedDecode(Texture& out)>;
    using HandedImageDecoder = std::function<HandedDecodePoll(const std::filesystem::path&)>;
    void SetHandedImageDecoder(HandedImageDecoder decoder) { handedDecoder_ = std::move(decoder); }

    // Called for every object of each new instance, after settings and references are bound
    // and before anything wakes (see the note at the top).
    using TextureBinder = std::function<void(GameObject&, Assets&)>;
    void AddTextureBinder(TextureBinder binder) { binders_.push_back(std::move(binder)); }

    // A resource path is relative, has no ".." part and uses only [A-Za-z0-9_/-. ].
    static bool IsValidPath(const std::string& path);

    void OnEndOfFrame() override;

private:
    class Builder;
    GameObject* Build(Builder& builder, const nlohmann::json& prefab, GameObject* parent);
    nlohmann::json SerializeNode(const GameObject& go, const GameObject& root) const;
    bool CheckPath(const std::string& path);
    static bool ReadPngSize(const std::filesystem::path& file, Texture& out);
    struct Loaded {
        TextureRef texture;
        std::string error;  // set when texture is null
    };
    // Reads one texture file; touches no engine state, so a worker thread may run it.
    static Loaded ReadTexture(const std::filesystem::path& file, const std::string& path, bool decode,
                              const ImageDecoder& decoder);
    // A decoder's answer checked: pixels for the whole size, or the file's error.
    static Loaded Decoded(TextureRef tex, bool ok, const std::filesystem::path& file);
    // One prefab file read and parsed in steps; touches no engine state (Assets.cpp).
    struct PrefabRead;
    struct PendingPrefab {
        JobHandle job;
        std::shared_ptr<PrefabRead> read;
    };
    // The prefab a finished read gave, cached; or nullptr with the read's error logged.
    const nlohmann::json* KeepPrefab(const std::string& path, PrefabRead& read);
    void PrefetchTexturesOf(const nlohmann::json& prefab);

    Engine& engine_;
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<const nlohmann::json>> prefabs_;
    std::map<std::string, TextureRef> textures_;
    struct Prefetch;
    std::map<std::string, std::shared_ptr<Prefetch>> prefetching_;
    std::map<std::string, PendingPrefab> prefabReads_;
    std::vector<TextureBinder> binders_;
    ImageDecoder decoder_;
    HandedImageDecoder handedDecoder_;
    bool decodePixels_ = false;
    bool warnedNoDecoder_ = false;
    bool releasePending_ = false;
    int releaseCount_ = 0;
};

}  // namespace platform
