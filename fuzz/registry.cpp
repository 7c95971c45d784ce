// The reminder registry kept in the store under "Alarm": read, written back and read again.
#include <cstdlib>

#include "FuzzSupport.h"
#include "shell/Alarm.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::DateTime now = platform::DateTime::FromLocal(2027, 1, 5, 12, 0, 0);
    std::string error;
    auto first = Alarm::FromJson(std::string(fuzz::Text(data, size)), now, &error);
    if (!first) return 0;
    auto second = Alarm::FromJson(Alarm::ToJson(*first), now, &error);
    FUZZ_CHECK(second.has_value());
    FUZZ_CHECK(second->size() == first->size());
    for (size_t i = 0; i < first->size(); ++i) {
        FUZZ_CHECK((*second)[i].index == (*first)[i].index);
        // The stored form keeps whole seconds.
        FUZZ_CHECK((*second)[i].date.ticks / platform::DateTime::TicksPerSecond ==
                       (*first)[i].date.ticks / platform::DateTime::TicksPerSecond ||
                   (*first)[i].date.ticks < 0);
    }
    return 0;
}
