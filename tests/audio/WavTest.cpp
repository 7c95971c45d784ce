/*
 * Checks SaveWav and LoadWav against real files: first a round trip, then hand-edited copies of a
 * saved file. The fixture gives each test its own directory and a log that captures lines instead
 * of echoing them, and Stereo supplies the known-good clip from which the variants are made. The
 * edits address fixed byte offsets, so they depend on the saver writing a 44-byte header with the
 * data chunk at offset 36.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class WavFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run at the same time from
        // sharing a directory and deleting each other's files.
        dir = fs::temp_directory_path() / ("lastline_wav_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        log.SetEcho(false);
        log.SetCapture(true);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds 2205 frames at 22050 Hz, which is 0.1 s. The left channel is a ramp from -16384 to
    // 12268 and the right one alternates between the two int16 extremes, so a swapped channel, a
    // lost sign or clipping would show up in the comparison.
    static AudioClip Stereo() {
        AudioClip c;
        c.name = "chime";
        c.sampleRate = 22050;
        c.channels = 2;
        for (int i = 0; i < 2205; ++i) {
            c.samples.push_back(static_cast<int16_t>(i * 13 - 32768 / 2));
            c.samples.push_back(static_cast<int16_t>(i % 2 ? 32767 : -32768));
        }
        return c;
    }
    std::vector<char> Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const fs::path& p, const std::vector<char>& b) {
        std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    }

    fs::path dir;
    Log log;
};

}  // namespace

TEST_F(WavFiles, SaveThenLoadGivesTheSameClip) {
    const AudioClip c = Stereo();
    ASSERT_TRUE(SaveWav(dir / "chime.wav", c));
    // 2205 stereo frames are 4410 samples of two bytes, so the file is 44 + 8820 = 8864 bytes.
    EXPECT_EQ(fs::file_size(dir / "chime.wav"), 44u + c.samples.size() * 2);
    EXPECT_FALSE(fs::exists(dir / "chime.wav.tmp"));

    AudioClipRef back = LoadWav(dir / "chime.wav", &log);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "chime");
    EXPECT_EQ(back->sampleRate, 22050);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->samples, c.samples);
    EXPECT_NEAR(back->length, 0.1f, 1e-6);
    EXPECT_TRUE(log.Captured().empty());
}

TEST_F(WavFiles, SkipsUnknownChunksAndOddPadding) {
    ASSERT_TRUE(SaveWav(dir / "a.wav", Stereo()));
    std::vector<char> b = Bytes(dir / "a.wav");
    // A 3-byte "LIST" chunk (padded to 4) before "fmt ", as some editors write.
    std::vector<char> extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is just past "RIFF", the size field and "WAVE", where the first chunk begins.
    b.insert(b.begin() + 12, extra.begin(), extra.end());
    // The RIFF size leaves out the first 8 bytes: 8864 + 12 - 8 = 8868. It is stored low byte
    // first, whatever the host's byte order.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    Write(dir / "b.wav", b);
    AudioClipRef clip = LoadWav(dir / "b.wav", &log);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples, Stereo().samples);
}

TEST_F(WavFiles, CorruptFilesAreLoggedAndRefused) {
    ASSERT_TRUE(SaveWav(dir / "good.wav", Stereo()));
    const std::vector<char> good = Bytes(dir / "good.wav");
    struct Case {
        const char* name;
        // Edits a fresh copy of the good file in place, so the cases cannot affect one another.
        std::function<void(std::vector<char>&)> spoil;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"not riff", [](auto& b) { b[0] = 'X'; }},
        {"truncated data", [](auto& b) { b.resize(b.size() - 100); }},
        {"header only", [](auto& b) { b.resize(20); }},
        {"8-bit", [](auto& b) { b[34] = 8; }},
        {"float format", [](auto& b) { b[20] = 3; }},
        {"zero channels", [](auto& b) { b[22] = 0; }},
        {"zero rate", [](auto& b) { b[24] = b[25] = b[26] = b[27] = 0; }},
        {"huge chunk size", [](auto& b) { b[40] = b[41] = b[42] = b[43] = static_cast<char>(0xFF); }},
        {"half a frame",
         [](auto& b) {
             // The data size 8820 is 0x2274, so taking 2 from the low byte needs no borrow. The
             // size still matches the bytes present, but 8818 is not a multiple of the 4-byte
             // frame.
             b[40] = static_cast<char>(b[40] - 2);
             b.resize(b.size() - 2);
         }},
        {"no data chunk", [](auto& b) { b[36] = 'x'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> b = good;
        c.spoil(b);
        Write(dir / "bad.wav", b);
        // Without this, errors from earlier cases would add up and the count of exactly one would
        // fail.
        log.ClearCaptured();
        EXPECT_EQ(LoadWav(dir / "bad.wav", &log), nullptr);
        ASSERT_EQ(log.Captured().size(), 1u);
        EXPECT_EQ(log.Captured()[0].level, LogLevel::Error);
        EXPECT_NE(log.Captured()[0].text.find("bad.wav"), std::string::npos);
    }
    EXPECT_EQ(LoadWav(dir / "missing.wav", nullptr), nullptr);  // no log given: still safe
}

TEST_F(WavFiles, MalformedClipsAreNotSaved) {
    AudioClip noChannels = Stereo();
    noChannels.channels = 0;
    AudioClip halfFrame = Stereo();
    // Leaves 4409 samples, which two channels cannot share evenly.
    halfFrame.samples.pop_back();
    AudioClip noRate = Stereo();
    noRate.sampleRate = 0;
    for (const AudioClip* c : {&noChannels, &halfFrame, &noRate}) {
        EXPECT_FALSE(SaveWav(dir / "x.wav", *c));
        EXPECT_FALSE(fs::exists(dir / "x.wav"));
    }
    EXPECT_FALSE(SaveWav(dir / "no" / "such" / "dir.wav", Stereo()));
}
