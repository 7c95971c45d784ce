/*
 * Drives audio sources on a headless engine, where playback is a matter of game time and no sound
 * is produced. Each test sets up the source, calls Play or a related method, steps the engine
 * frame by frame, and then reads the state from the source or the gains from the backend. Play,
 * Pause and Stop take effect at once, while later changes to volume or mixer are read after a
 * step. The last test covers how a source's settings are read from JSON and written back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio/Audio.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/Settings.h"

using namespace platform;

namespace {

// The clip carries a length but no samples, which is enough here because the headless backend goes
// by the length.
AudioClipRef Clip(float seconds, const char* name = "clip") {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = seconds;
    return c;
}

// A 60 fps headless engine with one source on an object, routed to the game's mixer.
struct AudioSourcePlayback : ::testing::Test {
    // The driver comes first and so is destroyed last, after the mixer reference held by the
    // fixture. The group below is created from the mixer and needs it to exist already.
    HeadlessDriver d;
    AudioMixerRef mixer = std::make_shared<AudioMixer>();
    AudioMixerGroup* sfx = mixer->AddGroup("SFX");
    AudioSource* src = nullptr;

    AudioSourcePlayback() {
        mixer->ExposeParameter("SFXVol", sfx);
        src = d.engine().CreateObject("speaker")->AddComponent<AudioSource>();
        src->outputMixer = mixer;
        src->outputAudioMixerGroup = sfx;
    }
    HeadlessAudioBackend& Backend() {
        // The backend is looked up on each call, so the result is still right after a swap.
        // Casting a reference throws if another kind of backend is installed, which fails the test
        // clearly.
        return dynamic_cast<HeadlessAudioBackend&>(d.engine().Service<Audio>().Backend());
    }
};

}  // namespace

TEST_F(AudioSourcePlayback, AClipPlaysForItsLengthOnTheGameClock) {
    src->clip = Clip(0.5f);
    d.Step();
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_EQ(src->playCount, 1);
    d.Step(29);  // 0.483 s in
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(src->time(), 29 / 60.f, 1e-4);
    // The 30th frame reaches 30 / 60 = 0.5 s exactly, and reaching the length already counts as
    // the end.
    d.Step();  // 0.5 s in
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->time(), 0);
    EXPECT_EQ(Backend().PlayingCount(), 0);
}

TEST_F(AudioSourcePlayback, LoopKeepsPlayingAndWrapsTime) {
    src->clip = Clip(0.5f);
    src->loop = true;
    src->Play();
    d.StepSeconds(2.25);
    EXPECT_TRUE(src->IsPlaying());
    // 2.25 s are four full passes of 0.5 s and 0.25 s of the fifth.
    EXPECT_NEAR(src->time(), 0.25f, 1e-3);
    src->loop = false;  // turning looping off lets the current pass run out
    // The current pass has 0.25 s left, so half a second is more than enough to finish it.
    d.StepSeconds(0.5);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourcePlayback, NoClipOrEmptyClipDoesNotPlay) {
    src->Play();
    EXPECT_FALSE(src->IsPlaying());
    src->clip = Clip(0);
    // With a length of zero there is nothing to repeat, so looping must not make the source count
    // as playing.
    src->loop = true;
    src->Play();
    EXPECT_FALSE(src->IsPlaying());
    // playCount counts the calls of Play, including those that could not start anything.
    EXPECT_EQ(src->playCount, 2);
}

TEST_F(AudioSourcePlayback, StopPauseAndReplay) {
    src->clip = Clip(1);
    src->Play();
    d.StepSeconds(0.25);
    src->Pause();
    EXPECT_FALSE(src->IsPlaying());
    // Longer than the whole clip, so a pause that let time run on would be noticed.
    d.StepSeconds(2);
    EXPECT_NEAR(src->time(), 0.25f, 1e-3);  // paused where it was
    src->Play();                            // starts over
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_EQ(src->time(), 0);
    d.StepSeconds(0.5);
    src->Stop();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_EQ(src->time(), 0);
    d.StepSeconds(1);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourcePlayback, TimeScaleZeroHoldsTheClip) {
    src->clip = Clip(0.5f);
    src->Play();
    d.engine().SetTimeScale(0);
    // Three seconds of frames pass, but game time stands still. The clip therefore still needs its
    // full 0.5 s afterwards.
    d.StepSeconds(3);
    EXPECT_TRUE(src->IsPlaying());
    d.engine().SetTimeScale(1);
    d.StepSeconds(0.5);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourcePlayback, OneShotsPlayOverTheSourceAndStopWithIt) {
    src->clip = Clip(2);
    src->volume = 0.5f;
    src->PlayOneShot(Clip(0.25f), 0.5f);
    EXPECT_TRUE(src->IsPlaying());
    // A one-shot makes the source count as playing but does not count as a Play.
    EXPECT_EQ(src->playCount, 0);
    // The one-shot's own scale is multiplied by the source volume: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(Backend().OneShotGains(*src), std::vector<float>{0.25f});
    d.StepSeconds(0.25);
    EXPECT_FALSE(src->IsPlaying());

    src->Play();
    src->PlayOneShot(Clip(1));
    src->PlayOneShot(nullptr);
    // The null clip was ignored and added no entry.
    EXPECT_EQ(Backend().OneShotGains(*src).size(), 1u);
    src->Stop();
    EXPECT_FALSE(src->IsPlaying());
    EXPECT_TRUE(Backend().OneShotGains(*src).empty());
}

TEST_F(AudioSourcePlayback, GainFollowsVolumeAndMixerEveryFrame) {
    src->clip = Clip(10);
    src->volume = 0.5f;
    src->Play();
    // Play sets the gain itself, so it is right before the first frame is stepped.
    EXPECT_FLOAT_EQ(Backend().Gain(*src), 0.5f);
    mixer->SetFloat("SFXVol", -10);
    d.Step();
    // Half volume times the gain of -10 dB, about 0.158.
    EXPECT_NEAR(Backend().Gain(*src), 0.5f * 0.316228f, 1e-5);
    // Silencing the group keeps the source playing: the setting only moves the level.
    mixer->SetFloat("SFXVol", -80);
    d.Step();
    EXPECT_EQ(Backend().Gain(*src), 0);
    EXPECT_TRUE(src->IsPlaying());
    src->volume = 3;  // out of range: heard at full volume at most
    mixer->SetFloat("SFXVol", 0);
    d.Step();
    // The volume of 3 counts as 1, and the group at 0 dB leaves it unchanged.
    EXPECT_FLOAT_EQ(Backend().Gain(*src), 1);
}

TEST_F(AudioSourcePlayback, DisabledSourcesDoNotPlayAndDisablingStops) {
    src->clip = Clip(5);
    src->Play();
    src->SetEnabled(false);
    EXPECT_FALSE(src->IsPlaying());
    src->Play();
    EXPECT_FALSE(src->IsPlaying());
    // The refused call is counted as well, and it is logged with the name of the object.
    EXPECT_EQ(src->playCount, 2);
    EXPECT_TRUE(d.log().HasLine("Can not play a disabled audio source 'speaker'"));

    src->SetEnabled(true);
    src->Play();
    src->gameObject().SetActive(false);
    EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioSourcePlayback, PlayOnAwakePlaysWhenEnabled) {
    GameObject* go = d.engine().CreateObject("music");
    // Deactivated before the component is added, so that clip and playOnAwake are in place when
    // the source is enabled for the first time.
    go->SetActive(false);
    auto* music = go->AddComponent<AudioSource>();
    music->clip = Clip(1);
    music->loop = true;
    music->playOnAwake = true;
    EXPECT_FALSE(music->IsPlaying());
    go->SetActive(true);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->playCount, 1);
    go->SetActive(false);
    go->SetActive(true);  // every enable plays again, as it does after a scene reload
    EXPECT_EQ(music->playCount, 2);
    EXPECT_FALSE(src->IsPlaying());  // playOnAwake is off by default
}

TEST_F(AudioSourcePlayback, DestroyedSourcesLeaveTheBackend) {
    src->clip = Clip(5);
    src->Play();
    EXPECT_EQ(Backend().PlayingCount(), 1);
    d.engine().Destroy(&src->gameObject());
    // Destroy works at the end of a frame, so frames must pass before the backend can have let go
    // of the source.
    d.Step(2);
    EXPECT_EQ(Backend().PlayingCount(), 0);
    // A new source (which may reuse the old address) starts silent.
    auto* fresh = d.engine().CreateObject("again")->AddComponent<AudioSource>();
    EXPECT_FALSE(fresh->IsPlaying());
    // One more frame after the destruction lets the backend update with the new source present.
    d.Step();
}

TEST_F(AudioSourcePlayback, SwappingTheBackendStopsWhatPlayed) {
    src->clip = Clip(5);
    src->Play();
    // The new backend knows nothing of sounds started on the old one, so the source stops and must
    // be played again.
    d.engine().Service<Audio>().SetBackend(std::make_unique<HeadlessAudioBackend>(d.engine()));
    EXPECT_FALSE(src->IsPlaying());
    d.engine().Service<Audio>().SetBackend(nullptr);  // ignored
    src->Play();
    EXPECT_TRUE(src->IsPlaying());
}

TEST(AudioSourceSettings, LoadsRegisteredTypeAndWritesBack) {
    HeadlessDriver d;
    // The type must be registered before it can be created by name below.
    RegisterAudioComponents(d.engine());
    GameObject* go = d.engine().CreateObject("sfx");
    auto* src = dynamic_cast<AudioSource*>(d.engine().componentTypes().Create("AudioSource", *go));
    ASSERT_NE(src, nullptr);
    // The name has to be found again from the component, as saving needs it to write the type.
    EXPECT_EQ(d.engine().componentTypes().NameOf(*src), "AudioSource");

    const nlohmann::json in = {{"type", "AudioSource"}, {"clip", "Sound/click"}, {"loop", true},
                               {"playOnAwake", true},   {"volume", 0.4},         {"output", "SFX"}};
    src->LoadSettings(SettingsReader(in, nullptr, &d.log()));
    EXPECT_EQ(src->clipPath, "Sound/click");
    EXPECT_TRUE(src->loop);
    EXPECT_TRUE(src->playOnAwake);
    EXPECT_FLOAT_EQ(src->volume, 0.4f);
    EXPECT_EQ(src->outputGroupName, "SFX");

    nlohmann::json out;
    SettingsWriter w(out, go);
    src->SaveSettings(w);
    for (const char* key : {"clip", "loop", "playOnAwake", "output"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(out[key], in[key]);
    }
    // Compared as float, because 0.4 stored in a float and widened again is not the same double as
    // the 0.4 in the input.
    EXPECT_FLOAT_EQ(out["volume"].get<float>(), 0.4f);

    // Wrong kinds fall back to the defaults with a logged error; volume is kept in 0..1.
    auto* other = go->AddComponent<AudioSource>();
    const nlohmann::json bad = {{"clip", 5}, {"loop", "yes"}, {"volume", 7}};
    d.log().ClearCaptured();
    other->LoadSettings(SettingsReader(bad, nullptr, &d.log()));
    EXPECT_EQ(other->clipPath, "");
    EXPECT_FALSE(other->loop);
    EXPECT_EQ(other->volume, 1);
    // The number for clip and the text for loop give one error each. The volume of 7 is of the
    // right kind and is clamped to 1 without a message.
    EXPECT_EQ(d.CapturedLog().size(), 2u);
}
