#pragma once
// Video over FFmpeg (libavformat, libavcodec, libswscale). Each stream decodes on a worker
// thread of its own, a few frames ahead, into RGBA buffers of the size asked for; the main
// thread takes finished frames with a buffer swap under a short lock.
//
// Files from outside are checked: a clip wider or taller than kMaxVideoSide, without a video
// track, or that no decoder reads fails with an error text instead of being played.
#include <memory>

#include "platform/video/Video.h"

namespace platform {

inline constexpr int kMaxVideoSide = 4096;  // pixels

std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend();

}  // namespace platform
