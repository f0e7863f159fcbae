// The image-file camera and the QR reader, together the way the scan screen uses them.
#include "engine/media/camera.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/async/task.h"
#include "engine/media/qr_decoder.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// Camera, Scheduler and the clock are process-wide, so each test starts with fresh time and leaves
// no backend or scheduled work to the next.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::Instance();
        Time::Reset();
        dir = std::filesystem::path(::testing::TempDir()) / "kelvara_camera_test";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // Brings back the default platform, which the test without a camera relies on.
        Camera::SetBackend(nullptr);
        Scheduler::Instance().Reset();
    }
    std::filesystem::path WritePng(const std::string& name, const Texture2D& t) {
        auto png = t.EncodeToPNG();
        auto path = dir / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return path;
    }
    // Advances simulated time without waiting: n frames of dt seconds each, so Frames(6) is about
    // 0.6 s.
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) FrameLoop::Instance().RunFrame(dt);
    }
    std::filesystem::path dir;
};

TEST(QrCodeReaderTest, ReadsWhatWasEncodedAndNothingFromABlankPicture) {
    QrCodeReader reader;
    // The last text has characters of two and three UTF-8 bytes, which must survive both encoding
    // and decoding.
    for (const std::string text : {"kelvara#sunrise", "kelvara#24680", "Grüße 你好"}) {
        auto picture = EncodeQrCode(text, 240);
        // The smallest QR symbol is 21 modules wide, so a narrower picture could not hold one.
        ASSERT_GE(picture->width(), 21);
        auto argb = ToArgb32(*picture);
        auto result = reader.Decode(argb, picture->width(), picture->height());
        ASSERT_TRUE(result) << text;
        EXPECT_EQ(result->text, text);
    }
    auto blank = Texture2D::Create(64, 48, {255, 255, 255, 255});
    auto argb = ToArgb32(*blank);
    EXPECT_FALSE(reader.Decode(argb, 64, 48));
}

TEST(QrCodeReaderTest, APictureSmallerThanItsSizeIsAnError) {
    std::vector<std::uint32_t> argb(10);
    // A 4 x 4 picture needs 16 pixels and only 10 are given. This is thrown as an error, unlike a
    // picture without a code, which just gives an empty result.
    EXPECT_THROW(QrCodeReader().Decode(argb, 4, 4), QrDecodeError);
    EXPECT_THROW(QrCodeReader().Decode(argb, 0, 0), QrDecodeError);
}

TEST_F(CameraTest, DefaultPlatformHasNoCameraAndRefusesPermission) {
    EXPECT_TRUE(Camera::Devices().empty());
    auto answer = Camera::RequestUserAuthorization();
    // The refusal is there at once, so no frame has to run before the result is read.
    ASSERT_TRUE(answer.IsCompleted());
    EXPECT_FALSE(answer.Result());
    EXPECT_FALSE(Camera::HasUserAuthorization());
}

