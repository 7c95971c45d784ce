// The ad configuration record (remote value or stored text): read, written back and read
// again to the same record.
#include "FuzzSupport.h"
#include "ads/APIInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::vector<std::string> warnings;
    auto first = APIInfo::FromJson(std::string(fuzz::Text(data, size)), &error, &warnings);
    if (!first) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    auto second = APIInfo::FromJson(first->ToJson(), &error, &warnings);
    FUZZ_CHECK(second.has_value());
    FUZZ_CHECK(*second == *first);
    return 0;
}
