// Faults met the way disks, crashes and other programs cause them, driven through the
// assembled game on folders each test prepares: every one gives a clear message, the game
// plays on, and nothing stored is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "GameFixture.h"
#include "app/PlayerStore.h"
#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayerController.h"
#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/ui/Text.h"
#include "shell/NoticeBanner.h"
#include "shell/SoundManager.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A data folder holding a store whose next level is `level`.
void PrepareData(const fs::path& folder, int level) {
    // The folder's mode is set explicitly afterwards because create_directories leaves it to the
    // umask, and a folder that other users may write is refused by the game.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    // A quiet log of its own keeps messages from this preparation out of the log that a test later
    // checks.
    Log log;
    log.SetEcho(false);
    auto s = SqliteStore::Open(folder / "store.db", &log);
    // A failed ASSERT leaves only this helper, not the test that called it. On success the store
    // closes on return, before the game opens the same file.
    ASSERT_NE(s, nullptr);
    s->SetInt(keys::CurLevel, level);
    // The table damage test searches for this row by its key and spoils it, so it has to stay in
    // the prepared store.
    s->SetInt(keys::IsVibrateOn, 0);
    s->SetInt(keys::IsRate, 1);  // no rate prompt in the way of the strokes
}

// The game opened on `folder` as the desktop game opens it.
std::unique_ptr<Store> OpenLikeTheGame(const fs::path& folder, Log& log) {
    // Only the store is kept from the result. The tests learn what went wrong from the log, from
    // SaveProblem() and from the banner.
    return OpenPlayerStore(folder.string(), log).store;
}

std::string Banner() { return NoticeBanner::Ins ? NoticeBanner::Ins->Current() : "(no banner)"; }
std::string BannerDetail() { return NoticeBanner::Ins ? NoticeBanner::Ins->CurrentDetail() : "(no banner)"; }

// A current notice alone does not prove that the player sees it: the box must be active together
// with its parents, and both text parts must hold that notice's words.
bool BannerShown() {
    return NoticeBanner::Ins && NoticeBanner::Ins->box && NoticeBanner::Ins->box->ActiveInHierarchy() &&
           NoticeBanner::Ins->label && NoticeBanner::Ins->label->text == NoticeBanner::Ins->Current() &&
           NoticeBanner::Ins->detail && NoticeBanner::Ins->detail->text == NoticeBanner::Ins->CurrentDetail();
}

// Reads the level through a separate store, so the answer comes from the file and not from the
// running game. It gives -1 both when the file cannot be opened and when the key is missing, a
// value no test stores as a level.
int StoredLevel(const fs::path& file) {
    Log log;
    log.SetEcho(false);
    auto s = SqliteStore::Open(file, &log);
    return s ? s->GetInt(keys::CurLevel, -1) : -1;
}

// Plays the same single stroke whatever level is loaded, so it suits only levels which that stroke
// solves. A failed ASSERT here marks the test as failed but returns to the caller, which goes on.
void Win(GameFixture& f) {
    f.Stroke(-1, 1);
    ASSERT_TRUE(PlayerController::Ins->IsWin);
}

}  // namespace

TEST(FaultReadOnlyData, PlaysOnTheStoredLevelAndSaysNothingWillBeSaved) {
    ScratchMount mount;
    if (!mount.Ok()) GTEST_SKIP() << mount.Why();
    // The store must be written while the mount still accepts writes; the switch to read-only
    // comes before the game opens it.
    PrepareData(mount / "data", 109);
    ASSERT_TRUE(mount.SetReadOnly(true));
    Log log;
    log.SetEcho(false);
    GameFixture f(OpenLikeTheGame(mount / "data", log));
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(GameManager::Ins->curLevelNum, 109);
    f.d.Step();
    EXPECT_TRUE(BannerShown());
    EXPECT_EQ(Banner(), "Progress cannot be saved");
    // rfind with position 0 matches only at the start of the text, so the words after this phrase
    // may vary.
    EXPECT_EQ(BannerDetail().rfind("the progress file cannot be written", 0), 0u) << BannerDetail();
    EXPECT_LE(BannerDetail().size(), 64u);
    Win(f);
    f.d.StepSeconds(7);
    EXPECT_FALSE(BannerShown());  // it goes after a few seconds
    ASSERT_TRUE(mount.SetReadOnly(false));
    // The win was played on a read-only mount, so the file must still say 109 and not 110.
    EXPECT_EQ(StoredLevel(mount / "data" / "store.db"), 109);
}

