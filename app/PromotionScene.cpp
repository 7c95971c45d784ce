/*
 * Builds the promotion's objects and wires them together: the tile, the control in the settings
 * popup, the manager with its video players, and two full-screen panels. Each builder places its
 * nodes through SceneNodes, so the layout can override places and colours, and connects button
 * clicks to the component that handles them. Values come from the settings JSON with fallbacks,
 * and a PromotionEnvironment service, when one is set, supplies the data folder, picture decoder
 * and sheet host. References must be filled in before the objects are activated.
 */
#include "app/PromotionScene.h"

#include "app/SceneLayout.h"
#include "app/SceneNodes.h"
#include "platform/assets/Assets.h"
#ifdef LASTLINE_BUILTIN_IMAGE_DECODER
#include "platform/backends/image/DownloadedImage.h"
#endif
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "promotion/MoregameButton.h"
#include "promotion/MoregameFull.h"
#include "promotion/MoregameItemUi.h"
#include "promotion/MoregameManager.h"

using namespace platform;
using json = nlohmann::json;

namespace {

// Gives a reference into the settings, or to one shared empty object when the section is missing
// or has another shape, so callers can read keys without checking. The empty object is static
// because a reference to a local one would dangle.
const json& Section(const json& s) {
    static const json empty = json::object();
    return s.is_object() && s.contains("promotion") && s["promotion"].is_object() ? s["promotion"] : empty;
}

// Accepts JSON integers only: 64 is read, while 64.0 or a quoted "64" gives `def`. No range is
// enforced here, so callers limit the result themselves.
int Int(const json& j, const char* key, int def) {
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : def;
}

// Interface nodes placed by the layout, as the rest of the scene builds them; images name
// their sprite by its key in the "sprites" section.
struct Nodes {
    SceneNodes ui;
    // Held by reference: the section must outlive this helper, which the builders keep only as a
    // local while they run.
    const json& sprites;

    GameObject* Node(const std::string& name, GameObject* parent, Place def) { return ui.Node(name, parent, def); }
    // Takes a key, unlike SceneNodes::AddImage, which takes a path. A key missing from the section
    // becomes an empty path, and the image then gets no texture.
    Image* AddImage(GameObject* go, const char* spriteKey, const char* color) {
        return ui.AddImage(go, SettingsText(sprites, spriteKey), color);
    }
    Text* AddText(GameObject* go, const std::string& text, int size, const char* color = "ink") {
        return ui.AddText(go, text, size, color);
    }
    RawImage* AddRaw(GameObject* go) { return ui.AddRaw(go); }
};

// The item and its player share one Texture object, so the player's target is the very texture
// reached through the item. Its size is set here, before a clip is known.
MoregameVideoItemRef VideoItem(Engine& e, GameObject* parent, const std::string& name, Vec2 size) {
    auto item = std::make_shared<MoregameVideoItem>();
    item->texture = std::make_shared<Texture>();
    item->texture->path = "Promotion/" + name;
    item->texture->width = static_cast<int>(size.x);
    item->texture->height = static_cast<int>(size.y);
    auto* player = e.CreateObject(name, parent)->AddComponent<VideoPlayer>();
    player->targetTexture = item->texture;
    player->isLooping = false;  // a clip plays once; the rotation moves on after its length
    item->videoPlayer = player;
    return item;
}

// Both sides must be integers from 16 to 2048. If either fails, the whole pair falls back to
// `def`, so a size never mixes a file value with a default.
Vec2 SizeSetting(const json& j, const char* key, Vec2 def) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_array() || j[key].size() != 2) return def;
    const json& a = j[key];
    if (!a[0].is_number_integer() || !a[1].is_number_integer()) return def;
    const int w = a[0].get<int>(), h = a[1].get<int>();
    if (w < 16 || h < 16 || w > 2048 || h > 2048) return def;
    // Clearing the lowest bit rounds an odd side down to an even one: [361, 540] gives 360 by 540.
    return {static_cast<float>(w & ~1), static_cast<float>(h & ~1)};
}

