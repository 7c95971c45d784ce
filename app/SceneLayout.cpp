#include "app/SceneLayout.h"

#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

using namespace platform;
using json = nlohmann::json;

namespace {
const json& Member(const json& j, const char* key) {
    static const json empty = json::object();
    return j.is_object() && j.contains(key) ? j[key] : empty;
}

bool ReadVec2(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

// The palette the art was drawn for; the settings file may retune any of it.
const std::map<std::string, Color>& BuiltInPalette() {
    static const std::map<std::string, Color> palette = {
        {"ink", {0.169f, 0.176f, 0.259f, 1}},
        {"background", {1, 0.973f, 0.925f, 1}},
        {"backdrop", {0.169f, 0.176f, 0.259f, 0.45f}},
        {"success", {0.024f, 0.839f, 0.627f, 1}},
        {"coral", {1, 0.42f, 0.42f, 1}},
        {"teal", {0.306f, 0.804f, 0.769f, 1}},
        {"stroke", {0.227f, 0.525f, 1, 1}},
        {"yellow", {1, 0.82f, 0.4f, 1}},
        {"white", {1, 1, 1, 1}},
    };
    return palette;
}
}  // namespace

SceneLayout::SceneLayout(const json& settings, Log* log) : settings_(settings), log_(log) {
    // A section of another shape is read as empty: every object keeps the scene code's values.
    for (const char* section : {"layout", "colors"})
        if (settings_.is_object() && settings_.contains(section) && !settings_[section].is_object() && log_)
            log_->Error(std::string("setting '") + section + "' is not an object; using its defaults");
}

const json& SceneLayout::Entry(const std::string& path) const {
    static const json empty = json::object();
    const bool first = asked_.insert(path).second;
    const json& e = Member(Member(settings_, "layout"), path.c_str());
    if (e.is_object()) return e;
    if (first && log_) log_->Error("layout of " + path + " is not an object; using its defaults");
    return empty;
}

std::vector<std::string> SceneLayout::Unused() const {
    std::vector<std::string> out;
    const json& entries = Member(settings_, "layout");
    if (!entries.is_object()) return out;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (!asked_.contains(it.key())) out.push_back(it.key());
    return out;
}

std::string SceneLayout::PathOf(const GameObject* go) {
    std::string path;
    for (; go; go = go->Parent()) path = path.empty() ? go->Name() : go->Name() + "/" + path;
    return path;
}

Place SceneLayout::PlaceOf(const std::string& path, Place def) const {
    const json& e = Entry(path);
    if (e.empty()) return def;
    Place p = def;
    auto vec = [&](const char* key, Vec2& out) {
        if (e.contains(key) && !ReadVec2(e[key], out) && log_)
            log_->Warning("layout of " + path + ": \"" + key + "\" is not [x, y]");
    };
    vec("anchor", p.anchor);
    vec("pos", p.pos);
    vec("size", p.size);
    if (e.contains("stretch") && e["stretch"].is_boolean()) p.stretch = e["stretch"].get<bool>();
    return p;
}

Color SceneLayout::Palette(const std::string& name) const {
    const auto& builtIn = BuiltInPalette();
    const auto it = builtIn.find(name);
    const Color def = it != builtIn.end() ? it->second : Color{};
    if (it == builtIn.end() && !Member(settings_, "colors").contains(name) && log_)
        log_->Warning("unknown palette colour: " + name);
    return SettingsReader(Member(settings_, "colors"), nullptr, log_).Colour(name.c_str(), def);
}

Color SceneLayout::Resolve(const json& v, const std::string& where, Color def) const {
    if (v.is_string() && !v.get<std::string>().starts_with("#")) return Palette(v.get<std::string>());
    const json wrapped = {{where, v}};
    return SettingsReader(wrapped, nullptr, log_).Colour(where.c_str(), def);
}

Color SceneLayout::ColorOf(const std::string& path, const char* defPaletteName) const {
    const json& e = Entry(path);
    return e.contains("color") ? Resolve(e["color"], path, Palette(defPaletteName)) : Palette(defPaletteName);
}

Color SceneLayout::ColorOf(const std::string& path, Color def) const {
    const json& e = Entry(path);
    return e.contains("color") ? Resolve(e["color"], path, def) : def;
}

int SceneLayout::IntOf(const std::string& path, const char* key, int def) const {
    return SettingsReader(Entry(path), nullptr, log_).Int(key, def);
}

float SceneLayout::FloatOf(const std::string& path, const char* key, float def) const {
    return SettingsReader(Entry(path), nullptr, log_).Float(key, def);
}

Vec2 SceneLayout::SizeOf(const std::string& path, Vec2 def) const {
    const json& e = Entry(path);
    Vec2 out = def;
    if (e.contains("size") && !ReadVec2(e["size"], out) && log_)
        log_->Warning("layout of " + path + ": \"size\" is not [x, y]");
    return out;
}
