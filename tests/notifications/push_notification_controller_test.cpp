// The hosted push service's controller, fed through the desktop backend's own stream parser:
// the game commands of the additional data, values of the wrong type, and the opened path.
#include "notifications/push_notification_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/http/sse_push_backend.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/timing.h"
#include "engine/ui/text.h"
#include "server/metric_events.h"

namespace kelvara::notifications {
namespace {

using Call = std::tuple<std::string, std::string, bool>;

// Builds a controller over a hand-made scene and records the callbacks set below. Send pushes raw
// event text into the backend, the controller handles it, and the tests read the outcome from the
// labels, the dialog's active flag and the vectors.
class PushControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.MakeActive();
        // The controller is handed settings, service and targets but none of these objects, so
        // their names and nesting are what ties it to the dialog and the two labels.
        auto* master = scene_.CreateObject("MasterCanvas");
        auto* overlay = scene_.CreateObject("OverlayCanvas", master);
        dialog_ = scene_.CreateObject("PushDialog", overlay);
        auto* content = scene_.CreateObject("Content", dialog_);
        playerId_ = scene_.CreateObject("PushPlayerIdTxt", content)->AddComponent<engine::Text>();
        auto* scroll = scene_.CreateObject("Scroll View", content);
        auto* viewport = scene_.CreateObject("Viewport", scroll);
        auto* inner = scene_.CreateObject("Content", viewport);
        description_ = scene_.CreateObject("PushDescriptionTxt", inner)->AddComponent<engine::Text>();

        controller_ =
            scene_.CreateObject("PushNotificationController")->AddComponent<PushNotificationController>();
        // A pointer to the fixture's own settings, so a flag flipped in the middle of a test
        // counts for the next message.
        controller_->UseSettings(&settings_);
        settings_.AutoRefresh = false;
        auto backend = std::make_unique<engine::SsePushBackend>([] { return std::string(); },
                                                                [] { return std::string(); });
        // Taken before the move, which gives the backend away; the tests need it afterwards to
        // feed and open notifications.
        backend_ = backend.get();
        controller_->UseService(std::move(backend));
        PushCommandTargets targets;
        targets.levelWon = [this](const std::string& v, const std::string& n, bool o) {
            levelWon_.emplace_back(v, n, o);
        };
        targets.singsUpdatePlayer = [this](const std::string& v, const std::string& n, bool o) {
            updates_.emplace_back(v, n, o);
        };
        targets.notificationOpened = [this](const std::string& d, const std::string& m) {
            opened_.emplace_back(d, m);
        };
        targets.showInFront = [this](const engine::PushNotification& n) {
            inFront_.push_back(n.notificationId);
        };
        controller_->UseTargets(std::move(targets));
        // Comes last, once settings, service and targets are in place. It also fills the
        // description and hides the dialog, as the first test checks.
        controller_->Init();
    }
    // Timing is one instance for the whole process, so its state would otherwise carry over into
    // the next test.
    void TearDown() override { engine::Timing::Instance().Reset(); }

    // Writes one server-sent event: an id line, a data line and the blank line that ends it. The
    // JSON has to stay on one line, since a line break would start a new field. The id comes back
    // as the notificationId.
    void Send(const std::string& id, const std::string& json) {
        backend_->Feed("id: " + id + "\ndata: " + json + "\n\n");
    }

    engine::Scene scene_;
    core::PushNotificationsConfigModel settings_;
    engine::SceneObject* dialog_ = nullptr;
    engine::Text* playerId_ = nullptr;
    engine::Text* description_ = nullptr;
    PushNotificationController* controller_ = nullptr;
    engine::SsePushBackend* backend_ = nullptr;
    std::vector<Call> levelWon_, updates_;
    std::vector<std::pair<std::string, std::string>> opened_;
    std::vector<std::string> inFront_;
};

TEST_F(PushControllerTest, InitFillsTheStateAndHidesTheDialog) {
    EXPECT_FALSE(dialog_->activeSelf());
    EXPECT_EQ(
        description_->text(),
        "permissionState: Authorized\npushState: Unsubscribed\npushToken: \nuserId: \nsubscribed: False\n"
        "userSubscriptionSetting: True\n");
}

