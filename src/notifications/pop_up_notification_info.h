#pragma once
// What the one pop-up shows: title and text (localization keys unless shown with localization
// skipped), which buttons, their label keys and their actions.
#include <functional>
#include <string>

namespace kelvara::notifications {

struct BaseNotificationInfo {
    std::string title;
    std::string text;
};

struct PopUpNotificationInfo : BaseNotificationInfo {
    bool justAccept = true;  // only the okay button; false: confirm and cancel
    std::string confirmTxt;
    std::string cancelTxt;
    std::string okeyTxt;
    std::function<void()> confirmClick;
    std::function<void()> cancelClick;
    std::function<void()> okeyClick;

    PopUpNotificationInfo() = default;
    PopUpNotificationInfo(bool justAccept_, std::string title_, std::string text_,
                          std::string confirmTxt_ = {}, std::string cancelTxt_ = {},
                          std::string okeyTxt_ = {}, std::function<void()> confirmClick_ = {},
                          std::function<void()> cancelClick_ = {}, std::function<void()> okeyClick_ = {})
        : BaseNotificationInfo{std::move(title_), std::move(text_)},
          justAccept(justAccept_),
          confirmTxt(std::move(confirmTxt_)),
          cancelTxt(std::move(cancelTxt_)),
          okeyTxt(std::move(okeyTxt_)),
          confirmClick(std::move(confirmClick_)),
          cancelClick(std::move(cancelClick_)),
          okeyClick(std::move(okeyClick_)) {}
};

}  // namespace kelvara::notifications
