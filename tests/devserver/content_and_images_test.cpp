// The content pack's checks, the generated demo images, the request log line and the
// seeding of the object store.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "content_pack.h"
#include "demo_images.h"
#include "devserver_fixture.h"
#include "engine/media/image.h"
#include "http_server.h"
#include "storage_seed.h"

namespace kelvara::devserver::testing {
namespace {

using ::testing::HasSubstr;

// Returns the raw text rather than a parsed pack, so that the fault cases can edit it before
// parsing.
std::string DemoText() {
    std::ifstream in(DemoContentPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ContentPack, DemoCoversWhatTheGameNeeds) {
    const ContentPack pack = LoadContentPack(DemoContentPath());
    EXPECT_EQ(pack.Superpowers.size(), 5u);
    EXPECT_GE(pack.Cards.size(), 40u);
    for (const auto& [id, card] : pack.Cards)
        for (const char* lang : {"En", "De", "Zh"}) EXPECT_TRUE(card.texts.count(lang)) << id << " " << lang;
    const ChallengeDef* main = pack.FindChallenge(1);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Levels.size(), 4u);
    // The level numbered -1 must come last although it is the lowest number, so the levels cannot
    // simply be sorted by number.
    EXPECT_EQ(main->LevelsInOrder().back()->LevelNumber, -1);
    EXPECT_EQ(main->Teams.size(), 4u);
    bool single = false;
    // Collects over all challenges; one that is not multiplayer is enough.
    for (const auto& c : pack.Challenges) single |= !c.Multiplayer;
    EXPECT_TRUE(single);
    // The test decks of the code-input screen, in its order: 7 letters, 5 digits, 4 letters.
    for (const char* code : {"sunrise", "24680", "moon"}) EXPECT_TRUE(pack.FindCode(code)) << code;
}

// Each case makes a single edit to the demo text, which is otherwise accepted, so the expected
// message can only come from that edit. An empty replacement removes the entry altogether.
TEST(ContentPack, FaultsAreNamed) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"\"SuperpowerId\": 1,", "\"SuperpowerId\": 9,", "unknown superpower"},
        {"\"Code\": \"moon\"", "\"Code\": \"sunrise\"", "used twice"},
        {"\"Correct\": \"B\"", "\"Correct\": \"E\"", "Correct must be A, B, C or D"},
        {"\"SingsGoal\": 10,", "\"SingsGoal\": 0,", "SingsGoal of at least 1"},
        {"\"Feedback\": 0,", "\"Feedback\": 7,", "Feedback out of 0..3"},
        {"\"Organization\": \"kelvara-demo\",", "", "missing text Organization"},
    };
    const std::string demo = DemoText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        std::string text = demo;
        const auto at = text.find(c.from);
        // Stops the test if the demo no longer contains the text to be edited. Otherwise replace
        // would throw out_of_range at npos and hide the reason.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        try {
            ParseContentPack(text);
            // Reached only when the parser returned normally. The failure is recorded without
            // throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // Broken JSON has to arrive as the same exception type as a fault in the content, so a caller
    // can handle both in one place.
    EXPECT_THROW(ParseContentPack("{not json"), std::runtime_error);
}

