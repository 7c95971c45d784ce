// liblastline_ffmpeg.so: the clip decoder.
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#include "platform/backends/modules/ModuleEntries.h"

// Returns a static entry holding the module version and the video backend factory, so the caller
// has nothing to free.
extern "C" __attribute__((visibility("default"))) const void* lastline_module_ffmpeg() {
    static const platform::VideoModuleEntry entry{platform::kModuleVersion, &platform::MakeFfmpegVideoBackend};
    return &entry;
}
