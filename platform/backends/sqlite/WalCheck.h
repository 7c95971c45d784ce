#pragma once
// Reads a write-ahead log the way SQLite replays it, to tell when a damaged frame makes SQLite
// drop committed changes that follow it (SQLite itself does so without a word).
#include <filesystem>

namespace platform {

struct WalReport {
    int validCommits = 0;      // transactions SQLite will replay
    int discardedCommits = 0;  // transactions of this log after the first damaged frame
    // The only discarded transaction is the log's last frame: a write a kill cut in half (its
    // header reached the disk, its page did not). It was never reported done, so nothing that
    // was saved is lost.
    bool tornTail = false;
    // Committed changes a damaged frame made SQLite drop.
    bool LosesChanges() const { return discardedCommits > 0 && !tornTail; }
};

// A missing, empty or foreign file gives an empty report. Reads at most the log's own size.
WalReport CheckWal(const std::filesystem::path& wal);

// The same on bytes in memory (the fuzz target and tests use it).
WalReport CheckWalBytes(const unsigned char* data, size_t size);

}  // namespace platform
