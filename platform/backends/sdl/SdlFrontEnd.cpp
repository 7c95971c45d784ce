/*
 * Connects the engine to SDL: window, renderer, audio device, input, gamepad vibration and frame
 * timing. Open picks OpenGL or software drawing, builds the renderer and hands the audio and
 * device services their backends; the destructor takes these back before SDL shuts down. After
 * that, PumpEvents feeds input to the engine, RenderFrame draws when something changed, and Pace
 * holds the frame rate. The icon and gamepads are put off until PumpEvents runs after a first
 * frame has been shown. State shared between these steps lives in Impl.
 */
#include "platform/backends/sdl/SdlFrontEnd.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/backends/png/PngDecoder.h"
#include "platform/backends/sdl/SdlAudio.h"
#include "platform/backends/sdl/SdlRenderer.h"
#include "platform/core/Files.h"
#include "platform/input/Input.h"
#include "platform/services/Device.h"

namespace platform {

// Matches the exact lower-case names only; any other text returns false and leaves out unchanged.
bool ParseRendererKind(std::string_view text, RendererKind& out) {
    if (text == "auto")
        out = RendererKind::Auto;
    else if (text == "software")
        out = RendererKind::Software;
    else if (text == "opengl")
        out = RendererKind::OpenGL;
    else
        return false;
    return true;
}

// The inverse of ParseRendererKind. Values other than the two named cases come out as "auto".
const char* RendererKindName(RendererKind kind) {
    switch (kind) {
        case RendererKind::Software:
            return "software";
        case RendererKind::OpenGL:
            return "opengl";
        default:
            return "auto";
    }
}

// Looks for known names anywhere in the driver's text, ignoring case, because the text usually
// carries further details. An empty text gives false, so a renderer without OpenGL is not rejected
// here.
bool IsSoftwareRasteriser(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

namespace {

#if defined(__EMSCRIPTEN__)
constexpr const char* kGlRenderDriver = "opengles2";  // WebGL
#else
constexpr const char* kGlRenderDriver = "opengl";
#endif

// Without a GPU device node Mesa can only rasterise in software; looking costs nothing, while
// making an OpenGL context to ask would cost a good part of the start.
bool HasGpuDevice() {
    // The error code overload turns a missing /dev/dri into an empty listing instead of an
    // exception.
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    // Render nodes are named like renderD128; card nodes alone do not count.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// An unset or empty variable, "0" and "false" mean not forced; any other value, such as "1",
// forces software.
bool SoftwareGlForced() {
    const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return v && *v && std::string_view(v) != "0" && std::string_view(v) != "false";
}

// GL_RENDERER of the current OpenGL context, or "" when there is none.
std::string CurrentGlRenderer() {
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up through SDL at run time, so no OpenGL header is needed. The result describes the
    // context that SDL's renderer has just made current.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = get ? get(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

}  // namespace

// Sizes the 1280-pixel-high design to 90% of the display, never enlarged and never below a
// quarter. A usable height of 1080 gives about 0.76, so a window of 547 x 972; 1440 would give
// 1.01 and is capped at 1. An unknown height gives 1.
float DefaultWindowScale(int displayHeight) {
    if (displayHeight <= 0) return 1;
    return std::clamp(0.9f * static_cast<float>(displayHeight) / 1280.f, 0.25f, 1.f);
}

// Holds the raw SDL handles, which SdlFrontEnd's destructor releases in a fixed order. A handle
// stays null until Open gets that far, so a partly failed Open can still be cleaned up.
struct SdlFrontEnd::Impl {
    Engine& engine;
    SdlOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    bool vsync = false;
    bool audio = false;
    RendererKind active = RendererKind::Software;
    bool mouseDown = false;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> our finger id (1, 2, ...)
    std::vector<SDL_GameController*> pads;
    Uint64 lastFrame = 0;
    bool sdlInit = false;
    bool shown = false;   // a frame has been presented
    bool opened = false;  // FinishOpening has run

    Impl(Engine& e, SdlOptions o) : engine(e), options(std::move(o)) {}

    // Worked out anew on each call from the output size in pixels, so a resized window needs no
    // extra handling.
    Viewport CurrentViewport() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdlRenderer, &w, &h);
        return Viewport::Fit(w, h);
    }
    // Window point (in window coordinates) to design pixels, origin bottom left.
    Vec2 WindowToDesign(float x, float y) const {
        // On a high-DPI display the window's units and the renderer's pixels differ: with a
        // 400-unit window and an 800-pixel output, x = 100 becomes pixel 200 before the viewport
        // maps it.
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(sdlRenderer, &ow, &oh);
        const float sx = static_cast<float>(ow) / static_cast<float>(std::max(ww, 1));
        const float sy = static_cast<float>(oh) / static_cast<float>(std::max(wh, 1));
        return CurrentViewport().ToDesign(x * sx, y * sy);
    }
    // Maps SDL's finger ids to the smallest free number from 1 up; 0 belongs to the mouse. With
    // fingers 1 and 2 down, lifting 1 makes the next touch 1 again. Without create, an unknown
    // finger gives -1.
    int FingerFor(SDL_FingerID id, bool create) {
        auto it = fingers.find(id);
        if (it != fingers.end()) return it->second;
        if (!create) return -1;
        int next = 1;
        for (;;) {
            bool used = false;
            for (auto& [k, v] : fingers) used = used || v == next;
            if (!used) break;
            ++next;
        }
        fingers[id] = next;
        return next;
    }
    // Takes a device index, not an instance id. Joysticks that SDL has no controller mapping for
    // are skipped.
    void OpenPad(int index) {
        if (!SDL_IsGameController(index)) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(index)) pads.push_back(pad);
    }
    // What the first frame does not need: the window icon and the gamepads.
    void FinishOpening() {
        // Set before the work, so a failure below is not tried again every frame.
        opened = true;
        if (!options.iconFile.empty()) {
            Texture icon;
            if (DecodePng(options.iconFile, icon)) {
                // The surface borrows the texture's pixels, so icon must outlive it. ABGR8888 is
                // the packed name for bytes in R, G, B, A order on little-endian machines, which
                // is how the decoder stores them.
                if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                                        icon.width * 4, SDL_PIXELFORMAT_ABGR8888)) {
                    SDL_SetWindowIcon(window, s);
                    SDL_FreeSurface(s);
                }
            }
        }
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            engine.log().Warning(std::string("no gamepads: ") + SDL_GetError());
            return;
        }
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
    }
    // Runs both motors at 0xC000 of 0xFFFF, about three quarters of full strength, for 250 ms.
    void Rumble() {
        for (SDL_GameController* pad : pads)
            if (SDL_GameControllerHasRumble(pad)) SDL_GameControllerRumble(pad, 0xC000, 0xC000, 250);
    }
};

