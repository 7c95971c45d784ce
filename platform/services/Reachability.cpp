/*
 * Turns a reachability value into a string literal spelled like its enumerator; a value outside
 * the three falls through to "NotReachable".
 */
#include "platform/services/Reachability.h"

namespace platform {

const char* ReachabilityName(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

}  // namespace platform
