/*
 * Checks the request signer against results computed elsewhere and against texts written out by
 * hand. Two table tests sign requests at a fixed time, write the same requests as JSON to a
 * temporary file, run an outside signer over it (a Node script for the default form, botocore for
 * the standard S3 form) and compare the Authorization values. The other tests take the steps
 * apart: the headers added, the canonical request and query, the argument errors, and URI
 * normalization. Cases and output lines are matched by position, and credentials and time must
 * agree on both sides.
 */
#include "object_storage/aws4_request_signer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "object_storage/request_uri.h"

namespace {

using dravel::AWS4RequestSigner;
using namespace std::chrono;

// 2024-05-17 09:30:05 UTC
const AWS4RequestSigner::TimePoint kTime =
    sys_days{year{2024} / 5 / 17} + hours{9} + minutes{30} + seconds{5};

// The name is matched with its exact case and the first hit wins. A missing header gives an empty
// string, the same as a header with an empty value.
std::string HeaderValue(const engine::HttpRequestMessage& r, std::string_view name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return {};
}

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so a char above 0x7F has to
    // pass through unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int HeaderCount(const engine::HttpRequestMessage& r, std::string_view name) {
    int n = 0;
    for (const auto& h : r.headers) n += h.first == name;
    return n;
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One row of the request table: the request before signing plus the service and region of its
// scope. The constructor's defaults let a row stop after the URI.
struct OracleCase {
    OracleCase(std::string name, std::string method, std::string uri, engine::HttpHeaders headers = {},
               std::string body = {}, std::string service = "kelvara", std::string region = "us-east-1",
               std::string oraclePathOverride = {})
        : name(std::move(name)),
          method(std::move(method)),
          uri(std::move(uri)),
          headers(std::move(headers)),
          body(std::move(body)),
          service(std::move(service)),
          region(std::move(region)),
          oraclePathOverride(std::move(oraclePathOverride)) {}
    std::string name;
    std::string method;
    std::string uri;
    engine::HttpHeaders headers;
    std::string body;
    std::string service;
    std::string region;
    // The oracle does not split query values at ","; the same request spelled with repeated names.
    std::string oraclePathOverride;
};

// Runs the independent signer over the signed requests and returns its Authorization values.
std::vector<std::string> OracleAuthorizations(const std::vector<OracleCase>& cases,
                                              const std::vector<engine::HttpRequestMessage>& signedRequests) {
    // The process id keeps test runs going on at the same time out of each other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("kelvara_sign_cases_" + std::to_string(::getpid()) + ".json");
    {
        // The stream lives in its own block, so it is flushed and closed before the script opens
        // the file.
        std::ofstream out(file);
        out << "[";
        for (size_t i = 0; i < cases.size(); ++i) {
            // Both vectors are read at the same index, so they need the same length and order.
            const auto& r = signedRequests[i];
            const auto uri = dravel::ParseRequestUri(r.uri);
            // The path comes from the request after signing, so the oracle sees what Sign left in
            // it. For the comma row, ?list=b,a,c, the override sends list=b&list=a&list=c instead.
            std::string path = cases[i].oraclePathOverride.empty()
                                   ? uri.path + (uri.query.empty() ? "" : "?" + uri.query)
                                   : cases[i].oraclePathOverride;
            std::string hex;
            // As unsigned char the byte 0x80 prints as 80; a negative char would widen to int and
            // print as ffffff80, which the buffer would cut to ff.
            for (unsigned char c : r.body) {
                char b[3];
                std::snprintf(b, sizeof b, "%02x", c);
                hex += b;
            }
            out << (i ? "," : "") << "{\"host\":" << JsonString(uri.host) << ",\"path\":" << JsonString(path)
                << ",\"method\":" << JsonString(r.method) << ",\"service\":" << JsonString(cases[i].service)
                << ",\"region\":" << JsonString(cases[i].region)
                << ",\"accessKey\":\"AKIDEXAMPLE\",\"secretKey\":\"wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY\""
                << ",\"bodyHex\":\"" << hex << "\",\"headers\":[";
            // Same-named headers reach the oracle as one comma-joined value, as they are signed.
            std::vector<std::pair<std::string, std::string>> merged;
            for (const auto& [n, v] : r.headers) {
                // Authorization is the result being compared, added after the signature was made,
                // so it must not be part of the input.
                if (n == "Authorization") continue;
                // Names are compared without regard to case: X-Multi with "a" and x-multi with "
                // b" merge into X-Multi with "a,b". The first spelling stays.
                auto it = std::find_if(merged.begin(), merged.end(),
                                       [&](auto& m) { return Lower(m.first) == Lower(n); });
                // each value is trimmed before joining, as the signer does
                const auto b = v.find_first_not_of(' '), e = v.find_last_not_of(' ');
                // A value made up of blanks only has no first non-blank, hence the check before
                // substr. Only values joined onto an earlier one use the trimmed text.
                const std::string trimmed = b == std::string::npos ? "" : v.substr(b, e - b + 1);
                if (it == merged.end())
                    merged.emplace_back(n, v);
                else
                    it->second = it->second + "," + trimmed;
            }
            for (size_t h = 0; h < merged.size(); ++h)
                out << (h ? "," : "") << "[" << JsonString(merged[h].first) << ","
                    << JsonString(merged[h].second) << "]";
            out << "]}";
        }
        out << "]";
    }
    const std::string root = KELVARA_SOURCE_DIR;
    // Error output joins the normal output, so a failing script explains itself in the message
    // below. On success the script must print nothing but its results, one line per case.
    const std::string command = "NODE_PATH='" + root + "/tools/s3/node_modules' node '" + root +
                                "/tests/object_storage/sign_oracle.js' '" + file.string() + "' 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    std::string all;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) all.append(buf, n);
    const int rc = pclose(pipe);
    std::filesystem::remove(file);
    EXPECT_EQ(rc, 0) << "oracle failed (run npm ci in tools/s3): " << all;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Signs the whole table, then compares with the oracle. The JSON has no time field; the time
// reaches the oracle in the x-amz-date header that Sign added.
TEST(AWS4RequestSigner, AgreesWithIndependentSignerOverRequestTable) {
    // Each byte value once, including zero and those above 0x7F, to show that the body is hashed
    // as raw bytes over its full length.
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const std::vector<OracleCase> cases = {
        {"plain get", "GET", "http://127.0.0.1:4569/kelvara/Preconfigured/Avatars/a.png", {}, ""},
        {"put binary body, content type unsigned",
         "PUT",
         "http://127.0.0.1:4569/kelvara/UserGenerated/Photos/1/2/x.jpg",
         {{"Content-Type", "image/jpeg"}},
         binary},
        {"delete", "DELETE", "http://127.0.0.1:4569/kelvara/old.png", {}, ""},
        {"blanks in path", "GET", "http://127.0.0.1:4569/kelvara/My Photos/pic 1.jpg", {}, ""},
        {"percent signs in path", "GET", "http://127.0.0.1:4569/kelvara/100%/a%2Fb%20c.png", {}, ""},
        {"non-ASCII path",
         "GET",
         "http://127.0.0.1:4569/kelvara/\xC3\x9C"
         "ber/\xE6\x97\xA5\xE6\x9C\xAC.png",
         {},
         ""},
        {"dot segments", "GET", "http://127.0.0.1:4569/kelvara/a/./b/../c.png", {}, ""},
        {"listing prefix", "GET", "http://127.0.0.1:4569/kelvara?prefix=UserGenerated/Photos/", {}, ""},
        {"query unsorted, with and without values",
         "GET",
         "http://127.0.0.1:4569/kelvara/?z=1&a&b=x y&B=2&empty=",
         {},
         ""},
        {"query value split at commas",
         "GET",
         "http://127.0.0.1:4569/kelvara/?list=b,a,c",
         {},
         "",
         "kelvara",
         "us-east-1",
         "/kelvara/?list=b&list=a&list=c"},
        {"several headers, trimmed, mixed case",
         "POST",
         "http://example.com/kelvara/form",
         {{"X-Custom", "  padded value  "},
          {"x-amz-meta-Owner", "Ann"},
          {"Accept", "*/*"},
          {"X-Multi", "a"},
          {"x-multi", " b"}},
         "name=value&other=1"},
        {"explicit host, other region and service",
         "GET",
         "http://127.0.0.1:9000/bucket/k.jpg",
         {{"Host", "storage.example"}},
         "",
         "bucket",
         "fra1"},
    };
    // The same key pair is written out in OracleAuthorizations; changing one side alone makes the
    // signatures differ.
    AWS4RequestSigner signer("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
    signer.SetFixedTime(kTime);
    std::vector<engine::HttpRequestMessage> signedRequests;
    for (const auto& c : cases) {
        engine::HttpRequestMessage r{c.method, c.uri, c.headers, c.body};
        signer.Sign(r, c.service, c.region);
        signedRequests.push_back(r);
    }
    const auto expected = OracleAuthorizations(cases, signedRequests);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(HeaderValue(signedRequests[i], "Authorization"), expected[i]) << cases[i].name;
}

TEST(AWS4RequestSigner, AddsHostHashAndDateHeaders) {
    AWS4RequestSigner signer("S3RVER", "S3RVER");
    signer.SetFixedTime(kTime);
    engine::HttpRequestMessage get{"GET", "http://127.0.0.1:4569/kelvara/a.png", {}, ""};
    signer.Sign(get, "kelvara", "us-east-1");
    EXPECT_EQ(HeaderValue(get, "Host"), "127.0.0.1:4569");
    EXPECT_EQ(HeaderValue(get, "x-amz-content-sha256"), AWS4RequestSigner::kEmptyPayloadHash);
    EXPECT_EQ(HeaderValue(get, "x-amz-date"), "20240517T093005Z");
    // rfind with start 0 can match only at the beginning, so this tests the prefix. The signature
    // after it is left to the tests that compute it.
    EXPECT_EQ(HeaderValue(get, "Authorization")
                  .rfind("AWS4-HMAC-SHA256 Credential=S3RVER/20240517/us-east-1/kelvara/aws4_request, "
                         "SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=",
                         0),
              0u);

    engine::HttpRequestMessage later{"GET", "http://storage.example/a.png", {}, ""};
    // The offset is added to the signing time: 09:30:05 plus one hour is 10:30:05, and the 15
    // hours used below end at 00:30:05 on the next day.
    signer.Sign(later, "kelvara", "us-east-1", hours{1});
    EXPECT_EQ(HeaderValue(later, "Host"), "storage.example");
    EXPECT_EQ(HeaderValue(later, "x-amz-date"), "20240517T103005Z");

    // A day boundary moves the date stamp of the scope with it.
    engine::HttpRequestMessage nextDay{"GET", "http://storage.example/a.png", {}, ""};
    signer.Sign(nextDay, "kelvara", "us-east-1", hours{15});
    EXPECT_EQ(HeaderValue(nextDay, "x-amz-date"), "20240518T003005Z");
    EXPECT_NE(HeaderValue(nextDay, "Authorization").find("/20240518/us-east-1/"), std::string::npos);

    // Signing again replaces the date and signature rather than adding second ones.
    signer.Sign(get, "kelvara", "us-east-1");
    EXPECT_EQ(HeaderCount(get, "x-amz-date"), 1);
    EXPECT_EQ(HeaderCount(get, "Authorization"), 1);
}

// In the default form a payload header already present is kept and signed as a header, but the
// last line of the canonical request holds the real body hash. The signature is rebuilt step by
// step: canonical request, its hash, string to sign, derived key, HMAC, hex.
TEST(AWS4RequestSigner, KeepsGivenPayloadHeaderButSignsRealHash) {
    AWS4RequestSigner signer("S3RVER", "S3RVER");
    signer.SetFixedTime(kTime);
    engine::HttpRequestMessage r{
        "PUT", "http://127.0.0.1:4569/kelvara/a.txt", {{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}}, "abc"};
    signer.Sign(r, "kelvara", "us-east-1");
    EXPECT_EQ(HeaderValue(r, "x-amz-content-sha256"), "UNSIGNED-PAYLOAD");
    EXPECT_EQ(HeaderCount(r, "x-amz-content-sha256"), 1);

    engine::HttpRequestMessage unsignedCopy = r;
    // Authorization was not there when Sign built the canonical request, so it goes; the Host and
    // date headers that Sign added stay.
    std::erase_if(unsignedCopy.headers, [](auto& h) { return h.first == "Authorization"; });
    const std::string realHash = AWS4RequestSigner::Hash(std::string_view("abc"));
    EXPECT_EQ(realHash, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string canonical = AWS4RequestSigner::GetCanonicalRequest(unsignedCopy, realHash);
    // Algorithm, time, scope and the canonical request's hash, one per line. The date in the scope
    // and in the key derivation below must be the day of kTime.
    const std::string toSign =
        "AWS4-HMAC-SHA256\n20240517T093005Z\n20240517/us-east-1/kelvara/aws4_request\n" +
        AWS4RequestSigner::Hash(canonical);
    const std::string mac = AWS4RequestSigner::HmacSha256(
        AWS4RequestSigner::GetSignatureKey("S3RVER", "20240517", "us-east-1", "kelvara"), toSign);
    // The MAC is raw bytes in a string and may hold zeros, so its size is passed with the pointer.
    const std::string signature =
        AWS4RequestSigner::ToHexString({reinterpret_cast<const std::uint8_t*>(mac.data()), mac.size()});
    EXPECT_TRUE(HeaderValue(r, "Authorization").ends_with("Signature=" + signature));
}

// The default form encodes the path again: the blank becomes %20 in NormalizeUri and %2520 here.
// The query value 2,1 is split at the comma and sorted into v=1&v=2. Header names are lowered and
// sorted, outer blanks are cut but inner ones kept, and Content-Type and Content-Length are left
// out.
TEST(AWS4RequestSigner, CanonicalRequestMakesTheSignersChoices) {
    engine::HttpRequestMessage r{
        "GET",
        dravel::NormalizeUri("http://h/kelvara/My Photos/a.jpg?prefix=UserGenerated/Photos/&v=2,1"),
        {{"X-Amz-Content-Sha256", "x"},
         {"Host", "h"},
         {"x-amz-date", "20240517T093005Z"},
         {"X-Inner", " a   b "},
         {"Content-Type", "text/plain"},
         {"Content-Length", "3"}},
        ""};
    std::string signedHeaders;
    EXPECT_EQ(AWS4RequestSigner::GetCanonicalRequest(r, "HASH", &signedHeaders),
              "GET\n"
              "/kelvara/My%2520Photos/a.jpg\n"
              "prefix=UserGenerated%2FPhotos%2F&v=1&v=2\n"
              "host:h\n"
              "x-amz-content-sha256:x\n"
              "x-amz-date:20240517T093005Z\n"
              "x-inner:a   b\n"
              "\n"
              "host;x-amz-content-sha256;x-amz-date;x-inner\n"
              "HASH");
}

// Names and values are decoded, split at commas, encoded again and sorted by name and then by
// value, so b=2&a=1&a=0 gives a=0&a=1&b=2. A plus sign is read as a blank and leaves as %20, and a
// name without a value gets an empty one.
TEST(AWS4RequestSigner, CanonicalQueryParams) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/p", ""},
        {"http://h/p?", ""},
        {"http://h/p?prefix=Preconfigured/Avatars/", "prefix=Preconfigured%2FAvatars%2F"},
        {"http://h/p?b=2&a=1&a=0", "a=0&a=1&b=2"},
        {"http://h/p?flag", "flag="},
        {"http://h/p?x=a%2Cb", "x=a&x=b"},  // an encoded comma splits as well
        {"http://h/p?q=a+b%21", "q=a%20b%21"},
        {"http://h/p?Z=1&_=2&a=3", "Z=1&_=2&a=3"},  // byte order, not letter order
    };
    for (const auto& [uri, expected] : cases) {
        engine::HttpRequestMessage r{"GET", uri, {}, ""};
        EXPECT_EQ(AWS4RequestSigner::GetCanonicalQueryParams(r), expected) << uri;
    }
}

TEST(AWS4RequestSigner, RejectsBadArgumentsBeforeTouchingTheRequest) {
    // Runs fn and wants one kind of error, with exactly this parameter name and message. An error
    // of another type is not caught here and fails the test through gtest.
    auto expectError = [](auto&& fn, const std::string& param, const std::string& message) {
        try {
            fn();
            ADD_FAILURE() << "no error for " << param;
        } catch (const dravel::ArgumentOutOfRangeError& e) {
            EXPECT_EQ(e.ParamName(), param);
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    expectError([] { AWS4RequestSigner("", "secret"); }, "accessKey", "Not a valid access_key.");
    expectError([] { AWS4RequestSigner("key", ""); }, "secretKey", "Not a valid secret_key.");

    AWS4RequestSigner signer("key", "secret");
    engine::HttpRequestMessage r{"GET", "http://h/a b", {}, ""};
    expectError([&] { signer.Sign(r, "", "us-east-1"); }, "service", "Not a valid service.");
    expectError([&] { signer.Sign(r, "kelvara", ""); }, "region", "Not a valid region.");
    EXPECT_TRUE(r.headers.empty());
    // The blank is still in the URI, so the checks ran before normalization as well as before the
    // first header was added.
    EXPECT_EQ(r.uri, "http://h/a b");
    try {
        // The cast gives the null a pointer type, which selects the overload that takes a pointer.
        signer.Sign(static_cast<engine::HttpRequestMessage*>(nullptr), "kelvara", "us-east-1");
        ADD_FAILURE() << "no error for a null request";
    } catch (const dravel::ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "request");
    }
}

// A request for botocore's S3 signer: the object key as botocore puts it into a URL itself, and
// the URI as the client builds it (the key appended as it is, or already percent-encoded).
struct StandardCase {
    StandardCase(std::string name, std::string method, std::string endpoint, std::string basePath,
                 std::string key, std::string clientUri,
                 std::vector<std::pair<std::string, std::string>> params = {},
                 engine::HttpHeaders headers = {}, engine::HttpHeaders contentHeaders = {},
                 std::string body = {}, std::string region = "us-east-1")
        : name(std::move(name)),
          method(std::move(method)),
          endpoint(std::move(endpoint)),
          basePath(std::move(basePath)),
          key(std::move(key)),
          clientUri(std::move(clientUri)),
          params(std::move(params)),
          headers(std::move(headers)),
          contentHeaders(std::move(contentHeaders)),
          body(std::move(body)),
          region(std::move(region)) {}
    std::string name;
    std::string method;
    std::string endpoint;  // scheme and authority
    std::string basePath;  // "/kelvara/" path-style, "/" virtual-hosted
    std::string key;       // decoded
    // The whole URI for the signer under test. Botocore gets endpoint, basePath and key
    // separately, so the two sides start from different forms of one request.
    std::string clientUri;
    std::vector<std::pair<std::string, std::string>> params;  // decoded query items
    engine::HttpHeaders headers;                              // signed ones
    engine::HttpHeaders contentHeaders;                       // sent, not signed
    std::string body;
    std::string region;
};

// The flag stays false when no interpreter could run the script, which the test treats as a skip.
// Otherwise the test wants one line for each case, in order.
struct BotocoreResult {
    bool available = false;
    std::vector<std::string> lines;
};

// Runs botocore over the cases; not available when no python3 here imports it.
BotocoreResult BotocoreAuthorizations(const std::vector<StandardCase>& cases) {
    BotocoreResult result;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kelvara_s3_cases_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file);
        out << "[";
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto& c = cases[i];
            std::string hex;
            for (unsigned char ch : c.body) {
                char b[3];
                std::snprintf(b, sizeof b, "%02x", ch);
                hex += b;
            }
            // Time and key pair are fixed literals here and must match kTime and the signer in the
            // test. Only the signed headers are passed; contentHeaders are left out.
            out << (i ? "," : "") << "{\"method\":" << JsonString(c.method)
                << ",\"endpoint\":" << JsonString(c.endpoint) << ",\"basePath\":" << JsonString(c.basePath)
                << ",\"key\":" << JsonString(c.key)
                << ",\"service\":\"s3\",\"region\":" << JsonString(c.region)
                << ",\"time\":\"20240517T093005Z\",\"accessKey\":\"AKIDEXAMPLE\""
                << ",\"secretKey\":\"wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY\",\"bodyHex\":\"" << hex
                << "\",\"params\":[";
            for (size_t p = 0; p < c.params.size(); ++p)
                out << (p ? "," : "") << "[" << JsonString(c.params[p].first) << ","
                    << JsonString(c.params[p].second) << "]";
            out << "],\"headers\":[";
            for (size_t h = 0; h < c.headers.size(); ++h)
                out << (h ? "," : "") << "[" << JsonString(c.headers[h].first) << ","
                    << JsonString(c.headers[h].second) << "]";
            out << "]}";
        }
        out << "]";
    }
    const std::string script = std::string(KELVARA_SOURCE_DIR) + "/tests/object_storage/botocore_oracle.py";
    // The Debian package serves the system's python3; another python3 may come first on the path.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " '" + script + "' '" + file.string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        std::string all;
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, pipe)) all.append(buf, n);
        const int status = pclose(pipe);
        // 127 is the shell's answer for a command it cannot find. These endings move on to the
        // next interpreter; another non-zero code counts as available and fails the test, so a
        // broken script is not mistaken for a missing package.
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 127) continue;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "botocore oracle failed: " << all;
        result.available = true;
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);) result.lines.push_back(line);
        break;
    }
    std::filesystem::remove(file);
    return result;
}

