/*
 * Checks the volume arithmetic and group lookup of the audio mixer without playing sound. Exposed
 * parameters are names that lead to a group's volumeDb, and a group's effective gain is its own
 * gain multiplied by those of its parents up to Master. The tests therefore set decibels by name
 * or directly on a group, and read back the stored value or the resulting gain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioMixer.h"

using namespace platform;

namespace {

// The game's mixer: Master with Music and SFX, SFX with a UI group below it.
struct GameMixer {
    // The order of these members matters: the groups are created from the mixer while the struct
    // is being initialized, and ui also needs sfx.
    AudioMixer mixer;
    AudioMixerGroup* music = mixer.AddGroup("Music");
    AudioMixerGroup* sfx = mixer.AddGroup("SFX");
    AudioMixerGroup* ui = mixer.AddGroup("UI", sfx);
    GameMixer() {
        mixer.ExposeParameter("MusicVol", music);
        mixer.ExposeParameter("SFXVol", sfx);
    }
};

}  // namespace

TEST(MixerParameters, SetGetAndUnknownNames) {
    GameMixer m;
    // A start value that differs from the default shows that GetFloat really wrote the 0.
    float db = 123;
    EXPECT_TRUE(m.mixer.GetFloat("SFXVol", db));
    EXPECT_EQ(db, 0);

    EXPECT_TRUE(m.mixer.SetFloat("MusicVol", -10));
    EXPECT_TRUE(m.mixer.GetFloat("MusicVol", db));
    EXPECT_EQ(db, -10);
    EXPECT_EQ(m.music->volumeDb, -10);

    // Unknown names change nothing and leave the output alone.
    db = 7;
    // Names are case-sensitive, so "sfxvol" does not find "SFXVol".
    EXPECT_FALSE(m.mixer.SetFloat("sfxvol", -80));
    EXPECT_FALSE(m.mixer.GetFloat("Nope", db));
    EXPECT_EQ(db, 7);
    EXPECT_EQ(m.sfx->volumeDb, 0);
    // NaN is refused and the old level stays, while negative infinity in the next test is accepted
    // and clamped.
    EXPECT_FALSE(m.mixer.SetFloat("SFXVol", NAN));
    EXPECT_EQ(m.sfx->volumeDb, 0);
}

TEST(MixerParameters, ValuesAreClampedToTheMixerRange) {
    struct Case {
        // The stored range is -80 to 20 dB. A value outside it still counts as a successful set:
        // 35 is kept as 20.
        float in, stored;
    } cases[] = {{-200, -80}, {-80, -80}, {0, 0}, {20, 20}, {35, 20}, {-INFINITY, -80}};
    GameMixer m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_TRUE(m.mixer.SetFloat("SFXVol", c.in));
        float db = 0;
        m.mixer.GetFloat("SFXVol", db);
        EXPECT_EQ(db, c.stored);
    }
}

TEST(MixerGain, DecibelsToLinearGain) {
    struct Case {
        // Gain is 10 to the power of dB / 20, so -10 gives 0.316228. At -80 the formula would give
        // 0.0001, but the bottom of the range counts as full silence, and the tolerance of 1e-5 is
        // tight enough to tell the two apart.
        float db, gain;
    } cases[] = {{0, 1}, {-80, 0}, {-100, 0}, {-10, 0.316228f}, {-20, 0.1f}, {6, 1.995262f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_NEAR(DbToGain(c.db), c.gain, 1e-5);
    }
}

TEST(MixerGain, GroupGainMultipliesUpToMaster) {
    GameMixer m;
    m.mixer.SetFloat("SFXVol", -20);
    m.ui->volumeDb = -10;
    // -20 dB and -10 dB multiply to about 0.0316, the same as -30 dB in one step.
    EXPECT_NEAR(m.ui->EffectiveGain(), 0.1f * 0.316228f, 1e-6);
    m.mixer.Master()->volumeDb = -80;  // a silent master silences everything below it
    EXPECT_EQ(m.ui->EffectiveGain(), 0);
    EXPECT_EQ(m.music->EffectiveGain(), 0);
    m.mixer.Master()->volumeDb = 0;
    m.mixer.SetFloat("SFXVol", -80);
    EXPECT_EQ(m.ui->EffectiveGain(), 0);
    // Music is a sibling of SFX, so silencing SFX leaves it at full gain.
    EXPECT_NEAR(m.music->EffectiveGain(), 1, 1e-6);
}

TEST(MixerGroups, PathLookup) {
    GameMixer m;
    EXPECT_EQ(m.sfx->path, "Master/SFX");
    EXPECT_EQ(m.ui->path, "Master/SFX/UI");
    // A group added later under Music still comes before SFX's subtree in tree order.
    AudioMixerGroup* theme = m.mixer.AddGroup("Theme", m.music);
    using G = std::vector<AudioMixerGroup*>;
    struct Case {
        const char* path;
        // A match brings its whole subtree along, parents before children, and the comparison
        // checks that order too.
        G expect;
    } cases[] = {
        {"SFX", {m.sfx, m.ui}},
        {"Master/SFX", {m.sfx, m.ui}},
        {"SFX/UI", {m.ui}},
        {"UI", {m.ui}},
        {"FX", {}},  // whole names only
        {"Master", {m.mixer.Master(), m.music, theme, m.sfx, m.ui}},
        {"", {m.mixer.Master(), m.music, theme, m.sfx, m.ui}},
        {"Drums", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(m.mixer.FindMatchingGroups(c.path), c.expect);
    }
}

TEST(MixerGroups, AddingTwiceAndForeignParents) {
    GameMixer m;
    EXPECT_EQ(m.mixer.AddGroup("SFX"), m.sfx);
    EXPECT_EQ(m.mixer.AddGroup("Master"), m.mixer.Master());
    AudioMixer other;
    EXPECT_EQ(m.mixer.AddGroup("X", other.Master()), nullptr);
    m.mixer.ExposeParameter("Foreign", other.Master());
    EXPECT_FALSE(m.mixer.SetFloat("Foreign", -5));
    // Master, Music, SFX and UI: the repeated and the refused calls added nothing.
    EXPECT_EQ(m.mixer.Groups().size(), 4u);
}
