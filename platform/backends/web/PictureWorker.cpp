#include "platform/backends/web/PictureWorker.h"

#include <algorithm>
#include <memory>

#include "platform/backends/png/PngDecoder.h"

// picture-worker.js
extern "C" {
int lastline_picture_start(const char* path, double maxBytes);
void lastline_picture_warm();
int lastline_picture_poll(int id, double timeoutMs, double spacingMs, int* size);
void lastline_picture_take(int id, unsigned char* into, double from, double length);
void lastline_picture_drop(int id);
}

namespace platform::web {
namespace {

// Decoded pixels are copied in one piece per frame at most (at 60 Hz): a fraction of a
// millisecond, where a whole level picture (2.6 MB) in one frame was a few.
constexpr double kPictureSpacingMs = 16;
constexpr size_t kPieceBytes = 256 * 1024;

// One file in the worker; an answer nobody takes is dropped with it.
struct Request {
    int id;
    explicit Request(int i) : id(i) {}
    ~Request() {
        if (id > 0) lastline_picture_drop(id);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
};

}  // namespace

Assets::HandedImageDecoder MakePictureWorkerDecoder() {
    lastline_picture_warm();
    return [](const std::filesystem::path& file) -> Assets::HandedDecodePoll {
        const int id = lastline_picture_start(file.c_str(), static_cast<double>(kMaxPngFileBytes));
        if (id <= 0) return {};
        return [request = std::make_shared<Request>(id)](Texture& out) {
            int size[2] = {0, 0};
            switch (lastline_picture_poll(request->id, kPictureWorkerSilenceMs, kPictureSpacingMs, size)) {
                case 0:
                    return Assets::HandedDecode::Waiting;
                case 1:
                    break;
                case 2:
                    request->id = 0;
                    return Assets::HandedDecode::Corrupt;
                default:
                    request->id = 0;
                    return Assets::HandedDecode::Unavailable;
            }
            // The worker's decoder keeps to the same limits as ours here.
            if (size[0] <= 0 || size[1] <= 0 || size[0] > kMaxPngSide || size[1] > kMaxPngSide)
                return Assets::HandedDecode::Corrupt;  // the request is dropped with the poll
            const size_t bytes = size_t(size[0]) * size_t(size[1]) * 4;
            if (out.rgba.capacity() < bytes) {
                out.width = size[0];
                out.height = size[1];
                out.rgba.clear();
                out.rgba.reserve(bytes);  // grown piece by piece below: never moved
            }
            const size_t at = out.rgba.size(), length = std::min(kPieceBytes, bytes - at);
            out.rgba.resize(at + length);
            lastline_picture_take(request->id, out.rgba.data() + at, static_cast<double>(at),
                                  static_cast<double>(length));
            if (at + length < bytes) return Assets::HandedDecode::Waiting;
            request->id = 0;
            return Assets::HandedDecode::Decoded;
        };
    };
}

}  // namespace platform::web
