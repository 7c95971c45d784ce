#include "platform/assets/Assets.h"

#include <array>
#include <exception>
#include <fstream>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/JsonSteps.h"
#include "platform/core/Settings.h"

namespace platform {

using nlohmann::json;

namespace {

// The largest level resource is about 20 KB and nests 9 levels deep; the limits leave room for
// richer prefabs while keeping a damaged or hostile file from costing more than a moment.
constexpr JsonLimits kPrefabLimits{.maxBytes = 4 * 1024 * 1024, .maxDepth = 64};
// A slice of a prefab's text per step of its read: a tenth of a millisecond or so in wasm.
constexpr size_t kPrefabStepBytes = 4096;

// [x, y] or [x, y, z]; a missing z takes `defZ` (1 for scales, 0 for positions).
bool ReadVec(const json& v, Vec3& out, float defZ) {
    // `out` is written only on success, so a caller can report the bad value and leave its own
    // default standing. [2, 3] read as a scale becomes (2, 3, 1).
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return false;
    for (const auto& e : v)
        if (!e.is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : defZ};
    return true;
}

json VecJson(Vec3 v) { return json::array({v.x, v.y, v.z}); }

}  // namespace

// Builds one instance: creates the objects and components, and resolves references against the
// instance's root once everything exists.
class Assets::Builder : public RefResolver {
public:
    Builder(Engine& e, std::string source) : engine_(e), source_(std::move(source)) {}

    // References have the form {"ref": path}, looked up from the instance's root, so two instances
    // of one prefab each find their own objects. Anything else, or a call before the root exists,
    // gives null.
    GameObject* ResolveObject(const json& ref) override {
        if (!root_ || !ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) return nullptr;
        return root_->Find(ref["ref"].get<std::string>());
    }

    // Creates the node, then its components, then its children, depth first. A node that is not an
    // object is skipped with its whole subtree, while its siblings still load.
    GameObject* Build(const json& node, GameObject* parent) {
        if (!node.is_object()) {
            Error("an object of the prefab is not a JSON object; skipped");
            return nullptr;
        }
        std::string name = "GameObject";
        if (node.contains("name") && node["name"].is_string())
            name = node["name"].get<std::string>();
        else
            Error("an object of the prefab has no name; using \"GameObject\"");

        GameObject* go = engine_.CreateObject(name, parent);
        // The first object created is the top of the prefab; the recursion for its children must
        // not replace it.
        if (!root_) root_ = go;
        created_.emplace_back(go);
        if (node.contains("active")) {
            if (node["active"].is_boolean())
                go->SetActive(node["active"].get<bool>());
            else
                Error("'active' of '" + name + "' is not a boolean; using true");
        }
        if (node.contains("layer")) ReadLayer(node["layer"], *go);
        ReadPlacement(node, *go);

        // Settings are read before this node's children exist, so a reference to one of them can
        // only be bound later, when Assets::Build runs the fixups.
        if (node.contains("components")) {
            const json& list = node["components"];
            if (!list.is_array())
                Error("'components' of '" + name + "' is not a list; ignored");
            else
                for (const json& c : list) AddComponent(c, *go);
        }
        if (node.contains("children")) {
            const json& list = node["children"];
            if (!list.is_array())
                Error("'children' of '" + name + "' is not a list; ignored");
            else
                for (const json& c : list) Build(c, go);
        }
        return go;
    }

    const std::vector<Handle<GameObject>>& Created() const { return created_; }

private:
    void Error(const std::string& what) { engine_.log().Error(source_ + ": " + what); }

    void ReadLayer(const json& v, GameObject& go) {
        if (v.is_string()) {
            const std::string name = v.get<std::string>();
            int index = engine_.layers().NameToLayer(name);
            // A name not yet known is registered as a new layer; the error below is left for when
            // no slot could be given.
            if (index < 0) index = engine_.layers().Add(name);
            if (index < 0)
                Error("no free layer for '" + name + "' on '" + go.Name() + "'; using Default");
            else
                go.layer = index;
        } else if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32) {
            go.layer = v.get<int>();
        } else {
            Error("'layer' of '" + go.Name() + "' is not a layer name; using Default");
        }
    }

