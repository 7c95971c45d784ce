// Scripts for the window game are outside input: every number is checked before it is used.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Script.h"
#include "tests/support/TempDir.h"

TEST(ScriptLimits, NumbersOutOfRangeAreRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;  // "" when the script is accepted
    };
    const Case cases[] = {
        {"wait 600\nframes 36000\ndrag 1 2 3 4 60\ntrace 60 0.5\nlevel 165\n", ""},
        {"wait 601", "line 1: a wait is at most 600 seconds"},
        {"wait 1e30", "line 1: a wait is at most 600 seconds"},
        {"until playable 1e9", "line 1: a wait is at most 600 seconds"},
        {"frames 36001", "line 1: frames takes a whole number up to 36000"},
        {"frames 2.5", "line 1: frames takes a whole number up to 36000"},
        {"\ndrag 1 2 3 4 1e30", "line 2: a gesture lasts 0 to 60 seconds"},
        {"trace -1", "line 1: a gesture lasts 0 to 60 seconds"},
        {"level 1e30", "line 1: a level is a whole number from 1 to 165"},
        {"level 0", "line 1: a level is a whole number from 1 to 165"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto s = Script::Parse(c.text, &error);
        // Result and message go together: an accepted script leaves the error empty, a refused one
        // returns nothing and sets it.
        EXPECT_EQ(s.has_value(), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScriptLimits, AScriptThatIsNotARegularFileIsRefusedWithItsPath) {
    TempDir dir;
    std::string error;
    // The folder exists and can be opened as a path, so the refusal comes from its kind, not from
    // a missing file.
    EXPECT_FALSE(Script::Load(dir.Path(), &error).has_value());
    EXPECT_EQ(error, dir.Path().string() + " is not a regular file");
}
