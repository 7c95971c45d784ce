#pragma once
// Video over FFmpeg (libavformat, libavcodec, libswscale). Each stream decodes in a job of its
// own on the engine's job runner (threads: it blocks while it is a few frames ahead), into RGBA buffers of the size
// asked for; the main thread takes finished frames with a buffer swap under a short lock.
//
// Files from outside are checked: a clip wider or taller than kMaxVideoSide, without a video
// track, or that no decoder reads fails with an error text instead of being played.
#include <memory>

#include "platform/core/Jobs.h"
#include "platform/video/Video.h"

namespace platform {

inline constexpr int kMaxVideoSide = 4096;  // pixels

// Streams decode on `jobs`, which must outlive the backend (the engine's does).
std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend(Jobs& jobs);

}  // namespace platform
