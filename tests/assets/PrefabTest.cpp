/*
 * Writes prefab JSON below the res folder, turns it into object trees through LoadPrefab,
 * Instantiate or InstantiateJson, and checks the trees, the captured log and the number of scene
 * roots. Probe and TexHolder components record what they saw when they woke, which lets a test
 * prove afterwards that references, parent, children and textures were ready before Awake.
 * Resource paths are given without the .json ending. Where a test makes several failing calls it
 * clears the captured log in between, because the log checks look at everything captured so far.
 */
#include <nlohmann/json.hpp>

#include "AssetsFixture.h"

using namespace platform;

class PrefabInstantiate : public AssetsTest {};
class PrefabErrors : public AssetsTest {};
class PrefabSerialize : public AssetsTest {};
using nlohmann::json;

namespace {

// A level-like prefab: the root's probe points forward at a child and at a grandchild's probe;
// "Hidden" is inactive in the prefab and carries a probe of its own.
json LevelPrefab() {
    // The ref texts are paths of child names, so "Hint/Line" goes from the root to Hint and on to
    // Line. Both lie later in the text than the component that points at them, which makes this a
    // test of binding after the tree is built.
    return json::parse(R"({
        "name": "Level3", "position": [1, 2, 0], "rotation": 15, "scale": [0.5, 0.5, 1],
        "components": [ { "type": "Probe", "speed": 2.5, "label": "root",
                          "target": {"ref": "Hint/Line"}, "peer": {"ref": "Hint/Line"} } ],
        "children": [
          { "name": "Puzzle", "layer": "DrawCollider" },
          { "name": "Hidden", "active": false,
            "components": [ { "type": "Probe", "target": {"ref": ""} } ] },
          { "name": "Hint", "children": [
              { "name": "Line", "components": [ { "type": "Probe", "label": "line" } ] } ] }
        ]
    })");
}

}  // namespace

TEST_F(PrefabInstantiate, KeepsLocalPlacementUnderMovedParent) {
    WritePrefab("Level/Level3", LevelPrefab());
    GameObject* parent = engine().CreateObject("parent");
    // The parent is moved, turned and scaled so that a reparenting which kept the world placement
    // would show: it would rewrite the local values, and the checks for (1, 2, 0), 15 and 0.5
    // would fail.
    parent->transform().SetLocalPosition({10, -4, 0});
    parent->transform().SetLocalRotation(30);
    parent->transform().SetLocalScale({2, 3, 1});
    // Taken after the parent exists, since the parent is a root itself. An instance hung below it
    // must not change this number.
    const size_t roots = RootCount();

    GameObject* level = assets().Instantiate("Level/Level3", parent);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Parent(), parent);
    EXPECT_EQ(level->transform().LocalPosition(), (Vec3{1, 2, 0}));
    EXPECT_FLOAT_EQ(level->transform().LocalRotation(), 15);
    EXPECT_EQ(level->transform().LocalScale(), (Vec3{0.5f, 0.5f, 1}));
    EXPECT_EQ(RootCount(), roots) << "the staging object must not stay behind";

    // Without a parent the instance becomes a scene root with the same placement.
    GameObject* top = assets().Instantiate("Level/Level3", nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_TRUE(top->ActiveInHierarchy());
    EXPECT_EQ(top->transform().LocalPosition(), (Vec3{1, 2, 0}));
    // The first instance sits under the parent, so just the second one adds a root.
    EXPECT_EQ(RootCount(), roots + 1);
}

