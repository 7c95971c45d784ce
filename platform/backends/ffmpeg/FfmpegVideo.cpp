/*
 * Decodes a video clip on a worker job and hands its frames, as RGBA pixels with times in seconds,
 * to the thread that shows them. FfmpegBackend opens streams; each FfmpegStream starts one job in
 * which a Decoder opens the file, decodes, scales and queues frames in a shared StreamState. The
 * worker blocks while that queue is full, and TakeFrame makes room and gives used buffers back for
 * refilling. A stream has to be stopped before its job is finished, so the backend can retire one
 * at once and reap it after its worker has returned.
 */
#include "platform/backends/ffmpeg/FfmpegVideo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/backends/ffmpeg/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// Bounds the memory of a clip: at 1280x720 a frame is 1280 * 720 * 4 = 3,686,400 bytes, so a full
// queue holds about 11 MB.
constexpr size_t kFramesAhead = 3;

// The time counts on through the loops instead of starting over, so the queue of a looping clip
// keeps rising across the rewind.
struct Frame {
    double t = 0;
    std::vector<uint8_t> px;
};

// What the worker and the main thread share. The lock is held only to move buffers.
struct StreamState {
    // The request: written before the job starts and not changed afterwards, which is why the
    // worker reads it without the lock.
    std::filesystem::path file;
    int askW = 0, askH = 0;
    bool loop = true;

    // Guards the plain fields below it. The atomics can be polled without it, so asking for a
    // state never waits on the worker.
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::deque<Frame> ready;
    // Buffers that TakeFrame has emptied or skipped, kept so that steady playback need not
    // allocate one per frame.
    std::vector<std::vector<uint8_t>> free;
    std::string error;
    double length = 0;
    int w = 0, h = 0;
    double decodedUpTo = -1;

    std::atomic<bool> prepared{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> ended{false};       // every frame of a clip that does not loop was decoded
    std::atomic<bool> workerDone{false};  // the worker function has returned
};

// Owns the FFmpeg objects of one clip and lives entirely inside the worker job; it reaches the
// other thread through StreamState alone.
class Decoder {
public:
    explicit Decoder(StreamState& s) : s_(s) {}
    // Each of these calls accepts null, so a Decoder whose Open stopped halfway is released the
    // same way as a complete one.
    ~Decoder() {
        sws_freeContext(sws_);
        av_frame_free(&scaled_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
        avformat_close_input(&fmt_);
    }

    // An error is published only while no frame has been queued. After the first frame, it just
    // ends the worker: failed stays false and the frames already queued can still be taken.
    void Run() {
        std::string err = Open();
        if (err.empty()) err = DecodeAll();
        if (!err.empty() && !s_.prepared) {
            std::lock_guard lock(s_.m);
            s_.error = err;
            s_.failed = true;
        }
    }

private:
    std::string Open() {
        // A downloaded clip may be a playlist, a concat list or a reference movie that names
        // other files or addresses. The decoder reads the one file it was given, through the
        // file protocol alone, in the MP4 family of containers alone: every other open is refused.
        fmt_ = avformat_alloc_context();
        if (!fmt_) return "out of memory";
        url_ = "file:" + s_.file.string();  // a ':' in the path never selects another protocol
        // OpenOnlyTheClip is a static function and finds its Decoder through opaque. Both this and
        // the hook must be in place before avformat_open_input, which already opens the file
        // through io_open.
        fmt_->opaque = this;
        defaultIoOpen_ = fmt_->io_open;
        fmt_->io_open = &Decoder::OpenOnlyTheClip;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "format_whitelist", kContainers, 0);
        int rc = avformat_open_input(&fmt_, url_.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether the
        // open succeeded or not. After a failure fmt_ is null, as avformat_open_input frees the
        // context itself.
        av_dict_free(&options);
        if (rc < 0) return "cannot open: " + AvError(rc);
        rc = avformat_find_stream_info(fmt_, nullptr);
        if (rc < 0) return "cannot read the stream info: " + AvError(rc);
        const AVCodec* codec = nullptr;
        index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (index_ < 0 || !codec) return "no video track that can be decoded";
        AVStream* st = fmt_->streams[index_];
        const int cw = st->codecpar->width, ch = st->codecpar->height;
        // Checked before the decoder is opened, so a header with absurd dimensions costs no frame
        // memory.
        if (cw <= 0 || ch <= 0 || cw > kMaxVideoSide || ch > kMaxVideoSide)
            return "frame size " + std::to_string(cw) + "x" + std::to_string(ch) + " is out of range";
        ctx_ = avcodec_alloc_context3(codec);
        if (!ctx_) return "out of memory";
        avcodec_parameters_to_context(ctx_, st->codecpar);
        ctx_->thread_count = 1;  // one worker per clip is enough for promotion-sized clips
        rc = avcodec_open2(ctx_, codec, nullptr);
        if (rc < 0) return "cannot open the decoder: " + AvError(rc);
        tb_ = av_q2d(st->time_base);
        start_ = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
        // The track's own duration comes first, in its time base: 128000 ticks of 1/12800 s are 10
        // s. The container's duration, in AV_TIME_BASE units, is the fallback. A length is
        // required because each loop shifts its frame times by it.
        double length = 0;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) length = static_cast<double>(st->duration) * tb_;
        if (length <= 0 && fmt_->duration > 0) length = static_cast<double>(fmt_->duration) / AV_TIME_BASE;
        if (!(length > 0)) return "the clip has no length";
        // The asked size counts only when both sides are positive; 640x0 gives the clip's own
        // size.
        outW_ = s_.askW > 0 && s_.askH > 0 ? s_.askW : cw;
        outH_ = s_.askW > 0 && s_.askH > 0 ? s_.askH : ch;
        {
            // Published before any frame is queued, so whoever sees prepared also finds the length
            // and size filled in.
            std::lock_guard lock(s_.m);
            s_.length = length;
            s_.w = outW_;
            s_.h = outH_;
        }
        length_ = length;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return "out of memory";
        return "";
    }

