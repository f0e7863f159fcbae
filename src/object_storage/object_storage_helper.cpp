/*
 * Stores, fetches, deletes and lists objects in a storage bucket over signed HTTP, and turns
 * fetched images into textures and sprites. Requests go through Send, which uses the signer,
 * client and settings stored by Init, so Init has to come first. The sprite methods lead down to
 * GetTexture, which looks in memory, then in the disk cache, and then downloads with GetObject.
 * Object keys become cache file paths through EncodeSegment, one segment at a time. An error
 * status is logged by the method that sent the request, while a connection failure or cancellation
 * is thrown out of Send.
 */
#include "object_storage/object_storage_helper.h"

#include <openssl/evp.h>

#include <cctype>
#include <stdexcept>

#include "core/config.h"
#include "engine/http/http_client.h"
#include "engine/http/url.h"
#include "engine/media/image_storage.h"
#include "engine/services/log.h"
#include "object_storage/aws4_request_signer.h"
#include "object_storage/object_listing.h"

namespace dravel {
namespace {

// Room reserved in the texture map at Init, not a limit: entries beyond 40 are still added.
constexpr size_t kTextureCacheCapacity = 40;
// Longer file names are shortened with a hash so every file system takes them.
constexpr size_t kMaxSegmentLength = 180;

bool IsSuccess(const engine::HttpResponse& r) {
    return r.status >= 200 && r.status <= 299;
}

// Network failures fault the operation; answers with an error status are the caller's to judge.
void ThrowOnConnectionError(const engine::HttpResponse& r) {
    if (r.kind == engine::HttpResultKind::ConnectionError || r.kind == engine::HttpResultKind::Canceled)
        throw engine::HttpRequestError(r);
}

// Turns one key segment into one file name. Characters outside the kept set become %XX, and since
// "%" itself becomes "%25", different segments give different names.
std::string EncodeSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (segment.empty()) return "%";  // never produced by escaping, so it cannot collide
    std::string out;
    for (char c : segment) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == ' ' || c == '(' || c == ')') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    // File systems read these two names as directories, and ".." would climb out of the cache
    // folder. ".." becomes "%2E%2E", while a key that literally holds "%2E%2E" becomes
    // "%252E%252E", so the two do not meet.
    if (out == "." || out == "..") {
        std::string dots;
        for (size_t i = 0; i < out.size(); ++i) dots += "%2E";
        out = dots;
    }
    // The limit is compared with the escaped length: 61 characters that each take three bytes in
    // UTF-8 already give 549.
    if (out.size() > kMaxSegmentLength) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        // The digest covers the raw segment, not the cut text, so long names that share their
        // first 64 characters still get different files.
        EVP_Digest(segment.data(), segment.size(), digest, &len, EVP_sha256(), nullptr);
        std::string hex;
        for (unsigned i = 0; i < 16 && i < len; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 0xF];
        }
        // Keep the extension so the format stays recognisable.
        const auto dot = out.rfind('.');
        const std::string ext = dot != std::string::npos && out.size() - dot <= 8 ? out.substr(dot) : "";
        // At most 105 characters: 64 of the escaped name, "~", 32 hex digits and an extension of
        // up to 8 counting its dot. "~" in a key is escaped to "%7E", so a shortened name cannot
        // equal an unshortened one.
        out = out.substr(0, 64) + "~" + hex + ext;
    }
    return out;
}

}  // namespace

// Leaves cacheFolder at its default; Init() replaces it from the local storage configuration.
ObjectStorageSettings ObjectStorageSettings::FromConfig(const kelvara::core::ObjectStorageConfigModel& c) {
    ObjectStorageSettings s;
    s.UserGeneratedPath = c.UserGeneratedPath;
    s.PhotosPath = c.PhotosPath;
    s.AvatarsPath = c.AvatarsPath;
    s.CardIllustrationsPath = c.CardIllustrationsPath;
    s.CompanyLogosPath = c.CompanyLogosPath;
    s.Bucket = c.Bucket;
    s.AccessKey = c.AccessKey;
    s.SecretKey = c.SecretKey;
    s.Host = c.Host;
    s.Region = c.Region;
    s.StandardS3Signing = c.StandardS3Signing;
    return s;
}

ObjectStorageHelper::ObjectStorageHelper() = default;
ObjectStorageHelper::~ObjectStorageHelper() = default;

void ObjectStorageHelper::Init() {
    auto* config = kelvara::core::Config::Instance();
    if (!config || !config->IsLoaded())
        throw std::logic_error("ObjectStorageHelper.Init needs the loaded Config");
    ObjectStorageSettings s = ObjectStorageSettings::FromConfig(config->ObjectStorage());
    const std::string& folder = config->LocalStorage().cacheFolderName;
    // DiskCachePath joins folder and key without a separator, so the folder must end in "/". An
    // empty name keeps the default folder.
    if (!folder.empty()) s.cacheFolder = folder.back() == '/' ? folder : folder + "/";
    Init(std::move(s));
}

