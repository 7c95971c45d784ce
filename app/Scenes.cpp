#include "app/Scenes.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "ads/API.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/PlayerController.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Render.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiComponents.h"
#include "shell/CanvasManager.h"
#include "shell/LoadingManager.h"
#include "shell/NotificationController.h"
#include "shell/RatePopupController.h"
#include "shell/SettingButtonController.h"
#include "shell/SettingPopupController.h"
#include "shell/SoundManager.h"

using namespace platform;
using json = nlohmann::json;

namespace {

json ReadJsonFile(Engine& e, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        e.log().Error("settings file not found: " + file.string());
        return json::object();
    }
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        e.log().Error("settings file is not a JSON object: " + file.string());
        return json::object();
    }
    return j;
}

const json& At(const json& j, const char* key) {
    static const json empty = json::object();
    return j.is_object() && j.contains(key) ? j[key] : empty;
}

std::string Str(const json& j, const char* key, const std::string& def = "") {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : def;
}

Color Col(Engine& e, const json& j, const char* key, Color def) {
    return SettingsReader(j, nullptr, &e.log()).Colour(key, def);
}

// Builds interface nodes under a canvas; positions are design pixels.
struct Ui {
    Engine& e;
    Assets& assets;

    GameObject* Node(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
        GameObject* go = e.CreateObject(name, parent);
        go->layer = 5;
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    GameObject* Stretch(const std::string& name, GameObject* parent) {
        GameObject* go = Node(name, parent, {0, 0}, {0, 0}, {0, 0});
        auto* rt = go->GetComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        return go;
    }
    Image* AddImage(GameObject* go, const std::string& sprite, Color c = {1, 1, 1, 1}) {
        auto* img = go->AddComponent<Image>();
        img->color = c;
        if (!sprite.empty()) {
            img->spritePath = sprite;
            img->sprite = assets.LoadTexture(sprite);
        }
        return img;
    }
    Text* AddText(GameObject* go, const std::string& text, int size, Color c) {
        auto* t = go->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = c;
        t->raycastTarget = false;
        return t;
    }
    Button* AddButton(GameObject* go, std::function<void()> onClick) {
        auto* b = go->AddComponent<Button>();
        b->onClick.Connect(std::move(onClick));
        return b;
    }
};

// Scene roots are created inactive and activated once everything is wired, so every component
// wakes with its references and settings in place.
struct Roots {
    Engine& e;
    std::vector<GameObject*> list;
    GameObject* Make(const std::string& name) {
        GameObject* go = e.CreateObject(name);
        go->SetActive(false);
        list.push_back(go);
        return go;
    }
    void ActivateAll() {
        for (GameObject* go : list) go->SetActive(true);
    }
};

AudioClipRef LoadClip(Engine& e, Assets& assets, const std::string& path) {
    if (path.empty()) return nullptr;
    return LoadWav(assets.Root() / (path + ".wav"), &e.log());
}

std::vector<TextureRef> Sprites(Assets& assets, const json& list) {
    std::vector<TextureRef> out;
    if (!list.is_array()) return out;
    for (const auto& p : list)
        if (p.is_string()) out.push_back(assets.LoadTexture(p.get<std::string>()));
    return out;
}

void BuildLoading(Engine& e, const json& s) {
    auto& assets = e.Service<Assets>();
    e.Service<EventSystem>();
    Roots roots{e, {}};
    Ui ui{e, assets};
    const json& colors = At(s, "colors");
    GameObject* cam = roots.Make("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->backgroundColor = Col(e, colors, "background", {1, 0.973f, 0.925f, 1});

    GameObject* canvas = roots.Make("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->sizeDelta = {720, 1280};
    const Color ink = Col(e, colors, "ink", {0.169f, 0.176f, 0.259f, 1});
    ui.AddText(ui.Node("Title", canvas, {0.5f, 0.5f}, {0, 160}, {640, 120}), Str(s, "title", "LAST LINE"), 88, ink);
    ui.AddText(ui.Node("Subtitle", canvas, {0.5f, 0.5f}, {0, 70}, {640, 60}), Str(s, "subtitle"), 32, ink);
    GameObject* back = ui.Node("BarBack", canvas, {0.5f, 0.5f}, {0, -120}, {480, 36});
    ui.AddImage(back, Str(s, "barBack"))->raycastTarget = false;
    GameObject* fill = ui.Node("BarFill", back, {0.5f, 0.5f}, {0, 0}, {480, 36});
    Image* bar = ui.AddImage(fill, Str(s, "bar"), Col(e, colors, "bar", {1, 1, 1, 1}));  // the art carries the colour
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->raycastTarget = false;

    roots.Make("LoadingManager")->AddComponent<LoadingManager>()->loadingBar = bar;
    roots.ActivateAll();
}

void BuildSound(Engine& e, Assets& assets, const json& s, GameObject* root, SoundManager* sm) {
    auto mixer = std::make_shared<AudioMixer>();
    AudioMixerGroup* master = mixer->Master();
    AudioMixerGroup* music = mixer->AddGroup("Music", master);
    AudioMixerGroup* sfx = mixer->AddGroup("SFX", master);
    mixer->ExposeParameter("MusicVol", music);
    mixer->ExposeParameter("SFXVol", sfx);
    sm->mainMix = mixer;
    for (const auto& p : At(s, "effects"))
        sm->sfxClip.push_back(p.is_string() ? LoadClip(e, assets, p.get<std::string>()) : nullptr);
    const int pool = At(s, "poolSize").is_number_integer() ? At(s, "poolSize").get<int>() : 4;
    for (int i = 0; i < pool; ++i) {
        auto* src = e.CreateObject("SFX" + std::to_string(i), root)->AddComponent<AudioSource>();
        src->outputAudioMixerGroup = sfx;
        sm->sfxSource.emplace_back(src);
    }
    auto* draw = e.CreateObject("DrawSource", root)->AddComponent<AudioSource>();
    draw->clip = LoadClip(e, assets, Str(s, "draw"));
    draw->loop = At(s, "drawLoop").is_boolean() ? At(s, "drawLoop").get<bool>() : true;
    draw->outputAudioMixerGroup = sfx;
    sm->drawSource = draw;
    GameObject* musicObj = e.CreateObject("MusicSource", root);
    musicObj->SetActive(false);  // starts once its clip and routing are set
    auto* m = musicObj->AddComponent<AudioSource>();
    m->clip = LoadClip(e, assets, Str(s, "music"));
    m->loop = true;
    m->playOnAwake = true;
    m->outputAudioMixerGroup = music;
    sm->musicSource = m;
    musicObj->SetActive(true);
}

void BuildGame(Engine& e, const SceneSettings& all) {
    const json& s = all.game;
    Roots roots{e, {}};
    auto& assets = e.Service<Assets>();
    e.Service<EventSystem>();
    e.layers().Add("DrawCollider");
    Ui ui{e, assets};
    const json& colors = At(s, "colors");
    const json& sprites = At(s, "sprites");
    const Color ink = Col(e, colors, "ink", {0.169f, 0.176f, 0.259f, 1});
    const Color bg = Col(e, colors, "background", {1, 0.973f, 0.925f, 1});
    const Color white{1, 1, 1, 1};

    // World: camera, level parent, the stroke's line, hand and particles.
    GameObject* cam = roots.Make("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = SettingsReader(At(s, "camera"), nullptr, &e.log()).Float("orthographicSize", 6.4f);
    camera->backgroundColor = bg;
    GameObject* levelParent = roots.Make("LevelParent");

    GameObject* hand = roots.Make("TutorialHand");
    auto* handSprite = hand->AddComponent<SpriteRenderer>();
    handSprite->spritePath = Str(sprites, "tutorialHand");
    handSprite->sprite = assets.LoadTexture(handSprite->spritePath);
    const Vec3 handSize = SettingsReader(s, nullptr, &e.log()).Vector("handSize", {1.1f, 1.1f, 0});
    handSprite->size = {handSize.x, handSize.y};
    handSprite->sortingOrder = 10;
    hand->SetActive(false);

    GameObject* fxObj = roots.Make("WinEffect");
    auto* fx = fxObj->AddComponent<ParticleSystem>();
    fx->LoadSettings(SettingsReader(At(s, "winEffect"), nullptr, &e.log()));

    // Managers.
    auto* gm = roots.Make("GameManager")->AddComponent<GameManager>();
    roots.Make("DymamicDataManager")->AddComponent<DymamicDataManager>();
    GameObject* playerObj = roots.Make("PlayerController");
    auto* player = playerObj->AddComponent<PlayerController>();
    auto* line = e.CreateObject("Line", playerObj)->AddComponent<LineRenderer>();
    const json& lineS = At(s, "line");
    line->width = SettingsReader(lineS, nullptr, &e.log()).Float("width", 0.14f);
    line->color = Col(e, lineS, "color", {0.227f, 0.525f, 1, 1});
    line->useWorldSpace = true;
    line->sortingOrder = 20;
    player->line = line;
    GameObject* soundObj = roots.Make("SoundManager");
    auto* sound = soundObj->AddComponent<SoundManager>();
    BuildSound(e, assets, At(s, "sound"), soundObj, sound);
    gm->levelParent = levelParent;
    gm->WinEffect = fx;
    gm->tutorialHand = hand;

    // Interface.
    GameObject* canvas = roots.Make("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->sizeDelta = {720, 1280};
    auto* canvasManager = canvas->AddComponent<CanvasManager>();

    GameObject* panelObj = ui.Stretch("GamePlayPanel", canvas);
    auto* panel = panelObj->AddComponent<GamePlayPanelController>();
    panel->curLevelText =
        ui.AddText(ui.Node("LevelText", panelObj, {0.5f, 1}, {0, -75}, {300, 90}), "LEVEL 1", 48, ink);

    // Settings menu, top left; its option buttons drop straight down below it.
    GameObject* settingObj = ui.Node("SettingButton", panelObj, {0, 1}, {72, -75}, {96, 96});
    ui.AddImage(settingObj, Str(sprites, "settingButton"));
    auto* menu = settingObj->AddComponent<SettingButtonController>();
    ui.AddButton(settingObj, [menu] { menu->OnSettingClick(true); });
    GameObject* buttonsParent = ui.Node("ButtonsParent", settingObj, {0.5f, 0.5f}, {0, 0}, {96, 96});
    const json& menuS = At(s, "settingMenu");
    auto option = [&](const char* name, const char* spritesKey, std::function<void()> click) {
        GameObject* b = ui.Node(name, buttonsParent, {0.5f, 0.5f}, {0, 0}, {96, 96});
        std::vector<TextureRef> list = Sprites(assets, At(menuS, spritesKey));
        Image* img = ui.AddImage(b, "");
        if (!list.empty()) img->sprite = list.front();
        ui.AddButton(b, std::move(click));
        return std::pair{img, list};
    };
    auto [vibImg, vibSprites] = option("VibrateButton", "VibrateButtonSprites", [menu] { menu->OnVibrateClick(); });
    auto [sfxImg, sfxSprites] = option("SFXButton", "SFXButtonSprites", [menu] { menu->OnSFXClick(); });
    auto [musImg, musSprites] = option("MusicButton", "MusicButtonSprites", [menu] { menu->OnMusicClick(); });
    menu->buttonsParent = buttonsParent;
    menu->VibrateButtonImg = vibImg;
    menu->SFXButtonImg = sfxImg;
    menu->MusicButtonImg = musImg;
    menu->VibrateButtonSprites = vibSprites;
    menu->SFXButtonSprites = sfxSprites;
    menu->MusicButtonSprites = musSprites;
    menu->dropIcon = AnimationCurve::FromJson(At(menuS, "dropIcon"), &e.log());
    menu->UnDropIcon = AnimationCurve::FromJson(At(menuS, "UnDropIcon"), &e.log());
    menu->btnClickCurve = AnimationCurve::FromJson(At(menuS, "btnClickCurve"), &e.log());
    buttonsParent->SetActive(false);
    panel->settingButton = menu;

    // Hint and settings popup buttons, top right.
    GameObject* hintObj = ui.Node("HintButton", panelObj, {1, 1}, {-72, -75}, {96, 96});
    panel->hintButton = hintObj->AddComponent<CanvasGroup>();
    ui.AddImage(hintObj, Str(sprites, "hintButton"));
    ui.AddButton(hintObj, [panel] { panel->OnHintButtonClick(true); });
    // Beside the hint button with an 8 px gap, clear of the widest label ("LEVEL 165").
    GameObject* popupBtn = ui.Node("SettingPopupButton", panelObj, {1, 1}, {-176, -75}, {96, 96});
    ui.AddImage(popupBtn, Str(sprites, "popupButton"));
    ui.AddButton(popupBtn, [panel] { panel->OnSettingButtonClick(); });

    // Win group: check mark over the picture, next button at the bottom above the banner space.
    GameObject* winGroup = ui.Stretch("WinGroup", panelObj);
    GameObject* check = ui.Node("WinCheck", winGroup, {0.5f, 0.5f}, {0, 0}, {260, 260});
    panel->winCheck = ui.AddImage(check, Str(sprites, "winCheck"));
    panel->winCheck->raycastTarget = false;
    GameObject* next = ui.Node("NextButton", winGroup, {0.5f, 0}, {0, 170}, {300, 110});
    panel->nextButton = ui.AddImage(next, Str(sprites, "nextButton"));
    ui.AddButton(next, [panel] { panel->OnNextButtonClick(); });
    winGroup->SetActive(false);
    panel->winGroup = winGroup;

    // Level-change cover: over everything of the panel, so presses during the change land on it.
    GameObject* cover = ui.Stretch("LevelChangeEffect", panelObj);
    panel->LevelChangeEffect = ui.AddImage(cover, "", {bg.r, bg.g, bg.b, 0});
    cover->SetActive(false);

    const json& texts = At(s, "texts");
    const Color backdrop = Col(e, colors, "backdrop", {0.169f, 0.176f, 0.259f, 0.45f});

    // Settings popup.
    GameObject* popupObj = ui.Stretch("SettingPopup", canvas);
    auto* popup = popupObj->AddComponent<SettingPopupController>();
    ui.AddImage(ui.Stretch("Backdrop", popupObj), "", backdrop);
    GameObject* box = ui.Node("Box", popupObj, {0.5f, 0.5f}, {0, 0}, {440, 420});
    ui.AddImage(box, Str(sprites, "popupBox"));
    ui.AddText(ui.Node("Title", box, {0.5f, 1}, {0, -50}, {400, 60}), Str(texts, "settingsTitle", "SETTINGS"), 40, ink);
    auto toggleRow = [&](const char* name, const std::string& label, float y, std::function<void(bool)> changed) {
        GameObject* row = ui.Node(name, box, {0.5f, 1}, {0, y}, {380, 80});
        ui.AddText(ui.Node("Label", row, {0, 0.5f}, {110, 0}, {220, 60}), label, 32, ink)->align = Text::Align::Left;
        GameObject* sw = ui.Node("Switch", row, {1, 0.5f}, {-60, 0}, {110, 64});
        ui.AddImage(sw, Str(sprites, "toggleOff"));
        GameObject* knob = ui.Node("On", sw, {0.5f, 0.5f}, {0, 0}, {110, 64});
        ui.AddImage(knob, Str(sprites, "toggleOn"))->raycastTarget = false;
        auto* t = sw->AddComponent<Toggle>();
        t->graphic = knob;
        t->SetIsOnWithoutNotify(true);
        t->onValueChanged.Connect(std::move(changed));
        return t;
    };
    popup->vibrateToggle = toggleRow("Vibrate", Str(texts, "vibration", "Vibration"), -130,
                                     [popup](bool on) { popup->OnVibrateToggle(on); });
    popup->sfxToggle =
        toggleRow("SFX", Str(texts, "effects", "Effects"), -220, [popup](bool on) { popup->OnSFXToggle(on); });
    popup->musicToggle =
        toggleRow("Music", Str(texts, "music", "Music"), -310, [popup](bool on) { popup->OnMusicToggle(on); });
    GameObject* close = ui.Node("CloseButton", box, {1, 1}, {-20, -20}, {72, 72});
    ui.AddImage(close, Str(sprites, "close"));
    ui.AddButton(close, [popup] { popup->OnCloseButtonClick(); });
    popup->box = box;
    popupObj->SetActive(false);

    // Rate prompt.
    GameObject* rateObj = ui.Stretch("RatePopup", canvas);
    auto* rate = rateObj->AddComponent<RatePopupController>();
    ui.AddImage(ui.Stretch("Backdrop", rateObj), "", backdrop);
    GameObject* rbox = ui.Node("Box", rateObj, {0.5f, 0.5f}, {0, 0}, {560, 560});
    ui.AddImage(rbox, Str(sprites, "popupBox"));
    ui.AddText(ui.Node("Title", rbox, {0.5f, 1}, {0, -70}, {520, 60}), Str(texts, "rateTitle"), 40, ink);
    ui.AddText(ui.Node("Body", rbox, {0.5f, 1}, {0, -135}, {520, 50}), Str(texts, "rateBody"), 32, ink);
    auto rateButton = [&](const char* name, const std::string& label, float y, Color c, std::function<void()> click) {
        GameObject* b = ui.Node(name, rbox, {0.5f, 1}, {0, y}, {360, 96});
        ui.AddImage(b, Str(sprites, "button"), c);
        ui.AddText(ui.Node("Label", b, {0.5f, 0.5f}, {0, 0}, {340, 80}), label, 40, white);
        ui.AddButton(b, std::move(click));
    };
    rateButton("RateButton", Str(texts, "rate", "RATE"), -250, Col(e, colors, "success", {0.024f, 0.839f, 0.627f, 1}),
               [rate] { rate->OnRateButtonClick(); });
    rateButton("NotNowButton", Str(texts, "notNow", "NOT NOW"), -360,
               Col(e, colors, "teal", {0.306f, 0.804f, 0.769f, 1}), [rate] { rate->OnNotNowButtonClick(); });
    rateButton("NeverButton", Str(texts, "never", "NEVER"), -470, Col(e, colors, "coral", {1, 0.42f, 0.42f, 1}),
               [rate] { rate->OnNeverButtonClick(); });
    rate->box = rbox;
    rateObj->SetActive(false);

    canvasManager->settingPopup = popup;
    canvasManager->ratePopup = rate;

    // The hand starts under the panel, where it returns after the tutorial.
    hand->SetParent(panelObj, true);
    roots.list.erase(std::remove(roots.list.begin(), roots.list.end(), hand), roots.list.end());
    roots.ActivateAll();
}

}  // namespace

SceneSettings LoadSceneSettings(Engine& e, const std::filesystem::path& dir) {
    return {ReadJsonFile(e, dir / "GameScene.json"), ReadJsonFile(e, dir / "Loading.json"),
            ReadJsonFile(e, dir / "notifications.json")};
}

void RegisterGameComponents(Engine& e) {
    RegisterPhysicsComponents(e);
    RegisterRenderComponents(e);
    RegisterUiComponents(e);
    RegisterAudioComponents(e);
    RegisterLevelComponents(e);
    RegisterNotificationComponents(e);
    // Prefabs name their pictures by path; bind the textures before anything wakes.
    e.Service<Assets>().AddTextureBinder([](GameObject& go, Assets& a) {
        BindUiSprites(go, [&a](const std::string& p) { return a.LoadTexture(p); });
        for (SpriteRenderer* s : go.GetComponents<SpriteRenderer>())
            if (!s->sprite && !s->spritePath.empty()) s->sprite = a.LoadTexture(s->spritePath);
    });
}

void RegisterScenes(Engine& e, const SceneSettings& settings) {
    e.scenes().Register("Loading", [s = settings.loading, n = settings.notifications](Engine& eng) {
        BuildLoading(eng, s);
        CreateNotificationController(eng, n);
    });
    e.scenes().Register("GameScene", [settings](Engine& eng) { BuildGame(eng, settings); });
}