TEST_F(PrefabInstantiate, AwakeSeesBoundForwardReferencesOnce) {
    WritePrefab("Level/Level3", LevelPrefab());
    GameObject* parent = engine().CreateObject("parent");
    GameObject* level = assets().Instantiate("Level/Level3", parent);
    ASSERT_NE(level, nullptr);

    auto* probe = level->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_EQ(probe->label, "root");
    EXPECT_EQ(probe->awakeCount, 1);
    EXPECT_EQ(probe->enableCount, 1);
    // Line is created after the root's own component, so its name can be recorded here only if
    // references are bound after the whole tree is built and before Awake runs.
    EXPECT_EQ(probe->targetAtAwake, "Line");
    EXPECT_TRUE(probe->peerAtAwake);
    // The ref text is the same as for target, but the peer field resolves to the Probe on Line,
    // and it must be the one inside this instance.
    EXPECT_EQ(probe->peer.Get(), level->Find("Hint/Line")->GetComponent<Probe>());
    // It woke in place, with the whole tree present.
    EXPECT_EQ(probe->parentAtAwake, "parent");
    // Puzzle, Hidden and Hint are counted: an inactive child is already present, while Line is a
    // grandchild and does not count.
    EXPECT_EQ(probe->childCountAtAwake, 3);

    EXPECT_EQ(level->Find("Puzzle")->layer, engine().layers().NameToLayer("DrawCollider"));
    // Guards the comparison above, which would also hold if the layer name were unknown and both
    // sides carried the same negative result.
    EXPECT_GE(engine().layers().NameToLayer("DrawCollider"), 0);
}

TEST_F(PrefabInstantiate, InactiveChildStaysInactiveAndAsleep) {
    WritePrefab("Level/Level3", LevelPrefab());
    GameObject* level = assets().Instantiate("Level/Level3", nullptr);
    ASSERT_NE(level, nullptr);
    // Find has to reach inactive objects too, or the test could not get at this one.
    GameObject* hidden = level->Find("Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->ActiveSelf());
    auto* probe = hidden->GetComponent<Probe>();
    // Two frames are run so that a wake put off to a later frame would be noticed as well.
    d.Step(2);
    EXPECT_EQ(probe->awakeCount, 0);
    EXPECT_EQ(probe->enableCount, 0);

    // Its reference was bound all the same, and it wakes with it when activated.
    hidden->SetActive(true);
    // No frame is stepped in between, so SetActive itself must run Awake before it returns.
    EXPECT_EQ(probe->awakeCount, 1);
    // The reference on Hidden leads to the prefab's root object, whose name is recorded at the
    // late wake.
    EXPECT_EQ(probe->targetAtAwake, "Level3");
}

TEST_F(PrefabInstantiate, UnderInactiveParentDoesNotWake) {
    WritePrefab("Level/Level3", LevelPrefab());
    GameObject* parent = engine().CreateObject("parent");
    parent->SetActive(false);
    GameObject* level = assets().Instantiate("Level/Level3", parent);
    ASSERT_NE(level, nullptr);
    auto* probe = level->GetComponent<Probe>();
    // The prefab's root is active in its own right, but waking depends on the whole chain of
    // parents.
    EXPECT_EQ(probe->awakeCount, 0);
    parent->SetActive(true);
    // Activating the parent wakes the waiting instance at once, with its references already bound.
    EXPECT_EQ(probe->awakeCount, 1);
    EXPECT_EQ(probe->targetAtAwake, "Line");
}

TEST_F(PrefabErrors, MissingCorruptOrBadPathIsLoggedAndGivesNothing) {
    // The three broken files differ in kind: JSON that ends too early, valid JSON that is not an
    // object, and a file with no bytes. They share one error text.
    Write("res/Level/Broken.json", R"({ "name": "Broken", "children": [ )");
    Write("res/Level/List.json", "[1, 2, 3]");
    Write("res/Level/Empty.json", "");
    // Files outside the resource folder that an escaping path would reach.
    Write("secret.json", R"({ "name": "secret" })");
    // A valid prefab, so the misspelled forms of Level/Up in the table are refused for their
    // characters and not for the content of a file.
    Write("res/Level/Up.json", R"({ "name": "up" })");

    struct Case {
        const char* path;
        const char* error;  // a part of the logged error
    };
    // The error text tells the stages apart. A path breaking the rules must give "bad resource
    // path" and not "resource not found", which shows that it is judged before a file is looked
    // up.
    const Case cases[] = {
        {"Level/Level12", "resource not found: Level/Level12"},
        {"Level/Broken", "resource is corrupt: "},
        {"Level/List", "resource is corrupt: "},
        {"Level/Empty", "resource is corrupt: "},
        {"../secret", "bad resource path: '../secret'"},
        {"Level/../../secret", "bad resource path: "},
        {"Level/..", "bad resource path: "},
        {"/etc/passwd", "bad resource path: "},
        {"Level\\Up", "bad resource path: "},
        {"Level/Up;rm", "bad resource path: "},
        {"Level/Up\n", "bad resource path: "},
        {"", "bad resource path: "},
    };
    const size_t roots = RootCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("path '") + c.path + "'");
        // Cleared for each case, so a message left by the previous path cannot satisfy the check.
        // Both calls below share one captured log.
        d.log().ClearCaptured();
        EXPECT_EQ(assets().LoadPrefab(c.path), nullptr);
        EXPECT_EQ(assets().Instantiate(c.path, nullptr), nullptr);
        EXPECT_TRUE(HasErrorContaining(c.error));
        // A failed Instantiate must not leave a half-built or staging object in the scene.
        EXPECT_EQ(RootCount(), roots);
    }
    d.log().ClearCaptured();
    assets().LoadPrefab("Level/Level12");
    EXPECT_TRUE(d.log().HasLine("resource not found: Level/Level12"));
    d.log().ClearCaptured();
    assets().LoadPrefab("Level/Broken");
    EXPECT_TRUE(HasErrorContaining((dir / "res" / "Level" / "Broken.json").string())) << "the error names the file";

    // A name made of the allowed characters, spaces and dots included, is fine.
    Write("res/Level/My level.v2.json", R"({ "name": "ok" })");
    // The name has a dot of its own, so .json must be appended to it. Replacing what looks like an
    // extension would turn "My level.v2" into "My level.json" and miss the file.
    EXPECT_NE(assets().LoadPrefab("Level/My level.v2"), nullptr);
}

