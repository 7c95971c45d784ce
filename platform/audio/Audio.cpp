/*
 * Holds handles to registered sources and, at each poll, lets the backend advance before pushing
 * gains to it. Dead handles are erased between those two steps, so the gain loop can dereference
 * every entry it meets.
 */
#include "platform/audio/Audio.h"

#include "platform/audio/HeadlessAudioBackend.h"

namespace platform {

Audio::Audio(Engine& engine) : engine_(engine), backend_(std::make_unique<HeadlessAudioBackend>(engine)) {}

Audio::~Audio() = default;

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) {
        engine_.log().Warning("Audio: a null backend was ignored");
        return;
    }
    backend_ = std::move(backend);
}

void Audio::Register(AudioSource& source) {
    // A source already listed is skipped, so it gets one gain push per poll.
    for (auto& h : sources_)
        if (h == &source) return;
    sources_.emplace_back(&source);
}

void Audio::OnPoll() {
    backend_->Poll();
    std::erase_if(sources_, [](const Handle<AudioSource>& h) { return !h; });
    for (auto& h : sources_) backend_->SetGain(*h, h->EffectiveGain());
}

void RegisterAudioComponents(Engine& engine) { engine.componentTypes().Register<AudioSource>("AudioSource"); }

}  // namespace platform
