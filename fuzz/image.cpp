// Downloaded pictures (promotion icons): PNG or JPEG bytes, refused before decoding when the
// header claims more than the limits.
#include "FuzzSupport.h"
#include "platform/backends/image/DownloadedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Text(data, size);
    platform::ImageKind kind{};
    int w = 0, h = 0;
    platform::PeekImageSize(bytes, kind, w, h);
    platform::Texture tex;
    std::string error;
    const platform::ImageLimits limits;
    if (platform::DecodeDownloadedImage(bytes, tex, &error, limits)) {
        FUZZ_CHECK(tex.width > 0 && tex.height > 0 && tex.width <= limits.maxSide && tex.height <= limits.maxSide);
        FUZZ_CHECK(tex.rgba.size() == static_cast<size_t>(tex.width) * static_cast<size_t>(tex.height) * 4);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}
