/*
 * Relies on fmt's shortest round-trip digits, and gets the short double by parsing that text back.
 */
#include "platform/core/FloatText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace platform {

std::string FloatText(float f) { return fmt::format("{}", f); }

double ShortDouble(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    return std::strtod(FloatText(f).c_str(), nullptr);
}

}  // namespace platform
