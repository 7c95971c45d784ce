/*
 * Sends pictures through the PNG encoders and decoder in the fixture's temporary folder, then
 * feeds the decoder files damaged in chosen places. Round trips must return the same pixels, and a
 * refused decode must leave the caller's texture untouched. The encoders must refuse inconsistent
 * input without creating a file or altering one already there. Raw bytes are read and written by
 * two small helpers, so damage and comparison don't depend on the codec under test.
 */
#include <iterator>

#include "AssetsFixture.h"

using namespace platform;

// Gives these tests their own suite name, which the fixture also uses in the name of its folder.
class PngCodec : public AssetsTest {};

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the file is complete before a decode
// opens it.
void WriteAll(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

TEST_F(PngCodec, DecodeGivesBackWhatEncodeWrote) {
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 2}, {17, 9}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // Picture varies all four channels, alpha included, so swapped channels, shifted rows or
        // lost transparency would break the comparison below.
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
    // Goes through uint8_t first because char may be signed, and a byte of 0x80 or more would
    // otherwise spread its sign over the upper bits.
    const auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    // A chunk is length, type, data and CRC, with four bytes for each part but the data. With the
    // type at 37 and a length of 100, the CRC starts at 37 + 4 + 100 = 141.
    const size_t idatCrc = idat + 4 + be32(idat - 4);

    std::string badCrc = bytes;
    badCrc[idatCrc] = static_cast<char>(badCrc[idatCrc] ^ 0x5a);
    std::string badData = bytes;
    // Changes the fifth data byte and leaves the stored CRC alone, so that no longer matches
    // either.
    badData[idat + 8] = static_cast<char>(badData[idat + 8] ^ 0xff);
    // A side chunk before the pixels that claims far more bytes than the file holds.
    std::string hugeChunk = bytes;
    // Goes in before the length field of IDAT, at a chunk boundary. Its own length field reads
    // 0x73737373, about 1.9 billion, with 16 filler bytes behind it.
    hugeChunk.insert(idat - 4, std::string("\x73\x73\x73\x73sPLT", 8) + std::string(16, 's'));
    // One pixel past the limit in each direction. The encoder accepts these sizes, so the refusal
    // below is the decoder's.
    ASSERT_TRUE(EncodePng(dir / "wide.png", Picture(kMaxPngSide + 1, 1)));
    ASSERT_TRUE(EncodePng(dir / "tall.png", Picture(1, kMaxPngSide + 1)));

    // The cuts follow the format: the closing IEND chunk is 12 bytes, and the signature and IHDR
    // together are 8 + 25 = 33.
    const struct {
        const char* name;
        std::string content;  // empty: use the file as it is
    } cases[] = {
        {"truncated in the pixels", bytes.substr(0, idat + 10)},
        {"cut before IEND", bytes.substr(0, bytes.size() - 12)},
        {"header only", bytes.substr(0, 33)},
        {"bad IDAT CRC", badCrc},
        {"damaged pixel data", badData},
        {"a chunk longer than the file", hugeChunk},
        {"not a PNG", "GIF89a and some more bytes to read"},
        {"empty", ""},
        {"wide", "-"},
        {"tall", "-"},
        {"missing", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path file = dir / "case.png";
        // A dash selects the file named after the case, of which missing.png is never made. Other
        // content, the empty string included, is written to case.png.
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
    // A 2 x 2 picture needs 16 bytes; this one has none and the next has 15.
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

TEST_F(PngCodec, IndexedPicturesDecodeToTheirPaletteColours) {
    const std::vector<std::array<uint8_t, 3>> palette = {{255, 248, 236}, {43, 45, 66}, {6, 214, 160}};
    const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
    ASSERT_TRUE(EncodeIndexedPng(dir / "i.png", 3, 2, palette, indices));
    Texture out;
    ASSERT_TRUE(DecodePng(dir / "i.png", out));
    // Stops the test on a wrong size, because the loop below indexes the pixels by the expected
    // one.
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    for (size_t i = 0; i < indices.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = palette[indices[i]];
        EXPECT_EQ(
            (std::array<uint8_t, 4>{out.rgba[i * 4], out.rgba[i * 4 + 1], out.rgba[i * 4 + 2], out.rgba[i * 4 + 3]}),
            (std::array<uint8_t, 4>{c[0], c[1], c[2], 255}));
    }
}

TEST_F(PngCodec, FailedWritesLeaveNoFileAndKeepTheOldOne) {
    const std::vector<std::array<uint8_t, 3>> palette = {{0, 0, 0}, {255, 255, 255}};
    struct Case {
        const char* name;
        int w, h;
        std::vector<std::array<uint8_t, 3>> palette;
        std::vector<uint8_t> indices;
    };
    // Two colours allow indices 0 and 1, so 2 is outside, and 2 x 2 needs four indices, not three.
    const Case cases[] = {
        {"index outside the palette", 2, 1, palette, {0, 2}},
        {"too few indices", 2, 2, palette, {0, 1, 0}},
        {"empty palette", 1, 1, {}, {0}},
        {"no pixels", 0, 0, palette, {}},
    };
    ASSERT_TRUE(EncodePng(dir / "keep.png", Picture(2, 2)));
    const std::string before = ReadAll(dir / "keep.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(EncodeIndexedPng(dir / "x.png", c.w, c.h, c.palette, c.indices));
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
        // The same bad input aimed at an existing picture must leave its bytes as they were.
        EXPECT_FALSE(EncodeIndexedPng(dir / "keep.png", c.w, c.h, c.palette, c.indices));
        EXPECT_EQ(ReadAll(dir / "keep.png"), before);
    }
    EXPECT_FALSE(EncodeIndexedPng(dir / "no" / "such" / "dir.png", 1, 1, palette, {0}));
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}
