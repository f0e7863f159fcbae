/*
 * Runs the object storage helper against a live S3-style server, then checks its request-free
 * parts on fixed inputs. In the fixture tests an operation returns a task, and Await drives that
 * task on the test's own thread by pumping the transport and ticking the scheduler. Helpers made
 * within one test share a transport and a data folder, so a second helper stands in for a later
 * run that finds the first one's disk cache. The plain tests at the end cover settings, cache
 * paths, listing answers and photo keys, and need no server.
 */
#include "object_storage/object_storage_helper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/config_models.h"
#include "engine/http/http_client.h"
#include "engine/http/http_transport.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "s3_peer.h"

namespace {

namespace fs = std::filesystem;
using dravel::ObjectStorageHelper;
using engine::Color32;

// Drives the transport and the scheduler until the task has ended.
template <class T>
T Await(engine::HttpTransport& transport, engine::Task<T> task) {
    // A steady clock is immune to changes of the system time. A task that never ends becomes an
    // exception, and so a failed test, instead of a run that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.IsCompleted()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("task did not finish");
        transport.Pump();
        engine::Scheduler::Instance().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A void task has no value to hand back, yet Result is still called, so both branches finish
    // the task the same way.
    if constexpr (std::is_void_v<T>) {
        task.Result();
    } else {
        return std::move(task.Result());
    }
}

// One colour fills the whole image, so a test may check any pixel after the round trip.
std::vector<std::uint8_t> Png(int w, int h, Color32 c) {
    return engine::Texture2D::Create(w, h, c)->EncodeToPNG();
}

class ObjectStorageHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        url_ = kelvara::testing::S3Url();
        // A fatal failure in SetUp keeps the test body from running, so a run without a store
        // fails instead of passing unnoticed.
        ASSERT_FALSE(url_.empty()) << "no object store: set KELVARA_TEST_S3_URL or run npm ci in tools/s3";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // For process 4242 this gives "test-4242-PutListGetDelete/". Tests compare whole listings,
        // so objects of other tests or runs must not share the prefix. The closing slash lets file
        // names be appended directly and lets the prefix itself serve as the folder placeholder's
        // key.
        prefix_ = "test-" + std::to_string(::getpid()) + "-" + name + "/";
        data_ = fs::temp_directory_path() / ("kelvara_os_" + std::to_string(::getpid()) + "_" + name);
        // A folder left by an earlier process with the same id could answer texture requests from
        // its disk cache.
        fs::remove_all(data_);
        fs::create_directories(data_);
    }
    void TearDown() override { fs::remove_all(data_); }

    dravel::ObjectStorageSettings Settings(std::string host = {}) const {
        dravel::ObjectStorageSettings s;
        s.Bucket = "kelvara";
        s.Region = "us-east-1";
        s.AccessKey = "S3RVER";
        s.SecretKey = "S3RVER";
        // The host already carries the bucket and a closing slash. Passing another host swaps the
        // server or bucket while the data folder stays the same.
        s.Host = host.empty() ? url_ + "/kelvara/" : host;
        s.persistentFolder = data_;
        s.cacheEncryptionKey = "cache-key-from-config";
        return s;
    }
    // Each call gives a helper with nothing in its memory cache, on the same transport and disk
    // folder as the others of that test.
    std::unique_ptr<ObjectStorageHelper> Helper(std::string host = {}) {
        auto h = std::make_unique<ObjectStorageHelper>();
        h->Init(Settings(std::move(host)), &transport_);
        return h;
    }

    // Helpers receive a plain pointer to this. They are locals of the test body, so they are gone
    // before the fixture and its transport are destroyed.
    engine::HttpTransport transport_;
    std::string url_;
    std::string prefix_;
    fs::path data_;
};

