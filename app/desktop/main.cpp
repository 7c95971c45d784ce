// The command-line entry of Last Line (`lastline --help` lists the options).
#include <cstdio>
#include <iostream>
#include <string>

#include "app/AdsSetup.h"
#include "app/Autoplayer.h"
#include "app/PlayerStore.h"
#include "app/PromotionScene.h"
#include "app/Scenes.h"
#include "app/desktop/AppPaths.h"
#include "app/desktop/CommandLine.h"
#include "app/desktop/Desktop.h"
#include "app/desktop/Reminders.h"
#include "gameplay/GameKeys.h"
#include "gameplay/GameManager.h"
#include "platform/assets/Assets.h"
#include "platform/backends/desktop/DesktopNotifications.h"
#include "platform/backends/desktop/InstalledApps.h"
#include "platform/backends/desktop/SystemOpener.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/modules/OnDemand.h"
#include "platform/services/Device.h"
#include "platform/store/DataFolder.h"
#include "platform/store/Store.h"

int main(int argc, char** argv) {
    const ParseOutcome parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.exitCode >= 0) return parsed.exitCode;
    const Options& o = parsed.options;
    if (IsReminderCommand(o)) return RunReminderCommand(o);

    platform::HeadlessDriver driver(1.f / 60.f);
    platform::Engine& e = driver.engine();
    // Quiet by default: warnings and errors only; --verbose prints the whole debug log.
    e.log().SetEcho(true, o.verbose ? platform::LogLevel::Info : platform::LogLevel::Warning, "lastline: ");
    e.log().SetCapture(false);
    const auto resourcesDir = FindDataDir(o.resources, "LASTLINE_RESOURCES", "resources");
    e.Service<platform::Assets>().SetRoot(resourcesDir);
    const auto settingsDir = FindDataDir(o.settings, "LASTLINE_SETTINGS", "settings");

    if (o.autoplay) {
        // The autoplayer plays on a store of its own, so a player's progress is never touched.
        auto store = std::make_unique<platform::MemoryStore>();
        store->SetInt(keys::CurLevel, o.from);
        e.SetService<platform::Store>(std::move(store));
    } else {
        PlayerStore opened = OpenPlayerStore(o.data, e.log());
        e.SetService<platform::Store>(std::move(opened.store));
        // Reminders are kept in the data folder; a player's game (not a headless or scripted
        // run) also leaves timers that show them while it is closed.
        if (!opened.folder.empty())
            e.SetService<platform::LocalNotifications>(
                MakeDesktopReminders(e, o, opened.folder, /*withUnits=*/!o.headless && o.script.empty()));
        // The promotion: web requests, clip playback, downloaded pictures and the clip cache in
        // the data folder. Their libraries are opened the first time each is needed.
        if (!e.Service<platform::WebClient>().HasBackend()) platform::UseOnDemandWeb(e);
        platform::UseDesktopInstalledApps(e.Service<platform::Device>());
        e.Service<platform::Video>().SetBackend(platform::MakeOnDemandVideoBackend(e));
        auto env = std::make_unique<PromotionEnvironment>();
        env->decodeImage = platform::MakeOnDemandImageDecoder(e);
        env->dataFolder = opened.folder;
        env->sheetHost = o.promotionSheet;
        e.SetService<PromotionEnvironment>(std::move(env));
    }

    if (!o.autoplay) {
        // The desktop's outside services: web requests over curl, the simulated ad networks,
        // remote configuration, analytics and the system's address opener. The autoplayer plays
        // without them, so no advert stands between its levels.
        const auto adsFile = o.ads.empty() ? settingsDir / "ads-desktop.json" : std::filesystem::path(o.ads);
        InstallAdsServices(e, adsFile, platform::UserDataFolder(o.data));
        // A scripted run only records the addresses it would open; a player's window opens them.
        if (!o.headless && o.script.empty()) platform::UseSystemOpener(e.Service<platform::Device>());
    }
    RegisterGameComponents(e);
    RegisterScenes(e, LoadSceneSettings(e, settingsDir));
    if (!o.headless) {
        DesktopOptions d;
        d.script = o.script;
        d.screenshots = o.screenshots;
        d.resources = resourcesDir;
        d.settings = settingsDir;
        d.renderer = o.renderer;
        return RunDesktop(e, d);
    }
    if (!driver.LoadScene("Loading")) return 1;
    // The loading scene moves on to the game scene by itself.
    if (!driver.StepUntil([] { return GameManager::Ins && GameManager::Ins->curLevel; }, 60 * 30)) {
        std::fprintf(stderr, "lastline: the game scene did not start\n");
        return 1;
    }
    if (!o.autoplay) {
        driver.StepSeconds(1.0);
        std::printf("ran %lld frames headless\n", static_cast<long long>(e.time().frameCount));
        return 0;
    }
    const AutoplayResult r = RunAutoplay(driver, o.from, o.to, std::cout);
    return r.failed == 0 ? 0 : 1;
}
