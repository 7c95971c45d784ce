#pragma once
// The primary ad network in the page, handed to a web portal's advert SDK through a small
// JavaScript bridge. A portal that wants its adverts in the game defines, before the page's
// scripts run:
//
//   window.lastlineAdBridge = {
//     init()               -> Promise (resolves when its SDK is ready)
//     load(kind, unitId)   -> Promise<boolean>  (kind: "interstitial" or "rewarded")
//     show(kind, unitId)   -> Promise<{ rewarded: boolean }>  (resolves when the advert closed)
//   };
//
// With no bridge on the page the game keeps the network the ads settings chose (by default
// none: the edition is ad-free). Banners are not part of the bridge: a banner request fails to
// load, as with an SDK that has no fill. Every call-back reaches the game in the poll step of a
// frame, as the interface asks.
#include <memory>

#include "platform/services/AdNetworks.h"

namespace platform {

// Whether the page has a bridge (window.lastlineAdBridge with the three functions).
bool PortalAdBridgePresent();
std::unique_ptr<MobileAds> MakePortalAds(Engine& engine);

}  // namespace platform
