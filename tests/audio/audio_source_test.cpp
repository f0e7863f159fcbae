/*
 * Tests AudioSource and AudioClip directly, without the provider: loading, playing to the end,
 * looping, stopping and disabling. Timing is real, so the waits are chosen around a clip of about
 * 0.03 s.
 */
#include <SDL.h>

#include "audio_fixture.h"
#include "engine/scene/scene_object.h"

namespace kelvara::audio::testing {
namespace {

bool WaitUntilStopped(const engine::AudioSource& s, Uint32 timeoutMs) {
    const Uint32 end = SDL_GetTicks() + timeoutMs;
    while (s.isPlaying() && SDL_GetTicks() < end) SDL_Delay(5);
    // Asked again after the loop, so a source that ends right at the deadline still counts as
    // stopped.
    return !s.isPlaying();
}

TEST_F(AudioTest, SourcePlaysAClipToItsEndUnlessLoopingOrStopped) {
    auto clip = engine::AudioClip::Load("Sfx/click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "click");
    EXPECT_NEAR(clip->length(), 0.03f, 0.01f);

    auto* source = engine::SceneObject::Create("S")->AddComponent<engine::AudioSource>();
    EXPECT_FALSE(source->isPlaying());
    source->Play();  // no clip: nothing
    EXPECT_FALSE(source->isPlaying());

    source->SetClip(clip);
    // 0.03 s at half pitch lasts about 0.06 s, far inside the 2000 ms limit.
    source->SetPitch(0.5f);  // twice as long, still short
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(WaitUntilStopped(*source, 2000));

    source->SetLoop(true);
    source->SetPitch(1.25f);
    source->Play();
    // At pitch 1.25 one pass takes about 0.024 s, so a source still playing after 150 ms must have
    // looped.
    SDL_Delay(150);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, DisablingTheObjectStopsItsSource) {
    auto* object = engine::SceneObject::Create("S");
    auto* source = object->AddComponent<engine::AudioSource>();
    source->SetClip(engine::AudioClip::Load("Sfx/background"));
    // Looping rules out a natural end, so only SetActive(false) can explain the stop.
    source->SetLoop(true);
    source->Play();
    ASSERT_TRUE(source->isPlaying());
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, MissingOrBrokenClipsGiveNoClip) {
    EXPECT_EQ(engine::AudioClip::Load("Sfx/does_not_exist"), nullptr);
    EXPECT_EQ(engine::AudioClip::FromBytes("junk", {1, 2, 3, 4}), nullptr);
}

}  // namespace
}  // namespace kelvara::audio::testing
