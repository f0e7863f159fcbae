#pragma once
// The device's photo gallery: encoded images saved into a named album. On the desktop an album
// is the folder $XDG_PICTURES_DIR/<album> (default ~/Pictures/<album>).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace engine {

class PhotoGallery {
public:
    // Where the album's files go (not created here).
    static std::filesystem::path AlbumFolder(std::string_view album);

    // Whether the user let the app write to the gallery. Granted unless told otherwise
    // (tests and the command line answer for the user).
    static bool HasWritePermission();
    static void SetWritePermission(bool granted);

    // Writes the bytes as <album folder>/<fileName>, complete or not at all. False without
    // permission, for a name that is not a plain file name, or when the file cannot be written.
    static bool SaveImage(std::span<const std::uint8_t> encoded, std::string_view album,
                          std::string_view fileName);
};

}  // namespace engine
