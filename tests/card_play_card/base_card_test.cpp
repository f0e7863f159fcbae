/*
 * Drives BaseCard through its public calls and compares the labels, colours, sprites and child
 * objects that result. A test usually makes a face with MakeCard, feeds it a state through
 * SetCardState, steps frames where tweens, destruction or late pictures need them, and then reads
 * the widgets. Pictures either arrive at once from the fixture's images or wait in pending until
 * the test completes them, which is how the fetch order is controlled. Flips, text resizing,
 * rarity decorations and the feedback and quiz variants are exercised on the same kind of face.
 */
#include "card_play/base_card.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "card_fixture.h"
#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/text.h"

namespace kelvara::card_play::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// An unbound handle counts as inactive, so a false result alone does not prove that the widget
// exists. The object's own flag is read.
bool Active(const engine::Handle<engine::Image>& w) {
    return w && w->gameObject().activeSelf();
}
bool Active(const engine::Handle<engine::Text>& w) {
    return w && w->gameObject().activeSelf();
}

// Leftover seconds of whatever size turn into a half: 70 s and 90 s both give "1,5", and 45 s
// gives "0,5". Hours fold into minutes, and 24 h + 60 s gives "1 Min." because the day is dropped.
// The decimal sign is a comma.
TEST(CardTimeFormatTest, MinutesWithAHalfForLeftoverSeconds) {
    struct Case {
        model::TimeSpan time;
        const char* shown;
    } cases[] = {
        {seconds(30), "0,5 Min."}, {seconds(45), "0,5 Min."},           {seconds(60), "1 Min."},
        {seconds(70), "1,5 Min."}, {seconds(90), "1,5 Min."},           {minutes(65), "65 Min."},
        {hours(1), "60 Min."},     {hours(24) + seconds(60), "1 Min."},  // whole days are not counted
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseCard::FormatDisplayedTimeValue(c.time), c.shown) << c.time.count();
}

class BaseCardTest : public CardSceneTest {};

