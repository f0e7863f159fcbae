/*
 * Signs HTTP requests with AWS Signature Version 4 by rewriting the request's URI and headers in
 * place. Sign settles the URI, the payload hash and the date first, then builds the canonical
 * request, hashes it into the string to sign, and MACs that with a key derived from the secret,
 * day, region and service. The signing form decides how path, query and header values are written.
 * Contexts and text buffers are kept between signings, and the MAC context stays keyed for as long
 * as the scope is unchanged.
 */
#include "object_storage/aws4_request_signer.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/http/url.h"
#include "engine/time/time.h"
#include "object_storage/request_uri.h"

namespace dravel {
namespace {

// Digests and signatures are written in lower case, percent escapes in upper case. The signature
// covers the exact text, so swapping the tables would change it.
constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr size_t kDigestSize = 32;

// Fetched once: an implicit fetch on every digest costs more than hashing a canonical request.
struct Algorithms {
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    ~Algorithms() {
        EVP_MAC_free(hmac);
        EVP_MD_free(sha256);
    }
};

// The static is built on the first call only. If a fetch failed then, the null stays and each
// later call throws again; nothing is fetched a second time.
const Algorithms& Algos() {
    static const Algorithms algorithms;
    if (!algorithms.sha256 || !algorithms.hmac) throw std::runtime_error("SHA-256 or HMAC not available");
    return algorithms;
}

// A MAC context for HMAC-SHA256 that is keyed later.
EVP_MAC_CTX* NewHmacContext() {
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(Algos().hmac);
    char digest[] = "SHA256";
    // A size of 0 makes OpenSSL take the length with strlen, so the array must stay
    // null-terminated. It is a local array because the call wants a non-const pointer.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!ctx || EVP_MAC_CTX_set_params(ctx, params) != 1) {
        // Freeing a null context is allowed, so one branch serves both a failed allocation and a
        // failed parameter.
        EVP_MAC_CTX_free(ctx);
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return ctx;
}

// HMAC-SHA256 with ctx; a null key reuses the key the context was last given.
void Mac(EVP_MAC_CTX* ctx, const void* key, size_t keyLength, std::string_view text,
         unsigned char (&out)[kDigestSize]) {
    size_t length = 0;
    if (EVP_MAC_init(ctx, static_cast<const unsigned char*>(key), keyLength, nullptr) != 1 ||
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1 ||
        EVP_MAC_final(ctx, out, &length, kDigestSize) != 1 || length != kDigestSize)
        throw std::runtime_error("HMAC-SHA256 failed");
}

// Grows the string once and then writes in place, high half of each byte first: 0x3F becomes "3f".
// Text already in the string is kept.
void AppendHex(std::string& out, const unsigned char* bytes, size_t n) {
    const size_t at = out.size();
    out.resize(at + 2 * n);
    char* p = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
        *p++ = kLowerHex[bytes[i] >> 4];
        *p++ = kLowerHex[bytes[i] & 0xF];
    }
}

// Changes only ASCII letters and does not depend on the locale, so header names compare and sort
// the same on each machine.
char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

// Orders names as their lower-case forms order by byte value.
bool LessIgnoreCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, which would put bytes from 0x80 up before the letters; the
        // cast gives true byte order.
        const auto x = static_cast<unsigned char>(LowerChar(a[i]));
        const auto y = static_cast<unsigned char>(LowerChar(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool HasHeader(const engine::HttpRequestMessage& r, std::string_view name) {
    return std::any_of(r.headers.begin(), r.headers.end(),
                       [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Returns the value of the first match, or null. The pointer goes into the request's own header
// list, so use it before adding or removing headers.
const std::string* FindHeader(const engine::HttpRequestMessage& r, std::string_view name) {
    for (const auto& h : r.headers)
        if (EqualsIgnoreCase(h.first, name)) return &h.second;
    return nullptr;
}

// Removes each header of that name in whatever case it is written, not just the first one.
void RemoveHeader(engine::HttpRequestMessage& r, std::string_view name) {
    std::erase_if(r.headers, [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

// Headers that describe the body rather than the request; they are sent but not signed.
bool IsContentHeader(std::string_view name) {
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
    // The whole name has to match, so "x-amz-content-sha256" is not taken for a content header and
    // does get signed.
    for (auto c : kContent)
        if (EqualsIgnoreCase(name, c)) return true;
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The result views the caller's characters and is empty when the value holds nothing but blanks.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The standard's Trimall: runs of blanks inside the value become one space.
void AppendCollapsed(std::string& out, std::string_view value) {
    // A run of blanks is only remembered, and written as one space when the next other character
    // comes: "a \t b" gives "a b". Trimming first means no space can open or close the result.
    bool blank = false;
    for (char c : Trim(value)) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
}

constexpr auto kUnreserved = [] {
    std::array<bool, 256> unreserved{};
    for (int c = '0'; c <= '9'; ++c) unreserved[c] = true;
    // Sets a capital and its small letter together, since the two lie 'a' - 'A' apart.
    for (int c = 'A'; c <= 'Z'; ++c) unreserved[c] = unreserved[c + 'a' - 'A'] = true;
    for (unsigned char c : std::string_view("-._~")) unreserved[c] = true;
    return unreserved;
}();

// The byte "/" is 0x2F and gives "%2F". The parameter must be unsigned, or the shift of a byte
// from 0x80 up could index outside the table.
void AppendPercent(std::string& out, unsigned char c) {
    const char escape[3] = {'%', kUpperHex[c >> 4], kUpperHex[c & 0xF]};
    out.append(escape, 3);
}

void AppendEscapedByte(std::string& out, unsigned char c) {
    if (kUnreserved[c])
        out += static_cast<char>(c);
    else
        AppendPercent(out, c);
}

// RFC 3986 data escaping; runs of unreserved characters are copied at once.
void AppendEscaped(std::string& out, std::string_view text) {
    // run is the start of the text not copied yet. For "a b" the blank at 1 copies "a", adds "%20"
    // and sets run to 2; the append after the loop then adds "b".
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kUnreserved[c]) continue;
        out.append(text, run, i - run);
        AppendPercent(out, c);
        run = i + 1;
    }
    // When the last character was escaped, run equals the size, which append accepts as an empty
    // piece.
    out.append(text, run, std::string_view::npos);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the URI's escapes once and escapes the bytes again: an encoded blank stays "%20", a "+"
// becomes "%2B", an encoded "~" becomes "~". A path's "+" is a plus sign; a query's is a blank.
void AppendDecodedEscaped(std::string& out, std::string_view text, bool plusIsBlank) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Only a "%" followed by two hex digits counts as an escape. Any other is a plain
        // character and gets escaped itself, so "50%" becomes "50%25". Running the output through
        // again changes nothing, which lets an already converted URI be converted once more.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            c = static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            c = ' ';
        }
        AppendEscapedByte(out, c);
    }
}

// Each piece between "/" through `piece`, the slashes kept.
template <class F>
void AppendPath(std::string& out, std::string_view path, F&& piece) {
    // An empty path is signed as "/". Otherwise empty pieces count too: "/a//b" passes "", "a", ""
    // and "b", so leading, doubled and trailing slashes survive.
    if (path.empty()) {
        out += '/';
        return;
    }
    size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        piece(out, path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
}

// The default form: repeated names gathered, values split at ",", every piece escaped.
void AppendDefaultQuery(std::string& out, std::string_view query) {
    if (query.empty()) return;
    // escaped name -> escaped pairs; std::map orders the names by byte value
    std::map<std::string, std::vector<std::string>> pairs;
    size_t start = 0;
    // The "<=" lets a query ending in "&" take one last, empty round; the empty item is skipped.
    // After the last item start is size + 1, which ends the loop.
    while (start <= query.size()) {
        auto amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(start, amp - start);
        start = amp + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        std::string name;
        // Decoding before escaping makes different spellings of one name meet under a single map
        // key.
        AppendEscaped(name, engine::PercentDecode(item.substr(0, eq)));
        auto& list = pairs[name];
        if (eq == std::string_view::npos) {
            // A name without "=" still gets one, so "acl" is signed as "acl=".
            list.push_back(name + "=");
            continue;
        }
        // The split runs on the decoded value, so an encoded comma divides it just like a plain
        // one. "b=2&a=3,1" ends up as "a=1&a=3&b=2".
        const std::string value = engine::PercentDecode(item.substr(eq + 1));
        size_t p = 0;
        while (true) {
            const auto comma = value.find(',', p);
            std::string pair = name + "=";
            // For the last piece comma is npos, and npos - p is still larger than what is left, so
            // substr stops at the end of the value.
            AppendEscaped(pair, std::string_view(value).substr(p, comma - p));
            list.push_back(std::move(pair));
            if (comma == std::string::npos) break;
            p = comma + 1;
        }
    }
    bool first = true;
    for (auto& [name, list] : pairs) {
        // The pairs in one list share the same "name=" start, so sorting whole pairs sorts them by
        // value.
        std::sort(list.begin(), list.end());
        for (const auto& pair : list) {
            if (!first) out += '&';
            first = false;
            out += pair;
        }
    }
}

// The standard form: every item one pair, name and value encoded once, sorted by name and then value.
void AppendStandardQuery(std::string& out, std::string_view query) {
    if (query.empty()) return;
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size()) {
        auto amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(start, amp - start);
        start = amp + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // These references point into the vector and hold only until the next emplace_back, so
        // both strings are filled within this round.
        auto& [name, value] = pairs.emplace_back();
        // Commas are not split here, unlike in the default form: "b=2&a=3,1" becomes
        // "a=3%2C1&b=2". A missing value stays empty and is still written with its "=".
        AppendDecodedEscaped(name, item.substr(0, eq), true);
        if (eq != std::string_view::npos) AppendDecodedEscaped(value, item.substr(eq + 1), true);
    }
    // Sorting comes after encoding because the order must follow the encoded bytes that are
    // signed.
    std::sort(pairs.begin(), pairs.end());
    bool first = true;
    for (const auto& [name, value] : pairs) {
        if (!first) out += '&';
        first = false;
        out += name;
        out += '=';
        out += value;
    }
}

// Both views point into the request's headers, so they hold only while that list is left alone.
struct HeaderRef {
    std::string_view name;
    std::string_view value;
};

// Appends the canonical request of a request whose headers are complete, and sets signedHeaders.
// uri views request.uri; the standard form's URI is already in its canonical encoding.
void AppendCanonicalRequest(std::string& out, const engine::HttpRequestMessage& request,
                            const RequestUriView& uri, std::string_view payloadHash, SigningForm form,
                            std::string& signedHeaders, std::vector<HeaderRef>& headers) {
    // The vector is the caller's and may still hold views from an earlier request; they are
    // dropped here before being read.
    headers.clear();
    for (const auto& [name, value] : request.headers)
        if (!IsContentHeader(name)) headers.push_back({name, value});
    // Insertion sort: a handful of headers, and stable, so the values of one name keep their order.
    for (size_t i = 1; i < headers.size(); ++i) {
        const HeaderRef h = headers[i];
        size_t j = i;
        for (; j > 0 && LessIgnoreCase(h.name, headers[j - 1].name); --j) headers[j] = headers[j - 1];
        headers[j] = h;
    }

    out += request.method;
    out += '\n';
    if (form == SigningForm::StandardS3) {
        out += uri.path.empty() ? std::string_view("/") : uri.path;
        out += '\n';
        out += uri.query;
    } else {
        // The path is not decoded in this form, so an escape already in it is escaped again:
        // "/a%20b" is signed as "/a%2520b".
        AppendPath(out, uri.path, [](std::string& o, std::string_view piece) { AppendEscaped(o, piece); });
        out += '\n';
        AppendDefaultQuery(out, uri.query);
    }
    out += '\n';
    signedHeaders.clear();
    for (size_t i = 0; i < headers.size(); ++i) {
        // Sorting has put equal names side by side, so comparing with the previous one is enough.
        // "X-A: 1" and "x-a: 2" become the single line "x-a:1,2", and the name is listed once.
        const bool sameName = i > 0 && EqualsIgnoreCase(headers[i - 1].name, headers[i].name);
        if (sameName) {
            out += ',';
        } else {
            if (i > 0) {
                out += '\n';
                signedHeaders += ';';
            }
            // The name is added to signedHeaders, lowered there and copied from there into the
            // header line, so both places spell it alike.
            const size_t at = signedHeaders.size();
            signedHeaders += headers[i].name;
            for (size_t k = at; k < signedHeaders.size(); ++k) signedHeaders[k] = LowerChar(signedHeaders[k]);
            out.append(signedHeaders, at, std::string::npos);
            out += ':';
        }
        if (form == SigningForm::StandardS3)
            AppendCollapsed(out, headers[i].value);
        else
            out += Trim(headers[i].value);
    }
    // The first newline ends the last header line and the second makes the blank line that closes
    // the header block. Without headers only the second is written.
    if (!headers.empty()) out += '\n';
    out += '\n';
    out += signedHeaders;
    out += '\n';
    out += payloadHash;
}

// v must be below 100; a larger value would give a character beyond '9'. p is moved on by two for
// the next field.
void AppendTwoDigits(char*& p, unsigned v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
}

// "yyyyMMddTHHmmssZ" into out[0..16)
void WriteAmzDate(AWS4RequestSigner::TimePoint utc, char (&out)[16]) {
    using namespace std::chrono;
    // floor rounds down for times before 1970 too, where a plain cast would round towards zero.
    // This keeps the seconds of the day within 0 to 86399.
    const auto secs = floor<seconds>(utc);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const auto s = static_cast<unsigned>((secs - day).count());
    int year = static_cast<int>(ymd.year());
    // The year gets exactly four digits in a fixed buffer, so a year that does not fit is refused
    // before anything is written.
    if (year < 0 || year > 9999) throw std::out_of_range("signing time outside the years 0 to 9999");
    char* p = out;
    AppendTwoDigits(p, static_cast<unsigned>(year / 100));
    AppendTwoDigits(p, static_cast<unsigned>(year % 100));
    AppendTwoDigits(p, static_cast<unsigned>(ymd.month()));
    AppendTwoDigits(p, static_cast<unsigned>(ymd.day()));
    *p++ = 'T';
    // For s = 45296 the three fields are 12, 34 and 56.
    AppendTwoDigits(p, s / 3600);
    AppendTwoDigits(p, s / 60 % 60);
    AppendTwoDigits(p, s % 60);
    *p = 'Z';
}

}  // namespace

// The digest and MAC contexts of one signer, and the buffers it builds its texts in (kept so a
// signing allocates little).
struct AWS4RequestSigner::Hasher {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_MAC_CTX* mac = NewHmacContext();  // keyed with the signing key of cachedScope_
    std::string canonical, stringToSign, signedHeaders, scope, payloadHash;
    std::vector<HeaderRef> headers;

    Hasher() {
        // A destructor does not run for an object whose constructor throws, so the MAC context has
        // to be freed by hand here.
        if (!md) {
            EVP_MAC_CTX_free(mac);
            throw std::runtime_error("SHA-256 failed");
        }
    }
    ~Hasher() {
        EVP_MAC_CTX_free(mac);
        EVP_MD_CTX_free(md);
    }
    // The struct owns two raw contexts, and a copy would free them a second time.
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // Initializing again restarts the shared digest context, so one context serves the payload and
    // then the canonical request. Appends 64 hex digits and keeps what out already holds.
    void AppendHash(std::string& out, std::string_view bytes) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestInit_ex2(md, Algos().sha256, nullptr) != 1 ||
            EVP_DigestUpdate(md, bytes.data(), bytes.size()) != 1 ||
            EVP_DigestFinal_ex(md, digest, &len) != 1)
            throw std::runtime_error("SHA-256 failed");
        AppendHex(out, digest, len);
    }
};

AWS4RequestSigner::AWS4RequestSigner(std::string accessKey, std::string secretKey, SigningForm form)
    : form_(form) {
    // Both keys are checked before either is stored. The cached scope does not contain the secret,
    // so code that changes secretKey_ later would also have to clear cachedScope_.
    if (accessKey.empty()) throw ArgumentOutOfRangeError("accessKey", "Not a valid access_key.");
    if (secretKey.empty()) throw ArgumentOutOfRangeError("secretKey", "Not a valid secret_key.");
    accessKey_ = std::move(accessKey);
    secretKey_ = std::move(secretKey);
}

AWS4RequestSigner::~AWS4RequestSigner() = default;

void AWS4RequestSigner::SetClock(Clock clock) {
    clock_ = std::move(clock);
}

// Each signing then gets the same instant, though a time offset given to Sign is still added to
// it.
void AWS4RequestSigner::SetFixedTime(TimePoint utc) {
    clock_ = [utc] { return utc; };
}

// Drops the contexts, and with them the derived key. The signer stays usable, as the next Sign
// builds new ones through Crypto.
void AWS4RequestSigner::Dispose() {
    hasher_.reset();
    cachedScope_.clear();
}

AWS4RequestSigner::Hasher& AWS4RequestSigner::Crypto() {
    if (!hasher_) {
        hasher_ = std::make_unique<Hasher>();
        cachedScope_.clear();  // a new MAC context has no key yet
    }
    return *hasher_;
}

std::string AWS4RequestSigner::Hash(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, Algos().sha256, nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return ToHexString({digest, len});
}

std::string AWS4RequestSigner::Hash(std::span<const std::uint8_t> bytes) {
    return Hash(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string AWS4RequestSigner::ToHexString(std::span<const std::uint8_t> bytes) {
    std::string out;
    AppendHex(out, bytes.data(), bytes.size());
    return out;
}

// Returns the 32 raw bytes, not hex. They may include zero bytes, so the result must be passed on
// with its length, as the key chain does.
std::string AWS4RequestSigner::HmacSha256(std::string_view key, std::string_view text) {
    EVP_MAC_CTX* ctx = NewHmacContext();
    unsigned char mac[kDigestSize];
    try {
        // HMAC takes an empty key; the MAC interface wants a non-null pointer for it.
        Mac(ctx, key.empty() ? "" : key.data(), key.size(), text, mac);
    } catch (...) {
        EVP_MAC_CTX_free(ctx);
        throw;
    }
    EVP_MAC_CTX_free(ctx);
    return std::string(reinterpret_cast<const char*>(mac), kDigestSize);
}

std::string AWS4RequestSigner::GetSignatureKey(std::string_view secret, std::string_view dateStamp,
                                               std::string_view region, std::string_view service) {
    // Each MAC's raw output is the key of the next one, so the order day, region, service is part
    // of the result. The key therefore changes with the day and has to be derived anew.
    std::string key = "AWS4";
    key += secret;
    const std::string kDate = HmacSha256(key, dateStamp);
    const std::string kRegion = HmacSha256(kDate, region);
    const std::string kService = HmacSha256(kRegion, service);
    return HmacSha256(kService, "aws4_request");
}

std::string AWS4RequestSigner::EscapeDataString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string AWS4RequestSigner::FormatAmzDate(TimePoint utc) {
    char buf[16];
    WriteAmzDate(utc, buf);
    return std::string(buf, sizeof buf);
}

std::string AWS4RequestSigner::StandardS3Uri(std::string_view normalizedUri) {
    const RequestUriView uri = ParseRequestUriView(normalizedUri);
    // A URI that does not parse is handed back unchanged instead of raising an error.
    if (!uri.valid) return std::string(normalizedUri);
    // scheme, "://" and the authority as they are
    const std::string_view authorityEnd = uri.port.empty() ? uri.host : uri.port;
    std::string out(normalizedUri.substr(
        0, static_cast<size_t>(authorityEnd.data() + authorityEnd.size() - normalizedUri.data())));
    // Splitting at plain slashes before decoding keeps an encoded slash inside its piece, where it
    // is written as "%2F" again. A path "/a+b" becomes "/a%2Bb".
    AppendPath(out, uri.path,
               [](std::string& o, std::string_view piece) { AppendDecodedEscaped(o, piece, false); });
    if (!uri.query.empty()) {
        out += '?';
        AppendStandardQuery(out, uri.query);
    }
    return out;
}

std::string AWS4RequestSigner::GetCanonicalQueryParams(const engine::HttpRequestMessage& request,
                                                       SigningForm form) {
    const RequestUriView uri = ParseRequestUriView(request.uri);
    std::string out;
    if (form == SigningForm::StandardS3)
        AppendStandardQuery(out, uri.query);
    else
        AppendDefaultQuery(out, uri.query);
    return out;
}

std::string AWS4RequestSigner::GetCanonicalRequest(const engine::HttpRequestMessage& request,
                                                   std::string_view payloadHash,
                                                   std::string* signedHeadersOut, SigningForm form) {
    // Headers are taken as they stand: no host, date or payload hash is added. To match what Sign
    // computes, the request must already carry them.
    std::string out, signedHeaders;
    std::vector<HeaderRef> headers;
    if (form == SigningForm::StandardS3) {
        // The request as Sign sends it in this form.
        engine::HttpRequestMessage canonical = request;
        // The copy's URI must be set before it is parsed below, because the parsed parts are views
        // into that string.
        canonical.uri = StandardS3Uri(request.uri);
        AppendCanonicalRequest(out, canonical, ParseRequestUriView(canonical.uri), payloadHash, form,
                               signedHeaders, headers);
    } else {
        AppendCanonicalRequest(out, request, ParseRequestUriView(request.uri), payloadHash, form,
                               signedHeaders, headers);
    }
    if (signedHeadersOut) *signedHeadersOut = std::move(signedHeaders);
    return out;
}

engine::HttpRequestMessage* AWS4RequestSigner::Sign(engine::HttpRequestMessage* request,
                                                    std::string_view service, std::string_view region,
                                                    std::optional<std::chrono::seconds> timeOffset) {
    // The arguments are checked before the request pointer, so a null request with an empty
    // service is reported as a bad service.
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
    // Nothing in the request has changed up to here, so a bad argument or a failure to create the
    // contexts leaves it as it was. A later exception can leave it with a new URI and only some of
    // the headers.
    Hasher& crypto = Crypto();

    // Sign and send the same escaped form of the URI.
    request.uri = NormalizeUri(request.uri);
    if (form_ == SigningForm::StandardS3) request.uri = StandardS3Uri(request.uri);
    // The parts view request.uri, which must not be changed again until the canonical request is
    // built.
    const RequestUriView uri = ParseRequestUriView(request.uri);
    // Room for the four headers that may be added below: host, payload hash, date and
    // authorization.
    request.headers.reserve(request.headers.size() + 4);
    // A host set by the caller is kept and signed as given, even when it differs from the URI's
    // authority.
    if (!HasHeader(request, "Host")) {
        std::string host;
        uri.AppendAuthority(host);
        request.headers.emplace_back("Host", std::move(host));
    }

    std::string& payloadHash = crypto.payloadHash;
    if (request.body.empty()) {
        payloadHash.assign(kEmptyPayloadHash);
    } else {
        payloadHash.clear();
        crypto.AppendHash(payloadHash, request.body);
    }
    if (const std::string* given = FindHeader(request, "x-amz-content-sha256")) {
        // The standard checks the payload against the header's value (which may say it is unsigned).
        if (form_ == SigningForm::StandardS3) payloadHash = *given;
    } else {
        // Added before the canonical request is built, so the signature covers it.
        request.headers.emplace_back("x-amz-content-sha256", payloadHash);
    }

    TimePoint now = clock_ ? clock_() : engine::WallClock::Current().NowUtc();
    // The offset, which may be negative, goes in before the date is split off. At 23:59:50 an
    // offset of 20 seconds moves the header and the scope to the next day together.
    if (timeOffset) now += *timeOffset;
    char amzDateBuf[16];
    WriteAmzDate(now, amzDateBuf);
    const std::string_view amzDate(amzDateBuf, sizeof amzDateBuf);
    // The day is cut from the same text that goes into the header, so the two cannot disagree.
    const std::string_view dateStamp = amzDate.substr(0, 8);
    // Signing again must not sign a second date or the previous signature.
    RemoveHeader(request, "x-amz-date");
    RemoveHeader(request, "Authorization");
    request.headers.emplace_back("x-amz-date", std::string(amzDate));

    crypto.canonical.clear();
    AppendCanonicalRequest(crypto.canonical, request, uri, payloadHash, form_, crypto.signedHeaders,
                           crypto.headers);

    std::string& scope = crypto.scope;
    // The scope serves three times: in the string to sign, in the credential, and as the cache key
    // for the derived signing key.
    scope.assign(dateStamp);
    scope += '/';
    scope += region;
    scope += '/';
    scope += service;
    scope += "/aws4_request";

    std::string& toSign = crypto.stringToSign;
    toSign.assign("AWS4-HMAC-SHA256\n");
    toSign += amzDate;
    toSign += '\n';
    toSign += scope;
    toSign += '\n';
    // Only the hash of the canonical request goes into the string to sign, as its fourth and last
    // line.
    crypto.AppendHash(toSign, crypto.canonical);

    unsigned char signature[kDigestSize];
    // On a match the four derivation MACs are skipped and the context's own key is used again. A
    // built scope is never empty, so a cleared cachedScope_ always leads to keying.
    if (scope != cachedScope_) {
        const std::string key = GetSignatureKey(secretKey_, dateStamp, region, service);
        cachedScope_.clear();  // stays empty if keying fails
        Mac(crypto.mac, key.data(), key.size(), toSign, signature);
        cachedScope_ = scope;
    } else {
        Mac(crypto.mac, nullptr, 0, toSign, signature);
    }

    std::string authorization;
    // The fixed words take 57 characters, within the first 64; the second 64 is the signature, two
    // hex digits for each of its 32 bytes.
    authorization.reserve(64 + accessKey_.size() + scope.size() + crypto.signedHeaders.size() + 64);
    authorization += "AWS4-HMAC-SHA256 Credential=";
    authorization += accessKey_;
    authorization += '/';
    authorization += scope;
    authorization += ", SignedHeaders=";
    authorization += crypto.signedHeaders;
    authorization += ", Signature=";
    AppendHex(authorization, signature, kDigestSize);
    // Goes in last, since a signature cannot cover itself. Adding it may invalidate the views left
    // in crypto.headers, which the next signing clears before use.
    request.headers.emplace_back("Authorization", std::move(authorization));
    return request;
}

}  // namespace dravel
