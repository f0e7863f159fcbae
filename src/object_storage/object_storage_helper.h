#pragma once
// ObjectStorageHelper: the client's access to the object storage bucket. Builds signed requests
// against the bucket endpoint, sends them, and turns the answers into bytes, key lists, images
// and sprites, with an in-memory texture cache and an on-disk cache of downloaded images.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/async/task.h"
#include "engine/http/http_types.h"
#include "engine/media/image.h"
#include "engine/scene/component.h"
#include "engine/storage/save_file.h"

namespace engine {
class HttpClient;
class HttpTransport;
}  // namespace engine

namespace kelvara::core {
struct ObjectStorageConfigModel;
}

namespace dravel {

class AWS4RequestSigner;

// The deployment values and paths the helper needs (filled from the object storage configuration).
struct ObjectStorageSettings {
    std::string UserGeneratedPath = "UserGenerated/";
    std::string PhotosPath = "UserGenerated/Photos/";
    std::string AvatarsPath = "Preconfigured/Avatars/";
    std::string CardIllustrationsPath = "Preconfigured/CardIllustrations/";
    std::string CompanyLogosPath = "Preconfigured/CompanyLogos/";
    std::string Bucket;
    std::string AccessKey;
    std::string SecretKey;
    std::string Host;  // base URL of the bucket, ending in "/"; request URL = Host + key
    std::string Region = "fra1";
    // The standard S3 signing form with the service name "s3"; otherwise the bucket is the service name.
    bool StandardS3Signing = false;

    // On-disk cache: "cache/" below the persistent folder (or below persistentFolder when set).
    std::string cacheFolder = "cache/";
    std::filesystem::path persistentFolder;
    std::string cacheEncryptionKey;  // from configuration; empty: the cache is compressed only

    static ObjectStorageSettings FromConfig(const kelvara::core::ObjectStorageConfigModel& config);
};

class ObjectStorageHelper : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Dravel.ObjectStorageHelper";

    ObjectStorageHelper();
    ~ObjectStorageHelper() override;

    // Reads the object storage configuration (Config must be loaded) and the local storage
    // configuration's cache folder name.
    void Init();
    // Throws dravel::ArgumentOutOfRangeError when the access or secret key is empty.
    void Init(ObjectStorageSettings settings, engine::HttpTransport* transport = nullptr);
    bool IsInitialized() const { return signer_ != nullptr; }
    const ObjectStorageSettings& Settings() const { return settings_; }
    // The service name of the credential scope.
    std::string_view SigningService() const;

    engine::Task<bool> PutObject(std::vector<std::uint8_t> content, std::string path);
    engine::Task<std::vector<std::string>> ListObjects(std::string prefix);
    engine::Task<std::optional<std::vector<std::uint8_t>>> GetObject(std::string path);
    engine::Task<> DeleteObject(std::string path);
    // DeleteObject that also yields the answer's status (204 when removed).
    engine::Task<long> DeleteObjectWithStatus(std::string path);

    // Never none: an empty image for a missing key, 1 x 1 white when the download failed.
    engine::Task<std::shared_ptr<engine::Texture2D>> GetTexture(std::optional<std::string> pathAndFilename);
    engine::Task<std::shared_ptr<engine::Sprite>> GetSprite(std::optional<std::string> path);
    engine::Task<std::shared_ptr<engine::Sprite>> GetImageFromStaticStorage(
        std::string imagePath, std::optional<std::string> imageName, std::string fileExtension);
    engine::Task<std::shared_ptr<engine::Sprite>> GetIllustration(std::optional<std::string> name);

    // "UserGenerated/Photos/12/3/MorningWalk/638512345678901234.jpg": photos path, challenge id,
    // team id, the card's system name without white space, the local time in ticks.
    static std::string GetEvidencePhotoKey(const std::string& photosPath, int challengeId, int teamId,
                                           const std::string& cardSystemName,
                                           std::chrono::system_clock::time_point localTime);
    // 100-nanosecond units since 0001-01-01 00:00 of the given (local) time.
    static std::int64_t ToTicks(std::chrono::system_clock::time_point localTime);

    // Where the disk copy of an object key lives, relative to the persistent folder. The key is
    // mapped segment by segment so that the path always stays inside the cache folder.
    std::string DiskCachePath(const std::string& key) const;
    static std::string SafeCacheRelativePath(const std::string& key);

    // The object keys of a listing answer, in answer order, without the entry equal to the
    // prefix (the folder placeholder). Throws std::runtime_error when the text is not XML.
    static std::vector<std::string> ReadListing(std::string_view xml, std::string_view prefix);

    size_t TextureCacheSize() const { return textureCache_.size(); }

private:
    engine::Task<engine::HttpResponse> Send(std::string method, std::string url, std::string body);
    engine::SaveFileSettings CacheFileSettings(const std::string& key) const;

    ObjectStorageSettings settings_;
    std::unique_ptr<AWS4RequestSigner> signer_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture2D>> textureCache_;
};

}  // namespace dravel
