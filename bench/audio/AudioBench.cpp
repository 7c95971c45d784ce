// The audio work of one frame (gains pushed to every source) and loading an effect clip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/audio/Audio.h"
#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

// A frame with `n` playing sources routed through a two-level mixer.
static void BM_AudioFrame(benchmark::State& state) {
    HeadlessDriver d;
    auto mixer = std::make_shared<AudioMixer>();
    AudioMixerGroup* sfx = mixer->AddGroup("SFX");
    mixer->ExposeParameter("SFXVol", sfx);
    auto clip = std::make_shared<AudioClip>();
    clip->length = 1e6f;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = d.engine().CreateObject("s")->AddComponent<AudioSource>();
        s->clip = clip;
        s->outputAudioMixerGroup = sfx;
        s->Play();
    }
    Audio& audio = d.engine().Service<Audio>();
    float db = 0;
    for (auto _ : state) {
        mixer->SetFloat("SFXVol", db = db < -40 ? 0 : db - 1);
        audio.OnPoll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AudioFrame)->Arg(8)->Arg(64);

// Loading a one-second mono effect at 44.1 kHz.
static void BM_LoadWav(benchmark::State& state) {
    const auto file =
        std::filesystem::temp_directory_path() / ("lastline_bench_" + std::to_string(::getpid()) + ".wav");
    AudioClip c;
    c.samples.resize(44100);
    for (size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05));
    if (!SaveWav(file, c)) {
        state.SkipWithError("could not write the clip");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LoadWav(file, nullptr));
    std::filesystem::remove(file);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.samples.size() * 2));
}
BENCHMARK(BM_LoadWav);