// Builds one full-screen panel and leaves it hidden. Layout paths contain `name`, so the portrait
// and wide panels have separate entries. The click handlers keep the raw `full` pointer, which is
// valid as long as the root that owns the component lives.
MoregameFull* Panel(Nodes& n, GameObject* canvas, const std::string& name, bool portrait, const json& texts) {
    GameObject* root = n.Node(name, canvas, {.stretch = true});
    n.AddImage(root, "", "background");  // a screen of its own over the game
    auto* full = root->AddComponent<MoregameFull>();
    n.AddText(n.Node("Title", root, {.anchor = {0.5f, 1}, .pos = {0, -90}, .size = {600, 80}}),
              SettingsText(texts, "moreGamesTitle", "MORE GAMES"), 52);
    const Vec2 picture = portrait ? Vec2{540, 810} : Vec2{640, 360};
    // Everything stays above the bottom 100 px, where a banner may show.
    const Vec2 centre = portrait ? Vec2{0, 90} : Vec2{0, 90};
    GameObject* black = n.Node("Backdrop", root, {.pos = centre, .size = {picture.x + 24, picture.y + 24}});
    n.AddImage(black, "", "ink")->raycastTarget = false;
    full->imgBlack = black;
    GameObject* pic = n.Node("Picture", root, {.pos = centre, .size = picture});
    full->IconView = n.AddRaw(pic);
    pic->AddComponent<Button>()->onClick.Connect([full] { full->OnClick(); });
    // The name and store button hang from the picture's lower edge. Portrait: 90 - 405 = -315, so
    // they sit at -375 and -465; wide: 90 - 180 = -90, so -150 and -240. These use the code's own
    // numbers, so a layout entry that moves or resizes the picture does not move them.
    const float below = centre.y - picture.y / 2;
    full->GameName = n.AddText(n.Node("Name", root, {.pos = {0, below - 60}, .size = {640, 70}}), "", 44);
    GameObject* store = n.Node("Store", root, {.pos = {0, below - 150}, .size = {300, 96}});
    full->platformStore = n.AddImage(store, "", "white");
    store->AddComponent<Button>()->onClick.Connect([full] { full->OnClick(); });
    const std::string badge = SettingsText(n.sprites, "storeBadge", "Promotion/badge");
    full->platformStoreSprites.push_back(n.ui.assets.LoadTexture(badge));
    GameObject* close = n.Node("Close", root, {.anchor = {1, 1}, .pos = {-76, -90}, .size = {96, 96}});
    n.AddImage(close, "close", "white");
    close->AddComponent<Button>()->onClick.Connect([full] { full->OnClickClose(); });
    // SceneRoots::ActivateAll calls SetActive on roots only, so this child keeps its own inactive
    // flag when the scene starts.
    root->SetActive(false);
    return full;
}

}  // namespace

void BuildPromotionTile(Engine& e, const SceneLayout& layout, const json& settings, GameObject* panel) {
    const json& sprites = SettingsAt(settings, "sprites");
    Nodes n{{e, e.Service<Assets>(), layout}, sprites};
    // Bottom right, beside the next button and under the play area.
    GameObject* tileObj = n.Node("MoreGameTile", panel, {.anchor = {1, 0}, .pos = {-108, 87}, .size = {168, 126}});
    // Off while its fields are filled and on again at the end, so the component cannot wake with
    // IconView, GameName or CloseButton still unset.
    tileObj->SetActive(false);
    auto* tile = tileObj->AddComponent<MoregameItemUi>();
    GameObject* icon = n.Node("Icon", tileObj, {.anchor = {0.5f, 1}, .pos = {0, -46}, .size = {88, 88}});
    tile->IconView = n.AddRaw(icon);
    icon->AddComponent<Button>()->onClick.Connect([tile] { tile->OnClick(); });
    GameObject* plate = n.Node("Plate", tileObj, {.anchor = {0.5f, 0}, .pos = {0, 16}, .size = {168, 32}});
    n.AddImage(plate, "button", "yellow")->raycastTarget = false;
    tile->GameName = n.AddText(n.Node("Name", plate, {.size = {160, 28}}), "", 17);
    GameObject* close = n.Node("Close", tileObj, {.anchor = {0.5f, 1}, .pos = {62, -20}, .size = {40, 40}});
    n.AddImage(close, "close", "white");
    tile->CloseButton = close->AddComponent<Button>();
    tile->CloseButton->onClick.Connect([tile] { tile->OnClickClose(); });
    tileObj->SetActive(true);
}

