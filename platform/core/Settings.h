#pragma once
// Reading and writing component settings as JSON. References to other objects are written as
// {"ref": "path/of/names"} relative to the prefab or scene root ("" is the root itself) and
// bound after the whole tree exists, so a reference may point forward.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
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

    bool Has(const char* key) const { return j_.is_object() && j_.contains(key); }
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
        if (!resolver_ || !Has(key)) return;
        auto ref = j_[key];
        resolver_->Defer([this_res = resolver_, ref, &out] {
            if (GameObject* go = this_res->ResolveObject(ref)) out = go->GetComponent<T>();
        });
    }

private:
    void Complain(const char* key, const char* want) const;
    const nlohmann::json& j_;
    RefResolver* resolver_;
    Log* log_;
};

// Writes settings; object references become paths relative to `root`.
class SettingsWriter {
public:
    SettingsWriter(nlohmann::json& j, const GameObject* root) : j_(j), root_(root) {}
    void Set(const char* key, nlohmann::json v) { j_[key] = std::move(v); }
    void SetVector(const char* key, Vec3 v) { j_[key] = {v.x, v.y, v.z}; }
    void SetVectors(const char* key, const std::vector<Vec3>& vs);
    void SetColour(const char* key, Color c) { j_[key] = {c.r, c.g, c.b, c.a}; }
    void SetRef(const char* key, const GameObject* target);
    // Path of `target` relative to `root`, or "" for the root; null when outside the tree.
    static nlohmann::json PathOf(const GameObject* root, const GameObject* target);

private:
    nlohmann::json& j_;
    const GameObject* root_;
};

}  // namespace platform
