/*
 * Switches between screens: it hides the shown view, sets the navigation aids for the next, shows
 * that one and tells the back history and the listeners. Init has to run first, since the lookups
 * search the list it fills and outside callers reach the instance it publishes. Requests by type,
 * by name or with a ready view all meet in BaseActivate, which keeps track of the current and the
 * last screen. Reconnect requests arrive as events and take the same path.
 */
#include "screens/views_controller.h"

#include <stdexcept>

#include "core/app_context.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "model/challenge_model.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/pop_up_preview.h"
#include "server/backend_controller.h"
#include "server/metric_events.h"

namespace kelvara::screens {

// Clears the menu's host just while it is still this controller: a later one may have registered
// in its own Init and must keep its place.
ViewsController::~ViewsController() {
    // Reconnect handlers hold a handle to us and fall silent on their own.
    if (tiralo::NavigationMenu::Host() == this) tiralo::NavigationMenu::SetHost(nullptr);
}

void ViewsController::Init() {
    s_current = engine::Handle<ViewsController>(this);
    tiralo::NavigationMenu::SetHost(this);
    BindContextServices();
    Views.clear();
    for (auto& root : scene().rootObjects())
        for (BaseView* view : root->GetComponentsInChildren<BaseView>(true)) Views.emplace_back(view);
    // A second pass over the finished list, so a view's Init can already find the others through
    // GetView.
    for (auto& view : Views)
        if (view) view->Init();
}

// Fills just the hooks that are still empty, so a refresh, recorder or challenge check set before
// Init stays in use.
void ViewsController::BindContextServices() {
    auto* context = core::KelvaraAppContext::Instance();
    if (!context) return;
    if (context->HasGameStateModel()) {
        model::GameStateModel* model = &context->GameStateModel();
        // A failed request of the model or of its API client asks for the reconnect screen.
        ConnectReconnectRequests(model->ReconnectRequested);
        ConnectReconnectRequests(model->backendController().ReconnectRequested);
        if (!defaultRefresh_) defaultRefresh_ = [model] { return model->Refresh(""); };
    }
    if (!screenOpenedRecorder) {
        screenOpenedRecorder = [](const std::string& screen) {
            auto* ctx = core::KelvaraAppContext::Instance();
            if (!ctx) return;
            try {
                ctx->Analytics().LogEvent(server::KelvaraAnalyticsEventType::SCREEN_OPENED,
                                          {{"screen", screen}});
            } catch (const std::logic_error&) {
                // The analytics service comes last in the context's set-up; before it nothing is recorded.
            }
        };
    }
    if (!isMultiplayerChallenge) {
        // Answers true whenever the challenge is unknown: no context, no game data, none selected,
        // or a logic_error. False needs a selected challenge with Multiplayer off.
        isMultiplayerChallenge = [] {
            auto* ctx = core::KelvaraAppContext::Instance();
            if (!ctx) return true;
            try {
                auto data = ctx->GameDataStorage().GameData();
                auto challenge = data ? data->SelectedChallengeModel() : nullptr;
                return challenge ? challenge->Multiplayer : true;
            } catch (const std::logic_error&) {
                return true;
            }
        };
    }
}

// Compares the dynamic type for equality, so a derived class is no match; GetView's static_cast
// relies on that. Of two views of one type the first in the list wins.
BaseView* ViewsController::FindExact(const std::type_info& type) const {
    for (auto& view : Views)
        if (BaseView* v = view.Get(); v && typeid(*v) == type) return v;
    return nullptr;
}

BaseView* ViewsController::GetViewByTypeName(std::string_view typeName) const {
    for (auto& view : Views)
        if (BaseView* v = view.Get(); v && ExactTypeName(*v) == typeName) return v;
    return nullptr;
}

void ViewsController::ActivateByTypeName(std::string_view typeName) {
    ActivateFound(GetViewByTypeName(typeName));
}

// Takes a lookup's result, so null is an expected input and leaves the shown screen as it is. The
// opening is recorded before the switch, ahead of anything the view's Activate logs;
// ActivateProvided records it after the listeners.
void ViewsController::ActivateFound(BaseView* view) {
    if (!view) {
        engine::Log::Warning("View is null.");
        return;
    }
    RecordScreenOpened(*view);
    BaseActivate(view);
    ViewActivated(view);
}

void ViewsController::ActivateProvided(BaseView* view) {
    BaseActivate(view);
    ViewActivated(view);
    RecordScreenOpened(*view);
}

void ViewsController::RecordScreenOpened(BaseView& view) {
    if (!core::KelvaraAppContext::Instance()) return;
    if (screenOpenedRecorder) screenOpenedRecorder(view.gameObject().name());
}

void ViewsController::BaseActivate(BaseView* view) {
    BaseView* current = CurrentlyActiveView();
    // Activating the shown view again does not make it its own predecessor, so the way back stays
    // as it was.
    if (current && current != view) {
        current->Deactivate();
        lastActiveView_ = engine::Handle<BaseView>(current);
    }
    auto* returnButton = ReturnButton::Instance();
    auto* menu = tiralo::NavigationMenu::Instance();
    switch (view->navigation) {
        case BaseView::Navigation::NONE:
            if (returnButton) returnButton->Deactivate();
            if (menu) menu->Hide();
            break;
        case BaseView::Navigation::BOTTOM_NAVIGATION_MENU:
            if (menu) menu->Show();
            if (returnButton) returnButton->Deactivate();
            break;
        case BaseView::Navigation::RETURN_BUTTON:
            // The last view was updated above, so the button gets the screen just left: HandView,
            // when coming from there.
            if (returnButton) returnButton->Activate(LastActiveView());
            if (menu) menu->Hide();
            break;
        default:
            throw std::out_of_range("navigation");
    }
    // While this runs, CurrentlyActiveView still returns the previous screen.
    view->Activate();
    currentlyActiveView_ = engine::Handle<BaseView>(view);
    // During a back step ViewStackController has suspendStack set, so this call returns at once
    // and the step is not recorded as a new visit.
    ViewStackController::Instance()->AddView(view);
}

void ViewsController::Deactivate(BaseView* view) {
    if (view) view->Deactivate();
}

void ViewsController::DeactivateAllViews() {
    // Switches the objects off directly without calling the views' Deactivate; WelcomeView's, for
    // one, could fade its new-game button in.
    for (auto& view : Views)
        if (view) view->gameObject().SetActive(false);
    if (auto* returnButton = ReturnButton::Instance()) returnButton->gameObject().SetActive(false);
    if (auto* menu = tiralo::NavigationMenu::Instance()) menu->Hide();
}

void ViewsController::ConnectReconnectRequests(engine::Event<>& requests) {
    engine::Handle<ViewsController> self(this);
    requests.Add([self] {
        if (self) self->Activate<ReconnectView>();
    });
}

void ViewsController::ActivateViewObject(engine::SceneObject& object) {
    // The null check has to come first: Activate with a null pointer would instead look for a view
    // whose type is exactly BaseView.
    if (auto* view = object.GetComponent<BaseView>())
        Activate(view);
    else
        engine::Log::Warning("View is null.");
}

engine::SceneObject* ViewsController::CurrentViewObject() const {
    BaseView* current = CurrentlyActiveView();
    return current ? &current->gameObject() : nullptr;
}

bool ViewsController::IsMultiplayerChallenge() const {
    return isMultiplayerChallenge ? isMultiplayerChallenge() : true;
}

void RegisterScreensTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<ViewsController>(ViewsController::kFullTypeName);
    registry.RegisterComponent<BaseView>(BaseView::kFullTypeName);
    registry.RegisterComponent<ReconnectView>(ReconnectView::kFullTypeName);
    registry.RegisterComponent<ReturnButton>(ReturnButton::kFullTypeName);
    registry.RegisterComponent<UILoadingOverlay>(UILoadingOverlay::kFullTypeName);
    notifications::RegisterPopUpTypes();
}

std::string ViewsController::CurrentScreenName() {
    ViewsController* views = Current();
    BaseView* current = views ? views->CurrentlyActiveView() : nullptr;
    return current ? ExactTypeName(*current) : std::string();
}

}  // namespace kelvara::screens
