#pragma once
// A sound as loaded from disk: PCM16 samples, interleaved by channel. Headless runs may carry
// clips with a length and no samples. Clips are shared (AudioClipRef) by every source that
// plays them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Log;

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved; may be empty headless
};
using AudioClipRef = std::shared_ptr<AudioClip>;

// Reads a RIFF/WAVE file of 16-bit PCM. The clip's name is the file's stem. A missing,
// truncated or unsupported file: a logged error (when `log` is given) and nullptr.
AudioClipRef LoadWav(const std::filesystem::path& file, Log* log);

// Writes a clip as 16-bit PCM WAVE, replacing the file only once the whole file is written.
// False when the clip is malformed (no channels, no rate, samples not a whole number of
// frames) or the file cannot be written.
bool SaveWav(const std::filesystem::path& file, const AudioClip& clip);

}  // namespace platform
