#pragma once
// Installed apps on the desktop: an app is installed when its desktop entry "<package>.desktop"
// exists in the XDG applications folders ($XDG_DATA_HOME, else ~/.local/share, then each of
// $XDG_DATA_DIRS, each with "/applications"). Relative folders are ignored, as the XDG rules say.
#include <filesystem>
#include <string>

namespace platform {

class Device;

// The desktop entry of an installed app, or an empty path. `package` must already be a valid
// package name (the caller's rule), so it never carries a path separator.
std::filesystem::path DesktopEntryOf(const std::string& package);

// Makes `device` answer IsAppInstalled from the desktop entries.
void UseDesktopInstalledApps(Device& device);

}  // namespace platform