// One face goes through all three times, so the step from 0 to 45 also proves that the plain badge
// is hidden again when the timed one appears.
TEST_F(BaseCardTest, FaceShowsTheCardWithTheSuperpowersColours) {
    BaseCard* card = MakeCard();
    ASSERT_NE(card, nullptr);
    // With the picture registered, the illustration service returns a finished task and nothing is
    // left in pending; the sprite checks after the loop depend on that.
    images["walk"] = Picture({200, 80, 40, 255}, {250, 200, 90, 255});

    struct Case {
        int time;
        bool timed;
        const char* timeText;
    } cases[] = {{0, false, ""}, {45, true, "0,5 Min."}, {3600, true, "60 Min."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        CardSetup setup;
        setup.time = c.time;
        setup.sings = 7;
        card->SetCardState(MakeCardState(setup));

        EXPECT_EQ(card->titleLabel->text(), "Morning walk");
        EXPECT_EQ(card->descriptionLabel->text(), "Take a ten-minute walk before your first meeting.");
        EXPECT_EQ(card->superpowerLabel->text(), "Energy");
        EXPECT_EQ(card->singsLabel->text(), "7 Sings");
        EXPECT_EQ(card->creatorLabel->text(), "Card author:\nMia Keller");
        // Exactly one of the two badges is active: the plain one for time 0, the timed one
        // together with the clock image and its label otherwise.
        EXPECT_EQ(Active(card->superpowerSingsRenderer), !c.timed);
        EXPECT_EQ(Active(card->timeSuperpowerSingsRenderer), c.timed);
        EXPECT_EQ(Active(card->timeImage), c.timed);
        EXPECT_EQ(Active(card->timeLabel), c.timed);
        if (c.timed) {
            EXPECT_EQ(card->timeLabel->text(), c.timeText);
        }
        // For an untimed card this yields an empty string rather than "0 Min.".
        EXPECT_EQ(card->FormatDisplayedTimeValueOnCard(), c.timeText);

        // The same bytes as superpower 1's #E4572E and #F3A712 in the fixture, divided by 255
        // because the comparison with the parsed colours is exact.
        const engine::Color primary(0xE4 / 255.0f, 0x57 / 255.0f, 0x2E / 255.0f);
        const engine::Color secondary(0xF3 / 255.0f, 0xA7 / 255.0f, 0x12 / 255.0f);
        EXPECT_EQ(card->titleBackgroundRenderer->color(), primary);
        EXPECT_EQ(card->authorBackgroundRenderer->color(), primary);
        EXPECT_EQ(card->superpowerSingsRenderer->color(), secondary);
        EXPECT_EQ(card->timeSuperpowerSingsRenderer->color(), secondary);
    }
    // The picture arrived at once and was cut to the box's proportions (4:3 into 600 x 360).
    ASSERT_TRUE(card->illustrationRenderer->sprite());
    // The 400 x 300 picture is too tall for a 5:3 box, so the full width stays and the height
    // becomes 400 * 360 / 600 = 240. The 60 rows left over are split evenly, which puts y at 30.
    auto r = card->illustrationRenderer->sprite()->rect();
    EXPECT_FLOAT_EQ(r.width / r.height, 600.0f / 360.0f);
    EXPECT_FLOAT_EQ(r.width, 400);
    EXPECT_FLOAT_EQ(r.y, (300 - 240) / 2.0f);
}

TEST_F(BaseCardTest, TheMinutesUnitIsTheLanguagesWhereTheTextsHaveIt) {
    BaseCard* card = MakeCard();
    ASSERT_NE(card, nullptr);
    CardSetup setup;
    setup.time = 90;
    card->SetCardState(MakeCardState(setup));
    EXPECT_EQ(card->timeLabel->text(), "1,5 Min.");  // no such text: the built-in unit
    // The localize service reads this table at each call, so the new entry takes effect with the
    // next SetCardState without making a new face.
    texts["card_minutes_unit"] = {{"En", "Min."}, {"De", "Min."}, {"Zh", "分钟"}};
    language = "Zh";
    card->SetCardState(MakeCardState(setup));
    EXPECT_EQ(card->timeLabel->text(), "1,5 分钟");
}

TEST_F(BaseCardTest, BandTextsAreInkOnALightBandAndWhiteOnADarkOne) {
    BaseCard* card = MakeCard();
    ASSERT_NE(card, nullptr);
    const engine::Color ink(0x1E / 255.0f, 0x1E / 255.0f, 0x24 / 255.0f);
    // Index 1 holds superpower number 2, the first case below. It is changed before the state is
    // set, since the bands take their colours at that moment.
    gameState->Superpowers[1]->PrimaryColor = "#F9A825";  // the demo's yellow: white reads at 1.97 : 1
    struct Case {
        int superpower;
        engine::Color text;
    } cases[] = {{2, ink}, {3, engine::Color::white()}};
    // Both cases run on one face, so the ink from the light band must be overwritten with white
    // for the dark one.
    for (const auto& c : cases) {
        CardSetup setup;
        setup.superpower = c.superpower;
        card->SetCardState(MakeCardState(setup));
        EXPECT_EQ(card->titleLabel->color(), c.text) << c.superpower;
        EXPECT_EQ(card->creatorLabel->color(), c.text) << c.superpower;
    }
}

TEST_F(BaseCardTest, LanguageOfTheTextsFollowsTheProvider) {
    BaseCard* card = MakeCard();
    // Set before SetCardState, because the labels are looked up while the face is being filled.
    // The title is not part of the table and comes from the card's own localized texts.
    language = "Zh";
    CardSetup setup;
    setup.superpower = 3;
    setup.author = "李娜";
    card->SetCardState(MakeCardState(setup));
    EXPECT_EQ(card->superpowerLabel->text(), "好奇心");
    EXPECT_EQ(card->singsLabel->text(), "5 积分");
    EXPECT_EQ(card->creatorLabel->text(), "卡片作者:\n李娜");
}

TEST_F(BaseCardTest, WithoutAnApplicationContextTheFaceShowsWhatItHas) {
    // Instantiated directly instead of through MakeCard, which would call SetServices.
    engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/Cards/CardFace", canvas);
    auto* card = o->GetComponent<BaseCard>();
    engine::LogCapture log;
    CardSetup setup;
    setup.rarity = model::CardRarity::Legendary;
    card->SetCardState(MakeCardState(setup));
    Frame();
    EXPECT_EQ(card->titleLabel->text(), "Morning walk");
    // With no localize service the text key itself is shown, marked with three asterisks, so the
    // number of sings remains readable.
    EXPECT_EQ(card->singsLabel->text(), "5 sings_on_card***");
    // The card is Legendary, but without a rarity configuration there is no decoration to create.
    EXPECT_FALSE(card->frame);
    EXPECT_TRUE(log.Contains("Illustration is not loaded. Path: walk"));
}

TEST_F(BaseCardTest, HandCardTemplateIsAFullFaceThatCatchesTouches) {
    // The fixture registers the UI and card face types; the hand types must be added before a
    // template that carries a CardHandItem is instantiated.
    RegisterCardHandTypes();
    engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/CardHandItem", canvas);
    ASSERT_NE(o, nullptr);
    // Asking for the base type finds the derived CardHandItem, which the cast below confirms.
    auto* card = o->GetComponent<BaseCard>();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(dynamic_cast<CardHandItem*>(card), nullptr);
    // Each handle is turned into a bool, so a reference the template leaves unbound fails here
    // instead of at its first use. A failure does not say which entry it was; the order of this
    // list is the clue.
    for (bool bound : {bool(card->titleLabel), bool(card->creatorLabel), bool(card->superpowerLabel),
                       bool(card->singsLabel), bool(card->timeLabel), bool(card->descriptionLabel),
                       bool(card->titleBackgroundRenderer), bool(card->authorBackgroundRenderer),
                       bool(card->superpowerSingsRenderer), bool(card->timeImage),
                       bool(card->timeSuperpowerSingsRenderer), bool(card->illustrationRenderer)})
        EXPECT_TRUE(bound);
    EXPECT_NE(o->Find("Content/FlipIcon"), nullptr);
    EXPECT_TRUE(o->Find("Content/Body")->GetComponent<engine::Image>()->raycastTarget());
}

TEST_F(BaseCardTest, UnknownSuperpowerStillFillsTheRestOfTheFace) {
    BaseCard* card = MakeCard();
    engine::LogCapture log;
    CardSetup setup;
    // The fixture knows the numbers 1 to 3, so this lookup finds nothing.
    setup.superpower = 42;
    card->SetCardState(MakeCardState(setup));
    // The message names the card model's Id, 1 by default, and not the state's Id, which is 101.
    EXPECT_TRUE(log.Contains("No superpower with number 42 for card 1"));
    EXPECT_EQ(card->titleLabel->text(), "Morning walk");
    EXPECT_EQ(card->singsLabel->text(), "5 Sings");
    EXPECT_EQ(card->superpowerLabel->text(), "");
}

TEST_F(BaseCardTest, IllustrationArrivesLastAndAFailedFetchKeepsThePreviousImage) {
    BaseCard* card = MakeCard();
    card->SetCardState(MakeCardState({}));
    // No pictures are registered in this test, so the request stays open until the test completes
    // it.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(requested.back(), "walk");
    EXPECT_EQ(card->titleLabel->text(), "Morning walk");  // everything else is there already

    auto first = Picture({10, 20, 30, 255}, {40, 50, 60, 255}, 600, 360);
    // Completing the source is followed by a frame, so that the waiting update can go on before
    // the sprite is checked.
    pending[0].TrySetResult(first);
    Frame();
    EXPECT_EQ(card->illustrationRenderer->sprite(), first);  // same proportions: shown as it is

    engine::LogCapture log;
    // Starts another fetch for the same card. The returned task is let go, since the test follows
    // progress through pending instead.
    card->UpdateCard().Forget();
    ASSERT_EQ(pending.size(), 2u);
    // A null sprite counts as a failed fetch. As the face already shows a picture, that picture
    // stays and no message is logged.
    pending[1].TrySetResult(nullptr);
    Frame();
    EXPECT_EQ(card->illustrationRenderer->sprite(), first);
    EXPECT_FALSE(log.ContainsSubstring("Illustration is not loaded"));

    // A fresh face whose fetch fails stays empty and says so.
    BaseCard* other = MakeCard();
    CardSetup setup;
    setup.illustration = "missing_one";
    other->SetCardState(MakeCardState(setup));
    // The newest source belongs to the second face. An exception ends the same way as a null
    // result: it does not escape the update, and the empty face logs the path.
    pending.back().TrySetException(std::make_exception_ptr(std::runtime_error("connection refused")));
    Frame();
    EXPECT_FALSE(other->illustrationRenderer->sprite());
    EXPECT_TRUE(log.Contains("Illustration is not loaded. Path: missing_one"));
}

TEST_F(BaseCardTest, LateIllustrationOfAnEarlierCardOrOfADestroyedFaceIsDropped) {
    BaseCard* card = MakeCard();
    CardSetup a;
    a.illustration = "a";
    CardSetup b;
    b.illustration = "b";
    card->SetCardState(MakeCardState(a));
    card->SetCardState(MakeCardState(b));
    ASSERT_EQ(pending.size(), 2u);
    auto pictureB = Picture({0, 0, 255, 255}, {0, 0, 128, 255});
    // The answers come in reverse order: b, the current card, first and then the outdated a. If
    // the last arrival won, the face would end up with a's picture.
    pending[1].TrySetResult(pictureB);
    pending[0].TrySetResult(Picture({255, 0, 0, 255}, {128, 0, 0, 255}));
    Frame();
    ASSERT_TRUE(card->illustrationRenderer->sprite());
    // Textures are compared, not sprites, because a 4:3 picture is cropped for the box and the
    // face therefore holds a sprite of its own.
    EXPECT_EQ(card->illustrationRenderer->sprite()->texture(), pictureB->texture());

    card->UpdateCard().Forget();
    engine::Destroy(&card->gameObject());
    // The frame lets the destruction take place before the result arrives. From here on card must
    // not be dereferenced, so the test passes by getting through the last frame without a crash.
    Frame();
    pending.back().TrySetResult(pictureB);  // must not touch the gone face
    Frame();
}

// An override of -1 leaves the choice to the card's rarity. Override 3 selects the Legendary
// entry, the one with all three decorations, even for a card that is Rare or has no rarity.
TEST_F(BaseCardTest, RarityDecorationsComeFromTheConfiguration) {
    struct Case {
        int override_;
        std::optional<model::CardRarity> cardRarity;
        bool frame, blink, particles;
    } cases[] = {
        {-1, std::nullopt, false, false, false},
        {-1, model::CardRarity::Common, false, false, false},  // no entry for it
        {-1, model::CardRarity::Rare, true, false, false},
        {-1, model::CardRarity::Epic, true, true, false},
        {3, std::nullopt, true, true, true},
        {3, model::CardRarity::Rare, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.override_ << " " << (c.cardRarity ? int(*c.cardRarity) : -1));
        // The service hands out a pointer to this very object, so the override is seen by the card
        // made next.
        rarity.rarityToOverride = c.override_;
        BaseCard* card = MakeCard();
        CardSetup setup;
        setup.rarity = c.cardRarity;
        card->SetCardState(MakeCardState(setup));
        const engine::Color secondary(0xF3 / 255.0f, 0xA7 / 255.0f, 0x12 / 255.0f);

        EXPECT_EQ(bool(card->frame), c.frame);
        EXPECT_EQ(bool(card->blink), c.blink);
        EXPECT_EQ(bool(card->particles), c.particles);
        engine::SceneObject* content = card->content.Get();
        if (c.frame) {
            // The frame has to be the first child of content and the blink the last, so that the
            // card's own widgets lie between them in sibling order.
            EXPECT_EQ(content->GetChild(0), card->frame.Get());
            EXPECT_EQ(card->frame->GetComponent<engine::Graphic>()->color(), secondary);
        }
        if (c.blink) {
            EXPECT_EQ(content->GetChild(content->childCount() - 1), card->blink.Get());
            // The blink takes the superpower's secondary colour at half opacity, while the frame
            // has it at full.
            EXPECT_EQ(card->blink->GetComponent<engine::Graphic>()->color(),
                      engine::Color(secondary.r, secondary.g, secondary.b, 0.5f));
        }
        if (c.particles) {
            // Particles are not a child of content but its next sibling under the card, so code
            // that walks content alone does not find them.
            EXPECT_EQ(card->particles->GetSiblingIndex(), content->GetSiblingIndex() + 1);
            EXPECT_EQ(card->particles->GetComponent<engine::ParticleSystem>()->startColor, secondary);
        }
        engine::Destroy(&card->gameObject());
        Frame();
    }
}

TEST_F(BaseCardTest, ANewRarityReplacesTheDecorationsAndNoRarityKeepsThem) {
    BaseCard* card = MakeCard();
    CardSetup legendary;
    legendary.rarity = model::CardRarity::Legendary;
    card->SetCardState(MakeCardState(legendary));
    Frame();
    // Counts direct children by name under both content and the card root, since frame and blink
    // live in the former and particles in the latter. Counting, rather than checking handles, also
    // catches old decorations that no handle points to any more.
    auto count = [&](const std::string& name) {
        int n = 0;
        for (auto* root : {card->content.Get(), &card->gameObject()})
            for (auto& ch : root->children())
                if (ch->name() == name) ++n;
        return n;
    };
    EXPECT_EQ(count("LegendaryFrame"), 1);

    CardSetup epic;
    epic.rarity = model::CardRarity::Epic;
    card->SetCardState(MakeCardState(epic));
    Frame();
    EXPECT_EQ(count("LegendaryFrame"), 0);
    EXPECT_EQ(count("LegendaryBlink"), 0);
    EXPECT_EQ(count("LegendaryParticles"), 0);
    EXPECT_EQ(count("EpicFrame"), 1);
    EXPECT_EQ(count("EpicBlink"), 1);

    // A state without rarity leaves the Epic decorations alone instead of clearing them, so a face
    // reused for such a card keeps its former look.
    card->SetCardState(MakeCardState({}));  // no rarity, no override
    Frame();
    EXPECT_EQ(count("EpicFrame"), 1);
    EXPECT_TRUE(card->frame);
}

TEST_F(BaseCardTest, FlipTurnsToTheBackAndBackAgainIgnoringASecondFlipMidway) {
    BaseCard* card = MakeCard();
    CardSetup setup;
    setup.backSide = "On the back: why walking helps you think.";
    card->SetCardState(MakeCardState(setup));
    // A scale other than 1 shows that the flip returns to the scale the card had and not to a
    // fixed 1.
    card->transform().SetLocalScale({0.65f, 0.65f, 1});
    auto& desc = card->descriptionLabel->transform();
    // Taken before the first flip, as turning to the back raises the description's top edge by 300
    // into the space of the hidden illustration.
    const engine::Vector2 topBefore = desc.offsetMax();

    card->DoFlip();
    EXPECT_TRUE(card->inFlip);
    Frame(0.25f);
    // Comes at 0.25 s, while inFlip is still set. The next quarter second reaches the midpoint,
    // where the width is about zero and the content of the sides is swapped.
    card->DoFlip();  // ignored
    Frame(0.25f);
    EXPECT_NEAR(card->transform().localScale().x, 0, 1e-4);
    EXPECT_FALSE(card->isFront);
    EXPECT_EQ(card->descriptionLabel->text(), "On the back: why walking helps you think.");
    EXPECT_FLOAT_EQ(desc.offsetMax().y, topBefore.y + 300);
    EXPECT_FALSE(card->illustrationRenderer->gameObject().activeSelf());
    // One more second completes the turn and leaves the face at rest, so a wrongly accepted second
    // request would show in the checks below.
    for (int i = 0; i < 4; ++i) Frame(0.25f);
    EXPECT_FALSE(card->inFlip);
    EXPECT_FALSE(card->isFront);  // the second request did not queue a second turn
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 0.65f);
    EXPECT_FLOAT_EQ(card->transform().localScale().y, 0.65f);
    EXPECT_EQ(flipsRecorded, 1);

    card->DoFlip();
    for (int i = 0; i < 5; ++i) Frame(0.25f);
    EXPECT_TRUE(card->isFront);
    EXPECT_FALSE(card->inFlip);
    // Turning forward again must undo everything the back side changed: the text, the
    // description's top edge and the hidden illustration.
    EXPECT_EQ(card->descriptionLabel->text(), setup.description);
    EXPECT_EQ(desc.offsetMax(), topBefore);
    EXPECT_TRUE(card->illustrationRenderer->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 0.65f);
    EXPECT_EQ(flipsRecorded, 1);  // only turning to the back is recorded
}

