// The command-line entry of Last Line.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backends/headless/HeadlessDriver.h"

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    }
    if (!headless) std::fprintf(stderr, "no window front end yet; running headless\n");
    platform::HeadlessDriver driver(1.f / 60.f, true);
    driver.engine().scenes().Register("Demo", [](platform::Engine& e) { e.CreateObject("Demo"); });
    driver.LoadScene("Demo");
    driver.StepSeconds(1.0);
    std::printf("ran %lld frames headless\n", static_cast<long long>(driver.engine().time().frameCount));
    return 0;
}
