// The remote configuration document served over HTTP: a JSON object of string values.
#include "FuzzSupport.h"
#include "platform/backends/simulated/HttpRemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto values = platform::ParseRemoteValues(std::string(fuzz::Text(data, size)), 64 * 1024, &error);
    FUZZ_CHECK(values.has_value() || !error.empty());
    if (size > 64 * 1024) FUZZ_CHECK(!values.has_value());
    return 0;
}
