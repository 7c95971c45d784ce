/*
 * Plays audio sources through SDL_mixer channels. Open sets up the device and the channel table; a
 * source then gets a voice, made on first use by Get, which keeps one channel reserved in taken_,
 * while one-shots borrow unreserved channels until they end. ChunkFor converts a clip to the
 * device's format and caches the result. Voices and chunks are both keyed by raw address, so a
 * handle or weak pointer confirms that the object behind the address is still the same one. Poll
 * has to run regularly, because it gives back the channels of vanished sources and frees the
 * chunks of expired clips.
 */
#include "platform/backends/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/Log.h"

namespace platform {

// Channels are halted before their chunks are freed, and the chunks go before the mixer closes.
SdlAudioBackend::~SdlAudioBackend() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
}

// Starts SDL's audio subsystem only if it is not running yet, then the mixer. open_ is set last,
// so after a failure Play, PlayOneShot and SetGain return at once.
bool SdlAudioBackend::Open() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine_.log().Warning(std::string("no audio: ") + SDL_GetError());
        return false;
    }
#ifdef __EMSCRIPTEN__
    // Web Audio takes floats: mixed as floats, each audio callback converts nothing.
    constexpr Uint16 kFormat = AUDIO_F32SYS;
#else
    constexpr Uint16 kFormat = AUDIO_S16SYS;
#endif
    // 1024 sample frames at 44100 Hz make about 23 ms of sound per buffer.
    if (Mix_OpenAudio(44100, kFormat, 2, 1024) != 0) {
        engine_.log().Warning(std::string("no audio device: ") + Mix_GetError());
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The device may run at other settings than those requested, so clips are converted to what
    // the mixer reports here.
    Mix_QuerySpec(&freq, &format, &channels);
    deviceRate_ = freq;
    deviceFormat_ = format;
    deviceChannels_ = channels;
    Mix_AllocateChannels(16);
    // Must stay as long as the mixer's channel list: FreeChannel takes its size as the number of
    // channels.
    taken_.assign(16, false);
    open_ = true;
    return true;
}

// Gains above 1 are capped: 0.5 gives 64, while 1 and 2 both give 128.
int SdlAudioBackend::ToMixVolume(float gain) {
    if (!(gain > 0)) return 0;  // NaN too
    return static_cast<int>(std::lround(std::min(gain, 1.f) * MIX_MAX_VOLUME));
}

// Gives nullptr for a clip without samples or with an invalid layout, and when conversion fails.
// chunks_ owns the result; callers only borrow the pointer.
Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClipRef& clip) {
    if (!clip || clip->samples.empty() || clip->channels <= 0 || clip->sampleRate <= 0) return nullptr;
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        Mix_FreeChunk(it->second.chunk);  // a new clip at a recycled address
        chunks_.erase(it);
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels), clip->sampleRate, deviceFormat_,
                          static_cast<Uint8>(deviceChannels_), deviceRate_) < 0) {
        engine_.log().Error("clip '" + clip->name + "' cannot be converted for the device: " + SDL_GetError());
        return nullptr;
    }
    const size_t bytes = clip->samples.size() * sizeof(int16_t);
    cvt.len = static_cast<int>(bytes);
    // Conversion happens in place, so the buffer needs room for its largest stage: 1000 bytes of
    // mono that become stereo need at least 2000. SDL_malloc matches the way Mix_FreeChunk
    // releases the samples.
    Uint8* buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1))));
    if (!buf) return nullptr;
    std::memcpy(buf, clip->samples.data(), bytes);
    cvt.buf = buf;
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(buf);
        engine_.log().Error("clip '" + clip->name + "' could not be converted: " + SDL_GetError());
        return nullptr;
    }
    // len_cvt is filled in by the conversion, so without one the original length counts.
    const Uint32 len = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(buf, len);
    if (!chunk) {
        SDL_free(buf);
        return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the samples too
    chunks_[clip.get()] = Chunk{clip, chunk};
    return chunk;
}

// Finds a channel that is neither reserved nor in use. With all 16 busy the table doubles to 32
// and channel 16, the first new one, is returned. The caller must reserve it or start a sound on
// it before asking again, or the same number may come back.
int SdlAudioBackend::FreeChannel() {
    const int n = static_cast<int>(taken_.size());
    for (int i = 0; i < n; ++i)
        if (!taken_[static_cast<size_t>(i)] && !Mix_Playing(i) && !Mix_Paused(i)) return i;
    // All busy: grow, so a sound is never cut for another.
    const int grown = n * 2;
    Mix_AllocateChannels(grown);
    taken_.resize(static_cast<size_t>(grown), false);
    return n;
}

// A channel may have moved on to another sound since its number was noted, so it must still hold
// the expected chunk. Paused channels count as sounding.
bool SdlAudioBackend::Sounding(int channel, Mix_Chunk* chunk) const {
    return channel >= 0 && chunk && Mix_GetChunk(channel) == chunk && (Mix_Playing(channel) || Mix_Paused(channel));
}

// Finds or creates the source's voice and makes sure it has a reserved channel, even if nothing is
// played yet. The reference stays good while other voices are added, since map nodes do not move.
SdlAudioBackend::Voice& SdlAudioBackend::Get(AudioSource& s) {
    Voice& v = voices_[&s];
    if (v.source.Get() != &s) {
        // New, or a new source at a recycled address.
        if (v.channel >= 0) {
            Mix_HaltChannel(v.channel);
            taken_[static_cast<size_t>(v.channel)] = false;
        }
        v = Voice{};
        v.source = Handle<AudioSource>(&s);
    }
    if (v.channel < 0) {
        v.channel = FreeChannel();
        taken_[static_cast<size_t>(v.channel)] = true;
    }
    return v;
}

