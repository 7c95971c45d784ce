#pragma once
// The game scene's audio: effects from a pool of sources, the drawing sound's own source, and
// the music and effects settings applied as mixer levels ("MusicVol", "SFXVol"), never by
// starting or stopping sources.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

class SoundManager : public platform::Component {
public:
    static SoundManager* Ins;  // the game scene's one instance (when to test it: app/GameSceneParts.h)

    platform::AudioMixerRef mainMix;
    bool IsMusicOn = true;
    bool IsSFXOn = true;
    platform::Handle<platform::AudioSource> musicSource;
    std::vector<platform::Handle<platform::AudioSource>> sfxSource;  // the pool, given by the scene
    std::vector<platform::AudioClipRef> sfxClip;                     // 0 click, 1 failed stroke, 2 won
    platform::Handle<platform::AudioSource> drawSource;

    // The pool's first idle source, or a new one on this object routed to "SFX".
    platform::AudioSource* GetAudioSource();
    platform::AudioSource* PlayAudioClip(int id, bool IsLoop);
    void PlayButtonClip();
    void PlayDrawClip();
    void StopDrawClip();
    bool TurnOnOffMusic();
    bool TurnOnOffSFX();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void ApplyMusic();
    void ApplySFX();
};
