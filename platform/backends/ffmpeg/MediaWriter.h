#pragma once
// Writing media with FFmpeg, for generated sample media and test fixtures: MP4 clips from RGBA
// frames (MPEG-4 video, which every FFmpeg build decodes) and JPEG pictures.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/Texture.h"

namespace platform {

class Mp4Writer {
public:
    // Opens `file` for a clip of `width` x `height` (even numbers) at `fps` frames a second.
    // Null, with the reason in `error`, when the encoder or the file cannot be opened.
    static std::unique_ptr<Mp4Writer> Create(const std::filesystem::path& file, int width, int height, int fps,
                                             std::string* error = nullptr);
    ~Mp4Writer();
    // Appends one frame of RGBA pixels (width*height*4 bytes, row 0 at the top).
    bool AddFrame(const uint8_t* rgba);
    // Flushes the encoder and writes the file's index; false when writing failed.
    bool Finish();

private:
    struct Impl;
    explicit Mp4Writer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Writes a decoded texture as a baseline JPEG (alpha dropped). False when encoding or writing fails.
bool WriteJpeg(const std::filesystem::path& file, const Texture& tex, int quality = 90, std::string* error = nullptr);

}  // namespace platform
