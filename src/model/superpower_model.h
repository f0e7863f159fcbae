#pragma once
// One superpower, that is, one kind of sings.
#include <boost/describe.hpp>
#include <string>

#include "engine/json/json.h"

namespace kelvara::model {

struct SuperpowerModel {
    int Id = 0;
    int SuperPowerNumber = 0;  // what CardModel.SuperpowerId refers to
    std::string SystemName;
    std::string PrimaryColor;    // HTML colour
    std::string SecondaryColor;  // HTML colour
    std::string Name;            // localization key
    std::string Description;
    int Points = 0;
};
BOOST_DESCRIBE_STRUCT(SuperpowerModel, (),
                      (Id, SuperPowerNumber, SystemName, PrimaryColor, SecondaryColor, Name, Description,
                       Points))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::SuperpowerModel);