TEST_F(PushControllerTest, GameCommandsRunAndValuesOfTheWrongTypeAreDropped) {
    engine::LogCapture log;
    // The part after the colon is Base64 of a JSON text; the description checked below shows it
    // decoded again.
    const std::string update = "update:" + server::JsonHelper::Base64Encode("{\"sings\":12}");
    Send(
        "7",
        R"({"Title":"Well done","Body":"Your team won","AdditionalData":{"haswon":"winner:level 1","cmd":")" +
            update + R"(","other":"x"}})");
    ASSERT_EQ(levelWon_.size(), 1u);
    // The target gets the whole value, the word before the colon, and a flag that is false for a
    // message merely received.
    EXPECT_EQ(levelWon_[0], Call("winner:level 1", "winner", false));
    ASSERT_EQ(updates_.size(), 1u);
    EXPECT_EQ(updates_[0], Call(update, "update", false));
    // The raw data comes first, still encoded, then the decoded command. The key "other" appears
    // only in the raw part and starts nothing.
    EXPECT_EQ(description_->text(), "additionalData: {\"haswon\":\"winner:level 1\",\"cmd\":\"" + update +
                                        "\",\"other\":\"x\"},\nKey: cmd , val: {\"sings\":12}, \n");
    EXPECT_TRUE(log.Contains("HandleNotificationReceived: Your team won, displayType: Notification"));
    EXPECT_TRUE(log.Contains("ProcessAdditionalData - additionalData Key: haswon, val: winner:level 1"));
    EXPECT_EQ(PushNotificationController::extraMessage, "Notification received with text: Your team won");
    EXPECT_EQ(inFront_, std::vector<std::string>{"7"});
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);

    // Outside input of the wrong shape: logged, nothing runs, nothing breaks.
    struct Case {
        const char* json;
        size_t warnings;
    } cases[] = {
        {R"({"Body":"b","AdditionalData":{"haswon":5,"cmd":{"update":1}}})", 2},
        {R"({"Body":"b","AdditionalData":{"haswon":null,"cmd":["update:AA=="]}})", 2},
        {R"({"Body":7,"AdditionalData":"haswon"})", 2},
        {R"(["not","an","object"])", 1},
        {R"(not json at all)", 1},
        {R"({"Body":"b","AdditionalData":{"haswon":"loser","cmd":"reset"}})", 0},
    };
    // Clearing the log makes each count belong to one message. The first case warns twice, once
    // for the number and once for the object, while the last has proper strings that match no
    // command and so gives no warning.
    for (const auto& c : cases) {
        log.Clear();
        Send("8", c.json);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warnings) << c.json;
    }
    EXPECT_EQ(levelWon_.size(), 1u);
    EXPECT_EQ(updates_.size(), 1u);
}

TEST_F(PushControllerTest, WithoutDataTheDescriptionSaysSo) {
    Send("1", R"({"Title":"Hi","Body":"Hello"})");
    EXPECT_EQ(description_->text(), ", Additional Data == null\n");
    EXPECT_EQ(playerId_->text(), ", HandleNotificationReceived");
    EXPECT_TRUE(levelWon_.empty());
}

TEST_F(PushControllerTest, OpeningPostsTheEventWithTheDescriptionAndBody) {
    engine::LogCapture log;
    Send("3", R"({"Title":"Hi","Body":"Hello"})");
    // An unknown id is refused and leaves notification 3 ready for the next call.
    EXPECT_FALSE(backend_->Open("nope"));
    ASSERT_TRUE(backend_->Open("3", "accept"));
    ASSERT_EQ(opened_.size(), 1u);
    // On opening, the null text has no blank after its comma, unlike the one for receiving; the
    // button id follows as extraMessage.
    EXPECT_EQ(opened_[0].first, ",Additional Data == null\n, extraMessage: Pressed ButtonId: accept");
    EXPECT_EQ(opened_[0].second, "Hello");
    EXPECT_TRUE(log.Contains("HandleNotificationOpened - message: Hello"));
    EXPECT_TRUE(log.Contains("[HandleNotificationOpened] Additional Data == null"));
    EXPECT_FALSE(backend_->Open("3"));  // once opened it is gone
    settings_.ShowPushDialogOnNotification = true;
    Send("4", R"({"Body":"Again"})");
    EXPECT_TRUE(dialog_->activeSelf());
}

}  // namespace
}  // namespace kelvara::notifications
