#include "card_play/feedback_button_choice_select.h"
#include "card_play/feedback_buttons_choice_controller.h"
#include "card_play/feedback_open_answer_controller.h"
#include "card_play/feedback_view.h"
#include "card_play/quiz_buttons_choice_controller.h"
#include "card_play/quiz_view.h"
#include "engine/services/analytics.h"
#include "engine/services/log.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "localization/text_binding.h"
#include "notifications/pop_up.h"
#include "screens_fixture.h"
#include "server/metric_events.h"

namespace kelvara::card_play::testing {
namespace {

using Select = FeedbackButtonChoiceSelect::ButtonChoiceState;
constexpr int kPlayed = static_cast<int>(model::CardPlayState::Played);
constexpr int kDiscarded = static_cast<int>(model::CardPlayState::Discarded);
constexpr int kInHand = static_cast<int>(model::CardPlayState::InHand);

// Records the analytics events of one screen into a file of the test's folder.
class AnalyticsRecorder {
public:
    void Attach(CardScreen& screen, CardScreenServices services, model::GameStateModel* model,
                const std::filesystem::path& file) {
        client_.SetFile(file);
        analytics_ = std::make_unique<server::KelvaraAnalytics>([model] { return model; },
                                                                [] { return std::string("Dev"); }, &client_);
        services.analytics = analytics_.get();
        screen.SetServices(std::move(services));
    }
    // The logged events of that name, each as its JSON line.
    std::vector<std::string> Events(const std::string& name) const {
        std::vector<std::string> lines;
        std::ifstream in(client_.File());
        for (std::string line; std::getline(in, line);)
            if (line.find("\"event\":\"" + name + "\"") != std::string::npos) lines.push_back(line);
        return lines;
    }

private:
    engine::AnalyticsClient client_;
    std::unique_ptr<server::KelvaraAnalytics> analytics_;
};

class FeedbackViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        Load<FeedbackView, CardPlayView>();
        view = View<FeedbackView>();
        ASSERT_NE(nullptr, view);
        events.Attach(*view, Services(), gameState.get(), dir_ / "analytics.jsonl");
    }
    // The one feedback event so far carries this form's name.
    void ExpectOneFeedbackEvent(const std::string& feedbackType) {
        auto sent = events.Events("feedback_sent");
        ASSERT_EQ(1u, sent.size());
        EXPECT_NE(std::string::npos, sent[0].find("\"feedbackType\":\"" + feedbackType + "\"")) << sent[0];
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
    AnalyticsRecorder events;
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
    ExpectOneFeedbackEvent("buttons");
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
    ExpectOneFeedbackEvent("openAnswer");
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
    ExpectOneFeedbackEvent("slider");
}

// A quick second press must not report the card again: the server refuses a card that is no
// longer in the hand, and that refusal would open the reconnect screen over the hand.
TEST_F(FeedbackViewTest, ASecondPressReportsTheCardOnce) {
    for (auto type : {model::FeedbackTypes::BUTTONS_CHOICE, model::FeedbackTypes::NUMBERLINE_ANSWER}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto card = FeedbackCard(type, 0);
        ASSERT_TRUE(card);
        Open();
        engine::Button* submit = nullptr;
        if (type == model::FeedbackTypes::BUTTONS_CHOICE) {
            auto* form = Form()->GetComponent<FeedbackButtonsChoiceController>();
            form->Buttons[0]->Press();
            submit = form->ButtonAccept.Get();
        } else {
            submit = Form()->Find("ButtonSubmit")->GetComponent<engine::Button>();
        }
        engine::LogCapture log;
        submit->Press();
        submit->Press();
        ASSERT_TRUE(Pump([&] { return log.Contains("View is null.") && transport->Active() == 0; }));
        Seconds(0.5);
        EXPECT_EQ(0u, log.Count(engine::LogLevel::Error)) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(kPlayed, StateOf(ServerCard(card->Id)));
        EXPECT_EQ(1u, events.Events("feedback_sent").size());
        std::filesystem::remove(dir_ / "analytics.jsonl");
        views->Activate<CardPlayView>();  // leaves the feedback screen, as the hand view would
        Seconds(1.0);
    }
}

class QuizViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        Load<QuizView, CardPlayView>();
        view = View<QuizView>();
        ASSERT_NE(nullptr, view);
        controller = view->quizButtonsChoiceController.Get();
        events.Attach(*view, Services(), gameState.get(), dir_ / "analytics.jsonl");
    }
    // Opens the quiz, accepts that answer and waits for the judgement's animation to start.
    void Submit(int index) {
        views->Activate<QuizView>();
        Seconds(1.0);
        controller->Buttons[index]->Press();
        controller->ButtonAccept->Press();
        ASSERT_TRUE(Pump([&] { return view->SequenceRunning(); }));
    }
    void Answer(int index) {
        Submit(index);
        ASSERT_TRUE(Pump([&] { return !view->SequenceRunning(); }));
    }
    // The banner's colour and text key.
    std::pair<engine::Color, std::string> Banner() {
        auto* popup = view->localPopUp.Get();
        auto* binding = popup->text()->gameObject().GetComponent<localization::TextLocalization>();
        return {popup->background()->color(), binding ? binding->LocalizationKey() : std::string()};
    }
    static engine::Outline* OutlineOf(engine::Button* b) {
        return b->gameObject().GetComponent<engine::Outline>();
    }
    void ExpectQuizEvent(int isCorrect) {
        auto sent = events.Events("quiz_sent");
        ASSERT_EQ(1u, sent.size());
        EXPECT_NE(std::string::npos, sent[0].find("\"isCorrect\":" + std::to_string(isCorrect))) << sent[0];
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
    AnalyticsRecorder events;
};

