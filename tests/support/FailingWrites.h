#pragma once
// Makes SQLite's next writes fail with a chosen errno (ENOSPC, EIO), the way a disk that is full
// for a moment or a passing I/O error does, by replacing the write calls of SQLite's unix VFS.
// Writes of anything else in the process are untouched. One at a time per process.
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string_view>

class FailingWrites {
public:
    // The next `count` writes fail with `error` (count < 0: every write until Stop()).
    FailingWrites(int count, int error) {
        vfs_ = sqlite3_vfs_find(nullptr);
        State& s = Shared();
        s.left = count;
        s.error = error;
        s.failed = 0;
        for (Call& c : Calls()) {
            c.original = vfs_->xGetSystemCall(vfs_, c.name);
            if (c.original) vfs_->xSetSystemCall(vfs_, c.name, c.replacement);
        }
    }
    ~FailingWrites() {
        for (Call& c : Calls())
            if (c.original) vfs_->xSetSystemCall(vfs_, c.name, c.original);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    // From now on writes succeed again.
    void Stop() { Shared().left = 0; }
    // How many writes were made to fail.
    int Failed() const { return Shared().failed; }

private:
    struct State {
        std::atomic<int> left{0};
        int error = 0;
        std::atomic<int> failed{0};
    };
    struct Call {
        const char* name;
        sqlite3_syscall_ptr replacement;
        sqlite3_syscall_ptr original;
    };
    static State& Shared() {
        static State s;
        return s;
    }
    // True (errno set) when this write is one to fail.
    static bool Fail() {
        State& s = Shared();
        int left = s.left.load();
        while (left != 0) {
            if (left < 0 || s.left.compare_exchange_weak(left, left - 1)) {
                ++s.failed;
                errno = s.error;
                return true;
            }
        }
        return false;
    }
    static Call* Find(const char* name) {
        for (Call& c : Calls())
            if (std::string_view(c.name) == name) return &c;
        return nullptr;
    }
    static ssize_t Write(int fd, const void* buf, size_t n) {
        if (Fail()) return -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(Find("write")->original)(fd, buf, n);
    }
    static ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at) {
        if (Fail()) return -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(Find("pwrite")->original)(fd, buf, n, at);
    }
    static ssize_t Pwrite64(int fd, const void* buf, size_t n, off64_t at) {
        if (Fail()) return -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(Find("pwrite64")->original)(fd, buf, n,
                                                                                                            at);
    }
    static std::array<Call, 3>& Calls() {
        static std::array<Call, 3> calls = {{{"write", reinterpret_cast<sqlite3_syscall_ptr>(&Write), nullptr},
                                             {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite), nullptr},
                                             {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite64), nullptr}}};
        return calls;
    }
    sqlite3_vfs* vfs_ = nullptr;
};
