// Downloaded promotion clips: the bytes as they land in the cache, opened by the FFmpeg backend
// the way the game opens them (only this file, through the file protocol, in the MP4 family of
// containers) and decoded on the job runner's worker, frames taken as a player takes them.
#include <chrono>
#include <thread>

#include "FuzzSupport.h"
#include "platform/backends/ffmpeg/FfmpegVideo.h"
#include "platform/core/Jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::Jobs jobs(platform::Jobs::Mode::Threads);
    static const std::unique_ptr<platform::VideoBackend> backend = platform::MakeFfmpegVideoBackend(jobs);
    const std::filesystem::path file = fuzz::WriteScratch("clip.mp4", fuzz::Text(data, size));
    {
        std::unique_ptr<platform::VideoStream> stream = backend->Open(file, 16, 16, false);
        // A clip opens and decodes its first frame within a moment or fails; neither may hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stream->IsPrepared() && !stream->HasFailed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (stream->HasFailed()) FUZZ_CHECK(!stream->Error().empty());
        if (stream->IsPrepared()) {
            FUZZ_CHECK(stream->Width() == 16 && stream->Height() == 16);
            FUZZ_CHECK(stream->Length() > 0);
            std::vector<uint8_t> pixels(16 * 16 * 4);
            // A few frames, as a player on a 60 Hz clock takes them.
            for (int i = 0; i < 30 && !stream->IsFinished() && std::chrono::steady_clock::now() < deadline; ++i) {
                if (stream->TakeFrame(i / 60.0, pixels)) FUZZ_CHECK(pixels.size() == 16 * 16 * 4);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        backend->Retire(std::move(stream));
    }
    // The worker is joined once it has stopped, as at the end of a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (jobs.Running() > 0 && std::chrono::steady_clock::now() < deadline) {
        backend->Reap();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    backend->Reap();
    FUZZ_CHECK(jobs.Running() == 0);
    return 0;
}
