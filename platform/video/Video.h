#pragma once
// Video playback: a VideoPlayer component plays a local file into a texture. Decoding belongs
// to a backend (FFmpeg in platform/backends/ffmpeg) that runs each clip on a worker thread and
// hands finished frames over through a short lock, so the frame never waits for a decoder.
//
//   player->url = path; player->Prepare();      // opens and decodes the first frame off-thread
//   ... frames later: player->IsPrepared()      // length and size are known now
//   player->Play();                             // each Update shows the frame due on the clock
//   player->Stop();                             // releases the stream; Prepare again to replay
//
// Streams that are let go are handed to the backend, which joins their threads once they have
// finished (end of frame), never inside a frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"

namespace platform {

// One clip being decoded. Every member is called on the main thread.
class VideoStream {
public:
    virtual ~VideoStream() = default;
    // The file was opened and its first frame decoded.
    virtual bool IsPrepared() const = 0;
    // Opening or decoding failed; Error() says why. A failed stream never becomes prepared.
    virtual bool HasFailed() const = 0;
    virtual std::string Error() const = 0;
    // Seconds; valid once prepared.
    virtual double Length() const = 0;
    // Frame size in pixels (the size asked for at open, or the clip's own); valid once prepared.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Swaps the newest decoded frame whose time is at most `t` (seconds on a timeline that
    // keeps counting across loops) into `pixels` (RGBA, Width()*Height()*4), returning the
    // caller's old buffer for reuse. False, and `pixels` untouched, when no such frame is
    // newer than the last one taken. Never waits for the decoder.
    virtual bool TakeFrame(double t, std::vector<uint8_t>& pixels) = 0;
    // Time of the newest frame decoded so far (a huge value once a clip that does not loop has
    // been decoded to its end); lets a caller see whether the decoder keeps up.
    virtual double DecodedUpTo() const = 0;
    // The decoder reached the end of a clip that does not loop and every frame was taken.
    virtual bool IsFinished() const = 0;
};

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // Starts opening `file` off the main thread. `width`/`height` > 0 ask for frames scaled to
    // fit that size (centred, aspect kept, black bars); 0 keeps the clip's size.
    virtual std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, int width, int height, bool loop) = 0;
    // Takes a stream that is no longer wanted; its worker is joined later by Reap.
    virtual void Retire(std::unique_ptr<VideoStream> stream) = 0;
    // Joins retired workers that have finished; never waits for one that has not.
    virtual void Reap() {}
};

// The engine's video service: holds the backend (none: every Prepare fails with a log line).
class Video : public EngineService {
public:
    explicit Video(Engine& e) : engine_(e) {}
    ~Video() override;
    void SetBackend(std::unique_ptr<VideoBackend> backend) { backend_ = std::move(backend); }
    VideoBackend* Backend() { return backend_.get(); }
    void OnEndOfFrame() override {
        if (backend_) backend_->Reap();
    }

private:
    [[maybe_unused]] Engine& engine_;
    std::unique_ptr<VideoBackend> backend_;
};

// Plays a local video file into `targetTexture`. The texture keeps its size when it has one
// (a render texture); an empty one takes the clip's size. Playback follows the game clock.
class VideoPlayer : public Component {
public:
    std::string url;  // local file path
    bool isLooping = true;
    TextureRef targetTexture;

    // Starts opening `url`. A missing backend or an empty url logs and stays unprepared.
    void Prepare();
    bool IsPrepared() const;
    // The clip could not be opened or decoded (logged once by Update); it never becomes prepared.
    bool HasFailed() const { return stream_ && stream_->HasFailed(); }
    bool IsPlaying() const { return playing_; }
    // Begins (or resumes) playback; before the clip is prepared it plays as soon as it is.
    void Play();
    void Pause() { playing_ = false; }
    // Ends playback and lets the stream go; the texture keeps its last frame.
    void Stop();
    // Seconds of the prepared clip; 0 before.
    double Length() const;
    // Playback position in seconds since Play (keeps counting across loops).
    double PlaybackTime() const { return time_; }
    // Whether the frame due `ahead` seconds from now has been decoded (tests and benchmarks
    // pace a virtual clock with it).
    bool IsDecodedAhead(double ahead) const { return stream_ && stream_->DecodedUpTo() >= time_ + ahead; }
    // Frames shown since the last Prepare.
    int FramesShown() const { return framesShown_; }
    // Counts Prepare calls, so a waiter can tell that the player was given another clip.
    int PrepareId() const { return prepareId_; }

    void Update() override;
    void OnDestroy() override { Stop(); }

private:
    void ShowDue();
    std::unique_ptr<VideoStream> stream_;
    std::vector<uint8_t> spare_;
    bool playing_ = false;
    bool sized_ = false;
    bool failLogged_ = false;
    double time_ = 0;
    int framesShown_ = 0;
    int prepareId_ = 0;
};

}  // namespace platform
