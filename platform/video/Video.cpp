/*
 * Plays a clip against the player's own clock: Prepare gets a stream from the backend, Update
 * advances the clock, and ShowDue swaps the frame due at that time into the texture. Prepare and
 * OnDestroy both let the stream go through Stop. Until the next Prepare the player then has no
 * stream, and Play and Update do nothing.
 */
#include "platform/video/Video.h"

#include "platform/assets/Texture.h"

namespace platform {

Video::~Video() = default;

void VideoPlayer::Prepare() {
    // Comes first so that a Prepare that fails below leaves no stream, not the former clip.
    Stop();
    ++prepareId_;
    time_ = 0;
    framesShown_ = 0;
    sized_ = false;
    failLogged_ = false;
    VideoBackend* backend = engine().Service<Video>().Backend();
    if (!backend) {
        engine().log().Error("VideoPlayer: no video backend, cannot prepare '" + url + "'");
        return;
    }
    if (url.empty()) {
        engine().log().Error("VideoPlayer: no file to prepare");
        return;
    }
    const int w = targetTexture ? targetTexture->width : 0;
    const int h = targetTexture ? targetTexture->height : 0;
    stream_ = backend->Open(url, w, h, isLooping);
}

bool VideoPlayer::IsPrepared() const { return stream_ && stream_->IsPrepared(); }

double VideoPlayer::Length() const { return IsPrepared() ? stream_->Length() : 0; }

void VideoPlayer::Play() {
    if (!stream_) return;
    playing_ = true;
    ShowDue();
}

void VideoPlayer::Stop() {
    playing_ = false;
    if (!stream_) return;
    if (VideoBackend* backend = engine().Service<Video>().Backend()) backend->Retire(std::move(stream_));
    stream_.reset();
}

void VideoPlayer::Update() {
    if (!stream_) return;
    if (stream_->HasFailed()) {
        if (!failLogged_) engine().log().Error("VideoPlayer: '" + url + "': " + stream_->Error());
        failLogged_ = true;
        playing_ = false;
        return;
    }
    // The clock stands still until the stream is prepared, so an early Play still starts at 0.
    if (!playing_ || !stream_->IsPrepared()) return;
    time_ += engine().time().deltaTime;
    ShowDue();
    // The stream can finish as soon as its last frame is taken. The time test gives that frame its
    // share: taken at 9.96 in a 10 s clip, it plays on until 10.
    if (!isLooping && stream_->IsFinished() && time_ >= stream_->Length()) playing_ = false;
}

// Puts the frame due at the current playback time into the texture (a buffer swap, no copy).
void VideoPlayer::ShowDue() {
    if (!stream_ || !stream_->IsPrepared()) return;
    if (!targetTexture) targetTexture = std::make_shared<Texture>();
    Texture& tex = *targetTexture;
    if (!sized_) {
        tex.width = stream_->Width();
        tex.height = stream_->Height();
        sized_ = true;
    }
    const size_t bytes = static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4;
    if (tex.rgba.size() != bytes) tex.rgba.assign(bytes, 0);
    if (spare_.size() != bytes) spare_.assign(bytes, 0);
    if (!stream_->TakeFrame(time_, spare_)) return;
    // The old pixels become the spare buffer, which the next TakeFrame passes back to the stream.
    tex.rgba.swap(spare_);
    ++tex.version;
    ++framesShown_;
}

}  // namespace platform
