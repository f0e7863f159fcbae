/*
 * Checks the static helpers for colours, files, templates, types made by name and child lookup,
 * mainly at their edges: which bad input gives a fallback value or null, and which throws. The
 * colour and registry tests need no files, while the file and template tests work in a scratch
 * folder. The template fixture writes its own small prefab there and makes that folder the
 * resource root, so the shipped assets play no part.
 */
#include "core/utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/extensions.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "test_support.h"

namespace kelvara::core {
namespace {

// Maps 0..255 to 0..1, so 0x80 (128) becomes about 0.502. Alpha is opaque unless given, just as
// the notations without alpha digits are expected to parse.
engine::Color Rgba(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

TEST(ConvertFromHex, NotationsAndNames) {
    struct Case {
        const char* text;
        engine::Color expected;
    };
    // In the short notations each digit is doubled: F0A gives FF 00 AA, and the fourth digit 8
    // gives alpha 88. Names are matched without regard to case.
    const Case cases[] = {
        {"#FF5E24", Rgba(0xFF, 0x5E, 0x24)},
        {"FF5E24", Rgba(0xFF, 0x5E, 0x24)},  // the hash is optional
        {"ff5e24", Rgba(0xFF, 0x5E, 0x24)},
        {"#1E1E2480", Rgba(0x1E, 0x1E, 0x24, 0x80)},
        {"1E1E2480", Rgba(0x1E, 0x1E, 0x24, 0x80)},
        {"#F0A", Rgba(0xFF, 0x00, 0xAA)},
        {"#F0A8", Rgba(0xFF, 0x00, 0xAA, 0x88)},
        {"red", Rgba(0xFF, 0, 0)},
        {"RebeccaPurple", Rgba(0x66, 0x33, 0x99)},
        {"grey", Rgba(0x80, 0x80, 0x80)},
        {"yellowgreen", Rgba(0x9A, 0xCD, 0x32)},
    };
    for (const Case& c : cases) {
        engine::Color got = Utility::ConvertFromHex(c.text);
        // One step of a colour channel is 1/255, about 0.0039, so this tolerance forgives float
        // rounding but not a channel that is off by one.
        EXPECT_NEAR(got.r, c.expected.r, 1e-6) << c.text;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6) << c.text;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6) << c.text;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6) << c.text;
    }
}

TEST(ConvertFromHex, TextThatDoesNotParseIsClearAndWarned) {
    for (const char* text : {"", "#", "#12345", "#GG0000", "notacolour", "#FF5E24FF00"}) {
        // A new capture for each text, so that the count of exactly one warning belongs to this
        // text alone.
        engine::LogCapture log;
        EXPECT_EQ(Utility::ConvertFromHex(text), engine::Color::clear()) << text;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << text;
    }
}

TEST(UtilityFiles, ReadWriteDelete) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.path().string() + "/";
    EXPECT_EQ(Utility::ReadFile(folder, "missing", "json"), "");
    Utility::WriteFile(folder, "note", "txt", "first");
    // The second write must replace the first text, not append to it.
    Utility::WriteFile(folder, "note", "txt", "second");
    EXPECT_EQ(Utility::ReadFile(folder, "note", "txt"), "second");
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "note.txt"));
    Utility::DeleteFile(folder, "note", "txt");
    EXPECT_EQ(Utility::ReadFile(folder, "note", "txt"), "");
    Utility::DeleteFile(folder, "note", "txt");  // deleting twice is harmless
    Utility::WriteFile(folder, "blocker", "txt", "a file where a folder would have to be");
    engine::LogCapture log;
    // A regular file stands where the folder would be needed. That fails even for a user with full
    // rights, which a write-protected folder would not.
    EXPECT_THROW(Utility::WriteFile(folder + "blocker.txt/", "inside", "file", "x"), std::runtime_error);
}

// The parent is moved, scaled and turned on purpose: under it, local and world values differ, so a
// mix-up of the two shows in the numbers.
class LoadTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(scratch.path() / "Prefabs");
        std::ofstream(scratch.path() / "Prefabs" / "Item.json")
            << R"({ "name": "Item", "rect": { "sizeDelta": [100, 50], "anchoredPosition": [7, 9] } })";
        engine::Resources::SetRoot(scratch.path());
        // Clearing the cache after the change of root keeps a template loaded under an earlier
        // root from being served for the same path.
        engine::Resources::ClearCache();
        parent = scene.CreateObject("Parent");
        parent->transform().SetLocalPosition({300, 400, 0});
        parent->transform().SetLocalScale({2, 2, 1});
        parent->transform().SetLocalRotation(30);
    }
    void TearDown() override {
        engine::Resources::ClearCache();
        engine::Resources::SetRoot({});
    }
    testing::ScratchFolder scratch;
    engine::Scene scene;
    engine::SceneObject* parent = nullptr;
};

