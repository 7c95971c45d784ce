#include "platform/backends/sqlite/WalCheck.h"

#include <cstdint>

#include "platform/core/Files.h"

namespace platform {
namespace {

constexpr size_t kHeader = 32;
constexpr size_t kFrameHeader = 24;
// The store's log is cut back to a quarter of a megabyte; a far larger one is not ours.
constexpr size_t kMaxWalBytes = 64 * 1024 * 1024;

uint32_t Big(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t Little(const unsigned char* p) {
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

// SQLite's log checksum: pairs of 32-bit words, in the byte order the magic number names,
// continued from the previous sums. `n` is a multiple of 8.
void Checksum(bool bigEndian, const unsigned char* p, size_t n, uint32_t& s1, uint32_t& s2) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        s1 += (bigEndian ? Big(p + i) : Little(p + i)) + s2;
        s2 += (bigEndian ? Big(p + i + 4) : Little(p + i + 4)) + s1;
    }
}

}  // namespace

WalReport CheckWalBytes(const unsigned char* d, size_t size) {
    WalReport r;
    if (size < kHeader) return r;
    const uint32_t magic = Big(d);
    if (magic != 0x377f0682 && magic != 0x377f0683) return r;
    const bool bigEndian = (magic & 1) != 0;
    const uint32_t pageSize = Big(d + 8) == 1 ? 65536 : Big(d + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return r;
    uint32_t s1 = 0, s2 = 0;
    Checksum(bigEndian, d, 24, s1, s2);
    const bool headerOk = s1 == Big(d + 24) && s2 == Big(d + 28);
    const uint32_t salt1 = Big(d + 16), salt2 = Big(d + 20);

    bool broken = !headerOk;
    bool lastFrameBrokenCommit = false;  // of the frames of this generation
    const size_t frame = kFrameHeader + pageSize;
    for (size_t at = kHeader; at + frame <= size; at += frame) {
        const unsigned char* f = d + at;
        // Frames of an earlier generation of the log carry other salts: not ours to count.
        if (Big(f + 8) != salt1 || Big(f + 12) != salt2) {
            if (!broken) break;
            continue;
        }
        const bool commit = Big(f + 4) != 0;
        if (!broken) {
            Checksum(bigEndian, f, 8, s1, s2);
            Checksum(bigEndian, f + kFrameHeader, pageSize, s1, s2);
            if (s1 != Big(f + 16) || s2 != Big(f + 20) || Big(f) == 0) broken = true;
        }
        if (commit) ++(broken ? r.discardedCommits : r.validCommits);
        lastFrameBrokenCommit = broken && commit;
    }
    r.tornTail = r.discardedCommits == 1 && lastFrameBrokenCommit;
    return r;
}

WalReport CheckWal(const std::filesystem::path& wal) {
    const FileText text = ReadRegularFile(wal, kMaxWalBytes);
    if (!text) return {};
    return CheckWalBytes(reinterpret_cast<const unsigned char*>(text.text.data()), text.text.size());
}

}  // namespace platform