TEST_F(ObjectStorageHelperTest, PutListGetDelete) {
    auto storage = Helper();
    // The zero byte in the middle would cut the body short if it were handled as a C string
    // anywhere on the way.
    const std::vector<std::uint8_t> b = {'b', 0, 'x'};
    ASSERT_TRUE(Await(transport_, storage->PutObject({}, prefix_)));  // the folder placeholder
    ASSERT_TRUE(Await(transport_, storage->PutObject(b, prefix_ + "b.png")));
    ASSERT_TRUE(Await(transport_, storage->PutObject({'a'}, prefix_ + "a & c.png")));

    // The order is by key, not by time of writing: "a & c.png" was put last and comes first. The
    // placeholder stored under the bare prefix must not show up.
    EXPECT_EQ(Await(transport_, storage->ListObjects(prefix_)),
              (std::vector<std::string>{prefix_ + "a & c.png", prefix_ + "b.png"}));
    EXPECT_EQ(Await(transport_, storage->GetObject(prefix_ + "b.png")), b);
    EXPECT_EQ(Await(transport_, storage->GetObject(prefix_ + "a & c.png")), (std::vector<std::uint8_t>{'a'}));

    engine::LogCapture log;
    Await(transport_, storage->DeleteObject(prefix_ + "b.png"));
    EXPECT_TRUE(log.Contains("<color=green>[Object Storage]</color> Object Successfully Removed"));
    // An absent object is an empty optional, not an exception; only a request that gets no answer
    // throws.
    EXPECT_EQ(Await(transport_, storage->GetObject(prefix_ + "b.png")), std::nullopt);
    EXPECT_TRUE(log.Contains("<color=red>[Object Storage] Failure getting object. Path: " + prefix_ +
                             "b.png</color>"));
    EXPECT_EQ(Await(transport_, storage->ListObjects(prefix_)),
              (std::vector<std::string>{prefix_ + "a & c.png"}));
}

TEST_F(ObjectStorageHelperTest, ErrorAnswersAreLoggedAndReportedAsFailures) {
    auto storage = Helper(url_ + "/no-such-bucket/");
    engine::LogCapture log;
    EXPECT_FALSE(Await(transport_, storage->PutObject({'x'}, prefix_ + "x.png")));
    EXPECT_TRUE(log.Contains("[Object Storage] Failure putting object. Path: " + prefix_ + "x.png"));
    EXPECT_TRUE(Await(transport_, storage->ListObjects(prefix_)).empty());
    EXPECT_TRUE(log.Contains("[Object Storage] Failure listing objects."));
    Await(transport_, storage->DeleteObject(prefix_ + "x.png"));
    EXPECT_TRUE(log.Contains("[Object Storage] Failure deleting object from storage"));
    // Both credentials in Settings are the same text, so one search over the captured messages
    // covers either of them.
    for (const auto& e : log.Entries()) {
        EXPECT_EQ(e.message.find("S3RVER"), std::string::npos) << "credentials logged: " << e.message;
    }

    // No server at all faults the operation instead of answering.
    auto offline = Helper("http://127.0.0.1:1/kelvara/");
    EXPECT_THROW(Await(transport_, offline->GetObject("x.png")), engine::HttpRequestError);
}

