/*
 * Builds the loading scene and the game scene in code: creates the objects, adds components, fills
 * them from JSON settings and connects buttons to their controllers. Settings are read once,
 * copied into the scene callbacks at registration, and used again on each scene build. Within a
 * build, Roots makes inactive top-level objects, Ui hangs interface nodes under them, and
 * SceneLayout supplies places and looks while noting which entries were asked for. ActivateAll
 * must come last, because it reports the entries not asked for and then wakes the finished objects
 * in creation order.
 */
#include "app/Scenes.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "ads/API.h"
#include "app/BannerRoom.h"
#include "app/PromotionScene.h"
#include "app/SceneLayout.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/LevelController.h"
#include "gameplay/PlayerController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/backends/vorbis/OggVorbis.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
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
#include "shell/NoticeBanner.h"
#include "shell/NotificationController.h"
#include "shell/RatePopupController.h"
#include "shell/SettingButtonController.h"
#include "shell/SettingPopupController.h"
#include "shell/SoundManager.h"

using namespace platform;
using json = nlohmann::json;

// Failures end in an empty object rather than an exception, so callers can look up keys at once
// and get their defaults.
json ReadSettingsFile(Engine& e, const std::filesystem::path& file) {
    // Settings files are a few kilobytes; the limits only stop a damaged or hostile one.
    JsonResult read = platform::ReadJsonFile(file, {.maxBytes = 1024 * 1024, .maxDepth = 32});
    if (!read) {
        e.log().Error("settings file unusable: " + read.error);
        return json::object();
    }
    // Valid JSON is not enough: a file holding just [1, 2] parses but has no keys to look up, so
    // it is logged and replaced too.
    if (!read.value.is_object()) {
        e.log().Error("settings file is not a JSON object: " + file.string());
        return json::object();
    }
    // The move is written out because a member of a local is not moved on return by itself;
    // without it the whole tree would be copied.
    return std::move(read.value);
}

namespace {

// Returns a reference into j, or to one shared empty object when j is not an object or lacks the
// key, so lookups can be chained without checks. The result lives only as long as j, so do not
// pass a temporary. A value of the wrong type is returned as it is, and callers test the type
// themselves.
const json& At(const json& j, const char* key) {
    static const json empty = json::object();
    return j.is_object() && j.contains(key) ? j[key] : empty;
}

// The default covers a missing key and a value that is not a string. A key set to "" counts as
// present and gives the empty string, which is how settings can blank a text or leave out a
// sprite.
std::string Str(const json& j, const char* key, const std::string& def = "") {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : def;
}

// Builds interface nodes under a canvas; each node's place and look come from the scene's
// layout (see SceneLayout.h), with the defaults given here.
struct Ui {
    Engine& e;
    Assets& assets;
    const SceneLayout& layout;

