#pragma once
#include <functional>

namespace kelvara::core {

// A wait condition for timed routines: keeps waiting from construction until End().
class WaitForCallback {
public:
    explicit WaitForCallback(std::function<void()> action = {}) { (void)action; }
    bool keepWaiting() const { return !ended_; }
    void End() { ended_ = true; }

private:
    bool ended_ = false;
};

}  // namespace kelvara::core
