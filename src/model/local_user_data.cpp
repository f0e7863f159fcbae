/*
 * Generates the JSON reader and writer for LocalUserData, the definitions that the extern template
 * declarations in its header rely on.
 */
#include "model/local_user_data.h"

#include "engine/json/json_impl.h"

template engine::json::Result<kelvara::model::LocalUserData>
    engine::json::Read<kelvara::model::LocalUserData>(engine::json::Input);
template std::string engine::json::Write<kelvara::model::LocalUserData>(const kelvara::model::LocalUserData&,
                                                                        bool);
