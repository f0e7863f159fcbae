#include "object_storage/aws4_request_signer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/http/url.h"
#include "engine/time/time.h"
#include "object_storage/request_uri.h"

namespace dravel {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasHeader(const engine::HttpRequestMessage& r, std::string_view name) {
    return std::any_of(r.headers.begin(), r.headers.end(),
                       [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

void RemoveHeader(engine::HttpRequestMessage& r, std::string_view name) {
    std::erase_if(r.headers, [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Headers that describe the body rather than the request; they are sent but not signed.
bool IsContentHeader(std::string_view lowerName) {
    static constexpr std::string_view kContent[] = {"allow",
                                                    "content-disposition",
                                                    "content-encoding",
                                                    "content-language",
                                                    "content-length",
                                                    "content-location",
                                                    "content-md5",
                                                    "content-range",
                                                    "content-type",
                                                    "expires",
                                                    "last-modified"};
    return std::find(std::begin(kContent), std::end(kContent), lowerName) != std::end(kContent);
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string CanonicalPath(std::string_view path) {
    std::string out;
    size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        out += AWS4RequestSigner::EscapeDataString(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

}  // namespace

struct AWS4RequestSigner::Hasher {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Hasher() { EVP_MD_CTX_free(ctx); }
};

AWS4RequestSigner::AWS4RequestSigner(std::string accessKey, std::string secretKey) {
    if (accessKey.empty()) throw ArgumentOutOfRangeError("accessKey", "Not a valid access_key.");
    if (secretKey.empty()) throw ArgumentOutOfRangeError("secretKey", "Not a valid secret_key.");
    accessKey_ = std::move(accessKey);
    secretKey_ = std::move(secretKey);
}

AWS4RequestSigner::~AWS4RequestSigner() = default;

void AWS4RequestSigner::SetClock(Clock clock) {
    clock_ = std::move(clock);
}

void AWS4RequestSigner::SetFixedTime(TimePoint utc) {
    clock_ = [utc] { return utc; };
}

void AWS4RequestSigner::Dispose() {
    hasher_.reset();
}

std::string AWS4RequestSigner::HashWithShared(std::string_view bytes) {
    if (!hasher_) hasher_ = std::make_unique<Hasher>();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!hasher_->ctx || EVP_DigestInit_ex(hasher_->ctx, EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(hasher_->ctx, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(hasher_->ctx, digest, &len) != 1)
        throw std::runtime_error("SHA-256 failed");
    return ToHexString({digest, len});
}

std::string AWS4RequestSigner::Hash(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return ToHexString({digest, len});
}

std::string AWS4RequestSigner::Hash(std::span<const std::uint8_t> bytes) {
    return Hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string AWS4RequestSigner::ToHexString(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

std::string AWS4RequestSigner::HmacSha256(std::string_view key, std::string_view text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len))
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(mac), len);
}

std::string AWS4RequestSigner::GetSignatureKey(std::string_view secret, std::string_view dateStamp,
                                               std::string_view region, std::string_view service) {
    std::string key = "AWS4";
    key += secret;
    const std::string kDate = HmacSha256(key, dateStamp);
    const std::string kRegion = HmacSha256(kDate, region);
    const std::string kService = HmacSha256(kRegion, service);
    return HmacSha256(kService, "aws4_request");
}

std::string AWS4RequestSigner::EscapeDataString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

std::string AWS4RequestSigner::FormatAmzDate(TimePoint utc) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(utc);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::string AWS4RequestSigner::GetCanonicalQueryParams(const engine::HttpRequestMessage& request) {
    const RequestUri uri = ParseRequestUri(request.uri);
    if (uri.query.empty()) return {};
    // escaped name -> escaped pairs; std::map orders the names by byte value
    std::map<std::string, std::vector<std::string>> pairs;
    std::string_view query = uri.query;
    size_t start = 0;
    while (start <= query.size()) {
        auto amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(start, amp - start);
        start = amp + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) {
            const std::string name = EscapeDataString(engine::PercentDecode(item));
            pairs[name].push_back(name + "=");
            continue;
        }
        const std::string name = EscapeDataString(engine::PercentDecode(item.substr(0, eq)));
        const std::string value = engine::PercentDecode(item.substr(eq + 1));
        auto& list = pairs[name];
        size_t p = 0;
        while (true) {
            const auto comma = value.find(',', p);
            list.push_back(name + "=" + EscapeDataString(std::string_view(value).substr(p, comma - p)));
            if (comma == std::string::npos) break;
            p = comma + 1;
        }
    }
    std::string out;
    for (auto& [name, list] : pairs) {
        std::sort(list.begin(), list.end());
        for (const auto& pair : list) {
            if (!out.empty()) out += '&';
            out += pair;
        }
    }
    return out;
}

std::string AWS4RequestSigner::GetCanonicalRequest(const engine::HttpRequestMessage& request,
                                                   std::string_view payloadHash,
                                                   std::string* signedHeadersOut) {
    const RequestUri uri = ParseRequestUri(request.uri);
    // lower-case name -> values in the order they were added
    std::map<std::string, std::vector<std::string_view>> headers;
    for (const auto& [name, value] : request.headers) {
        std::string lower = Lower(name);
        if (IsContentHeader(lower)) continue;
        headers[std::move(lower)].push_back(Trim(value));
    }
    std::string canonicalHeaders, signedHeaders;
    for (const auto& [name, values] : headers) {
        canonicalHeaders += name;
        canonicalHeaders += ':';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) canonicalHeaders += ',';
            canonicalHeaders += values[i];
        }
        canonicalHeaders += '\n';
        if (!signedHeaders.empty()) signedHeaders += ';';
        signedHeaders += name;
    }
    std::string out = request.method;
    out += '\n';
    out += CanonicalPath(uri.path);
    out += '\n';
    out += GetCanonicalQueryParams(request);
    out += '\n';
    out += canonicalHeaders;
    out += '\n';
    out += signedHeaders;
    out += '\n';
    out += payloadHash;
    if (signedHeadersOut) *signedHeadersOut = std::move(signedHeaders);
    return out;
}

engine::HttpRequestMessage* AWS4RequestSigner::Sign(engine::HttpRequestMessage* request,
                                                    std::string_view service, std::string_view region,
                                                    std::optional<std::chrono::seconds> timeOffset) {
    if (service.empty()) throw ArgumentOutOfRangeError("service", "Not a valid service.");
    if (region.empty()) throw ArgumentOutOfRangeError("region", "Not a valid region.");
    if (!request) throw ArgumentNullError("request");
    return &Sign(*request, service, region, timeOffset);
}

engine::HttpRequestMessage& AWS4RequestSigner::Sign(engine::HttpRequestMessage& request,
                                                    std::string_view service, std::string_view region,
                                                    std::optional<std::chrono::seconds> timeOffset) {
    if (service.empty()) throw ArgumentOutOfRangeError("service", "Not a valid service.");
    if (region.empty()) throw ArgumentOutOfRangeError("region", "Not a valid region.");

    // Sign and send the same escaped form of the URI.
    request.uri = NormalizeUri(request.uri);
    if (!HasHeader(request, "Host"))
        request.headers.emplace_back("Host", ParseRequestUri(request.uri).authority);

    const std::string payloadHash =
        request.body.empty() ? std::string(kEmptyPayloadHash) : HashWithShared(request.body);
    if (!HasHeader(request, "x-amz-content-sha256"))
        request.headers.emplace_back("x-amz-content-sha256", payloadHash);

    TimePoint now = clock_ ? clock_() : engine::WallClock::Current().NowUtc();
    if (timeOffset) now += *timeOffset;
    const std::string amzDate = FormatAmzDate(now);
    const std::string dateStamp = amzDate.substr(0, 8);
    // Signing again must not sign a second date or the previous signature.
    RemoveHeader(request, "x-amz-date");
    RemoveHeader(request, "Authorization");
    request.headers.emplace_back("x-amz-date", amzDate);

    std::string signedHeaders;
    const std::string canonical = GetCanonicalRequest(request, payloadHash, &signedHeaders);
    const std::string scope =
        dateStamp + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
    const std::string stringToSign =
        "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + HashWithShared(canonical);
    if (scope != cachedScope_) {
        cachedKey_ = GetSignatureKey(secretKey_, dateStamp, region, service);
        cachedScope_ = scope;
    }
    const std::string mac = HmacSha256(cachedKey_, stringToSign);
    const std::string signature =
        ToHexString({reinterpret_cast<const std::uint8_t*>(mac.data()), mac.size()});
    request.headers.emplace_back("Authorization", "AWS4-HMAC-SHA256 Credential=" + accessKey_ + "/" + scope +
                                                      ", SignedHeaders=" + signedHeaders +
                                                      ", Signature=" + signature);
    return request;
}

}  // namespace dravel
