#pragma once
// Opening an address with the system on the desktop: `xdg-open ADDRESS` started through
// fork/exec, never through a shell, so nothing in the address is ever read as a command. The
// game does not wait for it: a second fork detaches the opener, which the first child's exit
// hands to init.
#include <string>

namespace platform {

class Device;

// Starts `program` (found on PATH) with `url` as its one argument. False when it could not be
// started; the address is not checked here (Device::OpenURL does that before).
bool SpawnOpener(const std::string& program, const std::string& url);

// Makes `device` open its addresses through `program` ("xdg-open" on the desktop).
void UseSystemOpener(Device& device, std::string program = "xdg-open");

}  // namespace platform
