// The command-line entry of Last Line.
//
//   lastline [--headless] [--autoplay] [--levels A-B] [--resources DIR] [--settings DIR]
//            [--data DIR] [--verbose]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/AppPaths.h"
#include "app/Autoplayer.h"
#include "app/Desktop.h"
#include "app/Scenes.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/store/DataFolder.h"
#include "platform/store/Store.h"

namespace {

// Filled by the flag loop in main and not changed after it, apart from autoplay switching headless
// on. An empty path string means the flag was not given.
struct Options {
    bool headless = false;
    bool autoplay = false;
    bool verbose = false;
    // The range counts only with --autoplay: from seeds the autoplayer's store and both ends go to
    // RunAutoplay.
    int from = 1, to = keys::LevelCount;
    std::string resources, settings, data;
    // Handed to RunDesktop only, so neither has any effect in a headless run.
    std::string script, screenshots;
};

// Reads "A-B" or a single level. "3-7" scans three items and gives 3 and 7; "5" stops after one
// item, so the second scan sets both ends to 5. The range check comes after the assignment, so
// "0-4" returns false with from already 0: use the outputs only when this returns true.
bool ParseRange(const std::string& text, int& from, int& to) {
    int a = 0, b = 0;
    char dash = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &a, &dash, &b) == 3 && dash == '-') {
        from = a;
        to = b;
    } else if (std::sscanf(text.c_str(), "%d", &a) == 1) {
        from = to = a;
    } else {
        return false;
    }
    return from >= 1 && to <= keys::LevelCount && from <= to;
}

// Exit code 2 marks a bad command line, apart from the 1 returned when a run fails.
int Usage() {
    std::fprintf(stderr,
                 "usage: lastline [--headless] [--autoplay] [--levels A-B] [--resources DIR] [--settings DIR] "
                 "[--data DIR] [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the flag's value and moves i past it. With none left it
        // returns false, the flag's branch is not taken, and the chain falls through to Usage.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--levels" && value(v)) {
            if (!ParseRange(v, o.from, o.to)) {
                std::fprintf(stderr, "--levels wants A-B within 1-%d\n", keys::LevelCount);
                return 2;
            }
        } else if (a == "--resources" && value(o.resources)) {
        } else if (a == "--settings" && value(o.settings)) {
        } else if (a == "--data" && value(o.data)) {
        } else if (a == "--script" && value(o.script)) {
        } else if (a == "--screenshots" && value(o.screenshots)) {
        } else
            return Usage();
    }
    if (o.autoplay) o.headless = true;  // the autoplayer plays on the virtual clock

    // The log is echoed unless the autoplayer runs without --verbose, so --verbose changes nothing
    // in the other modes.
    platform::HeadlessDriver driver(1.f / 60.f, /*echoLog=*/!o.autoplay || o.verbose);
    platform::Engine& e = driver.engine();
    e.log().SetCapture(false);
    const auto resourcesDir = FindDataDir(o.resources, "LASTLINE_RESOURCES", "resources");
    e.Service<platform::Assets>().SetRoot(resourcesDir);
    const auto settingsDir = FindDataDir(o.settings, "LASTLINE_SETTINGS", "settings");

    if (o.autoplay) {
        // The autoplayer plays on a store of its own, so a player's progress is never touched.
        auto store = std::make_unique<platform::MemoryStore>();
        // Must be set before the scenes load, so that the game starts on the first level of the
        // range.
        store->SetInt(keys::CurLevel, o.from);
        e.SetService<platform::Store>(std::move(store));
    } else {
        const auto folder = platform::UserDataFolder(o.data);
        // An empty folder and a store that does not open both end as null here, and the game then
        // runs on a memory store.
        auto store = folder.empty() ? nullptr : platform::SqliteStore::Open(folder / "store.db", &e.log());
        if (store)
            e.SetService<platform::Store>(std::move(store));
        else {
            e.log().Error("no usable data folder; progress will not be kept");
            e.SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
        }
        // Reminders are kept in the data folder and shown through the desktop while the game runs.
        if (!folder.empty())
            e.SetService<platform::LocalNotifications>(std::make_unique<platform::DesktopNotifications>(e, folder));
    }

    RegisterGameComponents(e);
    RegisterScenes(e, LoadSceneSettings(e, settingsDir));
    if (!o.headless) {
        DesktopOptions d;
        d.script = o.script;
        d.screenshots = o.screenshots;
        d.resources = resourcesDir;
        return RunDesktop(e, d);
    }
    if (!driver.LoadScene("Loading")) return 1;
    // The loading scene moves on to the game scene by itself.
    if (!driver.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30)) {
        std::fprintf(stderr, "the game scene did not start\n");
        return 1;
    }
    // Plain --headless is a short check that the game starts and keeps running: one more second of
    // game time, then success.
    if (!o.autoplay) {
        driver.StepSeconds(1.0);
        std::printf("ran %lld frames headless\n", static_cast<long long>(e.time().frameCount));
        return 0;
    }
    const AutoplayResult r = RunAutoplay(driver, o.from, o.to, std::cout);
    // One failed level is enough to make the exit code 1, so a calling script can rely on it.
    return r.failed == 0 ? 0 : 1;
}
