#pragma once
// Web requests in the browser, over its fetch(): the page's WebClient transport.
//
// The same limits as on the desktop: the whole transfer is aborted at its time-out, an answer
// body is read piece by piece and the transfer aborted once it passes its cap, only http and
// https addresses are sent to (the client checks the request, this backend the address after
// redirects). The browser follows up to 20 redirects by itself: a request that allows none is
// sent with redirect "manual" and a redirect answer is reported as too many redirects. Bodies
// of POST and PUT requests up to 60 KiB are sent with keepalive, so an analytics batch sent
// as the page goes away still arrives.
//
// Cross-origin requests answer only where the server allows the page's origin (CORS); one
// that is refused reads as a connection error, as the browser gives no more.
#include <memory>

#include "platform/net/WebClient.h"

namespace platform {

std::unique_ptr<WebBackend> MakeFetchWebBackend();

}  // namespace platform