TEST_F(ObjectStorageHelperTest, TexturesComeFromMemoryDiskOrStorageAndFailuresArePlaceholders) {
    auto storage = Helper();
    const std::string key = prefix_ + "avatar.png";
    engine::LogCapture log;

    // Missing: a white 1 x 1 that is not cached, so the next call asks again.
    auto missing = Await(transport_, storage->GetTexture(key));
    EXPECT_EQ(missing->width(), 1);
    EXPECT_EQ(missing->GetPixel(0, 0), (Color32{255, 255, 255, 255}));
    // Had the placeholder been cached, the GetTexture call after the upload would still return the
    // 1 x 1 image instead of the 4 x 3 one.
    EXPECT_EQ(storage->TextureCacheSize(), 0u);
    EXPECT_TRUE(
        log.Contains("<color=red>[Object Storage] Failure getting object. Path: " + key + "</color>"));

    ASSERT_TRUE(Await(transport_, storage->PutObject(Png(4, 3, {10, 20, 30, 255}), key)));
    auto first = Await(transport_, storage->GetTexture(key));
    EXPECT_EQ(first->width(), 4);
    // Counting from zero, (3, 2) is the far corner of a 4 x 3 image.
    EXPECT_EQ(first->GetPixel(3, 2), (Color32{10, 20, 30, 255}));
    // This compares the texture handles, not the pixels: the second call must return the very same
    // object.
    EXPECT_EQ(Await(transport_, storage->GetTexture(key)), first);  // decoded once per run

    // A null key and bytes that are not an image.
    auto empty = Await(transport_, storage->GetTexture(std::nullopt));
    // A null key gives a 0 x 0 texture, unlike the 1 x 1 placeholder for a missing or undecodable
    // object.
    EXPECT_EQ(empty->width() + empty->height(), 0);
    EXPECT_TRUE(log.Contains("Path can't be null."));
    ASSERT_TRUE(Await(transport_, storage->PutObject({'n', 'o'}, prefix_ + "broken.png")));
    EXPECT_EQ(Await(transport_, storage->GetTexture(prefix_ + "broken.png"))->width(), 1);
    // Only the avatar counts; neither the null key nor the broken image added an entry.
    EXPECT_EQ(storage->TextureCacheSize(), 1u);

    // Another run, with the storage unreachable: the disk copy answers without a request,
    // read from disk on every call rather than kept in memory.
    auto nextRun = Helper("http://127.0.0.1:1/kelvara/");
    // A request to this host would throw, as the offline case above shows, so getting a texture at
    // all proves that it came from disk.
    auto fromDisk = Await(transport_, nextRun->GetTexture(key));
    EXPECT_EQ(fromDisk->pixels(), first->pixels());
    EXPECT_NE(Await(transport_, nextRun->GetTexture(key)), fromDisk);
    EXPECT_EQ(nextRun->TextureCacheSize(), 0u);
    // The disk copy is sealed: compressed and encrypted, never the plain PNG.
    const fs::path onDisk = data_ / nextRun->DiskCachePath(key);
    ASSERT_TRUE(fs::exists(onDisk));
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // check.
    EXPECT_EQ(onDisk.string().rfind((data_ / "cache").string(), 0), 0u);
    const auto sealed = engine::files::ReadAllBytes(onDisk);
    ASSERT_TRUE(sealed && sealed->size() > 8);
    EXPECT_EQ(std::string(sealed->begin(), sealed->begin() + 4), "KSAV");
    EXPECT_EQ(std::search(sealed->begin(), sealed->end(), first->EncodeToPNG().begin() + 1,
                          first->EncodeToPNG().begin() + 4),
              sealed->end());
}

TEST_F(ObjectStorageHelperTest, SpritesIllustrationsAndStaticImages) {
    auto storage = Helper();
    dravel::ObjectStorageSettings s = Settings();
    s.CardIllustrationsPath = prefix_ + "Illustrations/";
    // A second Init on the same helper puts the changed settings, here the illustrations path,
    // into effect.
    storage->Init(s, &transport_);
    ASSERT_TRUE(Await(transport_,
                      storage->PutObject(Png(8, 6, {1, 2, 3, 255}), s.CardIllustrationsPath + "sun.jpg")));

    // The name is joined to the configured path and ".jpg". The stored bytes are PNG, so decoding
    // must go by content, not by the key's ending.
    auto sprite = Await(transport_, storage->GetIllustration("sun"));
    EXPECT_EQ(sprite->rect(), (engine::SpriteRect{0, 0, 8, 6}));
    EXPECT_EQ(sprite->pivot(), (engine::SpritePivot{0.5f, 0.5f}));
    EXPECT_EQ(sprite->pixelsPerUnit(), 100.0f);

    auto logo = Await(transport_, storage->GetImageFromStaticStorage(s.CardIllustrationsPath, "sun", ".jpg"));
    // Both calls build the same key, so the second sprite wraps the texture already held in
    // memory.
    EXPECT_EQ(logo->texture(), sprite->texture());

    engine::LogCapture log;
    // A null name counts as empty text, so the key becomes the path plus ".jpg" and the
    // missing-object placeholder comes back, not the 0 x 0 texture of a null key.
    auto absent = Await(transport_, storage->GetIllustration(std::nullopt));
    EXPECT_EQ(absent->rect(), (engine::SpriteRect{0, 0, 1, 1}));
    EXPECT_TRUE(log.Contains("<color=red>[Object Storage] Failure getting object. Path: " +
                             s.CardIllustrationsPath + ".jpg</color>"));
}

