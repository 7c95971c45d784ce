/*
 * Reads the two sound settings from the store when enabled, keeps them as flags and applies each
 * as a mixer level. A toggle flips its flag, stores it, applies it and returns the new state for
 * the caller's icon. Effects take an idle source for each clip, so one does not cut off another,
 * while the drawing sound keeps to its own source.
 */
#include "shell/SoundManager.h"

#include "gameplay/GameKeys.h"
#include "platform/core/Engine.h"
#include "platform/store/Store.h"

using namespace platform;

SoundManager* SoundManager::Ins = nullptr;

void SoundManager::Awake() { Ins = this; }

void SoundManager::OnDestroy() {
    if (Ins == this) Ins = nullptr;
}

void SoundManager::OnEnable() {
    auto& store = engine().Service<Store>();
    // A key not stored yet reads as 1, so both settings start on; any value other than 1 means
    // off.
    IsMusicOn = store.GetInt(keys::IsMusicOn, 1) == 1;
    IsSFXOn = store.GetInt(keys::IsSFXOn, 1) == 1;
    ApplySFX();
    ApplyMusic();
}

void SoundManager::ApplyMusic() {
    // When on, music sits 10 below the effects' level of 0; when off, either goes down to -80
    // while its sources play on.
    if (mainMix) mainMix->SetFloat("MusicVol", IsMusicOn ? -10.f : -80.f);
}

void SoundManager::ApplySFX() {
    if (mainMix) mainMix->SetFloat("SFXVol", IsSFXOn ? 0.f : -80.f);
}

AudioSource* SoundManager::GetAudioSource() {
    for (auto& h : sfxSource)
        if (AudioSource* s = h.Get(); s && !s->IsPlaying()) return s;
    auto* s = gameObject().AddComponent<AudioSource>();
    s->playOnAwake = false;
    if (mainMix) {
        auto groups = mainMix->FindMatchingGroups("SFX");
        if (!groups.empty()) s->outputAudioMixerGroup = groups.front();
    }
    return s;
}

AudioSource* SoundManager::PlayAudioClip(int id, bool IsLoop) {
    AudioSource* s = GetAudioSource();
    // The source is fetched before the id is tested, so a bad id still returns a source, with no
    // clip started on it.
    if (id < 0 || id >= static_cast<int>(sfxClip.size())) {
        engine().log().Error("no effect clip " + std::to_string(id));
        return s;
    }
    s->clip = sfxClip[static_cast<size_t>(id)];
    s->loop = IsLoop;
    s->Play();
    return s;
}

void SoundManager::PlayButtonClip() { PlayAudioClip(0, false); }

void SoundManager::PlayDrawClip() {
    // Asked on every frame the finger moves; a sound already playing runs on.
    if (AudioSource* s = drawSource.Get(); s && !s->IsPlaying()) s->Play();
}

void SoundManager::StopDrawClip() {
    if (AudioSource* s = drawSource.Get()) s->Stop();
}

bool SoundManager::TurnOnOffMusic() {
    IsMusicOn = !IsMusicOn;
    engine().Service<Store>().SetInt(keys::IsMusicOn, IsMusicOn ? 1 : 0);
    ApplyMusic();
    return IsMusicOn;
}

bool SoundManager::TurnOnOffSFX() {
    IsSFXOn = !IsSFXOn;
    engine().Service<Store>().SetInt(keys::IsSFXOn, IsSFXOn ? 1 : 0);
    ApplySFX();
    return IsSFXOn;
}