    // Each part is optional and independent: a missing or malformed one leaves the transform's own
    // value, and the others still apply.
    void ReadPlacement(const json& node, GameObject& go) {
        Transform& t = go.transform();
        Vec3 v;
        if (node.contains("position")) {
            if (ReadVec(node["position"], v, 0.f))
                t.SetLocalPosition(v);
            else
                Error("'position' of '" + go.Name() + "' is not a vector; using its default");
        }
        if (node.contains("rotation")) {
            if (node["rotation"].is_number())
                t.SetLocalRotation(node["rotation"].get<float>());
            else
                Error("'rotation' of '" + go.Name() + "' is not a number; using its default");
        }
        if (node.contains("scale")) {
            if (ReadVec(node["scale"], v, 1.f))
                t.SetLocalScale(v);
            else
                Error("'scale' of '" + go.Name() + "' is not a vector; using its default");
        }
    }

    void AddComponent(const json& c, GameObject& go) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            Error("a component of '" + go.Name() + "' has no type; skipped");
            return;
        }
        const std::string type = c["type"].get<std::string>();
        // Components are made by type name through the engine's registry, so a type has to be
        // registered there before a prefab can use it.
        Component* comp = engine_.componentTypes().Create(type, go);
        if (!comp) {
            Error("unknown component type '" + type + "' on '" + go.Name() + "'; skipped");
            return;
        }
        // A component's own reader may trip over a value of the wrong kind; the rest still loads.
        try {
            // The reader gets this builder as its resolver, which is how references in the
            // settings reach ResolveObject. If reading throws, the component stays with whatever
            // it had read so far.
            comp->LoadSettings(SettingsReader(c, this, &engine_.log()));
        } catch (const std::exception& e) {
            Error("settings of '" + type + "' on '" + go.Name() + "' could not be read (" + e.what() + ")");
        }
    }

    Engine& engine_;
    std::string source_;
    GameObject* root_ = nullptr;
    std::vector<Handle<GameObject>> created_;
};

Assets::Assets(Engine& e) : engine_(e) {}
// Waits for workers that are still running: the future of a std::async task blocks when it is
// destroyed.
Assets::~Assets() = default;

void Assets::SetRoot(std::filesystem::path root) {
    root_ = std::move(root);
    prefabs_.clear();
    prefetching_.clear();  // waits for workers reading from the old folder
    prefabReads_.clear();
}

// Accepts relative paths made of a small set of characters; a backslash or colon is refused. Only
// a whole ".." part is rejected: "a/../b" fails, "a..b" passes.
bool Assets::IsValidPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    for (const char ch : path) {
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                        ch == '/' || ch == '-' || ch == '.' || ch == ' ';
        if (!ok) return false;
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..") return false;
    return true;
}

bool Assets::CheckPath(const std::string& path) {
    if (IsValidPath(path)) return true;
    engine_.log().Error("bad resource path: '" + path + "'");
    return false;
}

// The file first, then the text a piece per slice (JsonSteps: about a millisecond and a half
// for a level's 40 KB in wasm), so that no frame or idle moment takes the whole of it; a text JsonSteps cannot
// vouch for is left to ParseJson, which gives the verdict and its reason as ReadJsonFile does.
struct Assets::PrefabRead {
    std::filesystem::path file;
    bool started = false;
    bool missing = false;
    std::optional<JsonSteps> steps;
    JsonResult result;

    JobStep Step(size_t bytes) {
        if (!started) {
            started = true;
            std::error_code ec;
            if (!std::filesystem::exists(file, ec)) {
                missing = true;
                return JobStep::Done;
            }
            FileText read = ReadRegularFile(file, kPrefabLimits.maxBytes);
            if (!read) {
                result = {nullptr, read.error};
                return JobStep::Done;
            }
            steps.emplace(std::move(read.text), kPrefabLimits);
            return JobStep::More;
        }
        const JsonSteps::State state = steps->Step(bytes);
        if (state == JsonSteps::State::Reading) return JobStep::Later;  // one piece per slice
        if (state == JsonSteps::State::Done) {
            result.value = steps->TakeValue();
        } else {
            result = ParseJson(steps->Text(), kPrefabLimits);
            if (!result) result.error = file.string() + ": " + result.error;
        }
        steps.reset();
        return JobStep::Done;
    }
};

