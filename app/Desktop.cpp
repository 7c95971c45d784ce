/*
 * Runs the game in a window: it prepares the assets and the front end, opens the window, starts
 * the first scene, then repeats events, an engine step and a render until the loop ends. A script,
 * when one is named, is loaded before the window opens, so a bad one ends the run with nothing
 * shown. While it plays, it acts ahead of each engine step, and its failure count decides the exit
 * code. The PNG decoder is set before the scene load, which may already ask for images.
 */
#include "app/Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/Script.h"
#include "platform/assets/Assets.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlFrontEnd.h"
#include "platform/core/Engine.h"

using namespace platform;

namespace {

constexpr float kScriptStep = 1.f / 60.f;

// The interface face shipped with the build, else the system's copy.
std::filesystem::path FontFile(const std::filesystem::path& resources) {
    const std::filesystem::path shipped = resources / "Font" / "Comfortaa-Bold.ttf";
    // With an error code the check does not throw; a path that cannot be examined counts as absent
    // and the system's copy is used.
    std::error_code ec;
    if (std::filesystem::exists(shipped, ec)) return shipped;
    return "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
}

}  // namespace

int RunDesktop(Engine& e, const DesktopOptions& o) {
    std::optional<ScriptRunner> runner;
    Script script;
    if (!o.script.empty()) {
        std::string error;
        auto loaded = Script::Load(o.script, &error);
        if (!loaded) {
            e.log().Error("script not run: " + error);
            return 2;
        }
        script = std::move(*loaded);
    }

    Assets& assets = e.Service<Assets>();
    assets.SetDecodePixels(true);
    assets.SetImageDecoder(DecodePng);

    SdlOptions so;
    so.windowScale = o.windowScale;
    const char* sw = std::getenv("LASTLINE_SOFTWARE_RENDERER");
    so.softwareRenderer = o.softwareRenderer || (sw && std::string(sw) == "1");
    so.audio = o.audio;
    so.fontFile = FontFile(o.resources);
    so.iconFile = o.resources / "UI" / "icon.png";
    SdlFrontEnd front(e, so);
    ReleaseTrimmer trimmer;
    if (!front.Open()) return 1;

    if (!o.script.empty()) {
        const std::filesystem::path dir = o.screenshots.empty() ? std::filesystem::path("screenshots") : o.screenshots;
        runner.emplace(e, std::move(script),
                       [&front, dir](const std::string& name) { return front.SaveScreenshot(dir / (name + ".png")); });
    }

    auto op = e.scenes().LoadSceneAsync("Loading");
    if (op->failed) {
        e.log().Error("the loading scene is not registered");
        return 1;
    }
    double last = front.Now();
    bool presented = true;
    while (front.PumpEvents()) {
        if (runner) {
            runner->BeforeFrame();
            if (runner->Done()) break;
        }
        // A script runs on a fixed step, so its timings hold on a slow machine too.
        const double now = front.Now();
        // Without a script the step is the real time since the last frame, capped at 0.1 s: after
        // a 2 s stall the game advances 0.1 s, not 2.
        const float dt = runner ? kScriptStep : static_cast<float>(std::min(now - last, 0.1));
        last = now;
        e.Step(dt);
        trimmer.AfterFrame(e.Service<platform::Assets>());
        presented = front.RenderFrame();
        if (!runner) front.Pace(presented);  // a script runs as fast as it can
    }
    // Closing the window in mid-script also leads here, so the counts then cover just the part
    // played.
    if (runner) {
        e.log().Info("script finished: " + std::to_string(runner->ShotsSaved()) + " shots, " +
                     std::to_string(runner->Failures()) + " failures");
        return runner->Failures() == 0 ? 0 : 1;
    }
    return 0;
}
