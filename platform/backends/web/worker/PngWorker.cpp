// The picture worker's module (lastline-png.js + .wasm beside the page): our PNG decoder alone,
// run in a Web Worker so the page's frames never wait for a decode. png-worker.js is its
// message loop; picture-worker.js and PictureWorker.cpp are the page's side.
#include <emscripten.h>

#include <string>

#include "platform/backends/png/PngDecoder.h"

namespace {
platform::Texture last;  // the pixels of the last decode, until the loop has copied them out
}

// Decodes `size` bytes at `bytes`; the pixels' address, or 0 when the file is not a picture we
// read (as DecodePng on the desktop says). Width and height go to size_out[0..1].
extern "C" EMSCRIPTEN_KEEPALIVE const unsigned char* lastline_png_decode(const char* bytes, int size, int* size_out) {
    last = platform::Texture();
    if (size < 0 || !platform::DecodePngBytes(std::string(bytes, static_cast<size_t>(size)), last)) return nullptr;
    size_out[0] = last.width;
    size_out[1] = last.height;
    return last.rgba.data();
}

// The pixels are copied out: their memory goes.
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_png_release() { last = platform::Texture(); }