TEST_F(ObjectStorageHelperTest, KeysWithDotSegmentsStayInsideTheCacheFolder) {
    auto storage = Helper();
    const std::string stored = prefix_ + "y.png";
    ASSERT_TRUE(Await(transport_, storage->PutObject(Png(2, 2, {9, 9, 9, 255}), stored)));
    // Both reach the same object through URL dot-segment removal, but on disk they must not climb.
    const std::string climbing[] = {"../kelvara/" + stored, prefix_ + "x/../../" + prefix_ + "y.png"};
    for (const auto& key : climbing) {
        auto texture = Await(transport_, storage->GetTexture(key));
        // Width 2 shows that the real object arrived; the placeholder would be 1 wide and would
        // leave no disk copy to check.
        ASSERT_EQ(texture->width(), 2) << key;
        const fs::path file = data_ / storage->DiskCachePath(key);
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    // A key that climbed one level out of the cache folder would leave another entry here, such as
    // "kelvara" for the first key.
    for (const auto& entry : fs::directory_iterator(data_)) EXPECT_EQ(entry.path().filename(), "cache");
}

// The byte literals are split because a hex escape takes in every hex digit that follows: without
// the break, "\x9C" would swallow the "be" of "ber".
TEST_F(ObjectStorageHelperTest, StandardFormSendsKeysThatNeedEscapingToTheirObjects) {
    dravel::ObjectStorageSettings s = Settings();
    s.StandardS3Signing = true;
    ObjectStorageHelper storage;
    storage.Init(s, &transport_);
    EXPECT_EQ(storage.SigningService(), "s3");
    // Sorted as the store lists them; the folder placeholder ends in "/".
    const std::vector<std::string> keys = {prefix_ + "My Photos/pic 1.jpg", prefix_ + "a+b~c.png",
                                           prefix_ +
                                               "\xC3\x9C"
                                               "ber/Gr\xC3\xBC\xC3\x9F"
                                               "e.png"};
    ASSERT_TRUE(Await(transport_, storage.PutObject({}, prefix_)));
    // Each body is its own index as a digit, so a key that was escaped wrongly and reached another
    // object would return the wrong digit.
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(Await(transport_, storage.PutObject({static_cast<std::uint8_t>('0' + i)}, keys[i])))
            << keys[i];
    EXPECT_EQ(Await(transport_, storage.ListObjects(prefix_)), keys);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Await(transport_, storage.GetObject(keys[i])),
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>('0' + i)}))
            << keys[i];
    EXPECT_EQ(Await(transport_, storage.DeleteObjectWithStatus(keys[1])), 204);
    EXPECT_EQ(Await(transport_, storage.GetObject(keys[1])), std::nullopt);
}

TEST(ObjectStorageSettings, SigningFormAndAddressingComeFromTheConfiguration) {
    kelvara::core::ObjectStorageConfigModel model;
    model.Bucket = "images";
    model.AccessKey = "AKID";
    model.SecretKey = "secret";
    // By default the bucket is the first path segment, and the endpoint's closing slash is not
    // doubled. In the virtual hosted style below, it moves in front of the host name.
    EXPECT_EQ(model.HostForEndpoint("https://storage.example/"), "https://storage.example/images/");
    ObjectStorageHelper defaultForm;
    defaultForm.Init(dravel::ObjectStorageSettings::FromConfig(model));
    // The default form signs with the bucket name as the service; the standard form uses "s3"
    // whatever the bucket is called.
    EXPECT_EQ(defaultForm.SigningService(), "images");

    model.StandardS3Signing = true;
    model.VirtualHostedStyle = true;
    EXPECT_EQ(model.HostForEndpoint("https://storage.example"), "https://images.storage.example/");
    ObjectStorageHelper standard;
    standard.Init(dravel::ObjectStorageSettings::FromConfig(model));
    EXPECT_EQ(standard.SigningService(), "s3");
}

