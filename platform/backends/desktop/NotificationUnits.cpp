/*
 * Turns a list of reminders into systemd user timers or, when these cannot be used, into one
 * autostart entry. Reconcile compares the wanted reminders with the unit files on disk, stops and
 * removes what is no longer wanted, writes what differs, reloads the manager and starts the
 * timers; Forget takes it all away again. The text builders give the same text for the same input,
 * so comparing it with a file tells whether that file is current. Commands go through Run, which
 * uses the given runner or else RunProgram, which starts a child process and waits for it.
 */
#include "platform/backends/desktop/NotificationUnits.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include "platform/core/Files.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The program's full path: as given when it holds a slash, else the first executable on PATH.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    std::string path = Env("PATH");
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        // An empty PATH part means the current folder: ":/bin" tries ./name before /bin/name.
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool HasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Reads `path` when it exists; "" otherwise (a unit that cannot be read is rewritten).
std::string ReadOrEmpty(const fs::path& path) {
    FileText t = ReadRegularFile(path, 64 * 1024);
    return t ? t.text : "";
}

}  // namespace

// Runs a program to its end and returns its exit status, or -1 with a reason in error when it
// cannot be started, is killed by a signal or runs out of time. Output on stdout is discarded;
// stderr comes back through a pipe, whose end-of-file also tells that the child is finishing.
int RunProgram(const std::vector<std::string>& argv, std::string* error, double timeoutSeconds) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    if (argv.empty()) return fail("no program");
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return fail(argv[0] + " not found on PATH");
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(err[0]);
        ::close(err[1]);
        if (devnull >= 0) ::close(devnull);
        return fail(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
        }
        ::dup2(err[1], 2);
        ::execv(program.c_str(), args.data());
        // _exit skips the parent's exit handlers and buffered output, which the forked copy must
        // not run a second time.
        _exit(127);
    }
    ::close(err[1]);
    if (devnull >= 0) ::close(devnull);

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool timedOut = false;
    // The parent's write end is closed above; were it open, end-of-file would never come and each
    // run would last until the deadline.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{err[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buf[512];
        const ssize_t got = ::read(err[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the child closed its end: it is exiting
        // Reading goes on past the cap so that a talkative child does not block on a full pipe.
        // The last chunk may overshoot: 4095 bytes plus 512 gives 4607 at most.
        if (output.size() < 4096) output.append(buf, static_cast<size_t>(got));
    }
    ::close(err[0]);
    // Killed before waitpid, which would otherwise wait for a child that may never end.
    if (timedOut) ::kill(pid, SIGKILL);  // our own child, by its id
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return fail(argv[0] + " did not finish in time");
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0 && error) {
        std::string first = output.substr(0, output.find('\n'));
        *error = first.empty() ? argv[0] + " exited with status " + std::to_string(code) : first;
    }
    // Status 127 with nothing on stderr is what the child's _exit gives after a failed execv.
    if (code == 127 && output.empty()) return fail("cannot run " + program);
    return code;
}

NotificationUnits::NotificationUnits(ReminderCommand command, fs::path configHome,
                                     std::function<int(const std::vector<std::string>&, std::string*)> runner,
                                     std::string prefix)
    : command_(std::move(command)),
      configHome_(configHome.empty() ? ConfigHome() : std::move(configHome)),
      runner_(std::move(runner)),
      prefix_(std::move(prefix)) {}

fs::path NotificationUnits::ConfigHome() {
    // Relative XDG paths are invalid by the XDG rules and are ignored.
    if (auto xdg = Env("XDG_CONFIG_HOME"); !xdg.empty() && fs::path(xdg).is_absolute()) return xdg;
    // A relative HOME is refused as well: units written there would land beside wherever the
    // game was started.
    if (auto home = Env("HOME"); !home.empty() && fs::path(home).is_absolute()) return fs::path(home) / ".config";
    return {};
}

