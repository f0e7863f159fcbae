/*
 * Encodes a texture to image bytes and stores them as a whole file or under a key of a SaveFile,
 * and decodes them back on loading. An encoding that yields no bytes ends the save before storage
 * is touched, so what was stored earlier stays.
 */
#include "engine/media/image_storage.h"

namespace engine {

bool SaveImageFile(const SaveFileSettings& settings, const Texture2D& texture, ImageFormat format) {
    const auto bytes = texture.Encode(format);
    if (bytes.empty()) return false;
    return SaveFile::WriteFileBytes(settings, bytes);
}

std::shared_ptr<Texture2D> LoadImageFile(const SaveFileSettings& settings) {
    auto bytes = SaveFile::ReadFileBytes(settings);
    if (!bytes) return nullptr;
    return Texture2D::Decode(*bytes);
}

bool SaveImageValue(SaveFile& file, const std::string& key, const Texture2D& texture, ImageFormat format) {
    auto bytes = texture.Encode(format);
    if (bytes.empty()) return false;
    return file.SaveImage(key, EncodedImage{std::move(bytes)});
}

std::shared_ptr<Texture2D> LoadImageValue(const SaveFile& file, const std::string& key) {
    auto image = file.LoadImage(key);
    if (!image) return nullptr;
    return Texture2D::Decode(image->bytes);
}

}  // namespace engine
