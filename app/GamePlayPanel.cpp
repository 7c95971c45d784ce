// The gameplay panel of "GameScene": the top bar (level label, settings menu, hint and settings
// popup buttons), the win group, the promotion tile and the level-change cover.
#include "app/BannerRoom.h"
#include "app/GameSceneParts.h"
#include "app/PromotionScene.h"
#include "gameplay/GamePlayPanelController.h"
#include "gameplay/StrokeFeedback.h"
#include "gameplay/WinMoment.h"
#include "platform/assets/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Tween.h"
#include "platform/render/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "shell/SettingButtonController.h"

using namespace platform;
using json = nlohmann::json;

namespace {

// The settings menu, top left; its option buttons drop straight down below it.
SettingButtonController* BuildSettingButton(GameSceneBuild& b, GameObject* panelObj) {
    SceneNodes& ui = b.ui;
    const json& sprites = SettingsAt(b.settings, "sprites");
    const json& menuS = SettingsAt(b.settings, "settingMenu");
    GameObject* settingObj =
        ui.Node("SettingButton", panelObj, {.anchor = {0, 1}, .pos = {76, -75}, .size = {104, 104}});
    ui.AddImage(settingObj, SettingsText(sprites, "settingButton"));
    auto* menu = settingObj->AddComponent<SettingButtonController>();
    ui.AddButton(settingObj, [menu] { menu->OnSettingClick(true); });
    GameObject* buttonsParent = ui.Node("ButtonsParent", settingObj, {.size = {104, 104}});
    // The column's own card under the buttons sets it apart from the picture it drops over.
    Image* tray = ui.AddImage(ui.Node("Tray", buttonsParent, {.pos = {0, -278}, .size = {120, 360}}),
                              SettingsText(sprites, "menuTray"));
    tray->color.a = 0;  // the menu fades it in and out
    auto option = [&](const char* name, const char* spritesKey, std::function<void()> click) {
        GameObject* o = ui.Node(name, buttonsParent, {.size = {104, 104}});
        std::vector<TextureRef> list = LoadSprites(ui.assets, SettingsAt(menuS, spritesKey));
        Image* img = ui.AddImage(o, "");
        if (!list.empty()) img->sprite = list.front();
        ui.AddButton(o, std::move(click));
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
    menu->dropIcon = AnimationCurve::FromJson(SettingsAt(menuS, "dropIcon"), &b.e.log());
    menu->UnDropIcon = AnimationCurve::FromJson(SettingsAt(menuS, "UnDropIcon"), &b.e.log());
    menu->btnClickCurve = AnimationCurve::FromJson(SettingsAt(menuS, "btnClickCurve"), &b.e.log());
    buttonsParent->SetActive(false);
    return menu;
}

// The win group: the check mark lands in the top bar where the hint button fades out, never on
// the picture; the next button at the bottom above the banner space; after the last level the
// "all levels done" card, shown when the win moment ends.
void BuildWinGroup(GameSceneBuild& b, GameObject* panelObj, GamePlayPanelController* panel, WinMoment* moment) {
    SceneNodes& ui = b.ui;
    const json& sprites = SettingsAt(b.settings, "sprites");
    const json& texts = SettingsAt(b.settings, "texts");
    GameObject* winGroup = ui.Stretch("WinGroup", panelObj);
    // The hint button's own size: at rest it keeps 24 px from the edge and clear of the popup button.
    GameObject* check = ui.Node("WinCheck", winGroup, {.anchor = {1, 1}, .pos = {-76, -75}, .size = {104, 104}});
    panel->winCheck = ui.AddImage(check, SettingsText(sprites, "winCheck"));
    panel->winCheck->raycastTarget = false;
    GameObject* next = ui.Node("NextButton", winGroup, {.anchor = {0.5f, 0}, .pos = {0, 170}, .size = {300, 110}});
    panel->nextButton = ui.AddImage(next, SettingsText(sprites, "nextButton"));
    ui.AddButton(next, [panel] { panel->OnNextButtonClick(); });
    // Low in the play area, above the next button: the top of the last picture (the part just
    // drawn, a crown) stays in view.
    GameObject* ending = ui.Node("EndingCard", winGroup, {.pos = {0, -110}, .size = {520, 520}});
    ui.AddImage(ending, SettingsText(sprites, "popupBox"))->raycastTarget = false;
    ui.AddImage(ui.Node("Trophy", ending, {.anchor = {0.5f, 1}, .pos = {0, -140}, .size = {220, 220}}),
                SettingsText(sprites, "trophy"))
        ->raycastTarget = false;
    ui.AddText(ui.Node("Title", ending, {.anchor = {0.5f, 1}, .pos = {0, -290}, .size = {500, 70}}),
               SettingsText(texts, "endingTitle", "ALL DONE!"), 56);
    ui.AddText(ui.Node("Body", ending, {.anchor = {0.5f, 1}, .pos = {0, -355}, .size = {500, 50}}),
               SettingsText(texts, "endingBody"), 32);
    ui.AddText(ui.Node("Again", ending, {.anchor = {0.5f, 1}, .pos = {0, -410}, .size = {500, 50}}),
               SettingsText(texts, "endingAgain"), 32);
    ending->SetActive(false);
    moment->endingCard = ending;
    winGroup->SetActive(false);
    panel->winGroup = winGroup;
}

}  // namespace

GameObject* BuildGamePlayPanel(GameSceneBuild& b, GameObject* canvas, const GameWorld& world) {
    SceneNodes& ui = b.ui;
    const json& sprites = SettingsAt(b.settings, "sprites");
    GameObject* panelObj = ui.Stretch("GamePlayPanel", canvas);
    auto* panel = panelObj->AddComponent<GamePlayPanelController>();
    auto* bannerRoom = panelObj->AddComponent<BannerRoom>();
    bannerRoom->panel = panelObj->GetComponent<RectTransform>();
    bannerRoom->camera = world.camera;
    // Top bar: 104 px buttons (a 96 px disc) 24 px from the edges; the label is centred in the
    // room between the gear and the right-hand pair, so "LEVEL 165" keeps clear of both.
    GameObject* levelText = ui.Node("LevelText", panelObj, {.anchor = {0.5f, 1}, .pos = {-56, -75}, .size = {340, 90}});
    panel->curLevelText = ui.AddText(levelText, "LEVEL 1", 52);
    // A stroke that did not win says so in the label's place for a moment, clear of the
    // picture: an almost one "SO CLOSE!" with which way to change in a smaller line under it,
    // a wrong one words of its own in another colour.
    const json& feedbackTexts = SettingsAt(b.settings, "strokeFeedback");
    auto words = [&](const char* name, float y, float height, const char* key, const char* text, int size,
                     const char* colour) {
        GameObject* go = ui.Node(name, panelObj, {.anchor = {0.5f, 1}, .pos = {-56, y}, .size = {340, height}});
        Text* t = ui.AddText(go, SettingsText(feedbackTexts, key, text), size, colour);
        go->SetActive(false);
        return t;
    };
    world.strokeFeedback->almostWords = words("AlmostWords", -64, 64, "almostWords", "SO CLOSE!", 52, "almost");
    world.strokeFeedback->changeWords = words("ChangeWords", -116, 40, "changeWords", "", 30, "almost");
    world.strokeFeedback->refusedWords = words("RefusedWords", -75, 90, "refusedWords", "TRY AGAIN", 52, "refused");
    world.strokeFeedback->coveredLabel = levelText;
    panel->settingButton = BuildSettingButton(b, panelObj);

    // Hint and settings popup buttons, top right.
    GameObject* hintObj = ui.Node("HintButton", panelObj, {.anchor = {1, 1}, .pos = {-76, -75}, .size = {104, 104}});
    panel->hintButton = hintObj->AddComponent<CanvasGroup>();
    panel->hintImage = ui.AddImage(hintObj, SettingsText(sprites, "hintButton"));
    panel->hintFreeSprite = ui.assets.LoadTexture(SettingsText(sprites, "hintButtonFree", "UI/hint_free"));
    ui.AddButton(hintObj, [panel] { panel->OnHintButtonClick(true); });
    // Under the two right-hand buttons, at the very top of the play area, for a moment only.
    GameObject* noVideo = ui.Node("NoVideoLine", panelObj, {.anchor = {1, 1}, .pos = {-160, -152}, .size = {320, 44}});
    panel->noVideoLine = ui.AddText(noVideo, "no video right now", 28);
    noVideo->SetActive(false);
    GameObject* popupBtn =
        ui.Node("SettingPopupButton", panelObj, {.anchor = {1, 1}, .pos = {-188, -75}, .size = {104, 104}});
    ui.AddImage(popupBtn, SettingsText(sprites, "popupButton"));
    ui.AddButton(popupBtn, [panel] { panel->OnSettingButtonClick(); });

    BuildWinGroup(b, panelObj, panel, world.winMoment);
    BuildPromotionTile(b.e, ui.layout, b.settings, panelObj);

    // Level-change cover: over everything of the panel, so presses during the change land on it.
    // The panel fades its alpha; the layout gives its colour.
    GameObject* cover = ui.Stretch("LevelChangeEffect", panelObj);
    panel->LevelChangeEffect = ui.AddImage(cover, "", "background");
    panel->LevelChangeEffect->color.a = 0;
    cover->SetActive(false);
    return panelObj;
}
