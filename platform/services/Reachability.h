#pragma once
// Whether the device has a network. The desktop backend looks at the machine's interfaces: one
// that is up with an address other than loopback counts as a local-area network.
#include "platform/core/Engine.h"

namespace platform {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* ReachabilityName(NetworkReachability r);

class Reachability : public EngineService {
public:
    virtual NetworkReachability Current() = 0;
    bool IsReachable() { return Current() != NetworkReachability::NotReachable; }
};

}  // namespace platform
