// liblastline_image.so: the decoder of downloaded pictures.
#include "platform/backends/image/DownloadedImage.h"
#include "platform/backends/modules/ModuleEntries.h"

// Exposes the picture decoding function beside the module version in a static entry, which stays
// valid while the library is loaded.
extern "C" __attribute__((visibility("default"))) const void* lastline_module_image() {
    static const platform::ImageModuleEntry entry{platform::kModuleVersion, &platform::DecodeDownloadedImage};
    return &entry;
}
