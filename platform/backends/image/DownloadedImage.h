#pragma once
// Pictures that come from outside (downloads): PNG or JPEG bytes decoded through SDL_image
// (libpng, libjpeg). The header is read first and the picture is refused before any decoding
// when it is not PNG or JPEG, or when its size is over the limits, so a small file that claims
// a huge picture never reaches the decoder. The result is opaque: the alpha channel is dropped.
// Safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/assets/Texture.h"

namespace platform {

struct ImageLimits {
    int maxSide = 4096;                  // pixels, each side
    int64_t maxPixels = 2048LL * 2048;   // width * height
    size_t maxBytes = 8u * 1024 * 1024;  // encoded size
};

enum class ImageKind { Unknown, Png, Jpeg };

// The kind and size from the header alone. False when the header is not a PNG or JPEG one or is
// cut short.
bool PeekImageSize(std::string_view bytes, ImageKind& kind, int& width, int& height);

// Decodes `bytes` into `out` (size, RGBA with alpha 255, version bumped). False, with the reason
// in `error` and `out` untouched, when the bytes are not a PNG or JPEG picture, are over the
// limits or are damaged.
bool DecodeDownloadedImage(std::string_view bytes, Texture& out, std::string* error = nullptr,
                           const ImageLimits& limits = {});

}  // namespace platform
