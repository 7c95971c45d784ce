// The scene settings files: the input serves as both GameScene.json and Loading.json, read the
// way the game reads them, and both scenes are built from it and run for a few frames, so every
// setting a component takes from either file (the layout and colour sections among them) is
// exercised with values of every shape.
#include "FuzzSupport.h"
#include "app/Scenes.h"
#include "platform/assets/Assets.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/core/Json.h"
#include "platform/store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::JsonResult r = platform::ParseJson(fuzz::Text(data, size), {.maxBytes = 1024 * 1024, .maxDepth = 32});
    if (!r || !r.value.is_object()) return 0;
    platform::HeadlessDriver d;
    platform::Engine& e = d.engine();
    e.log().SetCapture(false);
    e.SetService<platform::Store>(std::make_unique<platform::MemoryStore>());
    e.Service<platform::Assets>().SetRoot(fuzz::Scratch());
    RegisterGameComponents(e);
    SceneSettings settings;
    settings.game = r.value;
    settings.loading = std::move(r.value);
    settings.notifications = nlohmann::json::object();
    RegisterScenes(e, settings);
    if (e.scenes().LoadScene("Loading")) d.Step(3);
    if (e.scenes().LoadScene("GameScene")) d.Step(3);
    return 0;
}
