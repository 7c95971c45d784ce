// lastline-players: simulated players through the headless game, for trying the report.
//   lastline-players --players 200 --out DIR [--seed N] [--max-level N] [--ads FILE]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "app/SimulatedPlayers.h"
#include "app/desktop/AppPaths.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/core/Engine.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Plays simulated players through the headless game; their analytics events go to "
        "DIR/player-NNNNN/analytics/ (or to the collector the ads settings name), what they "
        "did to DIR/truth.json."};
    SimulationOptions o;
    // CLI11 writes into these variables during the parse, so the paths in o are filled from them
    // only afterwards.
    std::string out, resources, settings, ads;
    app.add_option("--players", o.players, "how many players (installs)")->check(CLI::Range(1, 1000000));
    app.add_option("--seed", o.seed, "the same seed plays the same players");
    app.add_option("--max-level", o.maxLevel, "no player plays beyond this level")->check(CLI::Range(1, 165));
    app.add_option("--max-sessions", o.maxSessions, "runs of the game per player at most")->check(CLI::Range(1, 1000));
    app.add_option("--out", out, "where the events and truth.json go")->required();
    app.add_option("--resources", resources, "the game's resources (default: the build's)");
    app.add_option("--settings", settings, "the scene settings folder (default: the build's)");
    app.add_option("--ads", ads, "the ads settings file (default: settings/ads-simulated.json)");
    bool quiet = false;
    app.add_flag("--quiet", quiet, "no line per player");
    // The macro returns from main on a bad option, a missing --out or --help, so the code below
    // runs only with options that passed their checks.
    CLI11_PARSE(app, argc, argv);
    o.out = out;
    o.resources = FindDataDir(resources, "LASTLINE_RESOURCES", "resources");
    // Must be set before the default ads file, which is looked up inside this folder.
    o.settings = FindDataDir(settings, "LASTLINE_SETTINGS", "settings");
    // Players meet adverts by default, as a publisher's game shows them.
    o.adsSettings = ads.empty() ? o.settings / "ads-simulated.json" : std::filesystem::path(ads);
    // Passed as a callback because the engine is not created here; it gives the engine it receives
    // the curl web backend.
    o.prepareEngine = [](platform::Engine& e) { platform::UseCurlWeb(e); };
    // A stream without a buffer discards what is written to it, which is how --quiet drops the
    // per-player lines.
    std::ostream null(nullptr);
    // Progress goes to stderr, so stdout carries just the summary.
    const SimulationResult r = RunSimulatedPlayers(o, quiet ? null : std::cerr);
    std::printf("%d players, %d sessions, %lld levels won%s\n", r.players, r.sessions,
                static_cast<long long>(r.levelsWon),
                r.undelivered ? (", " + std::to_string(r.undelivered) + " sessions not delivered").c_str() : "");
    // Undelivered sessions make the exit code 1 even when the run itself went well.
    return r.ok && r.undelivered == 0 ? 0 : 1;
}
