// Scripts of touches and shots for the window game (--script).
#include "app/Script.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto s = Script::Parse(std::string(fuzz::Text(data, size)), &error);
    FUZZ_CHECK(s.has_value() || !error.empty());
    return 0;
}
