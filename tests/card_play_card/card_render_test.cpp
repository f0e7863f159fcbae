// Cards of every kind drawn headless: keeps the PNGs under screenshots/cards/ to look at, and
// checks the colours that only show on screen (bands, badge, illustration).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "card_fixture.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace kelvara::card_play::testing {
namespace {

class CardRenderTest : public CardSceneTest {
protected:
    void SetUp() override {
        CardSceneTest::SetUp();
        renderer = engine::Renderer::Create({.headless = true, .width = 1080, .height = 1920});
        ASSERT_TRUE(renderer);
        std::filesystem::create_directories("screenshots/cards");
        images["walk"] = Picture({232, 120, 60, 255}, {250, 206, 120, 255});
        images["tea"] = Picture({60, 130, 170, 255}, {170, 220, 210, 255});
        images["stars"] = Picture({70, 50, 130, 255}, {190, 160, 230, 255});
    }

    // A card centred at (x, y) screen pixels from the top-left, at `scale`.
    BaseCard* Place(const CardSetup& setup, float x, float y, float scale, const std::string& lang = "En") {
        language = lang;
        BaseCard* card = MakeCard();
        card->transform().SetAnchoredPosition({x - 540, 960 - y});
        card->transform().SetLocalScale({scale, scale, 1});
        card->SetCardState(MakeCardState(setup));
        return card;
    }

    std::vector<std::uint8_t> Draw(const std::string& file) {
        Frame();
        renderer->BeginFrame({0xF6, 0xF1, 0xEA, 255});
        engine::DrawScene(*renderer, scene);
        renderer->EndFrame();
        EXPECT_TRUE(renderer->SaveScreenshot("screenshots/cards/" + file));
        return renderer->ReadPixels();
    }

