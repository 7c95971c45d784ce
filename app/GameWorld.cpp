// The world of "GameScene": the camera, where levels go, the stroke, the tutorial hand, the
// win's particles and moment, and the managers with the sound.
#include <optional>

#include "app/GameSceneParts.h"
#include "gameplay/DymamicDataManager.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayerController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Settings.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "shell/SoundManager.h"

using namespace platform;
using json = nlohmann::json;

namespace {

SettingsReader Section(GameSceneBuild& b, const char* key) {
    return SettingsReader(SettingsAt(b.settings, key), nullptr, &b.e.log());
}

// A particle section whose colours may name palette colours; the engine's particles read
// only "#RRGGBB" or [r, g, b, a].
json WithPaletteColours(const json& section, const SceneLayout& layout) {
    json out = section;
    if (!out.is_object() || !out.contains("colors") || !out["colors"].is_array()) return out;
    for (json& c : out["colors"])
        if (c.is_string() && !c.get<std::string>().starts_with("#")) {
            const Color k = layout.Palette(c.get<std::string>());
            c = {k.r, k.g, k.b, k.a};
        }
    return out;
}

void LoadParticles(GameSceneBuild& b, ParticleSystem& p, const char* key) {
    const json section = WithPaletteColours(SettingsAt(b.settings, key), b.ui.layout);
    p.LoadSettings(SettingsReader(section, nullptr, &b.e.log()));
}

GameObject* BuildTutorialHand(GameSceneBuild& b) {
    GameObject* hand = b.roots.Make("TutorialHand");
    auto* sprite = hand->AddComponent<SpriteRenderer>();
    sprite->spritePath = SettingsText(SettingsAt(b.settings, "sprites"), "tutorialHand");
    sprite->sprite = b.ui.assets.LoadTexture(sprite->spritePath);
    sprite->size = b.ui.layout.SizeOf("TutorialHand", {2.2f, 2.2f});
    sprite->sortingOrder = b.ui.layout.IntOf("TutorialHand", "sortingOrder", 10);
    hand->SetActive(false);
    return hand;
}

ParticleSystem* BuildWinEffect(GameSceneBuild& b) {
    GameObject* fxObj = b.roots.Make("WinEffect");
    auto* fx = fxObj->AddComponent<ParticleSystem>();
    LoadParticles(b, *fx, "winEffect");
    // Where the burst starts, world units (the picture's centre by default).
    fxObj->transform().SetLocalPosition(Section(b, "winEffect").Vector("position", {}));
    return fx;
}

// The drawing input with the stroke's line and the line a refused stroke lingers in.
StrokeFeedback* BuildPlayerController(GameSceneBuild& b) {
    const SceneLayout& layout = b.ui.layout;
    GameObject* playerObj = b.roots.Make("PlayerController");
    auto* player = playerObj->AddComponent<PlayerController>();
    GameObject* lineObj = b.e.CreateObject("Line", playerObj);
    auto* line = lineObj->AddComponent<LineRenderer>();
    const std::string linePath = SceneLayout::PathOf(lineObj);
    line->width = layout.FloatOf(linePath, "width", 0.14f);
    line->color = layout.ColorOf(linePath, "stroke");
    line->useWorldSpace = true;
    line->sortingOrder = layout.IntOf(linePath, "sortingOrder", 20);
    player->line = line;
    // A refused stroke lingers in a line of its own, just under the next stroke.
    GameObject* refusedObj = b.e.CreateObject("RefusedLine", playerObj);
    auto* refused = refusedObj->AddComponent<LineRenderer>();
    refused->width = layout.FloatOf(SceneLayout::PathOf(refusedObj), "width", line->width);
    refused->useWorldSpace = true;
    refused->sortingOrder = layout.IntOf(SceneLayout::PathOf(refusedObj), "sortingOrder", 19);
    auto* feedback = playerObj->AddComponent<StrokeFeedback>();
    feedback->errorColor = layout.Palette("coral");
    feedback->almostColor = layout.Palette("amber");
    feedback->LoadSettings(Section(b, "strokeFeedback"));
    feedback->line = refused;
    player->strokeFeedback = feedback;
    return feedback;
}

// The win moment: the part drawing itself in, with sparkles at the pen, then the finale burst.
WinMoment* BuildWinMoment(GameSceneBuild& b, ParticleSystem* finale) {
    GameObject* momentObj = b.roots.Make("WinMoment");
    auto* moment = momentObj->AddComponent<WinMoment>();
    moment->LoadSettings(Section(b, "winMoment"));
    GameObject* drawObj = b.e.CreateObject("DrawLine", momentObj);
    auto* drawLine = drawObj->AddComponent<LineRenderer>();
    drawLine->color = b.ui.layout.ColorOf(SceneLayout::PathOf(drawObj), "ink");
    drawLine->useWorldSpace = true;
    moment->drawLine = drawLine;
    auto* sparkle = b.e.CreateObject("Sparkle", momentObj)->AddComponent<ParticleSystem>();
    LoadParticles(b, *sparkle, "sparkle");
    moment->sparkle = sparkle;
    moment->finale = finale;
    return moment;
}

// The sound manager with its mixer, effect pool, drawing source and music, from "sound".
void BuildSoundManager(GameSceneBuild& b) {
    Engine& e = b.e;
    const json& s = SettingsAt(b.settings, "sound");
    GameObject* root = b.roots.Make("SoundManager");
    auto* sm = root->AddComponent<SoundManager>();
    auto mixer = std::make_shared<AudioMixer>();
    AudioMixerGroup* master = mixer->Master();
    AudioMixerGroup* music = mixer->AddGroup("Music", master);
    AudioMixerGroup* sfx = mixer->AddGroup("SFX", master);
    mixer->ExposeParameter("MusicVol", music);
    mixer->ExposeParameter("SFXVol", sfx);
    sm->mainMix = mixer;
    for (const auto& p : SettingsAt(s, "effects"))
        sm->sfxClip.push_back(p.is_string() ? LoadClip(e, p.get<std::string>()) : nullptr);
    // A few sources play every effect the game overlaps; a huge pool only stalls the load.
    constexpr int kMaxPool = 32;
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
    draw->clip = LoadClip(e, SettingsText(s, "draw"));
    draw->loop = SettingsAt(s, "drawLoop").is_boolean() ? SettingsAt(s, "drawLoop").get<bool>() : true;
    draw->outputAudioMixerGroup = sfx;
    sm->drawSource = draw;
    GameObject* musicObj = e.CreateObject("MusicSource", root);
    musicObj->SetActive(false);  // starts once its clip and routing are set
    auto* m = musicObj->AddComponent<AudioSource>();
    m->clip = LoadClip(e, SettingsText(s, "music"));
    m->loop = true;
    m->playOnAwake = true;
    m->outputAudioMixerGroup = music;
    sm->musicSource = m;
    musicObj->SetActive(true);
}

}  // namespace

GameWorld BuildGameWorld(GameSceneBuild& b) {
    Camera* camera = MakeCamera(b.e, b.roots, b.settings);
    GameObject* levelParent = b.roots.Make("LevelParent");
    GameObject* hand = BuildTutorialHand(b);
    ParticleSystem* fx = BuildWinEffect(b);

    auto* gm = b.roots.Make("GameManager")->AddComponent<GameManager>();
    b.roots.Make("DymamicDataManager")->AddComponent<DymamicDataManager>();
    StrokeFeedback* feedback = BuildPlayerController(b);
    WinMoment* moment = BuildWinMoment(b, fx);
    BuildSoundManager(b);

    gm->winMoment = moment;
    gm->levelParent = levelParent;
    gm->WinEffect = fx;
    gm->tutorialHand = hand;
    return {camera, hand, gm, moment, feedback};
}
