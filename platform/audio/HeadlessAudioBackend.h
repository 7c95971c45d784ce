#pragma once
// The backend without sound: it keeps each source's playing state on the engine's game clock.
// A clip started at t plays until t + its length, or for ever when the source loops; a clip
// of no length never plays. Gains are kept so tests can read what would be heard.
#include <map>
#include <vector>

#include "platform/audio/Audio.h"

namespace platform {

class HeadlessAudioBackend : public AudioBackend {
public:
    explicit HeadlessAudioBackend(Engine& engine) : engine_(engine) {}

    void Play(AudioSource& s) override;
    void PlayOneShot(AudioSource& s, const AudioClipRef& clip, float volumeScale) override;
    void Stop(AudioSource& s) override;
    void Pause(AudioSource& s) override;
    bool IsPlaying(const AudioSource& s) const override;
    float Time(const AudioSource& s) const override;
    void SetGain(AudioSource& s, float gain) override;
    void Poll() override;

    // The gain last set for the source (1 when never set).
    float Gain(const AudioSource& s) const;
    // Sources sounding now.
    int PlayingCount() const;
    // One-shots sounding now on the source, and the gain of each (source gain x volumeScale).
    std::vector<float> OneShotGains(const AudioSource& s) const;

private:
    struct OneShot {
        double end;
        float volumeScale;
    };
    struct Voice {
        Handle<AudioSource> source;
        AudioClipRef clip;  // null: the source's own clip is not sounding
        double start = 0;
        bool paused = false;
        double pausedAt = 0;  // seconds into the clip when paused
        float gain = 1;
        std::vector<OneShot> oneShots;
    };
    double Now() const { return engine_.time().time; }
    Voice* Find(const AudioSource& s);
    const Voice* Find(const AudioSource& s) const;
    Voice& Get(AudioSource& s);
    bool MainSounding(const Voice& v) const;

    Engine& engine_;
    std::map<const AudioSource*, Voice> voices_;
};

}  // namespace platform
