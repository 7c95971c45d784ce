// Pictures: level and interface art read from the resources, and downloaded images.
#include "FuzzSupport.h"
#include "platform/backends/png/PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::WriteScratch("in.png", fuzz::Text(data, size));
    platform::Texture tex;
    if (platform::DecodePng(file, tex)) {
        FUZZ_CHECK(tex.width > 0 && tex.height > 0 && tex.width <= platform::kMaxPngSide &&
                   tex.height <= platform::kMaxPngSide);
        FUZZ_CHECK(tex.rgba.size() == static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4);
    }
    return 0;
}
