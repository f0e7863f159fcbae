#pragma once
// The view framework: ViewsController finds every screen once, initialises them and switches
// between them (hide the current one, show the new one, the navigation aids, the back history,
// the listeners). With it here: BaseView, the back history, the return button, the loading
// overlay, the reconnect screen and the message-target interfaces.
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/app_component.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "screens/base_view.h"
#include "screens/message_targets.h"
#include "screens/reconnect_view.h"
#include "screens/return_button.h"
#include "screens/ui_loading_overlay.h"
#include "screens/view_stack_controller.h"
#include "ui_toolkit/navigation_menu.h"

namespace kelvara::screens {

class ViewsController : public engine::Component, public core::IAppComponent, public tiralo::INavigationHost {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ViewsController";

    ~ViewsController() override;

    // The controller of the running scene (set by Init): the return button, the back history
    // and the reconnect screen reach it here.
    static ViewsController* Current() { return s_current.Get(); }
    // The exact type name of the running scene's active screen; empty when none is shown.
    static std::string CurrentScreenName();

    std::vector<engine::Handle<BaseView>> Views;
    engine::Event<BaseView*> ViewActivated;

    BaseView* CurrentlyActiveView() const { return currentlyActiveView_.Get(); }
    void SetCurrentlyActiveView(BaseView* view) { currentlyActiveView_ = engine::Handle<BaseView>(view); }
    BaseView* LastActiveView() const { return lastActiveView_.Get(); }

    void Init() override;

    template <class T>
    void Activate(T* providedView = nullptr) {
        if (providedView) {
            ActivateProvided(providedView);
            return;
        }
        ActivateFound(FindExact(typeid(T)));
    }
    // The first view whose class name is `typeName` (for screens this framework does not
    // include, e.g. "HandView"); logs "View is null." when there is none.
    void ActivateByTypeName(std::string_view typeName);

    void BaseActivate(BaseView* view);
    void Deactivate(BaseView* view);

    template <class T>
    T* GetView() const {
        return static_cast<T*>(FindExact(typeid(T)));
    }
    template <class T>
    bool IsViewActive() const {
        BaseView* current = CurrentlyActiveView();
        return current && typeid(*current) == typeid(T);
    }
    BaseView* GetViewByTypeName(std::string_view typeName) const;

    void DeactivateAllViews();

    // Answers a "reconnect requested" event with the reconnect screen.
    void ConnectReconnectRequests(engine::Event<>& requests);
    // The refresh the reconnect screen's retry uses when none was given to it.
    ReconnectView::RefreshFunction DefaultRefresh() const { return defaultRefresh_; }
    void SetDefaultRefresh(ReconnectView::RefreshFunction refresh) { defaultRefresh_ = std::move(refresh); }
    // Records the SCREEN_OPENED analytics event; set where the analytics service is known.
    std::function<void(const std::string& screen)> screenOpenedRecorder;

    // INavigationHost.
    void ActivateViewObject(engine::SceneObject& view) override;
    engine::SceneObject* CurrentViewObject() const override;
    bool IsMultiplayerChallenge() const override;
    std::function<bool()> isMultiplayerChallenge;

private:
    // The model's reconnect requests, the analytics event and the challenge kind, from the
    // application context when there is one.
    void BindContextServices();
    BaseView* FindExact(const std::type_info& type) const;
    void ActivateFound(BaseView* view);
    void ActivateProvided(BaseView* view);
    void RecordScreenOpened(BaseView& view);

    static inline engine::Handle<ViewsController> s_current;
    engine::Handle<BaseView> currentlyActiveView_;
    engine::Handle<BaseView> lastActiveView_;
    ReconnectView::RefreshFunction defaultRefresh_;
};

// Registers the framework's components, and the pop-up's, by their full names.
void RegisterScreensTypes();

}  // namespace kelvara::screens
