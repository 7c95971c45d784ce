/*
 * Drives the event collector inside a headless engine against real temporary folders and loopback
 * HTTP servers. With a collector address, events wait in a queue under the folder and leave in
 * batches while the test steps frames, so a test that never steps sends nothing. Without an
 * address they go to files in that folder. Request handlers run on the server's threads while the
 * test body runs on its own, which is why what they share sits behind a mutex or an atomic.
 * Folders are declared before the engines that use them, so they are deleted only after those
 * engines are gone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/backends/collector/EventCollector.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/DateTime.h"
#include "platform/store/Store.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using testsupport::LoopbackServer;
using testsupport::PumpUntil;

// A folder that lives as long as the object. The process id in its name keeps test processes
// running at the same time apart, and clearing it first removes leftovers of an earlier process
// with the same id, so each test starts empty.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() / ("ll-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A collector that keeps every accepted line and answers with the statuses it is given.
struct Collector {
    LoopbackServer server;
    std::mutex m;
    std::vector<std::string> lines;
    std::vector<int> answers;  // consumed in order; 200 once they run out
    std::atomic<int> posts{0};
    Collector() {
        server.http().Post("/ingest", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m);
            ++posts;
            int status = 200;
            if (!answers.empty()) {
                status = answers.front();
                answers.erase(answers.begin());
            }
            res.status = status;
            if (status / 100 == 2) {
                std::string line;
                for (char c : req.body) {
                    // A line is stored only when its newline arrives, so an event without a
                    // closing newline would be missing from the result.
                    if (c == '\n') {
                        lines.push_back(line);
                        line.clear();
                    } else {
                        line += c;
                    }
                }
            }
        });
    }
    // Takes the lock because a handler may still be adding lines; the names come back in order of
    // arrival.
    std::vector<std::string> Names() {
        std::lock_guard lock(m);
        std::vector<std::string> out;
        for (auto& l : lines) out.push_back(nlohmann::json::parse(l)["name"].get<std::string>());
        return out;
    }
};

// One run of the app on a given folder. The store is in memory and new each time, so whatever a
// second instance on the same folder finds from the first can only have come through the folder.
struct Engine1 {
    HeadlessDriver driver{0.1f};
    Engine& e = driver.engine();
    EventCollector* c = nullptr;
    Engine1(const fs::path& folder, CollectorSettings s) {
        e.SetService<Store>(std::make_unique<MemoryStore>());
        UseCurlWeb(e);
        c = &InstallEventCollector(e, folder, std::move(s));
    }
};

// The length check alone would accept 32 characters of any kind; the search then finds the first
// character outside lowercase hex, and none may exist.
bool IsEventId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string> Ids(const std::string& body) {
    std::vector<std::string> out;
    std::string line;
    for (char c : body) {
        if (c != '\n') {
            line += c;
            continue;
        }
        out.push_back(nlohmann::json::parse(line)["id"].get<std::string>());
        line.clear();
    }
    return out;
}

// Settings that the numbers in the tests depend on: ten events to a batch, and a first wait of
// half a second after a failure.
CollectorSettings To(const std::string& url) {
    CollectorSettings s;
    s.collectorUrl = url;
    s.batchSize = 10;
    s.firstBackoffSeconds = 0.5;
    return s;
}

// One analytics event with a value, one engine event, one attribution event and 25 plain ones make
// 28, sent as batches of 10, 10 and 8. Index 0 is the first logged and index 27 is e24, which
// proves one shared order across the three services.
TEST(EventCollector, EventsAreJsonLinesSentOldestFirst) {
    TempDir dir("collect");
    Collector col;
    ASSERT_TRUE(col.server.Start());
    Engine1 g(dir.path, To(col.server.Url("/ingest")));
    g.e.Service<WallClock>().SetNow(DateTime::FromLocal(2026, 12, 18, 9, 32, 48));
    auto& analytics = g.e.Service<AnalyticsService>();
    analytics.LogEvent("level_7_complete", "play_time", 31.5);
    g.e.Service<EngineAnalytics>().CustomEvent("full_open");
    AttributionEvent click{AttributionEventType::AdClick, {{"ad_type", "Banner"}}, {{"NumClick", 2}}};
    g.e.Service<AttributionTracker>().Send(click);
    for (int i = 0; i < 25; ++i) analytics.LogEvent("e" + std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->queue()->Count() == 0; }));
    auto names = col.Names();
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(names[0], "level_7_complete");
    EXPECT_EQ(names[27], "e24");
    EXPECT_EQ(col.posts.load(), 3);  // batches of 10
    // Every event carries an id of its own: 32 lowercase hex digits.
    std::set<std::string> ids;
    // Read without the lock: the queue is empty by now, so every batch has been answered and no
    // handler is still adding lines.
    for (auto& l : col.lines) {
        const std::string id = nlohmann::json::parse(l)["id"].get<std::string>();
        EXPECT_TRUE(IsEventId(id)) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), col.lines.size());
    auto first = nlohmann::json::parse(col.lines[0]);
    EXPECT_EQ(first["target"], "analytics");
    EXPECT_EQ(first["params"]["play_time"], 31.5);
    EXPECT_EQ(first["time"], DateTime::FromLocal(2026, 12, 18, 9, 32, 48).ToIso());
    EXPECT_EQ(first["install"], g.c->installId());
    EXPECT_EQ(first["session"], g.c->sessionId());
    auto third = nlohmann::json::parse(col.lines[2]);
    EXPECT_EQ(third["target"], "attribution");
    EXPECT_EQ(third["name"], "ad_click");
    EXPECT_EQ(third["params"]["NumClick"], 2);
    EXPECT_EQ(third["params"]["ad_type"], "Banner");
}

TEST(EventCollector, RefusedBatchStaysAndIsRetriedAfterABackoff) {
    TempDir dir("retry");
    Collector col;
    // Filled before the server starts, so no handler can be reading it yet. The third post finds
    // the list empty and gets 200.
    col.answers = {500, 503};
    ASSERT_TRUE(col.server.Start());
    Engine1 g(dir.path, To(col.server.Url("/ingest")));
    for (int i = 0; i < 3; ++i) g.e.Service<AnalyticsService>().LogEvent("e" + std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->failedBatches == 2; }));
    // Refusals must not remove anything from the queue: all three events are still there after two
    // failures.
    EXPECT_EQ(g.c->queue()->Count(), 3u);
    EXPECT_DOUBLE_EQ(g.c->backoffSeconds(), 1.0);  // doubled after the second failure
    ASSERT_TRUE(PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->queue()->Count() == 0; }));
    EXPECT_EQ(col.Names(), (std::vector<std::string>{"e0", "e1", "e2"}));
    // Two refused posts and the accepted one. The three events fit in one batch, so each try is a
    // single post.
    EXPECT_EQ(col.posts.load(), 3);
}

TEST(EventCollector, CollectorDownForTheWholeRunKeepsEveryEventForTheNextRun) {
    TempDir dir("down");
    {
        // Nothing listens on this port, so every try fails to connect instead of getting a refusal
        // status. The inner scope ends this engine before the next one opens the same folder.
        Engine1 g(dir.path, To("http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/ingest"));
        for (int i = 0; i < 5; ++i) g.e.Service<AnalyticsService>().LogEvent("e" + std::to_string(i));
        PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->failedBatches >= 2; });
        EXPECT_EQ(g.c->queue()->Count(), 5u);
        EXPECT_EQ(g.c->sentBatches, 0);
    }
    Collector col;
    ASSERT_TRUE(col.server.Start());
    Engine1 g(dir.path, To(col.server.Url("/ingest")));
    // Checked before any frame is stepped, so the five events were loaded from the folder and not
    // logged again.
    EXPECT_EQ(g.c->queue()->Count(), 5u);
    ASSERT_TRUE(PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->queue()->Count() == 0; }));
    EXPECT_EQ(col.Names(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
}

// The child process logs 30 events and is killed while its first batch is received but unanswered.
// A second engine on the same folder must then deliver all 30, starting with that same batch under
// the same ids.
TEST(EventCollector, KillMidBatchLosesNothingAndRepeatsOnlyThatBatch) {
    TempDir dir("kill");
    // The first collector takes the batch and never answers; the child is killed meanwhile.
    LoopbackServer hold;
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    std::mutex heldMutex;
    std::string heldBody;
    hold.http().Post("/ingest", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(heldMutex);
            heldBody = req.body;
        }
        // Raised only after the body is stored, so once the test sees the count it can rely on the
        // body being complete.
        ++held;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.status = 200;
    });
    // Forked before any server thread exists; the child learns the address through a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without closing its own copy of the write end, the child would never see end of file if
        // the parent went away without sending the address, and the read would block for good.
        close(fds[1]);
        char buf[256] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        // Leaving with _exit skips destructors. The child holds a copy of the parent's TempDir,
        // whose destructor would delete the folder the test still needs.
        if (n <= 0) _exit(1);
        Engine1 g(dir.path, To(std::string(buf, static_cast<size_t>(n))));
        for (int i = 0; i < 30; ++i) g.e.Service<AnalyticsService>().LogEvent("e" + std::to_string(i));
        // With a sleep of 1 ms per frame this lasts at least 20 seconds, time enough for the
        // parent to see the batch arrive and kill the child.
        for (int frames = 0; frames < 20000; ++frames) {  // polls until killed (bounded all the same)
            g.driver.Step();
            usleep(1000);
        }
        _exit(2);
    }
    close(fds[0]);
    ASSERT_TRUE(hold.Start());
    const std::string url = hold.Url("/ingest");
    ASSERT_EQ(write(fds[1], url.data(), url.size()), static_cast<ssize_t>(url.size()));
    close(fds[1]);
    ASSERT_TRUE(PumpUntil([] {}, [&] { return held.load() > 0; }, 20));
    // SIGKILL cannot be caught, so no destructor or final flush runs in the child. Only what had
    // already reached the folder is left for the next engine.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so two processes never use the same queue at once.
    waitpid(child, &status, 0);
    // The handler loops until this is set, so it has to come before the server is stopped.
    release = true;
    hold.Stop();

    Collector col;
    ASSERT_TRUE(col.server.Start());
    Engine1 g(dir.path, To(col.server.Url("/ingest")));
    // The ten events already sent are still counted, because a batch leaves the queue only once it
    // has been answered with success.
    EXPECT_EQ(g.c->queue()->Count(), 30u);
    ASSERT_TRUE(PumpUntil([&] { g.driver.Step(); }, [&] { return g.c->queue()->Count() == 0; }));
    auto names = col.Names();
    ASSERT_EQ(names.size(), 30u);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), 30u);
    EXPECT_EQ(names.front(), "e0");
    // The batch sent again carries the ids it had the first time, so the copy can be dropped.
    std::vector<std::string> resent;
    for (auto& l : col.lines) resent.push_back(nlohmann::json::parse(l)["id"].get<std::string>());
    std::lock_guard lock(heldMutex);
    const auto first = Ids(heldBody);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(resent.begin(), resent.begin() + 10), first);
}

TEST(EventCollector, QueueIsCappedDroppingTheOldest) {
    TempDir dir("cap");
    // The address only selects the queue; no frame is stepped here, so the count changes through
    // logging and the cap alone.
    CollectorSettings s = To("http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/x");
    s.maxEvents = 10;
    Engine1 g(dir.path, s);
    g.e.log().SetCapture(true);
    for (int i = 0; i < 25; ++i) g.e.Service<AnalyticsService>().LogEvent("e" + std::to_string(i));
    EXPECT_EQ(g.c->queue()->Count(), 10u);
    // 25 events into a queue of 10 push out e0 to e14, which makes 15 dropped and leaves e15 as
    // the oldest.
    EXPECT_EQ(g.c->queue()->dropped, 15);
    auto oldest = g.c->queue()->Oldest(1);
    ASSERT_EQ(oldest.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(oldest[0].line)["name"], "e15");
    bool logged = false;
    for (auto& l : g.e.log().Captured()) logged |= l.text.find("dropped the oldest") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(EventCollector, WithoutACollectorEventsGoToRotatingFiles) {
    TempDir dir("files");
    CollectorSettings s;
    s.maxFileBytes = 2048;
    // Counts the rotated files besides the current one: events.jsonl plus .1 and .2 may exist, but
    // .3 may not.
    s.maxFiles = 2;
    Engine1 g(dir.path, s);
    EXPECT_EQ(g.c->queue(), nullptr);
    for (int i = 0; i < 100; ++i) g.e.Service<AnalyticsService>().LogEvent("event_number_" + std::to_string(i));
    EXPECT_TRUE(fs::exists(dir.path / "events.jsonl"));
    EXPECT_TRUE(fs::exists(dir.path / "events.1.jsonl"));
    EXPECT_TRUE(fs::exists(dir.path / "events.2.jsonl"));
    EXPECT_FALSE(fs::exists(dir.path / "events.3.jsonl"));
    for (auto name : {"events.jsonl", "events.1.jsonl", "events.2.jsonl"})
        EXPECT_LE(fs::file_size(dir.path / name), 2048u) << name;
    std::ifstream in(dir.path / "events.jsonl");
    std::string last, line;
    while (std::getline(in, line)) last = line;
    // The newest event must be in the unnumbered file, which shows that rotation renames old files
    // and keeps writing under the plain name.
    EXPECT_EQ(nlohmann::json::parse(last)["name"], "event_number_99");
    EXPECT_TRUE(IsEventId(nlohmann::json::parse(last)["id"].get<std::string>()));
}

TEST(EventCollector, LinksAndFifosAtItsNamesAreNeitherFollowedNorOpened) {
    struct Case {
        const char* name;
        const char* planted;  // relative to the analytics folder ("" = the folder itself)
        bool fifo;
        bool queue;  // with a collector address, so the queue file is used
    } cases[] = {
        {"link at events.jsonl", "events.jsonl", false, false},
        {"FIFO at events.jsonl", "events.jsonl", true, false},
        {"link in place of the folder", "", false, false},
        {"link at the queue", "events.db", false, true},
        {"FIFO at the queue", "events.db", true, true},
        {"FIFO at the queue's log", "events.db-wal", true, true},
        {"link at the queue's shared memory", "events.db-shm", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("planted");
        const fs::path folder = dir.path / "analytics";
        const fs::path victim = dir.path / "victim";
        std::ofstream(victim) << "kept";
        // When the link is to stand in for the folder itself, the folder must not exist yet or the
        // link could not take its name.
        if (*c.planted) fs::create_directory(folder);
        const fs::path at = *c.planted ? folder / c.planted : folder;
        if (c.fifo)
            ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
        else
            fs::create_symlink(*c.planted ? victim : dir.path, at);
        CollectorSettings s;
        if (c.queue) s.collectorUrl = "http://127.0.0.1:9/ingest";
        Engine1 g(folder, s);  // a blocking open of a FIFO would hang here
        g.e.log().SetCapture(true);
        g.e.Service<AnalyticsService>().LogEvent("level_1_start");
        EXPECT_EQ(g.c->queue(), nullptr);
        std::ifstream in(victim);
        std::string text;
        // The victim file has no newline, so text appended through a link would lengthen this
        // first line, and a truncation would empty it. Either one breaks the comparison.
        std::getline(in, text);
        EXPECT_EQ(text, "kept");
        if (c.fifo) {
            struct stat st {};
            // lstat looks at the entry itself without opening or following it, so the check
            // neither blocks on the FIFO nor misses a replacement.
            ASSERT_EQ(::lstat(at.c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_TRUE(fs::is_symlink(at));
        }
        // The event is not lost from sight: it reaches a file of its own or the log.
        bool kept = false;
        for (const auto& line : g.e.log().Texts()) kept = kept || line.find("level_1_start") != std::string::npos;
        std::error_code ec;
        // A link or FIFO planted here must not be opened by the test either, as reading a FIFO
        // would block. symlink_status does not follow the last part of the path, so the folder is
        // checked separately.
        if (!kept && !fs::is_symlink(folder) && fs::is_regular_file(fs::symlink_status(folder / "events.jsonl", ec))) {
            std::ifstream events(folder / "events.jsonl");
            std::string line;
            std::getline(events, line);
            kept = line.find("level_1_start") != std::string::npos;
        }
        EXPECT_TRUE(kept);
    }
}

TEST(EventCollector, ItsFolderAndFilesArePrivateUnderAnyUmask) {
    // A mask of 0 strips nothing, so it exposes any file created with wide permissions; 0022 would
    // still leave group and others able to read; 0077 hides such mistakes but must not cost the
    // owner any access.
    for (mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        TempDir dir("umask");
        const fs::path folder = dir.path / "analytics";
        // The mask belongs to the whole process, so the old one is kept and put back before the
        // checks and before later tests run.
        const mode_t before = ::umask(mask);
        {
            Engine1 g(folder, {});
            g.e.Service<AnalyticsService>().LogEvent("level_1_start");
            CollectorSettings withQueue;
            withQueue.collectorUrl = "http://127.0.0.1:9/ingest";
            Engine1 q(folder, withQueue);
            q.e.Service<AnalyticsService>().LogEvent("level_1_start");
            EXPECT_NE(q.c->queue(), nullptr);
        }
        ::umask(before);
        for (const fs::path& p : {folder, folder / "events.jsonl", folder / "events.db"}) {
            SCOPED_TRACE(p.string());
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0);
            // Owner only: the folder also needs the execute bit to be entered, the files just read
            // and write.
            EXPECT_EQ(st.st_mode & 0777, p == folder ? 0700u : 0600u);
        }
    }
    // A folder an earlier version left open to everyone is made private.
    TempDir dir("loose");
    const fs::path folder = dir.path / "analytics";
    // The mode given at creation is narrowed by the umask, so the wide permissions are set
    // explicitly afterwards.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    { Engine1 g(folder, {}); }
    // No event was logged in that engine, so installing the collector must be enough to tighten an
    // existing folder.
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
