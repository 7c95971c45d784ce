/*
 * Turns RGBA pixels into an MP4 clip or a single JPEG through libswscale and libavcodec. For a
 * clip, Create sets up the muxer, encoder and scaler; AddFrame then converts one picture into a
 * reused YUV frame, and Drain moves the resulting packets into the file. Finish comes last,
 * because the encoder must be flushed before the trailer is written. The JPEG path does everything
 * in one function and keeps no state between calls.
 */
#include "platform/backends/ffmpeg/MediaWriter.h"

#include <algorithm>
#include <fstream>

#include "platform/backends/ffmpeg/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

// Holds raw FFmpeg pointers that start out null, so Create can return early at any step and the
// destructor frees whatever exists by then. The stream belongs to `fmt` and goes with it.
struct Mp4Writer::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int w = 0, h = 0;
    int64_t next = 0;
    bool headerWritten = false;
    bool finished = false;

    ~Impl() {
        // The trailer needs the muxer and the open file, so it comes before they are released.
        // Flushing the encoder is left to Finish.
        if (headerWritten && !finished) av_write_trailer(fmt);
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    // Sends one frame, or null to start the flush, then writes packets until the encoder has no
    // more; one call may yield none or several. EAGAIN means it wants more input and EOF that the
    // flush is complete, so both count as success.
    bool Drain(AVFrame* f) {
        if (avcodec_send_frame(ctx, f) < 0) return false;
        for (;;) {
            int rc = avcodec_receive_packet(ctx, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // The encoder stamps packets in 1/fps ticks, but avformat_write_header may have
            // changed the stream's time base. Without the conversion the clip would play at the
            // wrong speed.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(fmt, packet);
            av_packet_unref(packet);
            if (rc < 0) return false;
        }
    }
};

Mp4Writer::Mp4Writer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Mp4Writer::~Mp4Writer() = default;

std::unique_ptr<Mp4Writer> Mp4Writer::Create(const std::filesystem::path& file, int width, int height, int fps,
                                             std::string* error) {
    // YUV 4:2:0 keeps one chroma sample per 2 x 2 pixels, hence the even sizes.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0) {
        SetError(error, "size must be positive and even, fps positive");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->w = width;
    impl->h = height;
    int rc = avformat_alloc_output_context2(&impl->fmt, nullptr, "mp4", file.c_str());
    if (rc < 0 || !impl->fmt) {
        SetError(error, "mp4 muxer: " + AvError(rc));
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        SetError(error, "no MPEG-4 encoder");
        return nullptr;
    }
    impl->stream = avformat_new_stream(impl->fmt, nullptr);
    impl->ctx = avcodec_alloc_context3(codec);
    if (!impl->stream || !impl->ctx) {
        SetError(error, "out of memory");
        return nullptr;
    }
    AVCodecContext* c = impl->ctx;
    c->width = width;
    c->height = height;
    // With ticks of 1/fps a timestamp is simply the frame number: at 30 fps, frame 45 is shown at
    // 1.5 s.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = fps;
    // An eighth of a bit per pixel: 640 x 480 at 30 fps gives 1,152,000 bits per second. The cast
    // widens the product before it can overflow an int.
    c->bit_rate = static_cast<int64_t>(width) * height * fps / 8;
    // Must be set before avcodec_open2, which then produces the codec's setup data for the
    // parameter copy below; MP4 stores that data in the file header.
    if (impl->fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) {
        SetError(error, "encoder: " + AvError(rc));
        return nullptr;
    }
    avcodec_parameters_from_context(impl->stream->codecpar, c);
    impl->stream->time_base = c->time_base;
    rc = avio_open(&impl->fmt->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        SetError(error, "cannot write " + file.string() + ": " + AvError(rc));
        return nullptr;
    }
    rc = avformat_write_header(impl->fmt, nullptr);
    if (rc < 0) {
        SetError(error, "header: " + AvError(rc));
        return nullptr;
    }
    // From here on the destructor owes the file a trailer, even if an allocation below fails.
    impl->headerWritten = true;
    impl->frame = av_frame_alloc();
    impl->packet = av_packet_alloc();
    if (!impl->frame || !impl->packet) return nullptr;
    impl->frame->format = c->pix_fmt;
    impl->frame->width = width;
    impl->frame->height = height;
    if (av_frame_get_buffer(impl->frame, 0) < 0) return nullptr;
    impl->sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                               nullptr, nullptr);
    if (!impl->sws) return nullptr;
    return std::unique_ptr<Mp4Writer>(new Mp4Writer(std::move(impl)));
}

bool Mp4Writer::AddFrame(const uint8_t* rgba) {
    Impl& m = *impl_;
    // The encoder may still hold a reference to the previous picture's buffer, so the frame needs
    // one of its own before it is overwritten.
    if (m.finished || av_frame_make_writable(m.frame) < 0) return false;
    const uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
    const int stride[4] = {m.w * 4, 0, 0, 0};
    sws_scale(m.sws, src, stride, 0, m.h, m.frame->data, m.frame->linesize);
    m.frame->pts = m.next++;
    return m.Drain(m.frame);
}

bool Mp4Writer::Finish() {
    Impl& m = *impl_;
    if (m.finished) return true;
    const bool ok = m.Drain(nullptr);
    m.finished = true;
    // The trailer call stands first in the condition so that it runs even when the flush failed.
    return av_write_trailer(m.fmt) == 0 && ok;
}

bool WriteJpeg(const std::filesystem::path& file, const Texture& tex, int quality, std::string* error) {
    if (!tex.IsDecoded() || tex.width <= 0 || tex.height <= 0) {
        SetError(error, "texture has no pixels");
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    if (c && f && p) {
        c->width = tex.width;
        c->height = tex.height;
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        c->time_base = AVRational{1, 25};
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Maps quality to a quantiser from 1 (finest) to 31 (coarsest): 100 gives 1, 90 gives 10 *
        // 31 / 100 + 1 = 4, and 0 gives 32, clamped to 31. FF_QP2LAMBDA converts it to the
        // encoder's units.
        c->global_quality = FF_QP2LAMBDA * std::max(1, std::min(31, (100 - quality) * 31 / 100 + 1));
        f->format = c->pix_fmt;
        f->width = tex.width;
        f->height = tex.height;
        f->quality = c->global_quality;
        sws = sws_getContext(tex.width, tex.height, AV_PIX_FMT_RGBA, tex.width, tex.height, AV_PIX_FMT_YUVJ420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (sws && avcodec_open2(c, codec, nullptr) >= 0 && av_frame_get_buffer(f, 0) >= 0) {
            const uint8_t* src[4] = {tex.rgba.data(), nullptr, nullptr, nullptr};
            const int stride[4] = {tex.width * 4, 0, 0, 0};
            sws_scale(sws, src, stride, 0, tex.height, f->data, f->linesize);
            f->pts = 0;
            if (avcodec_send_frame(c, f) >= 0 && avcodec_send_frame(c, nullptr) >= 0 &&
                avcodec_receive_packet(c, p) >= 0) {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(p->data), p->size);
                ok = static_cast<bool>(out);
                if (!ok) SetError(error, "cannot write " + file.string());
            } else {
                SetError(error, "JPEG encoding failed");
            }
        } else {
            SetError(error, "JPEG encoder could not be opened");
        }
    } else {
        SetError(error, "no JPEG encoder");
    }
    // Shared exit for success and failure; these calls accept null for whatever was not made.
    sws_freeContext(sws);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
    return ok;
}

}  // namespace platform
