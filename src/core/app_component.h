#pragma once

namespace kelvara::core {

// A component that needs set-up once the application context exists; its owner calls Init.
class IAppComponent {
public:
    virtual ~IAppComponent() = default;
    virtual void Init() = 0;
};

}  // namespace kelvara::core
