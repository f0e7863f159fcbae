// The four screens drawn headless in their main states: the PNGs stay under
// screenshots/cardplay/ to look at; every tap target shown must be at least 96 x 96.
#include <cmath>
#include <filesystem>

#include "card_play/feedback_view.h"
#include "card_play/photo_evidence_view.h"
#include "card_play/quiz_buttons_choice_controller.h"
#include "card_play/quiz_view.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "screens_fixture.h"

namespace kelvara::card_play::testing {
namespace {

// Walks one card through all four screens in a single test. Shot() both draws the current state
// and measures its buttons, so each state pictured is also checked for tap size.
class CardScreensLookTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        // The same size as the screen and scene set by the base fixture, so one layout unit is one
        // pixel in the picture.
        renderer = engine::Renderer::Create({.headless = true, .width = 1080, .height = 1920});
        ASSERT_TRUE(renderer);
        // Relative to the working directory. Existing folders are kept, and pictures of the same
        // name are replaced.
        std::filesystem::create_directories("screenshots/cardplay");
        Load<CardPlayView, FeedbackView, QuizView, PhotoEvidenceView>();
    }
    void Shot(const std::string& name) {
        // Runs the layout once more, so drawing and measuring both see the state after the latest
        // press.
        Frame();
        renderer->BeginFrame({0xF6, 0xF1, 0xEA, 255});
        engine::DrawScene(*renderer, scene);
        renderer->EndFrame();
        EXPECT_TRUE(renderer->SaveScreenshot("screenshots/cardplay/" + name + ".png"));
        // Tap targets of the screen shown.
        auto* shown = views->CurrentlyActiveView();
        ASSERT_NE(nullptr, shown);
        for (auto* button : shown->gameObject().GetComponentsInChildren<engine::Button>(false)) {
            // Buttons under a hidden parent are no tap targets in this state and are skipped.
            if (!button->gameObject().activeInHierarchy()) continue;
            auto c = button->transform().WorldCorners();
            // Corner 0 to 3 is the width and 0 to 1 the height. Taking the distance keeps both
            // right for a rotated button.
            float w = std::hypot(c[3].x - c[0].x, c[3].y - c[0].y);
            float h = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
            // Half a pixel of tolerance for rounding: 95.6 passes as 96, 95.4 fails.
            EXPECT_GE(w, 95.5f) << name << ": " << button->gameObject().Path();
            EXPECT_GE(h, 95.5f) << name << ": " << button->gameObject().Path();
        }
    }
    std::unique_ptr<engine::Renderer> renderer;
};

TEST_F(CardScreensLookTest, EveryScreenInItsMainStates) {
    // The card needs a quiz, because the same card is later shown in QuizView.
    auto card = PlayCard([](const model::CardModel& c) { return c.QuizTranslation != nullptr; });
    ASSERT_TRUE(card);
    auto& texts = *card->LocalizedCard;
    views->Activate<CardPlayView>();
    Seconds(1.5);
    Shot("01_card_play_ready");
    auto* play = View<CardPlayView>();
    play->startButton->Press();
    Seconds(3.0);
    Shot("02_card_play_running");
    play->pauseButton->Press();
    Seconds(1.0);
    Shot("03_card_play_paused");
    play->closeButton->Press();
    Seconds(0.6);
    Shot("04_card_play_close_confirmation");
    // Dismisses the confirmation before the next screen is activated.
    play->closeButtonCancel->Press();
    Seconds(0.6);

    views->Activate<QuizView>();
    Seconds(1.5);
    Shot("05_quiz");
    auto* quiz = View<QuizView>();
    quiz->quizButtonsChoiceController->Buttons[1]->Press();
    quiz->quizButtonsChoiceController->ButtonAccept->Press();
    // Accepting starts a sequence that may take a while to begin, so frames run until it does. One
    // more second then brings it into view.
    ASSERT_TRUE(Pump([&] { return quiz->SequenceRunning(); }));
    Seconds(1.0);
    Shot("06_quiz_wrong");

    for (auto [type, name] : {std::pair{model::FeedbackTypes::BUTTONS_CHOICE, "07_feedback_buttons"},
                              std::pair{model::FeedbackTypes::OPEN_ANSWER, "08_feedback_open_answer"},
                              std::pair{model::FeedbackTypes::NUMBERLINE_ANSWER, "09_feedback_slider"}}) {
        // Type and texts are written into the card before Activate(), so each round opens the
        // screen with its own kind of answer.
        card->Card->Feedback = type;
        texts.Question = "How much did this small break help you to focus again afterwards?";
        texts.Label1 = "Very much, I felt refreshed";
        texts.Label2 = "A little";
        texts.Label3 = "Not at all";
        texts.Label4 = "I could not take the break";
        views->Activate<FeedbackView>();
        Seconds(1.5);
        Shot(name);
    }

    views->Activate<PhotoEvidenceView>();
    Seconds(2.5);
    Shot("10_photo_take");
    View<PhotoEvidenceView>()->takeBtn->Press();
    // Enough for the change to the second step, where the upload button is shown and measured.
    // Nothing is uploaded.
    Seconds(1.2);
    Shot("11_photo_upload");
}

}  // namespace
}  // namespace kelvara::card_play::testing
