#pragma once
// PNG files through libpng. The decoder is hardened for files from outside (downloads, damaged
// installs): a side above kMaxPngSide, a bad CRC, a truncated file or any other libpng error
// gives false and leaves the texture untouched; nothing is thrown.
//
// The app installs it with Assets::SetImageDecoder(DecodePng); tools and screenshots write
// with EncodePng.
#include <filesystem>

#include "platform/assets/Texture.h"

namespace platform {

inline constexpr int kMaxPngSide = 8192;  // pixels

// Reads `file` into `out` as 8-bit RGBA, row 0 at the top; sets width, height and rgba and
// bumps version. False when the file is missing, not a PNG, damaged or too large.
bool DecodePng(const std::filesystem::path& file, Texture& out);
// Writes `tex` (decoded RGBA) as an 8-bit RGBA PNG. False when the texture has no consistent
// pixels or the file cannot be written (a partial file is removed).
bool EncodePng(const std::filesystem::path& file, const Texture& tex);

}  // namespace platform
