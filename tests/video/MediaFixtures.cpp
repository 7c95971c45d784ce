/*
 * Produces pictures and clips for the video and image tests, and steps the headless engine in time
 * with decoders that run on real threads. Pictures start as a Solid texture, are encoded to a file
 * in a temporary folder and come back as bytes through ReadFile. Clips are built frame by frame
 * and handed to the MP4 writer. The two stepping helpers advance virtual time with Step and use
 * the steady clock only for waiting and giving up.
 */
#include "MediaFixtures.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/backends/ffmpeg/MediaWriter.h"
#include "platform/backends/png/PngDecoder.h"

namespace media_fixtures {

platform::Texture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    platform::Texture t;
    t.width = w;
    t.height = h;
    // Widening w first makes the whole product size_t, so large sizes do not overflow int.
    t.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < t.rgba.size(); i += 4) {
        t.rgba[i] = r;
        t.rgba[i + 1] = g;
        t.rgba[i + 2] = b;
        t.rgba[i + 3] = a;
    }
    return t;
}

bool WriteClip(const std::filesystem::path& file, int w, int h, int fps, int frames) {
    auto writer = platform::Mp4Writer::Create(file, w, h, fps);
    if (!writer) return false;
    for (int i = 0; i < frames; ++i) {
        // Each frame is 40 levels brighter than the one before and wraps round: frame 6 is 240 and
        // frame 7 is 280 % 256 = 24.
        const auto level = static_cast<uint8_t>((i * 40) % 256);
        platform::Texture t = Solid(w, h, level, level, level);
        // The band fills the top quarter: rows 0 to 11 of a clip 48 high.
        for (int y = 0; y < h / 4; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &t.rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = 230;
                p[1] = 30;
                p[2] = 30;
            }
        if (!writer->AddFrame(t.rgba.data())) return false;
    }
    return writer->Finish();
}

std::string ReadFile(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path TempFolder(const std::string& name) {
    // The process id keeps test programs running side by side apart. Within one process, asking
    // for the same name again deletes the earlier folder and its files.
    auto dir = std::filesystem::temp_directory_path() / ("lastline-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

bool StepUntilReal(platform::HeadlessDriver& d, const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `done` is checked before the deadline and before any step, so a condition that already holds
    // costs no frame.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        d.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void StepPaced(platform::HeadlessDriver& d, platform::VideoPlayer& player, int frames) {
    for (int i = 0; i < frames; ++i) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The wait also ends when the clip stops or fails, or after 5 real seconds per frame. The
        // step is taken in each of these cases, so a stuck decoder slows the test but cannot hang
        // it.
        while (player.IsPlaying() && !player.HasFailed() && !player.IsDecodedAhead(d.step()) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        d.Step();
    }
}

std::string PngBytes(const platform::Texture& tex) {
    auto file = TempFolder("png") / "p.png";
    if (!platform::EncodePng(file, tex)) return {};
    return ReadFile(file);
}

std::string JpegBytes(const platform::Texture& tex) {
    auto file = TempFolder("jpg") / "p.jpg";
    if (!platform::WriteJpeg(file, tex)) return {};
    return ReadFile(file);
}

}  // namespace media_fixtures