// Restarts from the beginning, even after Pause. The old sound is halted first, so a missing or
// unusable clip leaves the source silent.
void SdlAudioBackend::Play(AudioSource& s) {
    if (!open_) return;
    Voice& v = Get(s);
    Mix_HaltChannel(v.channel);
    v.chunk = nullptr;
    v.paused = false;
    Mix_Chunk* chunk = ChunkFor(s.clip);
    if (!chunk) return;
    Mix_Volume(v.channel, ToMixVolume(v.gain));
    if (Mix_PlayChannel(v.channel, chunk, s.loop ? -1 : 0) < 0) {
        engine_.log().Warning(std::string("a sound could not start: ") + Mix_GetError());
        return;
    }
    v.chunk = chunk;
    v.startedAt = SDL_GetTicks64();
    v.length = s.clip->length;
}

// Get comes before FreeChannel, so the source's own channel is already reserved and cannot be
// picked for the one-shot. The one-shot's channel is not marked in taken_; its playing sound keeps
// it occupied.
void SdlAudioBackend::PlayOneShot(AudioSource& s, const AudioClipRef& clip, float volumeScale) {
    if (!open_) return;
    Voice& v = Get(s);
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    const int ch = FreeChannel();
    Mix_Volume(ch, ToMixVolume(v.gain * volumeScale));
    if (Mix_PlayChannel(ch, chunk, 0) < 0) return;
    v.oneShots.push_back({ch, chunk, volumeScale});
}

// Silences the clip and its one-shots but keeps the voice, its gain and its reserved channel for
// the next Play.
void SdlAudioBackend::Stop(AudioSource& s) {
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.source.Get() != &s) return;
    Voice& v = it->second;
    if (v.channel >= 0) Mix_HaltChannel(v.channel);
    for (const auto& o : v.oneShots)
        if (Sounding(o.channel, o.chunk)) Mix_HaltChannel(o.channel);
    v.oneShots.clear();
    v.chunk = nullptr;
    v.paused = false;
}

// Only the main clip can be held; one-shots are cut off and forgotten. pausedAt freezes what Time
// reports.
void SdlAudioBackend::Pause(AudioSource& s) {
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.source.Get() != &s) return;
    Voice& v = it->second;
    for (const auto& o : v.oneShots)
        if (Sounding(o.channel, o.chunk)) Mix_HaltChannel(o.channel);
    v.oneShots.clear();
    if (!v.paused && Sounding(v.channel, v.chunk)) {
        Mix_Pause(v.channel);
        v.paused = true;
        v.pausedAt = SDL_GetTicks64();
    }
}

// A paused clip does not count, but a one-shot started after the pause does.
bool SdlAudioBackend::IsPlaying(const AudioSource& s) const {
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.source.Get() != &s) return false;
    const Voice& v = it->second;
    if (!v.paused && Sounding(v.channel, v.chunk)) return true;
    return std::any_of(v.oneShots.begin(), v.oneShots.end(),
                       [this](const OneShot& o) { return Sounding(o.channel, o.chunk); });
}

// Seconds into the clip, worked out from the clock instead of the mixer's position. A 2 s clip
// started 5 s ago reports 1 s, because the elapsed time wraps at the clip's length.
float SdlAudioBackend::Time(const AudioSource& s) const {
    auto it = voices_.find(&s);
    if (it == voices_.end() || it->second.source.Get() != &s) return 0;
    const Voice& v = it->second;
    if (!Sounding(v.channel, v.chunk)) return 0;
    const std::uint64_t now = v.paused ? v.pausedAt : SDL_GetTicks64();
    float t = static_cast<float>(now - v.startedAt) / 1000.f;
    if (v.length > 0) t = std::fmod(t, v.length);
    return t;
}

// The gain is stored as well as applied, so later sounds start with it. Running one-shots keep
// their own scale: gain 0.5 with scale 0.5 gives volume 32.
void SdlAudioBackend::SetGain(AudioSource& s, float gain) {
    if (!open_) return;
    Voice& v = Get(s);
    v.gain = gain;
    Mix_Volume(v.channel, ToMixVolume(gain));
    for (const auto& o : v.oneShots)
        if (Sounding(o.channel, o.chunk)) Mix_Volume(o.channel, ToMixVolume(gain * o.volumeScale));
}

// Voices are handled before chunks, so a chunk that only a vanished source was playing can be
// freed in the same pass.
void SdlAudioBackend::Poll() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.source) {
            // The source is gone: silence it and give its channels back.
            if (v.channel >= 0) {
                if (Sounding(v.channel, v.chunk)) Mix_HaltChannel(v.channel);
                taken_[static_cast<size_t>(v.channel)] = false;
            }
            for (const auto& o : v.oneShots)
                if (Sounding(o.channel, o.chunk)) Mix_HaltChannel(o.channel);
            it = voices_.erase(it);
            continue;
        }
        std::erase_if(v.oneShots, [this](const OneShot& o) { return !Sounding(o.channel, o.chunk); });
        // Forgetting a finished chunk keeps the voice from holding a pointer that the sweep below
        // may free.
        if (v.chunk && !v.paused && !Sounding(v.channel, v.chunk)) v.chunk = nullptr;
        ++it;
    }
    // Chunks of clips nobody holds any more, and not sounding anywhere (the channels are asked
    // only about those: this runs every frame).
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (!it->second.clip.expired()) {
            ++it;
            continue;
        }
        bool busy = false;
        // The mixer remembers a channel's last chunk after it ends, so a match matters only while
        // the channel is active.
        for (int i = 0; i < static_cast<int>(taken_.size()) && !busy; ++i)
            busy = Mix_GetChunk(i) == it->second.chunk && (Mix_Playing(i) || Mix_Paused(i));
        if (!busy) {
            Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
