/*
 * Creates interface nodes, root objects, the camera and resource lists for the scene builders.
 * SceneNodes makes an object, asks SceneLayout for its place or look under its path or a shared
 * key, and writes the answer into the component. SceneRoots collects inactive roots while a scene
 * is wired and activates them at the end, after logging what the layout found unused or repeated.
 */
#include "app/SceneNodes.h"

#include "platform/assets/Assets.h"
#include "platform/backends/vorbis/OggVorbis.h"
#include "platform/core/Engine.h"
#include "platform/core/Settings.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace platform;
using json = nlohmann::json;

// The value may have any shape, since only its presence is checked; LoadSprites, for one, tests
// for an array itself.
const json& SettingsAt(const json& j, const char* key) {
    static const json empty = json::object();
    return j.is_object() && j.contains(key) ? j[key] : empty;
}

std::string SettingsText(const json& j, const char* key, const std::string& def) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : def;
}

GameObject* SceneNodes::Node(const std::string& name, GameObject* parent, Place def, const std::string& key) {
    // The object must be under its parent before the layout is asked, because PathOf builds the
    // path from the parents.
    GameObject* go = e.CreateObject(name, parent);
    go->layer = 5;
    const Place p = layout.PlaceOf(key.empty() ? SceneLayout::PathOf(go) : key, def);
    auto* rt = go->AddComponent<RectTransform>();
    // Stretching spreads the anchors to the parent's opposite corners and ignores the entry's own
    // anchor; position and size still apply.
    rt->anchorMin = p.stretch ? Vec2{0, 0} : p.anchor;
    rt->anchorMax = p.stretch ? Vec2{1, 1} : p.anchor;
    rt->anchoredPosition = p.pos;
    rt->sizeDelta = p.size;
    return go;
}

GameObject* SceneNodes::Stretch(const std::string& name, GameObject* parent) {
    return Node(name, parent, {.stretch = true});
}

Image* SceneNodes::AddImage(GameObject* go, const std::string& sprite, const char* color, const std::string& key) {
    auto* img = go->AddComponent<Image>();
    // The colour is read under the same key as the node's place. An object with both an image and
    // a text would therefore share one "color" entry.
    img->color = layout.ColorOf(key.empty() ? SceneLayout::PathOf(go) : key, color);
    if (!sprite.empty()) {
        img->spritePath = sprite;
        img->sprite = assets.LoadTexture(sprite);
    }
    return img;
}

RawImage* SceneNodes::AddRaw(GameObject* go) {
    auto* r = go->AddComponent<RawImage>();
    r->color = layout.ColorOf(SceneLayout::PathOf(go), "white");
    return r;
}

Text* SceneNodes::AddText(GameObject* go, const std::string& text, int size, const char* color,
                          const std::string& key) {
    const std::string k = key.empty() ? SceneLayout::PathOf(go) : key;
    auto* t = go->AddComponent<Text>();
    t->text = text;
    t->fontSize = layout.IntOf(k, "fontSize", size);
    t->color = layout.ColorOf(k, color);
    // Labels take no pointer hits, so they do not block the controls they cover.
    t->raycastTarget = false;
    return t;
}

Button* SceneNodes::AddButton(GameObject* go, std::function<void()> onClick) {
    auto* b = go->AddComponent<Button>();
    b->onClick.Connect(std::move(onClick));
    return b;
}

GameObject* SceneNodes::Canvas(GameObject* go) {
    go->layer = 5;
    // Qualified because this method's own name hides the platform type inside the struct.
    go->AddComponent<platform::Canvas>();
    go->AddComponent<RectTransform>()->sizeDelta = {720, 1280};
    return go;
}

// The root is switched off before the caller can add components, and the order of calls becomes
// the order of activation.
GameObject* SceneRoots::Make(const std::string& name) {
    GameObject* go = e.CreateObject(name);
    go->SetActive(false);
    list.push_back(go);
    return go;
}

// Call it after all nodes are built: entries of a part built later would be reported as unused.
// Nothing may call Make during the last loop, since growing the vector would invalidate its
// iterators.
void SceneRoots::ActivateAll() {
    for (const std::string& path : layout.Unused()) e.log().Warning("layout entry names no object: " + path);
    for (const std::string& value : layout.Repeats())
        e.log().Info("settings repeat the built-in value (the entry can go): " + value);
    for (GameObject* go : list) go->SetActive(true);
}

Camera* MakeCamera(Engine& e, SceneRoots& roots, const json& settings) {
    GameObject* cam = roots.Make("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize =
        SettingsReader(SettingsAt(settings, "camera"), nullptr, &e.log()).Float("orthographicSize", 6.4f);
    camera->backgroundColor = roots.layout.Palette("background");
    return camera;
}

AudioClipRef LoadClip(Engine& e, const std::string& path) {
    if (path.empty()) return nullptr;
    // The same rule as every other resource: a relative path inside the resources folder.
    if (!Assets::IsValidPath(path)) {
        e.log().Error("bad resource path: '" + path + "'");
        return nullptr;
    }
    // The check has to come before this join: with std::filesystem, an absolute right-hand path
    // replaces the root entirely.
    return LoadSoundFile(e.Service<Assets>().Root() / path, &e.log());
}

// Skipped entries leave no gap, so positions can shift: ["a", 5, "b"] gives two textures, with "b"
// at index 1.
std::vector<TextureRef> LoadSprites(Assets& assets, const json& list) {
    std::vector<TextureRef> out;
    if (!list.is_array()) return out;
    for (const auto& p : list)
        if (p.is_string()) out.push_back(assets.LoadTexture(p.get<std::string>()));
    return out;
}
