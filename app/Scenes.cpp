/*
 * Reads the settings files and registers the component types and the two scenes of the game. Each
 * scene is a factory that holds copies of its settings and builds its objects when it runs. A
 * build follows one pattern: create the layout, roots and node helper, make everything inactive,
 * connect the references, then call ActivateAll last. A settings file that cannot be used becomes
 * an empty object, so the scene falls back on the defaults in the code.
 */
#include "app/Scenes.h"

#include "ads/API.h"
#include "app/GameSceneParts.h"
#include "app/PromotionScene.h"
#include "app/SceneLayout.h"
#include "app/SceneNodes.h"
#include "gameplay/LevelController.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Render.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiComponents.h"
#include "shell/CanvasManager.h"
#include "shell/LoadingManager.h"
#include "shell/NotificationController.h"
#include "shell/RatePopupController.h"
#include "shell/SettingPopupController.h"

using namespace platform;
using json = nlohmann::json;

// Failure is reported only in the log: the caller receives an empty object, the same as from a
// file containing {}. The result is therefore always an object, which later lookups may rely on.
json ReadSettingsFile(Engine& e, const std::filesystem::path& file) {
    // Settings files are a few kilobytes; the limits only stop a damaged or hostile one.
    JsonResult read = platform::ReadJsonFile(file, {.maxBytes = 1024 * 1024, .maxDepth = 32});
    if (!read) {
        e.log().Error("settings file unusable: " + read.error);
        return json::object();
    }
    if (!read.value.is_object()) {
        e.log().Error("settings file is not a JSON object: " + file.string());
        return json::object();
    }
    // `value` is a member of a local, which a plain return would copy; the move avoids duplicating
    // the whole tree.
    return std::move(read.value);
}

namespace {

// The layout, roots and node helper are locals and end with this function, so components must not
// keep references to them.
void BuildLoading(Engine& e, const json& s) {
    auto& assets = e.Service<Assets>();
    e.Service<EventSystem>();
    const SceneLayout layout(s, &e.log());
    SceneRoots roots{e, layout, {}};
    SceneNodes ui{e, assets, layout};
    MakeCamera(e, roots, s);

    GameObject* canvas = ui.Canvas(roots.Make("Canvas"));
    ui.AddText(ui.Node("Title", canvas, {.pos = {0, 160}, .size = {640, 120}}), SettingsText(s, "title", "LAST LINE"),
               88);
    ui.AddText(ui.Node("Subtitle", canvas, {.pos = {0, 70}, .size = {640, 60}}), SettingsText(s, "subtitle"), 32);
    GameObject* back = ui.Node("BarBack", canvas, {.pos = {0, -120}, .size = {480, 36}});
    ui.AddImage(back, SettingsText(s, "barBack"))->raycastTarget = false;
    // A child of the back plate with the same 480 by 36 size, so moving "Canvas/BarBack" in the
    // layout carries the fill along. Resizing the bar takes an entry for each of the two.
    GameObject* fill = ui.Node("BarFill", back, {.size = {480, 36}});
    Image* bar = ui.AddImage(fill, SettingsText(s, "bar"));  // the art carries the colour
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->raycastTarget = false;

    // The manager's root is still inactive here, so its bar and `shownBefore` are set before it
    // can wake.
    auto* manager = roots.Make("LoadingManager")->AddComponent<LoadingManager>();
    manager->loadingBar = bar;
    // Set by a front end that showed a loading screen of its own first (the browser page).
    if (const auto it = s.find("shownBefore"); it != s.end() && it->is_number())
        manager->shownBefore = it->get<float>();
    roots.ActivateAll();
}

// "GameScene", part by part (GameSceneParts.h says which part builds which objects).
void BuildGame(Engine& e, const SceneSettings& all) {
    const json& s = all.game;
    const SceneLayout layout(s, &e.log());
    SceneRoots roots{e, layout, {}};
    SceneNodes ui{e, e.Service<Assets>(), layout};
    e.Service<EventSystem>();
    e.layers().Add("DrawCollider");
    GameSceneBuild b{e, s, roots, ui};

    const GameWorld world = BuildGameWorld(b);
    GameObject* canvas = ui.Canvas(roots.Make("Canvas"));
    auto* canvasManager = canvas->AddComponent<CanvasManager>();
    GameObject* panel = BuildGamePlayPanel(b, canvas, world);
    canvasManager->settingPopup = BuildSettingPopup(b, canvas);
    canvasManager->ratePopup = BuildRatePopup(b, canvas);
    // The lambda refers to the local `roots`, so BuildPromotion may use it only during this call.
    // The manager made through it joins the roots activated below.
    BuildPromotion(e, layout, s, canvas, [&roots](const std::string& name) { return roots.Make(name); });
    BuildNoticeBanner(b, canvas);

    // The hand starts under the panel, where it returns after the tutorial.
    world.tutorialHand->SetParent(panel, true);
    // As a child of the panel the hand is no longer a root. Left in the list, it would be switched
    // on by ActivateAll; taken out, it keeps its own active state.
    std::erase(roots.list, world.tutorialHand);
    roots.ActivateAll();
}

}  // namespace

// The files fill SceneSettings by position, so their order must match its fields. All are JSON
// values, so swapping two would still compile. One unusable file does not affect the others.
SceneSettings LoadSceneSettings(Engine& e, const std::filesystem::path& dir) {
    return {ReadSettingsFile(e, dir / "GameScene.json"), ReadSettingsFile(e, dir / "Loading.json"),
            ReadSettingsFile(e, dir / "notifications.json"), ReadSettingsFile(e, dir / "API.json")};
}

void RegisterGameComponents(Engine& e) {
    RegisterPhysicsComponents(e);
    RegisterRenderComponents(e);
    RegisterUiComponents(e);
    RegisterAudioComponents(e);
    RegisterLevelComponents(e);
    RegisterNotificationComponents(e);
    RegisterAdsComponents(e);
    // Prefabs name their pictures by path; bind the textures before anything wakes.
    e.Service<Assets>().AddTextureBinder([](GameObject& go, Assets& a) {
        BindUiSprites(go, [&a](const std::string& p) { return a.LoadTexture(p); });
        // Fills in only renderers that have a path but no texture yet, so a sprite assigned
        // earlier is not replaced.
        for (SpriteRenderer* s : go.GetComponents<SpriteRenderer>())
            if (!s->sprite && !s->spritePath.empty()) s->sprite = a.LoadTexture(s->spritePath);
    });
}

// The lambdas capture by value because they run later, when the caller's settings may be gone.
// SceneLayout then refers to the JSON held inside the lambda, which stays valid throughout the
// build.
void RegisterScenes(Engine& e, const SceneSettings& settings) {
    e.scenes().Register("Loading", [s = settings.loading, n = settings.notifications, a = settings.api](Engine& eng) {
        BuildLoading(eng, s);
        // Runs after BuildLoading has already activated its roots, so the loading components
        // cannot count on the notification controller or the API when they are activated.
        CreateNotificationController(eng, n);
        CreateAPI(eng, SettingsReader(a, nullptr, &eng.log()));
    });
    e.scenes().Register("GameScene", [settings](Engine& eng) { BuildGame(eng, settings); });
}
