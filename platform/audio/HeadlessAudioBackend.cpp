/*
 * Simulates playback from the clock alone: a Voice per source records when its clip started or
 * where it paused, plus the end time of each one-shot. Play, PlayOneShot and SetGain create the
 * voice through Get, while the other calls use Find and accept that there is none. Queries compare
 * times themselves, so they stay right between polls; Poll only discards what has ended.
 */
#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace platform {

// A voice kept for a destroyed source (whose address a new source may reuse) counts as absent.
HeadlessAudioBackend::Voice* HeadlessAudioBackend::Find(const AudioSource& s) {
    auto it = voices_.find(&s);
    return it == voices_.end() || it->second.source.Get() != &s ? nullptr : &it->second;
}

const HeadlessAudioBackend::Voice* HeadlessAudioBackend::Find(const AudioSource& s) const {
    auto it = voices_.find(&s);
    return it == voices_.end() || it->second.source.Get() != &s ? nullptr : &it->second;
}

HeadlessAudioBackend::Voice& HeadlessAudioBackend::Get(AudioSource& s) {
    if (Voice* v = Find(s)) return *v;
    Voice& v = voices_[&s];
    // Resets an entry left by a destroyed source at the same address, so its gain and one-shots do
    // not pass to the new one.
    v = Voice{};
    v.source = Handle<AudioSource>(&s);
    return v;
}

bool HeadlessAudioBackend::MainSounding(const Voice& v) const {
    if (!v.clip || v.paused || v.clip->length <= 0) return false;
    const AudioSource* s = v.source.Get();
    // The loop flag is read live: clear it 5 s into a looping 2 s clip and the clip counts as
    // finished at once.
    if (s && s->loop) return true;
    return Now() < v.start + v.clip->length;
}

void HeadlessAudioBackend::Play(AudioSource& s) {
    Voice& v = Get(s);
    v.paused = false;
    v.pausedAt = 0;
    // Without a playable clip this also ends the previous one; one-shots and gain are left alone.
    v.clip = s.clip && s.clip->length > 0 ? s.clip : nullptr;
    v.start = Now();
}

void HeadlessAudioBackend::PlayOneShot(AudioSource& s, const AudioClipRef& clip, float volumeScale) {
    if (!clip || clip->length <= 0) return;
    // The scale is stored apart from the source's gain, so later gain changes still reach a
    // one-shot already sounding.
    Get(s).oneShots.push_back({Now() + clip->length, volumeScale});
}

void HeadlessAudioBackend::Stop(AudioSource& s) {
    if (Voice* v = Find(s)) {
        v->clip = nullptr;
        v->paused = false;
        v->pausedAt = 0;
        v->oneShots.clear();
    }
}

void HeadlessAudioBackend::Pause(AudioSource& s) {
    Voice* v = Find(s);
    if (!v) return;
    v->oneShots.clear();
    if (!MainSounding(*v)) return;  // nothing to hold: a finished or stopped clip stays so
    // Read the position before setting paused, because Time returns pausedAt once that flag is on.
    v->pausedAt = Time(s);
    v->paused = true;
}

bool HeadlessAudioBackend::IsPlaying(const AudioSource& s) const {
    const Voice* v = Find(s);
    if (!v) return false;
    if (MainSounding(*v)) return true;
    const double now = Now();
    return std::any_of(v->oneShots.begin(), v->oneShots.end(), [now](const OneShot& o) { return now < o.end; });
}

float HeadlessAudioBackend::Time(const AudioSource& s) const {
    const Voice* v = Find(s);
    if (!v || !v->clip) return 0;
    if (v->paused) return static_cast<float>(v->pausedAt);
    if (!MainSounding(*v)) return 0;
    const double elapsed = Now() - v->start;
    // Wraps for looping clips: a 2 s clip started at 10 reads 1 s at time 15.
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(v->clip->length)));
}

// Creates the voice if needed, so a gain set before the first Play is kept.
void HeadlessAudioBackend::SetGain(AudioSource& s, float gain) { Get(s).gain = gain; }

float HeadlessAudioBackend::Gain(const AudioSource& s) const {
    const Voice* v = Find(s);
    return v ? v->gain : 1.f;
}

std::vector<float> HeadlessAudioBackend::OneShotGains(const AudioSource& s) const {
    std::vector<float> out;
    const Voice* v = Find(s);
    if (!v) return out;
    for (const OneShot& o : v->oneShots)
        if (Now() < o.end) out.push_back(v->gain * o.volumeScale);
    return out;
}

int HeadlessAudioBackend::PlayingCount() const {
    int n = 0;
    // A destroyed source yields a null handle, which never equals the key, so its leftover voice
    // is not counted.
    for (const auto& [key, v] : voices_)
        if (const AudioSource* s = v.source.Get(); s == key && IsPlaying(*s)) ++n;
    return n;
}

void HeadlessAudioBackend::Poll() {
    const double now = Now();
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.source) {
            it = voices_.erase(it);
            continue;
        }
        std::erase_if(v.oneShots, [now](const OneShot& o) { return now >= o.end; });
        // MainSounding is false for paused clips too, so they are excluded here to keep their
        // position.
        if (v.clip && !v.paused && !MainSounding(v)) v.clip = nullptr;  // finished
        ++it;
    }
}

}  // namespace platform