// Each row gives the key decoded for botocore and as the client spells it for the signer. For
// instance the key a b+c~.png goes with a%20b%2Bc%7e.png, and both must lead to one signature.
TEST(AWS4RequestSigner, StandardS3FormAgreesWithBotocore) {
    const std::string local = "http://127.0.0.1:4569";
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const std::vector<StandardCase> cases = {
        {"blanks", "GET", local, "/kelvara/", "My Photos/pic 1.jpg", local + "/kelvara/My Photos/pic 1.jpg"},
        {"umlauts", "GET", local, "/kelvara/",
         "\xC3\x9C"
         "ber/Gr\xC3\xBC\xC3\x9F"
         "e.png",
         local + "/kelvara/\xC3\x9C"
                 "ber/Gr\xC3\xBC\xC3\x9F"
                 "e.png"},
        {"plus signs", "GET", local, "/kelvara/", "a+b/c+d.png", local + "/kelvara/a+b/c+d.png"},
        {"tildes", "GET", local, "/kelvara/", "~user/x~y.png", local + "/kelvara/~user/x~y.png"},
        {"trailing slash", "PUT", local, "/kelvara/", "UserGenerated/Photos/",
         local + "/kelvara/UserGenerated/Photos/"},
        {"the URI's own escapes kept", "GET", local, "/kelvara/", "a b+c~.png",
         local + "/kelvara/a%20b%2Bc%7e.png"},
        {"the client's listing",
         "GET",
         local,
         "/kelvara",
         "",
         local + "/kelvara?prefix=UserGenerated%2FPhotos%2F",
         {{"prefix", "UserGenerated/Photos/"}}},
        {"a comma inside a query value",
         "GET",
         local,
         "/kelvara/",
         "",
         local + "/kelvara/?list-type=2&prefix=Photos/a,b",
         {{"list-type", "2"}, {"prefix", "Photos/a,b"}}},
        {"query names repeated and unsorted",
         "GET",
         local,
         "/kelvara/",
         "",
         local + "/kelvara/?z=1&a=x y&a=b~c&e=",
         {{"z", "1"}, {"a", "x y"}, {"a", "b~c"}, {"e", ""}}},
        {"put with a body, content type sent unsigned",
         "PUT",
         local,
         "/kelvara/",
         "UserGenerated/Photos/1/2/x.jpg",
         local + "/kelvara/UserGenerated/Photos/1/2/x.jpg",
         {},
         {},
         {{"Content-Type", "image/jpeg"}},
         binary},
        {"header values with blank runs",
         "DELETE",
         local,
         "/kelvara/",
         "old one.png",
         local + "/kelvara/old one.png",
         {},
         {{"X-Amz-Meta-Note", "  two  words \t here "}, {"x-amz-meta-b", "1"}}},
        {"virtual-hosted over https",
         "GET",
         "https://kelvara.storage.example",
         "/",
         "Preconfigured/Avatars/a b.png",
         "https://kelvara.storage.example/Preconfigured/Avatars/a b.png",
         {},
         {},
         {},
         "",
         "fra1"},
    };
    const BotocoreResult oracle = BotocoreAuthorizations(cases);
    if (!oracle.available)
        GTEST_SKIP()
            << "python3-botocore is not installed: the standard S3 form is not checked against botocore";
    ASSERT_EQ(oracle.lines.size(), cases.size());

    AWS4RequestSigner signer("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                             dravel::SigningForm::StandardS3);
    signer.SetFixedTime(kTime);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        engine::HttpHeaders headers = c.headers;
        // The signer sees Content-Type although botocore was never told of it, so equal signatures
        // show that the header is not signed.
        headers.insert(headers.end(), c.contentHeaders.begin(), c.contentHeaders.end());
        engine::HttpRequestMessage r{c.method, c.clientUri, headers, c.body};
        signer.Sign(r, "s3", c.region);
        // A line holds authorization, payload hash and path, parted by tabs; the last read takes
        // the rest of the line.
        std::istringstream line(oracle.lines[i]);
        std::string authorization, payloadHash, path;
        std::getline(line, authorization, '\t');
        std::getline(line, payloadHash, '\t');
        std::getline(line, path);
        EXPECT_EQ(HeaderValue(r, "Authorization"), authorization) << c.name;
        EXPECT_EQ(HeaderValue(r, "x-amz-content-sha256"), payloadHash) << c.name;
        // What is sent is what was signed, in the form botocore sends.
        EXPECT_EQ(dravel::ParseRequestUriView(r.uri).path, path) << c.name;
    }
}

