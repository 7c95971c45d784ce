#pragma once
// Reads a write-ahead log the way SQLite replays it, to tell when a damaged frame makes SQLite
// drop committed changes that follow it (SQLite itself does so without a word).
#include <filesystem>

namespace platform {

struct WalReport {
    int validCommits = 0;      // transactions SQLite will replay
    int discardedCommits = 0;  // transactions of this log after the first damaged frame
};

// A missing, empty or foreign file gives an empty report. Reads at most the log's own size.
WalReport CheckWal(const std::filesystem::path& wal);

// The same on bytes in memory (the fuzz target and tests use it).
WalReport CheckWalBytes(const unsigned char* data, size_t size);

}  // namespace platform