const json* Assets::KeepPrefab(const std::string& path, PrefabRead& read) {
    if (read.missing) {
        engine_.log().Error("resource not found: " + path);
        return nullptr;
    }
    if (!read.result) {
        engine_.log().Error("resource is corrupt: " + read.result.error);
        return nullptr;
    }
    if (!read.result.value.is_object()) {
        engine_.log().Error("resource is corrupt: " + read.file.string() + ": the prefab is not a JSON object");
        return nullptr;
    }
    auto parsed = std::make_unique<const nlohmann::json>(std::move(read.result.value));
    return (prefabs_[path] = std::move(parsed)).get();
}

const json* Assets::LoadPrefab(const std::string& path) {
    if (!CheckPath(path)) return nullptr;
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return it->second.get();
    if (auto it = prefabReads_.find(path); it != prefabReads_.end()) {
        // Prefetched and still being read: the rest of it now (with threads, waits for it).
        PendingPrefab pending = std::move(it->second);
        prefabReads_.erase(it);
        engine_.jobs().Finish(pending.job);
        return KeepPrefab(path, *pending.read);
    }
    PrefabRead read;
    read.file = root_ / (path + ".json");
    while (read.Step(std::numeric_limits<size_t>::max()) != JobStep::Done) {
    }
    return KeepPrefab(path, read);
}

GameObject* Assets::Instantiate(const std::string& path, GameObject* parent) {
    const json* prefab = LoadPrefab(path);
    if (!prefab) return nullptr;
    // The path goes along as the source name that the builder puts in front of its error messages.
    Builder builder(engine_, path);
    return Build(builder, *prefab, parent);
}

GameObject* Assets::InstantiateJson(const json& prefab, GameObject* parent) {
    if (!prefab.is_object()) {
        engine_.log().Error("prefab: not a JSON object");
        return nullptr;
    }
    Builder builder(engine_, "prefab");
    return Build(builder, prefab, parent);
}

// Shared end of both Instantiate calls. The order matters: build, bind references, bind textures,
// move under the parent, remove the staging object. If the prefab yields no root, the staging
// object still goes and the result is null.
GameObject* Assets::Build(Builder& builder, const json& prefab, GameObject* parent) {
    // Nothing under the staging object is active in the hierarchy, so nothing wakes until the
    // root moves under its real parent with its references and textures bound.
    GameObject* staging = engine_.CreateObject("(staging)");
    staging->SetActive(false);
    Handle<GameObject> root = builder.Build(prefab, staging);
    try {
        // Runs only once the whole tree exists, so a reference may point forwards, backwards or to
        // a sibling. A failure is logged and the instance is still delivered.
        builder.RunFixups();
    } catch (const std::exception& e) {
        engine_.log().Error(std::string("references of an instance could not be bound (") + e.what() + ")");
    }
    for (const auto& h : builder.Created()) {
        // A handle can be empty by now if a step above, or a binder for an earlier object,
        // destroyed the object.
        if (!h) continue;
        // Each binder sees each object, and one that throws does not keep the others from running.
        for (const auto& bind : binders_) {
            try {
                bind(*h.Get(), *this);
            } catch (const std::exception& e) {
                engine_.log().Error("texture binder failed on '" + h->Name() + "' (" + e.what() + ")");
            }
        }
    }
    // Has to come before the staging object is destroyed, or the instance would go with it.
    if (root) root->SetParent(parent, false);
    engine_.DestroyImmediate(staging);
    return root.Get();
}

json Assets::Serialize(const GameObject& root) const { return SerializeNode(root, root); }

