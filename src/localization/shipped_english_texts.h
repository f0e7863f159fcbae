#pragma once
// The English texts of the demo content, built into the client: what a first start without
// a server and without a stored copy shows instead of raw keys.
#include <map>
#include <string>

namespace kelvara::localization {

// key -> English text, as the server stores it (escapes such as "\n" not yet applied).
const std::map<std::string, std::string>& ShippedEnglishTexts();

}  // namespace kelvara::localization