TEST_F(QuizViewTest, RightAnswerOnAnUntimedCardIsPlayed) {
    auto card = QuizCard();
    ASSERT_TRUE(card);
    card->Card->Time = 0;
    engine::LogCapture log;
    Submit(0);  // "A short walk"
    // The banner comes down already showing the verdict.
    auto [colour, key] = Banner();
    EXPECT_EQ(view->positivePopUpImageColor, colour);
    EXPECT_EQ("quiz_popup_positive_text", key);
    // 0.3 banner, 0.5 outline, 0.75 pause, 0.75 flights, 0.9 growth, 2 last look.
    EXPECT_FLOAT_EQ(5.2f, view->resultSequence().Duration());
    ASSERT_TRUE(Pump([&] { return !view->SequenceRunning(); }));
    EXPECT_EQ("A", card->QuizAnswer);
    EXPECT_EQ(std::vector<int>({0, 1, -1, 1, -1}), Sides());  // B right, C left, D right, accept left
    EXPECT_FLOAT_EQ(1.75f, view->question->transform().localScale().x);
    ASSERT_TRUE(Pump([&] { return log.Contains("View is null."); }));  // then the hand
    EXPECT_EQ(kPlayed, StateOf(ServerCard(card->Id)));
    ExpectQuizEvent(1);
}

TEST_F(QuizViewTest, WrongAnswerDiscardsAndShowsTheRightButton) {
    auto card = QuizCard();
    ASSERT_TRUE(card);
    card->Card->Time = 0;
    int vibrations = engine::Application::vibrationCount();
    Submit(1);
    EXPECT_EQ(vibrations + 1, engine::Application::vibrationCount());
    auto [colour, key] = Banner();
    EXPECT_EQ(view->negativePopUpImageColor, colour);
    EXPECT_EQ("quiz_popup_negative_text", key);
    // The right button's outline starts from a callback step: no longer than a right answer.
    EXPECT_FLOAT_EQ(5.2f, view->resultSequence().Duration());
    ASSERT_TRUE(Pump([&] { return !view->SequenceRunning(); }));
    EXPECT_EQ("B", card->QuizAnswer);
    EXPECT_EQ(std::vector<int>({0, 1, -1, 1, -1}), Sides());  // A, the right one, stays
    // Red on the chosen button, green on the right one, both at half opacity.
    for (auto [button, red] : {std::pair{1, true}, std::pair{0, false}}) {
        auto* outline = OutlineOf(controller->Buttons[button].Get());
        EXPECT_TRUE(outline->enabled()) << button;
        EXPECT_EQ(red, outline->effectColor.r > outline->effectColor.g) << button;
        EXPECT_FLOAT_EQ(0.5f, outline->effectColor.a) << button;
    }
    EXPECT_FALSE(OutlineOf(controller->Buttons[2].Get())->enabled());
    // Marked by their fill too, and the check button is gone once the answer is given.
    auto fill = [&](int i) {
        return controller->Buttons[i]->gameObject().GetComponent<engine::Image>()->color();
    };
    EXPECT_GT(fill(1).r, fill(1).g + 0.3f);  // red
    EXPECT_GT(fill(0).g, fill(0).r + 0.3f);  // green
    EXPECT_FALSE(controller->ButtonAccept->gameObject().activeSelf());
    ASSERT_TRUE(Pump([&] { return StateOf(ServerCard(card->Id)) == kDiscarded; }));
    ExpectQuizEvent(0);
}

TEST_F(QuizViewTest, AFailedValidationGoesBackToTheHandAndReportsNothing) {
    // A quiz the server does not know: it refuses to judge it.
    auto card = PlayCard([](const model::CardModel& c) { return !c.QuizTranslation; });
    ASSERT_TRUE(card);
    auto quiz = std::make_shared<model::QuizTranslation>();
    quiz->A = "Yes";
    quiz->B = "No";
    card->Card->QuizTranslation = quiz;
    views->Activate<QuizView>();
    Seconds(1.0);
    engine::LogCapture log;
    controller->Buttons[1]->Press();
    controller->ButtonAccept->Press();
    ASSERT_TRUE(Pump([&] { return log.Contains("View is null."); }));  // the hand
    EXPECT_TRUE(log.Contains("Validation result is Empty!"));
    EXPECT_FALSE(view->SequenceRunning());
    EXPECT_EQ("B", card->QuizAnswer);
    Seconds(0.5);
    EXPECT_EQ(kInHand, StateOf(ServerCard(card->Id)));
    EXPECT_TRUE(events.Events("quiz_sent").empty());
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
