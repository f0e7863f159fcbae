/*
 * Saves encoded images as files in an album folder below the user's pictures folder. A save passes
 * the permission flag, then the name checks, then writes a temporary file and renames it to the
 * final name, so a failed write does not leave a partial file under that name. The flag is shared
 * by the whole process.
 */
#include "engine/media/gallery.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/services/log.h"

namespace engine {

namespace {
bool& WritePermission() {
    static bool granted = true;
    return granted;
}

std::filesystem::path PicturesFolder() {
    // A variable that is set but empty counts as unset, and the search moves on to HOME and then
    // the working directory.
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / "Pictures";
    return std::filesystem::current_path() / "Pictures";
}

// One path component: no separators, not "." or "..", so nothing lands outside the album.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The backslash is refused on every platform. A NUL would end the name early once it reaches
    // the system as a C string.
    return name.find_first_of("/\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}
}  // namespace

std::filesystem::path PhotoGallery::AlbumFolder(std::string_view album) {
    return PicturesFolder() / std::filesystem::path(std::string(album));
}

bool PhotoGallery::HasWritePermission() {
    return WritePermission();
}

void PhotoGallery::SetWritePermission(bool granted) {
    WritePermission() = granted;
}

bool PhotoGallery::SaveImage(std::span<const std::uint8_t> encoded, std::string_view album,
                             std::string_view fileName) {
    if (!HasWritePermission()) return false;
    if (!IsPlainName(album) || !IsPlainName(fileName)) {
        Log::Warning("PhotoGallery: refused file name " + std::string(fileName));
        return false;
    }
    std::error_code ec;
    auto folder = AlbumFolder(album);
    // An album folder that already exists is not an error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::Warning("PhotoGallery: cannot create " + folder.string() + ": " + ec.message());
        return false;
    }
    auto target = folder / std::string(fileName);
    // The temporary file sits in the same folder so the rename stays within one file system;
    // photo.png is first written as .photo.png.part.
    auto temporary = folder / ("." + std::string(fileName) + ".part");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(encoded.data()),
                  static_cast<std::streamsize>(encoded.size()));
        // Flushing pushes buffered bytes out now, so a full disk shows up in the check below and
        // not unnoticed in the destructor. The check also catches a failed open.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            Log::Warning("PhotoGallery: cannot write " + target.string());
            return false;
        }
    }
    // The stream is closed by the end of its block before this. An existing file of the same name
    // is replaced.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        Log::Warning("PhotoGallery: cannot write " + target.string());
        return false;
    }
    return true;
}

}  // namespace engine
