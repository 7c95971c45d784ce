// Backend modules opened on first use: with the build's modules each feature works through its
// module; without them each is absent with one clear line and nothing else fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/modules/OnDemand.h"
#include "platform/backends/png/PngDecoder.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Points the module search at `dir` for the test's lifetime.
struct ModuleDir {
    // setenv copies the string, so dir need not outlive the constructor; the 1 replaces a value
    // that is already set.
    explicit ModuleDir(const std::filesystem::path& dir) { setenv("LASTLINE_MODULE_DIR", dir.c_str(), 1); }
    ~ModuleDir() { unsetenv("LASTLINE_MODULE_DIR"); }
};

// Captured lines that start with `prefix`, with their levels.
std::vector<LogLine> LinesFrom(const Log& log, const std::string& prefix) {
    std::vector<LogLine> out;
    // rfind with start position 0 can match only at index 0, which makes it a prefix test that
    // does not search the rest of the line.
    for (const LogLine& l : log.Captured())
        if (l.text.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size check comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// PNG bytes of a w by h picture with every channel at 200. They take a detour through a temporary
// file because EncodePng is given a path; an encoding failure yields an empty string.
std::string PngOf(int w, int h) {
    Texture t;
    t.width = w;
    t.height = h;
    // Four bytes per pixel, so 4 by 4 needs 64. Casting before multiplying keeps the product out
    // of int.
    t.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 200);
    TempDir dir;
    const auto file = dir / "p.png";
    if (!EncodePng(file, t)) return "";
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ModulesMissing, EachFeatureIsAbsentWithOneLineAndNothingElseFails) {
    TempDir empty;
    // Declared before the driver, so the variable is set before the engine exists and is unset
    // only after the engine is gone.
    ModuleDir where(empty.Path());
    HeadlessDriver d;
    Engine& e = d.engine();
    e.log().SetCapture(true);

    auto video = MakeOnDemandVideoBackend(e);
    // Opened twice on purpose: both sessions must fail by themselves, yet the table below still
    // expects a single ffmpeg line.
    for (int i = 0; i < 2; ++i) {
        auto s = video->Open("/no/such/clip.mp4", 0, 0, false);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->HasFailed());
        EXPECT_FALSE(s->IsPrepared());
        EXPECT_NE(s->Error().find("no clips"), std::string::npos);
        video->Retire(std::move(s));
    }
    video->Reap();

    WebClient& web = UseOnDemandWeb(e);
    std::optional<WebResponse> got;
    web.Get("http://127.0.0.1:9/x", [&](const WebResponse& r) { got = r; });
    EXPECT_FALSE(got);  // never from inside the call
    // The callback runs while the driver steps, so got is checked both before and after this.
    d.Step(2);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, WebResult::NoBackend);
    EXPECT_NE(got->error.find("no network"), std::string::npos);

    ImageDecoder decode = MakeOnDemandImageDecoder(e);
    Texture t;
    std::string error;
    // The input is a properly encoded picture, so the refusal comes from the absent decoder and
    // not from bad data.
    EXPECT_FALSE(decode(PngOf(4, 4), t, &error));
    EXPECT_NE(error.find("no picture decoder"), std::string::npos);
    EXPECT_EQ(t.width, 0);
    EXPECT_TRUE(LinesFrom(e.log(), "module image").empty());  // written on the main thread
    // Gives the main thread its turn to write the image line, which the table below counts.
    d.Step();

    // Only the start and end of each line are fixed. The directory searched differs per run, so it
    // is looked for separately.
    const struct {
        const char* prefix;
        const char* tail;
    } cases[] = {{"module ffmpeg not found", "; no clips"},
                 {"module curl not found", "; no network"},
                 {"module image not found", "; downloaded pictures are not shown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const auto lines = LinesFrom(e.log(), c.prefix);
        // An ASSERT, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_TRUE(EndsWith(lines[0].text, c.tail)) << lines[0].text;
        EXPECT_NE(lines[0].text.find(empty.Path().string()), std::string::npos) << lines[0].text;
    }
}

TEST(ModulesPresent, ClipsPicturesAndRequestsGoThroughTheirModules) {
    const std::string dir = LASTLINE_MODULE_BUILD_DIR;
    ModuleDir where(dir);
    HeadlessDriver d;
    Engine& e = d.engine();
    e.log().SetCapture(true);

    const char* build = std::getenv("LASTLINE_BUILD_DIR");
    // Must stop the test here, as a path cannot be built from a null pointer.
    ASSERT_NE(build, nullptr);
    auto video = MakeOnDemandVideoBackend(e);
    auto clip = video->Open(std::filesystem::path(build) / "promotion-sample/g/com.lastline.blockgarden/full.mp4", 64,
                            96, false);
    ASSERT_TRUE(clip);
    // Waiting also ends on failure, so the next check can print the clip's own error.
    EXPECT_TRUE(testsupport::PumpUntil([&] { d.Step(); }, [&] { return clip->IsPrepared() || clip->HasFailed(); }));
    EXPECT_TRUE(clip->IsPrepared()) << clip->Error();
    EXPECT_EQ(clip->Width(), 64);
    EXPECT_EQ(clip->Height(), 96);
    EXPECT_GT(clip->Length(), 0);
    video->Retire(std::move(clip));

    ImageDecoder decode = MakeOnDemandImageDecoder(e);
    Texture t;
    std::string error;
    EXPECT_TRUE(decode(PngOf(8, 6), t, &error)) << error;
    // Unequal sides, so swapped width and height would show.
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.height, 6);

    testsupport::LoopbackServer server;
    server.http().Get("/x",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    ASSERT_TRUE(server.Start());
    WebClient& web = UseOnDemandWeb(e);
    std::optional<WebResponse> got;
    web.Get(server.Url("/x"), [&](const WebResponse& r) { got = r; });
    EXPECT_TRUE(testsupport::PumpUntil([&] { d.Step(); }, [&] { return got.has_value(); }));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->Ok()) << got->error;
    EXPECT_EQ(got->body, "hello");
    video->Reap();

    for (const char* name : {"ffmpeg", "image", "curl"}) {
        SCOPED_TRACE(name);
        const auto lines = LinesFrom(e.log(), std::string("module ") + name);
        // The prefix would match a "not found" line too, so one line at Info level means the
        // module loaded once and was never reported missing.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Info);
        EXPECT_EQ(lines[0].text,
                  std::string("module ") + name + " loaded from " + dir + "/liblastline_" + name + ".so");
    }
}

}  // namespace
