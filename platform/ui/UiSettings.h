#pragma once
// Settings helpers shared by the widgets (internal to the ui room).
#include <cstddef>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace platform::ui_detail {

// An enum written by name. Absent: `current`. Unknown name: logged error and `fallback`.
template <class E, size_t N>
E ReadEnum(const SettingsReader& s, const char* key, const char* const (&names)[N], E current, E fallback, Log& log) {
    if (!s.Has(key)) return current;
    const std::string name = s.String(key, "");
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<E>(i);
    log.Error(std::string("setting '") + key + "' has the unknown value '" + name + "'; using " +
              names[static_cast<size_t>(fallback)]);
    return fallback;
}

inline Vec2 ReadVec2(const SettingsReader& s, const char* key, Vec2 def) { return s.Vector(key, {def.x, def.y}).XY(); }

}  // namespace platform::ui_detail