void BuildMoreGamesControl(Engine& e, const SceneLayout& layout, const json& settings, GameObject* box) {
    const json& sprites = SettingsAt(settings, "sprites");
    const json& texts = SettingsAt(settings, "texts");
    Nodes n{{e, e.Service<Assets>(), layout}, sprites};
    GameObject* row = n.Node("MoreGames", box, {.anchor = {0.5f, 0}, .pos = {0, 80}, .size = {320, 96}});
    // The component sits on the row, not on the button it controls: the button is switched off
    // below, and the row has to stay active for the component to keep working.
    auto* control = row->AddComponent<MoregameButton>();
    GameObject* button = n.Node("Button", row, {.stretch = true});
    n.AddImage(button, "button", "teal");
    n.AddText(n.Node("Label", button, {.stretch = true}), SettingsText(texts, "moreGames", "MORE GAMES"), 36, "white");
    button->AddComponent<Button>()->onClick.Connect([control] { control->OnMoreGamesClick(); });
    control->target = button;
    button->SetActive(false);
    // The box loses the control's row (and the margin above it) while there is no game to show.
    if (auto* rt = box->GetComponent<RectTransform>()) {
        control->box = rt;
        control->boxHeightShown = rt->sizeDelta.y;
        // The 140 is the 96 of the row plus 44 of margin. A box 700 high would become 560 here,
        // with 700 remembered for when the row shows. The height is read from the box as already
        // placed, so a layout override of it counts.
        control->boxHeightHidden = rt->sizeDelta.y - 140;
        rt->sizeDelta.y = control->boxHeightHidden;
    }
}

void BuildPromotion(Engine& e, const SceneLayout& layout, const json& settings, GameObject* canvas,
                    const std::function<GameObject*(const std::string&)>& makeRoot) {
    const json& p = Section(settings);
    const json& sprites = SettingsAt(settings, "sprites");
    const json& texts = SettingsAt(settings, "texts");
    // May be null, so each use below checks it. The front end has to set the service before the
    // scene is built, since it is read only once here.
    const PromotionEnvironment* env = e.FindService<PromotionEnvironment>();
    Nodes n{{e, e.Service<Assets>(), layout}, sprites};

    GameObject* root = makeRoot("MoregameManager");
    auto* m = root->AddComponent<MoregameManager>();
    m->sheetHost = env && !env->sheetHost.empty() ? env->sheetHost : SettingsText(p, "sheetHost");
    m->AndroidSheetId = SettingsText(p, "sheetIdAndroid");
    m->AndroidSheetIdIOS = SettingsText(p, "sheetIdOther");
    m->GridId = SettingsText(p, "gridId", "0");
    m->APP_LINK = SettingsText(p, "storeHost", "https://play.google.com") + "/store/apps/details?id=";
    // Megabytes to bytes: 64 << 20 is 67108864. The value is raised to at least 1 and widened
    // before the shift, because 2048 << 20 would overflow a 32-bit int.
    m->cacheCapBytes = static_cast<uint64_t>(std::max(1, Int(p, "cacheCapMegabytes", 64))) << 20;
    if (env) m->persistentDataPath = env->dataFolder.string();
    // std::locale("") throws when the environment names a locale the system lacks; the classic
    // locale then keeps the scene building.
    try {
        m->numberLocale = std::locale("");  // the user's number format
    } catch (const std::exception&) {
        m->numberLocale = std::locale::classic();
    }
    // With the macro defined, the `else` below belongs to this `if`, so no statement may come
    // between them. The built-in decoder then serves when there is no environment or it brings no
    // decoder; without the macro, the manager's own default stays.
    if (env && env->decodeImage) m->decodeImage = env->decodeImage;
#ifdef LASTLINE_BUILTIN_IMAGE_DECODER
    // A front end without modules (the browser) has the decoder linked in.
    else
        m->decodeImage = [](std::string_view bytes, Texture& out, std::string* error) {
            return DecodeDownloadedImage(bytes, out, error);
        };
#endif
    // Limits the number of players built: 12 becomes 8, -1 becomes 0, and 0 builds no tile players
    // at all.
    const int tilePlayers = std::clamp(Int(p, "tileVideoPlayers", 2), 0, 8);
    const Vec2 tileSize = SizeSetting(p, "tileVideoSize", {128, 128});
    for (int i = 0; i < tilePlayers; ++i)
        m->smallMoreGameVideos.push_back(VideoItem(e, root, "TilePlayer" + std::to_string(i), tileSize));
    m->fullMoreGameVideos = VideoItem(e, root, "FullPlayer", SizeSetting(p, "fullVideoSize", {360, 540}));
    m->verFull = Panel(n, canvas, "MoreGamesFull", true, texts);
    m->horFull = Panel(n, canvas, "MoreGamesFullWide", false, texts);
}
