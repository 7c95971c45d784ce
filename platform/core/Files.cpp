/*
 * Reads and writes files through POSIX descriptors, guarding against links, FIFOs and other users'
 * files at the expected name. Folders, private files and reads share one pattern: open with
 * careful flags, then judge the opened descriptor with fstat, so that the check and the later work
 * concern the same file even if the name changes meanwhile. Atomic writes fill a randomly named
 * neighbour and rename it over the target, and the stale file removal recognises leftovers by that
 * same naming. Failure texts are built from errno, so they must be made before another call
 * changes it.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

// RandomSuffix builds names from these two values and IsAtomicTempName tests against them; after a
// change to either, leftovers with the former naming are no longer recognised.
constexpr const char* kTempMark = ".tmp-";
constexpr size_t kTempRandomChars = 12;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A name no other writer guesses: the mark and 12 characters from the kernel's random source.
std::string RandomSuffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kTempRandomChars] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
#if defined(__GLIBC__)
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
#else
        // Other C libraries (the browser build's) may declare getrandom without defining it;
        // getentropy fills up to 256 bytes at once.
        const ssize_t n =
            ::getentropy(bytes + got, sizeof bytes - got) == 0 ? static_cast<ssize_t>(sizeof bytes - got) : -1;
#endif
        // An interrupted call delivered nothing, so it is repeated; other failures end the loop
        // and leave the remaining bytes to the fallback below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes) {  // no random source: time and pid still differ between writers
        const unsigned long long mix = static_cast<unsigned long long>(::time(nullptr)) * 1000003ull ^
                                       static_cast<unsigned long long>(::getpid()) ^ reinterpret_cast<uintptr_t>(&got);
        for (size_t i = got; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> ((i % 8) * 8));
    }
    std::string out = kTempMark;
    // The minus one leaves out the terminating null, giving 36 characters: byte 200 becomes index
    // 20, which is 'u'.
    for (unsigned char b : bytes) out += kAlphabet[b % (sizeof kAlphabet - 1)];
    return out;
}

}  // namespace

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // Forgotten even when close fails, because the number may already belong to another open file
    // and a second close would hit that one.
    fd_ = -1;
    return rc == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked: if it takes 4 of 10, the next round starts at
        // byte 4 with 6 left.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A zero return sets no errno, so one is supplied for the caller's message; retrying
            // instead could loop forever.
            errno = EIO;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool IsPlainFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlainOrMissing(const std::vector<std::filesystem::path>& paths, std::string* error) {
    for (const auto& p : paths) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            // Only ENOENT counts as missing. Other failures, such as a folder that may not be
            // searched, leave the question open and so give false.
            if (errno == ENOENT) continue;
            if (error) *error = Reason("cannot examine " + p.string());
            return false;
        }
        if (S_ISREG(st.st_mode)) continue;
        if (error) *error = p.string() + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file");
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::filesystem::path& folder, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (folder.empty()) return fail("no folder given");
    // Missing parents are ours too: private like the folder itself. Parents that exist may be
    // links (a HOME on another disk); only the last name is never followed.
    const std::filesystem::path parent = folder.parent_path();
    struct stat st {};
    // Recursion climbs until a parent exists: for a/b/c with only a present, a/b is made first,
    // then c. It also stops at an empty parent (a relative name) and at the root, which is its own
    // parent.
    if (!parent.empty() && parent != folder && ::stat(parent.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(Reason("cannot examine " + parent.string()));
        if (!MakePrivateFolder(parent, error)) return false;
    }
    // EEXIST is no failure, and it also covers another process making the folder just now; made
    // stays false, so the folder is treated as an old one.
    const bool made = ::mkdir(folder.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return fail(Reason("cannot create folder " + folder.string()));
    FileDescriptor d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!d) {
        // The open has already refused the name; lstat here only chooses between the two messages.
        if (errno == ELOOP || errno == ENOTDIR) {
            if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return fail(folder.string() + " is a symbolic link, not a folder");
            return fail(folder.string() + " exists and is not a folder");
        }
        return fail(Reason("cannot open folder " + folder.string()));
    }
    if (::fstat(d.Get(), &st) != 0) return fail(Reason("cannot examine " + folder.string()));
    if (st.st_uid != ::geteuid())
        return fail(folder.string() + " belongs to user " + std::to_string(st.st_uid) + ", not to this user");
    // A new folder is exactly 0700 whatever the umask. An old one that others may write into
    // (made under a loose umask) becomes private; one that others may only read is left as it
    // is, as shared folders like ~/.config/autostart are.
    const mode_t want = made ? 0700 : (st.st_mode & 022) != 0 ? (st.st_mode & 0700) : (st.st_mode & 07777);
    if ((st.st_mode & 07777) != want && ::fchmod(d.Get(), want) != 0)
        return fail(Reason("cannot make " + folder.string() + " private"));
    return true;
}

FileDescriptor OpenPrivateFile(const std::filesystem::path& path, PrivateOpen how, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return FileDescriptor();
    };
    // O_NONBLOCK keeps a FIFO from hanging the open, and O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    flags |= how == PrivateOpen::ReadWrite ? O_RDWR : O_WRONLY;
    if (how == PrivateOpen::Append) flags |= O_APPEND;
    // With O_CREAT this makes the open fail with EEXIST if anything has the name, so the file is
    // certain to be new.
    if (how == PrivateOpen::Fresh) flags |= O_EXCL;
    // Not O_TRUNC: what is at the name is examined before anything of it is cut.
    FileDescriptor f(::open(path.c_str(), flags, 0600));
    if (!f) {
        if (errno == ELOOP) return fail(path.string() + " is a symbolic link; left untouched");
        if (errno == EEXIST) return fail(path.string() + " already exists");
        // A FIFO without a reader answers a non-blocking open for writing with ENXIO.
        if (errno == ENXIO || errno == EISDIR) return fail(path.string() + " is not a regular file");
        return fail(Reason("cannot open " + path.string()));
    }
    struct stat st {};
    if (::fstat(f.Get(), &st) != 0) return fail(Reason("cannot examine " + path.string()));
    if (!S_ISREG(st.st_mode)) return fail(path.string() + " is not a regular file");
    if (st.st_uid != ::geteuid())
        return fail(path.string() + " belongs to user " + std::to_string(st.st_uid) + "; left untouched");
    // Non-blocking mode was needed only for the open; callers get an ordinary blocking descriptor
    // now that the file is known to be regular.
    const int status = ::fcntl(f.Get(), F_GETFL);
    if (status < 0 || ::fcntl(f.Get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return fail(Reason("cannot set up " + path.string()));
    // An old file with mode 0644 has bits within 077 and is cut to 0600.
    if ((st.st_mode & 077) != 0 && ::fchmod(f.Get(), st.st_mode & 0700) != 0)
        return fail(Reason("cannot make " + path.string() + " private"));
    // Comes last, so a file refused by a check above keeps its contents.
    if (how == PrivateOpen::Truncate && st.st_size != 0 && ::ftruncate(f.Get(), 0) != 0)
        return fail(Reason("cannot empty " + path.string()));
    return f;
}

FileText ReadRegularFile(const std::filesystem::path& path, size_t maxBytes) {
    FileText out;
    // Non-blocking so that a FIFO in place of the file cannot hang the open.
    FileDescriptor f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!f) {
        out.missing = errno == ENOENT;
        out.error = errno == ENOENT ? path.string() + " does not exist" : Reason("cannot open " + path.string());
        return out;
    }
    struct stat st {};
    if (::fstat(f.Get(), &st) != 0) {
        out.error = Reason("cannot examine " + path.string());
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = path.string() + " is not a regular file";
        return out;
    }
    // Checked before the reserve below, so an oversized file costs no memory; a file of exactly
    // maxBytes passes.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        out.error = path.string() + " is " + std::to_string(st.st_size) + " bytes, more than the limit of " +
                    std::to_string(maxBytes);
        return out;
    }
    out.text.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(f.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.error = Reason("cannot read " + path.string());
            // Partial text is dropped so that a caller cannot mistake it for the whole file.
            out.text.clear();
            return out;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.text.size() + static_cast<size_t>(n) > maxBytes) {
            out.error = path.string() + " is more than the limit of " + std::to_string(maxBytes) + " bytes";
            out.text.clear();
            return out;
        }
        out.text.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool IsAtomicTempName(const std::string& name) {
    const size_t at = name.rfind(kTempMark);
    // A mark at position 0 has no target name before it, which WriteFileAtomically would have put
    // there. In save.json.tmp-abc123def456 the mark is at 9 and the suffix starts at 14, leaving
    // the required 12 characters.
    if (at == std::string::npos || at == 0) return false;
    const size_t start = at + std::strlen(kTempMark);
    if (name.size() - start != kTempRandomChars) return false;
    for (size_t i = start; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::filesystem::path tmp;
    int fd = -1;
    // A clash with an existing name (ours or planted) just takes another name.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = path.string() + RandomSuffix();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        // Only a name clash is worth another try, up to 8 in all; a full disk or a forbidden
        // folder would fail again.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(Reason("cannot create a temporary file beside " + path.string()));

    auto discard = [&](const std::string& why) {
        // close and unlink may overwrite errno, so the original cause is kept for the message.
        const int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(Reason(why));
    };
    if (!WriteAll(fd, text)) return discard("cannot write " + tmp.string());
    // Flushed before the rename; otherwise a power cut could leave the new name pointing at
    // incomplete contents.
    if (::fsync(fd) != 0) return discard("cannot flush " + tmp.string());
    const int closed = ::close(fd);
    // Marks the descriptor as closed so that discard does not close it a second time.
    fd = -1;
    if (closed != 0) return discard("cannot close " + tmp.string());
    if (::rename(tmp.c_str(), path.c_str()) != 0) return discard("cannot replace " + path.string());
    // The rename itself lives in the folder; flush that too so it survives a power cut.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The result is ignored because the target has already been replaced and the old file cannot
    // be brought back.
    if (FileDescriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); d) ::fsync(d.Get());
    return true;
}

int RemoveStaleTempFiles(const std::filesystem::path& folder, double minAgeSeconds) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    const std::time_t now = ::time(nullptr);
    int removed = 0;
    // The error_code form of increment does not throw; an unreadable folder or a failed step ends
    // the loop with the count so far.
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsAtomicTempName(name)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // With the default of 60, a file modified 45 seconds ago stays; one dated in the future
        // has a negative age and stays too.
        if (static_cast<double>(now - st.st_mtime) < minAgeSeconds) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