void ObjectStorageHelper::Init(ObjectStorageSettings settings, engine::HttpTransport* transport) {
    // Built before any member changes: the signer's constructor throws for an empty key, and an
    // earlier setup then stays whole. It also has to read the settings before they are moved away
    // below.
    auto signer = std::make_unique<AWS4RequestSigner>(
        settings.AccessKey, settings.SecretKey,
        settings.StandardS3Signing ? SigningForm::StandardS3 : SigningForm::Default);
    settings_ = std::move(settings);
    signer_ = std::move(signer);
    http_ = std::make_unique<engine::HttpClient>(transport ? *transport : engine::HttpTransport::Shared());
    textureCache_.reserve(kTextureCacheCapacity);
}

// Without the standard form the result is a view into settings_.Bucket, so it must not be kept
// across another Init.
std::string_view ObjectStorageHelper::SigningService() const {
    return settings_.StandardS3Signing ? std::string_view("s3") : std::string_view(settings_.Bucket);
}

// The common path of the requests. The arguments are taken by value, so the coroutine owns them
// whenever it runs.
engine::Task<engine::HttpResponse> ObjectStorageHelper::Send(std::string method, std::string url,
                                                             std::string body) {
    if (!signer_) throw std::logic_error("ObjectStorageHelper used before Init");
    engine::HttpRequestMessage request{std::move(method), std::move(url), {}, std::move(body)};
    // Signing is the last step before sending, because the signature covers the method, URI and
    // body; a change made afterwards would no longer match it.
    signer_->Sign(request, SigningService(), settings_.Region);
    engine::HttpResponse response = co_await http_->SendAsync(std::move(request));
    ThrowOnConnectionError(response);
    co_return response;
}

engine::Task<bool> ObjectStorageHelper::PutObject(std::vector<std::uint8_t> content, std::string path) {
    std::string body(content.begin(), content.end());
    content.clear();
    const engine::HttpResponse response = co_await Send("PUT", settings_.Host + path, std::move(body));
    if (IsSuccess(response)) co_return true;
    engine::Log::Error("[Object Storage] Failure putting object. Path: " + path);
    co_return false;
}

engine::Task<std::optional<std::vector<std::uint8_t>>> ObjectStorageHelper::GetObject(std::string path) {
    const engine::HttpResponse response = co_await Send("GET", settings_.Host + path, {});
    if (IsSuccess(response)) co_return std::vector<std::uint8_t>(response.body.begin(), response.body.end());
    engine::Log::Warning("<color=red>[Object Storage] Failure getting object. Path: " + path + "</color>");
    co_return std::nullopt;
}

engine::Task<long> ObjectStorageHelper::DeleteObjectWithStatus(std::string path) {
    const engine::HttpResponse response = co_await Send("DELETE", settings_.Host + path, {});
    // Only 204 is logged as a removal, but the status is returned either way and the caller can
    // judge it.
    if (response.status == 204)
        engine::Log::Info("<color=green>[Object Storage]</color> Object Successfully Removed");
    else
        engine::Log::Error("[Object Storage] Failure deleting object from storage");
    co_return response.status;
}

engine::Task<> ObjectStorageHelper::DeleteObject(std::string path) {
    co_await DeleteObjectWithStatus(std::move(path));
}

engine::Task<std::vector<std::string>> ObjectStorageHelper::ListObjects(std::string prefix) {
    // The prefix is percent-encoded so that "&" or "#" in it cannot change the query.
    const engine::HttpResponse response =
        co_await Send("GET", settings_.Host + "?prefix=" + engine::PercentEncode(prefix), {});
    // A failed listing is still parsed: an XML error document has no "Contents" entries and gives
    // an empty list, while a body that is not XML throws.
    if (!IsSuccess(response)) engine::Log::Error("[Object Storage] Failure listing objects.");

    co_return ReadListing(response.body, prefix);
}

std::vector<std::string> ObjectStorageHelper::ReadListing(std::string_view xml, std::string_view prefix) {
    return ReadObjectListing(xml, prefix);
}

