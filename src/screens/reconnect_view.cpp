/*
 * Shows the connection-lost screen and runs its retry. A tap starts Retry, which picks a refresh
 * function, awaits it under the load bar and acts on the status: success opens the hand view,
 * while a connection error or version mismatch changes the description. Init must come first, as
 * it finds the button and the description text that the other methods use.
 */
#include "screens/reconnect_view.h"

#include "core/extensions.h"
#include "engine/services/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "screens/ui_loading_overlay.h"
#include "screens/views_controller.h"
#include "server/connectivity.h"

namespace kelvara::screens {

void ReconnectView::Init() {
    engine::SceneObject& self = CachedSceneObject();
    if (auto* o = self.Find(kRetryButtonPath))
        if (auto* b = o->GetComponent<engine::Button>()) retryButton_ = engine::Handle<engine::Button>(b);
    if (auto* o = self.Find(kDescriptionPath))
        if (auto* t = o->GetComponent<engine::Text>()) description_ = engine::Handle<engine::Text>(t);
    if (retryButton_) retryButton_->onClick.Add([this] { Retry().Forget(); });
}

void ReconnectView::Activate() {
    BaseView::Activate();
    engine::Log::Info("Showing Reconnect View");
    // Set on each activation, which also replaces an error message left by an earlier retry.
    if (description_) description_->SetText(server::LocalizedTextOr("reconnect_description", kDescription));
    engine::SceneObject& self = CachedSceneObject();
    if (auto* o = self.Find("Content/TitleTxt"))
        if (auto* t = o->GetComponent<engine::Text>())
            t->SetText(server::LocalizedTextOr("reconnect_title", "Connection lost"));
    if (auto* o = self.Find("Content/NextScreenButtonClickableArea/Label"))
        if (auto* t = o->GetComponent<engine::Text>())
            t->SetText(server::LocalizedTextOr("reconnect_retry", "Retry"));
}

engine::Task<> ReconnectView::Retry() {
    // One retry at a time: a second tap while the first waits would only refresh twice.
    if (retrying_) co_return;
    // A local copy keeps the function alive across the await, even if the view goes away or
    // SetRefresh replaces the member meanwhile.
    RefreshFunction refresh = refresh_;
    if (!refresh) {
        if (auto* views = ViewsController::Current()) refresh = views->DefaultRefresh();
    }
    if (!refresh) {
        engine::Log::Warning("ReconnectView: no game state to refresh");
        co_return;
    }
    // Set only once there is something to refresh, so the early return above does not block later
    // taps.
    retrying_ = true;
    engine::Handle<ReconnectView> self(this);
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->ShowLoadBar();
    // Stays in force if the refresh throws, so an exception ends in the same "no connection"
    // message as a real connection error.
    server::ResponseStatus status = server::ResponseStatus::CONNECTION_ERROR;
    try {
        auto refreshing = refresh();
        status = co_await refreshing;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ReconnectView: refresh failed: ") + e.what());
    }
    // Comes before the check on self, so the load bar is hidden even when the view was destroyed
    // during the wait.
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->HideLoadBar();
    // After the await the view may be gone; members may be used only past this check.
    if (!self) co_return;
    retrying_ = false;
    switch (status) {
        case server::ResponseStatus::OK:
            if (auto* views = ViewsController::Current()) views->ActivateByTypeName("HandView");
            break;
        case server::ResponseStatus::CONNECTION_ERROR:
            if (description_)
                description_->SetText(server::LocalizedTextOr("reconnect_no_connection", kNoConnection));
            break;
        case server::ResponseStatus::API_VERSION_MISMATCH:
            if (description_) description_->SetText(server::LocalizedTextOr("reconnect_update", kUpdate));
            break;
        // Any other status leaves the text as it was, and the player can tap retry again.
        default:
            break;
    }
}

}  // namespace kelvara::screens
