// The popups of "GameScene": the settings popup, the rate prompt and the notice banner.
#include <tuple>

#include "app/GameSceneParts.h"
#include "app/PromotionScene.h"
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "shell/NoticeBanner.h"
#include "shell/RatePopupController.h"
#include "shell/SettingPopupController.h"

using namespace platform;
using json = nlohmann::json;

namespace {
// A popup's frame: a full-screen root with its controller `T`, a backdrop over the window and
// the box the controller scales, with the popup art.
template <class T>
std::pair<T*, GameObject*> BuildPopupFrame(GameSceneBuild& b, GameObject* canvas, const char* name, Vec2 boxSize) {
    SceneNodes& ui = b.ui;
    GameObject* root = ui.Stretch(name, canvas);
    auto* controller = root->AddComponent<T>();
    // The backdrop and the box are siblings under the root, so scaling the box leaves the backdrop
    // at its full size.
    ui.AddImage(ui.Stretch("Backdrop", root), "", "backdrop")->fillsWindow = true;
    GameObject* box = ui.Node("Box", root, {.size = boxSize});
    ui.AddImage(box, SettingsText(SettingsAt(b.settings, "sprites"), "popupBox"));
    // The order matters to the callers, which unpack the pair with std::tie into the controller
    // first and the box second.
    return {controller, box};
}
}  // namespace

SettingPopupController* BuildSettingPopup(GameSceneBuild& b, GameObject* canvas) {
    SceneNodes& ui = b.ui;
    const json& sprites = SettingsAt(b.settings, "sprites");
    const json& texts = SettingsAt(b.settings, "texts");
    // Plain variables, not a structured binding: clang 14 (the fuzz build) cannot capture one.
    SettingPopupController* popup = nullptr;
    GameObject* box = nullptr;
    // This must come before the callbacks below are made: they capture `popup` by value, so one
    // made earlier would keep the null pointer.
    std::tie(popup, box) = BuildPopupFrame<SettingPopupController>(b, canvas, "SettingPopup", {440, 540});
    ui.AddText(ui.Node("Title", box, {.anchor = {0.5f, 1}, .pos = {0, -50}, .size = {400, 60}}),
               SettingsText(texts, "settingsTitle", "SETTINGS"), 40);
    // The rows share one layout entry each for their label and switch.
    auto toggleRow = [&](const char* name, const std::string& label, float y, std::function<void(bool)> changed) {
        // Offsets run down from the top of the box. The callers step by 90 for rows 80 tall (-130,
        // -220, -310), which leaves a gap of 10 between neighbours.
        GameObject* row = ui.Node(name, box, {.anchor = {0.5f, 1}, .pos = {0, y}, .size = {380, 80}});
        // The nodes are named Vibrate, SFX and Music, but all three rows pass this same key, so
        // the label's entry is "Canvas/SettingPopup/Box/Row/Label" for each. A change to that
        // entry moves every row together.
        const std::string rowKey = "Canvas/SettingPopup/Box/Row/";
        ui.AddText(ui.Node("Label", row, {.anchor = {0, 0.5f}, .pos = {110, 0}, .size = {220, 60}}, rowKey + "Label"),
                   label, 32, "ink", rowKey + "Label")
            ->align = Text::Align::Left;
        GameObject* sw =
            ui.Node("Switch", row, {.anchor = {1, 0.5f}, .pos = {-76, 0}, .size = {144, 78}}, rowKey + "Switch");
        ui.AddImage(sw, SettingsText(sprites, "toggleOff"), "white", rowKey + "Switch");
        // The "on" picture has the same size as the "off" picture under it, so showing or hiding
        // this one object is enough to switch the look. It takes no presses itself, which leaves
        // them to the switch that carries the Toggle.
        GameObject* knob = ui.Node("On", sw, {.size = {144, 78}}, rowKey + "Switch/On");
        ui.AddImage(knob, SettingsText(sprites, "toggleOn"), "white", rowKey + "Switch/On")->raycastTarget = false;
        auto* t = sw->AddComponent<Toggle>();
        t->graphic = knob;
        // The row starts as on, set quietly and before the handler is connected, so building the
        // popup never reports a change the player did not make.
        t->SetIsOnWithoutNotify(true);
        t->onValueChanged.Connect(std::move(changed));
        return t;
    };
    popup->vibrateToggle = toggleRow("Vibrate", SettingsText(texts, "vibration", "Vibration"), -130,
                                     [popup](bool on) { popup->OnVibrateToggle(on); });
    popup->sfxToggle =
        toggleRow("SFX", SettingsText(texts, "effects", "Effects"), -220, [popup](bool on) { popup->OnSFXToggle(on); });
    popup->musicToggle =
        toggleRow("Music", SettingsText(texts, "music", "Music"), -310, [popup](bool on) { popup->OnMusicToggle(on); });
    // The last row is centred 310 down and 80 tall, so it ends at 350 and leaves 190 of the box's
    // 540 below it.
    BuildMoreGamesControl(b.e, ui.layout, b.settings, box);
    GameObject* close = ui.Node("CloseButton", box, {.anchor = {1, 1}, .pos = {-20, -20}, .size = {80, 80}});
    ui.AddImage(close, SettingsText(sprites, "close"));
    ui.AddButton(close, [popup] { popup->OnCloseButtonClick(); });
    popup->box = box;
    // The controller sits on the popup's root, so this hides the backdrop and the box with it. It
    // comes last, once everything is wired, and whoever shows the popup has to activate the root
    // again.
    popup->gameObject().SetActive(false);
    return popup;
}