// Both folders hold a good store at level 109, yet the game must start at level 1: the folder's
// owner or mode is enough to refuse it. The reason has to reach the player in the banner and also
// stand in the first log line.
TEST(FaultDataFolder, ForeignOrSharedFolderPlaysFromLevelOneAndSaysWhy) {
    struct Case {
        const char* name;
        unsigned mode;
        bool foreign;
        const char* reason;
    } cases[] = {
        {"another user's folder", 0700, true, "belongs to user 4242"},
        {"a folder anyone may write", 0777, false, "can be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        PrepareData(tmp / "data", 109);
        ::chmod((tmp / "data").c_str(), c.mode);
        // The folder is given away only after PrepareData has filled it. Changing the owner takes
        // privileges an ordinary user lacks, hence the skip.
        if (c.foreign && ::chown((tmp / "data").c_str(), 4242, 4242) != 0) GTEST_SKIP() << "cannot give a folder away";
        Log log;
        log.SetEcho(false);
        log.SetCapture(true);
        GameFixture f(OpenLikeTheGame(tmp / "data", log));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(GameManager::Ins->curLevelNum, 1);
        f.d.Step();
        EXPECT_TRUE(BannerShown());
        EXPECT_EQ(Banner(), "Progress cannot be saved");
        EXPECT_NE(BannerDetail().find(c.reason), std::string::npos) << BannerDetail();
        EXPECT_LE(BannerDetail().size(), 64u);
        // This has to be an ASSERT, as front() on an empty list is undefined.
        ASSERT_FALSE(log.Texts().empty());
        EXPECT_NE(log.Texts().front().find(c.reason), std::string::npos) << log.Texts().front();
        ::chown((tmp / "data").c_str(), 0, 0);
        EXPECT_EQ(StoredLevel(tmp / "data" / "store.db"), 109);  // untouched
    }
}

// The two kinds of damage call for different repairs. An index holds only what the table also
// holds, so it can be rebuilt in place; a broken table row leads to a fresh store. Either way
// level 109 must survive and exactly one line must be logged.
TEST(FaultDamagedStore, IndexAndTableDamageKeepTheStoredLevel) {
    for (const char* damage : {"index", "table"}) {
        SCOPED_TRACE(damage);
        TempDir tmp;
        PrepareData(tmp / "data", 109);
        const fs::path file = tmp / "data" / "store.db";
        {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // In write-ahead mode recent rows may still be in the log file beside the store. The
            // checkpoint moves them into store.db and empties the log, so the bytes changed below
            // are the ones read later.
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        std::string bytes = ReadFile(file);
        if (std::string(damage) == "index") {
            // Page 3 is the key index: one letter of "CurLevel" there.
            const size_t at = bytes.find("CurLevel", 2 * 4096);
            // Page n starts at (n - 1) * 4096, so the search from 8192 passes over pages 1 and 2
            // and cannot hit the table's own copy of the key.
            ASSERT_NE(at, std::string::npos);
            // The index entry now reads "DurLevel" while the table row still says "CurLevel", so
            // the two disagree.
            bytes[at] = 'D';
        } else {
            // Page 2 is the table: the row of "IsVibrateOn" loses its record header.
            const size_t at = bytes.find("IsVibrateOn", 4096);
            // A hit must lie from 4096 to 8191, inside page 2; one further on would spoil the
            // index instead of the table.
            ASSERT_TRUE(at != std::string::npos && at < 2 * 4096);
            // The header lies directly before the key's text, so the bytes from at - 3 to at - 1
            // are overwritten and the key itself stays. In SQLite's variable-length integers a set
            // high bit means that more bytes follow, so 0xff no longer gives usable lengths.
            for (size_t i = at - 3; i < at; ++i) bytes[i] = '\xff';
        }
        WriteFile(file, bytes);

        Log log;
        log.SetEcho(false);
        log.SetCapture(true);
        GameFixture f(OpenLikeTheGame(tmp / "data", log));
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(GameManager::Ins->curLevelNum, 109);
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_NE(log.Texts().front().find(std::string(damage) == "index" ? "rebuilt it in place" : "fresh store"),
                  std::string::npos)
            << log.Texts().front();
        // The repaired store must also take new writes: winning level 109 stores 110.
        Win(f);
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), 110);
    }
}

