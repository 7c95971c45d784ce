#pragma once
// The desktop window over SDL2: a portrait window that letterboxes the 720 x 1280 design canvas
// (crisp on high-DPI screens: the drawing is done in the window's output pixels), the mouse as
// finger 0 and touches as fingers 1, 2, ... (by SDL finger id), Escape and the Android back key
// as the back key, window focus as app focus, SDL_mixer audio, gamepad rumble for vibration
// and the system's URL opener.
//
// The engine keeps seeing a 720 x 1280 screen: window points are converted to design pixels
// before they reach Input.
//
// Frame pacing: with vsync the present waits for the display; otherwise (or when a frame had
// nothing new to draw and was not presented) Pace sleeps until the next frame is due. The loop
// never spins.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Assets.h"
#include "platform/assets/Texture.h"
#include "platform/core/Engine.h"

namespace platform {

class SdlRenderer;

// Which SDL renderer draws the window. Auto takes OpenGL, except where OpenGL would be a
// software rasteriser (no GPU device, or Mesa's llvmpipe/softpipe): there SDL's own software
// renderer, drawing straight into the window's framebuffer, costs a fraction of it.
enum class RendererKind { Auto, Software, OpenGL };
// "auto", "software" or "opengl"; false (out untouched) for anything else.
bool ParseRendererKind(std::string_view text, RendererKind& out);
const char* RendererKindName(RendererKind kind);
// Whether an OpenGL renderer string names a software rasteriser.
bool IsSoftwareRasteriser(std::string_view glRenderer);

struct SdlOptions {
    std::string title = "Last Line";
    // Window size as a fraction of the design size; 0 fits 90 % of the display's height.
    float windowScale = 0;
    RendererKind renderer = RendererKind::Auto;
    bool vsync = true;
    bool audio = true;
    std::filesystem::path fontFile;  // the interface face (TTF)
    std::filesystem::path iconFile;  // PNG; missing: no icon
    // Hand the addresses the game opens to SDL_OpenURL (a new tab in a browser). Off: the front
    // end decides (the desktop's player window opens them with xdg-open, a scripted run only
    // records them).
    bool openUrls = false;
};

// Large buffers (decoded level pictures, their textures) always come from and go back to the
// system, so a long session does not keep the high-water mark of every level. glibc otherwise
// raises its mmap threshold after the first large free and serves later pictures from a heap
// that it cannot shrink. Called by Open; harmless to call again.
void ReturnLargeBuffersToSystem();

// After each release of unreferenced assets (a level change), hands the freed heap pages back
// to the system, so memory stays flat over a long session.
class ReleaseTrimmer {
public:
    void AfterFrame(const Assets& assets);

private:
    int seen_ = 0;
};

class SdlFrontEnd {
public:
    SdlFrontEnd(Engine& engine, SdlOptions options);
    ~SdlFrontEnd();
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    // Opens the window, the renderer and the audio device and hooks vibration and URLs into
    // the Device service. False (logged) when there is no display; a missing audio device only
    // leaves the game silent.
    bool Open();
    // Feeds this frame's window events to Input; false once the player closed the window.
    bool PumpEvents();
    // Builds the frame and draws and presents it when it differs from the one on screen (or
    // `force`). Returns whether it presented.
    bool RenderFrame(bool force = false);
    // Saves what the design canvas shows now as a 720 x 1280 PNG.
    bool SaveScreenshot(const std::filesystem::path& file, int width = 0, int height = 0);
    // Sleeps until the next frame is due at the engine's target frame rate (60 when unset).
    void Pace(bool presented);
    // Seconds on a monotonic clock.
    double Now() const;

    bool HasAudio() const;
    bool HasVsync() const;
    // The renderer in use after Open: Software or OpenGL (or another accelerated one SDL
    // picked, reported as OpenGL).
    RendererKind ActiveRenderer() const;
    SdlRenderer& Renderer();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The default window scale for a display `displayHeight` pixels tall: 90 % of its height at
// most, and never above 1.
float DefaultWindowScale(int displayHeight);

}  // namespace platform
