#pragma once
// A small tmpfs mounted on a fresh folder for one test: a file system that can be filled or
// made read-only. Mounting needs root (or CAP_SYS_ADMIN); where it is refused, Ok() is false
// and Why() says why, for the test to skip with.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"

class ScratchMount {
public:
    explicit ScratchMount(const std::string& size = "1m") {
        if (dir_.Path().empty()) {
            why_ = "no temporary folder";
            return;
        }
#if defined(__EMSCRIPTEN__)
        (void)size;
        why_ = "no mounts in wasm";
#else
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            why_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
        else
            mounted_ = true;
#endif
    }
    ~ScratchMount() {
#if !defined(__EMSCRIPTEN__)
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
#endif
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Ok() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_.Path() / name; }

    // Read-only from now on (true), or writable again (false).
    bool SetReadOnly(bool ro) {
#if defined(__EMSCRIPTEN__)
        (void)ro;
        return false;
#else
        return ::mount(nullptr, dir_.Path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | (ro ? MS_RDONLY : 0),
                       nullptr) == 0;
#endif
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};
