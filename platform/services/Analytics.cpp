/*
 * Maps each attribution event type to a string literal, so the returned pointer stays valid for
 * the whole run.
 */
#include "platform/services/Analytics.h"

namespace platform {

const char* AttributionEventName(AttributionEventType t) {
    switch (t) {
        case AttributionEventType::LevelComplete:
            return "level_complete";
        case AttributionEventType::AdView:
            return "ad_view";
        case AttributionEventType::AdClick:
            return "ad_click";
    }
    return "level_complete";
}

}  // namespace platform
