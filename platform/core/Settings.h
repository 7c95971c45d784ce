#pragma once
// Reading and writing component settings as JSON. References to other objects are written as
// {"ref": "path/of/names"} relative to the prefab or scene root ("" is the root itself) and
// bound after the whole tree exists, so a reference may point forward.
//
// Only the JSON library's forward declarations are included: nearly every file includes this
// header, and the full library costs more to compile than most of those files. Files that
// build JSON values themselves (Raw(), Set with a list) include <nlohmann/json.hpp>.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace platform {

class Log;

// Binds references once the tree is built; implemented by the prefab loader and the scene
// assembly.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // The object a reference names, or nullptr (the caller logs).
    virtual GameObject* ResolveObject(const nlohmann::json& ref) = 0;
    void Defer(std::function<void()> fixup) { fixups_.push_back(std::move(fixup)); }
    void RunFixups();

private:
    std::vector<std::function<void()>> fixups_;
};

class SettingsReader {
public:
    SettingsReader(const nlohmann::json& j, RefResolver* resolver, Log* log) : j_(j), resolver_(resolver), log_(log) {}

    bool Has(const char* key) const;
    const nlohmann::json& Raw() const { return j_; }
    // Each read returns `def` (and logs) when the key is absent or of the wrong kind.
    float Float(const char* key, float def) const;
    int Int(const char* key, int def) const;
    bool Bool(const char* key, bool def) const;
    std::string String(const char* key, const std::string& def) const;
    std::vector<std::string> Strings(const char* key) const;
    std::vector<float> Floats(const char* key) const;
    Vec3 Vector(const char* key, Vec3 def) const;      // [x, y] or [x, y, z]
    std::vector<Vec3> Vectors(const char* key) const;  // [[x, y], ...]
    Color Colour(const char* key, Color def) const;    // [r, g, b, a] or "#RRGGBB[AA]"

    // Binds `out` after the tree is built. A missing or unresolvable reference leaves it empty.
    void ObjectRef(const char* key, Handle<GameObject>& out) const;
    template <class T>
    void ComponentRef(const char* key, Handle<T>& out) const {
        DeferRef(key, /*logMissing=*/false, [&out](GameObject* go) {
            if (go) out = go->GetComponent<T>();
        });
    }

private:
    // Resolves the reference under `key` once the tree is built and hands the object (or
    // nullptr) to `bind`.
    void DeferRef(const char* key, bool logMissing, std::function<void(GameObject*)> bind) const;
    void Complain(const char* key, const char* want) const;
    const nlohmann::json& j_;
    RefResolver* resolver_;
    Log* log_;
};

// Writes settings; object references become paths relative to `root`.
class SettingsWriter {
public:
    SettingsWriter(nlohmann::json& j, const GameObject* root) : j_(j), root_(root) {}
    // Any JSON value (the caller includes <nlohmann/json.hpp> to build it).
    void Set(const char* key, nlohmann::json v);
    // Numbers, booleans and texts need no JSON header; stored as the JSON library would.
    template <class T>
    requires std::is_arithmetic_v<T>
    void Set(const char* key, T v) {
        if constexpr (std::is_same_v<T, bool>)
            SetBool(key, v);
        else if constexpr (std::is_floating_point_v<T>)
            SetFloat(key, static_cast<double>(v));
        else if constexpr (std::is_signed_v<T>)
            SetSigned(key, static_cast<int64_t>(v));
        else
            SetUnsigned(key, static_cast<uint64_t>(v));
    }
    template <class T>
    requires(!std::is_arithmetic_v<T> && std::is_convertible_v<const T&, std::string_view>) void Set(const char* key,
                                                                                                     const T& v) {
        SetText(key, std::string_view(v));
    }
    void Set(const char* key, const std::vector<std::string>& v);
    void SetVector(const char* key, Vec3 v);
    void SetVectors(const char* key, const std::vector<Vec3>& vs);
    void SetColour(const char* key, Color c);
    void SetRef(const char* key, const GameObject* target);
    // Path of `target` relative to `root`, or "" for the root; null when outside the tree.
    static nlohmann::json PathOf(const GameObject* root, const GameObject* target);

private:
    void SetBool(const char* key, bool v);
    void SetFloat(const char* key, double v);
    void SetSigned(const char* key, int64_t v);
    void SetUnsigned(const char* key, uint64_t v);
    void SetText(const char* key, std::string_view v);
    nlohmann::json& j_;
    const GameObject* root_;
};

}  // namespace platform
