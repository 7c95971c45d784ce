/*
 * Answers where an object sits and how it looks by laying the settings file's entry for its path
 * over the defaults passed by the scene code. Lookups go through Entry, which records each path
 * asked for, and the readers record values that equal the default. Unused and Repeats report from
 * those two records, so they mean something only after the scene's objects have been built. The
 * records are mutable because the lookups are const.
 */
#include "app/SceneLayout.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"

using namespace platform;
using json = nlohmann::json;

namespace {
// Lookups can be chained without checks, since a missing key or a parent that is not an object
// gives the shared empty object. A member that exists is returned whatever its shape, so callers
// that need an object must test for it.
const json& Member(const json& j, const char* key) {
    static const json empty = json::object();
    return j.is_object() && j.contains(key) ? j[key] : empty;
}

// Writes `out` only on success, so a caller that preloads it with a default keeps that default
// when the value is malformed, such as [10] or [10, "a"].
bool ReadVec2(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

// The palette the art was drawn for, its one home; the settings file may retune any of it.
// "almost" is the words of a near miss: amber dark enough to read on the background;
// "refused" those of a wrong stroke, a coral as dark.
const json& BuiltInPalette() {
    static const json palette = {
        {"ink", "#2B2D42"},     {"background", "#FFF8EC"}, {"backdrop", "#2B2D4273"}, {"success", "#06D6A0"},
        {"coral", "#FF6B6B"},   {"amber", "#FF9F1C"},      {"teal", "#4ECDC4"},       {"stroke", "#3A86FF"},
        {"yellow", "#FFD166"},  {"purple", "#9B5DE5"},     {"white", "#FFFFFF"},      {"almost", "#C2570C"},
        {"refused", "#C8313F"},
    };
    return palette;
}

// Exact comparison is enough: file numbers are converted to float first, so 0.1 in the file equals
// 0.1f in the code.
bool Same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// Keeps a reference to the settings rather than a copy. `log` may be null, so every message here
// and below is guarded.
SceneLayout::SceneLayout(const json& settings, Log* log) : settings_(settings), log_(log) {
    // A section of another shape is read as empty: every object keeps the scene code's values.
    for (const char* section : {"layout", "colors"})
        if (settings_.is_object() && settings_.contains(section) && !settings_[section].is_object() && log_)
            log_->Error(std::string("setting '") + section + "' is not an object; using its defaults");
}

// Marks the path as asked for even when it has no entry. Place, colour and font size of one object
// all come through here, so `first` keeps a malformed entry from being logged several times.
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

// Walks up from the object and puts each parent's name in front: "LevelText",
// "GamePlayPanel/LevelText", "Canvas/GamePlayPanel/LevelText". The result depends on the current
// parent, so an object moved elsewhere gets a different path. Null gives an empty path.
std::string SceneLayout::PathOf(const GameObject* go) {
    std::string path;
    for (; go; go = go->Parent()) path = path.empty() ? go->Name() : go->Name() + "/" + path;
    return path;
}

Place SceneLayout::PlaceOf(const std::string& path, Place def) const {
    const json& e = Entry(path);
    if (e.empty()) return def;
    // Starts from the defaults and overrides key by key. With a default pos of {0, -90} and size
    // of {600, 80}, an entry with only "size": [600, 100] changes the height and leaves the
    // position alone.
    Place p = def;
    auto vec = [&](const char* key, Vec2& out) {
        if (e.contains(key) && !ReadVec2(e[key], out) && log_)
            log_->Warning("layout of " + path + ": \"" + key + "\" is not [x, y]");
    };
    vec("anchor", p.anchor);
    vec("pos", p.pos);
    vec("size", p.size);
    if (e.contains("stretch") && e["stretch"].is_boolean()) p.stretch = e["stretch"].get<bool>();
    if (e.contains("anchor") && Same(p.anchor, def.anchor)) Repeat(path, "anchor");
    if (e.contains("pos") && Same(p.pos, def.pos)) Repeat(path, "pos");
    if (e.contains("size") && Same(p.size, def.size)) Repeat(path, "size");
    if (e.contains("stretch") && p.stretch == def.stretch) Repeat(path, "stretch");
    return p;
}

// Resolves in two layers: the built-in colour becomes the default for reading the file's. A name
// found only in the file is accepted silently; one found in neither is logged and starts from a
// default Color.
Color SceneLayout::Palette(const std::string& name) const {
    const json& builtIn = BuiltInPalette();
    const json& file = Member(settings_, "colors");
    const bool known = builtIn.contains(name);
    const Color def = known ? SettingsReader(builtIn, nullptr, log_).Colour(name.c_str(), {}) : Color{};
    if (!known && !file.contains(name) && log_) log_->Warning("unknown palette colour: " + name);
    const Color c = SettingsReader(file, nullptr, log_).Colour(name.c_str(), def);
    if (known && file.contains(name) && c == def) Repeat("colors", name.c_str());
    return c;
}

// A text without a leading # is a palette name. Anything else is wrapped in a one-member object,
// because SettingsReader looks values up by key.
Color SceneLayout::Resolve(const json& v, const std::string& where, Color def) const {
    if (v.is_string() && !v.get<std::string>().starts_with("#")) return Palette(v.get<std::string>());
    const json wrapped = {{where, v}};
    return SettingsReader(wrapped, nullptr, log_).Colour(where.c_str(), def);
}

Color SceneLayout::ColorOf(const std::string& path, const char* defPaletteName) const {
    const json& e = Entry(path);
    if (!e.contains("color")) return Palette(defPaletteName);
    // Compares the palette name, not the colour: "ink" over a default of "ink" is recorded, but
    // its hex value is not. The overload below compares the resolved colours instead.
    if (e["color"] == defPaletteName) Repeat(path, "color");
    return Resolve(e["color"], path, Palette(defPaletteName));
}

Color SceneLayout::ColorOf(const std::string& path, Color def) const {
    const json& e = Entry(path);
    if (!e.contains("color")) return def;
    const Color c = Resolve(e["color"], path, def);
    if (c == def) Repeat(path, "color");
    return c;
}

int SceneLayout::IntOf(const std::string& path, const char* key, int def) const {
    const json& e = Entry(path);
    const int v = SettingsReader(e, nullptr, log_).Int(key, def);
    if (e.contains(key) && v == def) Repeat(path, key);
    return v;
}

float SceneLayout::FloatOf(const std::string& path, const char* key, float def) const {
    const json& e = Entry(path);
    const float v = SettingsReader(e, nullptr, log_).Float(key, def);
    if (e.contains(key) && v == def) Repeat(path, key);
    return v;
}

Vec2 SceneLayout::SizeOf(const std::string& path, Vec2 def) const {
    const json& e = Entry(path);
    Vec2 out = def;
    if (e.contains("size") && !ReadVec2(e["size"], out) && log_)
        log_->Warning("layout of " + path + ": \"size\" is not [x, y]");
    if (e.contains("size") && Same(out, def)) Repeat(path, "size");
    return out;
}

// The set merges repeated requests, so an object asked about twice yields one line such as
// "Canvas/Title fontSize".
void SceneLayout::Repeat(const std::string& where, const char* key) const { repeats_.insert(where + " " + key); }

std::vector<std::string> SceneLayout::Repeats() const { return {repeats_.begin(), repeats_.end()}; }
