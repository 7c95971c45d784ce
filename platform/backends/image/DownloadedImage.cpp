/*
 * Turns PNG or JPEG bytes into an opaque RGBA texture, with the cheap checks first. Kind and
 * dimensions are read straight from the header bytes and held against the limits, and a PNG has
 * its chunk chain walked, before SDL_image sees any data. The decoded surface is then converted,
 * compared with the header and copied; the texture is written last, so a failure leaves it as it
 * was.
 */
#include "platform/backends/image/DownloadedImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

uint32_t Be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
int Be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

bool PeekPng(const unsigned char* b, size_t n, int& w, int& h) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height.
    if (n < 24 || std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    const uint32_t uw = Be32(b + 16), uh = Be32(b + 20);
    if (uw == 0 || uh == 0 || uw > 0x7fffffffu || uh > 0x7fffffffu) return false;
    w = static_cast<int>(uw);
    h = static_cast<int>(uh);
    return true;
}

// Walks the JPEG segments up to the first start-of-frame marker, which carries the size.
bool PeekJpeg(const unsigned char* b, size_t n, int& w, int& h) {
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= n) {
        if (b[i] != 0xFF) return false;
        const unsigned char m = b[i + 1];
        if (m == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
            i += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return false;  // end of image or scan before any frame header
        // The length counts its own two bytes but not the marker's, so a value under 2 is
        // malformed. A segment of length 16 moves the walk on by 18.
        const int len = Be16(b + i + 2);
        if (len < 2) return false;
        // C4, C8 and CC fall inside the range of frame markers but do not start a frame, so they
        // are skipped like other segments.
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            // Marker 2, length 2, precision 1, height 2 and width 2 make up the 9 bytes; the
            // height is stored before the width.
            if (i + 9 > n || len < 7) return false;
            h = Be16(b + i + 5);
            w = Be16(b + i + 7);
            return w > 0 && h > 0;
        }
        i += 2 + static_cast<size_t>(len);
    }
    return false;
}

// Every chunk lies whole inside the bytes and IEND comes. libpng, fed through SDL's memory
// reader, does not stop at the end of a cut-short file: it reads the same chunk again forever.
bool PngChunksComplete(const unsigned char* b, size_t n) {
    size_t pos = 8;
    while (pos + 12 <= n) {
        const uint32_t len = Be32(b + pos);
        // The loop condition keeps the subtraction from wrapping below zero. The 12 bytes are
        // length, type and checksum, so with 50 bytes left a chunk may claim at most 38.
        if (len > 0x7fffffffu || len > n - pos - 12) return false;
        if (std::memcmp(b + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + static_cast<size_t>(len);
    }
    return false;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool PeekImageSize(std::string_view bytes, ImageKind& kind, int& width, int& height) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (PeekPng(b, bytes.size(), width, height)) {
        kind = ImageKind::Png;
        return true;
    }
    if (PeekJpeg(b, bytes.size(), width, height)) {
        kind = ImageKind::Jpeg;
        return true;
    }
    kind = ImageKind::Unknown;
    return false;
}

bool DecodeDownloadedImage(std::string_view bytes, Texture& out, std::string* error, const ImageLimits& limits) {
    if (bytes.size() > limits.maxBytes)
        return Fail(error, "picture of " + std::to_string(bytes.size()) + " bytes is over the limit");
    ImageKind kind;
    int w = 0, h = 0;
    if (!PeekImageSize(bytes, kind, w, h)) return Fail(error, "not a PNG or JPEG picture");
    // Widened to 64 bits so the product cannot overflow. With the default limits 4096x1024 just
    // passes, while 4096x2048 is refused although each side is allowed.
    if (w > limits.maxSide || h > limits.maxSide || static_cast<int64_t>(w) * h > limits.maxPixels)
        return Fail(error, "picture size " + std::to_string(w) + "x" + std::to_string(h) + " is over the limit");
    if (kind == ImageKind::Png &&
        !PngChunksComplete(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        return Fail(error, "damaged picture: cut short");
    static std::once_flag init;  // the loaders' set-up is not safe to race
    std::call_once(init, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return Fail(error, SDL_GetError());
    // The 1 hands rw over to SDL_image, which closes it on failure too, so nothing below frees it.
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, kind == ImageKind::Png ? "PNG" : "JPG");
    if (!s) return Fail(error, std::string("damaged picture: ") + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(s);
    if (!rgba) return Fail(error, std::string("cannot convert the picture: ") + SDL_GetError());
    // The copy below is sized from the header, so a smaller surface would be read past its end.
    if (rgba->w != w || rgba->h != h) {
        SDL_FreeSurface(rgba);
        return Fail(error, "picture size differs from its header");
    }
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y) {
        // Surface rows may carry padding, so the source advances by pitch and the destination by w
        // * 4.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        uint8_t* dst = px.data() + static_cast<size_t>(y) * w * 4;
        std::memcpy(dst, row, static_cast<size_t>(w) * 4);
        for (int x = 0; x < w; ++x) dst[x * 4 + 3] = 255;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    out.width = w;
    out.height = h;
    out.rgba = std::move(px);
    ++out.version;
    return true;
}

}  // namespace platform
