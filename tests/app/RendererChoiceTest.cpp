// The window's renderer: the command line, then the environment, then the settings file; a bad
// value is logged and the game chooses by itself. The GL renderer names that mean software.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/desktop/Desktop.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/sdl/SdlFrontEnd.h"

using platform::RendererKind;

namespace {

// Sets or removes one environment variable for a scope and puts the earlier state back on
// destruction, so a case cannot leak its setting into the next or into other tests.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, which is not the same as setting it to an empty
        // string.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    // A copy, because setenv may invalidate what getenv returned. Empty means the variable was not
    // set, so the destructor unsets it.
    std::optional<std::string> old_;
};

struct Choice {
    const char* cli;   // --renderer
    const char* env;   // LASTLINE_RENDERER
    const char* file;  // Desktop.json, nullptr: none
    RendererKind want;
    bool logsError;
};

}  // namespace

TEST(RendererChoice, CommandLineThenEnvironmentThenSettingsFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("lastline-renderer-" + std::to_string(::getpid()));
    // A bad value is logged but does not end the search: "fast" in the environment still lets the
    // file's "opengl" win, while "vulkan" with nothing after it ends at Auto.
    const Choice cases[] = {
        {"", nullptr, nullptr, RendererKind::Auto, false},
        {"software", "opengl", R"({"renderer":"opengl"})", RendererKind::Software, false},
        {"opengl", nullptr, nullptr, RendererKind::OpenGL, false},
        {"", "software", R"({"renderer":"opengl"})", RendererKind::Software, false},
        {"", nullptr, R"({"renderer":"software"})", RendererKind::Software, false},
        {"", nullptr, R"({"renderer":"opengl"})", RendererKind::OpenGL, false},
        {"", nullptr, R"({"renderer":"auto"})", RendererKind::Auto, false},
        {"", nullptr, R"({"renderer":3})", RendererKind::Auto, true},
        {"", nullptr, R"({"renderer":"gpu"})", RendererKind::Auto, true},
        {"", nullptr, "not json", RendererKind::Auto, true},
        {"", "fast", R"({"renderer":"opengl"})", RendererKind::OpenGL, true},
        {"vulkan", nullptr, nullptr, RendererKind::Auto, true},
    };
    // This variable alone can select software, as the last block shows, so one set on the machine
    // must not reach the table's cases.
    ScopedEnv noLegacy("LASTLINE_SOFTWARE_RENDERER", nullptr);
    for (const Choice& c : cases) {
        SCOPED_TRACE(std::string(c.cli) + " / " + (c.env ? c.env : "-") + " / " + (c.file ? c.file : "-"));
        // Emptied for each case, or a row without a file would read the previous row's
        // Desktop.json.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // ChosenRenderer looks for it.
        if (c.file) std::ofstream(dir / "Desktop.json") << c.file;
        ScopedEnv env("LASTLINE_RENDERER", c.env);
        // A new driver for each case keeps an earlier case's error out of the captured log.
        platform::HeadlessDriver d(1.f / 60.f);
        DesktopOptions o;
        o.renderer = c.cli;
        o.settings = dir;
        EXPECT_EQ(ChosenRenderer(d.engine(), o), c.want);
        bool error = false;
        for (const auto& line : d.engine().log().Captured()) error = error || line.level == platform::LogLevel::Error;
        EXPECT_EQ(error, c.logsError);
    }
    {
        ScopedEnv legacy("LASTLINE_SOFTWARE_RENDERER", "1");
        platform::HeadlessDriver d(1.f / 60.f);
        EXPECT_EQ(ChosenRenderer(d.engine(), DesktopOptions{}), RendererKind::Software);
    }
    std::filesystem::remove_all(dir);
}

TEST(RendererChoice, SoftwareRasterisersAreRecognised) {
    EXPECT_TRUE(platform::IsSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(platform::IsSoftwareRasteriser("Mesa softpipe"));
    EXPECT_TRUE(platform::IsSoftwareRasteriser("Software Rasterizer"));
    EXPECT_FALSE(platform::IsSoftwareRasteriser("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    // A hardware driver may name LLVM too, so that word alone must not count as software.
    EXPECT_FALSE(platform::IsSoftwareRasteriser("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)"));
    EXPECT_FALSE(platform::IsSoftwareRasteriser(""));
}
