#pragma once
// PNG decoding in a Web Worker of the page (picture-worker.js; the worker runs our own decoder,
// built as lastline-png.js beside the page), for Assets::SetHandedImageDecoder: prefetched
// pictures are decoded there and the main thread only copies the pixels in. A file the worker
// cannot take, a worker that cannot start, fails, or stays silent for kPictureWorkerSilenceMs
// answers Unavailable (the prefetch then decodes on the main thread; the page says why once).
// Making the decoder starts the worker, so that is not paid in the frame of the first picture.
#include "platform/assets/Assets.h"

namespace platform::web {

inline constexpr double kPictureWorkerSilenceMs = 10000;

Assets::HandedImageDecoder MakePictureWorkerDecoder();

}  // namespace platform::web
