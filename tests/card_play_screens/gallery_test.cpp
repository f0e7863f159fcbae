/*
 * Saves a few bytes through PhotoGallery and checks where they land on disk and which requests are
 * refused. XDG_PICTURES_DIR and the write permission are process-wide state, so the fixture sets
 * both before a test and restores them afterwards. Each test gets a root folder named after
 * itself.
 */
#include "engine/media/gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("kelvara-gallery-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left. The folder is not created again here, so a
        // test can tell from its existence whether a save touched the disk.
        std::filesystem::remove_all(root);
        setenv("XDG_PICTURES_DIR", root.c_str(), 1);
        engine::PhotoGallery::SetWritePermission(true);
    }
    void TearDown() override {
        unsetenv("XDG_PICTURES_DIR");
        engine::PhotoGallery::SetWritePermission(true);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
};

TEST_F(GalleryTest, SavesIntoTheAlbumFolder) {
    ASSERT_TRUE(engine::PhotoGallery::SaveImage(bytes, "Kelvara", "638777.jpg"));
    auto file = root / "Kelvara" / "638777.jpg";
    std::ifstream in(file, std::ios::binary);
    // istreambuf_iterator reads raw bytes without skipping whitespace. A missing file gives an
    // empty vector, which fails the comparison.
    std::vector<std::uint8_t> read{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, read);
    // Nothing but the photo is left in the album.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(root / "Kelvara"), {}));
}

TEST_F(GalleryTest, DefaultsToPicturesInHome) {
    unsetenv("XDG_PICTURES_DIR");
    const char* home = std::getenv("HOME");
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(std::filesystem::path(home) / "Pictures" / "Kelvara",
              engine::PhotoGallery::AlbumFolder("Kelvara"));
}

TEST_F(GalleryTest, RefusesWithoutPermissionAndForNamesThatLeaveTheAlbum) {
    engine::PhotoGallery::SetWritePermission(false);
    EXPECT_FALSE(engine::PhotoGallery::SaveImage(bytes, "Kelvara", "a.jpg"));
    EXPECT_FALSE(std::filesystem::exists(root));
    // Granted again, so the refusals below can only come from the names.
    engine::PhotoGallery::SetWritePermission(true);
    for (const char* name : {"../a.jpg", "sub/a.jpg", "..", ""})
        EXPECT_FALSE(engine::PhotoGallery::SaveImage(bytes, "Kelvara", name)) << name;
    EXPECT_FALSE(engine::PhotoGallery::SaveImage(bytes, "../Elsewhere", "a.jpg"));
    // Where the names would have led: "../a.jpg" from root/Kelvara is root/a.jpg, and the album
    // "../Elsewhere" is root/Elsewhere.
    EXPECT_FALSE(std::filesystem::exists(root / "a.jpg"));
    EXPECT_FALSE(std::filesystem::exists(root / "Elsewhere"));
}

}  // namespace
