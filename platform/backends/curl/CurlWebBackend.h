#pragma once
// The web client's transport over libcurl's multi interface. Transfers run inside libcurl
// (threaded name lookup, non-blocking sockets); `Poll` drives them without waiting, so the
// frame that polls never blocks. Peers are verified (certificate and host name) against the
// system's trust store, or the bundle in `caFile` when set; only http and https are spoken,
// on redirects too.
#include <memory>
#include <string>

#include "platform/net/WebClient.h"

namespace platform {

struct CurlWebOptions {
    std::string caFile;  // extra trust: a PEM bundle used instead of the system's; "" = system
    std::string userAgent = "LastLine/1.0";
};

// A new curl transport; never null.
std::unique_ptr<WebBackend> MakeCurlWebBackend(CurlWebOptions options = {});

// Sets the curl transport on the engine's web client and returns the client.
WebClient& UseCurlWeb(Engine& engine, CurlWebOptions options = {});

}  // namespace platform
