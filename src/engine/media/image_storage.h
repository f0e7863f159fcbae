#pragma once
// Images in save files: as a whole file (one image per file, e.g. cached downloads) or as a
// keyed value of a SaveFile. Stored encoded (PNG or JPEG), with the file's settings.
#include <memory>
#include <string>

#include "engine/media/image.h"
#include "engine/storage/save_file.h"

namespace engine {

bool SaveImageFile(const SaveFileSettings& settings, const Texture2D& texture, ImageFormat format);
// None when the file is missing, unreadable or not an image.
std::shared_ptr<Texture2D> LoadImageFile(const SaveFileSettings& settings);

bool SaveImageValue(SaveFile& file, const std::string& key, const Texture2D& texture, ImageFormat format);
std::shared_ptr<Texture2D> LoadImageValue(const SaveFile& file, const std::string& key);

}  // namespace engine
