/*
 * Converts between Ogg Vorbis files and in-memory 16-bit PCM clips. Loading opens the file, checks
 * its layout and length before reserving memory, then appends decoded blocks until the stream
 * ends; any failure drops the whole clip and returns null through the shared logging helper.
 * Saving runs the other way: samples pass through the analysis, bitrate and Ogg stream stages, and
 * finished pages go to a temporary file that is renamed over the target only after it has closed
 * without error.
 */
#include "platform/backends/vorbis/OggVorbis.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <system_error>

#include "platform/core/Log.h"

namespace platform {

namespace {

// Longer than any sound the game ships; bounds what a damaged header can make us allocate.
constexpr double kMaxSeconds = 15 * 60;

// Returns nullptr so that a caller can log and bail out in one return statement; an open decoder
// must be cleared before that.
AudioClipRef Fail(Log* log, const std::filesystem::path& file, const std::string& why) {
    if (log) log->Error("cannot read sound " + file.string() + ": " + why);
    return nullptr;
}

bool WritePage(FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

// Everything between vorbis_info_init and vorbis_info_clear; false on any failure.
bool Encode(FILE* f, const AudioClip& clip, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    bool ok = vorbis_encode_init_vbr(&vi, clip.channels, clip.sampleRate, quality) == 0;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    ogg_page og;
    ogg_packet op;
    // The analysis, block and stream states exist only if the encoder accepted the channels, rate
    // and quality, so they are also cleared inside this branch, while vi and vc are cleared on
    // both paths.
    if (ok) {
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        // A fixed serial number: the same clip always makes the same file.
        ogg_stream_init(&os, 0x4c4c);
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        // Decoders expect these three headers first and in this order. The flush after them ends
        // their last page, so audio starts on a fresh page as the Vorbis format requires.
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        while (ok && ogg_stream_flush(&os, &og) != 0) ok = WritePage(f, og);

        // Hands whatever the analysis has ready to the stream and writes its full pages.
        auto drain = [&] {
            while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
                // No packet is passed here because the bitrate manager takes the block and hands
                // out the packets below.
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (ok && vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                    ogg_stream_packetin(&os, &op);
                    while (ok && ogg_stream_pageout(&os, &og) != 0) ok = WritePage(f, og);
                }
            }
        };
        // A frame is one sample per channel: 10000 stereo samples are 5000 frames, fed as chunks
        // of 4096 and 904.
        const size_t frames = clip.samples.size() / static_cast<size_t>(clip.channels);
        constexpr size_t kChunk = 4096;
        for (size_t at = 0; ok && at < frames; at += kChunk) {
            const size_t n = std::min(kChunk, frames - at);
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Splits the interleaved samples into one array per channel and scales them to -1..1,
            // so -32768 becomes exactly -1.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < clip.channels; ++c)
                    buffer[c][i] = clip.samples[(at + i) * static_cast<size_t>(clip.channels) + c] / 32768.f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            drain();
        }
        vorbis_analysis_wrote(&vd, 0);  // the end of the stream: the last blocks come out
        drain();
        while (ok && ogg_stream_flush(&os, &og) != 0) ok = WritePage(f, og);
        // Runs after a failed write too. The block goes before the dsp state it was made from, and
        // that before vi, which it refers to.
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

}  // namespace

AudioClipRef LoadOggVorbis(const std::filesystem::path& file, Log* log) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return Fail(log, file, "not an Ogg Vorbis file");
    auto clip = std::make_shared<AudioClip>();
    clip->name = file.stem().string();
    const vorbis_info* vi = ov_info(&vf, -1);
    // Counted per channel over the whole file, hence the multiplication by the channel count in
    // the reserve below. A negative value is an error code.
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0 || total < 0 ||
        static_cast<double>(total) / static_cast<double>(vi->rate) > kMaxSeconds) {
        ov_clear(&vf);
        return Fail(log, file, "unsupported layout");
    }
    clip->channels = vi->channels;
    clip->sampleRate = static_cast<int>(vi->rate);
    clip->samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(vi->channels));
    char buf[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, 2-byte, signed samples. The result is in bytes and may be less
        // than the buffer: 8192 bytes are 4096 samples, or 2048 stereo frames.
        const long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (got == 0) break;
        // A gap in the data also reports a negative value, so a clip with a hole is refused rather
        // than shortened.
        if (got < 0) {
            ov_clear(&vf);
            return Fail(log, file, "damaged data");
        }
        const auto* s = reinterpret_cast<const int16_t*>(buf);
        clip->samples.insert(clip->samples.end(), s, s + got / 2);
    }
    ov_clear(&vf);
    if (clip->samples.empty()) return Fail(log, file, "no samples");
    // Whole frames over the rate: 88200 stereo samples at 44100 Hz last 1 second.
    clip->length = static_cast<float>(clip->samples.size() / static_cast<size_t>(clip->channels)) /
                   static_cast<float>(clip->sampleRate);
    return clip;
}

AudioClipRef LoadSoundFile(const std::filesystem::path& base, Log* log) {
    std::filesystem::path wav = base, ogg = base;
    wav += ".wav";
    ogg += ".ogg";
    std::error_code ec;
    // The .wav wins when both exist. With neither, the .wav path is still tried, so the failure is
    // reported by LoadWav.
    if (std::filesystem::exists(wav, ec) || !std::filesystem::exists(ogg, ec)) return LoadWav(wav, log);
    return LoadOggVorbis(ogg, log);
}

bool SaveOggVorbis(const std::filesystem::path& file, const AudioClip& clip, float quality) {
    if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0 || clip.samples.empty() ||
        clip.samples.size() % static_cast<size_t>(clip.channels) != 0)
        return false;
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = Encode(f, clip, quality);
    // fclose comes first in the condition so the file is closed even after a failed encode; it can
    // also report a write error that buffering had hidden until now.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace platform