TEST_F(PrefabErrors, UnknownTypeIsSkippedAndTheRestLoads) {
    WritePrefab("Level/U", json::parse(R"({
        "name": "U",
        "components": [ { "type": "Nope" }, { "type": "Probe", "label": "kept" }, { "notype": 1 } ],
        "children": [ { "name": "A" }, 7, { "name": "B", "position": "far", "scale": [2, 2] } ]
    })"));
    GameObject* u = assets().Instantiate("Level/U", nullptr);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(u->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(u->GetComponent<Probe>()->label, "kept");
    EXPECT_EQ(u->GetComponent<Probe>()->awakeCount, 1);
    // The unknown type and the entry without a type leave nothing behind, not even an empty
    // component, so Probe is the single one.
    EXPECT_EQ(u->Components().size(), 1u);
    EXPECT_TRUE(HasErrorContaining("'Nope'"));
    // The child that is not an object is skipped; a bad position keeps its default, and a
    // two-number scale keeps z at 1.
    ASSERT_EQ(u->ChildCount(), 2);
    GameObject* b = u->Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->transform().LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(b->transform().LocalScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(ErrorCount(), 4);  // Nope, no type, the 7, the position
}

TEST_F(PrefabInstantiate, CachedByPathAndTyped) {
    WritePrefab("Level/Level3", LevelPrefab());
    const json* first = assets().LoadPrefab("Level/Level3");
    ASSERT_NE(first, nullptr);
    // With the file gone, the calls below can succeed only from the cache.
    std::filesystem::remove(dir / "res" / "Level" / "Level3.json");
    // The same pointer comes back, so the JSON is not parsed a second time and the earlier pointer
    // stays usable.
    EXPECT_EQ(assets().LoadPrefab("Level/Level3"), first);
    EXPECT_NE(assets().Instantiate<Probe>("Level/Level3", nullptr), nullptr);

    // The root has no TexHolder: logged, and the instance is gone.
    const size_t roots = RootCount();
    d.log().ClearCaptured();
    EXPECT_EQ(assets().Instantiate<TexHolder>("Level/Level3", nullptr), nullptr);
    // No frame has been stepped, so the rejected instance must be removed immediately and not at
    // the end of a frame.
    EXPECT_EQ(RootCount(), roots);
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(PrefabSerialize, RoundTripGivesThePrefabBack) {
    // Written in the full form Serialize produces, so the round trip must give it back exactly.
    const json prefab = json::parse(R"({
        "name": "Level7", "active": true, "position": [1, 2, 0], "rotation": 15, "scale": [0.5, 0.5, 1],
        "components": [ { "type": "Probe", "speed": 2.5, "label": "root",
                          "target": {"ref": "Hint/Line"}, "peer": {"ref": "Hint/Line"} } ],
        "children": [
          { "name": "Puzzle", "active": true, "layer": "DrawCollider", "position": [0, 0.25, -1],
            "rotation": 0, "scale": [1, 1, 1],
            "components": [ { "type": "TexHolder", "spritePath": "Level/Level7_puzzle" } ] },
          { "name": "Hidden", "active": false, "position": [0, 0, 0], "rotation": -90, "scale": [1, 2, 1],
            "components": [ { "type": "Probe", "speed": 0, "label": "", "target": {"ref": ""}, "peer": null } ] },
          { "name": "Hint", "active": true, "position": [0, 0, 0], "rotation": 0, "scale": [1, 1, 1], "children": [
              { "name": "Line", "active": true, "position": [3, 4, 0], "rotation": 0, "scale": [1, 1, 1],
                "components": [ { "type": "Probe", "speed": 1, "label": "line", "target": null, "peer": null } ] } ] }
        ]
    })");
    GameObject* level = assets().InstantiateJson(prefab, nullptr);
    ASSERT_NE(level, nullptr);
    // A component made in code has no type name to recreate it by and is left out.
    level->AddComponent<Component>();

    const json out = assets().Serialize(*level);
    // Exact comparison works because fractions such as 2.5, 0.5 and 0.25 have exact binary forms,
    // and the JSON library treats 15 and 15.0 as equal numbers. A value like 0.1 could come back
    // changed by its trip through float.
    EXPECT_EQ(out, prefab) << out.dump(2);

    GameObject* again = assets().InstantiateJson(out, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(assets().Serialize(*again), prefab);
    // The first instance is still alive with the same names, so this also shows that the reference
    // points into the second tree and not back into the first.
    EXPECT_EQ(again->GetComponent<Probe>()->peer.Get(), again->Find("Hint/Line")->GetComponent<Probe>());
}

TEST_F(PrefabInstantiate, TextureBindersRunForEveryObjectBeforeAwake) {
    WritePng("Level/Level3_puzzle", 4, 2);
    WritePrefab("Level/Level3", json::parse(R"({
        "name": "Level3",
        "components": [ { "type": "TexHolder", "spritePath": "Level/Level3_puzzle" } ],
        "children": [ { "name": "Off", "active": false,
                        "components": [ { "type": "TexHolder", "spritePath": "Level/Level3_puzzle" } ] },
                      { "name": "Plain" } ]
    })"));
    std::vector<std::string> seen;
    // The binder captures the local list by reference, so no prefab may be instantiated through it
    // after this test's scope has ended.
    assets().AddTextureBinder([&](GameObject& go, Assets& a) {
        seen.push_back(go.Name());
        if (auto* h = go.GetComponent<TexHolder>()) h->texture = a.LoadTexture(h->spritePath);
    });
    GameObject* level = assets().Instantiate("Level/Level3", nullptr);
    ASSERT_NE(level, nullptr);
    // Sorted because the test promises nothing about the order in which objects are visited.
    std::sort(seen.begin(), seen.end());
    // The binder is called for the inactive object and for the one without a TexHolder too, so a
    // binder must check for the component it needs.
    EXPECT_EQ(seen, (std::vector<std::string>{"Level3", "Off", "Plain"}));
    auto* holder = level->GetComponent<TexHolder>();
    EXPECT_TRUE(holder->textureAtAwake);
    ASSERT_NE(holder->texture, nullptr);
    EXPECT_EQ(holder->texture->width, 4);
    // Off never woke, yet it has its texture, and it shares the cached one with the root.
    EXPECT_EQ(holder->texture, level->Find("Off")->GetComponent<TexHolder>()->texture);
}
