#pragma once
// The locally stored user data: the identity of the device's user.
#include <boost/describe.hpp>
#include <string>

#include "engine/json/json.h"

namespace kelvara::model {

struct LocalUserData {
    // Hyphenated lower-case GUID, 8-4-4-4-12 hexadecimal digits.
    std::string UserGuid;
};
BOOST_DESCRIBE_STRUCT(LocalUserData, (), (UserGuid))

}  // namespace kelvara::model

extern template engine::json::Result<kelvara::model::LocalUserData>
    engine::json::Read<kelvara::model::LocalUserData>(engine::json::Input);
extern template std::string engine::json::Write<kelvara::model::LocalUserData>(
    const kelvara::model::LocalUserData&, bool);