SdlFrontEnd::SdlFrontEnd(Engine& engine, SdlOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {}

// Undoes Open from the outside in: callbacks first, then audio, the drawing objects, the window
// and SDL itself. It also copes with an Open that failed halfway, as each part is released only if
// it was made.
SdlFrontEnd::~SdlFrontEnd() {
    if (auto* dev = impl_->engine.FindService<Device>()) {
        // The vibration callback holds a reference to Impl and must not outlive it.
        dev->SetVibrateBackend(nullptr);
        if (impl_->options.openUrls) dev->SetUrlBackend(nullptr);
    }
    if (impl_->audio) {
        // Back to the silent backend before the mixer closes.
        impl_->engine.Service<Audio>().SetBackend(std::make_unique<HeadlessAudioBackend>(impl_->engine));
    }
    // Goes before the SDL renderer it was built on.
    impl_->renderer.reset();
    for (SDL_GameController* pad : impl_->pads) SDL_GameControllerClose(pad);
    if (impl_->sdlRenderer) SDL_DestroyRenderer(impl_->sdlRenderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->sdlInit) {
        TTF_Quit();
        SDL_Quit();
    }
}

// glibc's allocator only; the browser's heap is one linear memory that never shrinks.
void ReturnLargeBuffersToSystem() {
#if defined(__GLIBC__)
    // Blocks of 512 KiB and more get their own mapping, which goes back to the system as soon as
    // it is freed. The pixels of a 512 x 256 RGBA picture are exactly that large. Setting the
    // value also stops glibc from raising the threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

// Trimming walks the heap and takes time, so it runs only when the release count has changed since
// the last call. Many releases within one frame cost a single trim.
void ReleaseTrimmer::AfterFrame(const Assets& assets) {
    if (assets.ReleaseCount() == seen_) return;
    seen_ = assets.ReleaseCount();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// On failure returns false and leaves what was already created to the destructor. Missing audio is
// not a failure: the service keeps the backend it had.
bool SdlFrontEnd::Open() {
    ReturnLargeBuffersToSystem();
    Impl& m = *impl_;
    Log& log = m.engine.log();
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Android's back button then arrives as a key event, which PumpEvents passes on, instead of
    // leaving the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Decided before the window exists: SDL reads the framebuffer hint once, when the window's
    // framebuffer is first made, and with it on it would emulate that framebuffer through an
    // OpenGL texture, rasterising every software frame a second time.
    RendererKind kind = m.options.renderer;
    // Collects the reason for the choice, for the log line further down.
    std::string why = kind == RendererKind::Auto ? "" : "chosen";
    if (kind == RendererKind::Auto && (SoftwareGlForced() || !HasGpuDevice())) {
        kind = RendererKind::Software;
        why = "no GPU: OpenGL would rasterise in software";
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, kind == RendererKind::Software ? "0" : "1");
    // Gamepads (only felt through vibration) and the window icon wait for the first frame
    // (FinishOpening): neither is needed to show it.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log.Error(std::string("no window: ") + SDL_GetError());
        return false;
    }
    // Noted right away, so the destructor shuts SDL down even if a later step fails.
    m.sdlInit = true;
    float scale = m.options.windowScale;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        // A configured scale of zero or less means fit to the display; if its size cannot be read,
        // the full design size is used.
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0 ? DefaultWindowScale(usable.h) : 1.f;
    }
    const int w = std::max(90, static_cast<int>(std::lround(720 * scale)));
    const int h = std::max(160, static_cast<int>(std::lround(1280 * scale)));
    m.window = SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m.window) {
        log.Error(std::string("no window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m.window, 180, 320);
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE;
    if (kind != RendererKind::Software) {
        // Only an explicit choice of OpenGL names the driver; with auto, SDL picks one itself.
        if (kind == RendererKind::OpenGL) SDL_SetHint(SDL_HINT_RENDER_DRIVER, kGlRenderDriver);
        flags |= SDL_RENDERER_ACCELERATED | (m.options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        m.sdlRenderer = SDL_CreateRenderer(m.window, -1, flags);
        if (!m.sdlRenderer) {
            log.Warning(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
            why = "no accelerated renderer";
        } else if (const std::string gl = CurrentGlRenderer(); kind == RendererKind::Auto && IsSoftwareRasteriser(gl)) {
            SDL_DestroyRenderer(m.sdlRenderer);
            m.sdlRenderer = nullptr;
            why = "OpenGL is " + gl + ", a software rasteriser";
        } else if (!gl.empty()) {
            why = (why.empty() ? "" : why + ", ") + gl;
        }
    }
    if (!m.sdlRenderer) {
        // The hint was "1" if an accelerated renderer was tried, so it is turned off before the
        // software renderer makes the window's framebuffer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        flags = SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE;
        m.sdlRenderer = SDL_CreateRenderer(m.window, -1, flags);
    }
    if (!m.sdlRenderer) {
        log.Error(std::string("no renderer: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m.sdlRenderer, &info) == 0) {
        // Counts only if it was requested and granted. After the software fallback flags no longer
        // contains it, so Pace sleeps instead.
        m.vsync = (flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        m.active = (info.flags & SDL_RENDERER_SOFTWARE) ? RendererKind::Software : RendererKind::OpenGL;
        log.Info(std::string("renderer: ") + info.name + (m.vsync ? " with vsync" : ", paced by sleeping") +
                 (why.empty() ? "" : " (" + why + ")"));
    }
    m.renderer = std::make_unique<SdlRenderer>(m.engine, m.sdlRenderer, m.options.fontFile);

    if (m.options.audio) {
        // The backend is handed over only once its device is open; otherwise it is destroyed here
        // and audio stays false.
        auto backend = std::make_unique<SdlAudioBackend>(m.engine);
        if (backend->Open()) {
            m.engine.Service<Audio>().SetBackend(std::move(backend));
            m.audio = true;
        }
    }
    Device& dev = m.engine.Service<Device>();
    // Captures Impl by reference, which is why the destructor removes the callback.
    dev.SetVibrateBackend([&m] { m.Rumble(); });
    if (m.options.openUrls) dev.SetUrlBackend([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    m.engine.Service<Input>();
    // Gives the first Pace call a starting point to measure from.
    m.lastFrame = SDL_GetPerformanceCounter();
    return true;
}

// Empties SDL's queue into the input service and returns false once a quit event was seen. Events
// queued behind the quit are still handled.
bool SdlFrontEnd::PumpEvents() {
    Impl& m = *impl_;
    if (m.shown && !m.opened) m.FinishOpening();  // the frame after the first one shown
    Input& in = m.engine.Service<Input>();
    SDL_Event ev;
    bool running = true;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL derives from touches are ignored, as the finger events
                // below already report them.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                m.mouseDown = true;
                in.FeedDown(0, m.WindowToDesign(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
                break;
            case SDL_MOUSEMOTION:
                // Movement matters only during a press, so hovering is not reported.
                if (ev.motion.which == SDL_TOUCH_MOUSEID || !m.mouseDown) break;
                in.FeedMove(0, m.WindowToDesign(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release without a known press is dropped, for example after losing focus has
                // already cancelled it.
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !m.mouseDown) break;
                m.mouseDown = false;
                in.FeedUp(0, m.WindowToDesign(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch positions are fractions of the window.
                int ww = 1, wh = 1;
                // Scaling up to window units first lets touches share the mouse's conversion,
                // including the high-DPI step.
                SDL_GetWindowSize(m.window, &ww, &wh);
                const Vec2 p =
                    m.WindowToDesign(ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
                // Only a touch going down may claim a number; a move or release of an unknown
                // finger is ignored.
                const int id = m.FingerFor(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
                if (id < 0) break;
                if (ev.type == SDL_FINGERDOWN)
                    in.FeedDown(id, p);
                else if (ev.type == SDL_FINGERMOTION)
                    in.FeedMove(id, p);
                else {
                    in.FeedUp(id, p);
                    // Frees the number for the next touch, but only after the release was fed
                    // under it.
                    m.fingers.erase(ev.tfinger.fingerId);
                }
                break;
            }
            case SDL_KEYDOWN:
                // Key repeat is filtered out, so holding the key counts as one press.
                if (!ev.key.repeat && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK))
                    in.FeedBackKey();
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED)
                    m.renderer->Invalidate();  // the screen may have lost what was not redrawn
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    in.FeedFocus(true);
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    in.FeedFocus(false);
                    // A finger held while the window loses focus never comes up here.
                    if (m.mouseDown) in.FeedCancel(0);
                    // Cleared so that a later release is not fed after the cancel.
                    m.mouseDown = false;
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // When a device is added, which is a device index, as OpenPad expects.
                m.OpenPad(ev.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = m.pads.begin(); it != m.pads.end(); ++it) {
                    // When a device is removed, which is an instance id, so it is compared with
                    // the id of each open pad.
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == ev.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        m.pads.erase(it);
                        // The erase invalidates the iterator, so the loop must end here.
                        break;
                    }
                }
                break;
            default:
                break;
        }
    }
    return running;
}

// Builds the frame first, then draws it only if it differs from the last one or force is set.
// Returns whether anything was drawn.
bool SdlFrontEnd::RenderFrame(bool force) {
    Impl& m = *impl_;
    m.renderer->BuildFrame(m.CurrentViewport());
    const bool drew = force || m.renderer->FrameChanged();
    if (drew) {
        m.renderer->Draw();
        if (const SDL_Rect* part = m.renderer->LastDamage()) {
            // The window's framebuffer keeps the rest: only the changed pixels go to the screen.
            SDL_RenderFlush(m.sdlRenderer);
            SDL_UpdateWindowSurfaceRects(m.window, part, 1);
        } else {
            SDL_RenderPresent(m.sdlRenderer);
        }
    }
    // These two run even when nothing was drawn; PrepareAhead is told which case it was.
    m.renderer->Sweep();
    m.renderer->PrepareAhead(drew);
    // Stays true once set, and lets the next PumpEvents finish the opening.
    m.shown = m.shown || drew;
    return drew;
}

// Captures at the requested size and writes a PNG. Returns false when the capture, the folder or
// the write fails; the last two are logged. A bare file name has no parent folder, so that step is
// skipped.
bool SdlFrontEnd::SaveScreenshot(const std::filesystem::path& file, int width, int height) {
    Texture shot;
    if (!impl_->renderer->Capture(shot, width, height)) return false;
    // The folder is made private like every folder the game makes; the picture is 0600.
    if (std::string why; file.has_parent_path() && !MakePrivateFolder(file.parent_path(), &why)) {
        impl_->engine.log().Error("screenshot could not be written: " + why);
        return false;
    }
    if (!EncodePng(file, shot)) {
        impl_->engine.log().Error("screenshot could not be written: " + file.string());
        return false;
    }
    impl_->engine.log().Info("screenshot saved: " + file.string());
    return true;
}

// Sleeps until one frame period after the previous frame. After a presented frame with vsync it
// does not sleep, since presenting has already waited for the display. A target rate of zero or
// less means 60.
void SdlFrontEnd::Pace(bool presented) {
    Impl& m = *impl_;
    const int fps = m.engine.time().targetFrameRate > 0 ? m.engine.time().targetFrameRate : 60;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / static_cast<Uint64>(fps);
    Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 due = m.lastFrame + period;
    if (!(presented && m.vsync) && now < due) {
        // Rounds down to whole milliseconds, so 5.9 ms left means a sleep of 5.
        SDL_Delay(static_cast<Uint32>((due - now) * 1000 / freq));
        now = SDL_GetPerformanceCounter();
    }
    // Frames keep to the schedule on average; a late frame does not make the next ones hurry.
    m.lastFrame = (now >= due && now - due < period) ? due : now;
}

// Seconds from an arbitrary starting point, so only differences between two readings mean
// something.
double SdlFrontEnd::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

bool SdlFrontEnd::HasAudio() const { return impl_->audio; }
bool SdlFrontEnd::HasVsync() const { return impl_->vsync; }
// Reads Software until Open has made a renderer.
RendererKind SdlFrontEnd::ActiveRenderer() const { return impl_->active; }
// Valid only after Open has succeeded; before that there is no renderer to refer to.
SdlRenderer& SdlFrontEnd::Renderer() { return *impl_->renderer; }

}  // namespace platform
