#pragma once

namespace kelvara::model {

// Records laid out in card galleries.
class IServerModel {
public:
    virtual ~IServerModel() = default;
    virtual bool IsValid() const = 0;
};

}  // namespace kelvara::model
