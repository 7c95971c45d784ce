/*
 * Turns JSON settings into typed values and back. Each value read first asks Has and gives the
 * default, or an empty list, for an absent key; a value of the wrong kind also goes to Complain.
 * References can't be bound while the tree is still being built, so DeferRef hands the resolver a
 * closure and RunFixups later runs those closures. The writer stores values in shapes the reader
 * accepts, references as name paths from the root.
 */
#include "platform/core/Settings.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/Json.h"
#include "platform/core/Log.h"

namespace platform {

// A number a float can hold; a JSON number beyond it (1e300) would not convert defined.
static bool ToFloat(const nlohmann::json& v, float& out) {
    const auto d = JsonNumber(v, -FLT_MAX, FLT_MAX);
    if (!d) return false;
    out = static_cast<float>(*d);
    return true;
}

void RefResolver::RunFixups() {
    // Taken out first: a fixup that defers another adds to the emptied member, not to the list
    // being walked, and the new one waits for the next call.
    auto list = std::move(fixups_);
    fixups_.clear();
    for (auto& f : list) f();
}

// Settings that aren't an object count as having no keys. The reads depend on this check, since
// the const j_[key] must not be used with a missing key.
bool SettingsReader::Has(const char* key) const { return j_.is_object() && j_.contains(key); }

void SettingsReader::Complain(const char* key, const char* want) const {
    if (log_) log_->Error(std::string("setting '") + key + "' is not " + want + "; using its default");
}

float SettingsReader::Float(const char* key, float def) const {
    if (!Has(key)) return def;
    const auto& v = j_[key];
    float out = def;
    if (!ToFloat(v, out)) return Complain(key, "a number"), def;
    return out;
}

int SettingsReader::Int(const char* key, int def) const {
    if (!Has(key)) return def;
    const auto& v = j_[key];
    const std::optional<int> out = JsonInt(v, INT_MIN, INT_MAX);
    if (!out) return Complain(key, "a whole number"), def;
    return *out;
}

bool SettingsReader::Bool(const char* key, bool def) const {
    if (!Has(key)) return def;
    const auto& v = j_[key];
    if (v.is_boolean()) return v.get<bool>();
    // Numbers are accepted too: 0 is false, the rest true.
    if (v.is_number()) return v.get<double>() != 0;
    return Complain(key, "a boolean"), def;
}

std::string SettingsReader::String(const char* key, const std::string& def) const {
    if (!Has(key)) return def;
    const auto& v = j_[key];
    if (!v.is_string()) return Complain(key, "a text"), def;
    return v.get<std::string>();
}

std::vector<std::string> SettingsReader::Strings(const char* key) const {
    std::vector<std::string> out;
    if (!Has(key)) return out;
    const auto& v = j_[key];
    if (!v.is_array()) return Complain(key, "a list of texts"), out;
    // Entries of another kind are skipped without a message, so the result can be shorter than the
    // list and its positions can shift.
    for (const auto& e : v)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

std::vector<float> SettingsReader::Floats(const char* key) const {
    std::vector<float> out;
    if (!Has(key)) return out;
    const auto& v = j_[key];
    if (!v.is_array()) return Complain(key, "a list of numbers"), out;
    for (const auto& e : v)
        if (float f = 0; ToFloat(e, f)) out.push_back(f);
    return out;
}

static bool ToVec(const nlohmann::json& v, Vec3& out) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return false;
    // [1, 2] becomes (1, 2, 0); out is written only when each entry converts.
    float c[3] = {0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i)
        if (!ToFloat(v[i], c[i])) return false;
    out = {c[0], c[1], c[2]};
    return true;
}

Vec3 SettingsReader::Vector(const char* key, Vec3 def) const {
    if (!Has(key)) return def;
    Vec3 out;
    if (!ToVec(j_[key], out)) return Complain(key, "a vector"), def;
    return out;
}

std::vector<Vec3> SettingsReader::Vectors(const char* key) const {
    std::vector<Vec3> out;
    if (!Has(key)) return out;
    const auto& v = j_[key];
    if (!v.is_array()) return Complain(key, "a list of vectors"), out;
    for (const auto& e : v) {
        Vec3 p;
        // Unlike in Floats, one bad entry empties the whole result.
        if (!ToVec(e, p)) return Complain(key, "a list of vectors"), std::vector<Vec3>{};
        out.push_back(p);
    }
    return out;
}

Color SettingsReader::Colour(const char* key, Color def) const {
    if (!Has(key)) return def;
    const auto& v = j_[key];
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // The length check is needed because sscanf ignores text after the last match. "#80FF00"
        // gives 128/255, 1 and 0 with alpha 1.
        const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
                        (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
        if (!ok) return Complain(key, "a colour"), def;
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i)
            if (!ToFloat(v[i], c[i])) return Complain(key, "a colour"), def;
        return {c[0], c[1], c[2], c[3]};
    }
    return Complain(key, "a colour"), def;
}