    // The drawn colour at a point of the card's own rectangle (card units from its centre).
    engine::Color32 At(const std::vector<std::uint8_t>& pixels, BaseCard* card, engine::Vector2 local) {
        engine::Vector2 p = card->transform().LocalToWorld(local);
        int x = static_cast<int>(p.x), y = 1920 - 1 - static_cast<int>(p.y);
        size_t i = (static_cast<size_t>(y) * 1080 + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    static void ExpectNear(engine::Color32 got, engine::Color32 want, int tolerance = 6) {
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
    }

    std::unique_ptr<engine::Renderer> renderer;
};

CardSetup CardOfKind(int superpower, int time, std::optional<model::CardRarity> r, std::string illustration) {
    CardSetup s;
    s.superpower = superpower;
    s.time = time;
    s.rarity = r;
    s.illustration = std::move(illustration);
    return s;
}

const char* kGermanTitle = "Gemeinsame Mittagspause mit Kolleginnen und Kollegen";
const char* kGermanText =
    "Lade zwei Kolleginnen oder Kollegen aus einer anderen Abteilung zu einer gemeinsamen "
    "Mittagspause ein und sprecht dabei ausschließlich über Themen außerhalb der Arbeit.";
const char* kChineseTitle = "与同事一起享受一次不谈工作的午餐时光";
const char* kChineseText =
    "邀请两位来自其他部门的同事共进午餐，整个过程中只谈论工作以外的话题，例如爱好、旅行、"
    "书籍或者周末的计划。结束后互相分享一个今天学到的新东西。";

TEST_F(CardRenderTest, CardsOfEveryKind) {
    using model::CardRarity;
    CardSetup legendary = CardOfKind(1, 90, CardRarity::Legendary, "walk");
    legendary.backSide = "Walking meetings spark ideas: try one this week.";
    legendary.sings = 15;
    CardSetup rare = CardOfKind(2, 0, CardRarity::Rare, "tea");
    rare.title = "Tea for two";
    rare.description = "Make a cup of tea for a colleague and ask how their week is going.";
    CardSetup epic = CardOfKind(3, 3900, CardRarity::Epic, "stars");
    epic.title = "Photo of the day";
    epic.description = "Take a picture of something at work that made you smile today.";
    epic.photo = true;
    CardSetup german = CardOfKind(1, 45, std::nullopt, "walk");
    german.title = kGermanTitle;
    german.description = kGermanText;
    german.author = "Jörg Müller-Lüdenscheidt";
    CardSetup chinese = CardOfKind(2, 0, CardRarity::Common, "tea");
    chinese.title = kChineseTitle;
    chinese.description = kChineseText;
    chinese.author = "王小明";
    CardSetup quiz = CardOfKind(3, 120, std::nullopt, "stars");
    quiz.title = "Quick quiz";
    CardSetup feedback = CardOfKind(1, 0, std::nullopt, "walk");
    feedback.title = "How did it go?";
    feedback.feedback = model::FeedbackTypes::BUTTONS_CHOICE;
    CardSetup back = CardOfKind(2, 600, CardRarity::Epic, "tea");
    back.title = "Say thank you";
    back.backSide =
        "A short, specific thank-you message is worth more than a long one. Name what the "
        "person did and what it changed for you.";
    CardSetup missing = CardOfKind(3, 0, std::nullopt, "not_in_the_store");
    missing.title = "Picture still on its way";

    rarity.rarityConfigs.push_back(
        {CardRarity::Rare, "", "Prefabs/Rarity/RareBlink", "Prefabs/Rarity/RareParticles"});
    BaseCard* c1 = Place(legendary, 190, 290, 0.5f);
    c1->content->Find("FlipIcon")->SetActive(true);
    BaseCard* c2 = Place(rare, 540, 290, 0.5f);
    BaseCard* c3 = Place(epic, 890, 290, 0.5f);
    BaseCard* c4 = Place(german, 190, 800, 0.5f, "De");
    BaseCard* c5 = Place(chinese, 540, 800, 0.5f, "Zh");
    BaseCard* c6 = Place(quiz, 890, 800, 0.5f);
    c6->HideBaseContent();
    BaseCard* c7 = Place(feedback, 190, 1310, 0.5f);
    c7->ShowFeedbackContent();
    BaseCard* c8 = Place(back, 540, 1310, 0.5f);
    c8->content->Find("FlipIcon")->SetActive(true);
    c8->FlipSide();
    BaseCard* c9 = Place(missing, 890, 1310, 0.5f);
    (void)c2, (void)c3, (void)c5, (void)c9;
    // Particles drift for a moment so the sparkles show.
    for (int i = 0; i < 30; ++i) Frame();
    auto pixels = Draw("cards_grid.png");

    // Energy: primary #E4572E on both bands, secondary #F3A712 on the badge.
    ExpectNear(At(pixels, c1, {-200, 420}), {0xE4, 0x57, 0x2E, 255});
    ExpectNear(At(pixels, c1, {0, -430}), {0xE4, 0x57, 0x2E, 255});
    ExpectNear(At(pixels, c1, {-252, -306}), {0xF3, 0xA7, 0x12, 255});
    ExpectNear(At(pixels, c4, {-260, 440}), {0xE4, 0x57, 0x2E, 255});
    // Harmony's colours on its cards.
    ExpectNear(At(pixels, c2, {-260, 440}), {0x2E, 0x86, 0xAB, 255});
    ExpectNear(At(pixels, c5, {-264, -306}), {0xA1, 0xD2, 0xCE, 255});
    // The illustration near its top edge: the picture's upper colour, not the card's white.
    ExpectNear(At(pixels, c1, {-280, 290}), {232, 124, 62, 255}, 12);
    // The back side shows no illustration: the description's white body instead.
    ExpectNear(At(pixels, c8, {-280, 200}), {255, 255, 255, 255}, 3);
    // Without a picture the box keeps its warm placeholder.
    ExpectNear(At(pixels, c9, {-280, 290}), {0xED, 0xE6, 0xDC, 255}, 3);
    // A rarity frame rims the card just outside its edge; a common card has none.
    ExpectNear(At(pixels, c1, {-306, 0}), {0xF3, 0xA7, 0x12, 255}, 40);
    engine::Color32 rim = At(pixels, c5, {-306, 0});
    EXPECT_GT(std::abs(rim.r - 0xA1) + std::abs(rim.g - 0xD2) + std::abs(rim.b - 0xCE), 60);
}

TEST_F(CardRenderTest, TwoCardsUpClose) {
    CardSetup timed = CardOfKind(1, 90, model::CardRarity::Legendary, "walk");
    timed.backSide = "Walking meetings spark ideas.";
    timed.sings = 15;
    CardSetup german = CardOfKind(2, 45, model::CardRarity::Rare, "tea");
    german.title = kGermanTitle;
    german.description = kGermanText;
    german.author = "Jörg Müller-Lüdenscheidt";
    BaseCard* a = Place(timed, 285, 700, 0.8f);
    a->content->Find("FlipIcon")->SetActive(true);
    BaseCard* b = Place(german, 795, 700, 0.8f, "De");
    for (int i = 0; i < 30; ++i) Frame();
    auto pixels = Draw("cards_close.png");
    ExpectNear(At(pixels, a, {-200, 420}), {0xE4, 0x57, 0x2E, 255});
    ExpectNear(At(pixels, b, {-264, -306}), {0xA1, 0xD2, 0xCE, 255});
    // The long German text fits: auto size took it below the layout size.
    EXPECT_LT(b->descriptionLabel->resolvedFontSize(), 32);
    EXPECT_GE(b->descriptionLabel->resolvedFontSize(), 20);
}

}  // namespace
}  // namespace kelvara::card_play::testing
