#pragma once
// Safe whole-file reads and writes for files the game does not control (settings, resources,
// its own files in the user's data folder, which another program may have replaced).
//
// Reads refuse anything that is not a regular file (a folder, a FIFO that would block, a
// device) and anything above a size limit, before reading it. Writes never go half done: the
// text goes to a fresh temporary file beside the target (O_EXCL | O_NOFOLLOW, a random name,
// mode 0600, so a link or FIFO planted there is never followed or opened), is flushed to the
// disk and replaces the target in one rename; readers see the old file or the new one.
//
// Every file and folder the game makes goes through here: folders are made 0700 with
// MakePrivateFolder, files 0600 with OpenPrivateFile or WriteFileAtomically. None of them
// follows a link at the name it is given, opens anything but a regular file (or folder) of
// this user, or blocks on a FIFO or device planted there.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An owned file descriptor; closes on destruction. Empty (fd < 0) when an open failed.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(o.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = o.Release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false (errno set) when the close reported an error.
    bool Close();
    void Reset() { Close(); }

private:
    int fd_ = -1;
};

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

// Makes `folder` (and its missing parents) with mode 0700. An existing `folder` must be a real
// folder of this user, not a link to one; when others may write into it, it loses all group
// and other access. On failure
// returns false with the reason in `error`; never throws.
bool MakePrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// How OpenPrivateFile opens.
enum class PrivateOpen {
    Append,     // write at the end
    Truncate,   // write from an empty file
    ReadWrite,  // read and write in place
    Fresh       // write a file that does not exist yet (fails when anything is at the name)
};

// Opens `path` (created 0600 when missing) as `how` says. Refuses a link at that name, a FIFO,
// a device, a folder or another user's file without blocking and before anything is written
// or cut; an existing file of ours loses group and other access. The descriptor is blocking and
// close-on-exec. Empty with the reason in `error` on failure.
FileDescriptor OpenPrivateFile(const std::filesystem::path& path, PrivateOpen how, std::string* error = nullptr);

// Writes all of `bytes` to `fd` (retrying short writes); false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);

// True when `path` is a regular file itself (a link, even to a regular file, is not).
bool IsPlainFile(const std::filesystem::path& path);

// True when each of `paths` is missing or a regular file itself; otherwise false with the
// first odd one named in `error` (for names another library opens without these checks).
bool PlainOrMissing(const std::vector<std::filesystem::path>& paths, std::string* error = nullptr);

// True when `name` is a temporary file name WriteFileAtomically makes.
bool IsAtomicTempName(const std::string& name);

// Removes the temporary files WriteFileAtomically left in `folder` when a process died during a
// write (regular files with our naming, owned by this user, untouched for `minAgeSeconds`, so a
// write in progress in another game process is left alone). Returns how many went.
int RemoveStaleTempFiles(const std::filesystem::path& folder, double minAgeSeconds = 60);

}  // namespace platform
