/*
 * Turns the argument list into an Options value and an exit code. The options carry their own
 * checks, which CLI11 runs inside parse(); the level range is checked right after that and throws
 * the same family of error, so a refusal from either ends in one handler. Help and version
 * requests arrive as exceptions too. An exit code still at -1 is what tells the caller to go on.
 */
#include "app/desktop/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#ifndef LASTLINE_VERSION
#define LASTLINE_VERSION "0.0.0"
#endif

namespace {

// Takes plain digits only. from_chars stops at the first character it cannot use, so the end check
// is what refuses "12x"; a number too large for int fails through ec. `out` may already hold 12
// when "12x" is refused, so callers pass temporaries.
bool ParseInt(std::string_view s, int& out) {
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// An empty value would silently mean "not given" (the home folder, the window): refuse it.
const CLI::Validator NonEmpty(
    [](std::string& v) { return v.empty() ? std::string("the value must not be empty") : std::string(); }, "",
    "NonEmpty");

// Tests the file type before opening, because opening a folder for reading can succeed on Linux. A
// missing or unreadable file thus ends as a usage error during parsing, before the game starts.
const CLI::Validator ReadableFile(
    [](std::string& v) -> std::string {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(v, ec)) return "'" + v + "' is not a regular file";
        if (!std::ifstream(v)) return "'" + v + "' cannot be read";
        return {};
    },
    "", "ReadableFile");

}  // namespace

// Splits at the first dash: "3-7" gives 3 and 7, and "5" gives 5 and 5. "3-" and "-7" fail because
// one half is empty, "1-2-3" because its second half is "2-3".
bool ParseLevelRange(const std::string& text, int& from, int& to) {
    const auto dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!ParseInt(text, a)) return false;
        b = a;
    } else if (!ParseInt(std::string_view(text).substr(0, dash), a) ||
               !ParseInt(std::string_view(text).substr(dash + 1), b)) {
        return false;
    }
    // Together with a <= b, these two bounds hold both numbers within 1 to Count.
    if (a < 1 || b > LevelSequence::Count || a > b) return false;
    // Written only on success, so a refused text leaves the caller's range as it was.
    from = a;
    to = b;
    return true;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    ParseOutcome out;
    Options& o = out.options;
    CLI::App app{"Last Line: draw the missing part of each picture in one stroke.", "lastline"};
    app.set_version_flag("--version", std::string("lastline ") + LASTLINE_VERSION);
    app.add_flag("--headless", o.headless, "Run the scenes without a window, for a moment");
    app.add_flag("--autoplay", o.autoplay, "Play every level headless through the drawing input and report");
    std::string levels;
    app.add_option("--levels", levels,
                   "Levels the autoplayer plays, A-B within 1-" + std::to_string(LevelSequence::Count))
        ->check(NonEmpty)
        ->type_name("A-B");
    app.add_option("--resources", o.resources, "Folder of level pictures, interface art and sounds")
        ->check(NonEmpty)
        ->type_name("DIR");
    app.add_option("--settings", o.settings, "Folder of the scene settings files")->check(NonEmpty)->type_name("DIR");
    app.add_option("--data", o.data, "Folder for progress and the reminder schedule")
        ->check(NonEmpty)
        ->type_name("DIR");
    app.add_option("--script", o.script, "Play a script of touches and shots in the window")
        ->check(ReadableFile)
        ->type_name("FILE");
    app.add_option("--screenshots", o.screenshots, "Folder where a script's shots are saved")
        ->check(NonEmpty)
        ->type_name("DIR");
    app.add_option("--renderer", o.renderer,
                   "Renderer of the window: auto (software where OpenGL has no GPU), software or opengl")
        ->check(CLI::IsMember({"auto", "software", "opengl"}))
        ->type_name("KIND");
    app.add_option("--promotion-sheet", o.promotionSheet,
                   "Web address (http or https) of the server with the promotion catalogue and its media")
        ->check(NonEmpty)
        ->type_name("URL");
    app.add_option("--ads", o.ads,
                   "Settings of the ad networks, remote configuration and analytics (default: ads-desktop.json, "
                   "ad-free: no advert, the hint at once; ads-simulated.json switches the simulated networks on, "
                   "ads-failing.json makes every advert fail)")
        ->check(ReadableFile)
        ->type_name("FILE");
    app.add_flag("--verbose", o.verbose, "Print the debug log (by default only warnings and errors)");
    // 0 is a valid ID; the default of -1 is what marks the option as not given.
    auto* notify = app.add_option("--notify", o.notifyId, "Show pending reminder ID now (what its timer runs)")
                       ->check(CLI::Range(0, 1 << 30))
                       ->type_name("ID");
    auto* due = app.add_flag("--notify-due", o.notifyDue, "Show the reminder that fell due today (run at login)");
    auto* forget = app.add_flag("--forget-reminders", o.forgetReminders,
                                "Remove every reminder timer and autostart entry the game wrote");
    auto* onOff = app.add_option("--reminders", o.reminders, "Turn daily reminders on or off")
                      ->check(CLI::IsMember({"on", "off"}))
                      ->type_name("on|off");
    // Four commands make six pairs, 3 + 2 + 1. Each pair is named once, because CLI11 records an
    // exclusion on both options. A new reminder command has to be excluded from all of these.
    notify->excludes(due)->excludes(forget)->excludes(onOff);
    due->excludes(forget)->excludes(onOff);
    forget->excludes(onOff);

    // CLI11 wants argv order with the program name first and parses from the back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // CLI11 derives its help and version signals from ParseError, so their handlers have to stand
    // before the general one; otherwise both would end as usage errors with code 2.
    try {
        app.parse(reversed);
        // Empty here can only mean that --levels was not given, since NonEmpty refuses an explicit
        // empty value; the default range, every level, then stays.
        if (!levels.empty() && !ParseLevelRange(levels, o.from, o.to))
            throw CLI::ValidationError("--levels", "wants A-B with 1 <= A <= B <= " +
                                                       std::to_string(LevelSequence::Count) + ", not '" + levels + "'");
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        out.exitCode = 0;
        return out;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        out.exitCode = 0;
        return out;
    } catch (const CLI::ParseError& e) {
        std::cerr << "lastline: " << e.what() << "\nlastline: see 'lastline --help'\n";
        out.exitCode = 2;
        return out;
    }
    if (o.autoplay) o.headless = true;  // the autoplayer plays on the virtual clock
    return out;
}
