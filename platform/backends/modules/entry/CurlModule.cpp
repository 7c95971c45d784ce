// liblastline_curl.so: the web client's transport.
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/modules/ModuleEntries.h"

// Hands the loader a static entry pairing the module version with the web backend factory; the
// pointer stays valid after return.
extern "C" __attribute__((visibility("default"))) const void* lastline_module_curl() {
    static const platform::WebModuleEntry entry{platform::kModuleVersion, &platform::MakeCurlWebBackend};
    return &entry;
}
