/*
 * Exercises keyed save files on a real disk, with encryption and compression switched on and off.
 * Tests write through one SaveFile and read through another built from the same settings, so the
 * values must have passed through the file. Damaged or unreadable files must be logged, start out
 * empty and still be replaceable. Images are stored both as whole files and as values under a key.
 */
#include "engine/storage/save_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/media/image_storage.h"
#include "engine/services/log.h"

namespace {

namespace fs = std::filesystem;
using engine::SaveFile;
using engine::SaveFileSettings;

// Gives each test a directory of its own, named after the process and the test, so parallel runs
// do not touch each other's files.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelvara_save_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier, interrupted run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    SaveFileSettings Settings(bool encrypt, bool compress, std::string key = "key-from-config") const {
        SaveFileSettings s;
        s.folder = dir_;
        s.path = "sub/data.sav";
        s.encrypt = encrypt;
        s.compress = compress;
        // The key argument is dropped when encrypt is false, so such settings cannot open an
        // encrypted file.
        s.encryptionKey = encrypt ? std::move(key) : "";
        return s;
    }
    std::string FileText(const SaveFileSettings& s) const {
        std::ifstream in(s.FullPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteRaw(const SaveFileSettings& s, const std::string& bytes) const {
        std::ofstream(s.FullPath(), std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path dir_;
};

TEST_F(SaveFileTest, EveryValueTypeSurvivesAReopenInEachMode) {
    const engine::StringTable table = {
        {"greeting", {{"En", "Hello"}, {"De", "Hallo"}, {"Zh", "\xE4\xBD\xA0\xE5\xA5\xBD"}}}, {"empty", {}}};
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0};
    // The long run of one letter makes compression plainly visible in the file size, and the
    // marker at the end shows whether the text can be found in the raw bytes.
    const std::string secret = std::string(2000, 'a') + "plain-text-marker";
    for (const auto& [encrypt, compress] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(::testing::Message() << "encrypt=" << encrypt << " compress=" << compress);
        const auto settings = Settings(encrypt, compress);
        // All four modes share one path, so the previous round's file has to go before the new one
        // starts.
        fs::remove(settings.FullPath());
        {
            // The inner scope destroys this object before the file is opened again.
            SaveFile file(settings);
            EXPECT_TRUE(file.GetKeys().empty());
            ASSERT_TRUE(file.SaveString("text", secret));
            ASSERT_TRUE(file.SaveBytes("bytes", bytes));
            ASSERT_TRUE(file.SaveStringMap("map", {{"k", "v"}, {"", "empty key"}}));
            ASSERT_TRUE(file.SaveStringTable("localization_general", table));
            ASSERT_TRUE(file.SaveImage("img", {{9, 8, 7}}));
            ASSERT_TRUE(file.SaveString("gone", "x"));
            ASSERT_TRUE(file.DeleteKey("gone"));
        }
        SaveFile again(settings);
        // Keys come back in sorted order, not in the order they were saved, and the deleted one is
        // absent.
        EXPECT_EQ(again.GetKeys(),
                  (std::vector<std::string>{"bytes", "img", "localization_general", "map", "text"}));
        EXPECT_EQ(again.LoadString("text"), secret);
        EXPECT_EQ(again.LoadBytes("bytes"), bytes);
        EXPECT_EQ(again.LoadStringMap("map")->at(""), "empty key");
        EXPECT_EQ(again.LoadStringTable("localization_general"), table);
        EXPECT_EQ(again.LoadImage("img")->bytes, (std::vector<std::uint8_t>{9, 8, 7}));
        EXPECT_FALSE(again.LoadString("bytes"));  // another type
        EXPECT_FALSE(again.KeyExists("gone"));

        const std::string onDisk = FileText(settings);
        // The marker may be readable only when neither mode is on; either one alone must hide it.
        EXPECT_EQ(onDisk.find("plain-text-marker") != std::string::npos, !encrypt && !compress);
        if (compress) {
            EXPECT_LT(onDisk.size(), 1000u);
        }
        // No temporary files are left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(settings.FullPath().parent_path()),
                                fs::directory_iterator{}),
                  1);
    }
}