TEST_F(CameraTest, FileCameraShowsItsPictureOnceStartedAndDecodesThroughArgb) {
    auto qr = EncodeQrCode("kelvara#moon", 200);
    auto path = WritePng("qr.png", *qr);
    ImageFileCameraBackend::Options options;
    options.permissionAnswerSeconds = 0.5;
    options.verticallyMirrored = true;
    options.rotationAngle = 90;
    Camera::SetBackend(std::make_shared<ImageFileCameraBackend>(std::vector{path}, options));

    // Nothing opens before the user has answered, and the answer takes its time.
    auto devices = Camera::Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].isFrontFacing);
    EXPECT_FALSE(Camera::Backend().Open(devices[0], 640, 480));
    auto answer = Camera::RequestUserAuthorization();
    EXPECT_FALSE(answer.IsCompleted());
    // Six frames of 0.1 s pass the 0.5 s answer delay with some margin for float rounding.
    Frames(6);
    ASSERT_TRUE(answer.IsCompleted());
    EXPECT_TRUE(answer.Result());

    auto cam = Camera::Backend().Open(devices[0], 640, 480);
    ASSERT_TRUE(cam);
    // Adding the two sizes checks both for zero in one expectation.
    EXPECT_EQ(cam->width() + cam->height(), 0);  // no picture before Play
    cam->Play();
    EXPECT_EQ(cam->width(), qr->width());
    EXPECT_EQ(cam->height(), qr->height());
    EXPECT_TRUE(cam->videoVerticallyMirrored());
    EXPECT_EQ(cam->videoRotationAngle(), 90);
    ASSERT_TRUE(cam->texture());

    // The buffer must match the picture's pixel count; 3 entries are refused.
    std::vector<std::uint32_t> wrong(3);
    EXPECT_FALSE(cam->GetPixels32(wrong));
    std::vector<std::uint32_t> argb(static_cast<size_t>(cam->width() * cam->height()));
    ASSERT_TRUE(cam->GetPixels32(argb));
    EXPECT_EQ(argb[0], 0xFFFFFFFFu);  // the quiet zone is opaque white
    auto result = QrCodeReader().Decode(argb, cam->width(), cam->height());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "kelvara#moon");
}

TEST_F(CameraTest, RefusedPermissionOpensNothingAndUnreadableFilesGiveNoPicture) {
    ImageFileCameraBackend::Options refused;
    refused.grantPermission = false;
    auto backend = std::make_shared<ImageFileCameraBackend>(std::vector{dir / "missing.png"}, refused);
    Camera::SetBackend(backend);
    // No answer delay is set in these options, so the result can be read without running frames.
    EXPECT_FALSE(Camera::RequestUserAuthorization().Result());
    EXPECT_FALSE(Camera::Backend().Open(Camera::Devices()[0], 10, 10));

    Camera::SetBackend(std::make_shared<ImageFileCameraBackend>(std::vector{dir / "missing.png"}));
    ASSERT_TRUE(Camera::RequestUserAuthorization().Result());
    auto cam = Camera::Backend().Open(Camera::Devices()[0], 10, 10);
    // Opening succeeds even though the file is missing; the failure shows only after Play, as a
    // camera with zero size and no texture.
    ASSERT_TRUE(cam);
    cam->Play();
    EXPECT_EQ(cam->width() + cam->height(), 0);
    EXPECT_FALSE(cam->texture());
}

TEST_F(CameraTest, SeveralFilesPlayInTurn) {
    auto red = WritePng("red.png", *Texture2D::Create(4, 2, {255, 0, 0, 255}));
    auto blue = WritePng("blue.png", *Texture2D::Create(2, 4, {0, 0, 255, 255}));
    ImageFileCameraBackend::Options options;
    options.secondsPerImage = 1;
    Camera::SetBackend(std::make_shared<ImageFileCameraBackend>(std::vector{red, blue}, options));
    ASSERT_TRUE(Camera::RequestUserAuthorization().Result());
    auto cam = Camera::Backend().Open(Camera::Devices()[0], 0, 0);
    cam->Play();
    // Both pictures have 8 pixels, 4 x 2 and 2 x 4, so one buffer fits either of them.
    std::vector<std::uint32_t> px(8);
    ASSERT_TRUE(cam->GetPixels32(px));
    // Packed as alpha, red, green, blue from the highest byte down, so opaque red is FFFF0000.
    EXPECT_EQ(px[0], 0xFFFF0000u);
    // One frame more than the 1 s per image, so rounding in the summed frame times cannot leave
    // the first picture showing.
    Frames(11);  // 1.1 s
    EXPECT_EQ(cam->width(), 2);
    ASSERT_TRUE(cam->GetPixels32(px));
    EXPECT_EQ(px[0], 0xFF0000FFu);
    // Brings the total to 2.1 s, past both pictures, so playback has wrapped around to the first
    // one, which is 4 wide.
    Frames(10);
    EXPECT_EQ(cam->width(), 4);
}

}  // namespace
}  // namespace engine
