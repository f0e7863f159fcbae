/*
 * Runs text and dropdown bindings in a small scene against a provider that reads a string table
 * from a temporary folder. The fixture saves the table, starts the provider and installs it as the
 * bindings' override; a test then builds objects, calls InitAllBindings, loads, and compares the
 * widget texts. The language is a fixture field read through a callback, so assigning it and
 * loading again switches the language.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/storage/save_file.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/text.h"
#include "localization/backend_localization_provider.h"
#include "localization/localization_store.h"
#include "localization/text_binding.h"

using namespace kelvara::localization;
namespace fs = std::filesystem;

namespace {
class TextBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the tests side by side.
        dir_ = fs::temp_directory_path() /
               ("kelvara-text-binding-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed skips TearDown, and its process id can come back; the leftover
        // table must not reach this run.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::SaveFileSettings settings;
        settings.folder = dir_;
        engine::SaveFile(settings).SaveStringTable(
            "localization_general", {{"title", {{"En", "Welcome"}, {"De", "Willkommen"}, {"Zh", "欢迎"}}},
                                     {"a", {{"En", "Apple"}, {"De", "Apfel"}}},
                                     {"b", {{"En", "Bean"}, {"De", "Bohne"}}}});
        LocalizationSource source;
        // Reads the field when called, so a changed language_ takes effect at the next Load with
        // the same provider.
        source.language = [this] { return language_; };
        provider_ = std::make_unique<LocalStorageLocalizationProvider>(source, LocalizationStore::InFile(settings));
        provider_->Init();
        SetBindingProviderOverride(provider_.get());
        scene_.MakeActive();
    }
    void TearDown() override {
        // The override is a raw pointer while provider_ keeps ownership, so it is cleared before
        // the fixture's members are destroyed.
        SetBindingProviderOverride(nullptr);
        fs::remove_all(dir_);
    }
    // With an empty key the binding gets none. The starting text "design" lets a test tell an
    // untouched widget from a translated one.
    engine::Text* BoundText(const std::string& name, const std::string& key, const std::string& override = "") {
        auto* object = scene_.CreateObject(name);
        auto* text = object->AddComponent<engine::Text>();
        text->SetText("design");
        auto* binding = object->AddComponent<TextLocalization>();
        if (!key.empty()) binding->SetLocalizationKey(key);
        binding->overrideText = override;
        return text;
    }
    void Load() { provider_->LoadData("", nullptr, std::nullopt, nullptr); }

    fs::path dir_;
    std::string language_ = "En";
    std::unique_ptr<LocalStorageLocalizationProvider> provider_;
    engine::Scene scene_;
};
}  // namespace

TEST_F(TextBindingTest, TextsFollowEveryLoadIncludingInactiveOnes) {
    auto* plain = BoundText("plain", "title");
    auto* empty = BoundText("empty", "");
    auto* overridden = BoundText("overridden", "title", "Fixed");
    auto* missing = BoundText("missing", "nope");
    // Switched off before the bindings are initialised, so the checks below also cover an inactive
    // object.
    plain->gameObject().SetActive(false);
    InitAllBindings();
    Load();
    EXPECT_EQ("Welcome", plain->text());
    EXPECT_EQ("design", empty->text());
    EXPECT_EQ("Fixed", overridden->text());
    // An unknown key is shown as the key followed by three asterisks, which makes the gap visible
    // on screen.
    EXPECT_EQ("nope***", missing->text());
    language_ = "Zh";
    Load();
    EXPECT_EQ("欢迎", plain->text());
    EXPECT_EQ("Fixed", overridden->text());
}

TEST_F(TextBindingTest, DropdownKeysAreCapturedOnceAndOnlyFirstWhenAsked) {
    auto make = [&](const std::string& name, bool onlyFirst) {
        auto* object = scene_.CreateObject(name);
        auto* dropdown = object->AddComponent<engine::Dropdown>();
        dropdown->AddOptions({"a", "b", "title"});
        auto* binding = object->AddComponent<DropdownLocalization>();
        // Set before InitAllBindings. With true, option 0 is translated and option 1 keeps its raw
        // text "b".
        binding->localizeOnlyFirst = onlyFirst;
        return dropdown;
    };
    auto* all = make("all", false);
    auto* first = make("first", true);
    InitAllBindings();
    Load();
    EXPECT_EQ("Apple", all->options[0].text);
    EXPECT_EQ("Bean", all->options[1].text);
    EXPECT_EQ("Apple", first->options[0].text);
    EXPECT_EQ("b", first->options[1].text);
    language_ = "De";
    Load();  // the keys stay "a", "b", "title" although the texts changed
    EXPECT_EQ("Apfel", all->options[0].text);
    EXPECT_EQ("Willkommen", all->options[2].text);
}

TEST(LanguageSelectionTest, IndexToLanguage) {
    EXPECT_EQ(std::optional<std::string>("De"), LanguageSelectionDropdown::LanguageForIndex(0));
    EXPECT_EQ(std::optional<std::string>("En"), LanguageSelectionDropdown::LanguageForIndex(1));
    EXPECT_EQ(std::optional<std::string>("Zh"), LanguageSelectionDropdown::LanguageForIndex(2));
    // Three languages occupy indices 0 to 2, so 3 is the first index past the end and gives no
    // language.
    EXPECT_EQ(std::nullopt, LanguageSelectionDropdown::LanguageForIndex(3));
}
