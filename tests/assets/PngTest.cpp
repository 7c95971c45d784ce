#include <iterator>

#include "AssetsFixture.h"

using namespace platform;

class PngCodec : public AssetsTest {};

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

TEST_F(PngCodec, DecodeGivesBackWhatEncodeWrote) {
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 2}, {17, 9}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const Texture in = Picture(s.w, s.h);
        const auto file = dir / "p.png";
        ASSERT_TRUE(EncodePng(file, in));
        Texture out;
        ASSERT_TRUE(DecodePng(file, out));
        EXPECT_EQ(out.width, s.w);
        EXPECT_EQ(out.height, s.h);
        EXPECT_EQ(out.rgba, in.rgba);
        EXPECT_EQ(out.version, 1u);
    }
}

TEST_F(PngCodec, DamagedOrOversizedFilesAreRejected) {
    const auto good = dir / "good.png";
    ASSERT_TRUE(EncodePng(good, Picture(16, 16)));
    const std::string bytes = ReadAll(good);
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    const size_t idatCrc = idat + 4 + be32(idat - 4);

    std::string badCrc = bytes;
    badCrc[idatCrc] = static_cast<char>(badCrc[idatCrc] ^ 0x5a);
    std::string badData = bytes;
    badData[idat + 8] = static_cast<char>(badData[idat + 8] ^ 0xff);
    ASSERT_TRUE(EncodePng(dir / "wide.png", Picture(kMaxPngSide + 1, 1)));
    ASSERT_TRUE(EncodePng(dir / "tall.png", Picture(1, kMaxPngSide + 1)));

    const struct {
        const char* name;
        std::string content;  // empty: use the file as it is
    } cases[] = {
        {"truncated in the pixels", bytes.substr(0, idat + 10)},
        {"cut before IEND", bytes.substr(0, bytes.size() - 12)},
        {"header only", bytes.substr(0, 33)},
        {"bad IDAT CRC", badCrc},
        {"damaged pixel data", badData},
        {"not a PNG", "GIF89a and some more bytes to read"},
        {"empty", ""},
        {"wide", "-"},
        {"tall", "-"},
        {"missing", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path file = dir / "case.png";
        if (c.content == "-")
            file = dir / (std::string(c.name) + ".png");
        else
            WriteAll(file, c.content);
        Texture out;
        out.width = 7;
        EXPECT_FALSE(DecodePng(file, out));
        EXPECT_EQ(out.width, 7) << "a failed decode leaves the texture as it was";
        EXPECT_TRUE(out.rgba.empty());
    }
    // The kept file still decodes, so the cases above fail for their damage alone.
    Texture ok;
    EXPECT_TRUE(DecodePng(good, ok));
}

TEST_F(PngCodec, EncodeRefusesInconsistentPixels) {
    Texture noPixels;
    noPixels.width = 2;
    noPixels.height = 2;
    Texture wrongSize = Picture(2, 2);
    wrongSize.rgba.pop_back();
    for (const Texture* t : {&noPixels, &wrongSize}) {
        EXPECT_FALSE(EncodePng(dir / "x.png", *t));
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
    }
    EXPECT_FALSE(EncodePng(dir / "no" / "such" / "dir.png", Picture(1, 1)));
}