// Writes the shape Builder reads. `root` is passed down unchanged through the recursion so that
// each writer gets the top of the tree, not the current node.
json Assets::SerializeNode(const GameObject& go, const GameObject& root) const {
    json j = json::object();
    j["name"] = go.Name();
    j["active"] = go.ActiveSelf();
    // Layer 0 is left out. Other layers are stored by name where they have one, otherwise by
    // number; ReadLayer accepts both.
    if (go.layer != 0) {
        const std::string layer = engine_.layers().LayerToName(go.layer);
        j["layer"] = layer.empty() ? json(go.layer) : json(layer);
    }
    const Transform& t = go.transform();
    j["position"] = VecJson(t.LocalPosition());
    j["rotation"] = t.LocalRotation();
    j["scale"] = VecJson(t.LocalScale());

    json comps = json::array();
    for (const auto& c : go.Components()) {
        const std::string type = engine_.componentTypes().NameOf(*c);
        if (type.empty()) continue;  // made in code only; nothing to recreate it by
        json cj = json::object();
        SettingsWriter writer(cj, &root);
        // If saving throws, the settings written up to then are kept and the component still gets
        // its entry.
        try {
            c->SaveSettings(writer);
        } catch (const std::exception& e) {
            engine_.log().Error("settings of '" + type + "' on '" + go.Name() + "' could not be written (" + e.what() +
                                ")");
        }
        // Set after SaveSettings, so a setting of the same name cannot replace the type that
        // loading depends on.
        cj["type"] = type;
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);

    json children = json::array();
    for (int i = 0; i < go.ChildCount(); ++i) children.push_back(SerializeNode(*go.Child(i), root));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

// PNG signature, then the IHDR chunk: length, "IHDR", width and height as big-endian words.
bool Assets::ReadPngSize(const std::filesystem::path& file, Texture& out) {
    // Reads the first 24 bytes and no pixels: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. A shorter file fails at the read.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> h{};
    if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return false;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != kSignature[i]) return false;
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return false;
    // The first byte weighs most: 00 00 01 00 gives 256. The casts come before the shifts so that
    // a high first byte does not run into the sign bit of an int.
    auto word = [&](int at) {
        return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | uint32_t(h[at + 3]);
    };
    const uint32_t w = word(16), hgt = word(20);
    // Zero sizes are refused, and so are values that would not fit the int fields below.
    if (w == 0 || hgt == 0 || w > 0x7fffffffu || hgt > 0x7fffffffu) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(hgt);
    return true;
}

Assets::Loaded Assets::ReadTexture(const std::filesystem::path& file, const std::string& path, bool decode,
                                   const ImageDecoder& decoder) {
    Loaded out;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        out.error = "resource not found: " + path;
        return out;
    }
    auto tex = std::make_shared<Texture>();
    tex->path = path;
    if (decode && decoder) {
        bool ok = false;
        try {
            ok = decoder(file, *tex);
        } catch (const std::exception&) {
            ok = false;
        }
        return Decoded(std::move(tex), ok, file);
    } else if (!ReadPngSize(file, *tex)) {
        out.error = "resource is corrupt: " + file.string() + ": not a PNG image";
        return out;
    }
    out.texture = std::move(tex);
    return out;
}

Assets::Loaded Assets::Decoded(TextureRef tex, bool ok, const std::filesystem::path& file) {
    Loaded out;
    const size_t want = size_t(tex->width > 0 ? tex->width : 0) * size_t(tex->height > 0 ? tex->height : 0) * 4;
    if (!ok || want == 0 || tex->rgba.size() != want) {
        out.error = "resource is corrupt: " + file.string() + ": the image could not be decoded";
        return out;
    }
    tex->version = 1;
    out.texture = std::move(tex);
    return out;
}

// A texture read ahead by a job, which holds it weakly: once LoadTexture has taken or dropped
// it (or the folder changed), the job ends at its next step and lets go of what it waited on.
struct Assets::Prefetch {
    JobHandle job;
    std::optional<Loaded> loaded;  // written by the job before it is done
};

TextureRef Assets::LoadTexture(const std::string& path) {
    if (!CheckPath(path)) return nullptr;
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;

    Loaded loaded;
    std::shared_ptr<Prefetch> pending;
    if (auto it = prefetching_.find(path); it != prefetching_.end()) {
        pending = std::move(it->second);
        prefetching_.erase(it);
    }
    // Waits only for what the job has not finished yet. A job still waiting for a decode it
    // handed elsewhere cannot be waited for here (the answer comes between frames): the file
    // is decoded now instead.
    if (pending && engine_.jobs().Finish(pending->job) && pending->loaded) {
        loaded = std::move(*pending->loaded);
    } else {
        if (pending) engine_.log().Info("texture " + path + " was still being decoded ahead; decoded now");
        if (decodePixels_ && !decoder_ && !warnedNoDecoder_) {
            warnedNoDecoder_ = true;
            engine_.log().Warning("no image decoder is installed; textures carry their size only");
        }
        loaded = ReadTexture(root_ / (path + ".png"), path, decodePixels_, decoder_);
    }
    if (!loaded.texture) {
        engine_.log().Error(loaded.error);
        return nullptr;
    }
    textures_.emplace(path, loaded.texture);
    return loaded.texture;
}

