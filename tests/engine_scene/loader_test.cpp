/*
 * Checks that JSON files under a resource folder become scene objects with their component fields,
 * layout and references filled in. Each test writes its own files into a temporary folder that the
 * fixture sets as the resource root, then loads them by path. Widget is the probe: LoadFields
 * reads many kinds of value, and Awake, which comes later, notes the label it finds. References
 * are written as object paths and end up as handles. Bad input should be logged and leave fallback
 * values, while the rest of the file still loads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Reads a bit of everything; records what Awake saw.
class Widget : public Component {
public:
    bool flag = false;
    int count = 0;
    float ratio = 0;
    std::string label;
    Color tint;
    Vector2 offset;
    std::vector<std::string> words;
    std::vector<Fields> nestedSeen;
    int nestedValue = 0;
    Handle<SceneObject> target;
    Handle<Widget> peer;
    std::vector<Handle<SceneObject>> list;
    // Stays empty as long as Awake has not run, which is how a test recognises a component that is
    // still asleep.
    std::string labelAtAwake;

    void LoadFields(const Fields& f) override {
        flag = f.GetBool("flag");
        // The fallback -1 differs from the member's initial 0, so a refused value can be told from
        // a field that was never read.
        count = f.GetInt("count", -1);
        ratio = f.GetFloat("ratio", 0.5f);
        label = f.GetString("label", "none");
        tint = f.GetColor("tint", Color::black());
        offset = f.GetVector2("offset");
        words = f.GetStrings("words");
        nestedValue = f.GetObject("nested").GetInt("value");
        target = f.GetRef("target");
        // With a type given, the path still names an object, but the handle points to that
        // component on it.
        peer = f.GetRef<Widget>("peer");
        list = f.GetRefs("list");
    }

protected:
    void Awake() override { labelAtAwake = label; }
};

struct SceneLoader : ::testing::Test {
    // The process id keeps test programs running at the same time out of each other's files. Tests
    // within one process share the folder, so it is emptied before and after each of them.
    fs::path root = fs::temp_directory_path() / ("kelvara_scene_" + std::to_string(::getpid()));
    Scene scene;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root);
        Resources::SetRoot(root);
        // The JSON names component types by this string, so it must be registered before a file is
        // loaded; a type that is not registered is logged and skipped.
        TypeRegistry::Instance().RegisterComponent<Widget>("Zemora.Test.Widget");
    }
    void TearDown() override { fs::remove_all(root); }
    // Takes a path relative to the resource root, extension included, and makes the folders it
    // needs. The temporary stream closes at the end of the statement, so the text is on disk
    // before a load follows.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
};

TEST_F(SceneLoader, SceneWithFieldsAndReferences) {
    Write("Scenes/Main.json", R"({"roots": [
      {"name": "AppContext", "components": [
        {"type": "Zemora.Test.Widget", "fields": {
          "flag": true, "count": 3, "ratio": 2, "label": "hello", "tint": "#FF000080",
          "offset": [1.5, -2], "words": ["a", "b"], "nested": {"value": 9},
          "target": "ScreenCanvas/PopUpCanvas/PopUp", "peer": "ScreenCanvas/PopUpCanvas/PopUp",
          "list": ["./Child", "MasterCanvas"]}}],
       "children": [{"name": "Child"}]},
      {"name": "MasterCanvas", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [10, 20], "rotation": 15, "scale": 2}},
      {"name": "ScreenCanvas", "rect": {"screenCanvas": true},
       "children": [{"name": "PopUpCanvas", "active": false, "children": [
         {"name": "PopUp", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [5, 6], "offsetMax": [-7, -8]},
          "components": [{"type": "Zemora.Test.Widget", "enabled": false}]}]}]}
    ]})");
    ASSERT_TRUE(Resources::LoadScene("Scenes/Main", &scene));
    ASSERT_EQ(scene.rootObjects().size(), 3u);

    auto* w = scene.Find("AppContext")->GetComponent<Widget>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->count, 3);
    EXPECT_EQ(w->ratio, 2.0f);
    EXPECT_EQ(w->label, "hello");
    EXPECT_EQ(w->labelAtAwake, "hello");  // fields are in before Awake
    // The last two hex digits of the tint are alpha: 80 is 128 out of 255.
    EXPECT_EQ(w->tint, Color(1, 0, 0, 128 / 255.f));
    EXPECT_EQ(w->offset, Vector2(1.5f, -2));
    EXPECT_EQ(w->words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w->nestedValue, 9);

    // The reference points forward in the file and into an inactive branch.
    SceneObject* popUp = scene.Find("ScreenCanvas/PopUpCanvas/PopUp", true);
    ASSERT_TRUE(popUp);
    EXPECT_EQ(w->target.Get(), popUp);
    EXPECT_EQ(w->peer.Get(), popUp->GetComponent<Widget>());
    ASSERT_EQ(w->list.size(), 2u);
    // A path starting with "./" is resolved from the object that holds the field, while
    // "MasterCanvas" is found among the roots.
    EXPECT_EQ(w->list[0].Get(), scene.Find("AppContext/Child"));
    EXPECT_EQ(w->list[1].Get(), scene.Find("MasterCanvas"));

    EXPECT_FALSE(popUp->GetComponent<Widget>()->enabled());
    EXPECT_FALSE(popUp->activeInHierarchy());
    EXPECT_EQ(popUp->GetComponent<Widget>()->labelAtAwake, "");  // asleep under an inactive parent
    EXPECT_EQ(popUp->transform().offsetMin(), Vector2(5, 6));
    EXPECT_EQ(popUp->transform().offsetMax(), Vector2(-7, -8));
    RectTransform& canvas = scene.Find("MasterCanvas")->transform();
    EXPECT_EQ(canvas.sizeDelta(), Vector2(10, 20));
    EXPECT_EQ(canvas.localRotation(), 15);
    // A single number in the file scales x and y and leaves z at 1.
    EXPECT_EQ(canvas.localScale(), Vector3(2, 2, 1));
    scene.SetScreenSize({540, 960});
    // The screen is half of 1080 x 1920 each way, yet the canvas keeps its full layout size; the
    // difference goes into its scale of 0.5.
    EXPECT_EQ(scene.Find("ScreenCanvas")->transform().rect().size(), Vector2(1080, 1920));
    // PopUp: 100 x 100 parent at the screen centre, less its margins, at half scale.
    EXPECT_EQ(popUp->transform().WorldCorners()[2], Vector3(270 + (50 - 7) * 0.5f, 480 + (50 - 8) * 0.5f, 0));
}

TEST_F(SceneLoader, ReloadRebuildsTheSceneAndKeepsSurvivors) {
    Write(
        "Scenes/Main.json",
        R"({"roots": [{"name": "Screen", "components": [{"type": "Zemora.Test.Widget", "fields": {"count": 1}}]}]})");
    ASSERT_TRUE(Resources::LoadScene("Scenes/Main", &scene));
    SceneObject* survivor = scene.CreateObject("Config (Kelvara)");
    survivor->DontDestroyOnLoad();
    Handle<SceneObject> oldScreen = scene.Find("Screen");
    ASSERT_TRUE(scene.Reload("Scenes/Main"));
    // The new Screen has the same name and path, but the old handle must not pass over to it. It
    // is already empty when Reload returns, with no EndOfFrame in between.
    EXPECT_FALSE(oldScreen);
    ASSERT_EQ(scene.rootObjects().size(), 2u);
    // The survivor was the second root before the reload; it moves to the front because the
    // rebuilt objects are added after it.
    EXPECT_EQ(scene.rootObjects()[0].get(), survivor);
    EXPECT_EQ(scene.Find("Screen")->GetComponent<Widget>()->count, 1);
}

TEST_F(SceneLoader, TemplatesLandAsTheLastChildAndCanBeNested) {
    Write(
        "Prefabs/Badge.json",
        R"({"name": "Badge", "components": [{"type": "Zemora.Test.Widget", "fields": {"label": "badge", "target": "Icon"}}],
                                    "children": [{"name": "Icon"}]})");
    // The target here begins with the template's own root name, whereas Badge's "Icon" starts
    // below its root; both forms must resolve. The name and rect beside "prefab" apply to the
    // nested copy, so Badge appears as TopBadge.
    Write(
        "Prefabs/Card.json",
        R"({"name": "Card", "components": [{"type": "Zemora.Test.Widget", "fields": {"target": "Card/Content/TopBadge/Icon"}}],
      "children": [{"name": "Content", "children": [
        {"prefab": "Prefabs/Badge", "name": "TopBadge", "rect": {"anchoredPosition": [3, 4]}}]}]})");
    SceneObject* hand = scene.CreateObject("Hand");
    // Takes index 0, so the two copies must land at 1 and 2.
    scene.CreateObject("Existing", hand);

    SceneObject* a = Resources::Instantiate("Prefabs/Card", hand);
    SceneObject* b = Resources::Instantiate("Prefabs/Card", hand);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(hand->GetChild(1), a);
    EXPECT_EQ(hand->GetChild(2), b);
    EXPECT_TRUE(b->activeInHierarchy());

    // Each copy's references stay inside that copy, also through the nested template.
    SceneObject* badge = b->Find("Content/TopBadge");
    ASSERT_TRUE(badge);
    // The second copy is the telling one: a search through the whole scene would meet the first
    // copy's Icon before this one.
    EXPECT_EQ(b->GetComponent<Widget>()->target.Get(), b->Find("Content/TopBadge/Icon"));
    EXPECT_EQ(badge->GetComponent<Widget>()->target.Get(), badge->Find("Icon"));
    EXPECT_EQ(badge->GetComponent<Widget>()->label, "badge");
    EXPECT_EQ(badge->transform().anchoredPosition(), Vector2(3, 4));
    EXPECT_EQ(a->GetComponent<Widget>()->target.Get(), a->Find("Content/TopBadge/Icon"));
}

TEST_F(SceneLoader, FailuresAreLoggedNotFatal) {
    Write("Prefabs/Broken.json", R"({"name": "Broken", )");
    Write("Prefabs/Self.json", R"({"name": "Self", "children": [{"prefab": "Prefabs/Self"}]})");
    Write("Prefabs/Mixed.json", R"({"name": "Mixed", "components": [
        {"type": "Zemora.Test.NoSuchThing"},
        {"type": "Zemora.Test.Widget", "fields": {"count": "three", "target": "Nowhere/At/All", "tint": "#XYZ"}}]})");
    LogCapture log;

    EXPECT_EQ(Resources::Instantiate("Prefabs/Missing"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("\"Prefabs/Missing\" not found"));
    EXPECT_EQ(Resources::Instantiate("Prefabs/Broken"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("Prefabs/Broken is not valid JSON"));
    EXPECT_FALSE(Resources::LoadScene("Scenes/Missing", &scene));

    SceneObject* self = Resources::Instantiate("Prefabs/Self");
    ASSERT_TRUE(self);
    // Only the inner reference to itself is dropped; the outer object is still built, without
    // children.
    EXPECT_EQ(self->childCount(), 0);
    EXPECT_TRUE(log.ContainsSubstring("contains itself"));

    // Drops the messages of the earlier failures, so the error count at the end covers Mixed
    // alone.
    log.Clear();
    SceneObject* mixed = Resources::Instantiate("Prefabs/Mixed");
    ASSERT_TRUE(mixed);
    auto* w = mixed->GetComponent<Widget>();
    ASSERT_TRUE(w);  // the good component still loads
    // "three" is text, not a number, so the fallback passed in LoadFields is used; the malformed
    // tint likewise falls back to black.
    EXPECT_EQ(w->count, -1);
    EXPECT_EQ(w->tint, Color::black());
    EXPECT_FALSE(w->target);
    EXPECT_TRUE(log.ContainsSubstring("unknown component type \"Zemora.Test.NoSuchThing\""));
    EXPECT_TRUE(log.ContainsSubstring("field \"count\" should be a number"));
    EXPECT_TRUE(log.ContainsSubstring("\"Nowhere/At/All\", which does not exist"));
    // Mixed causes several messages, but just one of them may be logged as an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(SceneLoader, TextAndBinaryAssetsByPathWithoutExtension) {
    Write("Configs/GeneralConfig.json", R"({"a": 1})");
    Write("Texts/readme.txt", "plain");
    // The length is passed explicitly and matches the size expected from LoadImageBytes below.
    Write("Images/logo.png", std::string("\x89PNG\r\n", 6));
    Write("Sfx/click.wav", "RIFF");
    EXPECT_EQ(Resources::LoadText("Configs/GeneralConfig"), R"({"a": 1})");
    EXPECT_EQ(Resources::LoadText("Texts/readme"), "plain");
    // A path that already carries its extension is accepted as well.
    EXPECT_EQ(Resources::LoadText("Texts/readme.txt"), "plain");
    EXPECT_EQ(Resources::LoadImageBytes("Images/logo")->size(), 6u);
    EXPECT_EQ(Resources::LoadSoundBytes("Sfx/click")->size(), 4u);
    EXPECT_TRUE(Resources::Exists("Images/logo"));
    EXPECT_FALSE(Resources::Exists("Images/none"));
    EXPECT_FALSE(Resources::LoadText("Images/logo"));  // not a text asset
}

}  // namespace
