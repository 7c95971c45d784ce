/*
 * Turns component events and calls into requests to the Audio service's current backend, which
 * holds the playback state; the source itself keeps settings and a counter. Awake registers it for
 * the gain pushes of each poll. Starting a sound goes through Service, while stopping and querying
 * go through FindService and cope with a null result.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Settings.h"

namespace platform {

float AudioSource::EffectiveGain() const {
    const float v = std::clamp(volume, 0.f, 1.f);  // NaN falls through clamp; treat it as silent
    const float own = v == v ? v : 0.f;
    return own * (outputAudioMixerGroup ? outputAudioMixerGroup->EffectiveGain() : 1.f);
}

void AudioSource::Play() {
    // Counted before the enabled check, so refused calls are included.
    ++playCount;
    if (!IsActiveAndEnabled()) {
        engine().log().Warning("Can not play a disabled audio source '" + gameObject().Name() + "'");
        return;
    }
    auto& backend = engine().Service<Audio>().Backend();
    // The gain goes first, so the clip does not start at an outdated level and wait for the next
    // poll to correct it.
    backend.SetGain(*this, EffectiveGain());
    backend.Play(*this);
}

void AudioSource::PlayOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!IsActiveAndEnabled()) {
        engine().log().Warning("Can not play a disabled audio source '" + gameObject().Name() + "'");
        return;
    }
    auto& backend = engine().Service<Audio>().Backend();
    backend.SetGain(*this, EffectiveGain());
    // A negative scale becomes 0, so the one-shot still runs but is silent.
    backend.PlayOneShot(*this, oneShot, std::max(volumeScale, 0.f));
}

void AudioSource::Stop() {
    // Teardown may run after the service is gone or before it was ever made: nothing plays then.
    if (Audio* a = engine().FindService<Audio>()) a->Backend().Stop(*this);
}

void AudioSource::Pause() {
    if (Audio* a = engine().FindService<Audio>()) a->Backend().Pause(*this);
}

bool AudioSource::IsPlaying() const {
    Audio* a = engine().FindService<Audio>();
    return a && a->Backend().IsPlaying(*this);
}

float AudioSource::time() const {
    Audio* a = engine().FindService<Audio>();
    return a ? a->Backend().Time(*this) : 0.f;
}

void AudioSource::LoadSettings(const SettingsReader& s) {
    clipPath = s.String("clip", clipPath);
    loop = s.Bool("loop", loop);
    playOnAwake = s.Bool("playOnAwake", playOnAwake);
    volume = std::clamp(s.Float("volume", volume), 0.f, 1.f);
    outputGroupName = s.String("output", outputGroupName);
}

void AudioSource::SaveSettings(SettingsWriter& w) const {
    // An explicit path wins; a clip assigned in code without one is saved under its own name. The
    // output group below follows the same rule.
    w.Set("clip", clipPath.empty() && clip ? clip->name : clipPath);
    w.Set("loop", loop);
    w.Set("playOnAwake", playOnAwake);
    w.Set("volume", volume);
    w.Set("output", outputGroupName.empty() && outputAudioMixerGroup ? outputAudioMixerGroup->name : outputGroupName);
}

void AudioSource::Awake() { engine().Service<Audio>().Register(*this); }

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace platform