TEST(FaultFullDisk, EveryWonLevelIsKeptOnANearlyFullDisk) {
    ScratchMount mount("512k");
    if (!mount.Ok()) GTEST_SKIP() << mount.Why();
    PrepareData(mount / "data", 109);
    Log log;
    log.SetEcho(false);
    // The store is opened while there is still room, so only the writes made during play meet the
    // full disk.
    auto store = OpenLikeTheGame(mount / "data", log);
    // The disk fills up while the game runs, but for room for a few log pages.
    {
        // Each block is flushed at once, so a full disk puts the stream into its error state and
        // ends the loop. The inner scope closes the file before it is shortened.
        std::ofstream fill(mount / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), block.size())) fill.flush();
    }
    // This frees 24 KiB, or six pages of 4096 bytes. Forty wins that log at least one page each
    // would take 160 KiB, so the log's space has to be used again for the test to pass.
    fs::resize_file(mount / "filler", fs::file_size(mount / "filler") - 24 * 1024);
    GameFixture f(std::move(store), {109, 110});
    ASSERT_TRUE(f.Start());
    // Back and forth between the two fixture levels, forty wins, each one stored.
    for (int won = 0; won < 40; ++won) {
        SCOPED_TRACE(won);
        Win(f);
        // After a win the current level is still the one just won. Winning 109 stores 110, which
        // is played next; winning 110 stores 111, for which the fixture has no level, so play
        // returns to 109.
        const int next = GameManager::Ins->curLevelNum + 1;
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), next);
        GameManager::Ins->CreateLevel(next == 111 ? 109 : next);
        f.d.StepSeconds(1);
    }
    EXPECT_EQ(f.engine().Service<Store>().SaveProblem(), "");
    EXPECT_FALSE(BannerShown());
}