void SettingsReader::DeferRef(const char* key, bool logMissing, std::function<void(GameObject*)> bind) const {
    if (!resolver_ || !Has(key)) return;
    Log* log = logMissing ? log_ : nullptr;
    // The closure may run after this reader is gone, so the reference and key are copied. The
    // resolver and log are plain pointers and must live until RunFixups. bind is called with
    // nullptr as well when no object is found; a null reference, which SetRef writes for a target
    // outside the tree, isn't logged.
    resolver_->Defer([res = resolver_, ref = j_[key], bind = std::move(bind), log, k = std::string(key)] {
        GameObject* go = res->ResolveObject(ref);
        bind(go);
        if (!go && log && !ref.is_null()) log->Error("reference '" + k + "' names no object: " + ref.dump());
    });
}

void SettingsReader::ObjectRef(const char* key, Handle<GameObject>& out) const {
    // out is held by reference and must stay in place until the fixups run.
    DeferRef(key, /*logMissing=*/true, [&out](GameObject* go) { out = go; });
}

void SettingsWriter::Set(const char* key, nlohmann::json v) { j_[key] = std::move(v); }
void SettingsWriter::Set(const char* key, const std::vector<std::string>& v) { j_[key] = v; }
void SettingsWriter::SetBool(const char* key, bool v) { j_[key] = v; }
void SettingsWriter::SetFloat(const char* key, double v) { j_[key] = v; }
void SettingsWriter::SetSigned(const char* key, int64_t v) { j_[key] = v; }
void SettingsWriter::SetUnsigned(const char* key, uint64_t v) { j_[key] = v; }
void SettingsWriter::SetText(const char* key, std::string_view v) { j_[key] = std::string(v); }
void SettingsWriter::SetVector(const char* key, Vec3 v) { j_[key] = {v.x, v.y, v.z}; }
void SettingsWriter::SetColour(const char* key, Color c) { j_[key] = {c.r, c.g, c.b, c.a}; }

void SettingsWriter::SetVectors(const char* key, const std::vector<Vec3>& vs) {
    // Starts as an array so that an empty list gives [] and not null.
    auto arr = nlohmann::json::array();
    for (auto& v : vs) arr.push_back({v.x, v.y, v.z});
    j_[key] = std::move(arr);
}

nlohmann::json SettingsWriter::PathOf(const GameObject* root, const GameObject* target) {
    // The walk below ends only at root, so a target outside its tree has to be turned away here.
    // For C under B under root the path is "B/C".
    if (!target || !target->IsDescendantOf(root)) return nullptr;
    std::string path;
    for (const GameObject* g = target; g != root; g = g->Parent())
        path = path.empty() ? g->Name() : g->Name() + "/" + path;
    return {{"ref", path}};
}

void SettingsWriter::SetRef(const char* key, const GameObject* target) { j_[key] = PathOf(root_, target); }

}  // namespace platform
