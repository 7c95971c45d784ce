// Level resources and prefabs: the bounded parse with the loader's limits, then the instance
// built under a parent (every component's settings read, references bound) and destroyed.
#include "FuzzSupport.h"
#include "app/Scenes.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/Json.h"
#include "platform/store/Store.h"

namespace {
platform::HeadlessDriver& Driver() {
    static platform::HeadlessDriver* d = [] {
        auto* drv = new platform::HeadlessDriver();
        drv->engine().log().SetCapture(false);
        drv->engine().SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
        drv->engine().Service<platform::Assets>().SetRoot(fuzz::Scratch());
        RegisterGameComponents(drv->engine());
        return drv;
    }();
    return *d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::HeadlessDriver& d = Driver();
    // The same limits the loader applies to a resource file.
    platform::JsonResult r = platform::ParseJson(fuzz::Text(data, size), {.maxBytes = 4 * 1024 * 1024, .maxDepth = 64});
    if (!r || !r.value.is_object()) return 0;
    platform::Engine& e = d.engine();
    platform::GameObject* parent = e.CreateObject("Levels");
    e.Service<platform::Assets>().InstantiateJson(r.value, parent);
    d.Step();
    e.DestroyImmediate(parent);
    return 0;
}