TEST(FaultLevelResource, ALevelThatCannotBeLoadedIsSkippedWithANotice) {
    // Each spoil function receives the path of the level 109 file and makes it unusable in its own
    // way.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"deep JSON", [](const fs::path& p) { WriteFile(p, std::string(200000, '[') + std::string(200000, ']')); }},
        {"a folder in its place",
         [](const fs::path& p) {
             // The file has to go first, as a folder cannot be created under a name that is taken.
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"cut short", [](const fs::path& p) { WriteFile(p, ReadFile(p).substr(0, 100)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_unique<MemoryStore>();
        store->SetInt(keys::CurLevel, 109);
        GameFixture f(std::move(store), {109, 110});
        // The file is spoilt once the fixture exists and before Start(), which is when the level
        // is loaded.
        c.spoil(f.resources / "Level" / "Level109.json");
        f.engine().log().SetCapture(true);
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(GameManager::Ins->curLevelNum, 110);
        EXPECT_TRUE(f.engine().log().HasLine("level 109 cannot be loaded; moving on to level 110"));
        f.d.Step();
        EXPECT_TRUE(BannerShown());
        EXPECT_EQ(Banner(), "Level 109 could not be loaded; on to level 110");
        // The win must count from the level really played: 110 is won, so 111 is stored, although
        // the store said 109 at the start.
        Win(f);
        EXPECT_EQ(f.engine().Service<Store>().GetInt(keys::CurLevel), 111);
        f.d.StepSeconds(NoticeBanner::Ins->showSeconds + 0.5);
        EXPECT_FALSE(NoticeBanner::Ins->box->ActiveInHierarchy()) << "the notice goes after its time";
    }
}

TEST(FaultSettings, BadSettingsFilesAndValuesFallBackToDefaults) {
    TempDir dir;
    // The test spoils a copy, so the settings shared with other tests stay as they are.
    fs::copy(GameFixture::SettingsDir(), dir.Path(), fs::copy_options::recursive);
    // A folder in place of one file, deep nesting in another.
    fs::remove(dir / "Loading.json");
    fs::create_directory(dir / "Loading.json");
    // The brackets are balanced, so the text is well-formed JSON and only its depth of 100000 can
    // be the reason to refuse it.
    WriteFile(dir / "notifications.json", std::string(100000, '[') + std::string(100000, ']'));
    // Values out of range and a sound outside the resources folder in the game scene's file.
    nlohmann::json game = nlohmann::json::parse(ReadFile(dir / "GameScene.json"));
    game["sound"]["poolSize"] = 1000000000;
    // An absolute path and, below, one that climbs out with ".." are the two ways to leave the
    // resources folder; each must be reported by its own log line.
    game["sound"]["music"] = "/etc/hostname";
    game["sound"]["draw"] = "../../outside";
    WriteFile(dir / "GameScene.json", game.dump());

    auto store = std::make_unique<MemoryStore>();
    GameFixture f(std::move(store));
    Engine& e = f.engine();
    // Capture has to be on before the settings are loaded, as the first two messages are logged by
    // that call.
    e.log().SetCapture(true);
    const SceneSettings settings = LoadSceneSettings(e, dir.Path());
    EXPECT_TRUE(
        e.log().HasLine("settings file unusable: " + (dir / "Loading.json").string() + " is not a regular file"));
    EXPECT_TRUE(e.log().HasLine("settings file unusable: " + (dir / "notifications.json").string() +
                                ": the text nests deeper than 32 levels"));
    EXPECT_TRUE(settings.loading.is_object() && settings.loading.empty());
    // The scenes are registered with the spoilt settings before Start(), so the game scene is
    // built from them.
    RegisterScenes(e, settings);
    ASSERT_TRUE(f.Start());
    // The pool has the default 4 sources, not the 1000000000 asked for.
    EXPECT_EQ(SoundManager::Ins->sfxSource.size(), 4u);
    EXPECT_TRUE(e.log().HasLine("setting 'poolSize' is not a whole number from 1 to 32; using 4"));
    EXPECT_TRUE(e.log().HasLine("bad resource path: '/etc/hostname'"));
    EXPECT_TRUE(e.log().HasLine("bad resource path: '../../outside'"));
    EXPECT_EQ(SoundManager::Ins->musicSource->clip, nullptr);
}

TEST(FaultPlantedFiles, ALinkInPlaceOfTheStoreAndAFifoInPlaceOfTheScheduleAreRefused) {
    TempDir tmp;
    const fs::path data = tmp / "data";
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    // A store elsewhere that the link would lead the game to write into.
    PrepareData(tmp / "elsewhere", 50);
    const fs::path victim = tmp / "elsewhere" / "store.db";
    // The whole file is kept for comparison, so a change of any byte behind the link shows up.
    const std::string before = ReadFile(victim);
    fs::create_symlink(victim, data / "store.db");
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here does.
    ASSERT_EQ(::mkfifo((data / DesktopNotifications::FileName).c_str(), 0600), 0);

    // Two logs are read in this test: this one takes the messages from opening the store, the
    // engine's own log those about the schedule file.
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    GameFixture f(OpenLikeTheGame(data, log));
    f.engine().log().SetCapture(true);
    // A desktop that shows nothing: only the schedule file matters here.
    struct NoDesktop : NotificationPresenter {
        void Show(int, const std::string&, const std::string&, const NotificationOptions&) override {}
        void CloseShown() override {}
        std::string TakeError() override { return {}; }
    };
    // The reminders work on the same data folder, where the FIFO holds the name of their schedule
    // file, and must be in place before Start().
    auto& reminders = f.engine().SetService<LocalNotifications>(
        std::make_unique<DesktopNotifications>(f.engine(), data, std::make_unique<NoDesktop>(), "Last Line"));
    ASSERT_TRUE(f.Start());  // a blocking open of the FIFO would hang here
    f.d.Step(3);
    // Level 1, not the 50 in the store behind the link, shows that the link was not followed for
    // reading either.
    EXPECT_EQ(GameManager::Ins->curLevelNum, 1);
    EXPECT_NE(f.engine().Service<Store>().SaveProblem(), "");
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_NE(log.Texts().front().find("symbolic link"), std::string::npos) << log.Texts().front();
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
    EXPECT_TRUE(ReadFile(victim) == before);
    EXPECT_TRUE(fs::is_symlink(data / "store.db"));
    (void)reminders;
    bool said = false;
    for (const auto& line : f.engine().log().Texts())
        said = said || line.find((data / DesktopNotifications::FileName).string() + " is not a regular file") !=
                           std::string::npos;
    EXPECT_TRUE(said);
}

// SQLite opens files with these three endings beside a database by itself, so a sound store.db is
// not enough: a link there could lead its writes elsewhere, and a FIFO could make it wait. Each of
// the six combinations gets a fresh folder.
TEST(FaultPlantedFiles, ALinkOrFifoBesideTheStoreKeepsItClosedAndThePlayerToldWhy) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        for (bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(suffix) + (fifo ? " FIFO" : " link"));
            TempDir tmp;
            const fs::path data = tmp / "data";
            PrepareData(data, 50);
            const fs::path victim = tmp / "victim";
            WriteFile(victim, "kept");
            const fs::path at = data / ("store.db" + std::string(suffix));
            // Neither a link nor a FIFO can be made under a name in use, so any real file left
            // there goes first; removing a missing one is no error.
            fs::remove(at);
            if (fifo)
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            else
                fs::create_symlink(victim, at);
            Log log;
            log.SetEcho(false);
            log.SetCapture(true);
            GameFixture f(OpenLikeTheGame(data, log));
            ASSERT_TRUE(f.Start());  // a blocking open of the FIFO would hang here
            EXPECT_NE(f.engine().Service<Store>().SaveProblem(), "");
            EXPECT_EQ(ReadFile(victim), "kept");
            bool said = false;
            // The log must name the exact path, so that the player can find the file that is in
            // the way.
            for (const auto& line : log.Texts()) said = said || line.find(at.string()) != std::string::npos;
            EXPECT_TRUE(said);
            // The stored progress itself is untouched for the run that can open it again.
            fs::remove(at);
            // With the planted file gone the store opens again and still holds level 50.
            EXPECT_EQ(StoredLevel(data / "store.db"), 50);
        }
    }
}
