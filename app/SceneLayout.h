#pragma once
// Where a scene's objects sit and how they look, read from the "layout" and "colors" sections
// of the scene's settings file. An entry is keyed by the object's path from its scene root
// ("Canvas/GamePlayPanel/LevelText", "TutorialHand") and may set any of:
//   "anchor": [x, y]    the anchor point in the parent, 0 to 1 ("stretch": true fills it)
//   "pos": [x, y]       anchored position, design pixels
//   "size": [w, h]      size: design pixels for the interface, world units for sprites
//   "fontSize": n       text size, design pixels
//   "color": c          a palette name from "colors", "#RRGGBB[AA]" or [r, g, b, a]
//   "sortingOrder": n   draw order of world objects
//   "width": w          line width, world units
// The scene code is the one home of every place, size and look, and the built-in palette of
// every colour; the settings file holds only what differs from them (a missing entry or key
// keeps the code's value, and a file entry that repeats it is reported by Repeats, so the two
// never drift apart unseen). To add an object: create it in its part's builder
// (GameSceneParts.h) with its values there; to move one without a rebuild: give it an entry.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {
class GameObject;
class Log;
}  // namespace platform

// Defaults of an interface node, given by the scene code.
struct Place {
    platform::Vec2 anchor{0.5f, 0.5f};
    platform::Vec2 pos{0, 0};
    platform::Vec2 size{0, 0};
    bool stretch = false;
};

class SceneLayout {
public:
    // `settings` is the whole settings file of the scene; it must outlive the layout.
    SceneLayout(const nlohmann::json& settings, platform::Log* log);

    // The entry of an object path ("" parts skipped), or an empty object.
    const nlohmann::json& Entry(const std::string& path) const;
    static std::string PathOf(const platform::GameObject* go);

    Place PlaceOf(const std::string& path, Place def) const;
    platform::Color ColorOf(const std::string& path, const char* defPaletteName) const;
    platform::Color ColorOf(const std::string& path, platform::Color def) const;
    int IntOf(const std::string& path, const char* key, int def) const;
    float FloatOf(const std::string& path, const char* key, float def) const;
    platform::Vec2 SizeOf(const std::string& path, platform::Vec2 def) const;

    // A palette colour by name; unknown names are logged and read as the built-in palette's.
    platform::Color Palette(const std::string& name) const;

    // Layout entries no object asked for so far: a misspelt path or a removed object.
    std::vector<std::string> Unused() const;
    // Values of the file asked for so far that equal the code's own ("<path> <key>", or
    // "colors <name>" for the palette).
    std::vector<std::string> Repeats() const;

private:
    void Repeat(const std::string& where, const char* key) const;
    platform::Color Resolve(const nlohmann::json& v, const std::string& where, platform::Color def) const;
    const nlohmann::json& settings_;
    platform::Log* log_;
    mutable std::set<std::string> asked_;
    mutable std::set<std::string> repeats_;
};