    // Each turn of the outer loop is one pass through the clip. Receive empties the decoder after
    // every packet, which leaves it room for the next one.
    std::string DecodeAll() {
        int loops = 0;
        for (;;) {
            int framesThisPass = 0;
            bool eof = false;
            while (!eof) {
                if (Stopped()) return "";
                int rc = av_read_frame(fmt_, packet_);
                if (rc < 0) {
                    eof = true;
                    avcodec_send_packet(ctx_, nullptr);  // drain what the decoder holds
                } else {
                    // Packets of other tracks, such as sound, are skipped, but every packet read
                    // must be unreferenced or its data leaks.
                    if (packet_->stream_index == index_) rc = avcodec_send_packet(ctx_, packet_);
                    av_packet_unref(packet_);
                    if (rc < 0 && rc != AVERROR(EAGAIN)) return "cannot decode: " + AvError(rc);
                }
                std::string err = Receive(loops, framesThisPass);
                if (!err.empty()) return err;
            }
            // Without this check, a looping clip that yields no frame would rewind forever without
            // reaching the wait in Push.
            if (framesThisPass == 0) return "the clip has no frames";
            if (!s_.loop) {
                std::lock_guard lock(s_.m);
                // Larger than any clip time, because no later frame is coming.
                s_.decodedUpTo = 1e300;
                s_.ended = true;
                return "";
            }
            ++loops;
            if (av_seek_frame(fmt_, index_, start_, AVSEEK_FLAG_BACKWARD) < 0) return "cannot rewind the clip";
            // The null packet put the decoder into its end state, in which it refuses input; the
            // flush makes it accept the next pass and drops leftovers of the last one.
            avcodec_flush_buffers(ctx_);
        }
    }

