/*
 * Keeps clips in one folder under a byte cap. A clip goes through WriteTemp and then either Commit
 * or Discard, which all derive the same temporary path from the target; the caller can check the
 * file in between. No index is held: sizes and ages are read from the folder when needed, with a
 * file's write time standing for its last use. Only the set of clips used by this run lives in
 * memory. Prepare comes first, since it creates the folder.
 */
#include "promotion/MoregameCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/core/Files.h"
#include "promotion/MyExtension.h"

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

bool IsTemp(const fs::path& p) {
    const std::string name = p.filename().string();
    const std::string suffix = MoregameCache::kTempSuffix;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A clip or temporary file itself: links (even to a file) are neither counted nor evicted.
bool IsClipFile(const fs::directory_entry& entry, std::error_code& ec) {
    return entry.symlink_status(ec).type() == fs::file_type::regular;
}

}  // namespace

MoregameCache::MoregameCache(fs::path dataFolder, uint64_t capBytes)
    : folder_(dataFolder.empty() ? fs::path() : dataFolder / kFolderName), cap_(capBytes) {}

bool MoregameCache::Prepare(std::string* error) {
    if (folder_.empty()) return Fail(error, "no data folder");
    std::string why;
    if (!platform::MakePrivateFolder(folder_, &why)) return Fail(error, why);
    // Whatever sits at a temporary name (a killed run's file, a planted link or FIFO) goes: the
    // name is ours to write.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (IsTemp(entry.path()) && !entry.is_directory(ec)) fs::remove(entry.path(), ec);
    return true;
}

std::optional<fs::path> MoregameCache::ClipPath(const std::string& package, bool full) const {
    if (folder_.empty() || !MyExtension::IsValidPackageName(package)) return std::nullopt;
    return folder_ / (package + (full ? "Full.mp4" : "Small.mp4"));
}

// Appends to the whole name, so "aSmall.mp4" becomes "aSmall.mp4.part" in the same folder, where
// Commit can rename it without crossing file systems.
fs::path MoregameCache::TempPath(const fs::path& target) {
    fs::path p = target;
    p += kTempSuffix;
    return p;
}

uint64_t MoregameCache::UsedBytes() const {
    uint64_t total = 0;
    std::error_code ec;
    // A folder that cannot be opened yields an end iterator, so the total is then 0.
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (IsClipFile(entry, ec)) total += entry.file_size(ec);
    return total;
}

// With a cap of 64 MiB and used clips of 20 and 10 MiB, a new target gets 34 MiB. If the 10 MiB
// clip is the target itself, it is left out and the answer is 44.
uint64_t MoregameCache::RoomFor(const fs::path& target) const {
    if (folder_.empty()) return 0;
    uint64_t pinned = 0;
    std::error_code ec;
    for (const auto& file : inUse_) {
        if (file == target) continue;
        const uint64_t size = fs::file_size(file, ec);
        if (!ec) pinned += size;
    }
    // The sizes are unsigned, so a cap lowered below the pinned total must not reach the
    // subtraction.
    return pinned >= cap_ ? 0 : cap_ - pinned;
}

bool MoregameCache::WriteTemp(const fs::path& target, std::string_view body, std::string* error) {
    // The parent is compared as a path, without resolving it, so targets should come from
    // ClipPath.
    if (folder_.empty() || target.parent_path() != folder_) return Fail(error, "not a cache path");
    // Checked before evicting, so a body that could never fit costs no other clip.
    if (body.size() > cap_)
        return Fail(error, "clip of " + std::to_string(body.size()) + " bytes is over the cache cap");
    // Make room: evict the least recently used clips this run does not use.
    struct File {
        fs::path path;
        fs::file_time_type time;
        uint64_t size;
    };
    std::vector<File> files;
    uint64_t used = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        if (!IsClipFile(entry, ec)) continue;
        const uint64_t size = entry.file_size(ec);
        // Clips in use count towards the total although they are not candidates for eviction.
        used += size;
        if (entry.path() != target && !inUse_.count(entry.path()))
            files.push_back({entry.path(), entry.last_write_time(ec), size});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    // Oldest first, and no more than needed: with a cap of 64, 60 used and a body of 10, removing
    // files of 4 and 5 brings the total to 51 and stops there. A file that cannot be removed
    // leaves the total unchanged and the next one is tried.
    for (const File& f : files) {
        if (used + body.size() <= cap_) break;
        if (fs::remove(f.path, ec)) used -= std::min(used, f.size);
    }
    if (used + body.size() > cap_) return Fail(error, "the cache is full");

    // The temporary name is this cache's alone: whatever is there (a killed write, a planted
    // link or FIFO) goes, and the file is made new.
    const fs::path temp = TempPath(target);
    fs::remove(temp, ec);
    std::string why;
    platform::FileDescriptor fd = platform::OpenPrivateFile(temp, platform::PrivateOpen::Fresh, &why);
    if (!fd) return Fail(error, "cannot write the clip: " + why);
    if (!platform::WriteAll(fd.Get(), body)) {
        // Taken at once, because closing and removing can overwrite errno.
        why = std::strerror(errno);
        fd.Close();
        fs::remove(temp, ec);
        return Fail(error, "cannot write " + temp.string() + ": " + why);
    }
    // The data has to be on the disk before Commit renames the file, or a crash could leave the
    // final name on an incomplete clip.
    const bool synced = ::fsync(fd.Get()) == 0;
    // Close stands first so that the descriptor is closed even when the flush failed.
    if (!fd.Close() || !synced) {
        fs::remove(temp, ec);
        return Fail(error, "cannot flush " + temp.string());
    }
    return true;
}

bool MoregameCache::Commit(const fs::path& target, std::string* error) {
    std::error_code ec;
    // Replaces an older clip of the same name in one step.
    fs::rename(TempPath(target), target, ec);
    if (ec) {
        Discard(target);
        return Fail(error, "cannot move the clip into place: " + ec.message());
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the clip is already in place, so a folder that cannot be opened or flushed does
    // not fail the commit.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    Use(target);
    return true;
}

void MoregameCache::Discard(const fs::path& target) {
    std::error_code ec;
    fs::remove(TempPath(target), ec);
}

// The set protects the clip during this run; the new write time is what WriteTemp sorts by, so it
// also ranks the clip in later runs. Failing to set the time is ignored and the clip stays pinned.
void MoregameCache::Use(const fs::path& file) {
    inUse_.insert(file);
    std::error_code ec;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
}
