#pragma once
// ViewStackController: the back history. Every recorded visit pushes the entry that was current;
// the back key (Escape) walks back one entry at most every 0.3 s.
#include <string>
#include <vector>

#include "core/sole_instance.h"
#include "engine/scene/handle.h"

namespace kelvara::screens {

class BaseView;

// An entry of the history that is not a screen but a mode of one (the hand's detail mode):
// a back step to `screen` asks it to return to the screen's default view instead of switching.
class IDetailModeHistoryEntry {
public:
    virtual ~IDetailModeHistoryEntry() = default;
    // The screen type this mode belongs to ("HandView").
    virtual std::string OwnerViewType() const = 0;
    // Back to the default view with the card on top of the hand.
    virtual void ReturnToDefaultView() = 0;
};

class ViewStackController : public core::SoleInstanceBase<ViewStackController> {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ViewStackController";
    static constexpr double cooldown = 0.3;

    std::vector<engine::Handle<engine::Component>> viewStack;  // the top is the back
    engine::Handle<engine::Component> currentView;
    const std::vector<std::string> viewsToIgnore{"WelcomeView", "UserCreationView", "ReconnectView",
                                                 "CodeInputView"};
    bool suspendStack = false;
    double lastActionTime = 0;

    void AddView(engine::Component* visitedScreen);
    // None when empty; the top kept when it is the only entry; else the top, removed.
    engine::Component* GetTopOfStack();
    void ActivateView(BaseView* view);
    // One back step; what the back key does (after its checks) each frame.
    void BackStep();
    bool IsIgnored(const engine::Component* entry) const;
    // With nothing recorded: the screen the current one's return button leads to, if it has one.
    void BackToReturnTarget(engine::Component* current);

protected:
    void Update() override;
};

}  // namespace kelvara::screens