    // Takes every frame the decoder has ready, since one packet may give none or several. An empty
    // result also covers a stop during Push; DecodeAll notices that at its next Stopped check.
    std::string Receive(int loops, int& frames) {
        for (;;) {
            int rc = avcodec_receive_frame(ctx_, frame_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return "";
            if (rc < 0) return "cannot decode: " + AvError(rc);
            const int64_t pts =
                frame_->best_effort_timestamp == AV_NOPTS_VALUE ? start_ : frame_->best_effort_timestamp;
            // With a time base of 1/12800, start 0 and a length of 10 s, pts 25600 in the third
            // pass (loops = 2) becomes 2 + 20 = 22 s. Frames stamped before the start are raised
            // to 0 within their pass.
            const double t = std::max(0.0, static_cast<double>(pts - start_) * tb_) + loops * length_;
            std::vector<uint8_t> buf = FreeBuffer();
            if (!Convert(buf)) {
                av_frame_unref(frame_);
                return "cannot convert the frame";
            }
            av_frame_unref(frame_);
            // Counted before Push, so a stop while waiting for room is not mistaken for a clip
            // without frames.
            ++frames;
            if (!Push(t, std::move(buf))) return "";
        }
    }

    std::vector<uint8_t> FreeBuffer() {
        const size_t bytes = static_cast<size_t>(outW_) * static_cast<size_t>(outH_) * 4;
        std::vector<uint8_t> buf;
        {
            std::lock_guard lock(s_.m);
            if (!s_.free.empty()) {
                buf = std::move(s_.free.back());
                s_.free.pop_back();
            }
        }
        // Only a new or wrongly sized buffer is filled. A recycled one keeps its old pixels, of
        // which Convert overwrites just the picture's rectangle.
        if (buf.size() != bytes) {
            buf.assign(bytes, 0);
            for (size_t i = 3; i < bytes; i += 4) buf[i] = 255;  // opaque black bars
        }
        return buf;
    }

    // Scales the decoded frame to fit the output, centred, aspect kept.
    bool Convert(std::vector<uint8_t>& buf) {
        const int fw = frame_->width, fh = frame_->height;
        if (fw <= 0 || fh <= 0) return false;
        // The smaller ratio makes both sides fit: 1920x1080 into 400x400 scales by 0.2083 to
        // 400x225, at ox = 0 and oy = 87, leaving 87 black rows above and 88 below.
        const double scale = std::min(static_cast<double>(outW_) / fw, static_cast<double>(outH_) / fh);
        const int dw = std::clamp(static_cast<int>(std::lround(fw * scale)), 1, outW_);
        // The lower bound matters for very flat clips: 2000x2 into 100x100 would round to a height
        // of 0.
        const int dh = std::clamp(static_cast<int>(std::lround(fh * scale)), 1, outH_);
        // Returns the same context while sizes and format are unchanged, and otherwise frees it
        // and makes a new one, so a clip that changes size midway is still converted.
        sws_ = sws_getCachedContext(sws_, fw, fh, static_cast<AVPixelFormat>(frame_->format), dw, dh, AV_PIX_FMT_RGBA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return false;
        // swscale may write past the end of a row for its vector loops, so it scales into a
        // padded frame of its own and the rows are copied into place.
        if (!scaled_ || scaled_->width != dw || scaled_->height != dh) {
            av_frame_free(&scaled_);
            scaled_ = av_frame_alloc();
            if (!scaled_) return false;
            scaled_->format = AV_PIX_FMT_RGBA;
            scaled_->width = dw;
            scaled_->height = dh;
            if (av_frame_get_buffer(scaled_, 64) < 0) return false;
        }
        if (sws_scale(sws_, frame_->data, frame_->linesize, 0, fh, scaled_->data, scaled_->linesize) != dh)
            return false;
        const int ox = (outW_ - dw) / 2, oy = (outH_ - dh) / 2;
        // Copied row by row because the strides differ: linesize includes swscale's padding, while
        // the output rows are exactly outW_ * 4 bytes apart.
        for (int y = 0; y < dh; ++y)
            std::memcpy(buf.data() + ((static_cast<size_t>(oy) + y) * outW_ + ox) * 4,
                        scaled_->data[0] + static_cast<size_t>(y) * scaled_->linesize[0], static_cast<size_t>(dw) * 4);
        return true;
    }

    // Waits for room (or a stop) and hands the frame over; false when stopped.
    bool Push(double t, std::vector<uint8_t> buf) {
        std::unique_lock lock(s_.m);
        // The stop is part of the condition, so a worker waiting on a full queue wakes for it; it
        // is then tested first, and the frame is dropped even if there is room.
        s_.cv.wait(lock, [&] { return s_.stop || s_.ready.size() < kFramesAhead; });
        if (s_.stop) return false;
        s_.ready.push_back({t, std::move(buf)});
        s_.decodedUpTo = std::max(s_.decodedUpTo, t);
        // Set after the frame is queued, so prepared means that a first frame has been there to
        // take.
        s_.prepared = true;
        return true;
    }

    bool Stopped() {
        std::lock_guard lock(s_.m);
        return s_.stop;
    }

    // FFmpeg calls this for each file the demuxer wants to open. Only the exact address built in
    // Open, for reading, goes on to the default opener; a reference to another file gets EPERM.
    static int OpenOnlyTheClip(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                               AVDictionary** options) {
        auto* self = static_cast<Decoder*>(s->opaque);
        if (!self || !url || self->url_ != url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
        return self->defaultIoOpen_(s, pb, url, flags, options);
    }

    // The demuxer of MP4 and its relatives (QuickTime, 3GP); the clips are MP4.
    static constexpr const char* kContainers = "mov,mp4,m4a,3gp,3g2,mj2";

    StreamState& s_;
    std::string url_;
    int (*defaultIoOpen_)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* scaled_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int index_ = -1;
    double tb_ = 0;
    int64_t start_ = 0;
    double length_ = 0;
    int outW_ = 0, outH_ = 0;
};

class FfmpegStream : public VideoStream {
public:
    FfmpegStream(Jobs& jobs, const std::filesystem::path& file, int w, int h, bool loop)
        : jobs_(jobs), s_(std::make_shared<StreamState>()) {
        s_->file = file;
        s_->askW = w;
        s_->askH = h;
        s_->loop = loop;
        // One job per clip for its whole life: it blocks while the frames ahead are full, so it
        // needs the thread that the desktop's job runner gives each job.
        job_ = jobs.Start([s = s_] {
            {
                Decoder d(*s);
                d.Run();
            }
            // Set after the Decoder's scope has closed, so by then the file and all FFmpeg objects
            // of the clip are released.
            s->workerDone = true;
            return JobStep::Done;
        });
    }
    ~FfmpegStream() override {
        // The stop has to come first: a worker blocked in Push on a full queue would otherwise not
        // return.
        RequestStop();
        jobs_.Finish(job_);
    }
    void RequestStop() {
        {
            std::lock_guard lock(s_->m);
            s_->stop = true;
        }
        s_->cv.notify_all();
    }
    bool WorkerDone() const { return s_->workerDone; }

    bool IsPrepared() const override { return s_->prepared; }
    bool HasFailed() const override { return s_->failed; }
    std::string Error() const override {
        std::lock_guard lock(s_->m);
        return s_->error;
    }
    double Length() const override {
        std::lock_guard lock(s_->m);
        return s_->length;
    }
    int Width() const override {
        std::lock_guard lock(s_->m);
        return s_->w;
    }
    int Height() const override {
        std::lock_guard lock(s_->m);
        return s_->h;
    }
    // Gives the newest frame due at t and recycles the older ones. With 0.00, 0.04 and 0.08 queued
    // and t = 0.05, the caller gets 0.04, and 0.08 stays. The pixels are swapped rather than
    // copied, so the caller's vector must already be Width * Height * 4 bytes.
    bool TakeFrame(double t, std::vector<uint8_t>& pixels) override {
        bool took = false;
        {
            std::lock_guard lock(s_->m);
            while (!s_->ready.empty() && s_->ready.front().t <= t) {
                Frame& f = s_->ready.front();
                if (f.px.size() == pixels.size()) {
                    pixels.swap(f.px);
                    took = true;
                }
                s_->free.push_back(std::move(f.px));
                s_->ready.pop_front();
            }
        }
        if (took) s_->cv.notify_all();
        return took;
    }
    double DecodedUpTo() const override {
        std::lock_guard lock(s_->m);
        return s_->decodedUpTo;
    }
    bool IsFinished() const override {
        // The worker sets ended after its last Push, so once it is true an empty queue stays
        // empty. A looping clip never gets there.
        if (!s_->ended) return false;
        std::lock_guard lock(s_->m);
        return s_->ready.empty();
    }

private:
    Jobs& jobs_;
    std::shared_ptr<StreamState> s_;
    JobHandle job_;
};

class FfmpegBackend : public VideoBackend {
public:
    explicit FfmpegBackend(Jobs& jobs) : jobs_(jobs) {}
    ~FfmpegBackend() override = default;  // retired streams join their workers as they go
    std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, int width, int height, bool loop) override {
        return std::make_unique<FfmpegStream>(jobs_, file, width, height, loop);
    }
    // Lets go of a stream without waiting for its worker: the stop is only requested, and the
    // stream is kept until Reap. Null, or a stream of another backend, is not kept; the latter is
    // destroyed on return.
    void Retire(std::unique_ptr<VideoStream> stream) override {
        auto* f = dynamic_cast<FfmpegStream*>(stream.get());
        if (!f) return;
        f->RequestStop();
        stream.release();
        retired_.emplace_back(f);
    }
    void Reap() override {
        // Erasing runs the stream's destructor, which finishes the job; picking only workers that
        // are done keeps a decode in progress from holding up the caller.
        std::erase_if(retired_, [](const std::unique_ptr<FfmpegStream>& s) { return s->WorkerDone(); });
    }

private:
    // Used again by every stream's destructor, so the job runner must outlive the backend and its
    // streams.
    Jobs& jobs_;
    std::vector<std::unique_ptr<FfmpegStream>> retired_;
};

}  // namespace

std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend(Jobs& jobs) {
    // The level applies to FFmpeg in the whole process, not just to this backend.
    av_log_set_level(AV_LOG_ERROR);
    return std::make_unique<FfmpegBackend>(jobs);
}

}  // namespace platform
