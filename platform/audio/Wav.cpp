// Our own RIFF/WAVE reader and writer: 16-bit PCM only, which is all the game's sounds use.
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

namespace platform {

namespace {

// Bigger files are not sounds of this game; refusing them keeps a bad file from eating memory.
constexpr std::uintmax_t kMaxWavBytes = 64u * 1024u * 1024u;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The file stores numbers low byte first, so the bytes 44 AC read as 0xAC44, which is 44100.
// Building them with shifts gives the same result on a machine of either byte order.
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift; a plain int would reach its sign bit when the
// top byte is 0x80 or more.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
// Copies exactly four characters without the closing zero, so a shorter tag must be padded with
// spaces, as "fmt " is.
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Gives every refusal in LoadWav one form: the reason is logged when there is a log, and the null
// clip is returned for the caller to pass on.
AudioClipRef Fail(Log* log, const std::filesystem::path& file, const std::string& why) {
    if (log) log->Error("Could not load audio clip '" + file.string() + "': " + why);
    return nullptr;
}

}  // namespace

// Reads the whole file into memory, walks its chunks to find the format and the data, and builds
// the clip only after all the checks have passed. A null result means that the load failed.
AudioClipRef LoadWav(const std::filesystem::path& file, Log* log) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return Fail(log, file, "file not found or unreadable");
    if (size > kMaxWavBytes) return Fail(log, file, "file too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(log, file, "file not found or unreadable");
    // The size was checked against the cap above, so this allocation is bounded. An empty file
    // skips the read and is refused by the header check below.
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Fail(log, file, "read failed");

    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(log, file, "not a RIFF/WAVE file");

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const unsigned char* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Each round needs the eight bytes of a chunk header. Chunks may come in any order and unknown
    // ones are skipped, so the format is checked only after the loop.
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const size_t chunkSize = ReadU32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition keeps body within the file, so this subtraction cannot wrap; adding
        // chunkSize to body instead could overflow where size_t has 32 bits.
        if (chunkSize > bytes.size() - body) return Fail(log, file, "truncated chunk");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return Fail(log, file, "format chunk too short");
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            rate = ReadU32(chunk + 12);
            blockAlign = ReadU16(chunk + 20);
            bits = ReadU16(chunk + 22);
            // An extensible header names its real format in the first two bytes of the GUID.
            if (format == kFormatExtensible && chunkSize >= 26) format = ReadU16(chunk + 8 + 24);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = bytes.data() + body;
            dataSize = chunkSize;
        }
        // A chunk of 5 bytes moves pos by 8 + 5 + 1 = 14. If the last chunk lacks its padding
        // byte, pos only passes the end and the loop stops.
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    if (!haveFormat) return Fail(log, file, "no format chunk");
    if (format != kFormatPcm) return Fail(log, file, "not PCM");
    if (bits != 16) return Fail(log, file, "not 16-bit samples");
    if (channels < 1 || channels > 8) return Fail(log, file, "bad channel count");
    if (rate < 1 || rate > 384000) return Fail(log, file, "bad sample rate");
    // With the channel count already in 1 to 8, this makes blockAlign 2 to 16, so the remainder
    // taken below never divides by zero.
    if (blockAlign != channels * 2) return Fail(log, file, "bad block alignment");
    if (!data) return Fail(log, file, "no data chunk");
    if (dataSize % blockAlign != 0) return Fail(log, file, "data is not a whole number of frames");

    auto clip = std::make_shared<AudioClip>();
    clip->name = file.stem().string();
    clip->channels = channels;
    clip->sampleRate = static_cast<int>(rate);
    clip->samples.resize(dataSize / 2);
    // The cast restores the sign: the bytes FF FF read as 65535 and become -1.
    for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = static_cast<int16_t>(ReadU16(data + 2 * i));
    // Length counts frames, not samples: 88200 samples in 2 channels at 44100 Hz are 44100 frames,
    // or 1 second. An empty data chunk gives a length of 0.
    clip->length = static_cast<float>(static_cast<double>(clip->samples.size() / channels) / rate);
    return clip;
}

// Builds the complete file in memory first, so bad clip values are refused before the disk is
// touched. Returns false on failure and logs nothing.
bool SaveWav(const std::filesystem::path& file, const AudioClip& clip) {
    if (clip.channels < 1 || clip.channels > 8 || clip.sampleRate < 1) return false;
    if (clip.samples.size() % static_cast<size_t>(clip.channels) != 0) return false;
    const uint64_t dataBytes = clip.samples.size() * 2ull;
    if (dataBytes > kMaxWavBytes) return false;

    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    const uint16_t blockAlign = static_cast<uint16_t>(clip.channels * 2);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the header's 44 bytes less 8 make 36.
    // Samples take two bytes each, so the data size is even and needs no padding.
    PutU32(out, static_cast<uint32_t>(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<uint16_t>(clip.channels));
    PutU32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 4 = 176400.
    PutU32(out, static_cast<uint32_t>(clip.sampleRate) * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, static_cast<uint32_t>(dataBytes));
    for (int16_t s : clip.samples) PutU16(out, static_cast<uint16_t>(s));

    // Written beside the target and renamed, so a failed write never leaves half a file.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // Closing flushes the stream's buffer, so a late error such as a full disk shows in the
        // check below, before the rename can replace the target.
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace platform
