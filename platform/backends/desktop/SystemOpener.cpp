/*
 * Starts a program with one argument through two forks and learns from a close-on-exec pipe
 * whether the exec worked. The caller reaps the first child and then reads the pipe: end of file
 * means the program took over, one byte means it could not be executed.
 */
#include "platform/backends/desktop/SystemOpener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/services/Device.h"

namespace platform {

bool SpawnOpener(const std::string& program, const std::string& url) {
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    std::vector<char> prog(program.begin(), program.end());
    prog.push_back('\0');
    std::vector<char> arg(url.begin(), url.end());
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return false;
    }
    if (child == 0) {
        close(pipeFd[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            // The write end closes on a successful exec; a failed exec reports through it.
            fcntl(pipeFd[1], F_SETFD, FD_CLOEXEC);
            execvp(argv[0], argv);
            const char failed = 1;
            (void)!write(pipeFd[1], &failed, 1);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    // Must come before the read below: while this process holds a write end, the pipe never
    // reports end of file.
    close(pipeFd[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char failed = 0;
    ssize_t n;
    while ((n = read(pipeFd[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    close(pipeFd[0]);
    // The exit status covers the second fork and `n` covers the exec, so a program missing from
    // PATH gives n == 1 and false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

void UseSystemOpener(Device& device, std::string program) {
    device.SetUrlBackend([program = std::move(program)](const std::string& url) { return SpawnOpener(program, url); });
}

}  // namespace platform
