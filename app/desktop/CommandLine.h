#pragma once
// The `lastline` command line: what each option means, its checks and the usage text. Parsing
// never prints on success; `--help` and `--version` print to stdout, a usage error prints one
// "lastline: ..." line to stderr.
#include <string>
#include <vector>

#include "gameplay/LevelSequence.h"

struct Options {
    bool headless = false;
    bool autoplay = false;
    bool verbose = false;
    int from = 1, to = LevelSequence::Count;
    std::string resources, settings, data;
    std::string script, screenshots;
    std::string promotionSheet;  // overrides the settings file's promotion sheet host
    std::string renderer;        // "auto", "software", "opengl"; empty: the settings decide
    // Reminder commands (at most one; see app/Reminders.h).
    int notifyId = -1;       // --notify ID
    bool notifyDue = false;  // --notify-due
    bool forgetReminders = false;
    std::string reminders;  // --reminders on|off
    std::string ads;        // the ad networks' settings file; "" = ads-desktop.json in the settings folder
};

struct ParseOutcome {
    // -1: go on and run the game; otherwise exit with this code (0 after --help or --version,
    // 2 after a usage error).
    int exitCode = -1;
    Options options;
};

ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

// "A-B" or "N" with 1 <= A <= B <= the level count; the whole text must be a range.
bool ParseLevelRange(const std::string& text, int& from, int& to);