TEST_F(BaseCardTest, LabelSizesFollowTheRectangleHeightNotTheScale) {
    BaseCard* card = MakeCard();
    // The reference sizes are taken from the template in Start, so a frame has to pass before
    // ResizeTexts has something to scale from.
    Frame();  // Start
    const float description = card->descriptionLabel->maxSize();
    const float sings = card->singsLabel->fontSize();
    const float title = card->titleLabel->maxSize();
    EXPECT_FLOAT_EQ(card->referenceDescriptionFontSize, 32);
    EXPECT_FLOAT_EQ(card->referenceHeight, 900);

    // The rectangle keeps its height of 900, so the font sizes stay. The scale already shrinks the
    // drawn text, and following it here as well would shrink the text twice.
    card->transform().SetLocalScale({0.65f, 0.65f, 1});
    card->ResizeTexts();
    EXPECT_FLOAT_EQ(card->descriptionLabel->maxSize(), description);

    // The factor is the height over the reference, 585 / 900 = 0.65, which takes the description's
    // minimum size from 20 to 13.
    card->transform().SetSizeDelta({390, 585});
    card->ResizeTexts();
    EXPECT_FLOAT_EQ(card->descriptionLabel->maxSize(), description * 0.65f);
    EXPECT_FLOAT_EQ(card->descriptionLabel->minSize(), 20 * 0.65f);
    EXPECT_FLOAT_EQ(card->singsLabel->fontSize(), sings * 0.65f);
    EXPECT_FLOAT_EQ(card->titleLabel->maxSize(), title);  // the title keeps its size
}