TEST_F(SaveFileTest, UnreadableFilesAreLoggedAndStartEmpty) {
    const auto good = Settings(true, true);
    {
        SaveFile file(good);
        ASSERT_TRUE(file.SaveString("a", "b"));
    }
    const std::string sealed = FileText(good);
    std::string flipped = sealed;
    // Changes a single bit in the last byte, which the sealed file must detect.
    flipped[flipped.size() - 1] ^= 0x01;

    struct Case {
        const char* name;
        std::string bytes;
        SaveFileSettings settings;
        // True where the container opens but the document inside is refused, as with the entry
        // that stores k twice, once with v and once with w.
        bool containerReadable = false;
    };
    const Case cases[] = {
        {"wrong key", sealed, Settings(true, true, "another-key")},
        {"no key for an encrypted file", sealed, Settings(false, true)},
        {"flipped byte", flipped, good},
        {"truncated", sealed.substr(0, sealed.size() / 2), good},
        {"not a save file", "hello world", good},
        {"empty file", "", good},
        {"damaged document", std::string("KSAV\x01\x00", 6) + "\xff\xff\xff\x7f", Settings(false, false),
         true},
        {"repeated key",
         std::string("KSAV\x01\x00\x02\0\0\0", 10) + std::string("\x01\0\0\0k\x01\x01\0\0\0v", 11) +
             std::string("\x01\0\0\0k\x01\x01\0\0\0w", 11),
         Settings(false, false), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(c.settings, c.bytes);
        engine::LogCapture log;
        SaveFile file(c.settings);
        EXPECT_TRUE(file.GetKeys().empty());
        EXPECT_TRUE(log.ContainsSubstring("[SaveFile] Ignoring unreadable save file")) << c.name;
        // The log must not reveal the key. Without a key another search text is used, because an
        // empty one is found in any string.
        EXPECT_FALSE(
            log.ContainsSubstring(c.settings.encryptionKey.empty() ? "\x01\x02" : c.settings.encryptionKey));
        // Has to run before the save below, which overwrites the damaged bytes.
        EXPECT_EQ(SaveFile::ReadFileBytes(c.settings).has_value(), c.containerReadable);
        // Saving again replaces the unreadable file with a good one.
        ASSERT_TRUE(file.SaveString("fresh", "1"));
        EXPECT_EQ(SaveFile(c.settings).LoadString("fresh"), "1");
    }
}

TEST_F(SaveFileTest, EncryptionWithoutAKeyWritesNothing) {
    auto settings = Settings(true, false, "");
    engine::LogCapture log;
    SaveFile file(settings);
    EXPECT_FALSE(file.SaveString("k", "v"));
    // A refused save must not fall back to writing the value unencrypted.
    EXPECT_FALSE(fs::exists(settings.FullPath()));
    EXPECT_TRUE(log.ContainsSubstring("no key is configured"));
}

TEST_F(SaveFileTest, ImagesAsFilesAndAsValues) {
    auto texture = engine::Texture2D::Create(3, 2, {10, 20, 30, 255});
    // One pixel that differs in colour and alpha exposes swapped axes or lost transparency.
    texture->SetPixel(2, 1, {255, 0, 0, 128});
    const auto settings = Settings(true, true);

    // Here the image is the whole content of the file, not a value under a key.
    ASSERT_TRUE(engine::SaveImageFile(settings, *texture, engine::ImageFormat::Png));
    EXPECT_TRUE(SaveFile::FileExists(settings));
    auto loaded = engine::LoadImageFile(settings);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixels(), texture->pixels());

    auto valueSettings = Settings(false, true);
    // A separate path keeps the keyed file from overwriting the image file, which is still needed
    // below.
    valueSettings.path = "values.sav";
    SaveFile file(valueSettings);
    ASSERT_TRUE(engine::SaveImageValue(file, "logo", *texture, engine::ImageFormat::Png));
    auto value = engine::LoadImageValue(SaveFile(valueSettings), "logo");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetPixel(2, 1), (engine::Color32{255, 0, 0, 128}));

    EXPECT_TRUE(SaveFile::DeleteFile(settings));
    EXPECT_FALSE(SaveFile::FileExists(settings));
    EXPECT_EQ(engine::LoadImageFile(settings), nullptr);
}

}  // namespace
