#pragma once
// FFmpeg's text for an error code, for the backend's own sources (it includes FFmpeg's header).

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace platform {

inline std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace platform
