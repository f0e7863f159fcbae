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

// Which canonical form the signer builds. Default is the form of the bucket's own store (it takes
// the bucket as the service name); StandardS3 is what standard S3 services check.
enum class SigningForm {
    // Path pieces escaped again (a "%" of the URI becomes "%25"), query values split at ",".
    Default,
    // The path and query encoded once (and sent in that form), query values kept whole, inner blanks
    // of header values collapsed, and a given x-amz-content-sha256 value signed as it is.
    StandardS3,
};

class AWS4RequestSigner {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;  // current time as UTC
    static constexpr std::string_view kEmptyPayloadHash =
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

    // Throws ArgumentOutOfRangeError ("accessKey" / "secretKey") for an empty key.
    AWS4RequestSigner(std::string accessKey, std::string secretKey, SigningForm form = SigningForm::Default);
    ~AWS4RequestSigner();
    AWS4RequestSigner(const AWS4RequestSigner&) = delete;
    AWS4RequestSigner& operator=(const AWS4RequestSigner&) = delete;

    // The time source; by default the engine's wall clock (so virtual time applies).
    void SetClock(Clock clock);
    void SetFixedTime(TimePoint utc);
    SigningForm Form() const { return form_; }
    void SetForm(SigningForm form) { form_ = form; }

    // Puts the URI into its escaped form (NormalizeUri; in the standard form also StandardS3Uri), adds Host
    // (when missing), x-amz-content-sha256 (when missing), x-amz-date and Authorization, and returns the same
    // request. The body is in memory, so this completes at once. Throws ArgumentOutOfRangeError for an empty
    // service or region and ArgumentNullError for a null request, before the request is touched.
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
    static std::string GetCanonicalQueryParams(const engine::HttpRequestMessage& request,
                                               SigningForm form = SigningForm::Default);
    // The canonical request of a request whose headers are complete (for diagnostics and tests).
    static std::string GetCanonicalRequest(const engine::HttpRequestMessage& request,
                                           std::string_view payloadHash, std::string* signedHeaders = nullptr,
                                           SigningForm form = SigningForm::Default);
    // A normalized URI with its path and query in the standard form's single encoding: each path
    // piece and query name and value decoded once and escaped with RFC 3986 data escaping, the query
    // items sorted. Standard services compute the same from what they receive.
    static std::string StandardS3Uri(std::string_view normalizedUri);
    // RFC 3986 data escaping: all but A-Z a-z 0-9 - . _ ~ become %XX (upper case).
    static std::string EscapeDataString(std::string_view text);
    // "yyyyMMddTHHmmssZ"
    static std::string FormatAmzDate(TimePoint utc);

private:
    struct Hasher;
    Hasher& Crypto();

    std::string accessKey_;
    std::string secretKey_;
    SigningForm form_;
    Clock clock_;
    std::unique_ptr<Hasher> hasher_;
    // The signing key changes only with the day, region and service: the hasher's MAC context keeps
    // the key of this scope.
    std::string cachedScope_;
};

}  // namespace dravel
