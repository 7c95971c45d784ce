// Downloaded pictures: PNG and JPEG decoded opaque at their own size; anything over the limits
// refused from its header before decoding; damaged bytes refused.
#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "platform/backends/image/DownloadedImage.h"

using namespace platform;

namespace {

TEST(DownloadedImage, PngWithTransparencyBecomesAnOpaqueTextureOfItsSize) {
    // The source is mostly transparent, with alpha 40. In the result alpha becomes 255 while red
    // and green keep 10 and 200, so the colours are neither blended nor scaled by the old alpha.
    Texture src = media_fixtures::Solid(512, 256, 10, 200, 30, 40);
    Texture out;
    std::string error;
    ASSERT_TRUE(DecodeDownloadedImage(media_fixtures::PngBytes(src), out, &error)) << error;
    EXPECT_EQ(out.width, 512);
    EXPECT_EQ(out.height, 256);
    ASSERT_EQ(out.rgba.size(), 512u * 256 * 4);
    EXPECT_EQ(out.rgba[0], 10);
    EXPECT_EQ(out.rgba[1], 200);
    EXPECT_EQ(out.rgba[3], 255);
    EXPECT_EQ(out.rgba[out.rgba.size() - 1], 255);
}

TEST(DownloadedImage, JpegDecodes) {
    Texture out;
    std::string error;
    ASSERT_TRUE(
        DecodeDownloadedImage(media_fixtures::JpegBytes(media_fixtures::Solid(96, 64, 250, 250, 20)), out, &error))
        << error;
    EXPECT_EQ(out.width, 96);
    EXPECT_EQ(out.height, 64);
    // JPEG is lossy, so the colour only has to come back within 12 levels.
    EXPECT_NEAR(out.rgba[0], 250, 12);
    EXPECT_NEAR(out.rgba[2], 20, 12);
}

// A PNG header that claims a size, followed by nothing a decoder could use.
std::string PngHeader(uint32_t w, uint32_t h) {
    // The length is passed because the literal contains zero bytes, at which a plain C string
    // would end. The 16 bytes are the 8-byte signature, the 4-byte chunk length (13) and "IHDR".
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes with the high byte first: 100000 is 0x000186A0 and is written as 00 01 86
    // A0.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter and interlace. The
    // chunk's checksum is left out.
    s += std::string("\x08\x06\0\0\0", 5);
    return s;
}

TEST(DownloadedImage, RefusesWhatIsOverTheLimitsOrDamaged) {
    // A valid picture, so when it is refused under `small` or `fewBytes` the limit must be the
    // reason and not damage.
    const std::string good = media_fixtures::PngBytes(media_fixtures::Solid(64, 64, 1, 2, 3));
    ImageLimits small;
    small.maxSide = 32;
    ImageLimits fewBytes;
    fewBytes.maxBytes = 100;
    // In the chunk case, 33 bytes keep the signature (8) and the whole IHDR chunk (25). The gAMA
    // chunk added after them declares 0x600 = 1536 bytes but only 4 follow.
    struct Case {
        const char* name;
        std::string bytes;
        ImageLimits limits;
    } cases[] = {
        {"claims 100000 px wide", PngHeader(100000, 10), {}},
        {"claims 40 Mpx", PngHeader(8000, 5000), {}},
        {"side over a small limit", good, small},
        {"bytes over the limit", good, fewBytes},
        {"cut in half", good.substr(0, good.size() / 2), {}},
        // Read through SDL, such a file made libpng read the chunk again and again for ever.
        {"a chunk running past the end", good.substr(0, 33) + std::string("\0\0\x06\0gAMA\0\0\0\0", 12), {}},
        {"not a picture", "GIF89a........", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture out;
        std::string error;
        EXPECT_FALSE(DecodeDownloadedImage(c.bytes, out, &error, c.limits));
        EXPECT_FALSE(error.empty());
        // A refusal must leave the texture without size or pixels, besides giving a message.
        EXPECT_EQ(out.width, 0);
        EXPECT_TRUE(out.rgba.empty());
    }
}

TEST(DownloadedImage, PeekReadsBothHeaderKinds) {
    ImageKind kind;
    int w = 0, h = 0;
    ASSERT_TRUE(PeekImageSize(media_fixtures::JpegBytes(media_fixtures::Solid(40, 24, 0, 0, 0)), kind, w, h));
    EXPECT_EQ(kind, ImageKind::Jpeg);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 24);
    // These 29 bytes hold no pixel data, so the size has to come from the header alone.
    ASSERT_TRUE(PeekImageSize(PngHeader(7, 9), kind, w, h));
    EXPECT_EQ(kind, ImageKind::Png);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
}

}  // namespace