TEST(DemoImages, EveryImageDecodesUnderItsFolder) {
    const ContentPack pack = LoadContentPack(DemoContentPath());
    const auto objects = RenderDemoImages(pack);
    int avatars = 0, illustrations = 0, logos = 0;
    for (const auto& o : objects) {
        SCOPED_TRACE(o.key);
        auto img = engine::Texture2D::Decode(o.bytes);
        ASSERT_TRUE(img);
        // A 1x1 image adds up to 2 and would fail, so a mere placeholder pixel does not pass as a
        // picture.
        EXPECT_GT(img->width() + img->height(), 2);
        // rfind with position 0 looks only at the start of the key, which makes it a test for the
        // folder prefix.
        if (o.key.rfind("Preconfigured/Avatars/", 0) == 0) {
            ++avatars;
            EXPECT_EQ(o.contentType, "image/png");
            EXPECT_EQ(img->GetPixel(0, 0).a, 0);  // round: the corners are clear
            // Together with the clear corner this shows a real cut-out: a fully transparent image
            // would pass the first check but not this one.
            EXPECT_EQ(img->GetPixel(128, 200).a, 255);
        } else if (o.key.rfind("Preconfigured/CardIllustrations/", 0) == 0) {
            ++illustrations;
            EXPECT_TRUE(o.key.ends_with(".jpg"));
            EXPECT_EQ(o.contentType, "image/jpeg");
        } else if (o.key.rfind("Preconfigured/CompanyLogos/", 0) == 0) {
            ++logos;
        } else {
            // An image in a folder not listed above fails the test, so a new kind of image needs a
            // branch and a count of its own here.
            ADD_FAILURE() << "unexpected folder";
        }
    }
    EXPECT_EQ(avatars, static_cast<int>(pack.Avatars.size()));
    EXPECT_EQ(illustrations, static_cast<int>(pack.Cards.size()));
    EXPECT_EQ(logos, 1);
    // Each card gets its own picture.
    EXPECT_NE(objects[pack.Avatars.size()].bytes, objects[pack.Avatars.size() + 1].bytes);
}

// The path is taken from the first argument and only the query from the second, as the x in the
// first call shows. A guid keeps its first eight characters. Query names stay, sorted, while their
// values become dots: userGuid comes first in the request but after pageIndex in the log.
TEST(RequestLog, ShortensGuidsAndLeavesOutQueryValues) {
    EXPECT_EQ(LoggedTarget("/api/gamestate/0a1b2c3d-1111-4222-8333-444455556666/time", "/api/gamestate/x/time"),
              "/api/gamestate/0a1b2c3d-.../time");
    EXPECT_EQ(LoggedTarget("/api/timelineevents/org", "/api/timelineevents/org?userGuid=0a1b2c3d-1111-4222-8333-444455556666&pageIndex=1"),
              "/api/timelineevents/org?pageIndex=..&userGuid=..");
}

// Runs when the test peers are up (./kelvara.sh test starts the object store).
TEST(ObjectStoreSeeding, UploadsTheDemoImagesSigned) {
    const char* url = std::getenv("KELVARA_TEST_S3_URL");
    const char* access = std::getenv("KELVARA_S3_ACCESS_KEY");
    const char* secret = std::getenv("KELVARA_S3_SECRET_KEY");
    // All three variables are needed; if one is missing the test counts as skipped, not as passed.
    if (!url || !access || !secret) GTEST_SKIP() << "no object store peer";
    StorageTarget target{url, "kelvara", "us-east-1", access, secret};
    const ContentPack pack = LoadContentPack(DemoContentPath());
    std::vector<DemoObject> objects = RenderDemoImages(pack);
    // Three images are enough here, and the number has to agree with the log line checked below.
    objects.resize(3);
    // Keys of its own, outside the folders the client lists: the flows running beside this test
    // read the demo's objects and offer every avatar they find.
    const std::string prefix = "Test/devserver_" + std::to_string(::getpid()) + "/";
    // The keys become 0.png, 1.png and 2.png under a prefix with the process id, so a listing by
    // that prefix cannot match objects left by a run with another id.
    for (size_t i = 0; i < objects.size(); ++i) objects[i].key = prefix + std::to_string(i) + ".png";
    std::vector<std::string> lines;
    SeedObjectStore(objects, target, [&](const std::string& l) { lines.push_back(l); });
    // Fatal on purpose, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("seeded 3 objects"));
    // The secret key signs the uploads and must not show up in the log.
    EXPECT_THAT(lines[0], ::testing::Not(HasSubstr(secret)));
    // Asks the store itself instead of relying on the log line. This request carries no signature,
    // so the test store has to allow anonymous listing of the bucket.
    httplib::Client client(url);
    auto listing = client.Get("/kelvara?prefix=" + prefix);
    ASSERT_TRUE(listing);
    EXPECT_THAT(listing->body, HasSubstr(objects[0].key));

    // A store that does not answer is reported, not passed over.
    StorageTarget gone = target;
    // Only the address differs from the target that has just worked, so the exception must come
    // from the failed connection.
    gone.url = "http://127.0.0.1:1";
    EXPECT_THROW(SeedObjectStore(objects, gone, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace kelvara::devserver::testing
