#pragma once
// The window game: opens the SDL front end, loads the loading scene and runs frames until the
// player closes the window (or a script ends).
#include <filesystem>
#include <string>

namespace platform {
class Engine;
}

struct DesktopOptions {
    std::string script;                 // --script FILE: play it, then quit
    std::filesystem::path screenshots;  // --screenshots DIR: where the script's shots go
    float windowScale = 0;              // 0: fit the display
    bool softwareRenderer = false;      // also chosen by LASTLINE_SOFTWARE_RENDERER=1
    bool audio = true;
    std::filesystem::path resources;  // for the font and the icon
};

// Returns the process exit code: 0 after a normal close or a script without failures.
// Expects the scenes registered and the store set; sets the pixel decoder up itself.
int RunDesktop(platform::Engine& e, const DesktopOptions& o);