// Escapes the text between slashes and keeps the slashes as folders. "a//b/" becomes "a/%/b/%":
// the "%" stands for an empty segment, so "a//b" and "a/b" do not share a file. "../x" becomes
// "%2E%2E/x" and stays below the cache folder.
std::string ObjectStorageHelper::SafeCacheRelativePath(const std::string& key) {
    std::string out;
    size_t start = 0;
    while (true) {
        const auto slash = key.find('/', start);
        out += EncodeSegment(std::string_view(key).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::string ObjectStorageHelper::DiskCachePath(const std::string& key) const {
    return settings_.cacheFolder + SafeCacheRelativePath(key);
}

engine::SaveFileSettings ObjectStorageHelper::CacheFileSettings(const std::string& key) const {
    engine::SaveFileSettings s;
    s.path = DiskCachePath(key);
    s.folder = settings_.persistentFolder;
    s.compress = true;
    s.encrypt = !settings_.cacheEncryptionKey.empty();
    s.encryptionKey = settings_.cacheEncryptionKey;
    return s;
}

// Looks in memory first, then on disk, then in the bucket. A disk file that cannot be loaded falls
// through to the download, whose result is saved over it.
engine::Task<std::shared_ptr<engine::Texture2D>> ObjectStorageHelper::GetTexture(
    std::optional<std::string> pathAndFilename) {
    if (!pathAndFilename) {
        engine::Log::Warning("Path can't be null.");
        co_return engine::Texture2D::Create(0, 0);
    }
    const std::string key = std::move(*pathAndFilename);
    if (auto it = textureCache_.find(key); it != textureCache_.end()) co_return it->second;

    const engine::SaveFileSettings cacheFile = CacheFileSettings(key);
    if (engine::SaveFile::FileExists(cacheFile)) {
        // A damaged disk copy is logged by the save file and downloaded again below.
        if (auto texture = engine::LoadImageFile(cacheFile)) co_return texture;
    }

    // An empty result here means an error status. A connection failure is thrown by Send and
    // reaches the caller instead of the white placeholder.
    auto bytes = co_await GetObject(key);
    if (bytes) {
        auto texture = engine::Texture2D::Decode(*bytes);
        if (texture) {
            textureCache_[key] = texture;
            // The disk copy is encoded again from the decoded texture, in the format of the key's
            // extension, or as PNG when that names no known format.
            const auto format = engine::ImageFormatFromExtension(key).value_or(engine::ImageFormat::Png);
            engine::SaveImageFile(cacheFile, *texture, format);
            co_return texture;
        }
        engine::Log::Warning("[Object Storage] Object is not an image we can read. Path: " + key);
    }
    // The placeholder goes into neither cache, so the next call for this key tries the download
    // again.
    co_return engine::Texture2D::Create(1, 1, {255, 255, 255, 255});
}

engine::Task<std::shared_ptr<engine::Sprite>> ObjectStorageHelper::GetSprite(
    std::optional<std::string> path) {
    // The texture is dereferenced without a test, so GetTexture has to keep returning an image on
    // each of its paths. The sprite covers the whole of it.
    auto texture = co_await GetTexture(std::move(path));
    co_return engine::Sprite::Create(
        texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
        {0.5f, 0.5f}, 100.0f);
}

engine::Task<std::shared_ptr<engine::Sprite>> ObjectStorageHelper::GetImageFromStaticStorage(
    std::string imagePath, std::optional<std::string> imageName, std::string fileExtension) {
    std::string key = std::move(imagePath);
    // Adds the separator only where it is missing: "a/b", "Sun" and ".jpg" give "a/b/Sun.jpg", as
    // does "a/b/". An empty path gets none, so the key does not begin with "/".
    if (!key.empty() && key.back() != '/') key += '/';
    key += imageName.value_or("") + fileExtension;
    co_return co_await GetSprite(std::move(key));
}

engine::Task<std::shared_ptr<engine::Sprite>> ObjectStorageHelper::GetIllustration(
    std::optional<std::string> name) {
    co_return co_await GetImageFromStaticStorage(settings_.CardIllustrationsPath, std::move(name), ".jpg");
}

// Counts the time as given, without a time zone conversion, so the caller passes a value already
// shifted to local time. One second after the epoch gives 621355968010000000.
std::int64_t ObjectStorageHelper::ToTicks(std::chrono::system_clock::time_point localTime) {
    using namespace std::chrono;
    // 0001-01-01 to 1970-01-01 in 100 ns units.
    constexpr std::int64_t kEpochTicks = 621355968000000000;
    return kEpochTicks +
           duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(localTime.time_since_epoch())
               .count();
}

namespace {
// Whether the UTF-8 text has white space at `i` (ASCII or one of Unicode's space and line
// separators, which names typed in other scripts carry); `length` gets the character's bytes.
bool IsWhiteSpaceAt(const std::string& s, size_t i, size_t* length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    // The lead byte's high bits give the sequence length; a stray continuation byte counts as one
    // byte.
    size_t n = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
    // A sequence cut off by the end of the text is read as a single byte, which keeps the reads
    // below inside the string.
    if (i + n > s.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) n = 1;  // not a sequence: one byte at a time
    *length = n;
    if (n == 1) return std::isspace(lead) != 0;
    // The mask keeps the lead byte's payload bits. For the no-break space C2 A0, n is 2 and the
    // mask 0x1F, leaving 2; the next step makes (2 << 6) | 0x20 = 0xA0.
    char32_t cp = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}
}  // namespace

std::string ObjectStorageHelper::GetEvidencePhotoKey(const std::string& photosPath, int challengeId,
                                                     int teamId, const std::string& cardSystemName,
                                                     std::chrono::system_clock::time_point localTime) {
    std::string name;
    // Walks whole characters, not bytes, so a multi-byte letter is copied or skipped as a unit.
    // The length is at least 1, so the loop always advances.
    for (size_t i = 0; i < cardSystemName.size();) {
        size_t length = 1;
        if (!IsWhiteSpaceAt(cardSystemName, i, &length)) name.append(cardSystemName, i, length);
        i += length;
    }
    return photosPath + std::to_string(challengeId) + "/" + std::to_string(teamId) + "/" + name + "/" +
           std::to_string(ToTicks(localTime)) + ".jpg";
}

}  // namespace dravel
