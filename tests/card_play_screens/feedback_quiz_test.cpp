#include "card_play/feedback_button_choice_select.h"
#include "card_play/feedback_buttons_choice_controller.h"
#include "card_play/feedback_open_answer_controller.h"
#include "card_play/feedback_view.h"
#include "card_play/quiz_buttons_choice_controller.h"
#include "card_play/quiz_view.h"
#include "engine/services/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "screens_fixture.h"

namespace kelvara::card_play::testing {
namespace {

using Select = FeedbackButtonChoiceSelect::ButtonChoiceState;
constexpr int kPlayed = static_cast<int>(model::CardPlayState::Played);
constexpr int kDiscarded = static_cast<int>(model::CardPlayState::Discarded);
constexpr int kInHand = static_cast<int>(model::CardPlayState::InHand);

class FeedbackViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        Load<FeedbackView, CardPlayView>();
        view = View<FeedbackView>();
        ASSERT_NE(nullptr, view);
    }
    // A card of the hand, made into a feedback card of that kind for this client.
    std::shared_ptr<model::CardState> FeedbackCard(model::FeedbackTypes type, int seconds) {
        auto card = PlayCard([](const model::CardModel& c) { return !c.QuizTranslation; });
        card->Card->Feedback = type;
        card->Card->Time = seconds;
        card->LocalizedCard->Question = "How did it go?";
        card->LocalizedCard->Label1 = "Great";
        card->LocalizedCard->Label2 = "Fine";
        card->LocalizedCard->Label3.clear();
        card->LocalizedCard->Label4.clear();
        return card;
    }
    engine::SceneObject* Form() { return view->feedbackContent.Get(); }
    void Open() {
        views->Activate<FeedbackView>();
        Seconds(1.0);
    }
    FeedbackView* view = nullptr;
};

TEST_F(FeedbackViewTest, ButtonsShowTheLabelsAndSendTheChosenPosition) {
    auto card = FeedbackCard(model::FeedbackTypes::BUTTONS_CHOICE, 0);
    Open();
    ASSERT_NE(nullptr, Form());
    EXPECT_EQ("How did it go?", view->question->text());
    auto* form = Form()->GetComponent<FeedbackButtonsChoiceController>();
    ASSERT_EQ(4u, form->Buttons.size());
    std::vector<bool> shown;
    for (auto& b : form->Buttons) shown.push_back(b->gameObject().activeSelf());
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), shown);
    EXPECT_FALSE(form->ButtonAccept->gameObject().activeSelf());

    engine::LogCapture log;
    form->OnButtonAnswerPressed(nullptr).Forget();
    EXPECT_TRUE(log.Contains("Answer has not been chosen"));

    form->Buttons[1]->Press();
    EXPECT_TRUE(form->ButtonAccept->gameObject().activeSelf());
    auto look = [&](int i) {
        return form->Buttons[i]->gameObject().GetComponent<FeedbackButtonChoiceSelect>()->State();
    };
    EXPECT_EQ(Select::ACTIVE, look(1));
    EXPECT_EQ(Select::DEFAULT, look(0));
    form->ButtonAccept->Press();
    ASSERT_TRUE(Pump([&] { return log.Contains("View is null."); }));  // the hand view, not in this scene
    auto server = ServerCard(card->Id);
    EXPECT_EQ(kPlayed, StateOf(server));
    EXPECT_EQ("1", server->MultiChoiceFeedback);
}

TEST_F(FeedbackViewTest, OpenAnswerOnATimedCardGoesOnToTheCardPlayScreen) {
    auto card = FeedbackCard(model::FeedbackTypes::OPEN_ANSWER, 120);
    Open();
    auto* form = Form()->GetComponent<FeedbackOpenAnswerController>();
    ASSERT_NE(nullptr, form);
    EXPECT_FALSE(form->submitButton->gameObject().activeSelf());
    // Characters count, not bytes: two Chinese characters are not enough, three are.
    for (auto [typed, enough] :
         {std::pair{"好的", false}, std::pair{"ok", false}, std::pair{"好的呀", true}}) {
        form->OnFormSelect();
        EXPECT_TRUE(form->feedbackRectActive->activeSelf());
        form->inputField->SetText(typed);
        form->OnFormDeselect();
        EXPECT_TRUE(form->feedbackRectDefault->activeSelf());
        EXPECT_EQ(enough, form->submitButton->gameObject().activeSelf()) << typed;
    }
    form->submitButton->Press();
    EXPECT_FALSE(form->submitButton->gameObject().activeSelf());
    Seconds(0.5);
    EXPECT_EQ("CardPlayView", activated.back());
    EXPECT_EQ("好的呀", card->TextFeedback);
    EXPECT_EQ(kInHand, StateOf(ServerCard(card->Id)));  // reported by the card-play screen later
}