    // `key` names a layout entry shared by like nodes (the rows of a list); "" uses the path.
    GameObject* Node(const std::string& name, GameObject* parent, Place def, const std::string& key = "") {
        // The object is created under its parent before the layout is asked, because PathOf works
        // out the entry's key from the finished parent chain.
        GameObject* go = e.CreateObject(name, parent);
        go->layer = 5;
        const Place p = layout.PlaceOf(key.empty() ? SceneLayout::PathOf(go) : key, def);
        auto* rt = go->AddComponent<RectTransform>();
        // Equal anchors pin the node to one point of its parent, so sizeDelta is its size. With
        // stretch the anchors span the whole parent and sizeDelta is added to that, so the default
        // of 0, 0 fills it exactly.
        rt->anchorMin = p.stretch ? Vec2{0, 0} : p.anchor;
        rt->anchorMax = p.stretch ? Vec2{1, 1} : p.anchor;
        rt->anchoredPosition = p.pos;
        rt->sizeDelta = p.size;
        return go;
    }
    GameObject* Stretch(const std::string& name, GameObject* parent) { return Node(name, parent, {.stretch = true}); }
    // The colour comes from the same layout entry as the node's place. A node made with a shared
    // key therefore needs that key passed here again, or its colour is looked up under its own
    // path.
    Image* AddImage(GameObject* go, const std::string& sprite, const char* color = "white",
                    const std::string& key = "") {
        auto* img = go->AddComponent<Image>();
        img->color = layout.ColorOf(key.empty() ? SceneLayout::PathOf(go) : key, color);
        // An empty sprite leaves the image without a texture, for plain coloured areas and for
        // callers that set the sprite themselves.
        if (!sprite.empty()) {
            img->spritePath = sprite;
            img->sprite = assets.LoadTexture(sprite);
        }
        return img;
    }
    Text* AddText(GameObject* go, const std::string& text, int size, const char* color = "ink",
                  const std::string& key = "") {
        const std::string k = key.empty() ? SceneLayout::PathOf(go) : key;
        auto* t = go->AddComponent<Text>();
        t->text = text;
        t->fontSize = layout.IntOf(k, "fontSize", size);
        t->color = layout.ColorOf(k, color);
        // Labels often lie on top of buttons; as a raycast target the text would take the press
        // meant for the button.
        t->raycastTarget = false;
        return t;
    }
    Button* AddButton(GameObject* go, std::function<void()> onClick) {
        auto* b = go->AddComponent<Button>();
        // The callbacks given here hold plain component pointers, so they rely on the button and
        // the component it calls living in the same scene.
        b->onClick.Connect(std::move(onClick));
        return b;
    }
    // The interface root: a canvas of the design size.
    GameObject* Canvas(GameObject* go) {
        go->layer = 5;
        // The qualified name is needed because this member function, also called Canvas, hides the
        // component type inside the struct.
        go->AddComponent<platform::Canvas>();
        // The design size is fixed here and does not go through the layout. Default positions and
        // sizes of interface nodes are measured against these 720 by 1280 pixels.
        go->AddComponent<RectTransform>()->sizeDelta = {720, 1280};
        return go;
    }
};

// Scene roots are created inactive and activated once everything is wired, so every component
// wakes with its references and settings in place.
struct Roots {
    Engine& e;
    const SceneLayout& layout;
    std::vector<GameObject*> list;
    // The object is switched off before it is handed out, so components added by the caller do not
    // wake half configured. The list order is the later waking order: in the game scene
    // GameManager wakes before Canvas, so it cannot count on interface components having woken.
    GameObject* Make(const std::string& name) {
        GameObject* go = e.CreateObject(name);
        go->SetActive(false);
        list.push_back(go);
        return go;
    }
    void ActivateAll() {
        // This check is only right once the builder has asked for its last entry; a lookup made
        // after it would have its entry reported as unused.
        for (const std::string& path : layout.Unused()) e.log().Warning("layout entry names no object: " + path);
        for (GameObject* go : list) go->SetActive(true);
    }
};

// Shared by both scenes, and the first root each of them makes, so the camera is the first object
// to wake.
Camera* MakeCamera(Engine& e, Roots& roots, const SceneLayout& layout, const json& s) {
    GameObject* cam = roots.Make("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = SettingsReader(At(s, "camera"), nullptr, &e.log()).Float("orthographicSize", 6.4f);
    camera->backgroundColor = layout.Palette("background");
    return camera;
}

// Gives null both for an empty path and for a bad one, but only the bad one is logged, since an
// empty path means the sound is simply not set.
AudioClipRef LoadClip(Engine& e, Assets& assets, const std::string& path) {
    if (path.empty()) return nullptr;
    // The same rule as every other resource: a relative path inside the resources folder.
    if (!Assets::IsValidPath(path)) {
        e.log().Error("bad resource path: '" + path + "'");
        return nullptr;
    }
    return LoadSoundFile(assets.Root() / path, &e.log());
}

// Entries that are not strings are dropped and later ones move up: ["a", 3, "b"] gives two
// textures, with b at index 1. Anything but an array gives an empty list.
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
    const SceneLayout layout(s, &e.log());
    Roots roots{e, layout, {}};
    Ui ui{e, assets, layout};
    MakeCamera(e, roots, layout, s);

    GameObject* canvas = ui.Canvas(roots.Make("Canvas"));
    ui.AddText(ui.Node("Title", canvas, {.pos = {0, 160}, .size = {640, 120}}), Str(s, "title", "LAST LINE"), 88);
    ui.AddText(ui.Node("Subtitle", canvas, {.pos = {0, 70}, .size = {640, 60}}), Str(s, "subtitle"), 32);
    GameObject* back = ui.Node("BarBack", canvas, {.pos = {0, -120}, .size = {480, 36}});
    ui.AddImage(back, Str(s, "barBack"))->raycastTarget = false;
    // The fill is a child of the back with the same size and no offset, so it covers it exactly
    // and moves with it. A layout that resizes one must resize the other.
    GameObject* fill = ui.Node("BarFill", back, {.size = {480, 36}});
    Image* bar = ui.AddImage(fill, Str(s, "bar"));  // the art carries the colour
    // A filled image can be drawn in part along one axis, which lets the loading bar grow without
    // stretching its art.
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->raycastTarget = false;

    roots.Make("LoadingManager")->AddComponent<LoadingManager>()->loadingBar = bar;
    roots.ActivateAll();
}

// Effects and music go through separate groups under one master, and each group's volume is
// exposed by name, so one can be changed without the other. The caller passes a root that is still
// inactive, so the sources made here wake together with it.
void BuildSound(Engine& e, Assets& assets, const json& s, GameObject* root, SoundManager* sm) {
    auto mixer = std::make_shared<AudioMixer>();
    AudioMixerGroup* master = mixer->Master();
    AudioMixerGroup* music = mixer->AddGroup("Music", master);
    AudioMixerGroup* sfx = mixer->AddGroup("SFX", master);
    mixer->ExposeParameter("MusicVol", music);
    mixer->ExposeParameter("SFXVol", sfx);
    sm->mainMix = mixer;
    // A bad entry becomes a null clip instead of being skipped, so that entry i of the settings
    // stays at sfxClip[i]. A missing list reads as an empty object and the loop does not run.
    for (const auto& p : At(s, "effects"))
        sm->sfxClip.push_back(p.is_string() ? LoadClip(e, assets, p.get<std::string>()) : nullptr);
    // A few sources play every effect the game overlaps; a huge pool only stalls the load.
    constexpr int kMaxPool = 32;
    // A value out of range is refused, not clamped: 40 is logged and gives 4 sources, not 32. A
    // missing key gives 4 without a message.
    const std::optional<int> asked = JsonInt(s, "poolSize", 1, kMaxPool);
    if (!asked && s.is_object() && s.contains("poolSize"))
        e.log().Error("setting 'poolSize' is not a whole number from 1 to " + std::to_string(kMaxPool) + "; using 4");
    const int pool = asked.value_or(4);
    for (int i = 0; i < pool; ++i) {
        auto* src = e.CreateObject("SFX" + std::to_string(i), root)->AddComponent<AudioSource>();
        src->outputAudioMixerGroup = sfx;
        sm->sfxSource.emplace_back(src);
    }
    auto* draw = e.CreateObject("DrawSource", root)->AddComponent<AudioSource>();
    draw->clip = LoadClip(e, assets, Str(s, "draw"));
    // Only a real true or false counts; a missing key, or a number such as 0, reads as true.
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
    // This sets only the object's own flag. The root above it is still inactive, so the music
    // waits for ActivateAll.
    musicObj->SetActive(true);
}

// The order of the parts matters: later parts take pointers to components made earlier, and the
// interface needs the managers and the camera. The layout and the sprite table refer into the
// settings passed in, so those must live until the build ends.
void BuildGame(Engine& e, const SceneSettings& all) {
    const json& s = all.game;
    const SceneLayout layout(s, &e.log());
    Roots roots{e, layout, {}};
    auto& assets = e.Service<Assets>();
    e.Service<EventSystem>();
    e.layers().Add("DrawCollider");
    Ui ui{e, assets, layout};
    const json& sprites = At(s, "sprites");

    // World: camera, level parent, the stroke's line, hand and particles.
    Camera* camera = MakeCamera(e, roots, layout, s);
    GameObject* levelParent = roots.Make("LevelParent");

    GameObject* hand = roots.Make("TutorialHand");
    auto* handSprite = hand->AddComponent<SpriteRenderer>();
    handSprite->spritePath = Str(sprites, "tutorialHand");
    handSprite->sprite = assets.LoadTexture(handSprite->spritePath);
    // The entry is read under the hand's root name while it is still a root. It moves under the
    // panel at the end of the build, but its settings key stays "TutorialHand".
    handSprite->size = layout.SizeOf("TutorialHand", {2.2f, 2.2f});
    handSprite->sortingOrder = layout.IntOf("TutorialHand", "sortingOrder", 10);
    hand->SetActive(false);

    GameObject* fxObj = roots.Make("WinEffect");
    auto* fx = fxObj->AddComponent<ParticleSystem>();
    fx->LoadSettings(SettingsReader(At(s, "winEffect"), nullptr, &e.log()));
    // Where the burst starts, world units (the picture's centre by default).
    fxObj->transform().SetLocalPosition(SettingsReader(At(s, "winEffect"), nullptr, &e.log()).Vector("position", {}));

    // Managers.
    auto* gm = roots.Make("GameManager")->AddComponent<GameManager>();
    roots.Make("DymamicDataManager")->AddComponent<DymamicDataManager>();
    GameObject* playerObj = roots.Make("PlayerController");
    auto* player = playerObj->AddComponent<PlayerController>();
    // Made directly and not through roots, so its own flag stays on and it wakes with
    // PlayerController. Its layout key is "PlayerController/Line".
    GameObject* lineObj = e.CreateObject("Line", playerObj);
    auto* line = lineObj->AddComponent<LineRenderer>();
    const std::string linePath = SceneLayout::PathOf(lineObj);
    line->width = layout.FloatOf(linePath, "width", 0.14f);
    line->color = layout.ColorOf(linePath, "stroke");
    line->useWorldSpace = true;
    line->sortingOrder = layout.IntOf(linePath, "sortingOrder", 20);
    player->line = line;
    // A refused stroke lingers in a line of its own, just under the next stroke.
    GameObject* refusedObj = e.CreateObject("RefusedLine", playerObj);
    auto* refused = refusedObj->AddComponent<LineRenderer>();
    // The default is the stroke's width after the layout was applied, so this must follow the
    // setup of the first line. If the layout widens Line to 0.2 and says nothing of RefusedLine,
    // both are 0.2.
    refused->width = layout.FloatOf(SceneLayout::PathOf(refusedObj), "width", line->width);
    refused->useWorldSpace = true;
    // The default is a fixed 19, one below the stroke's default of 20, and does not follow it. A
    // layout that lowers Line's order must lower this one as well to keep the refused stroke
    // underneath.
    refused->sortingOrder = layout.IntOf(SceneLayout::PathOf(refusedObj), "sortingOrder", 19);
    auto* feedback = playerObj->AddComponent<StrokeFeedback>();
    feedback->LoadSettings(SettingsReader(At(s, "strokeFeedback"), nullptr, &e.log()));
    feedback->line = refused;
    player->strokeFeedback = feedback;

    // The win moment: the part drawing itself in, with sparkles at the pen.
    GameObject* momentObj = roots.Make("WinMoment");
    auto* moment = momentObj->AddComponent<WinMoment>();
    moment->LoadSettings(SettingsReader(At(s, "winMoment"), nullptr, &e.log()));
    GameObject* drawObj = e.CreateObject("DrawLine", momentObj);
    auto* drawLine = drawObj->AddComponent<LineRenderer>();
    drawLine->color = layout.ColorOf(SceneLayout::PathOf(drawObj), "ink");
    drawLine->useWorldSpace = true;
    moment->drawLine = drawLine;
    auto* sparkle = e.CreateObject("Sparkle", momentObj)->AddComponent<ParticleSystem>();
    sparkle->LoadSettings(SettingsReader(At(s, "sparkle"), nullptr, &e.log()));
    moment->sparkle = sparkle;
    // The same particle system is also given to GameManager as WinEffect, so its settings and
    // position serve both.
    moment->finale = fx;
    gm->winMoment = moment;
    GameObject* soundObj = roots.Make("SoundManager");
    auto* sound = soundObj->AddComponent<SoundManager>();
    BuildSound(e, assets, At(s, "sound"), soundObj, sound);
    gm->levelParent = levelParent;
    gm->WinEffect = fx;
    gm->tutorialHand = hand;

    // Interface.
    GameObject* canvas = ui.Canvas(roots.Make("Canvas"));
    auto* canvasManager = canvas->AddComponent<CanvasManager>();

    GameObject* panelObj = ui.Stretch("GamePlayPanel", canvas);
    auto* panel = panelObj->AddComponent<GamePlayPanelController>();
    auto* bannerRoom = panelObj->AddComponent<BannerRoom>();
    // The RectTransform exists already, because Ui adds one to each node it makes.
    bannerRoom->panel = panelObj->GetComponent<RectTransform>();
    bannerRoom->camera = camera;
    // Top bar: 104 px buttons (a 96 px disc) 24 px from the edges; the label is centred in the
    // room between the gear and the right-hand pair, so "LEVEL 165" keeps clear of both.
    panel->curLevelText = ui.AddText(
        ui.Node("LevelText", panelObj, {.anchor = {0.5f, 1}, .pos = {-56, -75}, .size = {340, 90}}), "LEVEL 1", 52);

    // Settings menu, top left; its option buttons drop straight down below it.
    GameObject* settingObj =
        ui.Node("SettingButton", panelObj, {.anchor = {0, 1}, .pos = {76, -75}, .size = {104, 104}});
    ui.AddImage(settingObj, Str(sprites, "settingButton"));
    auto* menu = settingObj->AddComponent<SettingButtonController>();
    ui.AddButton(settingObj, [menu] { menu->OnSettingClick(true); });
    // Centred on the gear and of the same size. The option buttons below get no offset of their
    // own, so by default all three start stacked on the gear.
    GameObject* buttonsParent = ui.Node("ButtonsParent", settingObj, {.size = {104, 104}});
    const json& menuS = At(s, "settingMenu");
    // The column's own card under the buttons sets it apart from the picture it drops over.
    Image* tray =
        ui.AddImage(ui.Node("Tray", buttonsParent, {.pos = {0, -278}, .size = {120, 360}}), Str(sprites, "menuTray"));
    // Only the alpha is cleared, after AddImage has written the whole colour; the layout still
    // decides the tint, but an alpha given there has no effect. By default the card reaches from
    // 98 to 458 px below the gear's centre, 46 px clear of its lower edge.
    tray->color.a = 0;  // the menu fades it in and out
    // Makes one menu button and returns its image with the full sprite list, which the menu needs
    // for changing the picture later. The first sprite is shown at the start; with an empty list
    // the image has none.
    auto option = [&](const char* name, const char* spritesKey, std::function<void()> click) {
        GameObject* b = ui.Node(name, buttonsParent, {.size = {104, 104}});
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
    menu->tray = tray;
    menu->VibrateButtonImg = vibImg;
    menu->SFXButtonImg = sfxImg;
    menu->MusicButtonImg = musImg;
    menu->VibrateButtonSprites = vibSprites;
    menu->SFXButtonSprites = sfxSprites;
    menu->MusicButtonSprites = musSprites;
    menu->dropIcon = AnimationCurve::FromJson(At(menuS, "dropIcon"), &e.log());
    menu->UnDropIcon = AnimationCurve::FromJson(At(menuS, "UnDropIcon"), &e.log());
    menu->btnClickCurve = AnimationCurve::FromJson(At(menuS, "btnClickCurve"), &e.log());
    // The menu starts closed, and switching off the parent hides the tray and the three buttons
    // together.
    buttonsParent->SetActive(false);
    panel->settingButton = menu;

    // Hint and settings popup buttons, top right.
    GameObject* hintObj = ui.Node("HintButton", panelObj, {.anchor = {1, 1}, .pos = {-76, -75}, .size = {104, 104}});
    panel->hintButton = hintObj->AddComponent<CanvasGroup>();
    ui.AddImage(hintObj, Str(sprites, "hintButton"));
    ui.AddButton(hintObj, [panel] { panel->OnHintButtonClick(true); });
    // On the 720 px wide design this button spans x 480 to 584 and the hint button 592 to 696,
    // leaving 8 px between them. The level label ends at 474, so a wider button or a shift to the
    // left soon touches it.
    GameObject* popupBtn =
        ui.Node("SettingPopupButton", panelObj, {.anchor = {1, 1}, .pos = {-188, -75}, .size = {104, 104}});
    ui.AddImage(popupBtn, Str(sprites, "popupButton"));
    ui.AddButton(popupBtn, [panel] { panel->OnSettingButtonClick(); });

    const json& texts = At(s, "texts");

    // Win group: the check mark lands in the top bar where the hint button fades out, never on
    // the picture; the next button at the bottom above the banner space.
    GameObject* winGroup = ui.Stretch("WinGroup", panelObj);
    // Same anchor and position as the hint button, and 10 px larger on each side, so it covers
    // that spot. If the layout moves one, move the other too.
    GameObject* check = ui.Node("WinCheck", winGroup, {.anchor = {1, 1}, .pos = {-76, -75}, .size = {124, 124}});
    panel->winCheck = ui.AddImage(check, Str(sprites, "winCheck"));
    panel->winCheck->raycastTarget = false;
    // Anchored to the bottom edge, the button covers 115 to 225 px above it; the 115 px beneath
    // stay free for the banner.
    GameObject* next = ui.Node("NextButton", winGroup, {.anchor = {0.5f, 0}, .pos = {0, 170}, .size = {300, 110}});
    panel->nextButton = ui.AddImage(next, Str(sprites, "nextButton"));
    ui.AddButton(next, [panel] { panel->OnNextButtonClick(); });
    // After the last level: the "all levels done" card, shown when the win moment ends.
    GameObject* ending = ui.Node("EndingCard", winGroup, {.pos = {0, 40}, .size = {560, 560}});
    ui.AddImage(ending, Str(sprites, "popupBox"))->raycastTarget = false;
    ui.AddImage(ui.Node("Trophy", ending, {.anchor = {0.5f, 1}, .pos = {0, -150}, .size = {220, 220}}),
                Str(sprites, "trophy"))
        ->raycastTarget = false;
    // The card's rows are measured from its top edge: trophy 40 to 260, this title 265 to 335,
    // then the two lines at 345 to 395 and 405 to 455. The gaps are 5 to 10 px, so a taller row
    // means moving those below it.
    ui.AddText(ui.Node("Title", ending, {.anchor = {0.5f, 1}, .pos = {0, -300}, .size = {520, 70}}),
               Str(texts, "endingTitle", "ALL DONE!"), 56);
    ui.AddText(ui.Node("Body", ending, {.anchor = {0.5f, 1}, .pos = {0, -370}, .size = {520, 50}}),
               Str(texts, "endingBody"), 32);
    ui.AddText(ui.Node("Again", ending, {.anchor = {0.5f, 1}, .pos = {0, -430}, .size = {520, 50}}),
               Str(texts, "endingAgain"), 32);
    // Switched off by itself, apart from its group, so that showing the win group after an
    // ordinary level does not bring up the card.
    ending->SetActive(false);
    moment->endingCard = ending;
    winGroup->SetActive(false);
    panel->winGroup = winGroup;

    // Level-change cover: over everything of the panel, so presses during the change land on it.
    // The panel fades its alpha; the layout gives its colour.
    BuildPromotionTile(e, layout, s, panelObj);

    // Made after the panel's buttons, win group and promotion tile, because later siblings lie on
    // top.
    GameObject* cover = ui.Stretch("LevelChangeEffect", panelObj);
    panel->LevelChangeEffect = ui.AddImage(cover, "", "background");
    panel->LevelChangeEffect->color.a = 0;
    // Zero alpha hides the cover but would not stop it from catching presses, so it is also
    // inactive until a level change.
    cover->SetActive(false);

    // Settings popup.
    GameObject* popupObj = ui.Stretch("SettingPopup", canvas);
    auto* popup = popupObj->AddComponent<SettingPopupController>();
    // Made before the box so that it lies behind it. It stays a raycast target, unlike the purely
    // decorative images, so presses beside the box do not reach the panel.
    ui.AddImage(ui.Stretch("Backdrop", popupObj), "", "backdrop")->fillsWindow = true;
    GameObject* box = ui.Node("Box", popupObj, {.size = {440, 540}});
    ui.AddImage(box, Str(sprites, "popupBox"));
    ui.AddText(ui.Node("Title", box, {.anchor = {0.5f, 1}, .pos = {0, -50}, .size = {400, 60}}),
               Str(texts, "settingsTitle", "SETTINGS"), 40);
    // Builds one row: a label on the left and a switch on the right. The row has its own layout
    // entry for its place, while label and switch use keys under "Row", a name no object has, so
    // one entry styles all three rows alike.
    auto toggleRow = [&](const char* name, const std::string& label, float y, std::function<void(bool)> changed) {
        GameObject* row = ui.Node(name, box, {.anchor = {0.5f, 1}, .pos = {0, y}, .size = {380, 80}});
        const std::string rowKey = "Canvas/SettingPopup/Box/Row/";
        ui.AddText(ui.Node("Label", row, {.anchor = {0, 0.5f}, .pos = {110, 0}, .size = {220, 60}}, rowKey + "Label"),
                   label, 32, "ink", rowKey + "Label")
            ->align = Text::Align::Left;
        GameObject* sw =
            ui.Node("Switch", row, {.anchor = {1, 0.5f}, .pos = {-76, 0}, .size = {144, 78}}, rowKey + "Switch");
        ui.AddImage(sw, Str(sprites, "toggleOff"), "white", rowKey + "Switch");
        GameObject* knob = ui.Node("On", sw, {.size = {144, 78}}, rowKey + "Switch/On");
        ui.AddImage(knob, Str(sprites, "toggleOn"), "white", rowKey + "Switch/On")->raycastTarget = false;
        auto* t = sw->AddComponent<Toggle>();
        // The "on" picture lies exactly over the "off" one, so the toggle only has to show or hide
        // this object.
        t->graphic = knob;
        // The starting state is set silently and before the handler is connected, so building the
        // scene does not count as the player changing a setting.
        t->SetIsOnWithoutNotify(true);
        t->onValueChanged.Connect(std::move(changed));
        return t;
    };
    // The rows are 80 px high and 90 apart, leaving 10 px between them. The last one ends 350 px
    // below the top of the 540 px box, and the remaining 190 px are the room left for further
    // controls.
    popup->vibrateToggle = toggleRow("Vibrate", Str(texts, "vibration", "Vibration"), -130,
                                     [popup](bool on) { popup->OnVibrateToggle(on); });
    popup->sfxToggle =
        toggleRow("SFX", Str(texts, "effects", "Effects"), -220, [popup](bool on) { popup->OnSFXToggle(on); });
    popup->musicToggle =
        toggleRow("Music", Str(texts, "music", "Music"), -310, [popup](bool on) { popup->OnMusicToggle(on); });
    BuildMoreGamesControl(e, layout, s, box);
    // With its centre 20 px inside the corner and a size of 80, the button sticks out of the box
    // by 20 px at the top and right.
    GameObject* close = ui.Node("CloseButton", box, {.anchor = {1, 1}, .pos = {-20, -20}, .size = {80, 80}});
    ui.AddImage(close, Str(sprites, "close"));
    ui.AddButton(close, [popup] { popup->OnCloseButtonClick(); });
    popup->box = box;
    popupObj->SetActive(false);

    // Rate prompt.
    GameObject* rateObj = ui.Stretch("RatePopup", canvas);
    auto* rate = rateObj->AddComponent<RatePopupController>();
    ui.AddImage(ui.Stretch("Backdrop", rateObj), "", "backdrop")->fillsWindow = true;
    GameObject* rbox = ui.Node("Box", rateObj, {.size = {560, 560}});
    ui.AddImage(rbox, Str(sprites, "popupBox"));
    ui.AddText(ui.Node("Title", rbox, {.anchor = {0.5f, 1}, .pos = {0, -70}, .size = {520, 60}}),
               Str(texts, "rateTitle"), 40);
    ui.AddText(ui.Node("Body", rbox, {.anchor = {0.5f, 1}, .pos = {0, -135}, .size = {520, 50}}),
               Str(texts, "rateBody"), 32);
    // The three buttons share one sprite and differ by tint. Each has its own layout entry for
    // place and colour, but the labels share a single key, so their size and font change together.
    auto rateButton = [&](const char* name, const std::string& label, float y, const char* color,
                          std::function<void()> click) {
        GameObject* b = ui.Node(name, rbox, {.anchor = {0.5f, 1}, .pos = {0, y}, .size = {360, 104}});
        ui.AddImage(b, Str(sprites, "button"), color);
        const std::string labelKey = "Canvas/RatePopup/Box/Button/Label";
        ui.AddText(ui.Node("Label", b, {.size = {340, 80}}, labelKey), label, 40, "white", labelKey);
        ui.AddButton(b, std::move(click));
    };
    rateButton("RateButton", Str(texts, "rate", "RATE"), -250, "success", [rate] { rate->OnRateButtonClick(); });
    rateButton("NotNowButton", Str(texts, "notNow", "NOT NOW"), -360, "teal", [rate] { rate->OnNotNowButtonClick(); });
    // Steps of 110 px with buttons 104 high leave 6 px between them, and this last one ends at 522
    // of the box's 560 px. A fourth button would need a taller box.
    rateButton("NeverButton", Str(texts, "never", "NEVER"), -470, "coral", [rate] { rate->OnNeverButtonClick(); });
    rate->box = rbox;
    rateObj->SetActive(false);

    // The callback lets the promotion code add roots that are activated with the rest. It holds a
    // reference to a local, so it must not be called after this build ends.
    BuildPromotion(e, layout, s, canvas, [&roots](const std::string& name) { return roots.Make(name); });

    canvasManager->settingPopup = popup;
    canvasManager->ratePopup = rate;

    // Notices over everything, below the top buttons; taps pass through.
    GameObject* noticeObj = ui.Stretch("NoticeBanner", canvas);
    auto* notice = noticeObj->AddComponent<NoticeBanner>();
    // The box covers 132 to 228 px below the top edge, just under the top bar buttons, which end
    // at 127.
    GameObject* noticeBox = ui.Node("Box", noticeObj, {.anchor = {0.5f, 1}, .pos = {0, -180}, .size = {680, 96}});
    ui.AddImage(noticeBox, "", "ink")->raycastTarget = false;
    notice->label = ui.AddText(ui.Node("Label", noticeBox, {.anchor = {0.5f, 1}, .pos = {0, -28}, .size = {660, 40}}),
                               "", 26, "white");
    notice->detail = ui.AddText(ui.Node("Detail", noticeBox, {.anchor = {0.5f, 0}, .pos = {0, 26}, .size = {660, 32}}),
                                "", 18, "white");
    notice->box = noticeBox;
    // The banner's own built-in text serves as the default, so a settings file without this key
    // leaves it unchanged.
    notice->saveProblemText = Str(texts, "saveProblem", notice->saveProblemText);
    notice->levelFailedText = Str(texts, "levelFailed", notice->levelFailedText);

    // The hand starts under the panel, where it returns after the tutorial.
    hand->SetParent(panelObj, true);
    // ActivateAll switches on whatever is in the list, so the hand is taken out to stay hidden
    // when the panel around it wakes.
    roots.list.erase(std::remove(roots.list.begin(), roots.list.end(), hand), roots.list.end());
    roots.ActivateAll();
}

}  // namespace

// The values are matched to SceneSettings by position, and all four have the same type, so a
// swapped pair would compile without complaint. Keep this order equal to the field order. Each
// file is read on its own, and one that fails does not affect the others.
SceneSettings LoadSceneSettings(Engine& e, const std::filesystem::path& dir) {
    return {ReadSettingsFile(e, dir / "GameScene.json"), ReadSettingsFile(e, dir / "Loading.json"),
            ReadSettingsFile(e, dir / "notifications.json"), ReadSettingsFile(e, dir / "API.json")};
}

// Must run before any scene or level resource that names these component types is loaded, as names
// are looked up among the registered ones.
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
        // A sprite that is already set is kept, and a renderer without a path is left alone, so
        // this only fills gaps.
        for (SpriteRenderer* s : go.GetComponents<SpriteRenderer>())
            if (!s->sprite && !s->spritePath.empty()) s->sprite = a.LoadTexture(s->spritePath);
    });
}

// The callbacks keep their own copies of the settings, so the caller's object may go away after
// this returns. SceneLayout holds a reference into those copies while a scene is being built.
void RegisterScenes(Engine& e, const SceneSettings& settings) {
    e.scenes().Register("Loading", [s = settings.loading, n = settings.notifications, a = settings.api](Engine& eng) {
        BuildLoading(eng, s);
        // Notifications and ads are set up with the loading scene, after its own objects are
        // awake; the game scene's callback does not create them.
        CreateNotificationController(eng, n);
        CreateAPI(eng, SettingsReader(a, nullptr, &eng.log()));
    });
    e.scenes().Register("GameScene", [settings](Engine& eng) { BuildGame(eng, settings); });
}
