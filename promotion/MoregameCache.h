#pragma once
// The clip cache folder ("MoreGameImageSG" under the data folder). A clip reaches its final
// name only by a rename of a complete, checked temporary file, so a kill never leaves a
// broken clip behind; temporary files left by a killed run are removed at start. The folder
// has a size cap: writing a clip first evicts the least recently used clips that this run
// does not use, and a clip that still does not fit is refused.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class MoregameCache {
public:
    static constexpr const char* kFolderName = "MoreGameImageSG";
    static constexpr const char* kTempSuffix = ".part";

    // `dataFolder` empty: no cache (every path is refused).
    MoregameCache(std::filesystem::path dataFolder = {}, uint64_t capBytes = 64ull << 20);

    const std::filesystem::path& Folder() const { return folder_; }
    uint64_t CapBytes() const { return cap_; }
    void SetCapBytes(uint64_t cap) { cap_ = cap; }

    // Creates the folder (0700) when missing and removes temporary files of killed runs. False
    // (and the reason in `error`) when it cannot be created or is a link or another user's.
    bool Prepare(std::string* error = nullptr);
    // The clip file of a package: <folder>/<package>Small.mp4 or Full.mp4. Nothing when the
    // package name is not a valid one (it would steer the path) or there is no folder.
    std::optional<std::filesystem::path> ClipPath(const std::string& package, bool full) const;
    // The temporary file a download of `target` is written to.
    static std::filesystem::path TempPath(const std::filesystem::path& target);

    // Writes `body` to the temporary file of `target` (0600, never through a link or into a
    // FIFO planted there), flushed to the disk, after making room under the cap. False with the reason in `error` (no
    // file left) when it does not fit or cannot be written.
    bool WriteTemp(const std::filesystem::path& target, std::string_view body, std::string* error = nullptr);
    // Moves a checked temporary file into place and marks it used. False when the rename fails.
    bool Commit(const std::filesystem::path& target, std::string* error = nullptr);
    // Removes the temporary file of `target`, if any.
    void Discard(const std::filesystem::path& target);
    // Marks a clip as used by this run (kept from eviction, most recently used).
    void Use(const std::filesystem::path& file);
    // Bytes of the clips in the folder now.
    uint64_t UsedBytes() const;
    // The most a new clip for `target` may hold: the cap less the clips this run uses (which
    // are never evicted for it). A download is refused or stopped beyond this.
    uint64_t RoomFor(const std::filesystem::path& target) const;

private:
    std::filesystem::path folder_;
    uint64_t cap_;
    std::set<std::filesystem::path> inUse_;
};
