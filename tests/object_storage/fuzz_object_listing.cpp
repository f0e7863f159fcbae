// libFuzzer target: the reader of object listing answers (outside input from the storage).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "object_storage/object_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first line, when short, doubles as the prefix so the comparison is exercised too.
    const auto newline = text.find('\n');
    const std::string_view prefix =
        newline != std::string_view::npos && newline < 64 ? text.substr(0, newline) : "";
    try {
        const auto keys = dravel::ReadObjectListing(text, prefix);
        for (const auto& key : keys)
            if (key == prefix) __builtin_trap();  // the prefix entry must always be left out
    } catch (const std::runtime_error&) {
        // unreadable answers are reported as errors; anything else escaping is a fault
    }
    return 0;
}
