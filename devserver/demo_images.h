#pragma once
// Images of the demo content, drawn by our own code: gradients, simple shapes and initials.
#include <cstdint>
#include <string>
#include <vector>

#include "content_pack.h"

namespace kelvara::devserver {

struct DemoObject {
    std::string key;  // object key in the bucket
    std::string contentType;
    std::vector<std::uint8_t> bytes;
};

// Avatars (PNG), one illustration per card (JPEG) and the company logos (PNG), under the
// object key folders the client reads.
std::vector<DemoObject> RenderDemoImages(const ContentPack& content);

}  // namespace kelvara::devserver
