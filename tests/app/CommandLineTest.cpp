// The command line's checks: every refused form is a usage error (exit 2), never a silent default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/desktop/CommandLine.h"

namespace {

// One command line and what has to come of it. A row that leaves out from and to expects the whole
// range, 1 to LevelSequence::Count.
struct Case {
    std::vector<std::string> args;
    int exitCode;  // -1: runs
    int from = 1, to = LevelSequence::Count;
};

TEST(CommandLine, AcceptsAndRefuses) {
    // The process id in the name keeps two test runs at the same time from using, and removing,
    // the same folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lastline-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = (dir / "run.script").string();
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before a row names it.
    std::ofstream(script) << "quit\n";
    // The last level is written out as a number: 1-165 runs and 1-166 is refused, so a change in
    // the number of levels has to be made in these rows too.
    const Case cases[] = {
        {{}, -1},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--autoplay", "--levels", "3-5"}, -1, 3, 5},
        {{"--autoplay", "--levels", "7"}, -1, 7, 7},
        {{"--autoplay", "--levels", "1-165"}, -1, 1, 165},
        {{"--levels", "3x5"}, 2},
        {{"--levels", "0-3"}, 2},
        {{"--levels", "5-3"}, 2},
        {{"--levels", "1-166"}, 2},
        {{"--levels", "-3"}, 2},
        {{"--levels", "3-"}, 2},
        {{"--levels", "+3"}, 2},
        {{"--levels", ""}, 2},
        {{"--data", ""}, 2},
        {{"--resources", ""}, 2},
        {{"--settings", ""}, 2},
        {{"--screenshots", ""}, 2},
        {{"--script", ""}, 2},
        {{"--script", dir.string()}, 2},  // a folder runs nothing: refused
        {{"--script", (dir / "missing").string()}, 2},
        {{"--script", script}, -1},
        {{"--levels"}, 2},
        {{"--renderer", "software"}, -1},
        {{"--renderer", "opengl"}, -1},
        {{"--renderer", "auto"}, -1},
        {{"--renderer", "vulkan"}, 2},
        {{"--renderer", ""}, 2},
        {{"--notify", "3"}, -1},
        {{"--notify", "-1"}, 2},
        {{"--notify", "x"}, 2},
        {{"--notify"}, 2},
        {{"--notify-due"}, -1},
        {{"--forget-reminders"}, -1},
        {{"--reminders", "off"}, -1},
        {{"--reminders", "maybe"}, 2},
        {{"--notify", "3", "--notify-due"}, 2},  // one reminder command at a time
        {{"--forget-reminders", "--reminders", "on"}, 2},
        {{"--no-such-option"}, 2},
        {{"stray"}, 2},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The brackets make an empty argument visible in a failure: --levels with an empty value
        // reads "[--levels] []".
        for (const auto& a : c.args) joined += "[" + a + "] ";
        SCOPED_TRACE(joined);
        const ParseOutcome r = ParseCommandLine(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // The range is compared only for rows that run; a refused row, or --help with its exit
        // code 0, has none to check.
        if (c.exitCode == -1) {
            EXPECT_EQ(r.options.from, c.from);
            EXPECT_EQ(r.options.to, c.to);
        }
    }
    // The checks above are all EXPECT, which carry on after a failure, so a failed row does not
    // leave the folder behind.
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, AutoplayImpliesHeadless) {
    // The headless option is not passed, so only --autoplay can have set it.
    const ParseOutcome r = ParseCommandLine({"--autoplay", "--verbose", "--data", "/tmp/x"});
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(r.options.verbose);
    EXPECT_EQ(r.options.data, "/tmp/x");
}

}  // namespace
