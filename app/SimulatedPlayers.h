#pragma once
// Simulated players: many installs played through the real headless game, so the analytics
// they leave are the very events the game writes. Each player has a skill that decides how
// often a stroke is refused (and whether it is "almost", the right part at the wrong length),
// when a hint is worth an advert, and when they put the game down for a while or for good.
// Every run of the game is one session on the player's own store, so the install id stays and
// progress carries over; time moves on by hours or days between sessions.
//
// Each player's events go where the game puts them: <out>/player-NNNNN/analytics/events.jsonl,
// or, with a collector address in the ads settings, to that collector. <out>/truth.json holds
// what the players did as the simulation counted it, for checking a report against.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace platform {
class Engine;
}

struct SimulationOptions {
    int players = 100;
    uint64_t seed = 1;
    int maxLevel = 165;    // no player plays beyond this level
    int maxSessions = 12;  // runs of the game per player at most
    std::filesystem::path out;
    std::filesystem::path resources;    // the game's resources folder
    std::filesystem::path settings;     // the scene settings folder
    std::filesystem::path adsSettings;  // the ads settings file (networks, analytics collector)
    // Gives each session's engine what the front end provides (a web backend for the collector).
    std::function<void(platform::Engine&)> prepareEngine;
    // Real seconds to wait for the collector to take a session's events before moving on.
    double deliverySeconds = 20;
};

struct SimulationResult {
    int players = 0;
    int sessions = 0;
    int64_t levelsWon = 0;
    int undelivered = 0;  // sessions whose events the collector had not all taken in time
    bool ok = false;      // the game started for every session
};

// Plays the players one after the other, printing one line per player to `progress`.
SimulationResult RunSimulatedPlayers(const SimulationOptions& o, std::ostream& progress);