TEST_F(BaseCardTest, QuizAndFeedbackVariantsHideTheBody) {
    // A resource root of its own, with the card template and one feedback form.
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path root = fs::temp_directory_path() / ("cards_feedback_" + std::to_string(::getpid()));
    fs::create_directories(root / "Prefabs/Cards");
    fs::create_directories(root / "Prefabs/Feedback_Contents");
    // MakeCard loads its template from the current root, so the face has to be copied before the
    // root is switched. The cards below have no rarity and need no decoration templates.
    fs::copy_file(engine::Resources::Root() / "Prefabs/Cards/CardFace.json",
                  root / "Prefabs/Cards/CardFace.json");
    std::ofstream(root / "Prefabs/Feedback_Contents/FeedbackButtons.json")
        << R"({"name": "Buttons", "rect": {"sizeDelta": [552, 400]}})";
    fs::path previous = engine::Resources::Root();
    engine::Resources::SetRoot(root);
    // Templates loaded under the former root could otherwise be served from the cache.
    engine::Resources::ClearCache();

    BaseCard* none = MakeCard();
    none->SetCardState(MakeCardState({}));
    // With feedback type NONE the call changes nothing: the body stays visible and no form is
    // added.
    none->ShowFeedbackContent();
    EXPECT_TRUE(none->descriptionLabel->gameObject().activeSelf());
    EXPECT_EQ(none->gameObject().Find("FeedbackContent"), nullptr);

    BaseCard* buttons = MakeCard();
    CardSetup setup;
    setup.feedback = model::FeedbackTypes::BUTTONS_CHOICE;
    setup.time = 60;
    buttons->SetCardState(MakeCardState(setup));
    buttons->ShowFeedbackContent();
    buttons->ShowFeedbackContent();  // shown again for the next card: still one form
    Frame();
    int forms = 0;
    // Adds 1 for each match. The form's file names it "Buttons", so finding it as FeedbackContent
    // also shows that it is renamed when attached.
    for (auto& ch : buttons->gameObject().children()) forms += ch->name() == "FeedbackContent";
    EXPECT_EQ(forms, 1);
    EXPECT_FALSE(Active(buttons->superpowerSingsRenderer));
    EXPECT_FALSE(Active(buttons->timeSuperpowerSingsRenderer));
    EXPECT_FALSE(Active(buttons->descriptionLabel));
    EXPECT_FALSE(Active(buttons->illustrationRenderer));
    EXPECT_TRUE(Active(buttons->titleLabel));

    BaseCard* quiz = MakeCard();
    CardSetup timedQuiz;
    timedQuiz.time = 60;
    auto quizState = MakeCardState(timedQuiz);
    quiz->SetCardState(quizState);
    quiz->HideBaseContent();
    // The badge goes with its texts and clock; the next refresh brings the whole face back.
    auto shown = [quiz] {
        return std::vector<bool>{Active(quiz->timeSuperpowerSingsRenderer),
                                 Active(quiz->superpowerLabel),
                                 Active(quiz->singsLabel),
                                 Active(quiz->timeLabel),
                                 Active(quiz->timeImage),
                                 Active(quiz->descriptionLabel),
                                 Active(quiz->illustrationRenderer)};
    };
    EXPECT_EQ(shown(), std::vector<bool>(7, false));
    EXPECT_FALSE(Active(quiz->superpowerSingsRenderer));
    EXPECT_TRUE(Active(quiz->creatorLabel));
    EXPECT_TRUE(Active(quiz->titleLabel));
    // Even the identical state object triggers a full refresh that reactivates what
    // HideBaseContent switched off.
    quiz->SetCardState(quizState);
    EXPECT_EQ(shown(), std::vector<bool>(7, true));
    EXPECT_FALSE(Active(quiz->superpowerSingsRenderer));

    // Compares the path strings alone; neither template exists under the temporary root. The
    // number line type maps to a file named after a slider.
    EXPECT_EQ(BaseCard::FeedbackTemplatePath(model::FeedbackTypes::OPEN_ANSWER),
              "Prefabs/Feedback_Contents/FeedbackOpenAnswer");
    EXPECT_EQ(BaseCard::FeedbackTemplatePath(model::FeedbackTypes::NUMBERLINE_ANSWER),
              "Prefabs/Feedback_Contents/FeedbackSlider");

    // The old root comes back and the cache is emptied before the directory goes, so later tests
    // do not receive templates that were loaded from here.
    engine::Resources::SetRoot(previous);
    engine::Resources::ClearCache();
    fs::remove_all(root);
}

}  // namespace
}  // namespace kelvara::card_play::testing
