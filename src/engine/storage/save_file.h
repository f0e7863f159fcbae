#pragma once
// SaveFile: keyed values (strings, bytes, encoded images, string maps and tables) kept in one
// file, with AES encryption and gzip compression as options. Files are written atomically
// (temporary file, flush, rename). A file that cannot be read back (corrupt, truncated, wrong
// key) is logged and treated as empty, never a crash. The same container serves for files
// that hold one blob, such as cached images (ReadFileBytes/WriteFileBytes).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

struct SaveFileSettings {
    // Relative paths are taken below `folder`, or below the persistent folder when it is empty.
    std::string path = "SaveFile.dat";
    std::filesystem::path folder;
    bool encrypt = false;
    std::string encryptionKey;  // from configuration; required when encrypt is set
    bool compress = false;

    std::filesystem::path FullPath() const;
};

using StringMap = std::map<std::string, std::string>;
using StringTable = std::map<std::string, StringMap>;  // e.g. text key -> language -> text

// An image stored as the bytes of its PNG or JPEG file (see engine/media for the codecs).
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const EncodedImage&, const EncodedImage&) = default;
};

class SaveFile {
public:
    using Value = std::variant<std::string, std::vector<std::uint8_t>, EncodedImage, StringMap, StringTable>;

    // Loads the file now; a missing file is empty, an unreadable one is logged and empty.
    explicit SaveFile(SaveFileSettings settings = {});

    const SaveFileSettings& Settings() const { return settings_; }
    bool KeyExists(std::string_view key) const;
    std::vector<std::string> GetKeys() const;

    // Each Save/Delete writes the file at once; false (logged) when it could not be written,
    // in which case the old file is kept and the value stays in memory only.
    bool SaveString(const std::string& key, std::string value);
    bool SaveBytes(const std::string& key, std::vector<std::uint8_t> value);
    bool SaveImage(const std::string& key, EncodedImage value);
    bool SaveStringMap(const std::string& key, StringMap value);
    bool SaveStringTable(const std::string& key, StringTable value);
    bool DeleteKey(std::string_view key);
    bool Clear();

    // None when the key is missing or holds another type.
    std::optional<std::string> LoadString(std::string_view key) const;
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view key) const;
    std::optional<EncodedImage> LoadImage(std::string_view key) const;
    std::optional<StringMap> LoadStringMap(std::string_view key) const;
    std::optional<StringTable> LoadStringTable(std::string_view key) const;

    // Single-blob files in the same container.
    static bool FileExists(const SaveFileSettings& settings);
    static bool WriteFileBytes(const SaveFileSettings& settings, std::span<const std::uint8_t> bytes);
    static std::optional<std::vector<std::uint8_t>> ReadFileBytes(const SaveFileSettings& settings);
    static bool DeleteFile(const SaveFileSettings& settings);

    // The container and document codecs, exposed for the fuzz targets and tests.
    static std::optional<std::vector<std::uint8_t>> OpenContainer(std::span<const std::uint8_t> file,
                                                                  const SaveFileSettings& settings,
                                                                  std::string* error = nullptr);
    static std::optional<std::vector<std::uint8_t>> SealContainer(std::span<const std::uint8_t> payload,
                                                                  const SaveFileSettings& settings,
                                                                  std::string* error = nullptr);
    static std::optional<std::map<std::string, Value, std::less<>>> DecodeDocument(
        std::span<const std::uint8_t> payload);
    static std::vector<std::uint8_t> EncodeDocument(const std::map<std::string, Value, std::less<>>& values);

private:
    bool Put(const std::string& key, Value value);
    bool Write();
    template <class T>
    std::optional<T> Get(std::string_view key) const;

    SaveFileSettings settings_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