// UnitsOnDisk takes names apart by this same pattern, so the two must change together. With the
// prefix "p-", id 12 and kind "timer" the name is p-12.timer.
std::string NotificationUnits::UnitName(int id, const char* kind) const {
    return prefix_ + std::to_string(id) + "." + kind;
}

std::string NotificationUnits::CalendarText(DateTime due) {
    // A timer that fires a fraction early would show the reminder before its time.
    const int64_t rest = due.ticks % DateTime::TicksPerSecond;
    // Rounds up to a whole second. The remainder has the sign of the ticks: 3.25 s gives 0.25 and
    // becomes 3.25 - 0.25 + 1 = 4, while -3.25 s gives -0.25 and becomes -3, which is already the
    // later second.
    if (rest > 0) due = DateTime::FromUtcTicks(due.ticks - rest + DateTime::TicksPerSecond);
    if (rest < 0) due = DateTime::FromUtcTicks(due.ticks - rest);
    const auto f = due.Local();
    std::string text =
        fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", f.year, f.month, f.day, f.hour, f.minute, f.second);
    // The service manager may live in another zone than this process: name ours when TZ names
    // one from the zone database (a POSIX rule text or anything odd is left out).
    std::string zone = Env("TZ");
    if (!zone.empty() && zone[0] == ':') zone.erase(0, 1);
    // Europe/Berlin passes; CET-1CEST,M3.5.0,M10.5.0/3 fails at the comma. Ruling out .. and a
    // leading slash keeps the lookup below inside the zone database folder.
    const bool plain =
        !zone.empty() && zone.find("..") == std::string::npos && zone[0] != '/' &&
        std::all_of(zone.begin(), zone.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
        });
    std::error_code ec;
    if (plain && fs::is_regular_file(fs::path("/usr/share/zoneinfo") / zone, ec)) text += " " + zone;
    return text;
}

std::optional<std::string> NotificationUnits::UnitCommandLine(const std::vector<std::string>& argv) {
    std::string out;
    for (const auto& a : argv) {
        // A newline in an argument would end the ExecStart line and let the rest be read as
        // another setting, so a control character refuses the whole command.
        if (HasControl(a)) return std::nullopt;
        if (!out.empty()) out += ' ';
        out += '"';
        for (char c : a) {
            // A special character gets one more character in front of it: the argument 5% of a\b
            // is written as "5%% of a\\b".
            if (c == '\\' || c == '"') out += '\\';
            if (c == '%' || c == '$') out += c;  // %% and $$ are the literal characters
            out += c;
        }
        out += '"';
    }
    return out;
}

