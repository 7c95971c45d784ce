/*
 * Converts a cairo image surface into a texture of straight RGBA bytes, then passes it to the PNG
 * encoder and returns that encoder's result.
 */
#pragma once
// Cairo pictures written through the project's one PNG writer (platform/backends/png).
#include <cairo.h>

#include <cstdint>
#include <filesystem>

#include "platform/backends/png/PngDecoder.h"

namespace surfacepng {

// The surface's pixels as straight (not premultiplied) RGBA, row 0 at the top.
inline platform::Texture ToTexture(cairo_surface_t* s) {
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(s);
    platform::Texture t;
    t.width = cairo_image_surface_get_width(s);
    t.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const bool hasAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    t.rgba.reserve(static_cast<size_t>(t.width) * t.height * 4);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const unsigned a = hasAlpha ? p >> 24 : 255u;
            // Undoes the premultiplication with rounding: alpha 128 and colour 64 give (16320 +
            // 64) / 128 = 128. Zero alpha yields 0, which avoids a division by zero.
            auto straight = [a](unsigned c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
            t.rgba.push_back(straight((p >> 16) & 255));
            t.rgba.push_back(straight((p >> 8) & 255));
            t.rgba.push_back(straight(p & 255));
            t.rgba.push_back(static_cast<uint8_t>(a));
        }
    return t;
}

inline bool Write(cairo_surface_t* s, const std::filesystem::path& file) {
    return platform::EncodePng(file, ToTexture(s));
}

}  // namespace surfacepng
