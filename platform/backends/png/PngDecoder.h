#pragma once
// PNG files through libpng. The decoder is hardened for files from outside (downloads, damaged
// installs): a side above kMaxPngSide, a bad CRC, a truncated file or any other libpng error
// gives false and leaves the texture untouched; nothing is thrown.
//
// The app installs it with Assets::SetImageDecoder(DecodePng). Every PNG the project writes
// (screenshots, the tools' pictures) goes through the two encoders here, which write beside the
// target and rename, so a failed write never leaves a partial file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/Texture.h"

namespace platform {

inline constexpr int kMaxPngSide = 8192;  // pixels
// The largest picture we accept compresses far below this; a bigger file is not ours.
inline constexpr size_t kMaxPngFileBytes = size_t(kMaxPngSide) * kMaxPngSide * 4 + (1u << 20);

// Reads `file` into `out` as 8-bit RGBA, row 0 at the top; sets width, height and rgba and
// bumps version. False when the file is missing, not a PNG, damaged or too large.
bool DecodePng(const std::filesystem::path& file, Texture& out);
// The same for a file's bytes already in memory (the browser's picture worker gets them so).
bool DecodePngBytes(std::string bytes, Texture& out);
// Writes `tex` (decoded RGBA) as an 8-bit RGBA PNG. False when the texture has no consistent
// pixels or the file cannot be written.
bool EncodePng(const std::filesystem::path& file, const Texture& tex);
// Writes an opaque picture as an indexed PNG: `indices` holds width x height palette entries,
// row 0 at the top; at most 256 colours. False when the sizes disagree, an index is outside
// the palette or the file cannot be written.
bool EncodeIndexedPng(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::array<uint8_t, 3>>& palette, const std::vector<uint8_t>& indices);

}  // namespace platform