RatePopupController* BuildRatePopup(GameSceneBuild& b, GameObject* canvas) {
    SceneNodes& ui = b.ui;
    const json& sprites = SettingsAt(b.settings, "sprites");
    const json& texts = SettingsAt(b.settings, "texts");
    RatePopupController* rate = nullptr;
    GameObject* box = nullptr;
    // As in the settings popup, `rate` has to be filled in before the button callbacks copy it.
    std::tie(rate, box) = BuildPopupFrame<RatePopupController>(b, canvas, "RatePopup", {560, 560});
    ui.AddText(ui.Node("Title", box, {.anchor = {0.5f, 1}, .pos = {0, -70}, .size = {520, 60}}),
               SettingsText(texts, "rateTitle"), 40);
    ui.AddText(ui.Node("Body", box, {.anchor = {0.5f, 1}, .pos = {0, -135}, .size = {520, 50}}),
               SettingsText(texts, "rateBody"), 32);
    // The buttons share one layout entry for their label.
    auto rateButton = [&](const char* name, const std::string& label, float y, const char* color,
                          std::function<void()> click) {
        // Buttons 104 tall are placed 110 apart, which leaves 6 between them. The lowest, centred
        // at -470, ends 522 down, inside the box's 560.
        GameObject* o = ui.Node(name, box, {.anchor = {0.5f, 1}, .pos = {0, y}, .size = {360, 104}});
        ui.AddImage(o, SettingsText(sprites, "button"), color);
        // One key serves the three labels although their buttons have different names; only the
        // text and the button's colour differ from call to call.
        const std::string labelKey = "Canvas/RatePopup/Box/Button/Label";
        ui.AddText(ui.Node("Label", o, {.size = {340, 80}}, labelKey), label, 40, "white", labelKey);
        ui.AddButton(o, std::move(click));
    };
    rateButton("RateButton", SettingsText(texts, "rate", "RATE"), -250, "success",
               [rate] { rate->OnRateButtonClick(); });
    rateButton("NotNowButton", SettingsText(texts, "notNow", "NOT NOW"), -360, "teal",
               [rate] { rate->OnNotNowButtonClick(); });
    rateButton("NeverButton", SettingsText(texts, "never", "NEVER"), -470, "coral",
               [rate] { rate->OnNeverButtonClick(); });
    rate->box = box;
    // Hidden from the start, backdrop included, because the controller is on the root object.
    rate->gameObject().SetActive(false);
    return rate;
}

// Notices over everything, below the top buttons; taps pass through.
void BuildNoticeBanner(GameSceneBuild& b, GameObject* canvas) {
    SceneNodes& ui = b.ui;
    const json& texts = SettingsAt(b.settings, "texts");
    GameObject* noticeObj = ui.Stretch("NoticeBanner", canvas);
    auto* notice = noticeObj->AddComponent<NoticeBanner>();
    // Centred 180 down and 96 tall, the box covers 132 to 228 from the top. The top bar's buttons,
    // centred 75 down and 104 tall, end at 127, so they stay uncovered.
    GameObject* box = ui.Node("Box", noticeObj, {.anchor = {0.5f, 1}, .pos = {0, -180}, .size = {680, 96}});
    ui.AddImage(box, "", "ink")->raycastTarget = false;
    // The two lines hang from opposite edges of the box. The label takes 8 to 48 from the top and
    // the detail 54 to 86, so they keep 6 apart; a change to the box's height shifts the detail
    // against the label.
    notice->label =
        ui.AddText(ui.Node("Label", box, {.anchor = {0.5f, 1}, .pos = {0, -28}, .size = {660, 40}}), "", 26, "white");
    notice->detail =
        ui.AddText(ui.Node("Detail", box, {.anchor = {0.5f, 0}, .pos = {0, 26}, .size = {660, 32}}), "", 18, "white");
    // Unlike the popups, the root is not switched off here; the controller gets the box, and both
    // texts start empty.
    notice->box = box;
    // The controller's own wording is passed as the fallback, so a settings file without these
    // entries leaves the messages as they were.
    notice->saveProblemText = SettingsText(texts, "saveProblem", notice->saveProblemText);
    notice->levelFailedText = SettingsText(texts, "levelFailed", notice->levelFailedText);
}
