#pragma once
// The audio backend over SDL_mixer: every source plays on a channel of its own; one-shots take
// any free channel. Clips are converted to the device's format once and shared while the clip
// lives. The source's gain (volume x mixer group, from the Audio service every frame) becomes
// the channel volume, so a group at -80 dB is silent and one at 0 dB plays at full volume.
//
// When no audio device can be opened, Open returns false and the caller keeps the headless
// backend.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/audio/Audio.h"

struct Mix_Chunk;

namespace platform {

class SdlAudioBackend : public AudioBackend {
public:
    explicit SdlAudioBackend(Engine& engine) : engine_(engine) {}
    ~SdlAudioBackend() override;

    // Opens the default device (44.1 kHz stereo); false and a logged warning when none.
    bool Open();

    void Play(AudioSource& s) override;
    void PlayOneShot(AudioSource& s, const AudioClipRef& clip, float volumeScale) override;
    void Stop(AudioSource& s) override;
    void Pause(AudioSource& s) override;
    bool IsPlaying(const AudioSource& s) const override;
    float Time(const AudioSource& s) const override;
    void SetGain(AudioSource& s, float gain) override;
    void Poll() override;

    // SDL_mixer channel volume (0..128) for a gain (0..1).
    static int ToMixVolume(float gain);

private:
    struct Chunk {
        std::weak_ptr<AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    struct OneShot {
        int channel;
        Mix_Chunk* chunk;
        float volumeScale;
    };
    struct Voice {
        Handle<AudioSource> source;  // empty once the source is gone: its channel is freed
        int channel = -1;
        Mix_Chunk* chunk = nullptr;  // playing on `channel` (nullptr: nothing)
        float gain = 1;
        bool paused = false;
        std::uint64_t startedAt = 0;  // SDL ticks when the clip (re)started, less any paused time
        std::uint64_t pausedAt = 0;
        float length = 0;
        std::vector<OneShot> oneShots;
    };
    Mix_Chunk* ChunkFor(const AudioClipRef& clip);
    int FreeChannel();
    bool Sounding(int channel, Mix_Chunk* chunk) const;
    Voice& Get(AudioSource& s);

    Engine& engine_;
    bool open_ = false;
    int deviceRate_ = 44100;
    std::uint16_t deviceFormat_ = 0;  // an SDL audio format, set by Open
    int deviceChannels_ = 2;
    std::map<const AudioClip*, Chunk> chunks_;
    std::map<const AudioSource*, Voice> voices_;
    std::vector<bool> taken_;  // channels held by a source
};

}  // namespace platform
