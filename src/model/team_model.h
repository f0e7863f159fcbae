#pragma once
// One team of the challenge.
#include <boost/describe.hpp>
#include <string>

#include "engine/json/json.h"

namespace kelvara::model {

struct TeamModel {
    int Id = 0;
    std::string SystemName;
    std::string Code;
    std::string LogoPath;
    std::string Title;  // localization key
    std::string Description;
    std::string Color;  // HTML colour
    std::string Startmsg;
};
BOOST_DESCRIBE_STRUCT(TeamModel, (), (Id, SystemName, Code, LogoPath, Title, Description, Color, Startmsg))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::TeamModel);
