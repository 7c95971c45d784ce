#include "platform/backends/web/PictureWorker.h"

#include <memory>

#include "platform/backends/png/PngDecoder.h"

// picture-worker.js
extern "C" {
int lastline_picture_start(const char* path, double maxBytes);
int lastline_picture_poll(int id, double timeoutMs, int* size);
void lastline_picture_take(int id, unsigned char* into);
void lastline_picture_drop(int id);
}

namespace platform::web {
namespace {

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
    return [](const std::filesystem::path& file) -> Assets::HandedDecodePoll {
        const int id = lastline_picture_start(file.c_str(), static_cast<double>(kMaxPngFileBytes));
        if (id <= 0) return {};
        return [request = std::make_shared<Request>(id)](Texture& out) {
            int size[2] = {0, 0};
            switch (lastline_picture_poll(request->id, kPictureWorkerSilenceMs, size)) {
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
            out.width = size[0];
            out.height = size[1];
            out.rgba.resize(size_t(size[0]) * size_t(size[1]) * 4);
            lastline_picture_take(request->id, out.rgba.data());
            request->id = 0;
            return Assets::HandedDecode::Decoded;
        };
    };
}

}  // namespace platform::web
