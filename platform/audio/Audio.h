#pragma once
// Audio: clips (AudioClip.h), the mixer with groups and exposed dB parameters (AudioMixer.h),
// sources as components (AudioSource.h), and the Audio service that owns the backend.
//
// Sources reach the service through engine().Service<Audio>(); it starts with the headless
// backend (game clock, no sound) and the desktop build swaps in a real one with SetBackend
// before the first scene loads. In the poll step of every frame the service polls the backend
// and pushes each source's gain (volume x mixer group gain) to it.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace platform {

// Plays sources. Implemented headless (HeadlessAudioBackend.h) and over SDL_mixer.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts the source's clip from the beginning; a source without a clip does not play.
    virtual void Play(AudioSource&) = 0;
    // Plays `clip` over the source's own clip at the source's gain x volumeScale.
    virtual void PlayOneShot(AudioSource&, const AudioClipRef& clip, float volumeScale) = 0;
    virtual void Stop(AudioSource&) = 0;
    virtual void Pause(AudioSource&) = 0;
    virtual bool IsPlaying(const AudioSource&) const = 0;
    // Seconds into the source's clip; 0 when stopped.
    virtual float Time(const AudioSource&) const = 0;
    virtual void SetGain(AudioSource&, float gain) = 0;
    virtual void Poll() {}
};

class Audio : public EngineService {
public:
    explicit Audio(Engine& engine);
    ~Audio() override;

    // Replaces the backend; whatever the old one was playing stops. Null is ignored.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend() { return *backend_; }
    const AudioBackend& Backend() const { return *backend_; }

    // Sources register when they wake, so their gains follow the mixer.
    void Register(AudioSource& source);
    void OnPoll() override;

private:
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Handle<AudioSource>> sources_;
};

// Registers "AudioSource" with the engine's component types.
void RegisterAudioComponents(Engine& engine);

}  // namespace platform
