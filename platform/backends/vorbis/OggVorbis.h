#pragma once
// Ogg Vorbis clips: the compressed form of the long sounds (the music), which the game decodes
// once into an AudioClip's PCM and SDL_mixer can also play directly.
#include <filesystem>

#include "platform/audio/AudioClip.h"

namespace platform {

class Log;

// Decodes a whole Ogg Vorbis file into 16-bit PCM. The clip's name is the file's stem. A
// missing, damaged or unsupported file: a logged error (when `log` is given) and nullptr.
AudioClipRef LoadOggVorbis(const std::filesystem::path& file, Log* log);

// The clip at `base` plus ".wav", else plus ".ogg" (the game's long sounds); neither: a
// logged error and nullptr.
AudioClipRef LoadSoundFile(const std::filesystem::path& base, Log* log);

// Encodes a clip at the given Vorbis quality (-0.1 to 1), replacing the file only once the
// whole file is written. False when the clip is malformed or the file cannot be written.
bool SaveOggVorbis(const std::filesystem::path& file, const AudioClip& clip, float quality = 0.3f);

}  // namespace platform
