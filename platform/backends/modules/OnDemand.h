#pragma once
// Backends that open their module (Modules.h) the first time they are needed and log where it
// came from. Without the module the feature is simply absent, with one clear log line: clips
// fail to prepare ("no clips"), pictures fail to decode, requests end without a transport.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/Texture.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/core/Engine.h"
#include "platform/net/WebClient.h"
#include "platform/video/Video.h"

namespace platform {

// Clips over the "ffmpeg" module, opened at the first Open.
std::unique_ptr<VideoBackend> MakeOnDemandVideoBackend(Engine& engine);

// Web requests over the "curl" module, opened at the first request.
std::unique_ptr<WebBackend> MakeOnDemandWebBackend(Engine& engine, CurlWebOptions options = {});
// Sets that transport on the engine's web client and returns the client.
WebClient& UseOnDemandWeb(Engine& engine, CurlWebOptions options = {});

using ImageDecoder = std::function<bool(std::string_view bytes, Texture& out, std::string* error)>;
// Downloaded pictures over the "image" module, opened at the first picture. Safe to call from
// any thread (pictures are decoded off the frame); its log line is written on the main thread
// in the next frame's poll.
ImageDecoder MakeOnDemandImageDecoder(Engine& engine);

}  // namespace platform
