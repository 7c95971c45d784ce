/*
 * Checks that opening an address runs an outside program with the address as a single untouched
 * argument, and that a program which cannot be started is reported as a failure. A small script
 * takes the opener's place and writes its arguments to a file, which the test waits for and
 * compares.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/backends/desktop/SystemOpener.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/services/Device.h"

namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open that writes its arguments, one per line, to a file.
struct FakeOpener {
    // The process id keeps runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("ll-opener-" + std::to_string(::getpid()));
    fs::path program = dir / "fake-open";
    fs::path out = dir / "args";
    FakeOpener() {
        fs::create_directories(dir);
        // The script writes to a .tmp name and then renames it, so WaitArgs never finds a
        // half-written file.
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string()
                               << ".tmp' && mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
        chmod(program.c_str(), 0755);
    }
    ~FakeOpener() { fs::remove_all(dir); }
    // Waits up to 500 times 10 ms, about 5 s, and gives empty text if the file never comes.
    std::string WaitArgs() {
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(SystemOpener, AddressIsOneArgumentNeverReadByAShell) {
    FakeOpener fake;
    platform::HeadlessDriver driver;
    auto& device = driver.engine().Service<platform::Device>();
    platform::UseSystemOpener(device, fake.program.string());
    // A shell would split this at ; and &, and run touch ./pwned in the working directory.
    const std::string url = "https://example.invalid/?q=1;touch$IFS./pwned&x=$(id)";
    ASSERT_TRUE(device.OpenURL(url));
    EXPECT_EQ(fake.WaitArgs(), url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(SystemOpener, MissingProgramIsReportedAsNotOpened) {
    platform::HeadlessDriver driver;
    auto& device = driver.engine().Service<platform::Device>();
    platform::UseSystemOpener(device, "/nonexistent/lastline-no-opener");
    EXPECT_FALSE(device.OpenURL("https://example.invalid/"));
    EXPECT_TRUE(device.openedUrls.empty());
}

}  // namespace
