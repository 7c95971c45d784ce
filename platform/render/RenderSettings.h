#pragma once
// Shared helpers of the render room's settings (internal).
#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace platform::render_settings {

// The shortest decimal that reads back as the same float, so saved prefabs stay readable.
double Tidy(float f);
nlohmann::json Point(Vec3 p);  // [x, y, z]
// "#RRGGBBAA" when every channel is a whole step of 1/255 (lossless), else [r, g, b, a].
nlohmann::json Colour(Color c);

}  // namespace platform::render_settings
