#pragma once
// Reading the answer of an object listing request.
#include <string>
#include <string_view>
#include <vector>

namespace dravel {

// The object keys of the listing answer's "Contents" entries, in answer order, leaving out the
// entry equal to the prefix (the folder placeholder). An error document gives an empty list.
// Throws std::runtime_error when the text is not XML.
std::vector<std::string> ReadObjectListing(std::string_view xml, std::string_view prefix);

}  // namespace dravel
