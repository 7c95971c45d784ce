#pragma once
// The window game: opens the SDL front end, loads the loading scene and runs frames until the
// player closes the window (or a script ends).
#include <filesystem>
#include <string>

namespace platform {
class Engine;
enum class RendererKind;
}  // namespace platform

struct DesktopOptions {
    std::string script;                 // --script FILE: play it, then quit
    std::filesystem::path screenshots;  // --screenshots DIR: where the script's shots go
    float windowScale = 0;              // 0: fit the display
    // --renderer: "auto", "software" or "opengl"; empty: $LASTLINE_RENDERER, else
    // LASTLINE_SOFTWARE_RENDERER=1 (software), else "renderer" in the settings folder's
    // Desktop.json, else auto.
    std::string renderer;
    std::filesystem::path settings;  // the settings folder
    bool audio = true;
    std::filesystem::path resources;  // for the font and the icon
};

// The renderer asked for, in the order given at `renderer` above (a bad value is logged and
// passed over).
platform::RendererKind ChosenRenderer(platform::Engine& e, const DesktopOptions& o);

// Returns the process exit code: 0 after a normal close or a script without failures.
// Expects the scenes registered and the store set; sets the pixel decoder up itself.
int RunDesktop(platform::Engine& e, const DesktopOptions& o);