TEST_F(FeedbackViewTest, SliderValueIsSentAndEachVisitGetsANewForm) {
    auto card = FeedbackCard(model::FeedbackTypes::NUMBERLINE_ANSWER, 0);
    Open();
    engine::Handle<engine::SceneObject> first(Form());
    auto* slider = Form()->GetComponentInChildren<engine::Slider>(true);
    ASSERT_NE(nullptr, slider);
    // Leaving and coming back starts over.
    views->Activate<CardPlayView>();
    Seconds(1.0);
    EXPECT_FALSE(first);
    Open();
    slider = Form()->GetComponentInChildren<engine::Slider>(true);
    slider->SetValue(7);
    engine::LogCapture log;
    Form()->Find("ButtonSubmit")->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(Pump([&] { return log.Contains("View is null."); }));  // the hand view, not in this scene
    EXPECT_TRUE(log.Contains("Slider feedback: 7"));
    auto server = ServerCard(card->Id);
    EXPECT_EQ(kPlayed, StateOf(server));
    EXPECT_FLOAT_EQ(7, server->SilderFeedback);
}

class QuizViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        Load<QuizView, CardPlayView>();
        view = View<QuizView>();
        ASSERT_NE(nullptr, view);
        controller = view->quizButtonsChoiceController.Get();
    }
    void Answer(int index) {
        views->Activate<QuizView>();
        Seconds(1.0);
        controller->Buttons[index]->Press();
        controller->ButtonAccept->Press();
        ASSERT_TRUE(Pump([&] { return view->SequenceRunning(); }));
        ASSERT_TRUE(Pump([&] { return !view->SequenceRunning(); }));
    }
    // The side each button flew to (+1 right, -1 left, 0 stayed), accept button last.
    std::vector<int> Sides() {
        std::vector<int> s;
        auto side = [](engine::Button* b) {
            float x = b->transform().position().x;
            return x > 1000 ? 1 : x < -1000 ? -1 : 0;
        };
        for (auto& b : controller->Buttons) s.push_back(side(b.Get()));
        s.push_back(side(controller->ButtonAccept.Get()));
        return s;
    }
    std::shared_ptr<model::CardState> QuizCard() {
        return PlayCard([](const model::CardModel& c) { return c.QuizTranslation != nullptr; });
    }
    QuizView* view = nullptr;
    QuizButtonsChoiceController* controller = nullptr;
};

TEST_F(QuizViewTest, RightAnswerOnAnUntimedCardIsPlayed) {
    auto card = QuizCard();
    ASSERT_TRUE(card);
    card->Card->Time = 0;
    engine::LogCapture log;
    Answer(0);  // "A short walk"
    EXPECT_EQ("A", card->QuizAnswer);
    EXPECT_EQ(std::vector<int>({0, 1, -1, 1, -1}), Sides());  // B right, C left, D right, accept left
    EXPECT_FLOAT_EQ(1.75f, view->question->transform().localScale().x);
    ASSERT_TRUE(Pump([&] { return log.Contains("View is null."); }));  // then the hand
    EXPECT_EQ(kPlayed, StateOf(ServerCard(card->Id)));
}

TEST_F(QuizViewTest, WrongAnswerDiscardsAndShowsTheRightButton) {
    auto card = QuizCard();
    ASSERT_TRUE(card);
    card->Card->Time = 0;
    int vibrations = engine::Application::vibrationCount();
    Answer(1);
    EXPECT_EQ("B", card->QuizAnswer);
    EXPECT_EQ(vibrations + 1, engine::Application::vibrationCount());
    EXPECT_EQ(std::vector<int>({0, 1, -1, 1, -1}), Sides());  // A, the right one, stays
    ASSERT_TRUE(Pump([&] { return StateOf(ServerCard(card->Id)) == kDiscarded; }));
}

TEST_F(QuizViewTest, RightAnswerOnATimedCardGoesOnToTheCardPlayScreen) {
    auto card = QuizCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->Card->Playtime());
    Answer(0);
    Seconds(0.5);
    EXPECT_EQ("CardPlayView", activated.back());
    EXPECT_EQ(kInHand, StateOf(ServerCard(card->Id)));
}

TEST_F(QuizViewTest, TestModeJudgesLocallyAndTheFlightAlternationCarriesOver) {
    quizConfig.showAlways = true;
    quizConfig.correctAnswer = 2;
    auto card = PlayCard([](const model::CardModel& c) { return !c.QuizTranslation; });
    card->Card->Time = 120;  // right answers go on to the card-play screen: nothing reported here
    Answer(2);
    ASSERT_TRUE(card->Card->QuizTranslation);
    EXPECT_EQ("C Answer", card->Card->QuizTranslation->C);
    EXPECT_EQ(std::vector<int>({1, -1, 0, 1, -1}), Sides());
    EXPECT_EQ(-1, controller->side);
    Seconds(0.5);
    EXPECT_EQ("CardPlayView", activated.back());

    // The next quiz: the buttons are back in their places, and the alternation goes on from
    // where it stopped (four flights a quiz bring it back to the same start).
    Answer(2);
    EXPECT_EQ(std::vector<int>({1, -1, 0, 1, -1}), Sides());
    controller->TweenButton(*controller->Buttons[0], 0).Complete();
    EXPECT_EQ(1, controller->side);
}

}  // namespace
}  // namespace kelvara::card_play::testing
