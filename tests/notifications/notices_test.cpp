// The in-app notices: first-time explanations of the hand and photo screens by their stored
// counters, the hand screen's state notices, the discard path by the discard counter, and push
// messages shown as pop-ups.
#include <optional>
#include <vector>

#include "engine/services/cloud_messaging.h"
#include "notices_fixture.h"
#include "notifications/cloud_push_provider.h"

namespace kelvara::notifications::testing {
namespace {

using engine::StoredSettings;

// Follows cards_played over the entries: absent, then 0 with the welcome, 1, 2 and 3 without a
// notice, and on the fifth the explanation, which stores -1 for done. The welcome has its own
// flag, 0 once it was shown.
TEST_F(NoticesTest, HandEntriesAreCountedWelcomeFirstExplanationOnTheFifth) {
    Activated(handView_);
    // The default 99 tells a stored 0 from a missing key.
    EXPECT_EQ(StoredSettings::GetInt("cards_played", 99), 0);
    EXPECT_EQ(Shown().title, "hand_view_welcome_title");
    EXPECT_EQ(Shown().text, "hand_view_welcome_text");
    EXPECT_EQ(Shown().okeyTxt, "hand_view_okey_text");
    EXPECT_TRUE(Shown().justAccept);
    EXPECT_EQ(StoredSettings::GetInt("hand_view_fist_time", 99), 0);

    for (int entry = 2; entry <= 4; ++entry) {
        // Puts a known content up first, so a silent entry leaves it standing.
        ShowSentinel();
        Activated(handView_);
        EXPECT_EQ(Shown().title, "sentinel") << "entry " << entry;
        EXPECT_EQ(StoredSettings::GetInt("cards_played"), entry - 1);
    }

    Activated(handView_);
    EXPECT_EQ(Shown().title, "hand_view_explain_title");
    EXPECT_EQ(Shown().text, "hand_view_explain_text");
    EXPECT_EQ(Shown().okeyTxt, "hand_view_explain_okey_text");
    EXPECT_EQ(StoredSettings::GetInt("cards_played"), -1);

    // At -1 the counter is at rest: further entries neither count nor explain.
    ShowSentinel();
    Activated(handView_);
    Activated(handView_);
    EXPECT_EQ(Shown().title, "sentinel");
    EXPECT_EQ(StoredSettings::GetInt("cards_played"), -1);
}

TEST_F(NoticesTest, NoNoticeIsStackedOnALevelUpAndTheEntryCountsOnceAfterIt) {
    // The state after four entries: the welcome is done and the next entry is the fifth.
    StoredSettings::SetInt("hand_view_fist_time", 0);
    StoredSettings::SetInt("cards_played", 3);  // the explanation is due on this entry
    // While this active object is set as levelUpMessage, an entry neither shows a notice nor
    // counts.
    auto* message = engine::SceneObject::Create("LevelUpMessageContainer", &handView_->gameObject());
    handView_->levelUpMessage = message->handle();
    ShowSentinel();
    Activated(handView_);  // the level-up is presented
    EXPECT_EQ(Shown().title, "sentinel");
    EXPECT_EQ(StoredSettings::GetInt("cards_played"), 3);
    // The entry is repeated without the level-up and takes the counter from 3 to -1. Had the
    // held-back entry counted too, the explanation would have been used up unseen.
    message->SetActive(false);  // continue: the hand is activated again
    Activated(handView_);
    EXPECT_EQ(Shown().title, "hand_view_explain_title");
    EXPECT_EQ(StoredSettings::GetInt("cards_played"), -1);
}

TEST_F(NoticesTest, WelcomeIsDueWhileTheFlagIsAbsentOrOne) {
    // The explanation is already done at -1, so the welcome is the first-time notice left to show.
    StoredSettings::SetInt("cards_played", -1);
    StoredSettings::SetInt("hand_view_fist_time", 1);
    Activated(handView_);
    EXPECT_EQ(Shown().title, "hand_view_welcome_title");
    EXPECT_EQ(StoredSettings::GetInt("hand_view_fist_time", 99), 0);
}

// Each case sets the model, enters the hand screen and reads the pop-up. An empty optional means
// not known, which must stay silent for HasStarted, whereas false gives the not-started notice.
TEST_F(NoticesTest, StateNoticesOfTheHandScreen) {
    struct Case {
        const char* name;
        bool emptyHand;
        std::optional<bool> hasStarted, hasEnded;
        const char* title;  // null: no notice
        const char* text;
    };
    const std::vector<Case> cases = {
        {"empty hand", true, true, false, "hand_view_out_of_cards_title", "hand_"},
        {"not started", false, false, std::nullopt, "hand_view_challenge_not_started_title",
         "hand_view_challenge_not_started"},
        {"start unknown", false, std::nullopt, std::nullopt, nullptr, nullptr},
        {"running", false, true, false, nullptr, nullptr},
        {"ended", false, true, true, "hand_view_challenge_ended_title", "hand_view_challenge_ended"},
        // Several apply: each replaces the one before, so the last is seen.
        {"empty and ended", true, true, true, "hand_view_challenge_ended_title", "hand_view_challenge_ended"},
    };
    // With the first-time notices switched off, the state notices alone can replace the sentinel.
    StoredSettings::SetInt("cards_played", -1);
    StoredSettings::SetInt("hand_view_fist_time", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->Deck = c.emptyHand ? model::CardStateList{} : model::CardStateList{InHandCard(1)};
        model_->HasStarted = c.hasStarted;
        model_->HasEnded = c.hasEnded;
        // Clears away the notice of the case before, which could otherwise pass for a new one.
        ShowSentinel();
        Activated(handView_);
        EXPECT_EQ(Shown().title, c.title ? c.title : "sentinel");
        EXPECT_EQ(Shown().text, c.text ? c.text : "sentinel");
        if (c.title) {
            EXPECT_TRUE(Shown().justAccept);
        }
    }
}

// The photo screen keeps a flag in the same manner as the hand screen's welcome: absent leads to
// the manual, and 0 is stored so the next entry is silent.
TEST_F(NoticesTest, PhotoManualOnlyTheFirstTimeAndOtherScreensShowNothing) {
    Activated(photo_);
    EXPECT_EQ(Shown().title, "photo_evidence_manual_title");
    EXPECT_EQ(Shown().text, "photo_evidence_manual_text");
    EXPECT_EQ(Shown().okeyTxt, "photo_evidence_manual_okey_text");
    EXPECT_EQ(StoredSettings::GetInt("photo_evidence_view_fist_time", 99), 0);

    ShowSentinel();
    Activated(photo_);
    Activated(missions_);
    EXPECT_EQ(Shown().title, "sentinel");
    // Other screens leave the hand screen's counters alone.
    EXPECT_FALSE(StoredSettings::HasKey("cards_played"));
    EXPECT_FALSE(StoredSettings::HasKey("hand_view_fist_time"));
}

// Walks the path of a first discard: a missing counter acts like 0, so the explanation comes
// first, its Okay leads to the question, and Confirm reaches the hand view. The log line proves
// that last call, since there is no card whose removal could be checked.
TEST_F(NoticesTest, FirstDiscardExplainsThenAsksThenConfirmDiscards) {
    Activated(handView_);  // the hand screen is shown; nothing to discard in its hand
    DiscardPressed();
    EXPECT_EQ(Shown().title, "hand_view_fisrt_discard_title");
    EXPECT_EQ(Shown().text, "hand_view_first_discard_text");
    EXPECT_EQ(Shown().okeyTxt, "hand_view_first_discard_okey_text");
    EXPECT_TRUE(PopUpButtonShown("Okay"));

    PopUpButton("Okay").onClick.Invoke();
    EXPECT_EQ(Shown().title, "discard_card_popUp_title");
    EXPECT_EQ(Shown().text, "discard_card_popUp_text");
    EXPECT_EQ(Shown().confirmTxt, "discard_card_popUp_confirm");
    EXPECT_EQ(Shown().cancelTxt, "discard_card_popUp_cancel");
    EXPECT_FALSE(Shown().justAccept);
    EXPECT_TRUE(PopUpButtonShown("Confirm"));
    EXPECT_TRUE(PopUpButtonShown("Cancel"));

    // Drops earlier lines so the match can come from Confirm alone.
    log_.Clear();
    PopUpButton("Confirm").onClick.Invoke();
    EXPECT_TRUE(log_.Contains("HandView: nothing to discard")) << "confirm reaches the hand view's discard";
}

// The counter picks the path: -1 discards without asking, 0 explains, 1 does neither, and -2 asks
// for confirmation. The log line tells whether the hand view was called at once.
TEST_F(NoticesTest, DiscardByCounter) {
    struct Case {
        int counter;
        const char* title;  // shown; null: none
        bool discardsAtOnce;
    };
    const std::vector<Case> cases = {
        {-1, nullptr, true},
        {0, "hand_view_fisrt_discard_title", false},
        {1, nullptr, false},
        {-2, "discard_card_popUp_title", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        StoredSettings::SetInt("cardsCountDiscarded", c.counter);
        ShowSentinel();
        log_.Clear();
        DiscardPressed();
        EXPECT_EQ(Shown().title, c.title ? c.title : "sentinel");
        EXPECT_EQ(log_.Contains("HandView: nothing to discard"), c.discardsAtOnce);
        EXPECT_EQ(StoredSettings::GetInt("cardsCountDiscarded"), c.counter) << "only the hand view counts";
    }
}

// A platform whose dependency check fails; it still delivers messages.
class FailingCheckMessaging : public engine::LocalCloudMessaging {
public:
    using LocalCloudMessaging::LocalCloudMessaging;
    // Reports the failure synchronously, before returning; delivery is inherited unchanged.
    void CheckAndFixDependencies(std::function<void(engine::CloudMessagingStatus)> done) override {
        done(engine::CloudMessagingStatus::Unavailable);
    }
};

// Adds a folder for the messaging service, named after the settings file and so unique to the test
// as well.
class PushTest : public NoticesTest {
protected:
    std::filesystem::path Folder() const { return settingsFile_.string() + ".push"; }
    // The base goes first and ends the scene; settingsFile_ keeps its path, so Folder() still
    // names the right place.
    void TearDown() override {
        NoticesTest::TearDown();
        std::filesystem::remove_all(Folder());
    }
    // Sender and id are the same for every message, so tests vary the data alone.
    static engine::CloudMessage Message(std::map<std::string, std::string> data) {
        engine::CloudMessage m;
        m.from = "game-server";
        m.messageId = "1";
        m.data = std::move(data);
        return m;
    }
};

TEST_F(PushTest, MessageWithTitleAndBodyIsShownAsItIsWithOnlyOkay) {
    auto messaging = std::make_shared<engine::LocalCloudMessaging>(Folder());
    CloudPushProvider push(messaging);
    push.Init().Forget();
    // Init() is started without waiting for it, and the frame lets it finish.
    Frame();
    ASSERT_TRUE(push.IsListening());

    ShowSentinel();
    // Title and body are both required; with one missing nothing is shown and the sentinel stays.
    messaging->Deliver(Message({{"title", "Only a title"}}));
    messaging->Deliver(Message({{"body", "Only a body"}}));
    EXPECT_EQ(Shown().title, "sentinel");

    messaging->Deliver(
        Message({{"title", "Team news"}, {"body", "Blue team took the lead"}, {"extra", "x"}}));
    EXPECT_EQ(Shown().title, "Team news");
    EXPECT_EQ(Shown().text, "Blue team took the lead");
    EXPECT_TRUE(Shown().justAccept);
    EXPECT_TRUE(PopUpButtonShown("Okay"));
    EXPECT_FALSE(PopUpButtonShown("Confirm"));
    EXPECT_FALSE(PopUpButtonShown("Cancel"));
    // The labels are checked besides the content, which shows that the texts reach the screen
    // unchanged.
    EXPECT_EQ(popUp_->_title->text(), "Team news");
    EXPECT_EQ(popUp_->_message->text(), "Blue team took the lead");
}

TEST_F(PushTest, FailedDependencyCheckIsLoggedAndMessagesStillArrive) {
    auto messaging = std::make_shared<FailingCheckMessaging>(Folder());
    {
        // The provider lives in this block while messaging outlives it, so the handler count can
        // still be read after its destruction: 1 while it listens, 0 afterwards.
        CloudPushProvider push(messaging);
        push.Init().Forget();
        Frame();
        // The failed check costs one error line and does not stop the listening.
        EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log_.Contains("Could not resolve all cloud messaging dependencies: Unavailable"));
        messaging->Deliver(Message({{"title", "Hello"}, {"body", "World"}}));
        EXPECT_EQ(Shown().title, "Hello");
        push.Init().Forget();  // a second start does not listen twice
        Frame();
        EXPECT_EQ(messaging->MessageReceived.Count(), 1u);
    }
    // A provider that is gone no longer listens.
    EXPECT_EQ(messaging->MessageReceived.Count(), 0u);
}

}  // namespace
}  // namespace kelvara::notifications::testing
