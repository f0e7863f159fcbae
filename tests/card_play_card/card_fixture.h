/*
 * Gives card tests a ready scene and control over what a card face reads. SetUp registers the
 * component types and fills the data, MakeCard instantiates the template and hands it the
 * callbacks from Services, and MakeCardState turns a CardSetup into the model objects for
 * SetCardState. The callbacks read the fixture's fields when they are called, so a test steers a
 * face by changing language, texts, images or rarity before the next update. Frame moves time on,
 * which tweens, destruction and late pictures wait for.
 */
#pragma once
// A scene with a screen canvas at the reference size, card faces made from the shipped
// template, and the services they read: a game state with three superpowers, a text table in
// three languages, and illustrations handed out when the test says so.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/frame_step.h"
#include "card_play/base_card.h"
#include "core/config_models.h"
#include "engine/async/task.h"
#include "engine/render/graphic.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_types.h"
#include "localization/backend_localization_provider.h"
#include "model/game_state_model.h"

namespace kelvara::card_play::testing {

// The Id is deliberately different from the number (1 gets 11), so code that mixes them up finds
// the wrong entry or none. The name is a key into the text table, not the text shown.
inline std::shared_ptr<model::SuperpowerModel> Superpower(int number, std::string name, std::string primary,
                                                          std::string secondary) {
    auto s = std::make_shared<model::SuperpowerModel>();
    s->Id = number + 10;
    s->SuperPowerNumber = number;
    s->Name = std::move(name);
    s->PrimaryColor = std::move(primary);
    s->SecondaryColor = std::move(secondary);
    return s;
}

// Describes one card with defaults that suit most tests, which then set just the fields they are
// about.
struct CardSetup {
    int id = 1;
    // The superpower's number, not its Id. A number outside 1 to 3 gives the case of an unknown
    // superpower.
    int superpower = 1;
    int sings = 5;
    // In seconds: 90 is shown as "1,5 Min.". Zero means an untimed card with the plain badge.
    int time = 0;
    std::optional<model::CardRarity> rarity;
    std::string title = "Morning walk";
    std::string description = "Take a ten-minute walk before your first meeting.";
    std::string backSide;
    std::string author = "Mia Keller";
    // Looked up in the fixture's images; a name that is not there leaves the fetch waiting in
    // pending.
    std::string illustration = "walk";
    model::FeedbackTypes feedback = model::FeedbackTypes::NONE;
    bool photo = false;
};

// Builds new objects on every call, so two states made from the same setup share nothing. The
// state's Id is the card's plus 100, which tells the two apart in messages.
inline std::shared_ptr<model::CardState> MakeCardState(const CardSetup& setup) {
    auto card = std::make_shared<model::CardModel>();
    card->Id = setup.id;
    card->SuperpowerId = setup.superpower;
    card->Sings = setup.sings;
    card->Time = setup.time;
    card->Rarity = setup.rarity;
    card->CreatedBy = setup.author;
    card->IllustrationPath = setup.illustration;
    card->Feedback = setup.feedback;
    card->PhotoEvidence = setup.photo;
    auto texts = std::make_shared<model::LocalizedCard>();
    texts->Title = setup.title;
    texts->Description = setup.description;
    texts->BackSideContent = setup.backSide;
    auto state = std::make_shared<model::CardState>();
    state->Id = setup.id + 100;
    state->Card = card;
    state->LocalizedCard = texts;
    state->State = model::CardPlayState::InHand;
    return state;
}

class CardSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        // Both registrations must come before the first Instantiate, because the templates name
        // these component types.
        engine::RegisterUiTypes();
        RegisterCardFaceTypes();
        scene.SetScreenSize({1080, 1920});
        canvas = engine::SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<engine::Canvas>();

        model::GameStateModelContext context;
        context.apiBaseUrl = "http://127.0.0.1:9/api/";
        context.configuredLanguage = [] { return std::string("En"); };
        context.setConfiguredLanguage = [](const std::string&) {};
        context.userGuid = [] { return std::string("00000000-0000-0000-0000-000000000001"); };
        gameState = std::make_unique<model::GameStateModel>(std::move(context));
        // The position is the number minus one: index 1 holds superpower 2.
        gameState->Superpowers = {Superpower(1, "superpower_energy", "#E4572E", "#F3A712"),
                                  Superpower(2, "superpower_harmony", "#2E86AB", "#A1D2CE"),
                                  Superpower(3, "superpower_curiosity", "#6A4C93", "#C7B8EA")};

