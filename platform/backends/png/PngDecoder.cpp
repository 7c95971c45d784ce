#include "platform/backends/png/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/Files.h"

namespace platform {

namespace {

// libpng reports errors by long-jumping back to the setjmp in the calling function; its
// messages are not printed, the caller's false is the report.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// The whole file in memory: libpng reads it through ReadFromMemory, which stops at its end, so
// a chunk that claims more bytes than the file holds fails at once instead of being skipped
// piece by piece.
struct MemoryInput {
    std::string bytes;
    size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (!in || length > in->bytes.size() - in->at) png_error(png, "read past the end of the file");
    std::memcpy(out, in->bytes.data() + in->at, length);
    in->at += length;
}

// Every chunk's claimed length fits in the bytes that follow it. libpng allocates some chunks
// (a suggested palette, say) at their claimed size before reading them, so a few bytes that
// claim gigabytes would be a gigabyte allocation.
bool ChunksFit(std::string_view text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    size_t at = 8;  // the signature; libpng checks it
    while (at + 12 <= size) {
        const size_t length = (size_t(b[at]) << 24) | (size_t(b[at + 1]) << 16) | (size_t(b[at + 2]) << 8) | b[at + 3];
        if (length > size - at - 12) return false;
        if (std::memcmp(&b[at + 4], "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

// Every libpng call sits in these two functions, whose locals after setjmp are plain values,
// so a long jump from libpng skips no destructor. The vectors belong to the caller.
bool ReadRgba(MemoryInput* f, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows, png_uint_32& w,
              png_uint_32& h) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, f, ReadFromMemory);
    // Checked while the header is read, before anything is allocated for the pixels.
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    // Side chunks (palettes, text, colour profiles) are buffered whole: a claimed length of
    // gigabytes would be allocated before its bytes are found missing. Ours carry none that big.
    png_set_chunk_malloc_max(png, 1u << 20);
    png_set_chunk_cache_max(png, 128);
    png_read_info(png, info);

    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (w == 0 || h == 0 || w > png_uint_32(kMaxPngSide) || h > png_uint_32(kMaxPngSide) ||
        png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "unexpected image layout");

    rgba.resize(size_t(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads up to IEND, so a file cut after the pixels or a damaged trailing chunk fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Collects the encoded bytes in memory; the file is written whole afterwards.
void AppendBytes(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
void FlushNothing(png_structp) {}

// `palette` is used only for PNG_COLOR_TYPE_PALETTE.
bool WriteRows(std::string& out, png_uint_32 w, png_uint_32 h, int colourType, const std::vector<png_color>& palette,
               std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, w, h, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Through the safe file layer: a temporary file beside the target (never a link or FIFO
// planted there) renamed over it, so a failed or interrupted write never leaves half a picture
// under the real name.
bool WriteFile(const std::filesystem::path& file, png_uint_32 w, png_uint_32 h, int colourType,
               const std::vector<png_color>& palette, std::vector<png_bytep>& rows) {
    std::string bytes;
    return WriteRows(bytes, w, h, colourType, palette, rows) && WriteFileAtomically(file, bytes);
}

}  // namespace

bool DecodePng(const std::filesystem::path& file, Texture& out) {
    FileText read = ReadRegularFile(file, kMaxPngFileBytes);
    if (!read) return false;
    return DecodePngBytes(std::move(read.text), out);
}

bool DecodePngBytes(std::string bytes, Texture& out) {
    if (bytes.size() > kMaxPngFileBytes) return false;
    MemoryInput input{std::move(bytes)};
    if (!ChunksFit(input.bytes)) return false;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    if (!ReadRgba(&input, rgba, rows, w, h)) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba = std::move(rgba);
    out.version += 1;
    return true;
}

bool EncodePng(const std::filesystem::path& file, const Texture& tex) {
    if (tex.width <= 0 || tex.height <= 0 || tex.rgba.size() != size_t(tex.width) * size_t(tex.height) * 4)
        return false;
    std::vector<png_bytep> rows(static_cast<size_t>(tex.height));
    // libpng takes non-const rows but only reads them when writing.
    auto* base = const_cast<uint8_t*>(tex.rgba.data());
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = base + y * size_t(tex.width) * 4;
    return WriteFile(file, png_uint_32(tex.width), png_uint_32(tex.height), PNG_COLOR_TYPE_RGBA, {}, rows);
}

bool EncodeIndexedPng(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::array<uint8_t, 3>>& palette, const std::vector<uint8_t>& indices) {
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 ||
        indices.size() != size_t(width) * size_t(height))
        return false;
    for (uint8_t i : indices)
        if (i >= palette.size()) return false;
    std::vector<png_color> plte;
    for (const auto& c : palette) plte.push_back({c[0], c[1], c[2]});
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    auto* base = const_cast<uint8_t*>(indices.data());
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = base + y * size_t(width);
    return WriteFile(file, png_uint_32(width), png_uint_32(height), PNG_COLOR_TYPE_PALETTE, plte, rows);
}

}  // namespace platform
