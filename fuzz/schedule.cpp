// The desktop reminder schedule file: read, written back and read again to the same schedule.
#include "FuzzSupport.h"
#include "platform/backends/desktop/DesktopNotifications.h"

using platform::DesktopNotifications;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DesktopNotifications::Pending> first, second;
    int skipped = 0;
    std::string error;
    if (!DesktopNotifications::FromJson(std::string(fuzz::Text(data, size)), first, &skipped, &error)) return 0;
    FUZZ_CHECK(first.size() <= 4096);
    const std::string text = DesktopNotifications::ToJson(first);
    FUZZ_CHECK(DesktopNotifications::FromJson(text, second, &skipped, &error));
    FUZZ_CHECK(skipped == 0);
    FUZZ_CHECK(second.size() == first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        FUZZ_CHECK(second[i].id == first[i].id);
        FUZZ_CHECK(second[i].due == first[i].due);
    }
    return 0;
}
