// The compressed long sounds: what is written reads back as the same sound, and a damaged file
// is refused with a logged error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/backends/vorbis/OggVorbis.h"
#include "platform/core/Log.h"

using namespace platform;

namespace {
// Gives the test a folder of its own, with the process id in the name so that parallel runs do not
// share files, and deletes it on leaving the scope.
struct TempDir {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lastline-ogg-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(dir); }
    ~TempDir() {
        // The overload with an error code does not throw on a file system error, which would end
        // the program if it escaped a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Makes a sine tone with interleaved channels, the first at 440 Hz and the second at 660 Hz. At
// 1.5 seconds and 22050 Hz that is 33075 frames, or 66150 samples in stereo. The amplitude of
// 12000 stays well inside 16 bits.
AudioClip Tone(int channels, float seconds) {
    AudioClip c;
    c.sampleRate = 22050;
    c.channels = channels;
    const size_t frames = static_cast<size_t>(seconds * c.sampleRate);
    for (size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            c.samples.push_back(static_cast<int16_t>(
                12000 * std::sin(2 * std::numbers::pi * (440.0 + 220 * ch) * static_cast<double>(i) / c.sampleRate)));
    c.length = seconds;
    return c;
}

// Measures the loudness, since a lossy format does not return identical samples. The list must not
// be empty, because the sum is divided by its size.
double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += double(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}
}  // namespace

TEST(OggVorbis, WhatIsWrittenReadsBackAsTheSameSound) {
    TempDir t;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const AudioClip in = Tone(channels, 1.5f);
        const auto file = t.dir / "music.ogg";
        ASSERT_TRUE(SaveOggVorbis(file, in));
        // A sample takes 2 bytes, so the limit is a quarter of the raw size: 16537 bytes for the
        // mono tone of 33075 samples.
        EXPECT_LT(std::filesystem::file_size(file), in.samples.size() * 2 / 4);  // well under the PCM
        Log log;
        const AudioClipRef out = LoadOggVorbis(file, &log);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->name, "music");
        EXPECT_EQ(out->channels, channels);
        EXPECT_EQ(out->sampleRate, in.sampleRate);
        // The values may differ after compression, but the length must not: no padding at the end
        // and no lost samples.
        EXPECT_EQ(out->samples.size(), in.samples.size());
        EXPECT_NEAR(out->length, 1.5f, 0.01f);
        EXPECT_NEAR(Rms(out->samples), Rms(in.samples), Rms(in.samples) * 0.05);
        // LoadSoundFile takes the Ogg file when there is no WAV of the same name.
        const AudioClipRef found = LoadSoundFile(t.dir / "music", &log);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->samples.size(), out->samples.size());
    }
}

TEST(OggVorbis, DamagedMissingOrMalformedIsRefused) {
    TempDir t;
    ASSERT_TRUE(SaveOggVorbis(t.dir / "good.ogg", Tone(1, 0.5f)));
    std::string bytes;
    {
        std::ifstream in(t.dir / "good.ogg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Sixty bytes keep the start of the container but not all the headers a decoder needs.
    std::ofstream(t.dir / "cut.ogg", std::ios::binary) << bytes.substr(0, 60);
    std::ofstream(t.dir / "text.ogg", std::ios::binary) << "not a sound at all";
    for (const char* name : {"cut.ogg", "text.ogg", "absent.ogg"}) {
        SCOPED_TRACE(name);
        Log log;
        log.SetEcho(false);
        log.SetCapture(true);
        EXPECT_EQ(LoadOggVorbis(t.dir / name, &log), nullptr);
        // Exactly one error per failed load, so a failure is neither silent nor reported twice.
        ASSERT_EQ(log.Captured().size(), 1u);
        EXPECT_EQ(log.Captured()[0].level, LogLevel::Error);
    }
    AudioClip odd = Tone(2, 0.1f);
    // The tone has 2205 frames, so 4410 samples; without the last one, a frame lacks its second
    // channel.
    odd.samples.pop_back();  // not a whole number of frames
    AudioClip none;
    for (const AudioClip* c : {&odd, &none}) EXPECT_FALSE(SaveOggVorbis(t.dir / "bad.ogg", *c));
    // A refused clip must not leave an empty or partial file that a later load would pick up.
    EXPECT_FALSE(std::filesystem::exists(t.dir / "bad.ogg"));
    // The folder "no" does not exist, and saving does not create it.
    EXPECT_FALSE(SaveOggVorbis(t.dir / "no" / "dir.ogg", Tone(1, 0.1f)));
}
