// The FFmpeg video player on the headless engine: preparing, length, frames following the game
// clock, looping and stopping, and files that must not play.
#include <gtest/gtest.h>

#include <fstream>

#include "MediaFixtures.h"
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/video/Video.h"

using namespace platform;

namespace {

struct VideoFixture : ::testing::Test {
    // At 60 steps a second, one frame of the 10 fps clips used below lasts six steps.
    HeadlessDriver d{1.f / 60.f};
    std::filesystem::path dir = media_fixtures::TempFolder("video");
    VideoPlayer* player = nullptr;

    void SetUp() override {
        d.log().SetCapture(true);
        d.engine().Service<Video>().SetBackend(MakeFfmpegVideoBackend(d.engine().jobs()));
        player = d.engine().CreateObject("Player")->AddComponent<VideoPlayer>();
    }
    bool Prepare(const std::filesystem::path& file) {
        player->url = file.string();
        player->Prepare();
        return media_fixtures::StepUntilReal(d, [&] { return player->IsPrepared() || player->HasFailed(); }) &&
               player->IsPrepared();
    }
};

TEST_F(VideoFixture, PreparedClipReportsItsLengthAndFillsATextureOfItsSize) {
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "a.mp4", 64, 48, 10, 20));
    ASSERT_TRUE(Prepare(dir / "a.mp4"));
    // 20 frames at 10 fps last 2 s; the tolerance is just over one frame (0.1 s).
    EXPECT_NEAR(player->Length(), 2.0, 0.11);
    player->Play();
    ASSERT_TRUE(player->targetTexture);
    EXPECT_EQ(player->targetTexture->width, 64);
    EXPECT_EQ(player->targetTexture->height, 48);
    // No step is taken after Play, so Play itself has to show the first frame.
    EXPECT_EQ(player->FramesShown(), 1);
    EXPECT_EQ(player->targetTexture->rgba[3], 255);
    // Frame 0 is black apart from the band, so a red value this high can only come from the band,
    // drawn at 230 before compression.
    EXPECT_GT(player->targetTexture->rgba[0], 180);  // the red band at the top
}

TEST_F(VideoFixture, RenderTextureKeepsItsSizeAndTheFrameFollowsTheGameClock) {
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "a.mp4", 64, 64, 10, 30));
    // Only the size is set, before preparing. The player has to keep it and fill in the pixels
    // itself: 32 * 16 * 4 = 2048 bytes.
    player->targetTexture = std::make_shared<Texture>();
    player->targetTexture->width = 32;
    player->targetTexture->height = 16;
    player->isLooping = false;
    ASSERT_TRUE(Prepare(dir / "a.mp4"));
    player->Play();
    EXPECT_EQ(player->targetTexture->width, 32);
    EXPECT_EQ(player->targetTexture->rgba.size(), 32u * 16 * 4);
    // Black bars left and right: the square clip fits the 2:1 texture.
    EXPECT_EQ(player->targetTexture->rgba[0], 0);
    // An unchanged version over 30 steps shows that the paused player did not touch the texture.
    const uint64_t v0 = player->targetTexture->version;
    d.engine().SetTimeScale(0);  // a paused game shows a still clip
    d.Step(30);
    EXPECT_EQ(player->targetTexture->version, v0);
    d.engine().SetTimeScale(1);
    media_fixtures::StepPaced(d, *player, 60);  // one second: ten frames of the clip
    // Ten frames fall due in the second and one was already shown by Play, which makes 11; the
    // lower bound allows for the last one falling just after the 60th step.
    EXPECT_GE(player->FramesShown(), 10);
    EXPECT_LE(player->FramesShown(), 11);
    // Another 2.5 s brings the total to 3.5 s, past the end of the 3 s clip.
    media_fixtures::StepPaced(d, *player, 150);
    EXPECT_FALSE(player->IsPlaying());  // ended without looping
}

