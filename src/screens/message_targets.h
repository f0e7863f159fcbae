#pragma once
// Notices some screens send by delivering a message to every component on the application
// context's own object ("AppContext", not its children) that implements the interface.
#include <functional>
#include <string>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace kelvara::notifications {
struct PopUpNotificationInfo;
}

namespace kelvara::screens {

class BaseView;

class IViewActivateMessageTarget {
public:
    virtual ~IViewActivateMessageTarget() = default;
    virtual void OnViewActivated(BaseView* view) = 0;
};

class IRegisterErrorsHandling {
public:
    virtual ~IRegisterErrorsHandling() = default;
    virtual void OnWrongInputCodeEntered() = 0;
    virtual void OnWrongUserNameEntered() = 0;
    virtual void OnTermsOfServiceNotAccepted() = 0;
};

class IDiscardPressedMessageTarget {
public:
    virtual ~IDiscardPressedMessageTarget() = default;
    virtual void OnDiscardPressed() = 0;
};

class INotificationMessageTarget {
public:
    virtual ~INotificationMessageTarget() = default;
    virtual void ShowNotification(int notificationType,
                                  const notifications::PopUpNotificationInfo& notificationInfo,
                                  bool skipLocalization) = 0;
};

// The object the messages go to: the context's own object, else the scene's "AppContext".
engine::SceneObject* MessageTargetObject();

// Calls `message` on every component of the target object that implements I, in component
// order. Returns how many received it.
template <class I>
int ExecuteOnAppContext(const std::function<void(I&)>& message) {
    engine::SceneObject* target = MessageTargetObject();
    if (!target) return 0;
    int count = 0;
    for (I* receiver : target->GetComponents<I>()) {
        message(*receiver);
        ++count;
    }
    return count;
}

}  // namespace kelvara::screens
