#pragma once
// Puts the demo images into the S3-compatible object store, with signed requests.
#include <functional>
#include <string>
#include <vector>

#include "demo_images.h"

namespace kelvara::devserver {

struct StorageTarget {
    std::string url;  // "http://127.0.0.1:PORT", path-style
    std::string bucket = "kelvara";
    std::string region = "us-east-1";
    std::string accessKey;  // deployment values: from the command line or the environment
    std::string secretKey;
};

// Creates the bucket when missing and uploads every object. Throws std::runtime_error naming
// the object (never the keys) when the store refuses one.
void SeedObjectStore(const std::vector<DemoObject>& objects, const StorageTarget& target,
                     const std::function<void(const std::string&)>& log);

}  // namespace kelvara::devserver
