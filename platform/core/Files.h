#pragma once
// Safe whole-file reads and writes for files the game does not control (settings, resources,
// its own files in the user's data folder, which another program may have replaced).
//
// Reads refuse anything that is not a regular file (a folder, a FIFO that would block, a
// device) and anything above a size limit, before reading it. Writes never go half done: the
// text goes to a fresh temporary file beside the target (O_EXCL | O_NOFOLLOW, a random name,
// mode 0600, so a link or FIFO planted there is never followed or opened), is flushed to the
// disk and replaces the target in one rename; readers see the old file or the new one.
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

struct FileText {
    std::string text;
    std::string error;     // empty on success; otherwise names the file and the reason
    bool missing = false;  // the file does not exist (error is set too)
    explicit operator bool() const { return error.empty(); }
};

// The whole of `path`, at most `maxBytes` long. Never blocks on a FIFO, never throws.
FileText ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);

// Writes `text` to `path` atomically (mode 0600). On failure returns false, leaves the old
// file as it was, removes the temporary file and puts the reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error = nullptr);

// True when `name` is a temporary file name WriteFileAtomically makes.
bool IsAtomicTempName(const std::string& name);

// Removes the temporary files WriteFileAtomically left in `folder` when a process died during a
// write (regular files with our naming, owned by this user, untouched for `minAgeSeconds`, so a
// write in progress in another game process is left alone). Returns how many went.
int RemoveStaleTempFiles(const std::filesystem::path& folder, double minAgeSeconds = 60);

}  // namespace platform