void Assets::PrefetchTexture(const std::string& path) {
    if (!CheckPath(path) || textures_.count(path) || prefetching_.count(path)) return;
    // Decoding is the costly part of a level; a job does it ahead of time and LoadTexture
    // collects the result on the main thread. The job touches nothing but its own texture.
    auto p = std::make_shared<Prefetch>();
    std::weak_ptr<Prefetch> weak = p;
    const std::filesystem::path file = root_ / (path + ".png");
    if (!decodePixels_ || !decoder_ || !handedDecoder_) {
        p->job = engine_.jobs().Run([weak, file, path, decode = decodePixels_, decoder = decoder_] {
            if (auto entry = weak.lock()) entry->loaded = ReadTexture(file, path, decode, decoder);
        });
    } else {
        // Handed elsewhere: the job waits for the answer; where the decode cannot be done
        // there, it decodes as above.
        auto tex = std::make_shared<Texture>();
        tex->path = path;
        p->job = engine_.jobs().Start(
            [weak, file, path, tex, decoder = decoder_, handed = handedDecoder_, poll = HandedDecodePoll()]() mutable {
                auto entry = weak.lock();
                if (!entry) return JobStep::Done;
                std::error_code ec;
                if (!poll && std::filesystem::is_regular_file(file, ec)) poll = handed(file);
                HandedDecode answer = HandedDecode::Unavailable;
                if (poll) answer = poll(*tex);
                if (answer == HandedDecode::Waiting) return JobStep::Waiting;
                if (answer == HandedDecode::Unavailable)
                    entry->loaded = ReadTexture(file, path, true, decoder);
                else
                    entry->loaded = Decoded(std::move(tex), answer == HandedDecode::Decoded, file);
                return JobStep::Done;
            });
    }
    prefetching_.emplace(path, std::move(p));
}

void Assets::PrefetchPrefab(const std::string& path) {
    if (!CheckPath(path) || prefabReads_.count(path)) return;
    if (auto it = prefabs_.find(path); it != prefabs_.end()) return PrefetchTexturesOf(*it->second);
    auto read = std::make_shared<PrefabRead>();
    read->file = root_ / (path + ".json");
    JobHandle job = engine_.jobs().Start([read] { return read->Step(kPrefabStepBytes); });
    prefabReads_.emplace(path, PendingPrefab{std::move(job), std::move(read)});
}

void Assets::PrefetchTexturesOf(const nlohmann::json& prefab) {
    std::vector<const nlohmann::json*> stack{&prefab};
    while (!stack.empty()) {
        const nlohmann::json* node = stack.back();
        stack.pop_back();
        if (!node->is_object()) continue;
        if (auto comps = node->find("components"); comps != node->end() && comps->is_array())
            for (const auto& c : *comps)
                if (auto sp = c.find("sprite");
                    c.is_object() && sp != c.end() && sp->is_string() && !sp->get<std::string>().empty())
                    PrefetchTexture(sp->get<std::string>());
        if (auto kids = node->find("children"); kids != node->end() && kids->is_array())
            for (const auto& k : *kids) stack.push_back(&k);
    }
}

// Returns the number of textures freed; prefabs are not counted. Pointers from LoadPrefab are
// invalid afterwards, while prefetches in progress are left alone.
int Assets::ReleaseUnusedAssets() {
    // Parsed prefabs go too: a run through every level would otherwise keep all of them.
    prefabs_.clear();
    ++releaseCount_;
    int freed = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means the cache holds the last reference; a texture still used elsewhere
        // has at least 2 and stays.
        if (it->second.use_count() == 1) {
            // erase() returns the next entry, so the iterator advances in one branch or the other,
            // not in both.
            it = textures_.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

int Assets::LoadedTextureCount() const { return static_cast<int>(textures_.size()); }

void Assets::OnEndOfFrame() {
    if (releasePending_) {
        releasePending_ = false;
        ReleaseUnusedAssets();
    }
    // Reads finished in this frame are kept after the release, for the level they were meant for.
    for (auto it = prefabReads_.begin(); it != prefabReads_.end();) {
        if (!it->second.job.IsDone()) {
            ++it;
            continue;
        }
        const std::string path = it->first;
        const std::shared_ptr<PrefabRead> read = std::move(it->second.read);
        it = prefabReads_.erase(it);
        if (const json* prefab = KeepPrefab(path, *read)) PrefetchTexturesOf(*prefab);
    }
}

}  // namespace platform
