/*
 * Checks AudioProvider by playing effects and reading back the state of its 20 pooled sources. The
 * fixture supplies a camera object for the pool to hang under, a setting of 1 that lets sound
 * play, and a provider whose random draws can be scripted. Tests usually call Initialize first,
 * though Play also builds a missing pool. Looping effects keep sources busy, so the results do not
 * depend on how fast a test runs.
 */
#include "audio/audio_provider.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <string>

#include "audio_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"

namespace kelvara::audio::testing {
namespace {

// The draws are the one thing a test must steer.
class SteeredProvider : public AudioProvider {
public:
    // Draws are handed out front first, without a check against lo and hi; once the queue is empty
    // the real generator takes over.
    std::deque<int> ints;
    float nextFloat = 1.2f;

protected:
    int NextInt(int lo, int hi) override {
        if (ints.empty()) return AudioProvider::NextInt(lo, hi);
        int v = ints.front();
        ints.pop_front();
        return v;
    }
    float NextFloat(float, float) override { return nextFloat; }
};

class AudioProviderTest : public AudioTest {
protected:
    void SetUp() override {
        // The base must run first: it creates the scene that receives the camera and selects the
        // file that receives the setting.
        AudioTest::SetUp();
        camera_ = engine::SceneObject::Create(AudioProvider::kMainCameraName);
        engine::StoredSettings::SetInt(AudioProvider::kSettingKey, 1);
    }
    // Names of the effects on the pool sources that play.
    std::vector<std::string> Playing() const {
        std::vector<std::string> out;
        // An idle source gives an empty string instead of being left out, so an index here is also
        // the pool index.
        for (auto& s : provider_.GlobalSources()) out.push_back(s->isPlaying() && s->clip() ? s->clip()->name() : "");
        return out;
    }
    // at() throws on a bad index, which fails the test instead of reading past the pool.
    engine::AudioSource& Source(int i) const { return *provider_.GlobalSources().at(static_cast<size_t>(i)); }

    engine::SceneObject* camera_ = nullptr;
    // Destroyed only after TearDown has destroyed the scene, so by then its source handles are
    // empty.
    SteeredProvider provider_;
};

TEST_F(AudioProviderTest, InitializeBuildsThePoolUnderTheCameraAndLoadsEveryEffect) {
    provider_.Initialize();
    engine::SceneObject* container = camera_->Find(AudioProvider::kContainerName);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->childCount(), 20);
    ASSERT_EQ(provider_.GlobalSources().size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(container->GetChild(i)->name(), "GlobalAudioSource" + std::to_string(i));
        // Pool order must equal child order.
        EXPECT_EQ(&Source(i).gameObject(), container->GetChild(i));
        EXPECT_FALSE(Source(i).isPlaying());
    }
    // Every named effect has a generated file, and the clip carries its name.
    EXPECT_EQ(provider_.LoadedClipCount(), AudioProvider::EffectNames().size());
    for (const auto& name : AudioProvider::EffectNames()) {
        auto clip = provider_.Clip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->length(), 0.0f) << name;
    }
}

TEST_F(AudioProviderTest, NothingPlaysUnlessTheSettingHoldsOne) {
    // A missing key and a stored 0 must both mean silence; the key is deleted first because SetUp
    // stored 1.
    for (bool present : {false, true}) {
        if (present) engine::StoredSettings::SetInt(AudioProvider::kSettingKey, 0);
        else engine::StoredSettings::DeleteKey(AudioProvider::kSettingKey);
        provider_.Play("click");
        EXPECT_TRUE(provider_.GlobalSources().empty());  // returned before even building the pool
    }
    engine::StoredSettings::SetInt(AudioProvider::kSettingKey, 1);
    // After the name come the source, the pick by prefix, the chance, the volume and the loop
    // flag; further down, the drawn pitch and the unique flag follow.
    provider_.Play("runtime", nullptr, false, 1, 1, true);  // builds the pool itself
    ASSERT_EQ(provider_.GlobalSources().size(), 20u);
    EXPECT_EQ(Playing()[0], "runtime");
}

TEST_F(AudioProviderTest, TakesTheFirstFreeSourceAndInterruptsTheFirstWhenAllPlay) {
    provider_.Initialize();
    for (int i = 0; i < 20; ++i) provider_.Play("runtime", nullptr, false, 1, 1, true);
    EXPECT_EQ(Playing(), std::vector<std::string>(20, "runtime"));

    provider_.Play("background", nullptr, false, 1, 1, true);  // the 21st
    auto playing = Playing();
    EXPECT_EQ(playing[0], "background");
    // The 21st effect took over source 0, which leaves 20 - 1 = 19 of the first kind.
    EXPECT_EQ(std::count(playing.begin(), playing.end(), "runtime"), 19);

    // Source 7 is now the only free one, so the next effect must land there and not interrupt
    // source 0.
    Source(7).Stop();
    provider_.Play("menu", nullptr, false, 1, 1, true);
    EXPECT_EQ(Playing()[7], "menu");
}

TEST_F(AudioProviderTest, LoopingEffectPlaysUntilStoppedByNameOrAll) {
    provider_.Initialize();
    provider_.Play("runtime", nullptr, false, 1, 1, true);
    provider_.Play("background", nullptr, false, 1, 1, true);
    EXPECT_TRUE(Source(0).loop());
    // Past the clip's own length it still plays.
    SDL_Delay(static_cast<Uint32>(provider_.Clip("runtime")->length() * 1000) + 300);
    EXPECT_EQ(Playing()[0], "runtime");

    provider_.Stop("runtime");
    EXPECT_EQ(Playing()[0], "");
    EXPECT_EQ(Playing()[1], "background");
    provider_.StopAll();
    EXPECT_EQ(Playing(), std::vector<std::string>(20, ""));
}

