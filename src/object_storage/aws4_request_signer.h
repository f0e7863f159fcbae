#pragma once
// Signs object storage requests with the AWS4-HMAC-SHA256 scheme: adds the host, payload hash,
// date and Authorization headers to a request that is ready to send.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/http/http_types.h"

namespace dravel {

// A bad argument, naming the parameter; what() is the message alone.
class ArgumentOutOfRangeError : public std::out_of_range {
public:
    ArgumentOutOfRangeError(std::string paramName, const std::string& message)
        : std::out_of_range(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

class ArgumentNullError : public std::invalid_argument {
public:
    explicit ArgumentNullError(std::string paramName)
        : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

class AWS4RequestSigner {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;  // current time as UTC
    static constexpr std::string_view kEmptyPayloadHash =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

    // Throws ArgumentOutOfRangeError ("accessKey" / "secretKey") for an empty key.
    AWS4RequestSigner(std::string accessKey, std::string secretKey);
    ~AWS4RequestSigner();
    AWS4RequestSigner(const AWS4RequestSigner&) = delete;
    AWS4RequestSigner& operator=(const AWS4RequestSigner&) = delete;

    // The time source; by default the engine's wall clock (so virtual time applies).
    void SetClock(Clock clock);
    void SetFixedTime(TimePoint utc);

    // Puts the URI into its escaped form (NormalizeUri), adds Host (when missing), x-amz-content-sha256 (when
    // missing), x-amz-date and Authorization, and returns the same request. The body is in memory, so this
    // completes at once. Throws ArgumentOutOfRangeError for an empty service or region and ArgumentNullError
    // for a null request, before the request is touched.
    engine::HttpRequestMessage& Sign(engine::HttpRequestMessage& request, std::string_view service,
                                     std::string_view region,
                                     std::optional<std::chrono::seconds> timeOffset = std::nullopt);
    engine::HttpRequestMessage* Sign(engine::HttpRequestMessage* request, std::string_view service,
                                     std::string_view region,
                                     std::optional<std::chrono::seconds> timeOffset = std::nullopt);

    // Releases the hasher; signing afterwards makes a new one.
    void Dispose();

    static std::string Hash(std::span<const std::uint8_t> bytes);
    static std::string Hash(std::string_view bytes);
    static std::string ToHexString(std::span<const std::uint8_t> bytes);
    // Raw 32-byte HMAC-SHA256 of the UTF-8 text.
    static std::string HmacSha256(std::string_view key, std::string_view text);
    static std::string GetSignatureKey(std::string_view secret, std::string_view dateStamp,
                                       std::string_view region, std::string_view service);
    static std::string GetCanonicalQueryParams(const engine::HttpRequestMessage& request);
    // The canonical request of a request whose headers are complete (for diagnostics and tests).
    static std::string GetCanonicalRequest(const engine::HttpRequestMessage& request,
                                           std::string_view payloadHash,
                                           std::string* signedHeaders = nullptr);
    // RFC 3986 data escaping: all but A-Z a-z 0-9 - . _ ~ become %XX (upper case).
    static std::string EscapeDataString(std::string_view text);
    // "yyyyMMddTHHmmssZ"
    static std::string FormatAmzDate(TimePoint utc);

private:
    struct Hasher;
    std::string HashWithShared(std::string_view bytes);

    std::string accessKey_;
    std::string secretKey_;
    Clock clock_;
    std::unique_ptr<Hasher> hasher_;
    // The signing key changes only with the day, region and service: keep the last one.
    std::string cachedScope_;
    std::string cachedKey_;
};

}  // namespace dravel
