/*
 * Drives the connectivity check through virtual time while its requests go to a recording server
 * with canned answers. The fixture builds the dialog's object tree, points the settings at that
 * server and turns the repeat timer on. A test then sets an answer, calls Init and moves time
 * forward, since neither the timer nor the HTTP transport advances by itself. The results are read
 * from the retry count, the dialog state, the settings and the number of requests received.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "http_test_support.h"
#include "server/connectivity.h"

using namespace kelvara;
using kelvara::testing::CannedResponse;
using kelvara::testing::RecordingServer;

namespace {
class CheckInternetTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::Timing::Instance().Reset();
        scene_.MakeActive();
        auto* master = scene_.CreateObject("MasterCanvas");
        auto* overlay = scene_.CreateObject("OverlayCanvas", master);
        dialog_ = scene_.CreateObject("NoInternetDialog", overlay);
        scene_.CreateObject("Content", dialog_);
        overlay->AddComponent<server::OverlayController>();
        check_ = scene_.CreateObject("CheckInternet")->AddComponent<server::CheckInternet>();
        settings_.Url = server_.Url() + "ping";
        settings_.EnableRepeatTimerOnStart = true;
        check_->UseSettings(&settings_);
    }
    void TearDown() override {
        engine::Timing::Instance().Reset();
        engine::Scheduler::Instance().Reset();
    }
    // Advances virtual time; each test request finishes before the next frame.
    void Seconds(double s) {
        // Frames are half a second long, and adding 0.5 rounds to the nearest count: 4.5 s gives
        // 9.5, cut to 9 frames.
        for (int i = 0; i < static_cast<int>(s * 2 + 0.5); ++i) {
            engine::FrameLoop::Instance().RunFrame(0.5f);
            // Waits in real time for the request started by this frame. The limit of 5000 turns
            // keeps a request that never ends from hanging the run.
            for (int n = 0; check_->inProgress && n < 5000; ++n) {
                engine::HttpTransport::Shared().Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    engine::Scene scene_;
    RecordingServer server_;
    core::InternetConnectionConfigModel settings_;
    engine::SceneObject* dialog_ = nullptr;
    server::CheckInternet* check_ = nullptr;
};
}  // namespace

TEST_F(CheckInternetTest, ThirdFailureInARowShowsTheDialogAndStopsTesting) {
    server_.Respond("GET", "/ping", CannedResponse(503, "down"));
    check_->Init();
    EXPECT_FALSE(dialog_->activeSelf());
    Seconds(4.5);
    EXPECT_EQ(0u, server_.Count());  // first test after StartTime
    // 42 more frames bring the clock to 25.5 s, just past the third test.
    Seconds(21);                     // tests at 5, 15, 25
    EXPECT_EQ(3u, server_.Count());
    EXPECT_EQ(3, check_->tries);
    EXPECT_TRUE(dialog_->activeSelf());
    Seconds(30);
    EXPECT_EQ(3u, server_.Count());
    EXPECT_FALSE(settings_.HasConnection);
}

TEST_F(CheckInternetTest, SuccessResetsTheCountAndEndsTheWatch) {
    server_.Respond("GET", "/ping", CannedResponse(503, "down"));
    int connected = 0;
    check_->onConnected = [&] { ++connected; };
    check_->Init();
    Seconds(16);
    EXPECT_EQ(2, check_->tries);
    // Replaces the failing answer after the tests at 5 and 15 s, so the one at 25 s succeeds
    // before the third failure is reached.
    server_.Respond("GET", "/ping", CannedResponse(200, "ok"));
    Seconds(10);
    EXPECT_EQ(0, check_->tries);
    EXPECT_TRUE(settings_.HasConnection);
    EXPECT_EQ(1, connected);
    Seconds(30);
    EXPECT_EQ(3u, server_.Count());
    EXPECT_FALSE(dialog_->activeSelf());
}

TEST_F(CheckInternetTest, FakeConnectionNeedsNoRequest) {
    // With the repeat timer off and no frame run, the connection flag can come from nothing but
    // Init itself.
    settings_.FakeConnection = true;
    settings_.EnableRepeatTimerOnStart = false;
    check_->Init();
    EXPECT_TRUE(settings_.HasConnection);
    EXPECT_EQ(0u, server_.Count());
}
