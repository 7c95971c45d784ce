#pragma once
// A component that plays clips through the Audio service's backend.
//
//   Play         starts `clip` from its beginning (a paused clip starts over too); counted in
//                playCount. Does nothing but log a warning on a disabled or inactive source.
//   PlayOneShot  plays another clip over the source's own, at volume x volumeScale; Stop ends
//                it too. IsPlaying is true while either sounds.
//   Pause        halts the clip and keeps its position (time()); one-shots end.
//   OnEnable     plays when playOnAwake is set (so a scene's music starts with the scene);
//   OnDisable    stops.
//
// The heard gain is volume x the output group's gain; the service applies it every frame, so a
// mixer change silences a playing source without stopping it.
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;  // 0..1
    // The group's mixer must outlive the source; set `outputMixer` as well to keep it alive.
    AudioMixerGroup* outputAudioMixerGroup = nullptr;
    AudioMixerRef outputMixer;

    // Settings as strings, bound by the scene assembly: the clip's resource path
    // ("Sound/click") and the output group's name ("SFX").
    std::string clipPath;
    std::string outputGroupName;

    int playCount = 0;  // Play calls, for tests

    void Play();
    void Stop();
    void Pause();
    bool IsPlaying() const;
    // A null clip is ignored.
    void PlayOneShot(AudioClipRef oneShot, float volumeScale = 1);
    // Seconds into the clip; 0 when stopped.
    float time() const;
    // volume (clamped to 0..1) x the output group's effective gain.
    float EffectiveGain() const;

    void LoadSettings(const SettingsReader& s) override;
    void SaveSettings(SettingsWriter& w) const override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
