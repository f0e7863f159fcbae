#pragma once
// The object store the tests talk to: $KELVARA_TEST_S3_URL when the test run provides one,
// else an s3rver started here (tools/s3/start.sh) on a free loopback port and stopped at exit.
#include <string>

namespace kelvara::testing {

// "http://127.0.0.1:PORT" (no trailing slash); empty when none could be started.
const std::string& S3Url();

}  // namespace kelvara::testing