TEST(ObjectStorageCachePath, NeverLeavesTheCacheFolder) {
    // The rules work on segments between slashes. A segment that is only "." or ".." has its dots
    // escaped, and an empty one becomes "%", so "/abs/olute" turns relative as "%/abs/olute".
    // Backslash and colon are escaped, which leaves "a\..\b:c" a single segment whose inner dots
    // can stay. A literal percent sign becomes "%25" and so cannot be mistaken for the empty
    // marker.
    const std::pair<std::string, std::string> cases[] = {
        {"Preconfigured/Avatars/a b.png", "Preconfigured/Avatars/a b.png"},
        {"../../etc/passwd", "%2E%2E/%2E%2E/etc/passwd"},
        {"/abs/olute", "%/abs/olute"},
        {"a//b/", "a/%/b/%"},
        {"a\\..\\b:c", "a%5C..%5Cb%3Ac"},
        {".", "%2E"},
        {"", "%"},
        {"100%.png", "100%25.png"},
    };
    const fs::path root = fs::path("/data/cache");
    for (const auto& [key, expected] : cases) {
        const std::string rel = ObjectStorageHelper::SafeCacheRelativePath(key);
        EXPECT_EQ(rel, expected) << key;
        // Joining an absolute path would discard the root, and normalising folds any ".." without
        // touching the disk, so both ways out would show. The slash after "cache" in the check
        // also rules out siblings such as "/data/cache2".
        const fs::path full = (root / rel).lexically_normal();
        EXPECT_EQ(full.string().rfind("/data/cache/", 0), 0u) << key;
    }
    // The last segment is 304 characters, more than the 255 bytes that common file systems allow
    // for a name.
    const std::string longKey = "x/" + std::string(300, 'n') + ".png";
    const std::string shortened = ObjectStorageHelper::SafeCacheRelativePath(longKey);
    EXPECT_LT(shortened.size(), 200u);
    EXPECT_TRUE(shortened.ends_with(".png"));
    // Cutting the name alone would map both keys to one file, and one image would be served for
    // the other.
    EXPECT_NE(shortened, ObjectStorageHelper::SafeCacheRelativePath("x/" + std::string(301, 'n') + ".png"));
}

TEST(ObjectStorageListing, KeepsAnswerOrderAndLeavesOutThePrefix) {
    const std::string prefix = "Preconfigured/Avatars/";
    // The answer is deliberately unsorted, with "zebra.png" before "a&b.png". It also holds the
    // prefix's own entry and a CommonPrefixes element, neither of which may become a key.
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">\n"
        "  <Name>kelvara</Name><Prefix>Preconfigured/Avatars/</Prefix>\n"
        "  <Contents><Key>Preconfigured/Avatars/</Key><Size>0</Size></Contents>\n"
        "  <Contents><Key>Preconfigured/Avatars/zebra.png</Key><Size>10</Size></Contents>\n"
        "  <CommonPrefixes><Prefix>Preconfigured/Avatars/sub/</Prefix></CommonPrefixes>\n"
        "  <Contents><Key>Preconfigured/Avatars/a&amp;b.png</Key><Size>10</Size></Contents>\n"
        "</ListBucketResult>";
    EXPECT_EQ(ObjectStorageHelper::ReadListing(answer, prefix),
              (std::vector<std::string>{"Preconfigured/Avatars/zebra.png", "Preconfigured/Avatars/a&b.png"}));
    // A readable document without entries gives an empty list, even when it is an error answer, so
    // an empty list alone does not prove that the folder is empty. Text that cannot be read as XML
    // throws, and that includes empty text.
    EXPECT_TRUE(ObjectStorageHelper::ReadListing(
                    "<?xml version=\"1.0\"?><Error><Code>NoSuchBucket</Code></Error>", prefix)
                    .empty());
    EXPECT_THROW(ObjectStorageHelper::ReadListing("<html><body>proxy error", prefix), std::runtime_error);
    EXPECT_THROW(ObjectStorageHelper::ReadListing("", prefix), std::runtime_error);
}

TEST(ObjectStorageEvidencePhoto, KeyFromChallengeTeamCardAndTicks) {
    using namespace std::chrono;
    const auto local = sys_days{year{2024} / 1 / 1} + hours{0};
    // Ticks are 100 ns steps counted from the start of year 1: 738885 days times 864000000000
    // ticks a day gives this value.
    EXPECT_EQ(ObjectStorageHelper::ToTicks(local), 638396640000000000);
    // One microsecond is ten ticks, hence the final "10". Whitespace is dropped inside the card
    // name as well as around it, so " Morning\tWalk " becomes "MorningWalk".
    EXPECT_EQ(ObjectStorageHelper::GetEvidencePhotoKey("UserGenerated/Photos/", 12, 3, " Morning\tWalk ",
                                                       local + microseconds{1}),
              "UserGenerated/Photos/12/3/MorningWalk/638396640000000010.jpg");
    // Unicode's spaces go too (no-break, ideographic, line separator); other letters stay whole.
    EXPECT_EQ(ObjectStorageHelper::GetEvidencePhotoKey("P/", 1, 2, "Caf\u00e9\u00a0Break\u3000\u8336\u2028x",
                                                       local),
              "P/1/2/Caf\u00e9Break\u8336x/638396640000000000.jpg");
}

}  // namespace