// The counterpart of CanonicalRequestMakesTheSignersChoices: a blank is encoded once, %20 stays, +
// becomes %2B and %7E becomes a plain tilde. The comma stays inside its value as %2C, and a run of
// blanks within a header shrinks to one.
TEST(AWS4RequestSigner, StandardS3FormEncodesOnce) {
    // Independent of botocore: the canonical path, query and headers of the standard form.
    engine::HttpRequestMessage r{
        "GET",
        dravel::NormalizeUri("http://h/kelvara/My Photos/a%20b+c~%7E\xC3\xBC/?v=2,1&prefix=a/b"),
        {{"Host", "h"}, {"X-Inner", " a   b "}, {"x-amz-date", "20240517T093005Z"}},
        ""};
    std::string signedHeaders;
    EXPECT_EQ(
        AWS4RequestSigner::GetCanonicalRequest(r, "HASH", &signedHeaders, dravel::SigningForm::StandardS3),
        "GET\n"
        "/kelvara/My%20Photos/a%20b%2Bc~~%C3%BC/\n"
        "prefix=a%2Fb&v=2%2C1\n"
        "host:h\n"
        "x-amz-date:20240517T093005Z\n"
        "x-inner:a b\n"
        "\n"
        "host;x-amz-date;x-inner\n"
        "HASH");
    // The URI to send carries the same path and query as the canonical request, already sorted and
    // encoded.
    EXPECT_EQ(AWS4RequestSigner::StandardS3Uri(r.uri),
              "http://h/kelvara/My%20Photos/a%20b%2Bc~~%C3%BC/?prefix=a%2Fb&v=2%2C1");
    EXPECT_EQ(AWS4RequestSigner::GetCanonicalQueryParams(r, dravel::SigningForm::StandardS3),
              "prefix=a%2Fb&v=2%2C1");

    // A given payload header is what a standard service checks, so it is signed as it is.
    AWS4RequestSigner signer("S3RVER", "S3RVER", dravel::SigningForm::StandardS3);
    signer.SetFixedTime(kTime);
    engine::HttpRequestMessage put{
        "PUT", "http://h/kelvara/a b.txt", {{"x-amz-content-sha256", "UNSIGNED-PAYLOAD"}}, "abc"};
    signer.Sign(put, "s3", "us-east-1");
    // Sign writes the standard spelling back into the request.
    EXPECT_EQ(put.uri, "http://h/kelvara/a%20b.txt");
    engine::HttpRequestMessage unsignedCopy = put;
    std::erase_if(unsignedCopy.headers, [](auto& h) { return h.first == "Authorization"; });
    // Here the given header value itself takes the place of the body hash, where the default form
    // would put the SHA-256 of abc.
    const std::string canonical = AWS4RequestSigner::GetCanonicalRequest(
        unsignedCopy, "UNSIGNED-PAYLOAD", nullptr, dravel::SigningForm::StandardS3);
    const std::string mac = AWS4RequestSigner::HmacSha256(
        AWS4RequestSigner::GetSignatureKey("S3RVER", "20240517", "us-east-1", "s3"),
        "AWS4-HMAC-SHA256\n20240517T093005Z\n20240517/us-east-1/s3/aws4_request\n" +
            AWS4RequestSigner::Hash(canonical));
    EXPECT_TRUE(
        HeaderValue(put, "Authorization")
            .ends_with("Signature=" + AWS4RequestSigner::ToHexString(
                                          {reinterpret_cast<const std::uint8_t*>(mac.data()), mac.size()})));
}

TEST(RequestUri, NormalizesWhatAUriCannotHold) {
    // A bare percent sign becomes %25 while a valid escape keeps even its lower case. In
    // /k/./a/../../b/ the single dot is dropped, the two double dots remove a and k, and /b/ is
    // left. A missing path becomes a slash, and the fragment is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h:1/kelvara/a b/c.png", "http://h:1/kelvara/a%20b/c.png"},
        {"http://h/k/100%/x%2f", "http://h/k/100%25/x%2f"},
        {"http://h/k/a\\b\"<>", "http://h/k/a%5Cb%22%3C%3E"},
        {"http://h/k/./a/../../b/", "http://h/b/"},
        {"http://h/k/\xC3\xA9", "http://h/k/%C3%A9"},
        {"http://h?prefix=a b/", "http://h/?prefix=a%20b/"},
        {"http://h/k/a#frag", "http://h/k/a"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(dravel::NormalizeUri(in), out) << in;
        // A second pass must change nothing; otherwise 100%25 would turn into 100%2525 when a URI
        // already normalized came through again.
        EXPECT_EQ(dravel::NormalizeUri(out), out) << "not idempotent: " << out;
    }
}

}  // namespace