// The text is unescaped twice by its reader, first as a desktop-entry string and then as a quoted
// Exec argument, so it is escaped twice here: a$b becomes "a\$b" and then "a\\$b"; a single
// backslash ends up as four.
std::optional<std::string> NotificationUnits::DesktopCommandLine(const std::vector<std::string>& argv) {
    std::string out;
    for (const auto& a : argv) {
        if (HasControl(a)) return std::nullopt;
        if (!out.empty()) out += ' ';
        // Quoting of the Exec key, then the escaping of a desktop-entry string (\ doubled).
        std::string quoted = "\"";
        for (char c : a) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            if (c == '%') quoted += '%';
            quoted += c;
        }
        quoted += '"';
        for (char c : quoted) {
            if (c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

// Reconcile compares this text with the file, so a change to the wording, the due time or the zone
// makes it write the unit anew. The calendar text holds a full date, so the timer fires once. The
// [Install] part is for systemctl enable, which is not used here: Reconcile makes the link in
// timers.target.wants itself.
std::string NotificationUnits::TimerText(const UnitReminder& r) const {
    return fmt::format(
        "# Written by Last Line for one reminder; `lastline --forget-reminders` removes it.\n"
        "[Unit]\n"
        "Description=Last Line reminder {0}\n"
        "\n"
        "[Timer]\n"
        "OnCalendar={1}\n"
        "AccuracySec=1s\n"
        "Persistent=false\n"
        "Unit={2}\n"
        "\n"
        "[Install]\n"
        "WantedBy=timers.target\n",
        r.id, CalendarText(r.due), UnitName(r.id, "service"));
}

std::string NotificationUnits::ServiceText(int id) const {
    std::vector<std::string> argv = {command_.executable.string(), "--notify", std::to_string(id)};
    argv.insert(argv.end(), command_.args.begin(), command_.args.end());
    return fmt::format(
        "# Written by Last Line for one reminder; `lastline --forget-reminders` removes it.\n"
        "[Unit]\n"
        "Description=Last Line reminder {0}\n"
        "\n"
        "[Service]\n"
        "Type=exec\n"
        // The game started from the reminder's action outlives this service.
        "KillMode=process\n"
        "ExecStart={1}\n",
        id, UnitCommandLine(argv).value_or(""));
}

std::string NotificationUnits::AutostartText() const {
    std::vector<std::string> argv = {command_.executable.string(), "--notify-due"};
    argv.insert(argv.end(), command_.args.begin(), command_.args.end());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Last Line reminders\n"
           "Comment=Shows the Last Line reminder that fell due while the game was closed\n"
           "Exec=" +
           DesktopCommandLine(argv).value_or("") +
           "\n"
           "Icon=lastline\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

int NotificationUnits::Run(const std::vector<std::string>& argv, std::string* error) {
    return runner_ ? runner_(argv, error) : RunProgram(argv, error);
}

// This show asks the manager about itself, so status 0 means a user manager is running and
// reachable; why gets the reason otherwise.
bool NotificationUnits::ManagerAnswers(std::string* why) {
    return Run({"systemctl", "--user", "show", "--property=Version"}, why) == 0;
}

void NotificationUnits::SystemctlUser(const std::vector<std::string>& args, Result& r) {
    std::vector<std::string> argv = {"systemctl", "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    if (Run(argv, &error) != 0) r.errors.push_back("reminders: systemctl --user " + args.front() + " failed: " + error);
}

// Looks in both folders because a unit file can be left without its link, or a link without its
// file. The set merges the timer, service and link of one id into a single entry, in ascending
// order.
std::vector<int> NotificationUnits::UnitsOnDisk() const {
    std::set<int> ids;
    std::error_code ec;
    for (const fs::path& dir : {UnitFolder(), UnitFolder() / "timers.target.wants"}) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix_, 0) != 0) continue;
            const std::string rest = name.substr(prefix_.size());
            const size_t dot = rest.find('.');
            if (dot == 0 || dot == std::string::npos) continue;
            const std::string digits = rest.substr(0, dot), kind = rest.substr(dot + 1);
            if (kind != "timer" && kind != "service") continue;
            // Nine digits reach 999999999 at most, which fits an int, so std::stoi cannot throw
            // out_of_range.
            if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
            ids.insert(std::stoi(digits));
        }
        ec.clear();
    }
    return {ids.begin(), ids.end()};
}

// The link goes first, so that an interruption does not leave one pointing at a removed timer. A
// file that is already gone is no error to fs::remove. The manager keeps what it has loaded, so
// callers that can reach it stop the timers before and reload after.
void NotificationUnits::RemoveUnit(int id, Result& r) const {
    for (const fs::path& p : {UnitFolder() / "timers.target.wants" / UnitName(id, "timer"),
                              UnitFolder() / UnitName(id, "timer"), UnitFolder() / UnitName(id, "service")}) {
        std::error_code ec;
        fs::remove(p, ec);
        if (ec) r.errors.push_back("reminders: cannot remove " + p.string() + ": " + ec.message());
    }
}

// Can be run again at any time: units that already match are not rewritten. The order is stop,
// remove, write, reload, start, because a loaded timer goes on by its old settings until it is
// stopped and the manager has read the files again. A failed write for one reminder is recorded in
// errors and the others go on.
NotificationUnits::Result NotificationUnits::Reconcile(const std::vector<UnitReminder>& reminders, DateTime now) {
    Result r;
    if (configHome_.empty()) {
        r.errors.push_back(
            "reminders: no config folder (neither XDG_CONFIG_HOME nor an absolute HOME is set); reminders are "
            "shown only while the game runs");
        return r;
    }
    // An id adds only digits or a minus sign, so 0 serves for all of them when testing whether the
    // command line can be written.
    std::vector<std::string> probe = {command_.executable.string(), "--notify", "0"};
    probe.insert(probe.end(), command_.args.begin(), command_.args.end());
    if (!command_.executable.is_absolute() || !UnitCommandLine(probe)) {
        r.errors.push_back(
            "reminders: the game's path or data folder cannot go into a unit file; reminders are "
            "shown only while the game runs");
        return r;
    }
    // Keeps the first entry of each id whose time is still ahead; one due exactly now gets no
    // timer.
    std::vector<UnitReminder> wanted;
    for (const auto& rem : reminders)
        if (now < rem.due && std::none_of(wanted.begin(), wanted.end(), [&](auto& w) { return w.id == rem.id; }))
            wanted.push_back(rem);

    std::string why;
    std::error_code ec;
    // Nothing to write and nothing to take away: no need to ask the manager anything.
    if (wanted.empty() && UnitsOnDisk().empty() && !fs::exists(AutostartFile(), ec)) return r;
    // systemd takes the executable's name without quoting or escapes: a path holding one of
    // these characters gives units it refuses, so such a game uses the autostart entry, whose
    // quoting carries any path.
    const bool unitsRefuse = command_.executable.string().find_first_of("\"'\\$") != std::string::npos;
    if (unitsRefuse || !ManagerAnswers(&why)) {
        // Units no manager will load would fire on top of the autostart entry once one does.
        const std::vector<int> old = UnitsOnDisk();
        // Deleting files does not stop timers already loaded, so with a manager at hand they are
        // stopped first and it is reloaded after. The loop below then only finds what could not be
        // removed; without a manager it does all the removing.
        if (unitsRefuse && !old.empty() && ManagerAnswers(&why)) {
            std::vector<std::string> argv = {"systemctl", "--user", "stop"};
            for (int id : old) argv.push_back(UnitName(id, "timer"));
            std::string ignored;
            Run(argv, &ignored);
            for (int id : old) RemoveUnit(id, r);
            SystemctlUser({"daemon-reload"}, r);
        }
        for (int id : UnitsOnDisk()) RemoveUnit(id, r);
        if (wanted.empty()) {
            fs::remove(AutostartFile(), ec);
            return r;
        }
        const std::string text = AutostartText();
        if (ReadOrEmpty(AutostartFile()) != text) {
            std::string error;
            if (!MakePrivateFolder(AutostartFile().parent_path(), &error) ||
                !WriteFileAtomically(AutostartFile(), text, &error)) {
                r.errors.push_back("reminders: " + error + "; reminders are shown only while the game runs");
                return r;
            }
        }
        r.mode = Mode::Autostart;
        r.notice = (unitsRefuse ? "reminders: the game's path " + command_.executable.string() +
                                      " holds a quote, backslash or dollar sign, which a systemd unit cannot run"
                                : "reminders: no user service manager (" + why + ")") +
                   "; reminders that fall due while the game is closed are shown at the next login";
        return r;
    }
    // With timers in use, a leftover autostart entry could show reminders a second time at login.
    if (fs::exists(AutostartFile(), ec)) fs::remove(AutostartFile(), ec);

    const fs::path wants = UnitFolder() / "timers.target.wants";
    std::vector<std::string> stop, start;
    std::vector<const UnitReminder*> write;
    std::vector<int> drop;
    for (int id : UnitsOnDisk()) {
        auto it = std::find_if(wanted.begin(), wanted.end(), [&](auto& w) { return w.id == id; });
        if (it == wanted.end()) {
            stop.push_back(UnitName(id, "timer"));
            drop.push_back(id);
        }
    }
    for (const auto& w : wanted) {
        // A missing or unreadable file reads as empty and a missing link as an empty path; neither
        // equals what is expected, so the unit is written again.
        const bool same =
            ReadOrEmpty(UnitFolder() / UnitName(w.id, "timer")) == TimerText(w) &&
            ReadOrEmpty(UnitFolder() / UnitName(w.id, "service")) == ServiceText(w.id) &&
            fs::read_symlink(wants / UnitName(w.id, "timer"), ec) == UnitFolder() / UnitName(w.id, "timer");
        if (same) continue;
        // Starting a timer that is already active does nothing, so a changed one must be stopped
        // or it would keep its old time.
        if (fs::exists(UnitFolder() / UnitName(w.id, "timer"), ec)) stop.push_back(UnitName(w.id, "timer"));
        write.push_back(&w);
    }
    if (!stop.empty()) {
        // Stopping a unit that is not loaded fails; that is not worth a log line.
        std::vector<std::string> argv = {"systemctl", "--user", "stop"};
        argv.insert(argv.end(), stop.begin(), stop.end());
        std::string ignored;
        Run(argv, &ignored);
    }
    for (int id : drop) RemoveUnit(id, r);
    if (!write.empty()) {
        std::string error;
        if (!MakePrivateFolder(wants, &error)) {
            r.errors.push_back("reminders: " + error + "; reminders are shown only while the game runs");
            // The units in drop have already been removed, so the manager has to hear of it even
            // though nothing can be written.
            if (!drop.empty()) SystemctlUser({"daemon-reload"}, r);
            return r;
        }
    }
    for (const UnitReminder* w : write) {
        std::string error;
        const fs::path timer = UnitFolder() / UnitName(w->id, "timer");
        const fs::path link = wants / UnitName(w->id, "timer");
        // The service is written before the timer and the link comes last, so a linked timer has
        // its service in place.
        bool ok = WriteFileAtomically(UnitFolder() / UnitName(w->id, "service"), ServiceText(w->id), &error) &&
                  WriteFileAtomically(timer, TimerText(*w), &error);
        if (ok && fs::read_symlink(link, ec) != timer) {
            fs::remove(link, ec);
            fs::create_symlink(timer, link, ec);
            if (ec) {
                ok = false;
                error = "cannot link " + link.string() + ": " + ec.message();
            }
        }
        if (!ok) {
            r.errors.push_back("reminders: " + error + "; reminder " + std::to_string(w->id) +
                               " is shown only while the game runs");
            // Removes what was written in part; the start loop then passes over this id, and the
            // next reconcile sees it missing and tries again.
            RemoveUnit(w->id, r);
            continue;
        }
    }
    if (!write.empty() || !drop.empty()) SystemctlUser({"daemon-reload"}, r);
    // Includes units that were already right: start changes nothing for an active timer and
    // revives one that was not running.
    for (const auto& w : wanted)
        if (fs::exists(UnitFolder() / UnitName(w.id, "timer"), ec)) start.push_back(UnitName(w.id, "timer"));
    if (!start.empty()) {
        std::vector<std::string> args = {"start"};
        args.insert(args.end(), start.begin(), start.end());
        SystemctlUser(args, r);
    }
    r.mode = start.empty() ? Mode::Nothing : Mode::Timers;
    return r;
}

// The ids are listed before anything is removed, since the stop command needs them. With no units
// the manager is not asked; when it does not answer, the files are removed all the same.
NotificationUnits::Result NotificationUnits::Forget() {
    Result r;
    if (configHome_.empty()) return r;
    const std::vector<int> ids = UnitsOnDisk();
    std::string why;
    const bool manager = !ids.empty() && ManagerAnswers(&why);
    if (manager) {
        std::vector<std::string> argv = {"systemctl", "--user", "stop"};
        for (int id : ids) argv.push_back(UnitName(id, "timer"));
        std::string ignored;
        Run(argv, &ignored);
    }
    for (int id : ids) RemoveUnit(id, r);
    if (manager) SystemctlUser({"daemon-reload"}, r);
    std::error_code ec;
    fs::remove(AutostartFile(), ec);
    if (ec) r.errors.push_back("reminders: cannot remove " + AutostartFile().string() + ": " + ec.message());
    return r;
}

}  // namespace platform
