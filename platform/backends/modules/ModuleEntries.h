#pragma once
// The entry tables that the backend modules return (see Modules.h). A module and the game are
// built together, so the tables hold C++ types; `version` guards against a stale module left
// in the folder by another build.
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Texture.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/image/DownloadedImage.h"
#include "platform/core/Jobs.h"
#include "platform/net/WebClient.h"
#include "platform/video/Video.h"

namespace platform {

inline constexpr int kModuleVersion = 1;

// liblastline_ffmpeg.so: clips.
struct VideoModuleEntry {
    int version;
    std::unique_ptr<VideoBackend> (*makeBackend)(Jobs& jobs);
};

// liblastline_curl.so: web requests.
struct WebModuleEntry {
    int version;
    std::unique_ptr<WebBackend> (*makeBackend)(CurlWebOptions options);
};

// liblastline_image.so: downloaded pictures.
struct ImageModuleEntry {
    int version;
    bool (*decode)(std::string_view bytes, Texture& out, std::string* error, const ImageLimits& limits);
};

}  // namespace platform