TEST_F(VideoFixture, LoopingClipKeepsPlayingPastItsLength) {
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "a.mp4", 32, 32, 10, 5));
    ASSERT_TRUE(Prepare(dir / "a.mp4"));
    player->Play();
    // 96 steps are 1.6 s, over three times the clip's 0.5 s. Sixteen shown frames are possible
    // only by starting over, as the file holds five. isLooping is not set here, so looping must be
    // the default.
    media_fixtures::StepPaced(d, *player, 96);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_GE(player->FramesShown(), 16);
}

TEST_F(VideoFixture, StopLetsTheStreamGoAndKeepsTheLastFrame) {
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "a.mp4", 32, 32, 10, 10));
    ASSERT_TRUE(Prepare(dir / "a.mp4"));
    player->Play();
    // 18 steps are 0.3 s, so Stop comes in the middle of the 1 s clip.
    media_fixtures::StepPaced(d, *player, 18);
    player->Stop();
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->targetTexture->width, 32);
    const int shown = player->FramesShown();
    // Half a second would bring about five more frames if the clip were still running.
    d.StepSeconds(0.5);
    EXPECT_EQ(player->FramesShown(), shown);
    ASSERT_TRUE(Prepare(dir / "a.mp4"));  // and it can be prepared again
}

TEST_F(VideoFixture, FilesThatAreNotClipsFailWithALogLine) {
    // The temporary stream is destroyed at the end of the statement, so the file is written out
    // and closed before the player opens it.
    std::ofstream(dir / "junk.mp4") << "this is not a video";
    struct Case {
        const char* name;
        std::filesystem::path file;
    } cases[] = {{"missing", dir / "none.mp4"}, {"junk", dir / "junk.mp4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the last line read below belongs to this case. The same player serves
        // both cases, so one failure must not prevent the next Prepare.
        d.log().ClearCaptured();
        EXPECT_FALSE(Prepare(c.file));
        EXPECT_TRUE(player->HasFailed());
        d.Step();
        ASSERT_FALSE(d.CapturedLog().empty());
        EXPECT_EQ(d.CapturedLog().back().level, LogLevel::Error);
    }
    // A truncated clip either fails or plays what it has; it never hangs or crashes.
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "a.mp4", 32, 32, 10, 10));
    std::string bytes = media_fixtures::ReadFile(dir / "a.mp4");
    std::ofstream(dir / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    player->url = (dir / "cut.mp4").string();
    player->Prepare();
    // Either outcome is accepted, as long as one is reached within the helper's ten seconds.
    EXPECT_TRUE(media_fixtures::StepUntilReal(d, [&] { return player->IsPrepared() || player->HasFailed(); }));
}

TEST_F(VideoFixture, AClipThatNamesOtherFilesOrAddressesIsNotFollowed) {
    // A downloaded "clip" may be a list that makes the decoder read files beside it or
    // anywhere on the disk; only the file itself, as MP4, is read.
    ASSERT_TRUE(media_fixtures::WriteClip(dir / "secret.mp4", 32, 32, 10, 10));
    const std::string secret = (dir / "secret.mp4").string();
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"concat list, relative", "ffconcat version 1.0\nfile secret.mp4\n"},
        {"concat list, absolute", "ffconcat version 1.0\nfile 'file:" + secret + "'\n"},
        {"playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" + secret + "\n#EXT-X-ENDLIST\n"},
        {"playlist, plain path", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + secret + "\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "list.mp4", std::ios::binary) << c.text;
        EXPECT_FALSE(Prepare(dir / "list.mp4"));
        EXPECT_TRUE(player->HasFailed());
    }
    // The clip itself plays, also under a name with a colon in it.
    std::filesystem::copy_file(dir / "secret.mp4", dir / "a:b.mp4");
    EXPECT_TRUE(Prepare(dir / "a:b.mp4"));
}

TEST(VideoWithoutBackend, PrepareLogsAndStaysUnprepared) {
    HeadlessDriver d;
    d.log().SetCapture(true);
    auto* player = d.engine().CreateObject("Player")->AddComponent<VideoPlayer>();
    player->url = "/nowhere.mp4";
    player->Prepare();
    // No backend was set on this driver. The extra frames make sure that the player does not
    // become prepared later on.
    d.Step(3);
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(d.CapturedLog().empty());
}

}  // namespace