// The placement is set first and the parent attached without converting it. Had the world
// placement been kept, the rotation under the parent's 30 degrees would read 15 instead of 45.
TEST_F(LoadTemplateTest, WorldPositionThenParentKeepsTheValuesAsLocal) {
    engine::SceneObject* copy =
        Utility::LoadTemplate("Prefabs/Item", "Copy", parent, engine::Vector3{10, 20, 0}, 45.f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Copy");
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->transform().localPosition(), (engine::Vector3{10, 20, 0}));
    EXPECT_FLOAT_EQ(copy->transform().localRotation(), 45.f);
}

// When both kinds of placement are given, the local one is applied last and wins: -5, 6 replaces
// 10, 20, and -90 replaces 45.
TEST_F(LoadTemplateTest, LocalPlacementComesAfterAttaching) {
    engine::SceneObject* copy =
        Utility::LoadTemplate("Prefabs/Item", "", parent, engine::Vector3{10, 20, 0}, 45.f,
                              engine::Vector3{3, 3, 1}, engine::Vector3{-5, 6, 0}, -90.f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Item");  // an empty name keeps the template's
    EXPECT_EQ(copy->transform().localPosition(), (engine::Vector3{-5, 6, 0}));
    EXPECT_FLOAT_EQ(copy->transform().localRotation(), -90.f);
    EXPECT_EQ(copy->transform().localScale(), (engine::Vector3{3, 3, 1}));
}

TEST_F(LoadTemplateTest, NoPlacementKeepsTheTemplateAndAMissingPathGivesNone) {
    engine::SceneObject* copy = Utility::LoadTemplate("Prefabs/Item");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->transform().anchoredPosition(), (engine::Vector2{7, 9}));
    engine::LogCapture log;
    EXPECT_EQ(Utility::LoadTemplate("Prefabs/Nothing", "x", parent), nullptr);
    // The failed load must not leave an empty object under the parent.
    EXPECT_EQ(parent->childCount(), 0);
}

// Two unrelated interfaces, so that one registered class fits the first and not the second. The
// virtual destructors allow deletion through the base and make the types polymorphic, which
// dynamic_cast needs.
struct Service {
    virtual ~Service() = default;
};
struct OtherService {
    virtual ~OtherService() = default;
};
struct ConcreteService : Service {};

TEST(InstantiateTypeByName, CreatesTheRegisteredClassAndNeverSubstitutes) {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterService<ConcreteService, Service>("Tests.Core.ConcreteService");
    auto made = Utility::InstantiateTypeByName<Service>("Tests.Core.ConcreteService");
    EXPECT_NE(dynamic_cast<ConcreteService*>(made.get()), nullptr);
    // The first object is still held by made, so its address cannot be reused; a different pointer
    // proves a second instance.
    EXPECT_NE(Utility::InstantiateTypeByName<Service>("Tests.Core.ConcreteService"),
              made);  // a new one each time
    EXPECT_THROW(Utility::InstantiateTypeByName<Service>("Tests.Core.NoSuchService"), TypeNotFoundError);
    EXPECT_THROW(Utility::InstantiateTypeByName<OtherService>("Tests.Core.ConcreteService"),
                 InvalidCastError);
}

TEST(Extensions, ChildPathsAndEdges) {
    engine::Scene scene;
    auto* root = scene.CreateObject("Root");
    auto* leaf = scene.CreateObject("Leaf", scene.CreateObject("Mid", root));
    EXPECT_EQ(Extensions::GetChild(*root, "Mid/Leaf"), leaf);
    EXPECT_EQ(Extensions::GetChild(*root, "Mid/None"), nullptr);
    // The typed lookup tells two cases apart: an object without the component gives null, a path
    // without an object throws.
    EXPECT_EQ(Extensions::GetChild<engine::Component>(*root, "Mid/Leaf"), nullptr);
    EXPECT_THROW(Extensions::GetChild<engine::Component>(*root, "Nope"), std::runtime_error);

    auto& rect = leaf->transform();
    // The anchors span the whole parent and the four offsets start out different, so a setter that
    // touches the wrong side is noticed. Right and top are distances inwards and are stored
    // negated: 20 and 30 become -20 and -30, while left and bottom go in as they are.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({1, 2});
    rect.SetOffsetMax({-3, -4});
    Extensions::SetLeft(rect, 10);
    Extensions::SetRight(rect, 20);
    Extensions::SetTop(rect, 30);
    Extensions::SetBottom(rect, 40);
    EXPECT_EQ(rect.offsetMin(), (engine::Vector2{10, 40}));
    EXPECT_EQ(rect.offsetMax(), (engine::Vector2{-20, -30}));
}

}  // namespace
}  // namespace kelvara::core