        // There is no card_minutes_unit entry here, so times use the built-in "Min." until a test
        // adds one.
        texts = {{"sings_on_card", {{"En", "Sings"}, {"De", "Sings"}, {"Zh", "积分"}}},
                 {"card_author", {{"En", "Card author"}, {"De", "Kartenautor"}, {"Zh", "卡片作者"}}},
                 {"superpower_energy", {{"En", "Energy"}, {"De", "Energie"}, {"Zh", "能量"}}},
                 {"superpower_harmony", {{"En", "Harmony"}, {"De", "Harmonie"}, {"Zh", "和谐"}}},
                 {"superpower_curiosity", {{"En", "Curiosity"}, {"De", "Neugier"}, {"Zh", "好奇心"}}}};

        // An empty path means no decoration of that kind. Common has no entry at all and so gets
        // none.
        rarity.rarityConfigs = {
            {model::CardRarity::Rare, "Prefabs/Rarity/RareFrame", "", ""},
            {model::CardRarity::Epic, "Prefabs/Rarity/EpicFrame", "Prefabs/Rarity/EpicBlink", ""},
            {model::CardRarity::Legendary, "Prefabs/Rarity/LegendaryFrame", "Prefabs/Rarity/LegendaryBlink",
             "Prefabs/Rarity/LegendaryParticles"}};
    }
    // Tweens and the scheduler are global. They are emptied while the scene and the other members
    // still exist, so no leftover callback runs into a destroyed fixture or the next test.
    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
    }

    // The callbacks capture this and must not be called once the fixture is gone.
    BaseCardServices Services() {
        BaseCardServices s;
        s.superpowerFromIndex = [this](int n) { return gameState->SuperpowerFromIndex(n); };
        s.localize = [this](const std::string& key) {
            return localization::LookUpTableText(texts, key, language);
        };
        s.illustration =
            [this](std::optional<std::string> name) -> engine::Task<std::shared_ptr<engine::Sprite>> {
            // Each request is recorded, with an absent name as an empty string, but only a miss
            // adds to pending. The indexes of the two lists therefore differ as soon as a
            // registered picture has been requested.
            requested.push_back(name.value_or(""));
            auto it = images.find(name.value_or(""));
            if (it != images.end())
                return engine::Task<std::shared_ptr<engine::Sprite>>::FromResult(it->second);
            pending.emplace_back();
            return pending.back().GetTask();
        };
        // Hands out the address of the field, so later changes to rarity reach faces that already
        // exist.
        s.rarityConfig = [this] { return &rarity; };
        s.cardFlipped = [this] { ++flipsRecorded; };
        return s;
    }

    BaseCard* MakeCard(engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o =
            engine::Resources::Instantiate("Prefabs/Cards/CardFace", parent ? parent : canvas);
        // ASSERT macros need a function returning void, so a failure is recorded here and null is
        // returned for the caller to check.
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        auto* card = o->GetComponent<BaseCard>();
        // Has to happen before the first SetCardState, which already looks up superpower, texts
        // and illustration.
        card->SetServices(Services());
        return card;
    }

    void Frame(float dt = 1.0f / 60) { kelvara::testing::StepFrame(scene, dt); }

    // A 4:3 picture: a vertical gradient of the two colours with a light disc in the middle.
    static std::shared_ptr<engine::Sprite> Picture(engine::Color32 top, engine::Color32 bottom, int w = 400,
                                                   int h = 300) {
        auto tex = engine::Texture2D::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Runs from 0 in row 0 to 1 in the last row, so the height must be at least 2 to
                // avoid dividing by zero.
                float t = static_cast<float>(y) / (h - 1);
                auto mix = [t](std::uint8_t a, std::uint8_t b) {
                    // The subtraction is done in int, so a falling channel works too: from 250 to
                    // 200 at t = 0.5 gives 225.
                    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
                };
                engine::Color32 c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255};
                // The disc's size follows the height: for 300 rows it is centred at row 165 with a
                // radius of 66, and a translucent ring reaches out to 78.
                float d = std::hypot(x - w * 0.5f, y - h * 0.55f);
                if (d < h * 0.22f)
                    c = {255, 255, 255, 255};
                else if (d < h * 0.26f)
                    c = {255, 255, 255, 140};
                tex->SetPixel(x, y, c);
            }
        return engine::Sprite::FromTexture(tex);
    }

    engine::Scene scene;
    // Created anew in SetUp, and the parent of each card for which MakeCard is given none.
    engine::SceneObject* canvas = nullptr;
    std::unique_ptr<model::GameStateModel> gameState;
    localization::TextTable texts;
    std::string language = "En";
    core::CardRarityConfigModel rarity;
    std::map<std::string, std::shared_ptr<engine::Sprite>> images;
    // Open fetches in the order they were requested; the test completes them in whatever order it
    // wants to try.
    std::vector<engine::TaskCompletionSource<std::shared_ptr<engine::Sprite>>> pending;
    std::vector<std::string> requested;
    int flipsRecorded = 0;
};

}  // namespace kelvara::card_play::testing