// An effect plays when the draw is not above the percent: 0.5 gives 50, so 50 plays and 51 does
// not. A chance of 0 still plays on a draw of 0.
TEST_F(AudioProviderTest, ChanceComparesTheRoundedPercentWithADrawUpTo100) {
    provider_.Initialize();
    struct Case {
        float propability;
        int draw;
        bool plays;
    } cases[] = {
        {0.5f, 50, true}, {0.5f, 51, false}, {0.5f, 0, true},
        {0.125f, 12, true}, {0.125f, 13, false},  // 12.5 rounds to the even 12
        {0.0f, 0, true}, {0.0f, 1, false},
    };
    for (const auto& c : cases) {
        // Frees source 0, so that each case is judged on the same source.
        provider_.StopAll();
        provider_.ints = {c.draw};
        provider_.Play("background", nullptr, false, c.propability, 1, true);
        EXPECT_EQ(Source(0).isPlaying(), c.plays) << c.propability << " draw " << c.draw;
        EXPECT_EQ(Source(0).clip() != nullptr, c.plays);  // a skipped play leaves no effect behind
    }
}

TEST_F(AudioProviderTest, UnknownNameLogsAndPlaysNothing) {
    provider_.Initialize();
    // Capture starts after Initialize, so both messages come from the Play call: one for the clip
    // lookup, one for the sound.
    engine::LogCapture logs;
    provider_.Play("nope");
    EXPECT_TRUE(logs.Contains("Audio Clip nope not found!"));
    EXPECT_TRUE(logs.Contains("AudioProvider: Sound nope has not been found!"));
    EXPECT_EQ(Playing(), std::vector<std::string>(20, ""));
}

TEST_F(AudioProviderTest, UniqueSkipsAnEffectThatAlreadyPlays) {
    provider_.Initialize();
    provider_.Play("background", nullptr, false, 1, 1, true, false, true);
    provider_.Play("background", nullptr, false, 1, 1, true, false, true);
    // Source 0 is still looping, so the repeat goes to source 1; source 2 stays idle because the
    // second call was skipped.
    provider_.Play("background", nullptr, false, 1, 1, true);  // not unique: plays again
    EXPECT_EQ(Playing()[0], "background");
    EXPECT_EQ(Playing()[1], "background");
    EXPECT_EQ(Playing()[2], "");
}

TEST_F(AudioProviderTest, VolumePitchAndAGivenSource) {
    provider_.Initialize();
    provider_.Play("click", nullptr, false, 1, 1, true, true);  // looping: source 0 stays busy
    // The base volume is 0.66 and the volume argument scales it: 0.5 x 0.66 = 0.33 below.
    EXPECT_FLOAT_EQ(Source(0).volume(), 0.66f);
    // The flag after loop takes the pitch from NextFloat, here the scripted 1.2; without it the
    // pitch is 1.
    EXPECT_FLOAT_EQ(Source(0).pitch(), 1.2f);
    provider_.Play("background", nullptr, false, 1, 0.5f, true);
    EXPECT_FLOAT_EQ(Source(1).volume(), 0.33f);
    EXPECT_FLOAT_EQ(Source(1).pitch(), 1.0f);

    auto* own = engine::SceneObject::Create("Own")->AddComponent<engine::AudioSource>();
    provider_.Play("menu", own, false, 1, 1, true);
    EXPECT_TRUE(own->isPlaying());
    EXPECT_EQ(own->clip()->name(), "menu");
}

TEST_F(AudioProviderTest, RandomPickAmongNamesWithThePrefix) {
    provider_.Initialize();
    // The draw is a zero-based index into the matches. The one queued value reaches the pick, so a
    // chance of 1 has not used it up.
    provider_.ints = {2};  // the third of "001", "002", "003"
    provider_.Play("00", nullptr, true, 1, 1, true);
    EXPECT_EQ(Playing()[0], "003");

    // Without a camera there is nothing to pick from (and nothing is cached).
    engine::Destroy(camera_);
    // Destroy takes effect at the end of the frame; without this call the camera could still be
    // found.
    scene_->EndOfFrame();
    // A probe: if any draw were made, this value would be taken from the queue.
    provider_.ints = {0};
    provider_.Play("cheer", engine::SceneObject::Create("Other")->AddComponent<engine::AudioSource>(), true, 1, 1, true);
    EXPECT_EQ(provider_.ints.size(), 1u);  // no draw happened
}

TEST_F(AudioProviderTest, RebuildsThePoolWhenItsObjectsAreGone) {
    provider_.Initialize();
    engine::Destroy(camera_);
    scene_->EndOfFrame();
    // The list keeps its entries when the objects die; their handles just turn empty, which tells
    // a dead pool from a live one.
    EXPECT_FALSE(provider_.GlobalSources().front());
    provider_.Play("background", nullptr, false, 1, 1, true);
    // Asserted first, because Playing() follows every handle in the pool.
    ASSERT_TRUE(provider_.GlobalSources().front());
    EXPECT_EQ(Playing()[0], "background");
}

// A plain TEST without the fixture, as creating the service needs no scene or settings.
TEST(AudioProviderRegistration, CreatedByItsFullTypeName) {
    RegisterAudioTypes();
    auto provider = engine::TypeRegistry::Instance().CreateService<IAudioProvider>(
        "Zemora.KelvaraApp.Core.Audio.AudioProvider");
    // The cast of a null pointer is null, so this fails both for an unregistered name and for a
    // wrong type.
    EXPECT_NE(dynamic_cast<AudioProvider*>(provider.get()), nullptr);
}

}  // namespace
}  // namespace kelvara::audio::testing
