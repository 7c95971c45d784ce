#pragma once
// Media made at test time by our own code: solid-colour RGBA clips, PNG and JPEG bytes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/assets/Texture.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/video/Video.h"

namespace media_fixtures {

// A w x h texture whose pixels are (r, g, b, a).
platform::Texture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// An MP4 clip of `frames` frames at `fps`; frame i is grey level (i * 40) % 256 with a red band.
bool WriteClip(const std::filesystem::path& file, int w, int h, int fps, int frames);
std::string PngBytes(const platform::Texture& tex);
std::string JpegBytes(const platform::Texture& tex);
std::string ReadFile(const std::filesystem::path& file);
// A fresh, empty folder under the system's temporary folder.
std::filesystem::path TempFolder(const std::string& name);

// Steps frames until `done`, giving worker threads (decoders) a millisecond of real time
// between frames; false when it is not done within `seconds` of real time.
bool StepUntilReal(platform::HeadlessDriver& d, const std::function<bool()>& done, double seconds = 10);
// Steps `frames` frames of a playing clip, each only once the decoder has the frame due, so the
// frames shown depend on the virtual clock alone.
void StepPaced(platform::HeadlessDriver& d, platform::VideoPlayer& player, int frames);

}  // namespace media_fixtures
