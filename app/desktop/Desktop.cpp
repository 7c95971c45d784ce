/*
 * Runs the game in a window: loads the script if there is one, picks a renderer, opens the SDL
 * front end, starts the first scene and steps the engine once per loop pass. The script is loaded
 * first, so a bad one ends the run before a window opens. A script also changes the loop: it acts
 * before each step, time advances by a fixed amount, pacing is left out, and its failures decide
 * the exit code.
 */
#include "app/desktop/Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/Scenes.h"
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
    std::error_code ec;
    if (std::filesystem::exists(shipped, ec)) return shipped;
    return "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
}

}  // namespace

// The sources are asked in order, but a bad value does not have the same effect in each. A bad
// option ends in Auto at once, while a bad LASTLINE_RENDERER is logged and the next source is
// asked.
RendererKind ChosenRenderer(Engine& e, const DesktopOptions& o) {
    RendererKind kind = RendererKind::Auto;
    if (!o.renderer.empty()) {
        if (ParseRendererKind(o.renderer, kind)) return kind;
        e.log().Error("renderer '" + o.renderer + "' is not auto, software or opengl; choosing by itself");
        return RendererKind::Auto;
    }
    if (const char* env = std::getenv("LASTLINE_RENDERER"); env && *env) {
        if (ParseRendererKind(env, kind)) return kind;
        e.log().Error(std::string("LASTLINE_RENDERER '") + env + "' is not auto, software or opengl; ignored");
    }
    // Only the exact text "1" counts; "0" or "true" moves on to the settings file.
    if (const char* sw = std::getenv("LASTLINE_SOFTWARE_RENDERER"); sw && std::string_view(sw) == "1")
        return RendererKind::Software;
    std::error_code ec;
    const std::filesystem::path file = o.settings / "Desktop.json";
    if (o.settings.empty() || !std::filesystem::exists(file, ec)) return RendererKind::Auto;
    const nlohmann::json j = ReadSettingsFile(e, file);
    const auto it = j.find("renderer");
    if (it == j.end()) return RendererKind::Auto;
    // The type is tested first because get<std::string>() throws on other JSON types; a number
    // here is logged and gives Auto.
    if (it->is_string() && ParseRendererKind(it->get<std::string>(), kind)) return kind;
    e.log().Error("setting 'renderer' in " + file.string() + " is not auto, software or opengl; choosing by itself");
    return RendererKind::Auto;
}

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
    so.renderer = ChosenRenderer(e, o);
    so.audio = o.audio;
    so.fontFile = FontFile(o.resources);
    so.iconFile = o.resources / "UI" / "icon.png";
    SdlFrontEnd front(e, so);
    ReleaseTrimmer trimmer;
    if (!front.Open()) return 1;

    // The callback holds `front` by reference and `dir` by value. `front` is declared after
    // `runner` and so destroyed before it, which means the callback may only be called while this
    // function is still running its loop.
    if (!o.script.empty()) {
        const std::filesystem::path dir = o.screenshots.empty() ? std::filesystem::path("screenshots") : o.screenshots;
        runner.emplace(e, std::move(script), [&front, dir](const std::string& name, int w, int h) {
            return front.SaveScreenshot(dir / (name + ".png"), w, h);
        });
    }

    auto op = e.scenes().LoadSceneAsync("Loading");
    if (op->failed) {
        e.log().Error("the loading scene is not registered");
        return 1;
    }
    double last = front.Now();
    bool presented = true;
    bool firstShown = false;
    while (front.PumpEvents()) {
        if (runner) {
            runner->BeforeFrame();
            if (runner->Done()) break;
        }
        // A script runs on a fixed step, so its timings hold on a slow machine too.
        const double now = front.Now();
        // A played frame is capped at 0.1 s: after a stall of 2 s the game moves on by 0.1 s, not
        // by 2.
        const float dt = runner ? kScriptStep : static_cast<float>(std::min(now - last, 0.1));
        last = now;
        e.Step(dt);
        trimmer.AfterFrame(e.Service<platform::Assets>());
        // A frame may end without being presented; the launch message waits for the first one that
        // was, and Pace is told the result.
        presented = front.RenderFrame();
        if (presented && !firstShown) {
            firstShown = true;
            e.log().Info("first frame shown");  // launch timing (bench/sdl/launch.py) waits for it
        }
        if (!runner) front.Pace(presented);  // a script runs as fast as it can
    }
    // Also reached when the window is closed in the middle of a script; the exit code then rests
    // on the failures counted so far.
    if (runner) {
        e.log().Info("script finished: " + std::to_string(runner->ShotsSaved()) + " shots, " +
                     std::to_string(runner->Failures()) + " failures");
        return runner->Failures() == 0 ? 0 : 1;
    }
    return 0;
}
